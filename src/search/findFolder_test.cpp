#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <chrono>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatStats.h"
#include "database/dbCatValues.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scannedCatalogs.h"
#include "search/findEngine.h"
#include "search/findHits.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

constexpr uint32_t kWindow = 77;

// The notices of the runs: the event and its count; a test may act on each.
class folderNotices {
 public:
  folderNotices() {
    std::lock_guard<std::mutex> g(lock_);
    sent_.clear();
    onNotice_ = nullptr;
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
      if (event < 32799 || (event > 32808 && event != 32880)) return 0;
      uint32_t count = 0;
      if (payload) {
        findNotice n;
        std::memcpy(&n, payload, sizeof n);
        EXPECT_EQ(n.windowId, kWindow);
        count = n.count;
      }
      std::function<void(uint32_t, uint32_t)> act;
      {
        std::lock_guard<std::mutex> g(lock_);
        sent_.emplace_back(event, count);
        act = onNotice_;
      }
      if (act) act(event, count);
      return 0;
    };
    setShellUpcalls(&s);
  }
  ~folderNotices() { setShellUpcalls(nullptr); }
  void onNotice(std::function<void(uint32_t, uint32_t)> f) {
    std::lock_guard<std::mutex> g(lock_);
    onNotice_ = std::move(f);
  }
  std::vector<uint32_t> events() const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<uint32_t> v;
    for (const auto& [e, n] : sent_) v.push_back(e);
    return v;
  }
  std::vector<uint32_t> countsOf(uint32_t event) const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<uint32_t> v;
    for (const auto& [e, n] : sent_)
      if (e == event) v.push_back(n);
    return v;
  }
  // The four end notices, in their order, after everything else of the run.
  bool endsAsDesigned() const {
    std::vector<uint32_t> ev = events();
    ev.erase(std::remove(ev.begin(), ev.end(), 32880u), ev.end());
    return ev.size() >= 4 && std::vector<uint32_t>(ev.end() - 4, ev.end()) == std::vector<uint32_t>{32803, 32805, 32804, 32806};
  }

 private:
  static inline std::mutex lock_;
  static inline std::vector<std::pair<uint32_t, uint32_t>> sent_;
  static inline std::function<void(uint32_t, uint32_t)> onNotice_;
};

// A find window's request for a find in folder.
struct folderFind {
  uint32_t id = 0;
  std::atomic<uint8_t> cancel{0};
  folderFind(const std::vector<Token>& folders, int64_t kind) {
    findContext r{};
    r.mode = 33;
    r.windowId = kWindow;
    r.cancel = &cancel;
    r.folderKind = kind;
    r.lastHitCatalog = r.lastHitItem = tokenNoId;
    r.readAhead = tokenNoId;
    memInitDA(&r.selectedCatalogs, sizeof(Token), folders.size() + 1, false);
    for (const Token& t : folders) memAppendDA(&r.selectedCatalogs, &t);
    memInitDA(&r.criteria, sizeof(findCriterion), 2, true);
    id = fndeRegisterFindCtx(&r);
    ++live;
  }
  ~folderFind() {
    fndeEmptyFindCtx(id);
    if (--live == 0) fndeFreeFindContexts();  // the registry goes with the test's last find
  }
  static inline int live = 0;
  std::vector<foundItem> hits() const {
    std::vector<foundItem> v;
    DA tokens = fndeHitTokens(id);
    for (uint64_t i = 0; i < memCountDA(&tokens); ++i)
      v.push_back(fndeGetHit(id, static_cast<const Token*>(memAtDA(&tokens, i))->id3));
    memFreeDA(&tokens);
    return v;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const foundItem& h : hits()) {
      uint8_t* d = nullptr;
      uint32_t n = 0;
      if (fndeGetHitData(id, h.hitId, ieName, &d, &n) == stOk) v.emplace_back(reinterpret_cast<char*>(d), n);
      std::free(d);
    }
    return v;
  }
};

using names = std::vector<std::string>;

itemInfo item(uint32_t id, uint32_t parent, uint32_t flags = 0, uint32_t typeCode = 0) {
  itemInfo i{};
  i.itemId = id;
  i.parentId = parent;
  i.flags = flags;
  i.typeCode = typeCode;
  i.size = 100 + id;
  return i;
}
itemInfo folderItem(uint32_t id, uint32_t parent, uint32_t children) {
  return item(id, parent, itemFlagFolder, children);
}

// A catalog in memory: "docs" (three children: a.jpg, b.mp3 and the folder
// "inner" with c.mov) and, at the top level, files of every walk kind; the
// last record claims "docs" as its parent but lies beyond its three
// recorded children.
struct kindCatalog {
  dbTestStorage storage;
  uint32_t id;
  kindCatalog() {
    ftInitTypeTable();
    id = dbTestAdd(dbTestHeader());
    dbTestLoadItems(id,
                    {folderItem(1, 0, 3), item(2, 1), item(3, 1), folderItem(4, 1, 1), item(5, 4), item(6, 0),
                     item(7, 0), item(8, 0, itemFlagPreview), item(9, 0, itemFlagInArchive),
                     item(10, 0, 0, 0x44437561), item(11, 0, itemFlagPreview), item(12, 1)},
                    {{1, ieName, "docs"},
                     {2, ieName, "a.jpg"},
                     {3, ieName, "b.mp3"},
                     {4, ieName, "inner"},
                     {5, ieName, "c.mov"},
                     {6, ieName, "d.pdf"},
                     {7, ieName, "e.nef"},
                     {8, ieName, "f.jpg"},
                     {9, ieName, "g.jpg"},
                     {10, ieName, "Track 01"},
                     {11, ieName, "h.txt"},
                     {12, ieName, "late.jpg"}});
  }
  ~kindCatalog() { ftRelease(); }
  Token catalog() const { return Token{tokenKindCatalog, 0, id, tokenNoId, 0}; }
  Token folder(uint32_t itemId) const { return Token{tokenKindItem, 0, id, itemId, 0}; }
};

}  // namespace

TEST(FindInFolder, EachKindCollectsItsItemsInTableOrder) {
  kindCatalog cat;
  optSetBool(prfScnXpdfReadThumbnail, 0);
  const struct {
    int64_t kind;
    bool pdfOption;
    names want;
  } cases[] = {
      {folderFindFiles, false, {"a.jpg", "b.mp3", "c.mov", "d.pdf", "e.nef", "f.jpg", "g.jpg", "Track 01", "h.txt", "late.jpg"}},
      {folderFindVideos, false, {"c.mov"}},
      {folderFindPictures, false, {"a.jpg", "e.nef", "f.jpg", "g.jpg", "late.jpg"}},
      {folderFindAudio, false, {"b.mp3", "Track 01"}},
      {folderFindMedia, false, {"a.jpg", "b.mp3", "c.mov", "e.nef", "f.jpg", "g.jpg", "Track 01", "late.jpg"}},
      // A PDF is media only with the catalog's PDF previews or the option.
      {folderFindMedia, true, {"a.jpg", "b.mp3", "c.mov", "d.pdf", "e.nef", "f.jpg", "g.jpg", "Track 01", "late.jpg"}},
      // Whatever their kind.
      {folderFindPreviews, false, {"f.jpg", "h.txt"}},
      // Neither inside an archive nor with a preview.
      {folderFindMediaWithoutPreview, false, {"a.jpg", "b.mp3", "c.mov", "e.nef", "Track 01", "late.jpg"}},
      {12, false, {}},
  };
  for (const auto& c : cases) {
    optSetBool(prfScnXpdfReadThumbnail, c.pdfOption);
    folderNotices notices;
    folderFind f({cat.catalog()}, c.kind);
    EXPECT_EQ(fndeFindInFolder(f.id), 1);
    EXPECT_EQ(f.names(), c.want) << c.kind;
    EXPECT_TRUE(notices.endsAsDesigned()) << c.kind;
    // The progress: one notice per hit below 100, then the final counts.
    std::vector<uint32_t> progress;
    for (uint32_t i = 1; i <= c.want.size(); ++i) progress.push_back(i);
    EXPECT_EQ(notices.countsOf(32801), progress) << c.kind;
    EXPECT_EQ(notices.countsOf(32799), std::vector<uint32_t>{dbCatValue(cat.id, 109)}) << c.kind;
  }
  optSetBool(prfScnXpdfReadThumbnail, 0);
  // The catalog's own previews of PDFs, comics and books set its switches.
  catStats s{};
  EXPECT_FALSE(fndeFolderSwitchesOf(s).pdf || fndeFolderSwitchesOf(s).comic);
  s.features[cfPdfPreview] = 1;
  s.features[cfBookPreview] = 1;
  EXPECT_TRUE(fndeFolderSwitchesOf(s).pdf && fndeFolderSwitchesOf(s).comic);
  itemInfo comic = item(20, 0);
  EXPECT_TRUE(fndeFolderKindMatches(folderFindMedia, comic, 0x2E43425A, fndeFolderSwitchesOf(s)));  // ".CBZ"
  EXPECT_FALSE(fndeFolderKindMatches(folderFindMedia, comic, 0x2E43425A, fndeFolderSwitches{}));
  EXPECT_FALSE(fndeFolderKindMatches(folderFindFiles, folderItem(21, 0, 0), 0, fndeFolderSwitches{}));
}

TEST(FindInFolder, AFolderWalkTakesEveryChildWhateverItsRecordedCount) {
  kindCatalog cat;
  folderNotices notices;
  {
    // "docs" records three children; the later record of its own is one too.
    folderFind f({cat.folder(1)}, folderFindFiles);
    EXPECT_EQ(fndeFindInFolder(f.id), 1);
    EXPECT_EQ(f.names(), (names{"a.jpg", "b.mp3", "c.mov", "late.jpg"}));
    // The hits are the catalog's items, with their sizes and parents.
    const std::vector<foundItem> hits = f.hits();
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[2].item.itemId, 5u);
    EXPECT_EQ(hits[2].item.parentId, 4u);
    EXPECT_EQ(hits[2].item.size, 105u);
    EXPECT_EQ(hits[2].catalogId, cat.id);
  }
  {
    // Several folders of one catalog, the sub-folder's items once per folder given.
    folderFind f({cat.folder(4), cat.folder(1)}, folderFindVideos);
    EXPECT_EQ(fndeFindInFolder(f.id), 1);
    EXPECT_EQ(f.names(), (names{"c.mov", "c.mov"}));
  }
  // The walk of one folder: a catalog token becomes the root's item token;
  // item id -1 is refused; a folder missing from the table answers the look-up's failure.
  folderFind f({}, folderFindFiles);
  Token t = cat.catalog();
  EXPECT_EQ(fndeFolderWalk(&t, folderFindAudio, f.id, kWindow, nullptr), stOk);
  EXPECT_EQ(t.kind, tokenKindItem);
  EXPECT_EQ(t.id3, 0u);
  EXPECT_EQ(f.names(), (names{"b.mp3", "Track 01"}));
  Token none = cat.folder(tokenNoId);
  EXPECT_EQ(fndeFolderWalk(&none, folderFindFiles, f.id, kWindow, nullptr), -1);
  Token missing = cat.folder(99);
  EXPECT_NE(fndeFolderWalk(&missing, folderFindFiles, f.id, kWindow, nullptr), stOk);
  // A folder that claims more children than the table holds walks what it has.
  CatHeader* h = dbGetCatPtr(cat.id);
  static_cast<itemInfo*>(memAtDA(&h->itemTable, 3))->typeCode = 5;
  Token inner = cat.folder(4);
  EXPECT_EQ(fndeFolderWalk(&inner, folderFindFiles, f.id, kWindow, nullptr), stOk);
  // An unknown find.
  Token root = cat.catalog();
  EXPECT_EQ(fndeFolderWalk(&root, folderFindFiles, 1, kWindow, nullptr), 22002);
}

// The files below a folder by their parent chains (memoised): what the walk
// must find, in any order.
std::vector<uint32_t> referenceBelow(const std::vector<itemInfo>& items, uint32_t folderId) {
  std::unordered_map<uint32_t, const itemInfo*> byId;
  for (const itemInfo& i : items) byId[i.itemId] = &i;
  std::unordered_map<uint32_t, int8_t> below;  // folder id -> 1 below, 0 not
  below[folderId] = 1;
  below[0] = 0;
  auto isBelow = [&](uint32_t id) {
    std::vector<uint32_t> chain;
    std::unordered_set<uint32_t> seen;
    int8_t answer = 0;
    for (;;) {
      auto known = below.find(id);
      if (known != below.end()) {
        answer = known->second;
        break;
      }
      auto it = byId.find(id);
      if (it == byId.end() || !seen.insert(id).second) break;  // missing, or a loop that misses the folder
      chain.push_back(id);
      id = it->second->parentId;
    }
    for (uint32_t c : chain) below[c] = answer;
    return answer == 1;
  };
  std::vector<uint32_t> out;
  for (const itemInfo& i : items)
    if (!(i.flags & itemFlagFolder) && isBelow(i.parentId)) out.push_back(i.itemId);
  std::sort(out.begin(), out.end());
  return out;
}

// Trees whose folders do not follow their parents in the table: folders
// moved below later ones (their ids lower than their new parent's), stale
// child counts, a folder that is its own parent, two folders each the
// other's parent, and a chain of 100,000 nested folders. The walk finds the
// reference's files in bounded time.
TEST(FindInFolder, MovedAndDamagedTreesGiveTheReferenceWalksFiles) {
  ftInitTypeTable();
  struct tree {
    const char* what;
    std::vector<itemInfo> items;
    uint32_t folder;
  };
  std::vector<tree> trees;
  // 10 "top" holds 20 "new"; 5 "moved" (lower id) and its file 3 were moved below 20 later.
  trees.push_back({"moved below a later folder",
                   {item(3, 5), folderItem(5, 20, 0), folderItem(10, 0, 1), item(11, 10), folderItem(20, 10, 0),
                    item(21, 20), item(22, 0)},
                   10});
  trees.push_back({"self-parented folder inside",
                   {folderItem(1, 0, 2), folderItem(2, 1, 9), folderItem(3, 3, 1), item(4, 3), item(5, 2), item(6, 1)},
                   1});
  trees.push_back({"self-parented folder walked", {folderItem(3, 3, 1), item(4, 3), folderItem(5, 3, 0), item(6, 5)}, 3});
  trees.push_back({"two folders each the other's parent",
                   {folderItem(1, 0, 1), folderItem(2, 1, 1), folderItem(3, 4, 1), folderItem(4, 3, 1), item(5, 3),
                    item(6, 4), item(7, 2)},
                   1});
  {
    // 100,000 folders, each inside the next (the outermost has the highest id); a file in every 1,000th.
    std::vector<itemInfo> deep;
    constexpr uint32_t n = 100000;
    for (uint32_t i = 1; i <= n; ++i) deep.push_back(folderItem(i, i == n ? 0 : i + 1, 1));
    for (uint32_t i = 1; i <= n; i += 1000) deep.push_back(item(n + i, i));
    trees.push_back({"100,000 nested folders", std::move(deep), n});
  }
  for (tree& t : trees) {
    dbTestStorage storage;
    // The table in id order, as catalogs keep it.
    std::vector<itemInfo> sorted = t.items;
    std::sort(sorted.begin(), sorted.end(), [](const itemInfo& a, const itemInfo& b) { return a.itemId < b.itemId; });
    const uint32_t id = dbTestAdd(dbTestHeader());
    dbTestLoadItemsOf(id, sorted, std::vector<dbTestEntry>{});
    CatHeader* h = dbGetCatPtr(id);
    for (const itemInfo& i : sorted) {
      const std::string name = "n" + std::to_string(i.itemId);
      memAFDae(&h->itemData, i.itemId, ieName, uint32_t(name.size()), name.data());
    }
    memIndexFDA(&h->itemData, 0);
    folderNotices notices;
    folderFind f({Token{tokenKindItem, 0, id, t.folder, 0}}, folderFindFiles);
    EXPECT_EQ(fndeFindInFolder(f.id), 1) << t.what;
    std::vector<uint32_t> got;
    for (const foundItem& h : f.hits()) got.push_back(h.item.itemId);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, referenceBelow(sorted, t.folder)) << t.what;
  }
  ftRelease();
}

TEST(FindInFolder, ACancelEndsTheWalkAndStillSendsTheEnd) {
  kindCatalog cat;
  folderNotices notices;
  folderFind f({cat.catalog(), cat.folder(1)}, folderFindFiles);
  // Cancelled at the third hit: no further hit, every later folder refused.
  notices.onNotice([&](uint32_t event, uint32_t count) {
    if (event == 32801 && count == 3) f.cancel.store(1);
  });
  EXPECT_EQ(fndeFindInFolder(f.id), 1);
  EXPECT_EQ(f.names(), (names{"a.jpg", "b.mp3", "c.mov"}));
  EXPECT_TRUE(notices.endsAsDesigned());
  // No sound for a cancelled run, and the cancel event stays set for the window.
  const std::vector<uint32_t> ev = notices.events();
  EXPECT_EQ(std::count(ev.begin(), ev.end(), 32880u), 0);
  EXPECT_EQ(f.cancel.load(), 1);
  Token root = cat.catalog();
  EXPECT_EQ(fndeFolderWalk(&root, folderFindFiles, f.id, kWindow, nullptr), 22036);
}

TEST(FindInFolder, TwoCatalogsAreWalkedOneAfterTheOtherAndUnloadedAgain) {
  dbTestStorage storage;
  lsRegisterHooks();
  dbTestRootFolder(testenv::freshDir("library"));
  optSetBool(prfWriteExtendedCatalogs, 1);
  ftInitTypeTable();
  // Two saved catalogs: a folder with three pictures each.
  auto saved = [](const std::string& prefix) {
    CatHeader h = dbTestFreshHeader();
    h.fileCount = 3;
    h.folderCount = 1;
    const uint32_t id = dbTestAdd(h, {{ceName, prefix}});
    dbTestLoadItems(id, {folderItem(1, 0, 3), item(2, 1), item(3, 1), item(4, 1)},
                    {{1, ieName, "f"}, {2, ieName, prefix + "1.jpg"}, {3, ieName, prefix + "2.png"},
                     {4, ieName, prefix + "3.txt"}});
    EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);
    EXPECT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
    return id;
  };
  const uint32_t a = saved("a"), b = saved("b");
  ASSERT_FALSE(dbCatIsLoaded(a) || dbCatIsLoaded(b));
  folderNotices notices;
  optSetBool(prfPlaySound, 1);
  const uint32_t pauses = lsSyncThreadPauses();
  folderFind f({Token{tokenKindItem, 0, b, 1, 0}, Token{tokenKindItem, 0, a, 1, 0}, Token{tokenKindCatalog, 0, b, tokenNoId, 0}},
               folderFindPictures);
  EXPECT_EQ(fndeFindInFolder(f.id), 1);
  optSetBool(prfPlaySound, 0);
  // Catalog by catalog: a's folder first, then both of b's.
  EXPECT_EQ(f.names(), (names{"a1.jpg", "a2.png", "b1.jpg", "b2.png", "b1.jpg", "b2.png"}));
  EXPECT_FALSE(dbCatIsLoaded(a));
  EXPECT_FALSE(dbCatIsLoaded(b));
  EXPECT_EQ(dbCatUseFlags(a), 0);
  EXPECT_EQ(dbCatUseFlags(b), 0);
  EXPECT_EQ(lsSyncThreadPauses(), pauses);
  EXPECT_EQ(notices.countsOf(32799), (std::vector<uint32_t>{3, 3, 3}));
  const std::vector<uint32_t> ev = notices.events();
  EXPECT_EQ(std::count(ev.begin(), ev.end(), 32880u), 1);
  // The found items outlive the unload: their copies answer.
  EXPECT_EQ(fndeHitCount(f.id), 6u);
  ftRelease();
}

// A folder written to disk and scanned: what the walk finds is what lies
// on disk, with the files' sizes and dates, also below a folder the user
// cannot read and beside a link that points back up.
TEST(FindInFolder, AScannedFolderTreeYieldsItsFilesOnDisk) {
  scannedCatalogs lib;
  const std::string root = testenv::freshDir("volumes") + "/tree";
  std::vector<std::pair<std::string, std::string>> files = {
      {"a.jpg", "jpeg"}, {"b.mp3", "mp3 bytes"}, {"sub/c.mov", "movie"}, {"sub/deep/d.wav", "wave!"},
      {"sub/deep/e.txt", "text"}, {"locked/f.png", "png"}};
  for (int i = 0; i < 150; ++i) files.emplace_back("many/p" + std::to_string(i) + ".jpg", std::string(size_t(i), 'x'));
  for (const auto& [path, bytes] : files) {
    std::filesystem::create_directories(std::filesystem::path(root + "/" + path).parent_path());
    testenv::writeFile(root + "/" + path, bytes);
  }
  // Dates of their own, a day apart.
  for (size_t i = 0; i < files.size(); ++i) {
    const timespec times[2] = {{1500000000 + time_t(i) * 86400, 0}, {1500000000 + time_t(i) * 86400, 0}};
    ::utimensat(AT_FDCWD, (root + "/" + files[i].first).c_str(), times, 0);
  }
  std::filesystem::create_directory_symlink("..", root + "/sub/up");
  ::chmod((root + "/locked").c_str(), 0);
  const bool lockedReadable = ::access((root + "/locked").c_str(), R_OK | X_OK) == 0;  // as root
  const uint32_t cat = lib.scanFolder(root, lib.folder(0, "scans"));
  ::chmod((root + "/locked").c_str(), 0755);
  ASSERT_NE(cat, 0u);

  folderNotices notices;
  folderFind f({Token{tokenKindCatalog, 0, cat, tokenNoId, 0}}, folderFindFiles);
  EXPECT_EQ(fndeFindInFolder(f.id), 1);
  // Every regular file the scan could read, once: the link's loop adds none.
  std::vector<std::string> want;
  for (const auto& [path, bytes] : files)
    if (lockedReadable || path.rfind("locked/", 0) != 0) want.push_back(std::filesystem::path(path).filename());
  std::vector<std::string> got = f.names();
  got.erase(std::remove(got.begin(), got.end(), std::string("up")), got.end());
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Sizes and modification dates as on disk.
  for (const foundItem& h : f.hits()) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(fndeGetHitData(f.id, h.hitId, ieName, &d, &n), stOk);
    const std::string name(reinterpret_cast<char*>(d), n);
    std::free(d);
    auto it = std::find_if(files.begin(), files.end(),
                           [&](const auto& p) { return std::filesystem::path(p.first).filename() == name; });
    if (it == files.end()) continue;
    EXPECT_EQ(h.item.size, it->second.size()) << name;
    struct stat st{};
    ASSERT_EQ(::stat((root + "/" + it->first).c_str(), &st), 0);
    EXPECT_EQ(h.item.modified, feFileTimeToRwTime(feTimespecToFileTime(st.st_mtim))) << name;
  }
  // A cancel in the middle of the pictures.
  folderFind pictures({Token{tokenKindCatalog, 0, cat, tokenNoId, 0}}, folderFindPictures);
  notices.onNotice([&](uint32_t event, uint32_t count) {
    if (event == 32801 && count == 40) pictures.cancel.store(1);
  });
  EXPECT_EQ(fndeFindInFolder(pictures.id), 1);
  EXPECT_EQ(fndeHitCount(pictures.id), 40u);
  EXPECT_TRUE(notices.endsAsDesigned());
}

// A run on its own thread ends with its completion, once, after every other
// notice of it: joining on it never waits.
TEST(FindInFolder, ARunEndsWithItsCompletion) {
  kindCatalog cat;
  folderNotices notices;
  folderFind f({cat.catalog()}, folderFindAudio);
  std::atomic<int> completions{0};
  std::atomic<bool> endedBeforeCompletion{false};
  notices.onNotice([&](uint32_t event, uint32_t) {
    if (event != 32807) return;
    endedBeforeCompletion = !fndeFindRuns(f.id);
    ++completions;
  });
  ASSERT_TRUE(fndeStartFolderFind(f.id));
  for (int i = 0; i < 5000 && completions.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(fndeJoinFind(f.id), 1);
  EXPECT_EQ(fndeJoinFind(f.id), -1);  // joined once
  EXPECT_EQ(completions.load(), 1);
  EXPECT_TRUE(endedBeforeCompletion.load());
  const std::vector<uint32_t> ev = notices.events();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back(), 32807u);
  EXPECT_EQ(notices.countsOf(32807), std::vector<uint32_t>{1});  // the run's status
  EXPECT_EQ(f.names(), (names{"b.mp3", "Track 01"}));
}
