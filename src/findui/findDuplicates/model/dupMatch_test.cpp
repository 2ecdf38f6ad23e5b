// The matching against a plain source-by-target matcher on seeded catalogs,
// and its edge cases as a table.
#include <gtest/gtest.h>

#include <QString>

#include <random>
#include <set>

#include "database/dbItems.h"
#include "dupTesting_test.h"
#include "findui/findDuplicates/model/dupMatch.h"
#include "system/fileTypeEngine.h"

namespace {

using pairSet = std::set<std::pair<uint32_t, uint32_t>>;  // (source item, target item)

std::u16string foldedUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size())).toCaseFolded().toStdU16String();
}

// Folders keep code 0 whatever their name looks like. A file's code comes from its original name
// when it has one, so a renamed item is typed by the name it is matched on.
uint32_t codeOf(const dupTestItem& i) {
  if (i.flags & itemFlagFolder) return 0;
  uint32_t c = 0;
  const std::string& n = i.original.empty() ? i.name : i.original;
  if (!n.empty()) ftTypeCodeOfName(n.data(), &c, int64_t(n.size()));
  return c;
}

// The designed rules, one pair at a time.
bool referenceMatch(const dupQuery& q, const dupTestItem& s, const dupTestItem& t, bool sFileCheck, bool tFileCheck,
                    bool sameCatalog) {
  // Only an item paired with itself is dropped: when a catalog meets itself, (3, 8) and (8, 3) are
  // still judged separately.
  if (sameCatalog && s.id == t.id) return false;
  if (q.cmpSizes && s.size != t.size) return false;
  // Sizes, dates and names take the lead in that order, and only the leader sets this first
  // condition. A date lead shuts out a source created at 0 against a target at 40000000, a pair
  // the zero exception below accepts when sizes lead.
  if (!q.cmpSizes && q.cmpDates) {
    // Widened before subtracting: 0 - 50 in uint32_t would wrap to 4294967246 instead of giving
    // -50.
    const int64_t d = int64_t(s.created) - int64_t(t.created);
    if (d < -60 || d > 60) return false;
  }
  if (!q.cmpSizes && !q.cmpDates && q.cmpNames) {
    const std::string& a = s.original.empty() ? s.name : s.original;
    const std::string& b = t.original.empty() ? t.name : t.original;
    if (foldedUtf8(a).size() != foldedUtf8(b).size()) return false;
  }
  if (q.cmpDates) {
    const int64_t dc = std::llabs(int64_t(s.created) - int64_t(t.created));
    const int64_t dm = std::llabs(int64_t(s.modified) - int64_t(t.modified));
    // The gap must be exactly 0 or 60, so 30 fails although it lies inside the leading window. A
    // created time of 0 on either side agrees with any other; modified times have no such
    // exception.
    if (!(dc == 0 || dc == 60 || s.created == 0 || t.created == 0)) return false;
    if (!(dm == 0 || dm == 60)) return false;
  }
  if ((s.flags & itemFlagFolder) != (t.flags & itemFlagFolder)) return false;
  if (!fdKindMatches(q, codeOf(t))) return false;
  if (codeOf(s) != codeOf(t)) return false;
  // A verdict is 0 for equal and 1 for different, and stays 999 when the property is not compared
  // or there is no data to judge by.
  int names = 999, check = 999, isrc = 999;
  if (q.cmpNames) {
    const std::string& a = s.original.empty() ? s.name : s.original;
    const std::string& b = t.original.empty() ? t.name : t.original;
    names = foldedUtf8(a) == foldedUtf8(b) ? 0 : 1;
  }
  // An empty target digest leaves the verdict open, while an empty source digest against a filled
  // target one counts as a difference, so the two sides are not interchangeable.
  if (q.cmpFileChk && sFileCheck && tFileCheck && !t.digest.empty()) check = s.digest == t.digest ? 0 : 1;
  if (q.cmpISRC && (!s.isrc.empty() || !t.isrc.empty())) isrc = foldedUtf8(s.isrc) == foldedUtf8(t.isrc) ? 0 : 1;
  // One difference rejects the pair whatever the other verdicts say. If any of the three was asked
  // for, at least one must then be 0: FileCheck alone without digests leaves 999 and fails, while
  // sizes alone skips that test.
  if (names == 1 || check == 1 || isrc == 1) return false;
  if ((q.cmpNames || q.cmpFileChk || q.cmpISRC) && names != 0 && check != 0 && isrc != 0) return false;
  return true;
}

pairSet reference(const dupQuery& q, const std::vector<dupTestItem>& src, const std::vector<dupTestItem>& trg,
                  bool sfc, bool tfc, bool same) {
  pairSet out;
  for (const auto& t : trg)
    for (const auto& s : src)
      if (referenceMatch(q, s, t, sfc, tfc, same)) out.insert({s.id, t.id});
  return out;
}

// The engine's matches of every target item.
pairSet engine(dupQuery q, uint32_t srcCat, uint32_t trgCat) {
  // q is a copy, so the caller's query stays free of run state and can be used again. The source
  // has to be copied, listed and sorted before the first visit, as the candidate search works on
  // the sorted list.
  EXPECT_EQ(fdCopyCatalog(srcCat, &q.src), stOk);
  q.srcCatId = srcCat;
  q.srcCatFlag = q.src.fileCheck;
  fdPrepareSourceEntry(q.src, &q.srcItems);
  fdSortWorkingList(&q);
  uint32_t maxId = 0;
  for (const auto& i : q.srcItems) maxId = std::max(maxId, i.rec.itemId);
  // Indexed by source item id, not by list position, hence one entry more than the highest id: ids
  // 4 and 9 need 10 entries.
  q.matchedIds.assign(maxId + 1, false);
  dupCatalogCopy target;
  EXPECT_EQ(fdCopyCatalog(trgCat, &target), stOk);
  q.trgCatId = trgCat;
  q.trgCatFlag = target.fileCheck;
  pairSet out;
  // The check on the insert also fails the test when a pair is reported twice, which the set alone
  // would hide. The nullptr gives an empty cancel function.
  for (uint64_t i = 0; i < target.items.size(); ++i)
    fdVisitTargetItem(i, target, target.items[i], &q,
                      [&](uint32_t s, uint32_t t) { EXPECT_TRUE(out.insert({s, t}).second); }, nullptr);
  return out;
}

// Seeded catalogs: few sizes and names (some only differing in case, some
// renamed in the catalog), dates 0, 30 and 60 minutes apart, digests and
// ISRC texts from small pools, ids shuffled.
std::vector<dupTestItem> generate(std::mt19937& g, uint32_t n) {
  const char* names[] = {"a.jpg", "A.JPG", "b.mp3", "B.Mp3", "c.mov", "d.txt", "émile.png", "ÉMILE.PNG", "e"};
  std::vector<uint32_t> ids(n);
  // Item i draws from its own three numbers, 1 to 3 for i = 0 and 4 to 6 for i = 1, so ids have
  // gaps but never repeat. The shuffle then separates id order from list order.
  for (uint32_t i = 0; i < n; ++i) ids[i] = 1 + i * 3 + (g() % 3);
  std::shuffle(ids.begin(), ids.end(), g);
  std::vector<dupTestItem> out;
  for (uint32_t k = 0; k < n; ++k) {
    dupTestItem i{};
    i.id = ids[k];
    i.parent = 0;
    i.size = 100 + 10 * (g() % 4);
    i.flags = g() % 17 == 0 ? uint32_t(itemFlagFolder) : 0u;
    const uint32_t base = 40000000 + 60 * (g() % 3);
    // Non-zero created times differ by 0 to 180 minutes in steps of 30, which hits the accepted
    // gaps 0 and 60 as well as rejected ones such as 30.
    const uint32_t shift[] = {0, 30, 60, 0, 0};
    i.created = g() % 13 == 0 ? 0 : base + shift[g() % 5];
    i.modified = base + shift[g() % 5];
    i.name = names[g() % std::size(names)];
    if (g() % 9 == 0) i.original = names[g() % std::size(names)];
    if (g() % 3 == 0) i.isrc = g() % 2 ? "USRC17607839" : "usrc17607839";
    if (g() % 4 == 0) i.isrc = "GBAYE0000351";
    if (g() % 2 == 0) i.digest = std::string(16, char('0' + g() % 3));
    out.push_back(i);
  }
  return out;
}

class DuplicateMatching : public ::testing::Test {
 protected:
  dbTestStorage storage;
};

TEST_F(DuplicateMatching, SeededCatalogsGiveThePlainMatchersPairs) {
  struct mode {
    const char* what;
    uint8_t sizes, dates, names, fileCheck, isrc;
    uint8_t limitKind;
    int16_t kind;
  };
  // The rows cover each leading key, and the searches that have none. In the last two columns kind
  // 0 is a real kind, so limitKind has to say whether it applies.
  const mode modes[] = {
      {"sizes, dates, names", 1, 1, 1, 0, 0, 0, 0}, {"sizes and names", 1, 0, 1, 0, 0, 0, 0},
      {"dates led, names", 0, 1, 1, 0, 0, 0, 0},    {"names alone", 0, 0, 1, 0, 0, 0, 0},
      {"FileCheck alone", 0, 0, 0, 1, 0, 0, 0},     {"ISRC alone", 0, 0, 0, 0, 1, 0, 0},
      {"FileCheck and ISRC", 0, 0, 0, 1, 1, 0, 0},  {"sizes, FileCheck", 1, 0, 0, 1, 0, 0, 0},
      {"sizes alone", 1, 0, 0, 0, 0, 0, 0},         {"names, media only", 0, 0, 1, 0, 0, 1, 4},
      {"sizes, pictures", 1, 0, 1, 0, 0, 1, 0},     {"sizes, audio", 1, 0, 1, 0, 1, 1, 2},
  };
  for (uint32_t seed : {1u, 7u, 42u}) {
    std::mt19937 g(seed);
    const auto src = generate(g, 300), trg = generate(g, 300);
    // Seed 7 makes the target without FileCheck, and the reference call below must be given the
    // same condition. "FileCheck alone" then expects an empty set, and "FileCheck and ISRC" rests
    // on the ISRC only.
    const uint32_t a = dupTestCatalog(src, true), b = dupTestCatalog(trg, seed != 7);
    for (const mode& m : modes) {
      dupQuery q;
      q.cmpSizes = m.sizes;
      q.cmpDates = m.dates;
      q.cmpNames = m.names;
      q.cmpFileChk = m.fileCheck;
      q.cmpISRC = m.isrc;
      q.limitKind = m.limitKind;
      q.kind = m.kind;
      const pairSet want = reference(q, src, trg, true, seed != 7, false);
      EXPECT_EQ(engine(q, a, b), want) << m.what << " seed " << seed;
      // The source catalog with itself.
      q.inclSame = 1;
      EXPECT_EQ(engine(q, a, a), reference(q, src, src, true, true, true)) << m.what << " with itself, seed " << seed;
      if (seed == 1 && std::string(m.what) == "sizes, dates, names") {
        // Two empty sets would be equal too, so this makes sure that the seeded data yields real
        // matches.
        EXPECT_GT(want.size(), 20u);
      }
    }
  }
}

// One source item against one target item.
TEST_F(DuplicateMatching, EdgeCasesOfOnePair) {
  const std::string d1(16, 'x'), d2(16, 'y');
  struct row {
    const char* what;
    uint8_t sizes, dates, names, fileCheck, isrc;
    dupTestItem s, t;
    bool match;
  };
  const uint32_t T = 40000000;
  // Item values stand in the order id, parent, size, flags, created, modified, name, original
  // name, ISRC, digest. Both items can have id 1 because they go into two catalogs. Where modified
  // decides, 9 against 39 is a gap of 30, so the pair fails.
  const row rows[] = {
      {"dates led: a target created at 0 meets sources up to 60", 0, 1, 1, 0, 0,
       {1, 0, 5, 0, 30, 9, "a.jpg"}, {1, 0, 5, 0, 0, 9, "a.jpg"}, true},
      {"dates led: a target created at 50 does not wrap", 0, 1, 1, 0, 0,
       {1, 0, 5, 0, 0, 9, "a.jpg"}, {1, 0, 5, 0, 50, 9, "a.jpg"}, true},
      {"dates led: T - 60 is met while T is held", 0, 1, 1, 0, 0,
       {1, 0, 5, 0, T - 60, 9, "a.jpg"}, {1, 0, 5, 0, T, 9, "a.jpg"}, true},
      {"dates led: only T + 60", 0, 1, 1, 0, 0, {1, 0, 5, 0, T + 60, 9, "a.jpg"}, {1, 0, 5, 0, T, 9, "a.jpg"}, true},
      {"sizes led: created 0 agrees with any", 1, 1, 1, 0, 0,
       {1, 0, 5, 0, 0, 9, "a.jpg"}, {1, 0, 5, 0, T, 9, "a.jpg"}, true},
      {"sizes led: modified must still agree", 1, 1, 1, 0, 0,
       {1, 0, 5, 0, 0, 9, "a.jpg"}, {1, 0, 5, 0, T, 39, "a.jpg"}, false},
      {"created 30 minutes apart", 1, 1, 1, 0, 0, {1, 0, 5, 0, T + 30, 9, "a.jpg"}, {1, 0, 5, 0, T, 9, "a.jpg"}, false},
      {"created 60 minutes apart", 1, 1, 1, 0, 0, {1, 0, 5, 0, T + 60, 9, "a.jpg"}, {1, 0, 5, 0, T, 9, "a.jpg"}, true},
      {"FileCheck: the source has no digest", 1, 0, 0, 1, 0,
       {1, 0, 5, 0, T, 9, "a.jpg"}, {1, 0, 5, 0, T, 9, "a.jpg", "", "", d1}, false},
      {"FileCheck: the target has none, names decide", 1, 0, 1, 1, 0,
       {1, 0, 5, 0, T, 9, "a.jpg", "", "", d1}, {1, 0, 5, 0, T, 9, "a.jpg"}, true},
      {"FileCheck: digests differ", 1, 0, 1, 1, 0,
       {1, 0, 5, 0, T, 9, "a.jpg", "", "", d1}, {1, 0, 5, 0, T, 9, "a.jpg", "", "", d2}, false},
      {"ISRC on one side only", 1, 0, 1, 0, 1,
       {1, 0, 5, 0, T, 9, "a.mp3", "", "USRC1"}, {1, 0, 5, 0, T, 9, "a.mp3"}, false},
      {"ISRC on neither side: names decide", 1, 0, 1, 0, 1,
       {1, 0, 5, 0, T, 9, "a.mp3"}, {1, 0, 5, 0, T, 9, "a.mp3"}, true},
      {"only FileCheck and no data on either side", 1, 0, 0, 1, 0,
       {1, 0, 5, 0, T, 9, "a.jpg"}, {1, 0, 5, 0, T, 9, "a.jpg"}, false},
      {"names differing only in case", 1, 0, 1, 0, 0,
       {1, 0, 5, 0, T, 9, "Photo.JPG"}, {1, 0, 5, 0, T, 9, "photo.jpg"}, true},
      {"the catalog's original name is the matching name", 1, 0, 1, 0, 0,
       {1, 0, 5, 0, T, 9, "renamed.jpg", "photo.jpg"}, {1, 0, 5, 0, T, 9, "PHOTO.jpg"}, true},
      {"a folder never matches a file", 1, 0, 1, 0, 0,
       {1, 0, 5, itemFlagFolder, T, 9, "a"}, {1, 0, 5, 0, T, 9, "a"}, false},
  };
  for (const row& r : rows) {
    dupQuery q;
    q.cmpSizes = r.sizes;
    q.cmpDates = r.dates;
    q.cmpNames = r.names;
    q.cmpFileChk = r.fileCheck;
    q.cmpISRC = r.isrc;
    const uint32_t a = dupTestCatalog({r.s}, true), b = dupTestCatalog({r.t}, true);
    EXPECT_EQ(engine(q, a, b).size(), r.match ? 1u : 0u) << r.what;
  }
}

TEST_F(DuplicateMatching, FiltersByDateKindAndFolderSets) {
  // Rounds down to a multiple of 1440, the minutes of a day: 40000000 leaves 1120, so day is
  // 39998880 and its last minute is 40000319.
  const uint32_t day = 40000000 - 40000000 % 1440;
  struct row {
    const char* what;
    int16_t op;
    uint32_t created, modified;
    bool passes;
  };
  const row dates[] = {
      {"created on: later that day", 1, day + 100, day + 100, true},
      {"created on: the next day", 1, day + 1440, day + 1440, false},
      {"created on: the day before", 1, day - 1, day - 1, false},
      {"modified on: created earlier, modified that day", 4, day - 5000, day + 700, true},
      {"modified on: modified the next day", 4, day, day + 1440, false},
      {"created before", 0, day + 1, day, false},
      {"created after", 2, day + 1, day, true},
      {"modified before", 3, day, day + 1, false},
      {"modified after", 5, day, day + 1, true},
      {"the separator sets no limit", -1, 1, 1, true},
  };
  for (const row& r : dates) {
    dupQuery q;
    q.limitDate = 1;
    q.dateOperator = r.op;
    q.date = day;
    EXPECT_EQ(fdItemPasses(q, itemInfo{1, 0, 5, 0, 0, 0, r.created, r.modified}, 1), r.passes) << r.what;
  }
  // With a kind from 0 to 4 folders never match: their type code is 0.
  dupQuery q;
  q.limitKind = 1;
  for (int16_t k = 0; k <= 4; ++k) {
    q.kind = k;
    EXPECT_FALSE(fdKindMatches(q, 0)) << k;
  }
  q.kind = 0;
  EXPECT_TRUE(fdKindMatches(q, 0x2E4A5047));  // .JPG
  q.kind = 2;
  EXPECT_TRUE(fdKindMatches(q, 0x464C4143));  // FLAC
  EXPECT_FALSE(fdKindMatches(q, 0x2E4A5047));

  // Folder sets: a child listed before its parent (moved), a loop, levels.
  const uint32_t c = dupTestCatalog(
      {
          {2, 9, 0, itemFlagFolder, 1, 1, "inner"},    // below "Photos" though listed first
          {9, 0, 0, itemFlagFolder, 1, 1, "Photos"},
          {10, 0, 0, itemFlagFolder, 1, 1, "other"},
          {11, 12, 0, itemFlagFolder, 1, 1, "loopA"},  // 11 and 12 parent each other
          {12, 11, 0, itemFlagFolder, 1, 1, "loopB"},
          {13, 2, 0, itemFlagFolder, 1, 1, "deep"},
      },
      false);
  dupCatalogCopy copy;
  ASSERT_EQ(fdCopyCatalog(c, &copy), stOk);
  dupFolderSet set;
  // The text finds "Photos" whatever the case, and the folders below come along: 2 has parent 9,
  // 13 has parent 2. The chain of 11 and 12 never reaches the root, so the walk has to end without
  // it.
  fdBuildFolderSet(copy, u"photo", 0, &set);
  EXPECT_EQ(set.ids, (std::unordered_set<uint32_t>{9, 2, 13}));
  // 9 is at level 1, 2 at level 2 and 13 at level 3, so only 13 drops out. The set is reused, so a
  // build that kept its earlier ids would fail here.
  fdBuildFolderSet(copy, u"photo", 2, &set);
  EXPECT_EQ(set.ids, (std::unordered_set<uint32_t>{9, 2}));
  fdBuildFolderSet(copy, u"", 1, &set);  // the level alone: the root and the top folders
  EXPECT_EQ(set.ids, (std::unordered_set<uint32_t>{0, 9, 10}));
  fdBuildFolderSet(copy, u"", 0, &set);  // no limit on this side
  EXPECT_FALSE(set.limited);
  EXPECT_TRUE(set.admits(12345));
}

TEST_F(DuplicateMatching, EmptyListsAndValuesNoSourceHolds) {
  std::vector<dupItem> none;
  EXPECT_EQ(fdFindFirstBySize(none, 5), -1);
  EXPECT_EQ(fdFindFirstByCreated(none, 5), -1);
  std::vector<dupItem> l(4);
  // The sizes have to ascend, as in a sorted working list. 3 stands at 1 and 2, and the first must
  // be returned; 4 falls between two values and 8 past the end, the two ways to miss.
  const uint64_t sizes[] = {1, 3, 3, 7};
  for (int i = 0; i < 4; ++i) l[i].rec.size = sizes[i];
  EXPECT_EQ(fdFindFirstBySize(l, 3), 1);
  EXPECT_EQ(fdFindFirstBySize(l, 1), 0);
  EXPECT_EQ(fdFindFirstBySize(l, 4), -1);
  EXPECT_EQ(fdFindFirstBySize(l, 8), -1);
}

}  // namespace
