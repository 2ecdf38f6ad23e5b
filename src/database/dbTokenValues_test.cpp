/*
 * Builds a small catalog database in memory and checks the numeric values, labels, kind tests,
 * parents and read-only state that tokens report. The fixture fills one folder with four catalogs,
 * loads items into one of them, and puts fake find and auto-update hooks in place that answer from
 * globals. Two tests walk tables of cases, so a new field is mostly a new row; expected numbers
 * there are derived from the values set in the fixture. The last test runs look-ups on several
 * threads while the lists change.
 */
#include "database/dbTokenValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenParents.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// The no-value answers are spelled out here instead of using the header's constants, so a change
// of those constants shows up as failures. M1 also fills the unused id3 of tokens built by hand.
constexpr uint32_t M1 = 0xFFFFFFFFu;
constexpr uint64_t M64 = ~uint64_t{0};

std::string be32(uint32_t v) {
  std::string s(4, '\0');
  // The highest byte goes first, with shifts of 24, 16, 8 and 0: 4000 is 0x0FA0 and becomes 00 00
  // 0F A0.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
  return s;
}
// A record of the length with big-endian words at the offsets.
std::string record(size_t length, std::initializer_list<std::pair<size_t, uint32_t>> words) {
  std::string r(length, '\0');
  // Four bytes replace four, which keeps the length as asked. An offset above length - 4 would
  // make the record longer and spoil the cases that depend on a short one.
  for (auto [at, v] : words) r.replace(at, 4, be32(v));
  return r;
}

// The dates follow from the id, so a mix-up of items is visible: item 1 has 5001 and 6001, item 2
// has 5002 and 6002.
itemInfo item(uint32_t id, uint32_t parent, uint64_t size, uint32_t flags = 0) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.size = size;
  r.flags = flags;
  r.created = 5000 + id;
  r.modified = 6000 + id;
  return r;
}

// Found item 1 of find 7 stands for item 1 of the volume catalog.
constexpr uint32_t kFind = 7;
// The hooks capture nothing, so what they share with the tests is kept in globals. The created
// date is held apart from g_hit because setHitInfo changes it and hitInfo lays it over the copy it
// gives out.
uint32_t g_hitCreated = 7001;
itemSummary g_hit{};

// The auto-update list holds an entry for the volume catalog only.
uint32_t g_aupdCatalog = 0;
// The last time written through the setTimes hook.
uint32_t g_aupdTime = 0;

// The fixture database: the root, folder A (1) holding a volume catalog, a
// folder catalog, an audio CD and a 64-bit catalog; the volume catalog's
// items with IPTC and EXIF records of several lengths.
class TokenValues : public ::testing::Test {
 protected:
  // The order matters: the root comes first, then the folder, then the catalogs that name it as
  // their parent, then the items of a catalog already added. The hooks come last because one of
  // them needs the volume's id.
  void SetUp() override {
    dbTestRootFolder("/srv/lib");
    catFld a{};
    a.folderId = 1;
    a.parentId = 0;
    a.created = 100;
    a.modified = 101;
    a.infoDate = 102;
    a.editable = 1;
    a.label = 0x23;
    dbAddCatFld(a);
    dbSetLastCatFldId(1);
    dbSetCatFldText(1, cfName, u"A");

    // The id 30 is repeated as a literal in hitRef, in g_hit and in the missing-item token, so it
    // has to stay the same in all of them.
    CatHeader v = dbTestHeader(30);
    v.format = catFormat32;
    v.parentFolderId = 1;
    v.capacity = 1000000;
    // With the capacity of 1000000 this gives the 750000 used that field 106 is expected to
    // report.
    v.freeBytes = 250000;
    v.catFileSize = 4096;
    // Agrees with the six items loaded below and gives 6 * 36 for field 702.
    v.itemCount = 6;
    v.inSize = 777;
    v.created = 200;
    v.modified = 201;
    // Left at 0 so that field 1200 has to fall back to the modified date, 201. The folder catalog
    // covers the other branch with 300.
    v.updated = 0;
    v.volumeCreated = 202;
    v.volumeModified = 203;
    v.modifiedBy = 0x57070100;
    // Added with |= because dbTestHeader may have set flags of its own; the label tests expect 5
    // back.
    v.flags |= 5u << catFlagLabelShift;
    volume_ = dbTestAdd(v);
    CatHeader f = dbTestHeader(31);
    f.parentFolderId = 1;
    f.flags |= catFlagFolderCatalog;
    f.capacity = 500;
    f.freeBytes = 100;
    f.updated = 300;
    // Different from updated, so that the test can tell which of the two dates field 1200
    // returned.
    f.modified = 299;
    folderCat_ = dbTestAdd(f);
    CatHeader cd = dbTestHeader(32);
    cd.parentFolderId = 1;
    cd.mediumKind = mkAudioCd;
    cd.capacity = 700;
    audioCd_ = dbTestAdd(cd);
    CatHeader x = dbTestHeader(33);
    x.parentFolderId = 1;
    // The four capacities differ in their digits, so a catalog left out of the folder's sum of
    // 1001207 can be recognised from the wrong total.
    x.capacity = 7;
    ext_ = dbTestAdd(x);

    // Each item stands for one case: 1 has full records, 2 and 3 short or partly empty ones, 4 no
    // entries at all, 5 the folder flag and 6 a label. An IPTC date needs 18 bytes, so 20 are
    // enough and 16 are not; the second EXIF date needs 28, so 24 hold just the first.
    dbTestLoadItems(volume_,
                    {item(1, 0, 111), item(2, 0, 222), item(3, 0, 333), item(4, 0, 444),
                     item(5, 0, 555, itemFlagFolder), item(6, 0, 1, itemFlagLabelMask & (9u << 8))},
                    {{1, ieName, "one.jpg"},
                     {1, ieIptc, record(20, {{14, 4000}})},
                     {1, ieExif, record(32, {{20, 4100}, {24, 4200}, {28, 4300}})},
                     {2, ieName, "two.zip"},
                     {2, ieExif, record(24, {{20, 4101}})},  // too short for the second and third date
                     {3, ieName, "three.txt"},
                     {3, ieIptc, record(16, {})},            // too short for the date
                     {3, ieExif, record(32, {{28, 4303}})},  // only the third date
                     {5, ieName, "Folder"}});

    dbFindHooks find{};
    find.hitInfo = [](uint32_t findId, uint32_t hit, itemSummary* out) -> statusCode {
      // Hit 1 of find 7 is the one hit with a summary. Any other number fails, which is what the
      // unknown-hit cases rely on.
      if (findId != kFind || hit != 1) return stNotFound;
      *out = g_hit;
      out->created = g_hitCreated;
      return stOk;
    };
    find.setHitInfo = [](uint32_t findId, uint32_t hit, const itemSummary& in) -> statusCode {
      if (findId != kFind || hit != 1) return stNotFound;
      // Just the created date is kept. Setting the modified date would succeed, but reading it
      // would still give 7002, so the setter table has no such row.
      g_hitCreated = in.created;
      return stOk;
    };
    // Leads from the hit to the real item, which lets the read-only test follow a found item to
    // its catalog.
    find.hitRef = [](uint32_t findId, uint32_t hit, Token* out) -> statusCode {
      if (findId != kFind || hit != 1) return stNotFound;
      *out = tokenItem(30, 1);
      return stOk;
    };
    // Hit 2 has a flag and a name but no summary. That is enough for dbTokenIsFolder, which does
    // not ask for one.
    find.itemFlags = [](const Token* t) -> uint32_t { return t->id3 == 2 ? uint32_t{itemFlagFolder} : 0; };
    find.columnValue = [](const Token* t, uint16_t, uint32_t, int32_t) {
      return strFromUtf8(t->id3 == 1 ? "hit.png" : "hit.rar");
    };
    dbSetFindHooks(&find);
    // 9999 is the size and 7002 the modified date expected from the found item.
    g_hit = itemSummary{30, 1, 0, 0, 9999, 0, 0, 7002, 0, 0};
    // Set again for each test, because the setter test changes it.
    g_hitCreated = 7001;

    dbAutoUpdateHooks aupd{};
    // The answer depends on which word was asked for, so each field proves its own constant: 401
    // asks for 3542 and gets 35420, 405 asks for 3544 and gets 35440.
    aupd.getTime = [](uint32_t catId, uint32_t which) { return catId == g_aupdCatalog ? which * 10 : 0; };
    aupd.setTimes = [](uint32_t catId, const uint32_t* time, const uint32_t* interval,
                       const uint32_t* last) -> statusCode {
      if (catId != g_aupdCatalog || interval) return stFail;
      // The last start is stored with 1 added, so a value that came through the wrong pointer is
      // noticed: 42 stays 42 for field 401, and 50 becomes 51 for field 402.
      g_aupdTime = time ? *time : last ? *last + 1 : 0;
      return stOk;
    };
    dbSetAutoUpdateHooks(&aupd);
    g_aupdCatalog = volume_;
  }
  void TearDown() override {
    // The hooks are installed globally and would otherwise still be there when the next test
    // starts.
    dbSetFindHooks(nullptr);
    dbSetAutoUpdateHooks(nullptr);
    optReleaseRecord();
  }

  // dbCatToken looks up the catalog's present parent folder for id1. Tokens for catalogs that do
  // not exist are therefore written out by hand in the tests.
  Token cat(uint32_t id) { return dbCatToken(id); }
  Token it(uint32_t id) { return tokenItem(volume_, id); }

  // A new fixture object is made for each test, so changes to the records in one test do not reach
  // another.
  dbTestStorage storage_;
  uint32_t volume_ = 0, folderCat_ = 0, audioCd_ = 0, ext_ = 0;
};

// Every row of the value tables, the no-value answers and the edge cases,
// as (token, field id, expected).
TEST_F(TokenValues, OneTableOfValues) {
  // Created before the first look-up so that the messages of the failing rows are caught for the
  // check at the end.
  logCapture log;
  // The members are kind, id1, id2, id3 and id4; a found item carries the find in id2 and the hit
  // in id3.
  const Token folder = tokenCatFolder(1), found{tokenKindFoundItem, 0, kFind, 1, 0};
  const Token unknownHit{tokenKindFoundItem, 0, kFind, 9, 0}, album = tokenAlbum(1, 2);
  const Token noCat{tokenKindCatalog, 1, 999, M1, 0}, noItem = tokenItem(30, 77);
  // The folder's sums over its four catalogs: 1001207 capacity and 250100 free, so field 108 must
  // be 751107.
  const uint64_t caps = 1000000 + 500 + 700 + 7, frees = 250000 + 100;
  // Every row is asked for both widths. A field that exists in one width expects M64 or M1 for the
  // other, except that items have their size in the 64-bit column for any field.
  struct row {
    const char* what;
    Token t;
    uint32_t field;
    uint64_t value;  // dbTokenValue
    uint32_t integer;  // dbTokenInt
  };
  const row rows[] = {
      {"folder capacity", folder, 105, caps, M1},
      {"folder used: the kept sizes", folder, 106, 0, M1},
      {"folder free", folder, 107, frees, M1},
      {"folder capacity less free", folder, 108, caps - frees, M1},
      {"folder created", folder, 116, M64, 100},
      {"folder modified", folder, 118, M64, 101},
      {"folder info date", folder, 120, M64, 102},
      {"folder id in the high bits", folder, 0x10074, M64, 100},
      {"catalog capacity", cat(volume_), 105, 1000000, M1},
      {"catalog used", cat(volume_), 106, 750000, M1},
      {"catalog free", cat(volume_), 107, 250000, M1},
      {"catalog 108 only for folders", cat(volume_), 108, M64, M1},
      {"catalog file size", cat(volume_), 114, 4096, M1},
      {"item table bytes", cat(volume_), 702, 6 * 36, M1},
      {"item data bytes", cat(volume_), 703, 777, M1},
      {"volume created", cat(volume_), 111, M64, 202},
      {"volume modified", cat(volume_), 112, M64, 203},
      {"catalog created", cat(volume_), 116, M64, 200},
      {"catalog modified", cat(volume_), 118, M64, 201},
      {"catalog updated", cat(volume_), 120, M64, 0},
      {"updated else modified", cat(volume_), 1200, M64, 201},
      {"updated", cat(folderCat_), 1200, M64, 300},
      {"aupd time", cat(volume_), 401, M64, 35420},
      {"aupd last start", cat(volume_), 402, M64, 35430},
      {"aupd next start", cat(volume_), 405, M64, 35440},
      {"no aupd entry", cat(audioCd_), 401, M64, 0},
      {"item size for 105", it(1), 105, 111, M1},
      {"item size for 3105", it(1), 3105, 111, 4100},
      {"item created", it(1), 116, 111, 5001},
      {"item modified", it(1), 118, 111, 6001},
      {"iptc date", it(1), 2117, 111, 4000},
      {"iptc date 2118", it(1), 2118, 111, 4000},
      {"iptc date 2119", it(1), 2119, 111, 4000},
      {"exif second", it(1), 3106, 111, 4200},
      {"exif third", it(1), 3107, 111, 4300},
      {"recording date: the second", it(1), 4058, 111, 4200},
      {"short exif: no second", it(2), 3106, 222, 0},
      {"short exif: no third", it(2), 3107, 222, 0},
      {"short exif: the first", it(2), 4058, 222, 4101},
      {"short iptc", it(3), 2117, 333, 0},
      {"recording date: the third", it(3), 4058, 333, 4303},
      {"no exif: 0", it(4), 4058, 444, 0},
      {"no exif: 3105 0", it(4), 3105, 444, 0},
      {"no iptc: 0", it(4), 2117, 444, 0},
      {"item other field", it(4), 119, 444, M1},
      {"missing item", noItem, 116, M64, M1},
      {"top level", it(0), 116, M64, M1},
      {"found size", found, 105, 9999, M1},
      {"found created", found, 116, 9999, 7001},
      {"found modified", found, 118, 9999, 7002},
      {"unknown hit", unknownHit, 116, M64, M1},
      {"missing catalog", noCat, 105, M64, M1},
      {"missing catalog int", noCat, 116, M64, M1},
      {"other kind", album, 105, M64, M1},
      {"catalog other field", cat(volume_), 3105, M64, M1},
  };
  for (const row& r : rows) {
    // The trace adds the row's text to a failure, and EXPECT lets the remaining rows run after it.
    SCOPED_TRACE(r.what);
    EXPECT_EQ(dbTokenValue(r.t, r.field), r.value);
    EXPECT_EQ(dbTokenInt(r.t, r.field), r.integer);
  }
  EXPECT_TRUE(log.has("Catalog (ID/index) NOT found!"));
}

// The steps share one fixture and build on each other: dates are set first, then the changed flags
// are checked, and after that labels are set that do mark the catalogs.
TEST_F(TokenValues, SettersLabelsKindsAndVersions) {
  const Token folder = tokenCatFolder(1), found{tokenKindFoundItem, 0, kFind, 1, 0};
  const Token noCat{tokenKindCatalog, 1, 999, M1, 0};
  struct setRow {
    const char* what;
    Token t;
    uint32_t field;
    statusCode status;
  };
  const setRow sets[] = {
      {"folder created", folder, 116, stOk},   {"folder modified", folder, 118, stOk},
      {"folder info date", folder, 120, stOk}, {"volume created", cat(volume_), 111, stOk},
      {"volume modified", cat(volume_), 112, stOk}, {"created", cat(volume_), 116, stOk},
      {"modified", cat(volume_), 118, stOk},   {"updated", cat(volume_), 120, stOk},
      {"item created", it(1), 116, stOk},      {"item modified", it(1), 118, stOk},
      {"found created", found, 116, stOk},     {"1200 is read only", cat(volume_), 1200, stFail},
      {"405 is read only", cat(volume_), 405, stFail}, {"exif is read only", it(1), 3105, stFail},
      {"missing catalog", noCat, 116, stFail}, {"other kind", tokenAlbum(1, 2), 116, stFail},
  };
  for (const setRow& r : sets) {
    SCOPED_TRACE(r.what);
    // A wrong status ends the test at once, since the read-back below would mean little after it.
    ASSERT_EQ(dbSetTokenInt(r.t, r.field, 123456), r.status);
    // Rows that must fail are not read back, because some of them, such as 1200, still have a
    // value of their own.
    if (r.status == stOk) { EXPECT_EQ(dbTokenInt(r.t, r.field), 123456u); }
  }
  // Has to come before the labels, as a persistent label marks this same catalog.
  EXPECT_EQ(dbCatChangedFlags(volume_), 0);  // the setter marks nothing
  // The auto-update entry: 401 and 402 through the list, -1 without an entry.
  EXPECT_EQ(dbSetTokenInt(cat(volume_), 401, 42), stOk);
  EXPECT_EQ(g_aupdTime, 42u);
  EXPECT_EQ(dbSetTokenInt(cat(volume_), 402, 50), stOk);
  EXPECT_EQ(g_aupdTime, 51u);
  // The catalog exists but has no auto-update entry, so the failure comes from the list and not
  // from the header look-up.
  EXPECT_EQ(dbSetTokenInt(cat(audioCd_), 401, 42), stFail);

  // Labels: a catalog keeps the low four bits, a folder the whole word.
  EXPECT_EQ(dbTokenLabel(folder), 0x23u);
  EXPECT_EQ(dbTokenLabel(cat(volume_)), 5u);
  // Item 6 was loaded with 9 shifted up by 8, so this checks mask and shift against a stored word.
  EXPECT_EQ(dbTokenLabel(it(6)), 9u);
  EXPECT_EQ(dbTokenLabel(found), M1);
  EXPECT_EQ(dbTokenLabel(tokenCatFolder(55)), M1);
  // 0x23 keeps its low four bits, 3, and persist leaves the header mark that is checked next.
  ASSERT_EQ(dbSetTokenValue(cat(folderCat_), 0x23, true), stOk);
  EXPECT_EQ(dbTokenLabel(cat(folderCat_)), 3u);
  EXPECT_EQ(dbCatChangedFlags(folderCat_), catChangedHeader);
  // The same kind of value stays whole for a folder. Without persist no folder-info file is
  // written.
  ASSERT_EQ(dbSetTokenValue(folder, 0x47, false), stOk);
  EXPECT_EQ(dbTokenLabel(folder), 0x47u);
  // 0x1C is 28, and its low four bits are 12.
  ASSERT_EQ(dbSetTokenValue(it(2), 0x1C, true), stOk);
  EXPECT_EQ(dbTokenLabel(it(2)), 12u);
  // An exact comparison: the item table is marked and the header is not.
  EXPECT_EQ(dbCatChangedFlags(volume_), catChangedItems);
  // A kind without a stored label accepts the call and changes nothing, while the two missing
  // records after it report failure.
  EXPECT_EQ(dbSetTokenValue(found, 3, true), stOk);
  EXPECT_EQ(dbSetTokenValue(noCat, 3, true), stNotFound);
  EXPECT_NE(dbSetTokenValue(tokenCatFolder(55), 3, true), stOk);

  // Kind tests: items and found items only.
  EXPECT_FALSE(dbTokenIsFolder(cat(volume_), kindIdFolder));
  EXPECT_TRUE(dbTokenIsFolder(it(5), kindIdFolder));
  EXPECT_FALSE(dbTokenIsFolder(it(1), kindIdFolder));
  EXPECT_TRUE(dbTokenIsFolder(it(1), kindIdImage));
  EXPECT_FALSE(dbTokenIsFolder(it(2), kindIdImage));
  EXPECT_TRUE(dbTokenIsFolder(it(2), kindIdArchive));
  EXPECT_TRUE(dbTokenIsFolder(found, kindIdImage));
  // Hit 2 is a folder by its flag and an archive by its name, hit.rar; the two questions are
  // answered independently.
  EXPECT_TRUE(dbTokenIsFolder(Token{tokenKindFoundItem, 0, kFind, 2, 0}, kindIdFolder));
  EXPECT_TRUE(dbTokenIsFolder(Token{tokenKindFoundItem, 0, kFind, 2, 0}, kindIdArchive));

  EXPECT_EQ(dbCatModifierVersion(cat(volume_), 119), 0x57070100u);
  EXPECT_EQ(dbCatModifierVersion(it(1), 119), M1);
  EXPECT_EQ(dbCatModifierVersion(noCat, 119), M1);
}

// Works through one database in sequence, so the later checks see the new parents and access
// states left by the earlier ones.
TEST_F(TokenValues, ParentsAndReadOnly) {
  logCapture log;
  // Parents: the root is its own; a catalog's folder with id2, id3 -1.
  const Token root = dbTokenResolve(tokenCatFolder(0));
  EXPECT_EQ(root.kind, tokenKindCatFolder);
  EXPECT_EQ(root.id1, 0u);
  const Token p = dbTokenResolve(cat(volume_));
  EXPECT_EQ(p.kind, tokenKindCatFolder);
  EXPECT_EQ(p.id1, 1u);
  EXPECT_EQ(p.id2, M1);
  EXPECT_EQ(p.id3, M1);
  EXPECT_EQ(p.id4, 0u);
  const Token top = dbTokenResolve(it(1));
  EXPECT_EQ(top.kind, tokenKindCatalog);
  EXPECT_EQ(top.id2, volume_);
  // Kind 0 is the answer when no parent can be given, for a kind without one as well as for a hit
  // that is not found.
  EXPECT_EQ(dbTokenResolve(tokenAlbum(1, 2)).kind, 0);
  EXPECT_EQ(dbTokenResolve(Token{tokenKindFoundItem, 0, kFind, 9, 0}).kind, 0);

  // Re-parenting: only to a catalog folder.
  dbTestFolder(0, "B", 2);
  EXPECT_EQ(dbSetTokenParent(cat(volume_), cat(folderCat_)), stFail);
  // The refused move must leave the old parent in place, so it is read again before the valid
  // move.
  EXPECT_EQ(dbCatToken(volume_).id1, 1u);
  EXPECT_EQ(dbSetTokenParent(cat(volume_), tokenCatFolder(2)), stOk);
  EXPECT_EQ(dbCatToken(volume_).id1, 2u);
  EXPECT_EQ(dbSetTokenParent(tokenCatFolder(1), tokenCatFolder(2)), stOk);
  EXPECT_EQ(dbCatFldParent(1), 2u);
  EXPECT_EQ(dbSetTokenParent(tokenCatFolder(55), tokenCatFolder(2)), stFail);
  EXPECT_EQ(dbSetTokenParent(it(1), tokenCatFolder(2)), stFail);

  // Read-only: file access and, for 64-bit catalogs, the extended switch.
  dbGetCatPtr(audioCd_)->fileAccess = catAccessReadOnly;
  EXPECT_TRUE(dbTokenIsReadOnly(cat(audioCd_)));
  EXPECT_TRUE(dbTokenIsReadOnly(tokenItem(audioCd_, 1)));
  EXPECT_FALSE(dbTokenIsReadOnly(cat(volume_)));
  // With the option off, the 64-bit catalog becomes read-only while the 32-bit volume stays
  // writable, which shows that the format is considered too.
  optSetBool(prfWriteExtendedCatalogs, 0);
  EXPECT_TRUE(dbTokenIsReadOnly(cat(ext_)));
  EXPECT_FALSE(dbTokenIsReadOnly(cat(volume_)));  // 32-bit
  optSetBool(prfWriteExtendedCatalogs, 1);
  EXPECT_FALSE(dbTokenIsReadOnly(cat(ext_)));
  // Done after the checks that need the volume writable. The found item must now be read-only as
  // well, through its catalog.
  dbGetCatPtr(volume_)->fileAccess = catAccessNewer;
  EXPECT_TRUE(dbTokenIsReadOnly(Token{tokenKindFoundItem, 0, kFind, 1, 0}));  // as item 1 of the catalog
  EXPECT_FALSE(dbTokenIsReadOnly(Token{tokenKindFoundItem, 0, kFind, 9, 0}));
  EXPECT_FALSE(dbTokenIsReadOnly(Token{tokenKindCatalog, 1, 999, M1, 0}));
  catFld* f = nullptr;
  ASSERT_EQ(dbFindCatFld(1, &f), stOk);
  // Written straight into the folder's record; the fixture set it to 1. The missing folder checked
  // afterwards counts as not read-only.
  f->editable = 0;
  EXPECT_TRUE(dbTokenIsReadOnly(tokenCatFolder(1)));
  EXPECT_FALSE(dbTokenIsReadOnly(tokenCatFolder(55)));
  EXPECT_FALSE(dbTokenIsReadOnly(tokenAlbum(1, 2)));

  // A found item's GPS record goes to the find engine's copy only.
  static std::string handed;
  // A fresh set with a single hook replaces the fixture's, so the call has to manage with
  // setHitData alone.
  dbFindHooks find{};
  find.setHitData = [](uint32_t findId, uint32_t hit, uint32_t type, const uint8_t* d, uint32_t n) -> statusCode {
    handed = std::to_string(findId) + "/" + std::to_string(hit) + "/" + std::to_string(type) + ":" +
             std::string(reinterpret_cast<const char*>(d), n);
    return stOk;
  };
  dbSetFindHooks(&find);
  const uint8_t gps[] = {'g', 'p', 's'};
  EXPECT_EQ(dbSetItemGps(Token{tokenKindFoundItem, 0, kFind, 1, 0}, ieExif, gps, 3), stOk);
  // Find 7, hit 1, the entry type and the three bytes in one string, so a swapped argument would
  // show.
  EXPECT_EQ(handed, "7/1/65542:gps");
  EXPECT_EQ(dbCatChangedFlags(volume_), 0);
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  // The catalog's own EXIF entry is read again: still 32 bytes, so the three GPS bytes did not
  // replace it.
  EXPECT_EQ(dbItemData(volume_, 1, ieExif, &copy, &length), stOk);
  EXPECT_EQ(length, 32u);
  std::free(copy);
}

// The look-ups from four threads while a fifth adds and removes catalogs
// and folders.
TEST_F(TokenValues, LookupsWhileTheListsChange) {
  // Atomic because the changer sets it while the readers poll it.
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (uint32_t i = 0; i < 300; ++i) {
      const uint32_t folder = dbTestFolder(1, "F" + std::to_string(i));
      CatHeader h = dbTestHeader();
      // Placing the catalog in a folder below folder 1 makes the changes touch the part of the
      // tree whose sums the readers ask for.
      h.parentFolderId = folder;
      h.capacity = 10;
      const uint32_t id = dbTestAdd(h);
      // The catalog goes before the folder that holds it, so no catalog is left with a removed
      // parent.
      dbRemoveCatHeader(id);
      dbRemoveCatFld(folder);
    }
    // The readers have no count of their own; they run until the 300 rounds are done.
    stop = true;
  });
  std::vector<std::thread> readers;
  for (int n = 0; n < 4; ++n)
    readers.emplace_back([&] {
      while (!stop) {
        // The sum may change while the changer works, so the check is just that there is a value.
        // The other answers belong to records the changer leaves alone and are compared exactly.
        EXPECT_NE(dbTokenValue(tokenCatFolder(1), 105), M64);
        EXPECT_EQ(dbTokenInt(cat(volume_), 116), 200u);
        EXPECT_EQ(dbTokenInt(it(1), 3105), 4100u);
        EXPECT_EQ(dbTokenLabel(tokenCatFolder(1)), 0x23u);
        EXPECT_FALSE(dbTokenIsReadOnly(cat(volume_)));
      }
    });
  // All threads are joined before the test returns, because they use locals and fixture members by
  // reference.
  changer.join();
  for (auto& r : readers) r.join();
}

}  // namespace
