#include "database/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "core/stringStores.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "testEnv.h"

namespace {

// App events the database posted; new catalogs' files go to a fresh root
// catalog folder.
struct shellRecorder {
  static std::vector<std::pair<uint32_t, Token>>& events() {
    static std::vector<std::pair<uint32_t, Token>> v;
    return v;
  }
  shellRecorder() : root(testenv::freshDir("root")) {
    events().clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      events().emplace_back(ev, payload && ev != appEventUiRequest ? *static_cast<Token*>(payload) : Token{});
      return 0;
    };
    setShellUpcalls(&s);
    dbTestRootFolder(root);
    optSetBool(prfWriteExtendedCatalogs, 0);  // new catalogs in the 32-bit form
  }
  ~shellRecorder() {
    setShellUpcalls(nullptr);
    optReleaseRecord();
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    std::vector<pf::folderEntry> entries;
    pf::listFolder(root.c_str(), &entries);
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }
  std::string root;
};

std::vector<uint32_t> listedIds() {
  std::vector<uint32_t> ids;
  for (CatHeader* h : dbCatSnapshot()) ids.push_back(h->catalogId);
  return ids;
}

std::set<uint32_t> entryTypes(uint32_t catId) {
  std::set<uint32_t> types;
  struct ctx {
    uint32_t id;
    std::set<uint32_t>* types;
  } c{catId, &types};
  memWalkFDA(dbCatNames(), &c, [](uint32_t id, uint32_t type, uint32_t, const uint8_t*, void* p) {
    auto* k = static_cast<ctx*>(p);
    if (id == k->id) k->types->insert(type);
    return true;
  });
  return types;
}

TEST(CatalogList, NewCatalogsGetIdsFrom23AndTheDesignedHeader) {
  dbTestStorage storage;
  shellRecorder shell;
  FDA* entries = &optRecord()->textEntries;
  fdaSetString(strFromView(u"CD-"), entries, optTextSerialPrefix, optTextEntryType, -1, 0, true);
  fdaSetString(strFromView(u"41"), entries, optTextSerialCounter, optTextEntryType, -1, 0, true);
  fdaSetString(strFromView(u"/A"), entries, optTextSerialSuffix, optTextEntryType, -1, 0, true);
  // Catalog folder 7 on disk, where the new catalog's file goes.
  dbTestFolder(0, "Seven", 7);
  shell.root += "/Seven";
  ASSERT_EQ(::mkdir(shell.root.c_str(), 0700), 0);
  uint32_t id = 0;
  ASSERT_EQ(dbNewCatalog(true, 7, &id, false), stOk);
  EXPECT_EQ(id, 23u);
  CatHeader* h = dbGetCatPtr(id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->fileSystem, 7u);
  EXPECT_EQ(h->itemInfoSize, 36u);
  EXPECT_EQ(h->headerSize, 144u);
  EXPECT_EQ(h->createdBy, 0x57070807u);
  EXPECT_EQ(h->modifiedBy, 0x57070807u);
  EXPECT_EQ(h->format, catFormat32);
  EXPECT_EQ(h->parentFolderId, 7u);
  EXPECT_TRUE(h->flags & catFlagFolderCatalog);
  EXPECT_NE(h->created, 0u);
  // The texts made, and the file name the save gave it.
  EXPECT_EQ(entryTypes(id), (std::set<uint32_t>{ceName, ceVolumeName, ceFileName, ceSerialNumber, ceUuid, ceUsedSize}));
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceName)), "New Catalog");
  EXPECT_EQ(dbCatEntry(id, ceUsedSize), std::string(16, '\0'));
  EXPECT_EQ(dbCatEntry(id, ceSerialNumber), "CD-41/A");
  EXPECT_EQ(dbCatEntry(id, ceUuid).size(), 38u);
  EXPECT_EQ(shell.files(), std::vector<std::string>{"New Catalog.hlv"});
  EXPECT_EQ(h->changedFlags, 0);  // saved
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].first, appEventCatalogAdded);
  EXPECT_EQ(shell.events()[0].second.kind, tokenKindCatalog);
  EXPECT_EQ(shell.events()[0].second.id1, 7u);
  EXPECT_EQ(shell.events()[0].second.id2, id);
  EXPECT_EQ(shell.events()[0].second.id3, 0xFFFFFFFFu);
}

TEST(CatalogList, TemporaryCatalogsCountDownAndTheOrderHolds) {
  dbTestStorage storage;
  shellRecorder shell;
  dbSetLastCatalogId(40);
  uint32_t temp = 0, next = 0;
  // Its file cannot be written: the new catalog keeps every change mark.
  dbSaveInjectFailure(saveStepCommit, stDiskFull);
  EXPECT_EQ(dbNewCatalog(false, 0, &temp, true), stDiskFull);
  dbSaveInjectFailure(0, stOk);
  EXPECT_EQ(temp, 0xFFFFFFD6u);
  EXPECT_EQ(dbGetCatPtr(temp)->changedFlags, catChangedNew);
  EXPECT_EQ(dbLastCatalogId(), 41u);
  ASSERT_EQ(dbNewCatalog(false, 0, &next, false), stOk);
  EXPECT_EQ(next, 42u);
  // The normal catalog goes in front of the temporary one, so both are found.
  EXPECT_EQ(listedIds(), (std::vector<uint32_t>{42, 0xFFFFFFD6u}));
  EXPECT_NE(dbGetCatPtr(temp), nullptr);
  EXPECT_NE(dbGetCatPtr(next), nullptr);
}

TEST(CatalogList, AddRefusesDoublesMergesLowerIdsAndUndoes) {
  dbTestStorage storage;
  logCapture log;
  ASSERT_EQ(dbTestAdd(dbTestHeader(30), {{ceName, "thirty"}}), 30u);
  ASSERT_EQ(dbTestAdd(dbTestHeader(50), {{ceName, "fifty"}}), 50u);

  // An id already in the list: -1, list and store unchanged.
  const uint64_t used = dbCatNames()->used;
  FDA texts = dbTestTexts(30, {{ceComment, "again"}});
  EXPECT_EQ(dbAddCatalog(dbTestHeader(30), &texts), stFail);
  EXPECT_EQ(listedIds(), (std::vector<uint32_t>{30, 50}));
  EXPECT_EQ(dbCatNames()->used, used);

  // Texts below the store's last id are merged at their place.
  EXPECT_EQ(dbTestAdd(dbTestHeader(40), {{ceName, "forty"}}), 40u);
  EXPECT_EQ(listedIds(), (std::vector<uint32_t>{30, 40, 50}));
  uint32_t first = 0, last = 0;
  EXPECT_EQ(memCheckFDA(dbCatNames(), &first, &last, false), stOk);
  EXPECT_EQ(dbTestUtf8(dbCatText(40, ceName)), "forty");

  // Texts of the id already in the store: -2 and the header is taken out again.
  dbSetCatEntry(45, ceName, "x", 1);
  // The header's item table stays the caller's, who frees it.
  texts = dbTestTexts(45, {{ceName, "forty-five"}});
  CatHeader withItems = dbTestHeader(45);
  ASSERT_EQ(memInitDA(&withItems.itemTable, 36, 8, false), stOk);
  ASSERT_EQ(memInitFDA(&withItems.itemData, 100, false), stOk);
  EXPECT_EQ(dbAddCatalog(withItems, &texts), -2);
  memFreeDA(&withItems.itemTable);
  memFreeFDA(&withItems.itemData);
  EXPECT_EQ(listedIds(), (std::vector<uint32_t>{30, 40, 50}));
  EXPECT_EQ(dbGetCatPtr(45), nullptr);
  EXPECT_TRUE(log.has("Catalog (ID/index) NOT found!"));
}

TEST(CatalogList, NewCatalogStopsWhenItCannotBeAdded) {
  dbTestStorage storage;
  shellRecorder shell;
  dbSetCatEntry(23, ceComment, "left over", 9);  // texts of the id the next catalog gets
  uint32_t id = 0;
  EXPECT_EQ(dbNewCatalog(false, 0, &id, false), -2);
  EXPECT_EQ(id, 23u);
  EXPECT_EQ(dbGetCatPtr(id), nullptr);
  EXPECT_TRUE(shell.files().empty());
  EXPECT_TRUE(shell.events().empty());
}

TEST(CatalogList, LookupByIndexAndUnknownIds) {
  dbTestStorage storage;
  logCapture log;
  dbTestAdd(dbTestHeader(30));
  CatHeader* h = nullptr;
  EXPECT_EQ(dbGetCatPtr(30, 0, &h), stOk);
  EXPECT_EQ(h->catalogId, 30u);
  EXPECT_EQ(dbGetCatPtr(30, 1, &h), stNotFound);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(log.has("catPtr could not be obtained"));
  // Id 0xFFFFFFFF fails without a line.
  const size_t lines = log.all().size();
  EXPECT_EQ(dbGetCatPtr(dbNoCatalog), nullptr);
  EXPECT_EQ(log.all().size(), lines);
}

TEST(CatalogList, UseAndChangeFlags) {
  dbTestStorage storage;
  const uint32_t id = dbTestAdd(dbTestHeader());
  dbCatSetUse(id, true, catUseItemStore);
  // A mask that is partly clear is not taken out.
  EXPECT_EQ(dbCatSetUse(id, false, 0x0050), 0x0010);
  EXPECT_EQ(dbCatUseFlags(id), 0x0010);
  EXPECT_EQ(dbCatSetUse(id, false, 0x0010), 0);
  EXPECT_TRUE(dbCatTestUse(77, catUseSaving));  // unknown
  EXPECT_TRUE(dbCatTestUse(dbNoCatalog, catUseSaving));
  EXPECT_EQ(dbCatSetUse(77, true, 1), stNotFound);

  EXPECT_TRUE(dbCatClaimUse(id, catUseSaving, catUseImport));
  EXPECT_FALSE(dbCatClaimUse(id, catUseSaving, catUseImport));  // a second save
  dbCatSetUse(id, false, catUseSaving);
  dbCatSetUse(id, true, catUseImport);
  EXPECT_FALSE(dbCatClaimUse(id, catUseSaving, catUseImport));

  EXPECT_EQ(dbCatMarkChanged(id, catChangedItems), stOk);
  EXPECT_EQ(dbCatMarkChanged(id, catChangedTexts), stOk);
  EXPECT_EQ(dbCatChangedFlags(id), catChangedItems | catChangedTexts);
  EXPECT_EQ(dbCatMarkChanged(dbNoCatalog, 1), stNotFound);
}

TEST(CatalogList, ReaderMarksAreCountedAndClaimsExclude) {
  dbTestStorage storage;
  const uint32_t id = dbTestAdd(dbTestHeader());
  {
    dbCatUseMark outer(id, catUseItemStore);
    {
      dbCatUseMark inner(id, catUseItemStore | catUseSearched);
      EXPECT_EQ(dbCatMarkCounts(id).itemStore, 2u);
      EXPECT_EQ(dbCatMarkCounts(id).searched, 1u);
    }
    // The inner end leaves the outer holder's bit; the searched one goes.
    EXPECT_EQ(dbCatUseFlags(id), catUseItemStore);
    // A claim that refuses readers waits its turn; one that does not is taken.
    EXPECT_FALSE(dbCatClaimUse(id, catUseLoading, dbReaderMarks));
    EXPECT_TRUE(dbCatClaimUse(id, catUseSaving, catUseSaving));
    EXPECT_FALSE(dbCatClaimUse(id, catUseSaving, 0));
    dbCatSetUse(id, false, catUseSaving);
  }
  EXPECT_EQ(dbCatUseFlags(id), 0);
  EXPECT_EQ(dbCatMarkCounts(id).itemStore, 0u);
  // A clear with no count behind it gives back nothing another holder took.
  EXPECT_EQ(dbCatSetUse(id, false, catUsePreview), 0);
  EXPECT_FALSE(dbCatAddUse(77, catUsePreview));
  EXPECT_FALSE(dbCatAddUse(dbNoCatalog, catUsePreview));

  // Eight threads take and give back the preview mark 20,000 times each while
  // one holder keeps it: the bit never drops and the counts come out even.
  dbCatUseMark holder(id, catUsePreview);
  std::atomic<bool> dropped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        dbCatUseMark m(id, catUsePreview);
        m.release();
        if (!(dbCatUseFlags(id) & catUsePreview)) dropped = true;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(dropped.load());
  EXPECT_EQ(dbCatMarkCounts(id).preview, 1u);
  holder.release();
  EXPECT_EQ(dbCatUseFlags(id), 0);
}

// The user-interface thread of the notify test: runs the requests workers
// send it, one after the other, while each sender waits for its own.
class uiThread {
 public:
  uiThread() : thread_([this] { run(); }), id_(thread_.get_id()) {}
  ~uiThread() {
    {
      std::lock_guard g(lock_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  bool isUi() const { return std::this_thread::get_id() == id_; }
  void send(dbCatRequest* r) {
    std::promise<void> done;
    std::future<void> f = done.get_future();
    {
      std::lock_guard g(lock_);
      queue_.emplace_back(r, &done);
    }
    wake_.notify_one();
    f.wait();
  }

 private:
  void run() {
    std::unique_lock g(lock_);
    for (;;) {
      wake_.wait(g, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto [r, done] = queue_.front();
      queue_.pop_front();
      g.unlock();
      dbRunCatRequest(r);
      done->set_value();
      g.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::pair<dbCatRequest*, std::promise<void>*>> queue_;
  bool stop_ = false;
  std::thread thread_;
  const std::thread::id id_;
};

uiThread* g_ui = nullptr;

TEST(CatalogList, EightThreadsAddTenThousandCatalogsThroughTheUiThread) {
  dbTestStorage storage;
  uiThread ui;
  g_ui = &ui;
  shellUpcalls s{};
  s.onUiThread = [] { return g_ui->isUi(); };
  s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
    if (ev == appEventUiRequest) g_ui->send(static_cast<dbCatRequest*>(payload));
    return 0;
  };
  setShellUpcalls(&s);

  constexpr int kThreads = 8, kEach = 1250;
  std::vector<std::thread> workers;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        CatHeader h = dbTestHeader();
        FDA texts = dbTestTexts(h.catalogId, {{ceName, "catalog " + std::to_string(h.catalogId)}});
        if (dbCatNotify(h, &texts) != stOk) ++failures;
        // Readers run alongside the inserts.
        if (!dbGetCatPtr(h.catalogId)) ++failures;
      }
    });
  }
  for (auto& w : workers) w.join();
  setShellUpcalls(nullptr);
  g_ui = nullptr;

  EXPECT_EQ(failures.load(), 0);
  std::vector<uint32_t> ids = listedIds();
  ASSERT_EQ(ids.size(), size_t(kThreads * kEach));
  for (size_t i = 1; i < ids.size(); ++i) ASSERT_LT(ids[i - 1], ids[i]);
  EXPECT_EQ(ids.front(), 23u);
  EXPECT_EQ(ids.back(), 22u + kThreads * kEach);
  uint32_t first = 0, last = 0;
  EXPECT_EQ(memCheckFDA(dbCatNames(), &first, &last, false), stOk);
  EXPECT_EQ(dbTestUtf8(dbCatText(ids[5000], ceName)), "catalog " + std::to_string(ids[5000]));
}

TEST(CatalogList, NotifyRunsDirectlyOnTheUiThreadAndNeedsTexts) {
  dbTestStorage storage;
  shellRecorder shell;  // the default: every caller counts as the UI thread
  CatHeader h = dbTestHeader();
  EXPECT_EQ(dbCatNotify(h, nullptr), stFail);
  FDA texts = dbTestTexts(h.catalogId, {{ceName, "n"}});
  EXPECT_EQ(dbCatNotify(h, &texts), stOk);
  EXPECT_NE(dbGetCatPtr(h.catalogId), nullptr);
  EXPECT_TRUE(shell.events().empty());
}

}  // namespace
