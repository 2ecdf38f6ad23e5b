// What the importers of other cataloguers' files share: the catalog under
// construction (its header with item table and item data store, its own
// catalog texts, the folder-path cache of the importers whose items carry
// path texts), appending items, registering and finding folders by path,
// the progress of the import's window, the stop test, and the hand-over of
// a finished catalog to the catalog list and to the disk.
//
// A catalog under construction lives only on the import thread until its
// hand-over (impHandOver); from then on its item table and item data store
// belong to the catalog list. impFreeCatalog frees whatever is still the
// importer's, so it is right after a hand-over, after a failure and after a
// stop alike.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogfiles/blobSection.h"
#include "core/status.h"
#include "database/database.h"
#include "platform/xmlReader.h"
#include "scan/folderCache.h"

// The temporary catalog id of the texts of a catalog under construction.
constexpr uint32_t impTextsId = 5;
// Initial capacities of the stores of a catalog under construction.
constexpr uint64_t impItemTableRecords = 2048;
constexpr uint64_t impItemDataBytes = 8192;
constexpr uint64_t impTextsBytes = 4096;
// The fields that impNewCatalogRecord sets.
constexpr uint32_t impFormatKind = 2;
constexpr uint32_t impHeaderSize = 144;
constexpr uint32_t impItemRecordSize = 36;
constexpr uint16_t impChangedFlags = 15;
constexpr uint16_t impProtection = 4;
constexpr uint32_t impStructureVersion = 2;
// The largest size an item or a catalog holds: the catalog loader refuses
// item sizes of 2^63 and more as damage.
constexpr uint64_t impMaxSize = 0x7FFFFFFFFFFFFFFFull;
// The sum of two sizes, held at impMaxSize.
constexpr uint64_t impAddSizes(uint64_t a, uint64_t b) { return a > impMaxSize - b || b > impMaxSize ? impMaxSize : a + b; }
// The parent of an item whose folder came after it.
constexpr uint32_t impNoParent = 0xFFFFFFFFu;

struct impCatalog {
  CatHeader header{};
  FDA texts{};            // catalog texts under impTextsId
  fcContext paths{};      // the folder-path cache (impUsePathCache)
  bool pathsInUse = false;
  bool handedOver = false;
  uint64_t putIntoRoot = 0;  // items whose folder came after them
};

// Fills the header: all zero, then the fields of an imported catalog (format
// kind 2, header size 144, record size 36, UTF-8 texts, changed flags 15,
// protection 4, structure version 2, both version stamps ours, created now
// in UTC) with a new item table (2,048 records) and item data store (8,192
// bytes), each with its own lock. 0; a store that cannot be made: its
// status, logged, and nothing left allocated.
statusCode impNewCatalogRecord(CatHeader* header);

// Makes the texts store and the header of a catalog in the target catalog
// folder: 0 or the failing step's status (nothing left allocated).
statusCode impStartCatalog(impCatalog* c, uint32_t targetFolderId);
// The folder-path cache of the catalog (root id 0, the backslash): 0 or the
// store's status.
statusCode impUsePathCache(impCatalog* c);
// Frees what is still the importer's: before the hand-over everything, after
// it the texts store and the path cache.
void impFreeCatalog(impCatalog* c);

// ---- texts of other programs' files -----------------------------------------------------

// Whether the text begins with the prefix, and whether two texts are equal,
// comparing ASCII letters without their case (the element and attribute
// names of the exports).
bool impStartsWith(std::string_view text, std::string_view prefix, bool ignoreCase = true);
bool impEqualsNoCase(std::string_view a, std::string_view b);
// Whether the text holds the pattern, ASCII letters compared without case.
bool impContainsNoCase(std::string_view text, std::string_view pattern);

// Whether the text has no byte above 0x7F.
bool impIsAscii(std::string_view s);
// A text of the file as UTF-8: with utf8 the bytes kept (invalid sequences
// replaced), else read in the ANSI code page (Windows-1252). Null: empty.
void impTextUtf8(const char* v, bool utf8, std::string* out);
// Whether a document's texts are UTF-8 for the importers whose files are
// UTF-8 by their makers' word: unless the declaration names another
// encoding (a byte-order mark always means UTF-8).
bool impDocumentTextsUtf8(const pf::xmlDocument& doc);

// An item name from another program's file as this catalog may hold it: '/'
// and NUL become '_', and a name "." or ".." becomes "_", so that no path
// made from the name leaves its folder. True when the name changed.
bool impSafeName(std::string_view name, std::string* out);

// Whether two UTF-8 texts are equal as the user's locale compares them
// (digit runs as numbers), letter case ignored or not; equal bytes always
// are, and an empty text equals only an empty one.
bool impSameText(std::string_view a, std::string_view b, bool ignoreCase);

// A size text of the cataloguers' exports: a text ending in "bytes", "KB",
// "MB" or "GB" (letter case ignored) is the number before the unit and one
// blank before it, times 1, 1,024, 1,048,576 or 1,073,741,824; any other text
// is the number of the text with all blanks removed. The number: leading
// blanks skipped, decimal digits with an optional "." and decimals, read up
// to the first other character ("2,5" reads 2); the bytes are cut to a whole
// number, held at impMaxSize.
uint64_t impSizeText(std::string_view text);
// The decimal number at the start of a text, the one reader of the
// importers' whole numbers: leading blanks and tabs skipped, with sign an
// optional '+' (a '-' gives 0; without sign any sign gives 0), the digits up
// to the first other character, held at largest; no digits give 0.
uint64_t impDecimal(std::string_view text, uint64_t largest = impMaxSize, bool sign = false);
// A size text that may carry a sign: a negative size is 0.
inline uint64_t impSignedSizeText(std::string_view text) { return impDecimal(text, impMaxSize, true); }

// A catalog text (UTF-8) of the type under the temporary id.
statusCode impSetText(impCatalog* c, uint32_t type, std::string_view utf8);

// A new import begins on this thread: its first changed name is logged.
void impStartImport();

// Appends the item record, its name entry (made safe by impSafeName; the
// first name changed in an import is logged) and its comment entry (when not
// empty); an item whose folder came after it (parent impNoParent) goes into
// the volume's root, since a catalog with a parent missing from its table
// cannot be loaded again (counted, and logged at the hand-over); adds one to the type-code word of the parent's record (found by
// binary search) and one to the file or folder count. The status of the
// record's append, else of the entries'.
statusCode impAppendItem(impCatalog* c, const itemInfo& record, std::string_view name, std::string_view comment = {});

// Registers a folder item (after its append) under its full path: the path
// text, a backslash unless it ends in one, the name; a path text of fewer
// than two characters gives the backslash and the name.
statusCode impRegisterFolder(impCatalog* c, std::string_view pathText, std::string_view name, uint32_t folderId);
// The folder-path cache's full path of a folder listed with that path text.
std::string impFolderPath(std::string_view pathText, std::string_view name);
// The parent id of an item listed with that path text: 0 for an empty path,
// the backslash alone, or a name without backslash that is no folder; the
// folder whose path equals the text; else that of the text before its last
// backslash (0 when that is the first character), or impNoParent.
uint32_t impParentForPath(const impCatalog& c, std::string_view pathText);

// Sets the item count to files plus folders and hands the catalog over:
// next catalog id, texts keyed to it, added to the catalog list on the
// user-interface thread (app event 32907), saved at once with save, the
// memory quota, and app event 32786 (value 1). 0, or the failing step's
// status: then nothing is saved or announced. The new id into *newId. The
// previews (a BLOB writer, or null) are written with the catalog when it is
// saved; the writer stays the caller's.
statusCode impHandOver(impCatalog* c, bool save, uint32_t* newId = nullptr, blobWriter* previews = nullptr);

// ---- the import's window and its stop ---------------------------------------------------

// The progress of the import's window (0: none): the range, and position
// and count together. A window that answers that the user cancelled stops
// the import (xmlImpEnd).
void impProgressRange(uint32_t window, uint64_t total);
void impProgressAt(uint32_t window, uint64_t done);

// Whether the import running on this thread was asked to stop; false on a
// thread that runs no import.
bool impStopRequested();
// The stop flag that impStopRequested reads on this thread (null: none); the
// import thread sets it for the time of its import.
void impSetThreadStop(const std::atomic<bool>* stop);
