// Tasks on the catalogs of a selection, without widgets.
//
// Renumbering gives each selected catalog a new serial number (its text
// 25, "Serial Number" on its info sheet) from the automatic counter of the
// preferences: prefix, the next number, suffix, the number advancing by one
// for each catalog. Catalog folders, items and everything else in the
// selection keep their texts and leave the counter alone, and so does a
// catalog that is no longer in the catalog list.
#pragma once
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// Renumbers the tokens of the list in list order (copies; the list is not
// changed), or, without a list or with an empty one, the single token,
// which then holds its normal form. Always 0; the caller shows the current
// token again.
statusCode dspRenumberCatalogs(const DA* list, Token* single);
