// The tests of the find engine: each criterion row becomes one test, an
// entry test that looks at one entry of an item's data store, or a record
// test that looks at the item's fixed record. This header holds the test
// contract, the text-matching family on which most text attributes rest,
// the any-text routing into the audio-tag, IPTC, EXIF and tagged-value
// records, and the tests of the file attributes: kind, name, comment,
// version, path and folder sets, content, size, dates, label, type and
// creator codes and the file check.
//
// Texts are compared in the form of their catalog: UTF-8 catalogs by the
// user's locale ignoring case (as strFromUtf8 then strFind with case flag 0
// would, lengths in UTF-16 units), 8-bit catalogs (Windows-1252) byte by
// byte, each stored byte upper-cased through the 8-bit upper-case table.
// The row's texts for both forms are derived once, before the walks
// (fndePrepareCriterion): for 8-bit catalogs the text in Windows-1252 at its
// full length, upper-cased through the table, where a character outside the
// code page matches nothing; for UTF-8 catalogs the text value as a
// prepared pattern. The outer '*' of a "contains" row are not part of
// either. Neither form allocates per entry.
//
// Stored records are outside bytes: every count is bounded by its slots and
// every text by its area and the entry's end; a record that fails is foreign
// and its tests answer false. No test fails loudly.
//
// Tests run on the find thread with the catalog's lock held by the walker;
// they read only what they are given, except where noted, and may run on
// several threads at once for different finds.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "core/conversion.h"
#include "core/stringSearch.h"
#include "core/token.h"
#include "database/database.h"
#include "search/queryEngine.h"

// ---- the contract ------------------------------------------------------------------------------------

using fndeEntryTest = bool (*)(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c,
                               bool textIsUtf8);
using fndeRecordTest = bool (*)(const itemInfo* item, findCriterion* c);

// The compiled form of one row: exactly one of the two is set.
struct findTestPair {
  fndeEntryTest entryTest;
  fndeRecordTest recordTest;
};

// The texts of a row for both text forms.
struct findNeedles {
  std::u16string text;                        // the text value ("contains": without its outer '*')
  std::unique_ptr<strSearchPattern> pattern;  // the text, ignoring case
  std::string ansi;                           // Windows-1252, upper-cased through the table
  bool ansiMatchesNothing = false;            // the text has a character outside the code page
};

// Derives the row's texts (replacing earlier ones), its date parts from the
// 32-bit value when they are not filled, and a missing type or creator code
// from the number value. 0, or stNoMemory.
statusCode fndePrepareCriterion(findCriterion* c);
// Releases what fndePrepareCriterion made.
void fndeReleaseCriterion(findCriterion* c);
// The 8-bit upper-case table (entry 255 is 0), taken once at the engine's
// start or its first use.
const uint8_t* fndeUpperTable();
// The engine's start: the upper-case table, the registry of find contexts
// and the pacing of the notices.
void fndeStartEngine();

// ---- the text family ------------------------------------------------------------------------------

// Operator 0 contains, 1 beginsWith, 2 endsWith, 3 is, 4 isnot,
// 5 doesntContain; any other false. Each takes only the entry types of its
// row's attribute: names 1 and 4 (attribute 2), comments 2 (13), versions 5
// and 7 (18), content 9 (14), the plain texts of attribute 0; other
// attributes take any text they are given.
bool fndeTextTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeTextContains(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeTextBegins(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeTextEnds(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeTextIs(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeTextIsNot(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeTextLacks(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// The text's length (UTF-16 units, or bytes in 8-bit catalogs) against the
// number value: operator 8 equal, 9 less, 10 greater.
bool fndeTextLength(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// "##" (any case) matches an empty field, "@@" a non-empty one; any other
// value is "contains" on a non-empty field.
bool fndeTextEmptyOrContains(uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);

// The text tests on one text, by operator, for the tests of other modules.
bool fndeTextOp(int16_t op, const uint8_t* bytes, uint32_t length, const findCriterion* c, bool textIsUtf8);

// ---- any text field (attribute 0) ------------------------------------------------------------------

// Routes the entry by its type: the plain texts to the text family, the
// audio-tag, IPTC and EXIF records and the tagged values to their own
// tests; any other type false.
bool fndeAnyTextEntry(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeAudioTagText(uint32_t length, const uint8_t* bytes, const findCriterion* c);
bool fndeIptcText(uint32_t length, const uint8_t* bytes, const findCriterion* c, bool textIsUtf8);
bool fndeExifText(uint32_t length, const uint8_t* bytes, const findCriterion* c);
bool fndeTaggedText(uint32_t length, const uint8_t* bytes, const findCriterion* c);
// One item's entries in the order name, version, comment, audio tags, IPTC,
// EXIF, content, keywords, ISRC: the plain texts to the test given, the
// records (with "doesntContain" asked as "contains") to their tests; the
// first true result ends it.
bool fndeAnyTextOfItem(uint32_t itemId, FDA* store, fndeEntryTest test, findCriterion* c, bool textIsUtf8);
// Record test: none of the item's texts contains the value. Reads the store
// of the catalog being searched, in that catalog's text form.
bool fndeAnyTextLacks(const itemInfo* item, findCriterion* c);

// ---- folder sets ---------------------------------------------------------------------------------------

// Record test: the item's parent folder is in the row's folder set; for path
// "contains" and "doesntContain" also the item itself.
bool fndeInFolderSet(const itemInfo* item, findCriterion* c);
// Entry tests: "contains" on the entry (the name; for fndeAnyOrPath any text
// of the item), else the current item or its parent folder in the set.
bool fndeNameOrPath(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeAnyOrPath(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);

// ---- file attributes ----------------------------------------------------------------------------------------

// Attribute 1: the entry tests on the name entries (1 and 4) of the kinds
// media, song, mp3, photo, raw, movie, application, document, text, comic,
// font, archive; the media-info entry for media and song. "is" asks for the
// kind, "isnt" for any other.
bool fndeKindEntry(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 1: the record tests of folder, audio-CD track, invisible, alias.
bool fndeKindRecord(const itemInfo* item, findCriterion* c);
// The type codes of a kind's list (for the find window and the tests).
struct fndeCodeList {
  const uint32_t* codes;
  uint32_t count;
};
fndeCodeList fndeKindCodes(uint16_t kind);

bool fndeSizeTest(const itemInfo* item, findCriterion* c);
bool fndeDateTest(const itemInfo* item, findCriterion* c);
bool fndeLabelTest(const itemInfo* item, findCriterion* c);
bool fndeTypeCodeTest(const itemInfo* item, findCriterion* c);
bool fndeCreatorTest(const itemInfo* item, findCriterion* c);
// The flag tests: renamed (attribute 2 op 12), comment (13: 7 set, 8 clear),
// in an archive (19: 7 set, 8 clear).
bool fndeFlagTest(const itemInfo* item, findCriterion* c);
// Attribute 14 on entry 9.
bool fndeContentTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 25: "is" and "hasFileCheck" on entry 0x10007; "hasNoFileCheck"
// as a record test on the catalog being searched.
bool fndeFileCheckEntry(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeNoFileCheck(const itemInfo* item, findCriterion* c);
// The test of a row of the attributes above (the choice that criteria
// compilation makes for them); an empty pair when this module has none.
findTestPair fndeFileAttributeTests(const findCriterion& c, bool withinFoundItems);

// ---- metadata records -----------------------------------------------------------------------------------
//
// The tests of the stored metadata records (IPTC, EXIF, media info, audio
// tags, tagged values, the keyword and ISRC texts). Every count and length
// of a record is bounded by the record and the entry; a record that fails is
// foreign and answers false. Entries and records are read, never kept.

// The current item of a test, as the walker hands it to the row: its first
// entry of a type (for tests that look at a second record of the item), and
// its fixed record. They come from the entries the walker is testing (a
// catalog's item, or a found item's kept copies), else from the store of the
// catalog being searched (folderSetCatalog, currentItem). False or null when
// the item has none.
bool fndeItemEntry(const findCriterion* c, uint32_t type, const uint8_t** bytes, uint32_t* length);
const itemInfo* fndeItemRecord(const findCriterion* c);
// The walker's side of it, on the walker's thread while it tests an item: 1
// with the item's first entry of the type, 0 when the item has none, -1
// when the walker hands no entries (a record walk of a catalog).
int fndeWalkerEntry(uint32_t type, const uint8_t** bytes, uint32_t* length);

// Attribute 4 on the IPTC record's rating (0 is, 1 isnt, 2 less, 3 more, 5
// has a rating), against the number value.
bool fndeRatingTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 21 on the keyword text entry (one keyword a line) and on the
// IPTC record's keywords (its hierarchical block when the value holds "|"):
// 0 a keyword is, 1 contains, 2 none is, 3 none contains, 5 has keywords.
// The negations look at the item's other keyword source too.
bool fndeKeywordTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeIptcKeywordTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeIptcKeywordIs(const uint8_t* record, uint32_t length, const findCriterion* c);
bool fndeIptcKeywordContains(const uint8_t* record, uint32_t length, const findCriterion* c);
// Record test, attribute 21 operator 6: no keyword text and no IPTC keywords.
bool fndeNoKeywords(const itemInfo* item, findCriterion* c);
// Attribute 22 on the IPTC record's persons block: 0 a person is, 1
// contains, 2 none is, 3 none contains, 5 has persons; 6 the record test.
bool fndePersonTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
bool fndeNoPersons(const itemInfo* item, findCriterion* c);
// Attribute 23 on the IPTC record's annotation lines "name=value".
bool fndeAnnotationTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 9 on the IPTC record's texts, blocks and date; attributes 16 and
// 17 with 15 and 16: the item's date is (not) the IPTC date.
bool fndeIptcTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 10 on the EXIF record (texts, flash, ISO, focal length, dates,
// exposure and f-number, GPS position, altitude, vicinity and area) and on
// tagged values (the lens text and the recording date of tag 20);
// attributes 16 and 17 with 13 and 14: the item's date is (not) the EXIF
// date. A GPS position is the present word with both degree denominators
// set and not both coordinates 0 (the equator and the prime meridian are
// places).
bool fndeExifTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// A packed date against the row's date by operator (the date operators of
// attribute 10).
bool fndeExifDateOp(const packedDate& date, const findCriterion* c);
// The item's date (creation for attribute 16, else modification) and the
// EXIF date to the minute.
bool fndeItemDateIsExifDate(const itemInfo* item, rwTime exifDate, const findCriterion* c);
// Rationals as numerator over denominator, both halves big-endian; a zero
// denominator on either side fails.
bool fndeRatioEqual(const uint8_t* item, const findCriterion* c);
bool fndeRatioGreater(const uint8_t* item, const findCriterion* c);
bool fndeRatioLess(const uint8_t* item, const findCriterion* c);
// Attribute 7 on the media-info record of an image or a video: shape 0-3,
// height 5-7, width 9-11, bit depth 13-16 (images only).
bool fndePhotoTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 7, 18 and 19: the item has (no) stored preview.
bool fndePreviewFlagTest(const itemInfo* item, findCriterion* c);
// Attribute 7, 21 and 22: the stored preview is landscape (portrait), decoded
// through the database's reader table in the catalog being searched.
bool fndePreviewShape(const itemInfo* item, findCriterion* c);
// Attribute 7, 24: the stored preview is similar to the row's reference
// compare image within the number value's limit of differing pixels
// (fndeImageHooks). The row's four geographic values sum the milliseconds of
// decoding (north), comparing (south) and in all (west), and the items
// compared (east): the row is the worker's own copy, and each worker adds its
// sums to the program's totals at the end of its walk.
bool fndeSimilarPhoto(const itemInfo* item, findCriterion* c);
// Attribute 8 on the media-info record and on tagged values.
bool fndeVideoTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 11: megapixels (0-8, the product in 64 bits) and size classes
// (10-16, the number value the mode: exactly, at least, at most).
bool fndeResolutionTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 5 on the ISRC text, the audio tag record and the media-info
// record. "at most" takes the value itself, and so does "at least", on
// every source.
bool fndeAudioTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// Attribute 6 on the media-info record (seconds) and tag 3 of tagged values.
bool fndeDurationTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8);
// The test of a row of these attributes; an empty pair for an operator
// without one (the compilation refuses the row). Within found items the
// rows that decode stored previews have none: the kept copies hold no
// preview.
findTestPair fndeMetadataTests(const findCriterion& c, bool withinFoundItems);

// What decodes and compares pictures, above this layer. The default answers
// false: no preview can be compared.
struct fndeSimilarTimes {
  double decodeMs, compareMs, totalMs;
};
struct fndeImageHooks {
  // Whether the item's stored preview is similar to the shared compare image
  // (queryImageOf(reference)) within limit differing pixels; the times spent
  // added to *times.
  bool (*similarPhoto)(uint32_t catId, uint32_t itemId, uint64_t reference, float limit, fndeSimilarTimes* times);
  static constexpr auto members() { return std::tuple{&fndeImageHooks::similarPhoto}; }
};
const fndeImageHooks& fndeImages();
void fndeSetImageHooks(const fndeImageHooks* t);
// The similar-photo sums of every walk ended so far: {decode, compare, total}
// in milliseconds and the items compared.
struct fndeSimilarTotals {
  double decodeMs, compareMs, totalMs;
  uint64_t compared;
};
fndeSimilarTotals fndeSimilarPhotoTotals();
// A worker adds its row's sums (the row's geographic values) to the totals.
void fndeAddSimilarSums(const findCriterion& c);

// ---- criteria compilation and the search list ------------------------------------------------------

struct findHitStore;  // findHits.h

// One catalog to search.
struct searchEntry {
  uint32_t catalogId;
  uint8_t loaded;     // its item table was in memory when the list was built
  uint32_t created;   // rwTime
  uint64_t dataSize;  // bytes of its item-name store
};

// The record of one find. Compilation reads the mode, AND switch and
// criteria and writes the compiled criteria, counts and walk switches; the
// search list is built from the mode and the selected catalogs.
struct findContext {
  uint32_t findId;
  int16_t mode;             // the scope; 33 a find in folder
  DA selectedCatalogs;      // u32 catalog ids (mode 1)
  DA searchList;            // searchEntry
  DA criteria;              // findCriterion
  DA compiled;              // findTestPair, parallel to the criteria
  uint8_t isAND;
  uint8_t recordWalk, entryWalk, combinedWalk;
  int16_t entryTests, recordTests, criteriaCount;
  uint64_t lock;  // the context's re-entrant mutex, made at registration
  // The request's further values and the run's handles and counters.
  int64_t folderKind;          // a find in folder: the kind of items it collects
  uint16_t singleKind, singleOp;  // the only row of a one-row query
  uint64_t windowHandle;       // logged at the start of a run
  uint32_t windowId;           // the find window; every notice carries it
  uint32_t resultViewId;       // the list view of the found items
  uint32_t catalogId;          // the catalog being searched
  uint8_t utf8;                // its texts are UTF-8 (else 8-bit)
  uint32_t lastListNotice;     // tick of the last paced list notice
  uint32_t lastHitCatalog, lastHitItem;  // the newest hit; -1 before the first
  std::atomic<uint8_t>* cancel;  // the window's cancel event (set: the run stops); null none
  uint32_t hitsStored;         // hits stored in the context
  uint32_t catalogsWithHits;   // catalogs in which the run found a hit
  uint32_t nextHitId;          // given to the next stored hit; never reset
  findHitStore* hits;          // the found list and the hit data; null before the first run
  uint32_t readAhead;          // a run's copy: the catalog it loaded ahead of its search; -1 none
};

// The compilation: 0; 22423 for a row that lacks a value its class needs or
// that has a value class but no test (logged with its attribute and
// operator: dropping it would widen an AND query); 22002 for an index out of
// range. Rows of class 0 are dropped. Entry-test rows come first afterwards.
statusCode fndeCompileCriteria(findContext* ctx);
// The test of a row: the pair filled, or left empty when there is none.
void fndeChooseTests(const findCriterion* row, findTestPair* pair, bool withinFoundItems);
// 0, or 22423 when the row lacks a value its class needs (-1 for no row);
// fills the date parts and a missing type or creator code.
statusCode fndeCheckCriterion(findCriterion* row);
// 1 when a string row's operator needs no text; 255 for no row.
uint8_t fndeCriterionAllowsEmpty(const findCriterion* row);
// The relative start of a row whose 32-bit value is 0, from the present day.
void fndeRelativeDates(findCriterion* row);

// Replaces the search list by the catalogs of the context's scope, sorted.
statusCode fndeBuildSearchList(findContext* ctx);
void fndeAddSearchEntry(const CatHeader* h, DA* list);
// The order of the list: loaded first; with small-first (option 488) those
// below 4,096,000 bytes of names first; then the newer first. A strict weak
// order: -1 a first, 1 b first, 0 neither.
int fndeCompareSearchEntries(const searchEntry& a, const searchEntry& b, bool smallFirst);

// The folder sets of the path rows for the catalog (and the catalog's id in
// every row), and their release.
void fndeBuildFolderSets(findContext* ctx, uint32_t catId);
void fndeBuildFolderSet(findCriterion* row, uint32_t catId);
void fndeFreeFolderSets(findContext* ctx);
// Releases the compiled state and the prepared texts of every row.
void fndeReleaseCompiled(findContext* ctx);

// ---- find contexts ----------------------------------------------------------------------------------------

// The registry of find contexts: the records sorted by find id, ids from
// 23754 up, one a registration and never reused. A request of find id 0 gets
// the next id and a new re-entrant mutex; one with an id replaces the record
// of that id (keeping its mutex). The find id.
uint32_t fndeRegisterFindCtx(const findContext* request);
// The context with the registry's and its own mutex held (waits of 5,000 ms
// repeated): 0 and the record; 22002 and null, the registry released, for an
// id that is not registered.
statusCode fndeGetFindCtx(uint32_t findId, findContext** out);
// Releases the context's mutex, then the registry's; -1 for no context.
statusCode fndeReleaseFindCtx(findContext* ctx);
// What a closing window frees of its context: the criteria with their texts,
// the selected catalogs, the search list and the found items; the record
// stays (its run works on its own copy). 0, or 22002 for an unknown id.
statusCode fndeEmptyFindCtx(uint32_t findId);
// At shutdown, with no find running: the registry's records and mutexes.
void fndeFreeFindContexts();

// The four pacing bytes of the per-hit notices (byte 0 up: hundreds of hits
// announced one by one, the pacing switch, a pause period in hits, the pause
// in ms): 2, 222, 0, 0 unless option 82 holds a value other than -1, which
// then stays in force (logged "init: fdpi override"); the value in force is
// written back to the option. Its value.
uint32_t fndeInitDisplayPerformance();
uint32_t fndeDisplayPerformance();

// ---- the find thread ------------------------------------------------------------------------------------

// The record of the find notices (events 32799 to 32808), 22 bytes.
struct __attribute__((packed)) findNotice {
  uint32_t windowId;
  uint32_t findId;
  uint32_t count;
  uint32_t reserved;
  uint16_t first, second;
  uint16_t flag;  // 1 in the 32799 of a find in folder
};
static_assert(sizeof(findNotice) == 22, "findNotice is 22 bytes");

// Notifies the find window of the context (a copy of the notice travels
// with the event; nothing waits).
void fndeNotify(uint32_t event, const findContext& c, uint32_t count, uint16_t first = 0, uint16_t second = 0,
                uint16_t flag = 0);
// With the context locked (or, when null, locking it itself), when hits
// exist: 32808 with the next hit id, then 32802 with the hit count. 0, or
// 22002 for an unknown find.
statusCode fndePostHitCounts(uint32_t findId, findContext* ctx);

// One run of the find: compiles the criteria, builds the search list,
// searches each catalog and sends the notices of the run; its status. The
// run works on its own deep copy of the request (criteria, texts, catalog
// lists), so that a window that frees its context meanwhile frees nothing
// under a walk; it stores its hits through the registered context. It
// pauses the sync thread once and resumes only that pause.
statusCode fndeFindThread(uint32_t findId);
// Searches one catalog (a catalog token) for the run: -1 for another kind or
// a cancel, 22003 for a catalog under bulk import, 22002 for one not in the
// list; else the status of its walk. Holds use flag 8 while it works and
// unloads afterwards what it loaded (or the run loaded ahead), or what no
// one else uses.
//
// With more than one walk worker the run loads the next catalog of its list
// while it walks the current one, when the loaded catalogs and the next one
// fit in the memory quota of the catalog files (lsMemQuota); with one worker
// it holds one catalog in memory at a time.
statusCode fndeSearchCatalog(findContext* run, const Token& catalog);

// True when the run's cancel event or the shutdown stops it; walkers poll it.
bool fndeRunCancelled(const findContext* run);

// Starts the run of the find on a thread of its own: false when one runs
// for the find already or the thread cannot be made. Every run, cancelled
// or not, ends with the completion notice 32807 (a findNotice with its
// window and find id, the run's status as count), posted once its thread
// has nothing left to do, so that joining it on that notice never waits.
// Runs that ended and were never joined (their window closed) are joined
// by the next start and by the shutdown.
bool fndeStartFind(uint32_t findId);
// The same for a find in folder: its thread runs fndeRun().findInFolder.
bool fndeStartFolderFind(uint32_t findId);
// Waits for the end of the find's run and gives back its status; -1 when
// none was started.
statusCode fndeJoinFind(uint32_t findId);
// True while a run of the find was started and has not ended.
bool fndeFindRuns(uint32_t findId);
// Sets the run's own stop: it ends at its next look at its cancel, even
// when its window's cancel event is reset for a later run meanwhile.
// False when no run of the find is under way.
bool fndeCancelRun(uint32_t findId);
// At shutdown: sets the cancel of every run, then waits at most boundMs for
// them all to end. True when none runs any more.
bool fndeShutdownFinds(uint32_t boundMs);
// The number of finds (not finds in folder) started and not yet ended:
// what the places that ask whether a find runs program-wide read.
uint32_t fndeRunningFinds();

// The parts of a run that others provide: the catalog-level test, the walk
// of a catalog's items and the search within the found items. The defaults:
// fndeTestCatalog; fndeWalkCatalog; fndeFindInFoundItems.
struct fndeRunHooks {
  // 1 when the catalog itself matches (it becomes a hit).
  int (*testCatalog)(findContext* run, uint32_t catId, const CatHeader* header);
  // Walks the catalog's items with the run's compiled tests, storing each
  // match; the status of the walk.
  statusCode (*walkCatalog)(findContext* run, uint32_t catId);
  // The narrowing of a run of scope 2 (the run's compiled copy).
  statusCode (*findInFoundItems)(findContext* run);
  // The find window drops the found item from its results.
  void (*removeToken)(uint32_t windowId, const Token& foundItem);
  // The thread of a find in folder (mode 33) over the context's folder
  // tokens; it ends with the notices 32803, 32805, 32804 and 32806. The
  // default: fndeFindInFolder.
  statusCode (*findInFolder)(uint32_t findId);
  static constexpr auto members() {
    return std::tuple{&fndeRunHooks::testCatalog, &fndeRunHooks::walkCatalog, &fndeRunHooks::findInFoundItems,
                      &fndeRunHooks::removeToken, &fndeRunHooks::findInFolder};
  }
};
const fndeRunHooks& fndeRun();
void fndeSetRunHooks(const fndeRunHooks* t);  // null members keep their defaults; nullptr restores them

// ---- find in folder ------------------------------------------------------------------------------------
//
// The item menu's searches that collect every item of a kind below folders
// (a find context of mode 33: its selected list holds the folders' item
// tokens, its folder kind the kind). The thread walks each folder's items in
// table order, descending into its sub-folders, and stores the matches as
// hits with the notices of a normal find; every run ends with 32803, 32805,
// 32804 and 32806, also when cancelled.

// The kinds of a find in folder (the context's folderKind).
enum : int64_t {
  folderFindFiles = 13,               // every file
  folderFindVideos = 14,
  folderFindPictures = 15,            // pictures and RAW
  folderFindAudio = 16,               // audio and audio-CD tracks
  folderFindMedia = 17,               // the three, and documents by the catalog's switches
  folderFindPreviews = 18,            // items with a stored preview
  folderFindMediaWithoutPreview = 19, // media neither in an archive nor with a stored preview
};

struct catStats;  // database/dbCatStats.h
// The walked catalog's switches: PDF documents count as media (its PDF
// previews or the option of reading them), comics and e-books do (its comic
// or book previews).
struct fndeFolderSwitches {
  bool pdf = false;
  bool comic = false;
};
fndeFolderSwitches fndeFolderSwitchesOf(const catStats& info);
// Whether the item (its record, the type code of its name) is of the kind;
// folders never are.
bool fndeFolderKindMatches(int64_t kind, const itemInfo& item, uint32_t code, const fndeFolderSwitches& s);
// True when the tokens lie in more than one catalog (id2).
bool fndeTokensSpanCatalogs(const DA& tokens);
// Walks one folder (an item token; a catalog token stands for its root and
// is written back as the root's item token) and stores its matching items
// as hits of the find, notifying 32801 for each of the first 99 hits and
// every 77th. A folder's children are those whose parent it is, wherever
// they lie in the table and whatever number of children it records; they
// are walked depth first, each in table order, through an index by parent
// made once per catalog; a folder met again on its own chain of parents is
// passed over. The root's walk takes every file in table order. The
// switches come from info, else from the catalog. 0 or the status of the
// last hit; 22036 when cancelled; -1 for item id -1; the look-up's status
// for a folder not in its catalog; 22002 for an unknown find.
statusCode fndeFolderWalk(Token* folder, int64_t kind, uint32_t findId, uint32_t windowId, const catStats* info);
// The thread of a find in folder (the default of fndeRunHooks::findInFolder):
// 1 when its final look at the context succeeded, else 0. Catalogs not in
// memory are loaded for their walk and unloaded after their last folder.
statusCode fndeFindInFolder(uint32_t findId);

// ---- the item walkers ----------------------------------------------------------------------------------
//
// The walks of one catalog (run->catalogId, with its items in memory and the
// run's folder sets built) over the run's compiled rows; each matching item
// is stored once (fndeAddHit's two halves). Their results are those of a
// walk entry by entry over the item data store (the entry walks: the items
// that have entries) or record by record over the item table (the record
// walk: every record):
// - the entry walk (only entry tests) with AND: row 0 on an entry the walk
//   offers, each further row on the entry of its type (fndeEntryTypesOfKind)
//   or on the item's own entry of that type, then of its second type; with
//   OR: the first row whose test holds on an offered entry;
// - the record walk (only record tests): the rows on the item's record;
// - the combined walk: the entry rows as the entry walk tests them (except
//   that a missing entry of a row's first type fails the row at once), then
//   the record rows on the item's record.
// An item data entry whose item has no record is passed over: the first
// such item is logged once per catalog and the walk goes on.
//
// How they run: one pass over the catalog's entries in chunks of
// dbLockChunk items, each chunk under the catalog's lock held shared, the
// entries of each item (which lie together) joined with its record by id and
// tested once, each row with early exits. The hits' copies are built outside
// the lock. With more than one worker (fndeSetWalkWorkers) the chunks are
// tested on several threads at once and committed in item order by the
// find's thread, which alone gives hit ids and sends the notices, so the
// found list, its ids and the notices are those of one worker. The cancel
// (fndeRunCancelled) is read once per item and before each hit.
// 0; -1 when cancelled; 22002 when the catalog is not in the list; the
// failure of storing a hit (which ends the walk).
statusCode fndeWalkEntries(findContext* run, uint32_t catId);
statusCode fndeWalkRecords(findContext* run, uint32_t catId);
statusCode fndeWalkEntriesAndRecords(findContext* run, uint32_t catId);
// The walk the run's switches choose; none without criteria.
statusCode fndeWalkCatalog(findContext* run, uint32_t catId);

// The small catalogs that follow in a run's search list walked ahead of
// their turn, side by side, each on a thread of its own, while the find's
// thread is busy with earlier ones (with more than one walk worker, for
// catalogs of one chunk already in memory, with the engine's own walk). The
// hits and their copies are kept until the find's thread walks that catalog
// (fndeWalkCatalog), which then commits them: the found list, its ids and
// the notices stay those of one worker. The object belongs to the find's
// thread for one run; its end joins the walks and drops what was not reached.
class fndeWalkAhead {
 public:
  explicit fndeWalkAhead(findContext* run);
  ~fndeWalkAhead();
  fndeWalkAhead(const fndeWalkAhead&) = delete;
  fndeWalkAhead& operator=(const fndeWalkAhead&) = delete;
  // Starts the walks of the listed catalogs that qualify and are not
  // started yet, as many at once as there are walk workers.
  void start(const uint32_t* catIds, uint32_t count);
  struct state;

 private:
  std::unique_ptr<state> s_;
};
// The catalogs whose walk was committed from ahead (for the tests and the
// benchmarks).
uint64_t fndeWalkAheadCommitted();

// The item data entry types that a row's tests read: the first (fndeNoType:
// the item's first entry) and a second one (fndeNoType: none). With AND, a
// creation or modification date compared with the EXIF date (operators 13,
// 14) reads the EXIF record and one compared with the XMP date (15, 16) the
// IPTC record, as the EXIF and IPTC rows do.
constexpr uint32_t fndeNoType = 0xFFFFFFFFu;
struct fndeEntryTypes {
  uint32_t first, second;
};
fndeEntryTypes fndeEntryTypesOfKind(int16_t kind, int16_t op);
// Whether an entry of the type may be offered to the row's entry test as
// the walk meets it: names and paths only the name entries, comments only
// the comment, versions only the version texts, the file check only the
// digest; every other attribute any entry (its test refuses foreign ones).
bool fndeKindFitsEntry(int16_t kind, uint32_t type);

// The threads that test the chunks of a catalog: 0 (the default) one per
// core, at most 64; 1 tests on the find's own thread.
void fndeSetWalkWorkers(uint32_t n);
uint32_t fndeWalkWorkers();
// The items of a chunk: 0 (the default) dbLockChunk; smaller for tests
// that walk small catalogs in many chunks.
void fndeSetWalkChunkItems(uint32_t n);
// The run's own stop (the shutdown's), which the walk's workers take over
// from the find's thread so that fndeRunCancelled answers on them too.
std::atomic<uint8_t>* fndeThreadStop();
void fndeSetThreadStop(std::atomic<uint8_t>* stop);

// ---- find within found items ------------------------------------------------------------------------
//
// A find of scope 2 narrows the results its window shows: each found item is
// tested again on the copies its hit keeps (no catalog is loaded), as the
// walks would test its catalog item, and those that fail are removed. The
// hit's texts are UTF-8 whatever their catalog; a path row reads the stored
// path of the parent folder (entry 6); any text's "doesntContain" and "has no
// FileCheck" read the kept entries. Rows that the copies cannot answer (the
// preview's shape, similar photos) have no test within found items, so the
// compilation refuses the narrowing with 22423 before any hit is removed.

struct foundItem;  // findHits.h

// The entry of a hit's copy with the path of its parent folder.
constexpr uint32_t fndeHitParentPath = 6;

// The run's compiled rows, planned once for testing found items.
class fndeFoundItemTest {
 public:
  explicit fndeFoundItemTest(findContext* run);
  ~fndeFoundItemTest();
  fndeFoundItemTest(const fndeFoundItemTest&) = delete;
  fndeFoundItemTest& operator=(const fndeFoundItemTest&) = delete;
  // False when the run has no rows to test.
  bool ready() const;
  struct state;

 private:
  friend bool fndeTestFoundItem(fndeFoundItemTest&, const foundItem&, const uint8_t*, uint32_t);
  std::unique_ptr<state> s_;
};
// Whether the hit (its record and its block of kept entries) satisfies the
// rows: with AND every row, with OR any. One object serves one thread.
bool fndeTestFoundItem(fndeFoundItemTest& rows, const foundItem& hit, const uint8_t* entries, uint32_t length);

// The narrowing of the run (fndeRunHooks::findInFoundItems): with no hits
// nothing happens. Otherwise 32799 (the hit count, flag 1) and 32878 (1); the
// hits are visited from the last to the first in batches, each batch under
// one hold of the context (the user-interface thread reads between them);
// the failures are removed from the store in one pass per batch of places
// (ids in ascending order). At most every 3,600 ms (a steady clock) 32802
// with the hits left so far and 32801 with the places visited. At the end
// 32809 with the removed found-item tokens (the poster copies the list),
// the stored-hits count set to what is left and 32802 with it, then 32878
// (0). A cancel keeps what was removed so far. 0, or 22002 for an unknown find.
statusCode fndeFindInFoundItems(findContext* run);
// The places of one batch (tests and benchmarks may set it; 0 the default).
void fndeSetNarrowingBatch(uint32_t places);

// ---- the catalog-level test ------------------------------------------------------------------------

// True when the catalog itself (its name, comment, texts, dates, size,
// label, creator versions) satisfies the run's rows: with AND every row,
// with OR any (every row is evaluated). Copies the catalog's text form into
// run->utf8. The cancel is read after each row and ends with the result so
// far. Texts are tested whole in the text family, in UTF-8 for the texts the
// program makes (comment, path, genre) and in the catalog's form for its
// stored texts.
bool fndeTestCatalog(findContext* run, uint32_t catId, const CatHeader* header);

// ---- found items ------------------------------------------------------------------------------------------


// Stores the catalog (kind 2) or item (kind 3) as a hit of the find: 0; -1
// for another kind or an item that cannot be read (logged); 22002 for item
// id 0 or -1 or an unknown find.
statusCode fndeAddHit(uint32_t findId, const Token& t);
// Its first half, which needs no find: the hit record and its entries built
// from the catalog (the same failures, no hit id yet).
statusCode fndeBuildHit(const Token& t, foundItem* hit, std::string* entryBytes);
// Stores a built hit with its entries (findHits.h): 0, or 22002 for an
// unknown find. Sends the paced notices.
statusCode fndeStoreHit(uint32_t findId, foundItem hit, const std::string& entryBytes);
// The number of hits in the found list (0 for an unknown find); the catalogs
// with hits when asked.
uint32_t fndeHitCount(uint32_t findId, uint32_t* catalogsWithHits = nullptr);
// Empties the results; the hit ids go on counting.
statusCode fndeClearHits(uint32_t findId);
// Frees the found list and the hit data of a context (its window closes).
void fndeFreeHits(findContext* ctx);
// While a run searches a catalog, the parent paths of its hits are made once.
void fndeBeginCatalogPaths(uint32_t catId);
void fndeEndCatalogPaths();

// ---- found-item access --------------------------------------------------------------------------------------
//
// A found-item token is {5, -1, find id, hit id, 0}. Each routine locks the
// context for its access; an unknown find or hit gives the failure named.

struct itemSummary;
// The hit id a token stands for: a found-item token of the find its own; a
// catalog token the catalog's hit when the catalog lies in the token's
// folder; an item token the lowest hit of that item. -1 for none.
uint32_t fndeHitIdOfToken(uint32_t findId, const Token& t);
// A copy of the hit record (all zero for a missing hit).
foundItem fndeGetHit(uint32_t findId, uint32_t hitId);
// The catalog or item token the hit stands for (id4 untouched): 0, 22002.
statusCode fndeGetHitRef(uint32_t findId, uint32_t hitId, Token* out);
// The hit's summary; a catalog hit has the catalog's size and dates of now
// and item id 0. 0, or stNotFound (logged, the record untouched).
statusCode fndeGetHitInfo(uint32_t findId, uint32_t hitId, itemSummary* out);
// The sizes of n hits under one hold of the find's context: that of each
// hit's item, -1 for a hit that stands for a catalog or is not found.
void fndeGetHitSizes(uint32_t findId, const uint32_t* hits, uint64_t n, int64_t* sizes);
// Item hits: the record's values into the hit. 0, or 22002 (logged).
statusCode fndeSetHitInfo(uint32_t findId, uint32_t hitId, const itemSummary& in);
// One found-item token per hit in list order; an empty list without a buffer
// for an unknown find.
DA fndeHitTokens(uint32_t findId);
// The found-item tokens of the hits whose ids lie in [firstHitId, endHitId),
// in list order (a binary search: the list ascends by hit id).
DA fndeHitTokensBetween(uint32_t findId, uint32_t firstHitId, uint32_t endHitId);
// The flags word of an item hit; 0 for other tokens and catalog hits.
uint32_t tokenItemFlags(const Token* t);
// The parent item id of an item hit; -1 for catalog hits and missing hits (logged).
uint32_t fndeHitParentId(const Token* t);
// The stored depth of an item hit (parent folders above it); -1 otherwise (logged).
int32_t fndeHitDepth(const Token* t);
// Replaces an item hit's flags word: 0, or 22002 for catalog and missing hits.
statusCode fndeSetHitFlags(const Token* t, uint32_t flags);
// Tests of an item hit's flags (of the record given instead, when one is):
// tagged values (bit 22), a folder (31), an archive (29), inside an archive
// (28 without 29). False for catalog hits, item id 0 and missing hits.
bool fndeHitHasTaggedValues(const Token& t, const foundItem* hit = nullptr);
bool fndeHitIsFolder(const Token& t, const foundItem* hit = nullptr);
bool fndeHitIsArchive(const Token& t);
bool fndeHitInArchive(const Token& t);
bool fndeHitIsAudioCDTrack(const Token& t);
// A new copy (malloc) of the hit's entry of the type: 0, or 22002.
statusCode fndeGetHitData(uint32_t findId, uint32_t hitId, uint32_t type, uint8_t** copy, uint32_t* length);
// ---- labels, ratings and values of found items (tokens of kind 5) ----
// The colour label: a catalog hit's catalog label, an item hit's flags
// (bits 8 to 11); 0 for a missing hit or another token.
uint32_t fndeHitLabel(const Token* t);
// The rating of the hit's IPTC record; -1 without one.
int32_t fndeGetHitRating(const Token* t);
// A 32-bit value of the hit: 2117-2119 the IPTC date, 3105-3107 the EXIF
// dates (offsets 20, 24, 28), 4058 the first of those that is set (24, 28,
// 20; 0 when none is), 116 and 118 the hit's dates; a catalog hit answers
// as its catalog; -1 for other fields and failed look-ups.
uint32_t fndeHitInt(const Token* t, uint32_t fieldId);
// Writes through a found item: the hit's own copy and then its catalog
// item, announced (32771) with the item's token. A catalog hit is not
// written (0), except for its label. An item of a catalog whose file cannot
// be written gives 22102 and nothing changes. When the catalog item refuses
// the change, the hit is refreshed from its item and the failure is returned.
// Ratings are clamped to 0..5; a hit without IPTC record gets an empty one
// first. Texts: 2141, 2142 and 2170-2177 are tagged values, 2199 the
// metadata text (each element applied), the others fields of the record;
// the text is freed when marked.
statusCode fndeSetRatingViaHit(const Token* t, int32_t rating);
statusCode fndeSetDateViaHit(const Token* t, uint32_t date);
statusCode fndeSetIptcTextViaHit(const Token* t, uint32_t fieldId, strBlock text);
// The label (low four bits) of the hit and its item, or of a catalog hit's
// catalog; announced with the item and then with the found item.
statusCode fndeSetLabelViaHit(const Token* t, uint32_t label);
// Replaces the hit's entry of the type: 0, or 22002.
statusCode fndeSetHitData(uint32_t findId, uint32_t hitId, uint32_t type, const uint8_t* data, uint32_t length);
// The first tagged value of the tag (a value that overruns its entry is
// absent: 22002): copied into *buffer, or a new buffer (malloc) when it is
// null; a non-zero *length caps the copy; the length copied in *length.
statusCode fndeGetHitField(uint32_t findId, uint32_t hitId, uint16_t tag, uint8_t** buffer, uint32_t* length);
// The tagged value as UTF-8 text; empty when absent.
strBlock fndeGetHitText(uint32_t findId, uint32_t hitId, uint16_t tag);
// The tagged value as an array: -2 for element size 0; 22002 when absent;
// else 0, and, when it has data, *out a new list (no mutex) of
// length / elementSize elements copied from it.
statusCode fndeGetHitArray(uint32_t findId, uint32_t hitId, uint16_t tag, DA* out, uint32_t elementSize);
// Replaces the hit's tagged value of the tag with the text's UTF-8 bytes
// (none for an empty text) and sets its flag of tagged values (bit 22). 0,
// 22002 for a missing hit; a text too long for a tagged value changes nothing.
statusCode fndeSetHitTaggedText(uint32_t findId, uint32_t hitId, uint16_t tag, const strBlock& text);
// Sets the hit's EXIF record (with its GPS group), as when a position is stored.
statusCode fndeSetHitExif(uint32_t findId, uint32_t hitId, const uint8_t* data, uint32_t length);
// True when a tagged value has a tag from lowest to highest.
bool fndeFindHitTag(uint32_t findId, uint32_t hitId, uint16_t lowest, uint16_t highest);

// Sets every entry of the fresh block (entry form) in the hit's copy;
// entries of other types stay. 0, or 22002.
statusCode fndeReplaceHitData(const Token& foundItemToken, const std::string& freshEntries);
// Brings the hit of the token up to date with its catalog item (record and
// entries; its paths stay): 0; -1 when the token names no hit of the find.
statusCode fndeRefreshHit(uint32_t findId, const Token& t);
// Removes the hit of a found-item token (find id -1: the token's), of an
// item token, or every hit of a catalog token, then has the find window
// drop their rows. 0, or -1 when none matches.
statusCode fndeRemoveHit(uint32_t findId, const Token& t);
statusCode fndeRemoveCatalogHits(uint32_t findId, uint32_t catId);

// The text of a found item's field (a new string; at most maxChars
// characters, 0 all; form -1 the field's own, 4 a number without its unit,
// 12437 the tags as stored, 12438 the chapter list reformatted), from the
// hit's copy; a catalog hit answers through its catalog. Empty for other
// tokens and missing hits. No lock is held while a formatter reads a catalog.
strBlock fndeColumnValue(const Token* t, uint16_t fieldId, uint32_t maxChars, int32_t form);
// Stores an edit of the result list in the hit's copy (101 as 1, 142 as 10;
// 5 drops the original name and sets 1; the first new name keeps the former
// one as 4): 0; -1 for an empty name (an empty comment or tag text clears
// it); 22002 for a missing hit.
statusCode fndeSetHitValue(const Token* t, uint16_t fieldId, const strBlock& text);

// Registers the found-item routines in the database's find-engine table.
void fndeRegisterHooks();
