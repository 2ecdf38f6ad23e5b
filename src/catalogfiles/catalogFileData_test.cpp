/*
 * Tests how a catalog's items, item data and preview index come into memory on demand through
 * lsLoadCatData, and how saves treat files that changed or are damaged. Nearly every test opens
 * its own dbTestStorage, gets a catalog file from a catalogSpec or from the save code, and lists
 * it so that the header is in memory before the load. Crafted specs are often turned to bytes
 * first and then patched at fixed offsets to make one field wrong. Results are checked in four
 * places: the status code, the listed CatHeader, the captured log or events, and the bytes of the
 * file on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "database/dbSave.h"
#include "catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbHooks.h"
#include "database/dbCatValues.h"
#include "core/conversion.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbRename.h"
#include "database/dbTokenParents.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "dbRecorder.h"
#include "logCapture.h"

namespace {

using cftest::catalogBytes;
using cftest::catalogSpec;
using cftest::entry;
using cftest::openFile;

// The app events posted meanwhile, with the catalog of their token.
class eventRecorder {
 public:
  // The event list is static and outlives the object, so a new recorder empties it first. The
  // callback captures nothing and reaches the list through the static functions, under the same
  // mutex, because events may come from a loading thread.
  eventRecorder() {
    std::lock_guard<std::mutex> g(lock());
    events().clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      std::lock_guard<std::mutex> g(lock());
      // A payload is read as a Token and its id2 is kept as the catalog id. An event without
      // payload is kept with id 0, so it never counts for a catalog with another id.
      events().emplace_back(ev, payload ? static_cast<Token*>(payload)->id2 : 0);
      return 0;
    };
    setShellUpcalls(&s);
  }
  // The callback is taken away for the whole process, so two recorders must not overlap: the end
  // of one would silence the other.
  ~eventRecorder() { setShellUpcalls(nullptr); }
  size_t count(uint32_t ev, uint32_t catId) const {
    std::lock_guard<std::mutex> g(lock());
    size_t n = 0;
    for (const auto& [e, c] : events()) n += e == ev && c == catId;
    return n;
  }

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<uint32_t, uint32_t>>& events() {
    static std::vector<std::pair<uint32_t, uint32_t>> v;
    return v;
  }
};

// Puts the catalog file into the list as the header scan does: its header
// and texts read from the file, under a new id. Reached through entry 41.
uint32_t listed(const std::string& path) {
  openFile f(path, false);
  CatHeader h{};
  FDA texts{};
  strBlock p = strFromFileName(path);
  // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a function
  // that returns one. A failed read is therefore reported, but the listing goes on.
  EXPECT_EQ(loadCatalog(f.fd, p, false, &h, &texts, nullptr, true), stOk);
  memFreeDA(&p);
  // The id is drawn after the read and before the path is added, so that the path text is filed
  // under the id the header is listed with. The tests use the returned id for every later call.
  h.catalogId = dbNextCatalogId();
  h.viaShortcut = 1;
  memChFDA(&texts, h.catalogId, ceShortcutTarget, static_cast<uint32_t>(path.size()), path.data());
  EXPECT_EQ(dbAddCatalog(h, &texts), stOk);
  return h.catalogId;
}

// A crafted catalog as a header scan would have listed it: the header as
// read, no texts but its path.
uint32_t listedCrafted(const std::string& bytes) {
  std::string path = cftest::fileWith(bytes);
  openFile f(path, false);
  CatHeader h{};
  EXPECT_EQ(loadCatHeader(f.fd, false, &h, true, nullptr), stOk);
  return cftest::catalogAt(path, h);
}

// With 0 items only the name and the uuid remain, and tests then push their own records. The flags
// are set to UTF-8 texts alone, so a test that wants another byte order or encoding adds or
// replaces flags before it calls catalogBytes.
catalogSpec sample(uint32_t items, const std::string& name = "Holiday") {
  catalogSpec s;
  s.h.flags = catFlagUtf8Texts;
  cftest::addItems(&s, items);
  s.texts = {{0, ceName, name}, {0, ceUuid, "{0A1B2C3D-0000-1111-2222-333344445555}"}};
  return s;
}

std::string nameOf(uint32_t catId) {
  strBlock s = dbCatText(catId, ceName);
  std::string t = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return t;
}

std::string itemName(uint32_t catId, uint32_t item) {
  CatHeader* h = dbGetCatPtr(catId);
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (!h || memGetFDA(&h->itemData, item, 1, &length, &data) != stOk) return "<none>";
  return std::string(reinterpret_cast<const char*>(data), length);
}

// Overwrites bytes in place and checks no bounds: at plus 4 (plus 8 for the 64-bit one) must not
// pass the end of the string.
void putLE32At(std::string& s, size_t at, uint32_t v) { putLE32(reinterpret_cast<uint8_t*>(s.data()) + at, v); }
void putLE64At(std::string& s, size_t at, uint64_t v) { putLE64(reinterpret_cast<uint8_t*>(s.data()) + at, v); }

TEST(LoadOnDemand, ReadsItemsItemDataAndPreviewsOfBothForms) {
  for (uint32_t form : {catFormat64, catFormat32, catFormat32BE}) {
    dbTestStorage storage;
    eventRecorder events;
    catalogSpec s = sample(3);
    s.form = form;
    // The big-endian form alone does not describe the blocks. Items, item data and texts have a
    // flag each, and all three are set to match the form.
    if (form == catFormat32BE) s.h.flags |= catFlagLegacyItems | catFlagLegacyData | catFlagLegacyTexts;
    {
      // The preview section is made by the real blob writer in a scratch file at offset 0, and its
      // bytes are then read back into the spec. The catalog so holds a valid section with one
      // 5-byte preview for item 2.
      blobWriter w{};
      ASSERT_EQ(blobOpenWriter(&w, true), stOk);
      blobAppend(&w, 2, blobKindPreview, 5, "jpeg!");
      std::string zone = cftest::fileWith("");
      openFile f(zone);
      blobWriteSection(&w, f.fd, 0);
      blobCloseWriter(&w);
      s.blobZone = testenv::readFile(zone);
    }
    const uint32_t catId = listed(cftest::fileWith(catalogBytes(s)));
    // Taken after the listing and before the load, so the difference below is what this load alone
    // added.
    const uint64_t before = dbCatDataBytes();
    ASSERT_EQ(lsLoadCatData(catId, true, true), stOk) << form;
    CatHeader* h = dbGetCatPtr(catId);
    ASSERT_EQ(memCountDA(&h->itemTable), 3u);
    // Index 2 is the third record, whose size is 300, while the name below is asked for by item id
    // 2. Index and id differ by one.
    EXPECT_EQ(static_cast<const itemInfo*>(memAtDA(&h->itemTable, 2))->size, 300u) << form;
    EXPECT_EQ(itemName(catId, 2), "item2") << form;
    uint32_t size = 0;
    EXPECT_EQ(blobFind(&h->blobs, 2, blobKindPreview, nullptr, &size), stOk) << form;
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(events.count(appEventCatalogLoaded, catId), 1u);
    // The byte count grows by 36 for each of the 3 item records, which is 108, plus the bytes used
    // by the item data. The preview index is not part of it.
    EXPECT_EQ(dbCatDataBytes() - before, 3 * 36 + h->itemData.used);
    // The mark that a load is running must be gone afterwards, or later loads and saves would take
    // the catalog for busy.
    EXPECT_EQ(dbCatUseFlags(catId), 0);
    // Loaded already: nothing happens.
    EXPECT_EQ(lsLoadCatData(catId, true, true), stOk);
    EXPECT_EQ(events.count(appEventCatalogLoaded, catId), 1u);
  }
}

// A big-endian catalog saved without its items loaded: the writer copies
// its item blocks as they are, and the file still says so.
TEST(LoadOnDemand, AnUnloadedBigEndianCatalogSavedStaysReadable) {
  // Declared outside the block because the file has to outlive the first storage. The second
  // storage starts empty, so everything checked there comes from the saved file.
  std::string path;
  {
    dbTestStorage storage;
    catalogSpec s = sample(3);
    s.form = catFormat32BE;
    s.h.flags |= catFlagLegacyItems | catFlagLegacyData | catFlagLegacyTexts;
    path = cftest::fileWith(catalogBytes(s));
    const uint32_t catId = listed(path);
    dbGetCatPtr(catId)->fileAccess = catAccessWritable;
    // Only the header is marked as changed. That gives the save something to write while the item
    // table stays unloaded, which is the case under test.
    dbCatMarkChanged(catId, catChangedHeader);
    ASSERT_EQ(dbSaveCatalog(catId, nullptr), stOk);
    // The form in memory has changed with the save, although the item blocks were only copied.
    // From here on the flags, not the form, must tell the byte order of the items.
    EXPECT_EQ(dbGetCatPtr(catId)->format, catFormat32);
  }
  dbTestStorage storage;
  const uint32_t catId = listed(path);
  EXPECT_EQ(nameOf(catId), "Holiday");
  ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);
  CatHeader* h = dbGetCatPtr(catId);
  ASSERT_EQ(memCountDA(&h->itemTable), 3u);
  EXPECT_EQ(static_cast<const itemInfo*>(memAtDA(&h->itemTable, 2))->size, 300u);
  EXPECT_EQ(itemName(catId, 2), "item2");
}

TEST(LoadOnDemand, CatalogsOfTheWriterLoadBackWhole) {
  for (bool form64 : {false, true}) {
    SCOPED_TRACE(form64 ? "64-bit" : "32-bit");
    dbTestStorage storage;
    const uint32_t catId = cftest::savedCatalog(form64, 30, true);
    ASSERT_EQ(dbUnloadCatalog(catId, false, false, nullptr), stOk);
    // Makes sure that the next call really reads the file: with the data still in memory it would
    // return stOk at once and the checks below would prove nothing.
    ASSERT_FALSE(dbCatDataCounts(dbGetCatPtr(catId)));
    ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);
    CatHeader* h = dbGetCatPtr(catId);
    // Asking savedCatalog for 30 pictures gives 31 records, because item 1 comes on top of them.
    // The pictures have ids 2 to 31, and item i lies at index i - 1.
    ASSERT_EQ(memCountDA(&h->itemTable), 31u);
    EXPECT_EQ(h->fileShort, 0);
    for (uint32_t i = 2; i <= 31; ++i) {
      auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i - 1));
      EXPECT_EQ(it->itemId, i);
      EXPECT_EQ(it->size, 100ull * i);
      EXPECT_EQ(it->modified, 29000001 + i);
      EXPECT_EQ(itemName(catId, i), "IMG_" + std::to_string(i) + ".JPG");
      uint8_t* jpeg = nullptr;
      uint32_t size = 0;
      ASSERT_EQ(blobReadKate(&h->blobs, catId, i, &jpeg, &size), stOk);
      // Each preview ends in as many asterisks as its item id, so every one has its own text and a
      // mix-up of offsets or sizes shows. Item 3, for example, ends in "***".
      EXPECT_EQ(cftest::bytesOf(jpeg, size), "preview of IMG_" + std::to_string(i) + ".JPG" + std::string(i, '*'));
      // blobReadKate hands over a buffer that the caller must release with free.
      std::free(jpeg);
    }
  }
}

TEST(LoadOnDemand, ASecondLoadWhileOneRunsGetsMinusOne) {
  dbTestStorage storage;
  const uint32_t catId = listed(cftest::fileWith(catalogBytes(sample(50))));
  // The first load is held inside its read by the log tap, which sees its first line.
  static std::promise<void> entered, release;
  entered = {};
  release = {};
  static std::atomic<bool> holding{true};
  prefsUpcalls p{};
  // Logging level 2 is answered here so that the line the tap waits for gets written; every other
  // preference gets -1.
  p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
  setPrefsUpcalls(&p);
  logSetTap([](const char* line, size_t len) {
    if (holding && std::string_view(line, len).find("loading catalog ID:") != std::string_view::npos) {
      // Cleared before the promise is set, so that a further line with the same text passes
      // through. Setting a promise twice would throw, and a second wait would hold another thread.
      holding = false;
      entered.set_value();
      release.get_future().wait();
    }
  });
  auto first = std::async(std::launch::async, [&] { return lsLoadCatData(catId, true, true); });
  entered.get_future().wait();
  // Runs on the test's own thread while the first load is held. The call must return without
  // waiting, since the first load is released only in the next step and a waiting call would hang
  // the test for good.
  statusCode second = lsLoadCatData(catId, true, true);
  release.set_value();
  EXPECT_EQ(first.get(), stOk);
  EXPECT_EQ(second, stFail);
  // Tap and preferences are removed once the first load has ended, so the eight loads below run
  // unhindered.
  logSetTap(nullptr);
  setPrefsUpcalls(nullptr);
  EXPECT_EQ(memCountDA(&dbGetCatPtr(catId)->itemTable), 50u);

  // Eight threads at once: the table is installed once, every caller ends
  // with the catalog loaded or told that a load runs.
  ASSERT_EQ(dbUnloadCatalog(catId, false, false, nullptr), stOk);
  std::vector<std::future<statusCode>> all;
  // The async policy forces a thread for each call. Without it the library could put the calls off
  // until get() and run them one after another.
  for (int i = 0; i < 8; ++i) all.push_back(std::async(std::launch::async, [&] { return lsLoadCatData(catId, true, true); }));
  for (auto& f : all) {
    statusCode st = f.get();
    EXPECT_TRUE(st == stOk || st == stFail) << st;
  }
  EXPECT_EQ(memCountDA(&dbGetCatPtr(catId)->itemTable), 50u);
  EXPECT_EQ(dbCatUseFlags(catId), 0);
}

// Each row lists a file, rewrites it on disk and then loads it. The header is read again when the
// date is later, or when the sizes differ and nothing was changed in memory. With changes in
// memory and an equal date the old header stays, and its 3 items do not fit a file with 4.
TEST(LoadOnDemand, AFileChangedSinceItsHeaderWasReadIsReadAgain) {
  struct row {
    const char* what;
    uint32_t newModified;  // the rewritten file's modification date (old: 1000)
    uint32_t newItems;
    uint16_t changedHere;
    bool reread;
    statusCode st;
  } rows[] = {
      {"later, other name", 2000, 3, 0, true, stOk},
      {"same date, other item count", 1000, 4, 0, true, stOk},
      // Not read again: the blocks of the header in memory do not fit the file.
      {"same date, other count, changes here", 1000, 4, catChangedTexts, false, stCatDamaged},
      {"later, changes here", 2000, 4, catChangedTexts, true, stOk},
      {"same date and sizes", 1000, 3, 0, false, stOk},
  };
  for (const auto& r : rows) {
    dbTestStorage storage;
    eventRecorder events;
    // "Old name" and "New name" are both 8 bytes long. In the last row the rewritten file
    // therefore has the same block sizes and date, so the change goes unnoticed and the old name
    // stays.
    catalogSpec s = sample(3, "Old name");
    s.h.modified = 1000;
    std::string path = cftest::fileWith(catalogBytes(s));
    const uint32_t catId = listed(path);
    dbCatMarkChanged(catId, r.changedHere);
    catalogSpec later = sample(r.newItems, "New name");
    later.h.modified = r.newModified;
    testenv::writeFile(path, catalogBytes(later));
    ASSERT_EQ(lsLoadCatData(catId, true, true), r.st) << r.what;
    EXPECT_EQ(nameOf(catId), r.reread ? "New name" : "Old name") << r.what;
    EXPECT_EQ(events.count(appEventObjectChanged, catId), r.reread ? 1u : 0u) << r.what;
    CatHeader* h = dbGetCatPtr(catId);
    EXPECT_EQ(h->modified, r.reread ? r.newModified : 1000u) << r.what;
    if (r.reread) {
      EXPECT_EQ(memCountDA(&h->itemTable), r.newItems) << r.what;
      // The path text is added by listed() and is not in the file, so a reread that simply
      // replaced all texts would lose it.
      EXPECT_TRUE(dbCatHasEntry(catId, ceShortcutTarget)) << r.what;  // kept in memory
    }
  }
}

TEST(LoadOnDemand, ItemTablesAndItemDataAreCheckedOnEveryLoad) {
  auto withIds = [](std::vector<uint32_t> ids, bool bigEndian) {
    catalogSpec s = sample(0);
    for (uint32_t id : ids) {
      itemInfo it{};
      it.itemId = id;
      s.items.push_back(it);
    }
    // The flag sets the byte order of the item records apart from the form of the file, so the
    // same ids can be written both ways without changing anything else.
    if (bigEndian) s.h.flags |= catFlagLegacyItems;
    return catalogBytes(s);
  };
  // The copies are made while info35 is still intact; its own patch comes afterwards. Each string
  // then carries exactly one wrong field.
  std::string info35 = catalogBytes(sample(2)), info0 = info35, count40 = info35, overrun = info35, unloadable = info35;
  putLE32At(info35, 92, 35);
  std::string infoHuge = catalogBytes(sample(0));
  putLE32At(infoHuge, 92, 0x56000000);  // no item, but records larger than the file
  putLE32At(info0, 92, 0);
  // The low 32 bits of 2^40 are all zero, so a load that cut the count to 32 bits would see an
  // empty table and accept it.
  putLE64At(count40, 56, uint64_t(1) << 40);
  // The header takes 200 bytes and the two item records 2 * 36 = 72, so the first item data entry
  // begins at 272 and its length lies 4 bytes further on.
  putLE32At(overrun, 200 + 72 + 4, 1000);  // the first item data entry's length
  catalogSpec flagged = sample(2);
  flagged.h.flags |= 0x02000000;
  unloadable = catalogBytes(flagged);
  // The big-endian rows show that a repeated id passes while a falling one is refused. In
  // little-endian tables a falling id is refused too, also when the file has bytes left over at
  // its end.
  struct row {
    const char* what;
    std::string bytes;
    statusCode st;
  } rows[] = {
      {"big-endian ids 1, 2, 2, 5", withIds({1, 2, 2, 5}, true), stOk},
      {"big-endian ids 1, 3, 2", withIds({1, 3, 2}, true), stCatDamaged},
      {"little-endian ids 1, 3, 2", withIds({1, 3, 2}, false), stCatDamaged},
      {"little-endian ids 1, 3, 2, file longer", withIds({1, 3, 2}, false) + "xx", stCatDamaged},
      {"item-info size 35", info35, stCatDamaged},
      {"item-info size 0", info0, stCatDamaged},
      {"item-info size beyond the file", infoHuge, stCatDamaged},
      {"item count 2^40", count40, stCatDamaged},
      {"an item data entry past its block", overrun, stCatDamaged},
      {"flag bits 24 to 27", unloadable, stCatNotLoadable},
  };
  for (const auto& r : rows) {
    dbTestStorage storage;
    logCapture log(1);
    // A loaded catalog beside it, which no failure may unload.
    const uint32_t other = listed(cftest::fileWith(catalogBytes(sample(5))));
    ASSERT_EQ(lsLoadCatData(other, true, true), stOk);
    // Listed from the header alone, because these bytes are broken on purpose and the listing
    // itself must not fail on them. The load is the first to judge the blocks.
    const uint32_t catId = listedCrafted(r.bytes);
    EXPECT_EQ(lsLoadCatData(catId, true, true), r.st) << r.what;
    EXPECT_EQ(dbCatDataCounts(dbGetCatPtr(catId)), r.st == stOk) << r.what;
    EXPECT_EQ(dbCatUseFlags(catId), 0) << r.what;
    EXPECT_TRUE(dbCatDataCounts(dbGetCatPtr(other))) << r.what;
    if (r.st == stCatDamaged) { EXPECT_TRUE(log.has("lsLoadCatData failed: ")) << r.what; }
  }
}

TEST(LoadOnDemand, ItemDataAboveHalfOfTheUsableMemoryIsRefused) {
  dbTestStorage storage;
  logCapture log(1);
  // The limit depends on the machine, so the size is worked out at run time. With 8 GiB usable,
  // the header claims 4 GiB and one byte of item data.
  const uint64_t usable = memTotalMemory();
  catalogSpec s = sample(0);
  std::string bytes = catalogBytes(s);
  putLE64At(bytes, 96, usable / 2 + 1);
  std::string path = cftest::fileWith(bytes);
  // The file is stretched to the size its header claims. Otherwise the load could refuse it as
  // damaged, and the memory limit would not be what is tested.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() + usable / 2 + 1)), 0);  // sparse
  openFile f(path, false);
  CatHeader h{};
  ASSERT_EQ(loadCatHeader(f.fd, false, &h, true, nullptr), stOk);
  const uint32_t catId = cftest::catalogAt(path, h);
  EXPECT_EQ(lsLoadCatData(catId, true, true), stNoMemory);
  EXPECT_TRUE(log.has("loadCatData: catalog not loaded, IN too big!"));
  EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(catId)));
}

TEST(LoadOnDemand, AnUnreadableBlobIndexLeavesTheItemsShown) {
  dbTestStorage storage;
  logCapture log(1);
  catalogSpec s = sample(4);
  s.blobZone = std::string(64, 'z');  // no section
  const uint32_t catId = listed(cftest::fileWith(catalogBytes(s)));
  // Lost previews do not fail the load: callers get stOk, and only the log tells that something
  // was wrong.
  EXPECT_EQ(lsLoadCatData(catId, true, true), stOk);
  EXPECT_EQ(memCountDA(&dbGetCatPtr(catId)->itemTable), 4u);
  EXPECT_TRUE(log.has("catalog BLOBs could not be loaded correctly..."));
  EXPECT_TRUE(log.has("loaded catalog, but with problems... (ID:" + std::to_string(catId)));
  // The code is logged as an unsigned 32-bit number, so -2 appears as 2^32 - 2 = 4294967294.
  EXPECT_TRUE(log.has("/err:4294967294)"));  // -2: no section
}

TEST(LoadOnDemand, TextsAndItemDataWrittenOnAMac) {
  dbTestStorage storage;
  catalogSpec s = sample(0);
  s.form = catFormat32BE;
  s.h.flags = catFlagLegacyItems | catFlagLegacyData | catFlagLegacyTexts;
  itemInfo it{};
  it.itemId = 1;
  s.items.push_back(it);
  // In Mac Roman 0x8E is é, 0x9F is ü and 0x80 is Ä; in Windows-1252 they are 0xE9, 0xFC and 0xC4.
  // A hex escape swallows all hex digits after it, so these literals work only because an l or p
  // follows, or the string ends.
  s.itemData = {{1, 1, "Caf\x8E"}};
  s.texts = {{0, ceName, "M\x9Fller"}, {0, ceComment, "\x80pfel"}};
  const uint32_t catId = listed(cftest::fileWith(catalogBytes(s)));
  // Checked before the load, as the texts are converted when the header is read. The item names
  // are converted only when the item data is loaded.
  EXPECT_EQ(dbCatEntry(catId, ceName), "M\xFCller");  // Windows-1252 as the catalog form
  EXPECT_EQ(dbCatEntry(catId, ceComment), "\xC4pfel");
  ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);
  EXPECT_EQ(itemName(catId, 1), "Caf\xE9");
}

TEST(CatalogTexts, TheEntriesAHeaderScanTakesOver) {
  dbTestStorage storage;
  catalogSpec s = sample(1);
  // The used size is a 16-byte little-endian value: 0x10 0x27 is 0x2710 = 10000. The length is
  // given explicitly because the literal contains zeros, where a plain string would end.
  s.texts.push_back({0, ceUsedSize, std::string("\x10\x27\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)});
  // This name in the file is out of date on purpose. The name under which the file was opened must
  // win, as the check on ceFileName below shows.
  s.texts.push_back({0, ceFileName, "renamed elsewhere.orvisto7"});
  std::string path = cftest::fileWith(catalogBytes(s), "My Catalog.orvisto7");
  openFile f(path, false);
  CatHeader h{};
  FDA texts{};
  strBlock p = strFromFileName(path);
  uint32_t timing[2] = {0, 0};
  ASSERT_EQ(loadCatalog(f.fd, p, true, &h, &texts, timing, false), stOk);
  memFreeDA(&p);
  EXPECT_EQ(h.usedSizeCache, 10000u);
  EXPECT_EQ(h.uuidChecksum, dbUUIDChecksum("{0A1B2C3D-0000-1111-2222-333344445555}"));
  EXPECT_EQ(h.fileAccess, catAccessWritable);
  uint32_t length = 0;
  uint8_t* data = nullptr;
  ASSERT_EQ(memGetFDA(&texts, h.catalogId, ceFileName, &length, &data), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "My Catalog.orvisto7");
  memFreeFDA(&texts);

  // A catalog from a Mac without a name.
  catalogSpec mac = sample(0);
  mac.form = catFormat32;
  mac.h.flags = catFlagLegacyTexts;
  mac.texts = {{0, ceComment, "x"}};
  openFile g(cftest::fileWith(catalogBytes(mac)), false);
  CatHeader m{};
  strBlock none = strFromView(u"mac.hlv");
  // A missing name gives stNotFound, yet the other texts have been read by then. The caller owns
  // them even after this failure and must free them.
  EXPECT_EQ(loadCatalog(g.fd, none, false, &m, &texts, nullptr, true), stNotFound);
  EXPECT_NE(texts.data, nullptr);
  memFreeFDA(&texts);
  memFreeDA(&none);
}

TEST(LoadOnDemand, LegacyCatalogsReportZero) {
  dbTestStorage storage;
  logCapture log(1);
  std::string file(2192 + 60 * 4, '\0');
  auto* b = reinterpret_cast<uint8_t*>(file.data());
  putBE32(b, 1);
  putBE32(b + 1704, 2);
  putBE32(b + 1708, 1);  // records 1 and 2; record 2 has no name
  // Records are 60 bytes long from 2192 on, so record 1 starts at 2252. Its name is a length byte
  // at offset 8 followed by the characters.
  b[2192 + 60 + 8] = 1;
  b[2192 + 60 + 9] = 'a';
  std::string path = cftest::fileWith(file, "old.hlv");
  const uint32_t catId = listed(path);
  EXPECT_EQ(dbGetCatPtr(catId)->format, catFormatOldest);
  // stOk does not mean here that there are items: nothing was loaded. Code that needs the table
  // has to ask dbCatDataCounts as well.
  EXPECT_EQ(lsLoadCatData(catId, true, true), stOk);
  EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(catId)));
  EXPECT_TRUE(log.has("loaded catalog, but with problems... (ID:" + std::to_string(catId)));
  EXPECT_EQ(dbCatUseFlags(catId), 0);
}

}  // namespace

namespace {

TEST(ReplaceCatalog, AReloadThatASaveStartedEndsAfterOneReplacement) {
  for (bool form64 : {false, true}) {
    SCOPED_TRACE(form64 ? "64-bit" : "32-bit");
    dbTestStorage storage;
    logCapture log(2);
    const uint32_t catId = cftest::savedCatalog(form64, 20, false);
    // Loaded, but its table does not hold its item count, and it has changes.
    CatHeader* h = dbGetCatPtr(catId);
    // The save before left 21 records, so 22 makes the table in memory disagree with its header.
    h->itemCount = 22;
    dbCatMarkChanged(catId, catChangedItemData);
    // Another computer saved the file later.
    const std::string path = cftest::pathOf(catId);
    std::string bytes = testenv::readFile(path);
    const uint32_t later = h->modified + 60;
    // The modification date lies at byte 76 in the 64-bit form and at byte 48 in the 32-bit form.
    // Moving it 60 ahead makes the file on disk the newer one.
    putLE32At(bytes, form64 ? 76 : 48, later);
    testenv::writeFile(path, bytes);

    EXPECT_EQ(dbSaveCatalog(catId, nullptr), stCatChangedOnDisk);
    // Saves begun: the test's first one and this one.
    EXPECT_EQ(log.count("saving catalog") - log.count("saving catalog completed"), 2u);
    EXPECT_EQ(log.count("ls: rlc - catalog reloaded and replaced"), 1u);
    EXPECT_TRUE(log.has("unsaved changes dropped for the newer file"));
    // Fetched anew, since the reload has replaced the catalog and the earlier pointer may no
    // longer hold.
    h = dbGetCatPtr(catId);
    EXPECT_EQ(h->modified, later);
    EXPECT_EQ(h->itemCount, 21u);
    EXPECT_EQ(h->changedFlags, 0);
    EXPECT_EQ(dbCatUseFlags(catId), 0);
    EXPECT_FALSE(dbCatDataCounts(h));
    EXPECT_EQ(testenv::readFile(path), bytes);  // the newer file stays as it is
  }
}



// An item geotagged without other metadata: the record and the metadata
// flag go through a save by the writer and a load of the file.
TEST(LoadOnDemand, AGpsRecordSurvivesSaveAndLoad) {
  dbTestStorage storage;
  const uint32_t catId = cftest::savedCatalog(true, 3, false);
  std::string exif(60, '\0');
  exif[48] = 0x01;  // the GPS group is present
  const Token item = tokenItem(catId, 3);
  EXPECT_FALSE(dbItemIsType(catId, 3, attrGps));
  ASSERT_EQ(dbSetItemGps(item, ieExif, reinterpret_cast<const uint8_t*>(exif.data()),
                         static_cast<uint32_t>(exif.size())),
            stOk);
  // Two blocks are touched: the GPS record goes into the item data, and the flag that dbItemIsType
  // reads goes into the item record. If only one were marked, a save could leave the other behind.
  EXPECT_EQ(dbCatChangedFlags(catId), catChangedItems | catChangedItemData);
  EXPECT_TRUE(dbItemIsType(catId, 3, attrGps));
  ASSERT_EQ(dbSaveCatalog(catId, nullptr), stOk);
  // Drops the data in memory, so the checks that follow see what the file holds.
  ASSERT_EQ(dbUnloadCatalog(catId, false, false, nullptr), stOk);
  ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);
  EXPECT_TRUE(dbItemIsType(catId, 3, attrGps));
  EXPECT_FALSE(dbItemIsType(catId, 2, attrGps));
  EXPECT_EQ(dbSetItemGps(tokenAlbum(1, 2), ieExif, nullptr, 0), stFail);
  EXPECT_EQ(dbSetItemGps(tokenItem(999, 3), ieExif, nullptr, 0), stNotFound);
}

// The BLOB section as the database reaches it: the index loaded on demand,
// the tests, and the overwrite of a preview in the file, never during a save.
TEST(LoadOnDemand, PreviewsThroughTheDatabase) {
  dbTestStorage storage;
  dbRecorder recorder;
  blobRegisterHooks();
  const uint32_t catId = cftest::savedCatalog(true, 4, true);
  CatHeader* h = dbGetCatPtr(catId);
  blobInit(&h->blobs);  // as after a load that left the index out
  const std::string preview3 = "preview of IMG_3.JPG***";
  uint32_t size = 0;
  ASSERT_TRUE(dbReadBlob(catId, 3, blobKindPreview, &size));
  EXPECT_EQ(size, preview3.size());
  EXPECT_FALSE(dbReadBlob(catId, 3, blobKindAudio, &size));
  EXPECT_FALSE(dbReadBlob(dbNoCatalog, 3, blobKindPreview, &size));
  EXPECT_EQ(dbCatLastBlobItem(catId), 5u);
  EXPECT_EQ(dbCatLastPreviewItem(catId, nullptr), stNotFound);  // no item carries the flag

  // Item 2 shows the preview of item 3.
  const uint32_t three = 3;
  // Written straight into the item data and not through a database call, so no change is marked.
  // The last check of this test, that no changes are pending, depends on that.
  ASSERT_EQ(memSetFDATLV(&h->itemData, 2, ieTagged, tvPreviewItem, 4, &three), stOk);
  size = 0;
  EXPECT_TRUE(dbItemHasBlob(catId, 2, blobKindPreview, &size, false));
  EXPECT_EQ(size, preview3.size());

  const std::string file = cftest::pathOf(catId);
  std::string before, after;
  ASSERT_EQ(testenv::run({"md5sum", file}, &before), 0);
  // One byte more than the 23 the stored preview takes. An overwrite in place has only the old
  // room, so it must be refused and not run into what follows.
  const std::string longer(preview3.size() + 1, 'L');
  EXPECT_EQ(dbWriteItemBlob(catId, 3, static_cast<uint32_t>(longer.size()), longer.data(), blobTargetItem), stFail);
  dbCatSetUse(catId, true, catUseSaving);  // a save runs
  EXPECT_EQ(dbWriteItemBlob(catId, 3, 3, "new", blobTargetItem), stFail);
  dbCatSetUse(catId, false, catUseSaving);
  ASSERT_EQ(testenv::run({"md5sum", file}, &after), 0);
  EXPECT_EQ(before, after);
  EXPECT_TRUE(recorder.events().empty());

  // Item 2 only points to a preview, so this target sends the write to item 3. The preview read
  // back and the recorded event both name item 3.
  ASSERT_EQ(dbWriteItemBlob(catId, 2, 3, "new", blobTargetPreviewItem), stOk);
  uint8_t* jpeg = nullptr;
  ASSERT_EQ(blobReadKate(&h->blobs, catId, 3, &jpeg, &size), stOk);
  // The stored size stays 23: the 3 new bytes are followed by 20 zeros, so nothing of the longer
  // old preview remains.
  EXPECT_EQ(cftest::bytesOf(jpeg, size), "new" + std::string(preview3.size() - 3, '\0'));
  std::free(jpeg);
  EXPECT_EQ(h->modifiedBy, cnvOwnVersionStamp);
  ASSERT_EQ(recorder.events().size(), 1u);
  EXPECT_EQ(recorder.events()[0].token.id3, 3u);
  // The overwrite went directly into the file, so no save is left to do.
  EXPECT_EQ(dbCatChangedFlags(catId), 0);
}

// The copies kept of a damaged catalog file beside it.
std::vector<std::string> keptCopies(const std::string& path) {
  std::vector<std::string> out;
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::string prefix = path.substr(path.rfind('/') + 1) + ".damaged-";
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() == prefix.size() + 8) out.push_back(e.path().string());
  }
  return out;
}

TEST(LoadOnDemand, StructuralDamageIsRefusedAndNeverWrittenBack) {
  struct row {
    const char* what;
    // The damage lambdas capture nothing and so convert to plain function pointers. Each changes a
    // good three-item spec in one respect, and the line is the reason the log must give for it.
    void (*damage)(catalogSpec*);
    const char* line;
  } rows[] = {
      {"item id 0", [](catalogSpec* s) { s->items[0].itemId = 0; }, "(item id 0)"},
      {"a parent not in the table", [](catalogSpec* s) { s->items[2].parentId = 77; },
       "(parent not in the item table)"},
      {"item data of no item", [](catalogSpec* s) { s->itemData.push_back({99, 1, "orphan"}); },
       "(item data without its item)"},
      {"an item of 2^63 bytes", [](catalogSpec* s) { s->items[1].size = uint64_t(1) << 63; },
       "(item size beyond 2^63)"},
      {"a file as an item's parent", [](catalogSpec* s) { s->items[2].parentId = 1; }, "(parent is not a folder)"},
      {"a folder its own parent",
       [](catalogSpec* s) {
         // The folder flag is set as well, since an item whose parent is a plain file is refused
         // for that reason and the cycle would not be reached.
         s->items[1].flags = itemFlagFolder;
         s->items[1].parentId = 2;
       },
       "(parents in a cycle)"},
      {"two folders each other's parent, a file below them",
       [](catalogSpec* s) {
         // Items 1 and 2 are each other's parent, and item 3 hangs below them without being part
         // of the ring. Following parents from item 3 never reaches the top.
         s->items[0].flags = s->items[1].flags = itemFlagFolder;
         s->items[0].parentId = 2;
         s->items[1].parentId = 1;
         s->items[2].parentId = 2;
       },
       "(parents in a cycle)"},
  };
  for (const auto& r : rows) {
    dbTestStorage storage;
    logCapture log(1);
    catalogSpec s = sample(3);
    r.damage(&s);
    const std::string path = cftest::fileWith(catalogBytes(s));
    const std::string before = testenv::readFile(path);
    const uint32_t catId = listed(path);
    EXPECT_EQ(lsLoadCatData(catId, true, true), stCatDamaged) << r.what;
    EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(catId))) << r.what;
    EXPECT_TRUE(log.has(std::string("loadCatData: catalog damaged, not loaded ") + r.line)) << r.what;
    EXPECT_TRUE(log.has(path)) << r.what;
    // An edit of its texts saves the header and texts only: the damaged blocks stay as they were.
    dbSaveAllChanged();
    EXPECT_EQ(testenv::readFile(path), before) << r.what;
    EXPECT_EQ(dbCatUseFlags(catId), 0) << r.what;
  }
}

// The trees a scan makes load: files in a folder chain, the members of an
// archive file below it.
TEST(LoadOnDemand, FolderChainsAndArchiveMembersAreNoDamage) {
  dbTestStorage storage;
  catalogSpec s = sample(5);
  // Item 2 lies in folder 1, items 3 and 5 lie in folder 2, and item 4 lies inside item 3.
  s.items[0].flags = s.items[1].flags = itemFlagFolder;
  s.items[1].parentId = 1;
  s.items[2].parentId = 2;
  // Item 3 is no folder, but the archive flag lets it be a parent. Without it this tree would
  // match the refused case of a file as a parent.
  s.items[2].flags = itemFlagArchive | 1;
  s.items[3].parentId = 3;
  s.items[3].flags = itemFlagInArchive;
  s.items[4].parentId = 2;
  const uint32_t catId = listed(cftest::fileWith(catalogBytes(s)));
  EXPECT_EQ(lsLoadCatData(catId, true, true), stOk);
  EXPECT_TRUE(dbCatDataCounts(dbGetCatPtr(catId)));
}

// A preview section of 2^63 bytes and more in the header in memory (as a
// quick launch cache may hold it) is held against the file without
// overflowing: the room the file leaves for the item table is 0, not a
// wrapped number. (Other sizes than the file's have the header read again.)
TEST(LoadOnDemand, BlockSizesOf2To63AreHeldAgainstTheFile) {
  struct row {
    const char* what;
    uint64_t blobZone;
    statusCode st;
  } rows[] = {
      {"previews of 2^63 bytes", uint64_t(1) << 63, stOk},
      {"previews of 2^64 - 1 bytes", UINT64_MAX, stCatDamaged},
  };
  for (const auto& r : rows) {
    dbTestStorage storage;
    logCapture log(1);
    const uint32_t catId = listed(cftest::fileWith(catalogBytes(sample(3))));
    CatHeader* h = dbGetCatPtr(catId);
    // Only the header in memory is altered, after the listing; the file keeps its true sizes.
    h->blobZoneSize = r.blobZone;
    EXPECT_EQ(lsLoadCatData(catId, true, true), r.st) << r.what;
    for (const std::string& line : log.all()) {
      if (line.find("loadCatData: itemInfoSizeMismatch") != std::string::npos) {
        // The first number is the room left for the item table, which must be held at 0. The
        // second is what the table needs: 3 records of 36 bytes, 108.
        EXPECT_NE(line.find(" : 0 : 108 ;"), std::string::npos) << r.what << ": " << line;
      }
    }
    // The loop above checks nothing if no such line was logged, so the line itself is required
    // here.
    EXPECT_TRUE(log.has("loadCatData: itemInfoSizeMismatch")) << r.what;
  }
}

// A catalog whose damaged original cannot be kept (a folder holds the
// copy's name) is not written without its previews: the save fails and the
// file stays as it was.
TEST(LoadOnDemand, ASaveThatCannotKeepTheOriginalLeavesTheFile) {
  dbTestStorage storage;
  blobRegisterHooks();
  logCapture log(1);
  catalogSpec s = sample(4);
  s.blobZone = std::string(64, 'z');
  const std::string path = cftest::fileWith(catalogBytes(s));
  const std::string original = testenv::readFile(path);
  // A folder under the name the copy would get makes keeping the file impossible. The name is
  // built from the present day, as the names of the copies are.
  std::filesystem::create_directory(path + ".damaged-" + strRwTimeUtf8(cnvNowRwTime(true), cnvDateDigitsYmd));
  const uint32_t catId = listed(path);
  dbGetCatPtr(catId)->fileAccess = catAccessWritable;
  ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);
  strBlock edited = strFromView(u"edited");
  ASSERT_EQ(dbRenameItemFile(dbCatToken(catId), ceComment, edited, true), stOk);
  memFreeDA(&edited);
  // The failure code itself is left open. What counts is that the save does not report success,
  // the file keeps its bytes and the edit stays pending.
  EXPECT_NE(dbSaveCatalog(catId, nullptr), stOk);
  EXPECT_TRUE(log.has("damaged catalog could not be kept: "));
  EXPECT_EQ(testenv::readFile(path), original);
  EXPECT_NE(dbCatChangedFlags(catId), 0);  // the edit waits for a save that can keep it
}

TEST(LoadOnDemand, CountsThatCannotBeTheRecordsAreMendedWithTheOriginalKept) {
  dbTestStorage storage;
  logCapture log(1);
  catalogSpec s = sample(4);
  s.items[3].flags |= itemFlagFolder;
  // The counts add up to 17 + 34 = 51 for 4 records. With item 4 made a folder, counting the
  // records gives 3 files and 1 folder.
  s.h.fileCount = 0x11;  // 0x11 + 0x22 is not the 4 records
  s.h.folderCount = 0x22;
  const std::string path = cftest::fileWith(catalogBytes(s));
  const std::string original = testenv::readFile(path);
  const uint32_t catId = listed(path);
  dbGetCatPtr(catId)->fileAccess = catAccessWritable;
  ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);
  EXPECT_EQ(dbGetCatPtr(catId)->fileCount, 3u);
  EXPECT_EQ(dbGetCatPtr(catId)->folderCount, 1u);
  EXPECT_TRUE(log.has("loadCatData: file and folder counts mended from the item records: "));
  const std::vector<std::string> kept = keptCopies(path);
  // The copy exists right after the load, before a save has touched the file.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testenv::readFile(kept[0]), original);
  EXPECT_TRUE(log.has("damaged catalog kept (counts): " + kept[0]));
  ASSERT_EQ(dbSaveCatalog(catId, nullptr), stOk);
  EXPECT_NE(testenv::readFile(path), original);
  EXPECT_EQ(testenv::readFile(kept[0]), original);  // never overwritten

  // An original that cannot be kept (a folder holds the copy's name) is not mended over.
  const std::string blocked = cftest::fileWith(catalogBytes(s));
  std::filesystem::create_directory(blocked + ".damaged-" + strRwTimeUtf8(cnvNowRwTime(true), cnvDateDigitsYmd));
  const uint32_t kept2 = listed(blocked);
  dbGetCatPtr(kept2)->fileAccess = catAccessWritable;
  ASSERT_EQ(lsLoadCatData(kept2, true, true), stOk);
  // Without a kept copy the wrong counts stay in memory and no change is marked, so no later save
  // is prompted by the mending. The load succeeds all the same.
  EXPECT_EQ(dbGetCatPtr(kept2)->fileCount, 0x11u);
  EXPECT_EQ(dbCatChangedFlags(kept2), 0);
  EXPECT_TRUE(log.has("damaged catalog could not be kept: "));

  // Counts that add up to the records are the scan's own and stay.
  catalogSpec fine = sample(4);
  // Only the sum is tested: 1 + 3 = 4 matches the records and is kept, although at least three of
  // the sample's items are plain files.
  fine.h.fileCount = 1;
  fine.h.folderCount = 3;
  const uint32_t other = listed(cftest::fileWith(catalogBytes(fine)));
  ASSERT_EQ(lsLoadCatData(other, true, true), stOk);
  EXPECT_EQ(dbGetCatPtr(other)->fileCount, 1u);
  EXPECT_EQ(dbCatChangedFlags(other), 0);
}

TEST(LoadOnDemand, ACatalogWithDamagedPreviewsIsSavedWithoutThem) {
  dbTestStorage storage;
  blobRegisterHooks();
  logCapture log(1);
  catalogSpec s = sample(4);
  s.blobZone = std::string(64, 'z');  // no section
  const std::string path = cftest::fileWith(catalogBytes(s));
  const std::string original = testenv::readFile(path);
  const uint32_t catId = listed(path);
  dbGetCatPtr(catId)->fileAccess = catAccessWritable;
  ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);  // with problems
  strBlock edited = strFromView(u"edited");
  // The status is held back until the string is freed, because a failed ASSERT leaves the function
  // at once and would skip the release.
  const statusCode renamed = dbRenameItemFile(dbCatToken(catId), ceComment, edited, true);
  memFreeDA(&edited);
  ASSERT_EQ(renamed, stOk);
  ASSERT_EQ(dbSaveCatalog(catId, nullptr), stOk);
  EXPECT_TRUE(log.has("damaged previews left out: "));
  const std::vector<std::string> kept = keptCopies(path);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testenv::readFile(kept[0]), original);

  // The saved file loads whole, with the edit and without a preview section.
  dbUnloadCatalog(catId, false, true, nullptr);
  // The file gets a new id and its header is read afresh, so the checks below see the saved file
  // and not what the first listing had in memory.
  const uint32_t again = listed(path);
  ASSERT_EQ(lsLoadCatData(again, true, true), stOk);
  EXPECT_EQ(dbGetCatPtr(again)->blobZoneSize, 0u);
  EXPECT_EQ(memCountDA(&dbGetCatPtr(again)->itemTable), 4u);
  strBlock comment = dbCatText(again, ceComment);
  EXPECT_EQ(strViewToUtf8(strView(comment)), "edited");
  memFreeDA(&comment);
}

}  // namespace
