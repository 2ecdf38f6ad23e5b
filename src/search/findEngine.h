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
#include <cstdint>
#include <memory>
#include <string>

#include "core/stringSearch.h"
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

// ---- criteria compilation and the search list ------------------------------------------------------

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
// At shutdown, with no find running: the registry's records and mutexes.
void fndeFreeFindContexts();

// The four pacing bytes of the per-hit notices (byte 0 up: hundreds of hits
// announced one by one, the pacing switch, a pause period in hits, the pause
// in ms): 2, 222, 0, 0 unless option 82 holds a value other than -1, which
// then stays in force (logged "init: fdpi override"); the value in force is
// written back to the option. Its value.
uint32_t fndeInitDisplayPerformance();
uint32_t fndeDisplayPerformance();
