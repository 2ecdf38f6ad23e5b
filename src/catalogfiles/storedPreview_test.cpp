#include "catalogfiles/storedPreview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "catalogfilesFixtures_test.h"
#include "database/dbItemData.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "logCapture.h"

namespace {

constexpr uint32_t kThumbnail = 0x7468756D;  // another kind of BLOB beside the preview

// A saved catalog whose file items 2 to 6 carry the BLOBs given (item, kind,
// bytes; in the order of the section), written by the BLOB writer.
uint32_t catalogWithBlobs(const std::vector<std::tuple<uint32_t, uint32_t, std::string>>& blobs) {
  lsRegisterHooks();
  cftest::useRootFolder(testenv::freshDir("root"));
  CatHeader h = dbTestNewHeader();
  h.fileCount = 5;
  h.folderCount = 1;
  const uint32_t id = dbTestAdd(h, {{ceName, "Previews"}});
  CatHeader* c = dbGetCatPtr(id);
  memInitDA(&c->itemTable, sizeof(itemInfo), 6, false);
  memInitFDA(&c->itemData, 64, false);
  const itemInfo folder{1, 0, 500, 0x80000000u, 5, 0, 0, 0};
  memAppendDA(&c->itemTable, &folder);
  memAFDae(&c->itemData, 1, 1, 6, "folder");
  for (uint32_t i = 2; i <= 6; ++i) {
    const itemInfo f{i, 1, 100ull * i, 0, 0x2E4A5047, 0, 29000000 + i, 29000001 + i};
    memAppendDA(&c->itemTable, &f);
    const std::string file = "IMG_" + std::to_string(i) + ".JPG";
    memAFDae(&c->itemData, i, 1, static_cast<uint32_t>(file.size()), file.data());
  }
  c->itemCount = 6;
  blobWriter w{};
  blobOpenWriter(&w, true);
  for (const auto& [item, kind, bytes] : blobs)
    EXPECT_EQ(blobAppend(&w, item, kind, static_cast<uint32_t>(bytes.size()), bytes.data()), stOk);
  EXPECT_EQ(dbSaveCatalog(id, &w), stOk);
  blobCloseWriter(&w);
  return id;
}

std::string take(uint8_t* bytes, uint32_t n) {
  std::string s(reinterpret_cast<char*>(bytes), n);
  std::free(bytes);
  return s;
}

TEST(storedPreview, FindsTheItemsPreviewAmongItsBlobs) {
  dbTestStorage storage;
  logCapture log;
  const uint32_t cat = catalogWithBlobs({{2, blobKindPreview, "two"},
                                         {3, kThumbnail, "thumb of three"},
                                         {3, blobKindPreview, "preview three"},
                                         {4, kThumbnail, "thumb of four"},
                                         {5, blobKindAudio, "clip"},
                                         {5, kThumbnail, "t5"},
                                         {5, blobKindPreview, "five"}});
  struct row {
    uint32_t item;
    const char* bytes;  // null: none
  } rows[] = {{2, "two"}, {3, "preview three"}, {4, nullptr}, {5, "five"}, {6, nullptr}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.item);
    uint32_t n = 77;
    uint8_t* b = storedPreviewGet(tokenItem(cat, r.item), &n);
    if (!r.bytes) {
      EXPECT_EQ(b, nullptr);
      EXPECT_EQ(n, 77u) << "the slot is left as it was";
      EXPECT_EQ(storedPreviewSize(tokenItem(cat, r.item)), 0xFFFFFFFFu) << "another BLOB is no preview";
      continue;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(take(b, n), r.bytes);
    EXPECT_EQ(storedPreviewSize(tokenItem(cat, r.item)), std::string(r.bytes).size());
  }
  // The catalog's preview mark is cleared again on every path.
  EXPECT_EQ(dbGetCatPtr(cat)->useFlags & catUsePreview, 0);

  // A catalog-folder token: none, and size 0.
  uint32_t n = 5;
  EXPECT_EQ(storedPreviewGet(tokenCatFolder(0), &n), nullptr);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(storedPreviewSize(tokenCatFolder(0)), 0u);
  // An unknown catalog: none.
  EXPECT_EQ(storedPreviewSize(tokenItem(cat + 100, 2)), 0xFFFFFFFFu);

  // An item without a preview of its own shows the one recorded with it.
  const uint32_t five = 5;
  ASSERT_EQ(memSetFDATLV(&dbGetCatPtr(cat)->itemData, 6, ieTagged, tvPreviewItem, 4, &five), stOk);
  uint8_t* b = storedPreviewGet(tokenItem(cat, 6), &n);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(take(b, n), "five");
  EXPECT_EQ(storedPreviewSize(tokenItem(cat, 6)), 4u);
}

// Readers of previews take their mark while the memory quota unloads the
// catalog again and again: a reader whose mark came while an unload was
// already under way never reads an index the unload frees.
TEST(storedPreview, ReadsMeanwhileUnloadsNeverFail) {
  dbTestStorage storage;
  const uint32_t cat = catalogWithBlobs({{2, blobKindPreview, std::string(3000, 'a')},
                                         {3, blobKindPreview, std::string(5000, 'b')},
                                         {5, blobKindPreview, std::string(7000, 'c')}});
  ASSERT_EQ(lsLoadCatData(cat, false, false), stOk);
  std::atomic<bool> done{false};
  std::atomic<int> failed{0}, reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      const std::pair<uint32_t, std::string> want[] = {
          {2, std::string(3000, 'a')}, {3, std::string(5000, 'b')}, {5, std::string(7000, 'c')}};
      while (!done)
        for (const auto& [item, bytes] : want) {
          uint32_t n = 0;
          uint8_t* b = storedPreviewGet(tokenItem(cat, item), &n);
          if (!b || take(b, n) != bytes) ++failed;
          ++reads;
        }
    });
  int unloads = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end && failed == 0) {
    if (dbUnloadCatalog(cat, true, false, nullptr) == stOk) ++unloads;
    lsLoadCatData(cat, false, false);
  }
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(failed.load(), 0) << reads.load() << " reads, " << unloads << " unloads";
  EXPECT_GT(unloads, 0);
  EXPECT_EQ(dbCatMarkCounts(cat).preview, 0u);
}

}  // namespace
