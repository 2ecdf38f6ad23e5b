// The program's string table: the English texts of the string ids. Modules
// read it through strFromResource and uLoadText; each new id goes into the
// table in stringTable.cpp, in ascending order.
#pragma once
#include <cstdint>
#include <string_view>

// The ids that code names (every other id comes from a table or a caller).
enum : uint16_t {
  strIdProgramName = 0,         // "Orvisto"
  strIdNotAvailable = 3,        // "n.a."
  strIdMediumKindBase = 16,     // the medium kind names: 16 + kind
  strIdFileSystemBase = 50,     // the file system names: 50 + code
  strIdChooseCatalogFolder = 11,  // "Please choose the folder to keep your catalog files in!"
  strIdLocateCatalogFolder = 14,  // "Orvisto cannot locate your chosen database folder. ..."
  strIdCatalogLibrary = 15199,    // "Catalog Library": the default catalog folder's name
  strIdCatalog = 72,            // "Catalog"
  strIdItems = 8207,            // "Items"
  strIdKbps = 8247,             // " kbps"
  strIdColon = 8454,            // " :"
  strIdOptional1 = 8597,        // texts that may be absent: no error line
  strIdOptional2 = 8599,
  strIdNeedCatalogFolder = 8232,    // "Sorry. Orvisto requires a catalog folder ..."
  strIdWillQuit = 8233,             // "Orvisto will now quit."
  strIdAskQuitWhileBusy = 9228,     // "Closing the application now will abort currently running cataloging ..."
  strIdCatalogFolderSwitched = 8970,  // "The chosen database folder could not be found ..."
  strIdRetryCatalogFolder = 9255,   // "The chosen library path '@@' could not be found ..."
  strIdRetryQuestion = 8623,    // "When %s %s the following error occurred : %s"
  strIdRetryAsk = 9219,         // " Do you want to cancel the operation, try again, or continue ?"
  strIdHz = 8749,               // " Hz"
  strIdAupdSuccess = 8774,      // "was completed successfully in %lu seconds."
  strIdAupdFailed = 8775,       // "failed (reason %lu). ..."
  strIdAupdNoMedium = 8776,     // "failed. Medium/Disc was not available."
  strIdAupdReadOnly = 8777,     // "failed. Catalog is read-only."
  strIdHttpNotFound = 8792,     // the message of a 404 answer
  strIdAupdCancelled = 8898,    // "failed. User canceled."
  strIdAupdTempSpace = 8917,    // "failed. Insufficient free Temp disc space. (%lu)"
  strIdAupdBusy = 8918,         // "averted. Catalog is already being updated%@."
  strIdAupdFolderReadOnly = 8997,  // "failed. A needed folder is read-only. (%lu)"
  strIdCreditsCast = 9119,      // "Cast", then 9120 "Directors", 9121 "Producers",
                                // 9122 "Screenwriters", 9123 "Studios"
  strIdEpubTitle = 9162,        // "Title", of an e-book's metadata text
  strIdEpubPublisher = 9163,    // "Publisher"
  strIdEpubIdentifier = 9165,   // "Identifier"
  strIdAupdEdited = 9210,       // ", edited or otherwise busy"
  strIdResolutionSmall = 9229,  // "Small"
  strIdResolutionMedium = 9230, // "Medium"
  strIdResolutionLarge = 9231,  // "Large"
};

// The text of the id; an empty view when the table has no text for it.
std::u16string_view resStringText(uint16_t id);
