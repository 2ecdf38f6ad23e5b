// "Properties..." (40009, Ctrl+I): the info sheet of the selected catalog
// folder, catalog, item or found item, from the menu bar, the keys and the
// lists' and trees' context menus; "Catalog Basics..." (39962) in the Help
// menu: the text sheet.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/token.h"

// The sheet of the token by its kind (found items through the find engine);
// a sheet that ends with a result other than 0 is announced to the main
// window (app event 32781 with the token and the result). 0.
statusCode dspShowInfo(const Token& t);
// Registers the commands and the info sheets' look-ups of found items.
void amRegisterInfoCommands();
