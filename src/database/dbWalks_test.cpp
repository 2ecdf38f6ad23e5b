#include "database/dbWalks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/upcalls.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t stampDamaging = 0x57030000;  // a version whose catalogs are repaired

std::string audioTags(uint16_t at26, uint16_t at36, size_t length = 40) {
  std::string r(length, '\0');
  if (length >= 28) r[26] = char(at26 >> 8), r[27] = char(at26 & 0xFF);
  if (length >= 38) r[36] = char(at36 >> 8), r[37] = char(at36 & 0xFF);
  return r;
}
std::string iptc48(size_t length) {
  std::string r(length, '\0');
  r[11] = 0x48;
  for (size_t i = 52; i < length; ++i) r[i] = char('A' + (i - 52));
  return r;
}
std::string entry(uint32_t catId, uint32_t item, uint32_t type) {
  uint8_t* copy = nullptr;
  uint32_t n = 0;
  if (dbItemData(catId, item, type, &copy, &n) != stOk) return "<none>";
  std::string s(reinterpret_cast<char*>(copy), n);
  std::free(copy);
  return s;
}

// The catalog files of the tests: a load installs the damaged records anew
// (as reading the file would), a save is recorded.
std::vector<std::string>& calls() {
  static std::vector<std::string> v;
  return v;
}
bool& failLoads() {
  static bool fail = false;
  return fail;
}
void installDamaged(uint32_t catId) {
  dbTestLoadItems(catId, {itemInfo{1, 0, 0, 0, 0, 0, 0, 0}, itemInfo{2, 0, 0, 0, 0, 0, 0, 0}},
                  {{1, ieAudioTags, audioTags(0x0504, 0x0800)},
                   {1, ieIptc, iptc48(60)},
                   {2, ieAudioTags, audioTags(0x0400, 0x0900, 30)},  // too short for the field at 36
                   {2, ieIptc, iptc48(55)}});                        // too short for the move
}

class Walks : public ::testing::Test {
 protected:
  void SetUp() override {
    calls().clear();
    failLoads() = false;
    catVerifyForgetRepairs();
    dbCatFileHooks f{};
    f.loadCatData = [](uint32_t catId, int32_t, int32_t verify) -> statusCode {
      calls().push_back("load " + std::to_string(catId) + (verify ? " verified" : ""));
      if (failLoads()) return stInvalid;
      installDamaged(catId);
      if (verify) dbModules().verifyCatalog(catId);  // as the catalog files' load does
      return stOk;
    };
    f.checkCatalog = [](CatHeader* h) -> statusCode {
      calls().push_back("save " + std::to_string(h->catalogId));
      return stOk;
    };
    dbSetCatFileHooks(&f);
    optSetBool(prfWriteExtendedCatalogs, 1);
  }
  void TearDown() override {
    dbSetCatFileHooks(nullptr);
    dbSetModuleHooks(nullptr);
    optReleaseRecord();
  }
  uint32_t damaged() {
    CatHeader h = dbTestHeader();
    h.createdBy = h.modifiedBy = stampDamaging;
    h.catFileSize = 1000;
    return dbTestAdd(h, {{ceName, "Old"}});
  }
  dbTestStorage storage_;
};

TEST_F(Walks, RepairsOnceAndOnlyWhatTheRecordsHold) {
  const uint32_t id = damaged();
  installDamaged(id);
  ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
  EXPECT_EQ(entry(id, 1, ieAudioTags), audioTags(0x0405, 0x0008));  // swapped once
  std::string fixed = iptc48(60);
  fixed[11] = 0x44;
  fixed.replace(52, 4, fixed.substr(56, 4));  // the last four bytes stay
  EXPECT_EQ(entry(id, 1, ieIptc), fixed);
  EXPECT_EQ(entry(id, 2, ieAudioTags), audioTags(0x0400, 0x0900, 30));  // 1024 stays; 36 lies beyond
  EXPECT_EQ(entry(id, 2, ieIptc), iptc48(55));
  EXPECT_EQ(dbCatChangedFlags(id) & (catChangedHeader | catChangedItemData), catChangedHeader | catChangedItemData);
  // Verified again before a save: the bytes stay as repaired.
  ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
  EXPECT_EQ(entry(id, 1, ieAudioTags), audioTags(0x0405, 0x0008));
  EXPECT_EQ(catVerifyOne(999, nullptr), stFail);
}

TEST_F(Walks, ARepairThatLoadedSavesBeforeUnloadingAndReadOnlyIsLeft) {
  const uint32_t id = damaged();
  ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
  EXPECT_EQ(calls(), (std::vector<std::string>{"load " + std::to_string(id), "save " + std::to_string(id)}));
  EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(id)));
  calls().clear();
  installDamaged(id);  // loaded again: not repaired again this run
  ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
  EXPECT_EQ(entry(id, 1, ieAudioTags), audioTags(0x0504, 0x0800));

  CatHeader h = dbTestHeader();
  h.createdBy = h.modifiedBy = stampDamaging;
  h.fileAccess = catAccessReadOnly;
  const uint32_t locked = dbTestAdd(h);
  installDamaged(locked);
  ASSERT_EQ(catVerifyOne(locked, nullptr), stOk);
  EXPECT_EQ(entry(locked, 1, ieAudioTags), audioTags(0x0504, 0x0800));
  EXPECT_EQ(dbCatChangedFlags(locked), 0);
}

// Registered, it is the verification that follows a load, beside the
// members other modules registered; the repair's own load asks for no
// second verification.
TEST_F(Walks, TheVerificationAfterALoad) {
  dbModuleHooks other{};
  other.catHasEvents = [](uint32_t) { return true; };
  dbMergeModuleHooks(other);
  catVerifyRegisterHooks();
  EXPECT_TRUE(dbModules().catHasEvents(12345));
  const uint32_t id = damaged();
  ASSERT_EQ(dbModules().verifyCatalog(id), stOk);
  EXPECT_EQ(calls(), (std::vector<std::string>{"load " + std::to_string(id), "save " + std::to_string(id)}));

  // A walk's load verifies: what that repaired is what the walk reads, and
  // it is saved before the walk unloads the catalog. (The saved one carries
  // this version's stamp now, so another damaged one.)
  const uint32_t second = damaged();
  calls().clear();
  static std::string walked;
  static uint32_t walkedCat;
  static bool marked;
  walked.clear();
  walkedCat = second;
  marked = true;
  ASSERT_EQ(dbWalkCatalog(
                second,
                [](uint32_t item, uint32_t type, uint32_t length, const uint8_t* data, void*) {
                  if (item == 1 && type == ieAudioTags) walked.assign(reinterpret_cast<const char*>(data), length);
                  marked = marked && dbCatTestUse(walkedCat, catUseItemStore);
                  return true;
                },
                nullptr, nullptr),
            stOk);
  EXPECT_EQ(walked, audioTags(0x0405, 0x0008));
  EXPECT_TRUE(marked) << "the verification inside the load keeps the walk's mark";
  EXPECT_FALSE(dbCatTestUse(second, catUseItemStore));
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"load " + std::to_string(second) + " verified", "save " + std::to_string(second)}));
  EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(second)));
}

// A load that fails repairs nothing and leaves the repair to the next
// verification, which would otherwise find the catalog already done this run.
TEST_F(Walks, AFailedLoadLeavesTheRepairToTheNextVerification) {
  const uint32_t id = damaged();
  failLoads() = true;
  ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
  EXPECT_EQ(dbCatChangedFlags(id) & (catChangedHeader | catChangedItemData), 0);
  failLoads() = false;
  installDamaged(id);  // the user's load
  ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
  EXPECT_EQ(entry(id, 1, ieAudioTags), audioTags(0x0405, 0x0008));
}

// A catalog of the version that kept a share in the start path: the share
// moves to field 512, the rest stays the start path in its stored form.
TEST_F(Walks, AShareInTheStartPathMovesToItsOwnField) {
  struct row {
    const char* start;
    const char* stored;
    const char* share;  // null: no field 512
  } rows[] = {
      {"\\\\server\\share\\Photos\\2019", "Photos:2019:", "\\\\server\\share"},
      {"\\\\server\\share\\", "", "\\\\server\\share"},
      {"Photos:2019:", "Photos:2019:", nullptr},  // no share: left as it is
  };
  for (const row& r : rows) {
    CatHeader h = dbTestHeader();
    h.createdBy = 0x57050600;
    h.modifiedBy = 0x57070000;  // not a version whose records are repaired
    h.catFileSize = 1000;
    const uint32_t id = dbTestAdd(h, {{ceStartPath, r.start}, {ceUuid, "{5B0E-" + std::to_string(h.catalogId) + "}"}});
    for (int pass = 0; pass < 2; ++pass) {  // a second verification moves nothing more
      ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
      EXPECT_EQ(dbCatEntry(id, ceStartPath), r.stored) << r.start << " pass " << pass;
      bool found = false;
      const std::string share = dbCatEntry(id, ceUncRoot, &found);
      EXPECT_EQ(found, r.share != nullptr) << r.start;
      if (r.share) { EXPECT_EQ(share, r.share); }
    }
    EXPECT_EQ((dbCatChangedFlags(id) & catChangedTexts) != 0, r.share != nullptr) << r.start;
  }
}

TEST_F(Walks, SharesAveragesAndTheZeroSize) {
  logCapture log;
  optSetInt(prfLoggingLevel, 2);
  for (uint64_t items : {40u, 20u, 10u}) {
    CatHeader h = dbTestHeader();
    h.catFileSize = 100;
    h.itemInfoSize = 1;
    h.itemCount = items;
    dbTestAdd(h);
  }
  catBlockShares s{};
  CatHeader zero = dbTestHeader();
  const uint32_t z = dbTestAdd(zero);
  s.items = 7;
  ASSERT_EQ(catVerifyOne(z, &s), stOk);
  EXPECT_EQ(s.items, 7.0f);
  EXPECT_TRUE(log.has("catVerify: catFileSize is zero! "));
  catVerify();
  EXPECT_TRUE(log.has("catVerify: std, pct: II 20.000 - IN 0.000 - BZ 0.000 - CE 0.000"));
  EXPECT_TRUE(log.has("catVerify: catFileSizes 100 bytes/25 bytes ; volumeSizes 0 bytes/0 bytes (")) << "sizes as sizes";
}

TEST_F(Walks, UuidsSharedInAnyCaseAreNamedAndOnlyThose) {
  logCapture log(1);
  const std::string uuid = "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}";
  std::string lower = uuid, mixed = uuid;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = lower[i];
  auto add = [](const std::string& u) {
    CatHeader h = dbTestHeader();
    h.catFileSize = 1000;
    return u.empty() ? dbTestAdd(h) : dbTestAdd(h, {{ceUuid, u}});
  };
  struct row {
    std::string uuid;
    bool named;
    uint32_t id = 0;
  };
  std::vector<row> rows = {
      {uuid, true},
      {"{11111111-2222-3333-4444-555555555555}", false},
      {lower, true},
      {"", false},  // none: one is made, and it is the catalog's own
      {mixed, true},
      {"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5E}", false},  // one digit apart
      {"{D\xE9j\xE0-vu}", true},  // damaged entries: the texts are compared
      {"{D\xE9j\xE0-vu}", true},
      {"{D\xE9j\xE0-VU!}", false},
  };
  for (row& r : rows) r.id = add(r.uuid);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const size_t before = log.all().size();
    catVerify();
    const std::vector<std::string> lines = log.all();
    for (const row& r : rows) {
      size_t named = 0;
      for (size_t i = before; i < lines.size(); ++i)
        named += lines[i].find("NOT unique") != std::string::npos &&
                 lines[i].find("." + std::to_string(r.id) + ".") != std::string::npos;
      EXPECT_EQ(named, r.named ? 1u : 0u) << &r - rows.data();
      EXPECT_NE(dbCatUUIDSum(r.id), 0u) << &r - rows.data();
    }
    EXPECT_EQ(log.count("NOT unique"), 5u * (round + 1));
  }
  EXPECT_EQ(dbTestUtf8(dbCatUUID(rows[3].id)).size(), 38u);
}

TEST_F(Walks, EveryCatalogWithACancelledWindow) {
  logCapture log;
  optSetInt(prfLoggingLevel, 2);
  std::vector<uint32_t> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(dbTestAdd(dbTestHeader()));
    installDamaged(ids.back());
  }
  static int steps;
  steps = 0;
  uiProgress p{};
  p.barPosition = [](uint32_t, uint64_t) -> statusCode { return ++steps == 3 ? stCancelled : stOk; };
  setUiProgress(&p);
  uint32_t entries = 0;
  catWalkStats stats{};
  const statusCode st = dbWalkCatalogs(
      [](uint32_t, uint32_t, uint32_t, const uint8_t*, void* ctx) {
        ++*static_cast<uint32_t*>(ctx);
        return true;
      },
      &entries, 7, true, &stats);
  setUiProgress(nullptr);
  EXPECT_EQ(st, stCancelled);
  EXPECT_EQ(stats.catalogs, 3u);
  EXPECT_EQ(entries, 12u);
  EXPECT_TRUE(log.has("dbwac: walked 3 (of 5) catalogs in "));

  // A list: its catalog tokens are walked; another kind is an empty token,
  // which walks nothing.
  DA list{};
  ASSERT_EQ(memInitDA(&list, sizeof(Token), 3, false), stOk);
  const Token listed[] = {dbCatToken(ids[4]), Token{tokenKindCatFolder, 0, dbNoCatalog, 0xFFFFFFFFu, 0},
                          dbCatToken(ids[1])};
  for (const Token& t : listed) memAppendDA(&list, &t);
  entries = 0;
  stats = {};
  dbWalkCatalogList(list, [](uint32_t, uint32_t, uint32_t, const uint8_t*, void* ctx) {
    ++*static_cast<uint32_t*>(ctx);
    return true;
  }, &entries, 0, &stats);
  memFreeDA(&list);
  EXPECT_EQ(stats.catalogs, 2u);
  EXPECT_EQ(entries, 8u);
  EXPECT_TRUE(log.has("dbwac: walked 3 (of 3) catalogs in "));

  // Online census: the tick difference wraps.
  dbGetCatPtr(ids[0])->onlineState = 1;
  dbGetCatPtr(ids[0])->onlineTick = 0xFFFFFFF0u;
  static uint32_t now;
  now = 100;  // 116 ms after the tick, across the wrap
  dbSetTickSource([] { return now; });
  catsOnline();
  dbSetTickSource(nullptr);
  EXPECT_TRUE(log.has("catsOnline: 5 catalogs, 1 online, 0 offline, 0 unknown, 4 unchecked"));
}



// A walk of the store gives the lock back between chunks: an edit queued in
// the first chunk gets in at its end, the walk goes on behind the last entry
// it walked and sees every entry once, the edit's new entry too.
std::atomic<bool> g_writerQueued{false};

TEST(StoreWalk, AnEditWaitsForOneChunkAndTheWalkGoesOnBehindIt) {
  dbTestStorage storage;
  const uint32_t catId = dbTestAdd(dbTestHeader(), {{ceName, "Walked"}});
  CatHeader* h = dbGetCatPtr(catId);
  const uint32_t n = uint32_t(3 * dbLockChunk + 10);
  memInitDA(&h->itemTable, sizeof(itemInfo), n + 1, true);
  memInitFDA(&h->itemData, 256, false);
  for (uint32_t id = 1; id <= n; ++id) {
    itemInfo it{id, 0, 0, 0, 0, 0, 0, 0};
    memAppendDA(&h->itemTable, &it);
    memChFDA(&h->itemData, id * 2, ieName, 4, "name");  // even ids: room for the edit's odd one
  }
  h->itemCount = n;

  struct walk {
    uint32_t catId;
    std::vector<uint32_t> seen;
    std::atomic<uint64_t> walked{0};
    uint64_t walkedAtEdit = 0;
    int resumed = 0;
    std::thread editor;
  } w{catId, {}, {}, 0, 0, {}};
  g_writerQueued = false;
  dbSetCatWriterQueued([](void*) { g_writerQueued = true; });
  dbCatUseMark mark(catId, catUseItemStore);
  const statusCode st = dbWalkStore(
      catId,
      [](uint32_t id, uint32_t, uint32_t, const uint8_t*, void* ctx) {
        auto* k = static_cast<walk*>(ctx);
        k->seen.push_back(id);
        if (++k->walked == 100) {
          k->editor = std::thread([k] {
            dbCatWriteLock edit(k->catId);
            k->walkedAtEdit = k->walked.load();
            CatHeader* c = dbGetCatPtr(k->catId);
            memChFDA(&c->itemData, 2 * 3000 + 1, ieName, 3, "new");  // before the place of the walk
            memChFDA(&c->itemData, 2 * 9000 + 1, ieName, 3, "new");  // behind it
          });
          while (!g_writerQueued) std::this_thread::yield();
        }
        return true;
      },
      &w, [](void* ctx) { ++static_cast<walk*>(ctx)->resumed; });
  w.editor.join();
  dbSetCatWriterQueued(nullptr);
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(w.walkedAtEdit, dbLockChunk);  // the end of the first chunk
  EXPECT_EQ(w.resumed, 1);
  // Every entry once, in order, the one added behind the walk's place with them.
  std::vector<uint32_t> expected;
  for (uint32_t id = 1; id <= n; ++id) {
    expected.push_back(id * 2);
    if (id * 2 == 2 * 9000) expected.push_back(2 * 9000 + 1);
  }
  EXPECT_EQ(w.seen, expected);
}

}  // namespace
