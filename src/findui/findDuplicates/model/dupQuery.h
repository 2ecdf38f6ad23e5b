// The duplicate search's record: which catalogs are compared, which
// properties, which items take part, and, while a search runs and after it,
// the worker's state, the result lists and the statistics. The record owns
// everything it holds (plain containers); it is copied and moved as a
// value, never written to a file or handed to a peer as bytes.
//
// Also here: the kind and date tables of the dialog as data, the defaults,
// and the last-used duplicate query file ("Orvisto.LastUsedDuplicateSearch.xml"
// in the data folder), which keeps the user's last choice between runs.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/database.h"

// A pair of duplicates: A heads a group, B is one of its duplicates.
struct __attribute__((packed)) dupPair {
  uint32_t seq;
  uint32_t catA, itemA;
  uint32_t catB, itemB;
};
static_assert(sizeof(dupPair) == 20, "dupPair is 20 bytes");
// One unique item: its number (uniqueCount before it was added) and item.
struct __attribute__((packed)) uniqueEntry {
  uint32_t number;
  uint32_t catId, itemId;
};
static_assert(sizeof(uniqueEntry) == 12, "uniqueEntry is 12 bytes");

// What the matching keeps of one item of a catalog copy: its record (the
// type code word holding the type code of its name for a file, the creator
// word the length of its matching name) and the texts the comparison needs.
struct dupItem {
  itemInfo rec;
  uint32_t entries;  // index into dupCatalogCopy::texts
};
struct dupItemTexts {
  std::u16string name;      // entry 1, as text
  std::u16string matchKey;  // the matching name (entry 4 with flag 21, else entry 1), case-folded
  uint64_t matchHash = 0;   // hash of matchKey
  std::u16string isrc;      // entry 11
  uint8_t digest[16] = {};  // entry 0x10007
  bool hasDigest = false;
  uint32_t typeCode = 0;    // of the name (entry 4 when there is one, else entry 1); 0 for a folder
};

// The admitted folders of one side (path and level limits): every item
// passes when the side has no limit; otherwise an item passes when its
// parent is in the set.
struct dupFolderSet {
  bool limited = false;
  std::unordered_set<uint32_t> ids;
  bool admits(uint32_t parent) const { return !limited || ids.count(parent) != 0; }
};

// A catalog's items and the texts of their entries, copied under the
// catalog's read lock while the run holds its compared mark: the run never
// takes or changes what the catalog holds.
struct dupCatalogCopy {
  uint32_t catId = 0;
  uint64_t itemCount = 0;  // the header's count
  bool fileCheck = false;  // the header's FileCheck option
  std::vector<dupItem> items;        // table order (ascending item id)
  std::vector<dupItemTexts> texts;   // by dupItem::entries
  std::unordered_map<uint32_t, uint32_t> indexOfId;  // item id -> index in items (table order)
  std::unordered_map<uint32_t, std::u16string> folderNames;  // folder id -> name (for the folder sets)
};

struct dupQuery {
  // ---- the query: what the dialog edits and the last-used file keeps ----
  uint32_t queryId = 0;
  std::vector<Token> srcCats, trgCats;
  uint8_t trgSearchSource = 0;
  uint8_t inclSrc = 0;
  uint8_t findDup = 0;
  uint8_t inclSame = 0;
  uint8_t fndUniques = 0;
  uint8_t cmpNames = 0, cmpSizes = 0, cmpDates = 0, cmpFileChk = 0, cmpISRC = 0;
  uint8_t ignArcCnt = 0, ignFld = 0, ignHidden = 0;
  uint8_t limitKind = 0;
  int16_t kind = 0;
  uint8_t limitSize = 0;
  int16_t sizeOperator = 0;
  uint64_t size = 0;
  uint8_t limitDate = 0;
  int16_t dateOperator = 0;
  uint32_t date = 0;
  uint8_t pathContains = 0;
  std::u16string pathText;
  uint8_t limitLevel = 0;
  int16_t level = 0;
  uint8_t onlySrc = 0;

  // ---- the worker's state (one source or target catalog at a time) ----
  dupFolderSet srcFolderSet, trgFolderSet;
  uint32_t progressId = 0;
  uint32_t srcCatId = 0;
  uint64_t srcItemCount = 0;
  dupCatalogCopy src;               // srcItems and srcItemData of the source catalog
  std::vector<dupItem> srcItems;    // the working list, sorted on the leading key
  uint8_t srcCatFlag = 0;
  uint64_t matchCursor = 0;
  uint32_t trgCatId = 0;
  uint64_t trgItemCount = 0;
  uint8_t trgCatFlag = 0;
  std::vector<bool> matchedIds;     // by item id: the source item found a duplicate
  uint64_t matchedCount = 0;
  uint64_t pairSeq = 0;

  // ---- the results ----
  std::vector<dupPair> dupList;
  std::vector<uniqueEntry> uniqueList;
  uint32_t resultWindow = 0;
  uint32_t dupCount = 0, dupItemCount = 0, uniqueCount = 0;
  uint64_t uniqueBytes = 0, dupItemBytes = 0, dupBytes = 0;
  uint64_t comparisons = 0;
  uint32_t trgSearched = 0;
  uint32_t msTotal = 0, msCompare = 0, msUniques = 0, msShowDups = 0, msShowUniques = 0;
  uint64_t candidates = 0;  // source items that passed the filters, over the run
  // Group heads by item: (catalog, item) of a pair's sides -> indexes into
  // dupList of the pairs whose A or B it is, for fdRecordPair.
  std::unordered_map<uint64_t, std::vector<uint32_t>> pairsOfA, pairsOfB;
  std::set<std::pair<uint64_t, uint64_t>> pairSet;  // the (A, B) recorded

  // The query part alone (every field up to onlySrc) into a fresh record.
  dupQuery queryPart() const;
};

// The kinds of the kind list, in list order (the separator -1).
struct dupChoice {
  const char16_t* text;
  int16_t value;
};
extern const dupChoice dupKinds[9];
extern const dupChoice dupDateOperators[7];
extern const dupChoice dupSizeOperators[3];
// The levels the level list offers.
extern const int16_t dupLevels[7];

// 2013-01-01 00:00 as rwTime.
constexpr uint32_t dupDefaultDate = 27876960;
constexpr uint64_t dupDefaultSize = 0x500000;

// The defaults when neither the last query nor the last-used file gives one.
void fdDefaults(dupQuery* q);

// fdResetRunState: every field after onlySrc emptied. 0.
statusCode fdResetRunState(dupQuery* q);

// ---- the last-used file ----

// Its path: the data folder joined with the file name (the folder is not made).
strBlock fdLastQueryPath();
// The file's text for the query (what fdWriteLastQuery writes).
std::string fdLastQueryText(const dupQuery& q);
// Writes the file as one whole-file write; a failure is logged and returned
// (the search starts all the same).
statusCode fdWriteLastQuery(const dupQuery& q);
// Reads the file into a fresh record and copies its query part to *out: 0;
// stFileNotFound (22101) when it does not exist, -1 when it is empty. *out
// is only written on success.
statusCode fdReadLastQuery(dupQuery* out);
// The same from a text (UTF-8, falling back to Windows-1252).
statusCode fdQueryFromText(const std::string& bytes, dupQuery* out);
