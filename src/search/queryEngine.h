// The query model of the search engine: a query (findQuery) names where to
// search, whether every row must hold or one is enough, whether the hits are
// added to those shown, the catalogs of a chosen-catalogs search, and the
// criterion rows (findCriterion): an attribute, an operator from that
// attribute's own table and one or two values whose form the row's value
// class gives. The find window, query files, smart folders and the "find" URL
// command build queries through the add operations below; each sets exactly
// the fields it names, every other field of a new row is zero.
//
// Query files ("TilvanQuery", UTF-8 XML, one element a line) are written and
// read here too. Values and catalog UUIDs are entity-encoded on writing and
// decoded once, at their own element, on reading, so that "&" and "<" in a
// value survive and a value cannot open or close rows; files without
// entities read as they always did. Numbers are written in the C locale.
//
// Ownership: the creator of a query releases it with queryFree. A text passed
// with strTempMark is released by the operation it is passed to. A query is
// built and read on one thread at a time; nothing here takes a lock.
#pragma once
#include <cstdint>
#include <memory>
#include <tuple>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/queryConditions.h"
#include "core/status.h"
#include "core/stringEngine.h"

struct findNeedles;  // the find engine's per-row texts, derived at compilation

// ---- scopes, attributes, operators, value classes, kinds --------------------------------------

enum : int32_t {
  scopeAll = 0,
  scopeCurrentSelection = 1,
  scopeFoundItems = 2,
  scopeCatalogMetadata = 3,
  scopeNoLabel = 5,
  scopeLabel1 = 6,  // 6 to 20: colour labels 1 to 15
  scopeLabel15 = 20,
  scopeWithFileCheck = 22,
  scopeWithoutFileCheck = 23,
};

enum : int16_t {
  faAnyText = 0,
  faKind = 1,
  faName = 2,
  faRating = 4,
  faAudio = 5,
  faDuration = 6,
  faPhoto = 7,
  faVideo = 8,
  faIptc = 9,
  faExif = 10,
  faResolution = 11,
  faComment = 13,
  faContent = 14,
  faSize = 15,
  faCreated = 16,
  faModified = 17,
  faVersion = 18,
  faPath = 19,
  faLabel = 20,
  faTags = 21,
  faPeople = 22,
  faAnnotations = 23,
  faFileCheck = 25,
  faFileType = 26,
  faCreator = 27,
};

enum : int16_t {
  vcEmpty = 0,
  vcString = 234,
  vcBoolean = 235,
  vcDate = 236,
  vcNumber = 237,
  vcRational = 238,
  vcCoordinate = 239,
  vcKindList = 240,
  vcLabelList = 241,
  vcSimilarPhoto = 242,  // no name: never written to or read from a query file
};

// Operators that the query model itself names.
enum : int16_t {
  opExifInSeason = 20,
  opExifNearGps = 41,
  opExifGpsRange = 42,
  opExifWinter = 5347,
  opExifAutumn = 5350,
  opRatingLess = 2,
};

// Kind values (the sub-value of an attribute-1 row).
enum : uint16_t {
  kindMedia = 0,
  kindSong = 1,
  kindMp3 = 2,
  kindAudioTrack = 3,
  kindPhoto = 4,
  kindRaw = 5,
  kindMovie = 6,
  kindApplication = 8,
  kindDocument = 9,
  kindText = 10,
  kindComic = 11,
  kindFont = 12,
  kindFolder = 14,
  kindArchive = 15,
  kindInvisible = 16,
  kindAlias = 17,
};

// ---- the records --------------------------------------------------------------------------

// One criterion row. Rows live in a DA, so every field is plain data; the
// fields from dateParts on are working fields of the find engine, which the
// add operations leave zero.
struct findCriterion {
  int16_t kind;        // attribute key 0..27
  int16_t op;          // operator code of the attribute's table
  int16_t valueClass;  // 234..242; 0 an empty row
  uint32_t dateValue;  // rwTime; for attributes 26 and 27 a four-character code
  int64_t number;      // compared unsigned by most tests
  uint16_t listValue;  // kind value (attribute 1) or label number
  char text8[32];      // the first 30 bytes of the text in UTF-8 (see queryFillText8)
  strBlock value;      // the row's own copy of the text
  strBlock value2;     // the wanted text of an annotation row
  uint16_t ratioNum, ratioDen;  // each stored big-endian
  double geoWest, geoNorth, geoEast, geoSouth;
  dateRecord dateParts;  // the 32-bit value as calendar parts (compilation)
  uint64_t refImage;     // handle of a shared compare image (queryShareImage), 0 none
  uint8_t hasKeywordPath;
  DA folderSet;                // ascending 32-bit folder item ids
  uint32_t folderSetCatalog;   // the catalog being searched
  uint32_t currentItem;        // written by the walkers
  const findNeedles* needles;  // owned by the find engine's compiled copy
};

struct findQuery {
  int32_t scope;
  uint16_t rowCount;
  uint8_t isAND;
  uint8_t append;
  DA rows;        // findCriterion
  DA catalogIds;  // uint32_t; only with scope 1; owned by the query
};

// ---- making, adding, freeing ----------------------------------------------------------------

// A new zeroed query with the scope and switches, and an empty row list (room
// for 3, own mutex); the two further switches are accepted and not kept.
// Null (logged) when the row list cannot be made.
findQuery* queryNew(int16_t scope, uint8_t spotlight, uint8_t iPhoto, uint8_t append, uint8_t isAND);

// A new query in the default scope with the switch of all conditions and
// the conditions in their order, each through its add operation; null when
// the query cannot be made or a condition cannot be added (logged).
findQuery* queryFromConditions(uint8_t isAND, const queryCondition* conditions, uint32_t count);

// A new query holding a copy of the query: its scope and switches, every row
// with its own texts and its own reference to a compare image, and its own
// catalog list. What only a compiled copy holds (the needles, the folder set,
// the walkers' current item) is not copied. Null for no query, or when memory
// is short (logged). Smart folders keep their queries this way.
findQuery* findQueryNew(const findQuery* q);

// The add operations: 0, or -1 when the append fails (logged; the row count
// stays and the row's texts are released).
int queryAddBool(findQuery* q, int16_t attribute, int16_t op);
// The text's own copy as value, CR and then LF removed; the 8-bit text filled
// from it. An empty or unallocated text leaves both empty.
int queryAddString(findQuery* q, int16_t attribute, int16_t op, strBlock text);
// Annotation rows: -2 for an empty first text, -3 for an empty second, -1 on
// a query holding 16 rows already (nothing added in each case).
int queryAddStrings(findQuery* q, int16_t attribute, int16_t op, strBlock text, strBlock second);
// Day count 0: a date row. n > 0: a relative row of n days starting at the
// date, or, for date 0, n days before the present local minute
// (queryRelativeStart).
int queryAddDate(findQuery* q, int16_t attribute, int16_t op, rwTime date, int64_t days);
int queryAddNumber(findQuery* q, int16_t attribute, int16_t op, int64_t value);
// Rating less than 4.
int queryAddRating(findQuery* q);
// Class 240 for attribute 1, else 241; the sub-value.
int queryAddKind(findQuery* q, int16_t attribute, int16_t op, uint16_t value);
int queryAddRational(findQuery* q, int16_t attribute, int16_t op, uint16_t numerator, uint16_t denominator);
// EXIF near a position (degrees in, radians stored) within metres.
int queryAddCoordinate(findQuery* q, double latitude, double longitude, int64_t metres);
// EXIF within a range of degrees, stored unchanged.
int queryAddGeoRange(findQuery* q, double north, double west, double south, double east);
// Scope 1: the query takes the list over (0). Other scopes: -1, the list
// stays the caller's.
int querySetCatalogs(findQuery* q, DA* catalogIds);
// Hands the query to the application's find command (queryHooks); 0. The
// query stays the caller's.
int queryRun(findQuery* q);
// Releases the texts and compare images of every row the list holds, the row
// list and the catalog list; with releaseRecord also the record. 0.
int queryFree(findQuery* q, uint8_t releaseRecord);

// The start of a relative period: n days of 1,440 minutes before the
// reference, in 64 bits, 0 when that lies before 1960 (never wrapping into
// the future). Every relative start is computed here.
rwTime queryRelativeStart(rwTime reference, uint64_t days);

// The 8-bit text of a row: the text's UTF-8 bytes, at most 30 (two zero
// bytes behind a form of 27 bytes or fewer, zero to the end in any case),
// upper-cased in place when its Windows-1252 form (at most 30 bytes) has as
// many bytes.
void queryFillText8(char text8[32], const strBlock& text);

// ---- look-ups --------------------------------------------------------------------------------

// The name of the row's value class; empty out of range or for a class
// without a name.
strBlock queryClassName(const findQuery* q, uint32_t row);
// The first name of the code in the attribute's table; empty when none.
strBlock queryOperatorName(int16_t attribute, int16_t op);
// The code of the name (any case, first match in table order); 0 when none.
// A marked name is released (also by queryKindValueCode).
int16_t queryOperatorCode(int16_t attribute, strBlock name);
// Kind values: the first name of a value, the value of a name (any case; 0
// when none).
strBlock queryKindValueName(uint16_t value);
uint16_t queryKindValueCode(strBlock name);
// Names of attributes, scopes and value classes (nullptr when none) and the
// codes of names (any case, whole; -1 when none).
const char* queryAttributeName(int16_t attribute);
int16_t queryAttributeCode(std::u16string_view name);
const char* queryScopeName(int32_t scope);
int32_t queryScopeCode(std::u16string_view name);
const char* queryValueClassName(int16_t valueClass);
int16_t queryValueClassCode(std::u16string_view name);

// The tables as data, for the find window's lists and the table test.
struct queryNameRow {
  int16_t code;
  const char* name;
};
struct queryTable {
  const queryNameRow* rows;
  uint32_t count;
};
// The operator table of an attribute (no rows for one without).
queryTable queryOperatorTable(int16_t attribute);
queryTable queryKindTable();
queryTable queryScopeTable();
queryTable queryAttributeTable();
queryTable queryValueClassTable();

// ---- shared compare images ----------------------------------------------------------------------
//
// A row refers to its compare image by a handle, never by an address: the
// image lives as long as a handle to it is held.

// A new handle holding one reference; 0 for no image.
uint64_t queryShareImage(std::shared_ptr<const void> image);
// The image of a handle; empty for 0 or a released handle.
std::shared_ptr<const void> queryImageOf(uint64_t handle);
// One more reference (for a copy of a row), one fewer.
void queryRetainImage(uint64_t handle);
void queryReleaseImage(uint64_t handle);

// ---- query files ------------------------------------------------------------------------------

// Builds the query file's text and stores it whole under the path; the status
// of the save. A temporary path is released.
statusCode queryWriteXML(const findQuery* q, strBlock path);
// The text of a query file (what queryWriteXML saves).
strBlock queryXMLText(const findQuery* q);
// Reads a query file; null for a missing, unreadable or empty file, or one
// without its root element. With ignoreCatalogs the catID list is not read.
// A temporary path is released.
findQuery* queryReadXML(strBlock path, uint8_t ignoreCatalogs);
// The same from a text (the file's content).
findQuery* queryFromXMLText(const strBlock& text, uint8_t ignoreCatalogs);

// Appends the catID list fragment of the catalogs: a list of 32-bit catalog
// ids, or with tokenMode of 18-byte tokens of which catalog and item tokens
// count. Catalogs without a UUID text are left out.
void catIDListWrite(strBlock* out, const DA* list, uint8_t tokenMode);
// Appends the catalogs of the fragment's UUIDs to the caller's list: ids, or
// with tokenMode catalog tokens. UUIDs that no catalog has are dropped.
void catIDListRead(const strBlock& fragment, DA* list, uint8_t tokenMode);

// The value text of a row and its second text (empty beyond the rows).
strBlock queryValueText(const findQuery* q, uint32_t row);
strBlock querySecondValueText(const findQuery* q, uint32_t row);

// ---- the application's find command ---------------------------------------------------------------

struct queryHooks {
  // Opens the Find pane and runs the query (a copy), with no token list.
  statusCode (*runFind)(const findQuery* q, const DA* tokens);
  // The present local time, from which relative periods start.
  rwTime (*localNow)();
  static constexpr auto members() { return std::tuple{&queryHooks::runFind, &queryHooks::localNow}; }
};
const queryHooks& queryUp();
void setQueryHooks(const queryHooks* t);
