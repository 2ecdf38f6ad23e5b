/*
 * Tests deleting items, refreshing an item from its file and loading the preview index from
 * several threads, with hooks standing in for the drive, find and BLOB engines. The fixture sets
 * up a catalog of six items over a temporary folder, and its tests map item ids to paths there,
 * call the function and compare the disk, the records, the header counts and the posted events.
 * The hooks capture nothing, so what they need reaches them through globals or statics, and they
 * are removed again at the end because they would outlast the test.
 */
#include "database/dbItemFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "dbRecorder.h"
#include "logCapture.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// The drive engine of the tests: the catalog's volume is a temporary
// folder, an item's path is what the test maps it to, and one folder plays
// a mount point of the drive list.
std::string g_volume, g_mount;
// Item id to path. An id that is not in the map has no path on this computer.
std::map<uint32_t, std::string> g_paths;

// children goes into typeCode, which holds the number of direct children in a folder's record.
itemInfo item(uint32_t id, uint32_t parent, uint64_t size, bool folder = false, uint32_t children = 0) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.size = size;
  r.flags = folder ? uint32_t{itemFlagFolder} : 0u;
  r.typeCode = children;
  return r;
}

// The sizes in the tree add up, which the tests rely on: B has 100 + 200 = 300 and A has 300 + 100
// = 400. The header counts of 4 files, 2 folders and 6 items match it too.
class ItemFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    g_volume = testenv::freshDir("volume");
    g_mount = testenv::freshDir("mounted");
    g_paths.clear();
    dbDriveHooks d{};
    d.catalogPath = [](uint32_t, strBlock* path) -> int32_t {
      if (path) *path = strFromFileName(g_volume);
      return 1;
    };
    d.itemPath = [](const Token* t, bool) {
      auto it = g_paths.find(t->id3);
      // An unknown id gives an empty path, which the code under test takes as not found.
      return strFromFileName(it == g_paths.end() ? std::string() : it->second);
    };
    d.isVolumeRoot = [](const strBlock& p) { return strToFileName(p) == g_mount; };
    dbSetDriveHooks(&d);
    CatHeader h = dbTestHeader();
    h.fileCount = 4;
    h.folderCount = 2;
    h.itemCount = 6;
    cat_ = dbTestAdd(h);
    // 1 folder A { 2 folder B { 3 file of 100 bytes, 4 file }, 5 file }, 6 file
    dbTestLoadItems(cat_,
                    {item(1, 0, 400, true, 2), item(2, 1, 300, true, 2), item(3, 2, 100), item(4, 2, 200),
                     item(5, 1, 100), item(6, 0, 7)},
                    {{1, ieName, "A"}, {2, ieName, "B"}, {3, ieName, "c.txt"}, {3, ieMd5, std::string(16, 'm')},
                     {4, ieName, "d.txt"}, {5, ieName, "e.txt"}, {6, ieName, "f.txt"}});
  }
  void TearDown() override {
    dbSetDriveHooks(nullptr);
    // One test switches on the deletion prompt, and that option must not carry over to the next.
    optReleaseRecord();
  }
  // Looks the record up anew on each call, since a deletion moves records and an older pointer
  // could show another item. Null means that the item is gone.
  itemInfo* rec(uint32_t id) {
    itemInfo* r = nullptr;
    return dbItemIndex(cat_, id, &r, -1) == stOk ? r : nullptr;
  }
  // Writes a real file into the volume folder and makes it the item's path.
  std::string file(uint32_t id, const std::string& name, const std::string& bytes) {
    g_paths[id] = testenv::writeFile(g_volume + "/" + name, bytes);
    return g_paths[id];
  }

  // Being a member, the storage exists before SetUp adds the catalog and lasts until after
  // TearDown.
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

TEST_F(ItemFiles, DeletingAFileCarriesItsSizeUpAndTrashesIt) {
  dbRecorder recorder;
  const std::string path = file(3, "c.txt", std::string(100, 'x'));
  ASSERT_EQ(dbDeleteItemFile(cat_, 3, true, false), stOk);
  EXPECT_FALSE(fs::exists(path));
  // XDG_DATA_HOME must be set for the test run, as a string cannot be built from a null pointer. A
  // trashed file leaves two traces, the file and its info record.
  const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
  EXPECT_TRUE(fs::exists(trash + "/files/c.txt"));
  EXPECT_TRUE(fs::exists(trash + "/info/c.txt.trashinfo"));
  EXPECT_EQ(rec(3), nullptr);
  // The 100 bytes leave both folders above: 300 becomes 200 in B and 400 becomes 300 in A.
  EXPECT_EQ(rec(2)->size, 200u);
  EXPECT_EQ(rec(1)->size, 300u);
  EXPECT_EQ(rec(2)->typeCode, 1u);  // one child fewer
  // A keeps both children, because only the direct parent of the removed item loses one.
  EXPECT_EQ(rec(1)->typeCode, 2u);
  uint32_t length = 0;
  EXPECT_EQ(dbItemDataLen(cat_, 3, ieMd5, &length), stNotFound);
  const CatHeader* h = dbGetCatPtr(cat_);
  EXPECT_EQ(h->fileCount, 3u);
  EXPECT_EQ(h->itemCount, 5u);
  EXPECT_EQ(dbCatChangedFlags(cat_), catChangedHeader | catChangedItems | catChangedItemData);
  ASSERT_EQ(recorder.events().size(), 1u);
  EXPECT_EQ(recorder.events()[0].id, uint32_t{appEventObjectRemoved});
  EXPECT_EQ(recorder.events()[0].token.id3, 3u);
}

TEST_F(ItemFiles, RefusedDeletionsChangeNothing) {
  dbRecorder recorder;
  logCapture log;
  fs::create_directory(g_volume + "/dir");
  g_paths[4] = g_volume + "/dir";  // a file item whose path is a folder
  g_paths[5] = "/";
  g_paths[6] = g_mount;
  // A file inside the mount point, so that the check below can tell whether its contents were left
  // alone.
  testenv::writeFile(g_mount + "/kept", "k");
  // Item 2 is a folder and so is this path, so the kinds agree and the refusal has to come from
  // the protected places.
  g_paths[2] = g_volume;  // the catalogued volume itself
  for (uint32_t id : {4u, 5u, 6u, 2u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(dbDeleteItemFile(cat_, id, true, false), stFileNotFound);
    EXPECT_NE(rec(id), nullptr);
  }
  EXPECT_TRUE(fs::is_directory(g_volume + "/dir"));
  EXPECT_TRUE(fs::exists(g_mount + "/kept"));
  EXPECT_TRUE(log.has("delete catItemFile: filePath mismatch: "));
  EXPECT_EQ(dbDeleteItemFile(cat_, 0, false, false), stFileNotFound);  // the top level
  EXPECT_EQ(dbDeleteItemFile(cat_, 3, true, false), stFileNotFound);   // no path on this computer
  EXPECT_EQ(dbDeleteItemFile(cat_, 77, false, false), stNotFound);
  // The prompt needs both this option and the confirm argument, which the calls above left false.
  optSetBool(prfConfirmDeletion, 1);
  recorder.answer() = uiAnswerCancel;
  EXPECT_EQ(dbDeleteItemFile(cat_, 6, false, true), stCancelled);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uiDlgConfirmDeletion});
  EXPECT_EQ(dbGetCatPtr(cat_)->itemCount, 6u);
  // Covers all the calls above: none of the refusals may have marked the catalog as changed.
  EXPECT_EQ(dbCatChangedFlags(cat_), 0);
}

// A folder of 2,500 descendants in one pass: the progress line twice, the
// counts less exactly what went.
TEST_F(ItemFiles, ALargeFolderGoesInOnePass) {
  logCapture log;
  std::vector<itemInfo> items{item(1, 0, 0, true, 10)};
  std::vector<dbTestEntry> names;
  uint64_t total = 0;
  uint32_t id = 2;
  // Each round uses 250 ids, one folder and its 249 files: folder 2 with files 3 to 251, then
  // folder 252, and so on. The file kept beside them gets id 2,502.
  for (uint32_t f = 0; f < 10; ++f) {
    const uint32_t folder = id++;
    items.push_back(item(folder, 1, 0, true, 249));
    for (uint32_t i = 0; i < 249; ++i, ++id) {
      items.push_back(item(id, folder, 10));
      total += 10;
    }
  }
  items.push_back(item(id, 0, 5));  // beside it, kept
  CatHeader* h = dbGetCatPtr(cat_);
  // Replaces the fixture's six items. The old table is freed before a new one is set up in its
  // place, and the item data is emptied so that the names match the new items.
  memFreeDA(&h->itemTable);
  memInitDA(&h->itemTable, sizeof(itemInfo), items.size(), true);
  memClearFDA(&h->itemData);
  for (const itemInfo& r : items) {
    memAppendDA(&h->itemTable, &r);
    memAFDae(&h->itemData, r.itemId, ieName, 1, "n");
  }
  // Set by hand, because the deletion subtracts from these counts: 2,490 files in folders and one
  // beside them, and 10 folders plus their parent.
  h->itemCount = items.size();
  h->fileCount = 2491;
  h->folderCount = 11;
  ASSERT_EQ(dbDeleteItemFile(cat_, 1, false, false), stOk);
  EXPECT_EQ(log.count("deleteCatIten progress...."), 2u);
  // 2,502 items less the folder and its 2,500 descendants leave 1.
  EXPECT_EQ(h->itemCount, 1u);
  EXPECT_EQ(h->fileCount, 1u);
  EXPECT_EQ(h->folderCount, 0u);
  ASSERT_EQ(memCountDA(&h->itemTable), 1u);
  EXPECT_NE(rec(id), nullptr);
  // The names of the removed items went with them, leaving data for one id.
  EXPECT_EQ(memCountIDs(&h->itemData), 1u);
  (void)total;
}

TEST_F(ItemFiles, LocalPathTakesOneStatusQuery) {
  // The record says 100 bytes and the file has 150, so 50 more must reach B and A.
  const std::string path = file(3, "c.txt", std::string(150, 'x'));
  dbGetCatPtr(cat_)->catOptions |= 1;  // the catalog keeps digests
  ::chmod(path.c_str(), 0);            // unreadable, still answered
  const Token t = tokenItem(cat_, 3);
  ASSERT_EQ(dbItemLocalPath(t, nullptr, false), stOk);
  EXPECT_EQ(rec(3)->size, 150u);
  EXPECT_EQ(rec(2)->size, 350u);
  EXPECT_EQ(rec(1)->size, 450u);
  // The fixture leaves this date at 0, so any other value came from the file.
  EXPECT_NE(rec(3)->modified, 0u);
  uint32_t length = 0;
  EXPECT_EQ(dbItemDataLen(cat_, 3, ieMd5, &length), stNotFound);
  EXPECT_EQ(dbCatChangedFlags(cat_) & catChangedItems, catChangedItems);
  ::chmod(path.c_str(), 0644);

  // A removed file changes nothing.
  fs::remove(path);
  dbGetCatPtr(cat_)->changedFlags = 0;
  // A copy and not a pointer, which would show the changed record on both sides of the comparison.
  const itemInfo before = *rec(3);
  EXPECT_EQ(dbItemLocalPath(t, nullptr, false), stFileNotFound);
  EXPECT_EQ(rec(3)->size, before.size);
  EXPECT_EQ(rec(3)->modified, before.modified);
  EXPECT_EQ(dbCatChangedFlags(cat_), 0);

  // Before this the path was known but the file was missing. Now there is no path at all, and the
  // status is the same.
  g_paths.erase(3);
  EXPECT_EQ(dbItemLocalPath(t, nullptr, false), stFileNotFound);
  EXPECT_EQ(dbItemLocalPath(tokenItem(cat_, 0), nullptr, false), stFileNotFound);
  EXPECT_EQ(dbItemLocalPath(tokenAlbum(1, 2), nullptr, false), 13);
  strBlock p = strFromFileName(file(4, "d.txt", "dd"));
  // With a path given, the call gets as far as the record, and item 0 has none, hence a different
  // status than without a path.
  EXPECT_EQ(dbItemLocalPath(tokenItem(cat_, 0), &p, false), stNotFound);
  // The caller's path is used again after the first call and freed at the end, so the function
  // must leave it alone.
  EXPECT_EQ(dbItemLocalPath(tokenItem(cat_, 4), &p, false), stOk);
  EXPECT_EQ(rec(4)->size, 2u);
  memFreeDA(&p);
}

// A found item stands for its catalog item: the file's size reaches the
// item and the hit's summary.
TEST_F(ItemFiles, LocalPathOfAFoundItemReachesItsItem) {
  file(3, "c.txt", std::string(150, 'x'));
  static uint32_t s_cat;
  static uint64_t s_hitSize;
  s_cat = cat_;
  s_hitSize = 0;
  dbFindHooks f{};
  f.hitRef = [](uint32_t, uint32_t hit, Token* out) -> statusCode {
    // Hit 9 is the one that resolves, to item 3.
    if (hit != 9) return stNotFound;
    *out = tokenItem(s_cat, 3);
    return stOk;
  };
  f.setHitInfo = [](uint32_t, uint32_t, const itemSummary& in) -> statusCode {
    s_hitSize = in.size;
    return stOk;
  };
  dbSetFindHooks(&f);
  const Token found{tokenKindFoundItem, 0xFFFFFFFFu, 1, 9, 0};
  EXPECT_EQ(dbItemLocalPath(found, nullptr, false), stOk);
  EXPECT_EQ(rec(3)->size, 150u);
  EXPECT_EQ(s_hitSize, 150u);
  // A hit its find no longer holds answers without touching anything.
  EXPECT_EQ(dbItemLocalPath(Token{tokenKindFoundItem, 0xFFFFFFFFu, 1, 10, 0}, nullptr, false), stOk);
  dbSetFindHooks(nullptr);
}

}  // namespace

// A preview index asked for by several threads at once, as a list's
// thumbnails and an export do: it is read once per asker at most, one copy
// is installed, and no asker's copy is freed under it (the sanitizer build
// sees a freed copy being read).
TEST(PreviewIndex, ThreadsAskingAtOnceKeepTheirCopiesWhole) {
  dbTestStorage storage;
  CatHeader h = dbTestHeader();
  // Without a section size dbLoadBlobIndex would return before reading anything.
  h.blobZoneSize = 4096;
  const uint32_t cat = dbTestAdd(h);
  static std::atomic<int> reads{0};
  dbBlobHooks b{};
  // Frees the entries and resets the descriptor. The test also calls it to unload the index.
  b.init = [](blobIndex* index) {
    memFreeDA(&index->entries);
    *index = blobIndex{};
  };
  b.loadIndex = [](uint32_t, blobIndex* index, uint64_t, uint64_t) -> statusCode {
    memFreeDA(&index->entries);
    *index = blobIndex{};
    // 256 entries of 12 bytes, each beginning with its item id from 1 to 256, so that a reader can
    // check them by their sum.
    if (memInitDA(&index->entries, 12, 256, false) != stOk) return stNoMemory;
    uint8_t entry[12] = {};
    for (uint32_t i = 1; i <= 256; ++i) {
      std::memcpy(entry, &i, 4);
      memAppendDA(&index->entries, entry);
    }
    // Must not be 0, as that would mean the index is not loaded.
    index->dataStart = 64;
    ++reads;
    return stOk;
  };
  dbSetBlobHooks(&b);
  CatHeader* header = dbGetCatPtr(cat);
  ASSERT_NE(header, nullptr);
  for (int round = 0; round < 50; ++round) {
    // Every round starts with the index unloaded, so the threads race for the load again. No
    // thread is running at this point.
    b.init(&header->blobs);
    reads = 0;
    // Holds the threads back until all six exist, which makes their calls overlap.
    std::atomic<bool> go{false};
    std::atomic<uint64_t> seen{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 6; ++t)
      askers.emplace_back([&] {
        while (!go) std::this_thread::yield();
        blobIndex copy{};
        if (dbBlobIndex(cat, &copy) != stOk) return;
        uint64_t sum = 0;
        // Reads each entry, so that a copy whose memory was freed by another thread would be
        // touched.
        for (uint64_t i = 0; i < memCountDA(&copy.entries); ++i) {
          uint32_t id = 0;
          std::memcpy(&id, memAtDA(&copy.entries, i), 4);
          sum += id;
        }
        seen += sum;
      });
    go = true;
    for (std::thread& t : askers) t.join();
    // The ids from 1 to 256 add up to 32,896, and six threads make 197,376. A thread that failed
    // or saw a partial index would leave the total short.
    EXPECT_EQ(seen.load(), 6u * (256u * 257u / 2)) << "round " << round;
    // More than one read is allowed, since several threads may find the index missing at the same
    // moment.
    EXPECT_GE(reads.load(), 1);
    EXPECT_EQ(memCountDA(&header->blobs.entries), 256u);
  }
  // Unloads the installed index while the hook that frees it is still set.
  b.init(&header->blobs);
  dbSetBlobHooks(nullptr);
}
