// The numbers of the catalog database: catalog file kinds, header flag bits,
// use and change marks, results of the catalog routines, request codes and
// the app events the database raises.
#pragma once
#include <cstdint>

#include "core/appEvents.h"
#include "core/status.h"

// CatHeader.format: the kind of the catalog file.
enum : uint32_t {
  catFormatNew = 0,     // not saved yet; the first save picks the form
  catFormatOldest = 1,  // read only
  catFormat32 = 2,      // 32-bit little-endian (".hlv")
  catFormat32BE = 3,    // 32-bit big-endian (read only)
  catFormat64 = 4,      // 64-bit (".orvisto7", ".kestrune7")
};

// CatHeader.flags.
enum : uint32_t {
  catFlagLabelMask = 0x00000F00,    // colour label 0..15
  catFlagLabelShift = 8,
  catFlagUtf8Texts = 0x00001000,    // catalog texts are UTF-8 (else Windows-1252)
  catFlagFolderCatalog = 0x00008000,
  catFlagLegacyTexts = 0x10000000,  // catalog-text block in the legacy byte order
  catFlagLegacyData = 0x40000000,   // item-data block in the legacy form
  catFlagLegacyItems = 0x80000000,  // item block in the legacy form
};

// CatHeader.useFlags: busy marks.
enum : uint16_t {
  catUseKeepLoaded = 0x0001,
  catUseLoading = 0x0002,
  catUseShown = 0x0004,
  catUseSearched = 0x0008,
  catUseItemStore = 0x0010,  // item data store taken out or walked
  catUsePreview = 0x0020,
  catUseSaving = 0x0040,
  catUseScan = 0x0080,       // being scanned or updated
  catUseCompared = 0x0100,
  catUseImport = 0x0200,
};

// CatHeader.changedFlags: unsaved changes by block.
enum : uint16_t {
  catChangedHeader = 0x0001,
  catChangedTexts = 0x0002,
  catChangedItems = 0x0004,
  catChangedItemData = 0x0008,
  catChangedPreviews = 0x0010,
  catChangedAll = 0x001F,
  catChangedNew = 0x00FF,  // a new catalog
};

// CatHeader.fileAccess.
enum : uint16_t {
  catAccessReadOnly = 2,  // the file cannot be written
  catAccessNewer = 3,     // written by a newer format revision
  catAccessWritable = 4,
};

constexpr uint32_t fileSystemFat32 = 7;
constexpr uint32_t fileSystemMax = 21;  // 16 to 21: the file systems of Linux

// The bits of CatHeader.catOptions.
enum : uint32_t {
  catOptionFileCheck = 1u << 0,     // the catalog holds FileCheck data (MD5 digests of its files)
  catOptionNotUpdated = 1u << 28,   // set by a scan, cleared when the catalog is updated from its volume
  catOptionSaved = 1u << 29,        // set by every save of the catalog file
  catOptionIncomplete = 1u << 30,   // "incomplete/constricted": a relieved or limited scan, or marked for repair
  catOptionConstricted = 1u << 31,  // the size guard limited the scan: " (xcf)" behind the status text
};
// The option numbers by which dbCatOptionBit reads those bits.
enum : uint32_t {
  catOptFileCheck = 13762,     // catOptionFileCheck
  catOptNotUpdated = 13763,    // catOptionNotUpdated
  catOptSaved = 13764,         // catOptionSaved
  catOptIncomplete = 13765,    // catOptionIncomplete
  catOptConstricted = 13766,   // catOptionConstricted
  catOptHasComment = 13783,    // not a bit: catalog-name entry 2 (the comment) exists
};

// Results of the catalog routines.
constexpr statusCode stCatBusy = 101;        // being saved or imported, or unknown
constexpr statusCode stCatCannotSave = 102;  // cannot be saved in this form
constexpr statusCode stCatWholeFile = 22030; // the check before saving: write the whole file
constexpr statusCode stCatChangedOnDisk = 22031;

// Request codes of app event 32907.
constexpr uint32_t dbRequestAddCatalog = 22370004;
constexpr uint32_t dbRequestCopyTexts = 22370005;
constexpr uint32_t dbRequestSetField = 22370003;

// Codes of the could-not-save event: (status << 16) + one of these.
enum : uint32_t {
  saveFailedCatalog = 22011,
  saveFailedPreviews = 22047,
};

// Version stamps of the old catalogs whose audio-CD record is little-endian
// (this program's own stamp is cnvOwnVersionStamp).
constexpr uint32_t dbStampLittleEndianCd1 = 0x57010500;
constexpr uint32_t dbStampLittleEndianCd2 = 0x57010501;

constexpr uint32_t dbNoCatalog = 0xFFFFFFFFu;
constexpr uint32_t dbFirstCatalogCounter = 22;

// String ids of the texts the database shows or stores.
enum : uint32_t {
  strIdLibrary = 2,             // "Library": the root catalog folder
  strIdNewCatalog = 12,         // "New Catalog"
  strIdNewCatFolder = 13,       // "New Catalog Folder"
  strIdAudioCd = 21,            // "Audio-CD" (medium kind 5)
  strIdExtAudioCd = 27,         // "Extended Audio CD" (medium kind 11)
  strIdFolderOn = 8350,         // "folder on "
  strIdTrackOf = 8605,          // "%i of %i"
  strIdTrackFile = 8620,        // "Track%02u.cda"
  strIdSavingCatalog = 8854,    // "Saving catalog. Please wait..."
  strIdExportingPreviews = 8915,  // "Exporting previews"
  strIdYes = 8526,
  strIdNo = 8527,
  strIdFormatLegacy = 8948,     // "Brontal Legacy"
  strIdFormat32 = 8949,         // "Standard (32bit)"
  strIdFormat64 = 8950,         // "Extended (64bit)"
  strIdIncomplete = 9000,       // "incomplete/constricted"
  strIdCopyright = 8400,        // "Copyright"
  strIdCreator = 9164,          // "Creator"
  strIdPublicationDate = 9263,  // "Publication Date"
  strIdDescription = 9264,      // "Description"
};
