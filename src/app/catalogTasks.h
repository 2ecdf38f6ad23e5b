// "Export to New Catalog" (40108): the selected folder of a catalog, or the
// catalog's root, exported as a new catalog in the same catalog folder
// (uiservices/catalogExport.h); any other selection only beeps. The debug
// menu's "Export Catalog" runs the same export.
#pragma once
#include "core/token.h"

// Exports the folder item, or the catalog's root, of the token: true when
// the export started (false, after the failure sound, for another token).
bool amExportToNewCatalog(const Token& t);

// Registers 40108 for the main window, the lists and the trees, and the
// debug menu's export.
void amRegisterCatalogTaskCommands();
