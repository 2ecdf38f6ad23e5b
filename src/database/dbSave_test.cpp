#include "database/dbSave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "core/upcalls.h"
#include "database/dbCatFile.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbBlobs.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "testEnv.h"

namespace {

std::vector<std::pair<uint32_t, std::pair<Token, int64_t>>> g_events;

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useRoot(testenv::freshDir("catalogs"));
    optSetBool(prfWriteExtendedCatalogs, 0);
    dbtestblobs::install();
    g_events.clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t value) -> uint16_t {
      if (payload) g_events.push_back({ev, {*static_cast<Token*>(payload), value}});
      return 0;
    };
    setShellUpcalls(&s);
  }
  // The root catalog folder, where catalogs without a file get theirs.
  void useRoot(const std::string& folder) {
    root_ = folder;
    dbTestRootFolder(root_);
  }
  void TearDown() override {
    dbSaveInjectFailure(0, stOk);
    dbSaveBetweenPieces(nullptr);
    setShellUpcalls(nullptr);
    dbSetBlobHooks(nullptr);
    optReleaseRecord();
  }

  // A new catalog (never saved) with distinct header fields; with items, a
  // folder holding `files` files, each with a name, and texts.
  uint32_t catalog(uint32_t files, bool texts = true) {
    CatHeader h = dbTestNewHeader();
    h.fileCount = files;
    h.folderCount = files ? 1 : 0;
    const uint32_t id = texts ? dbTestAdd(h, {{ceName, "Holiday"}, {ceComment, "Caf\xC3\xA9"}, {ceUuid, "{A-B}"}})
                              : dbTestAdd(h);
    if (files) {
      CatHeader* c = dbGetCatPtr(id);
      memInitDA(&c->itemTable, sizeof(itemInfo), files + 1, true);
      memInitFDA(&c->itemData, 64, false);
      const itemInfo folder{1, 0, files * 100ull, itemFlagFolder, files, 0, 0, 0};
      memAppendDA(&c->itemTable, &folder);
      memAFDae(&c->itemData, 1, ieName, 6, "folder");
      for (uint32_t i = 2; i <= files + 1; ++i) {
        const itemInfo f{i, 1, 100, 0, 0x2E4A5047, 0, 29000000 + i, 29000001 + i};
        memAppendDA(&c->itemTable, &f);
        const std::string name = "IMG_" + std::to_string(i) + ".JPG";
        memAFDae(&c->itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
      }
      c->itemCount = files + 1;
    }
    return id;
  }

  std::string path(uint32_t id) { return dbTestUtf8(dbCatFilePath(id)); }

  // What the second reader makes of the file; the test fails when it refuses it.
  // Each of `entries` ("ID:TYPE") asked for comes as "entry.ID.TYPE", its data in hex.
  std::map<std::string, std::string> read(const std::string& file, const std::vector<std::string>& entries = {}) {
    std::string out;
    std::vector<std::string> argv{ORV_PYTHON, ORV_CATALOG_READER, file};
    argv.insert(argv.end(), entries.begin(), entries.end());
    const int rc = testenv::run(argv, &out);
    EXPECT_EQ(rc, 0) << out;
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
  }

  static uint64_t num(const std::map<std::string, std::string>& f, const char* key) {
    auto it = f.find(key);
    return it == f.end() ? ~0ull : std::stoull(it->second);
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    std::vector<pf::folderEntry> entries;
    pf::listFolder(root_.c_str(), &entries);
    for (const auto& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  dbTestStorage storage_;
  std::string root_;
};

// The second reader accepts every file the writer makes and reads every
// header field and block place back.
TEST_F(SaveTest, BothFormsReadBackByTheSecondReader) {
  struct row {
    const char* what;
    bool form64;
    uint32_t files;
    bool texts, previews;
  };
  const row rows[] = {
      {"32-bit, empty", false, 0, false, false}, {"32-bit, items and texts", false, 40, true, false},
      {"32-bit, previews", false, 5, true, true}, {"64-bit, empty", true, 0, false, false},
      {"64-bit, items and texts", true, 40, true, false}, {"64-bit, previews", true, 5, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    useRoot(testenv::freshDir("forms"));
    optSetBool(prfWriteExtendedCatalogs, r.form64);
    const uint32_t id = catalog(r.files, r.texts);
    blobWriter w;
    for (uint32_t i = 0; r.previews && i < 3; ++i) w.blobs.emplace_back(i + 2, 0x6B617465, std::string(100 + i, 'p'));
    ASSERT_EQ(dbSaveCatalog(id, r.previews ? &w : nullptr), stOk);
    CatHeader* h = dbGetCatPtr(id);
    EXPECT_EQ(h->format, r.form64 ? catFormat64 : catFormat32);
    EXPECT_EQ(h->headerSize, r.form64 ? 200u : 144u);
    EXPECT_EQ(h->changedFlags, 0);
    const std::string file = path(id);
    const std::string name = std::string(r.texts ? "Holiday" : "New Catalog") + (r.form64 ? ".orvisto7" : ".hlv");
    EXPECT_EQ(file.substr(file.rfind('/') + 1), name);

    auto f = read(file);
    catBlocks b{};
    ASSERT_TRUE(dbCatBlocks(*h, &b));
    const std::pair<const char*, uint64_t> expect[] = {
        {"format", h->format},           {"headerSize", h->headerSize},   {"fileCount", h->fileCount},
        {"folderCount", h->folderCount}, {"capacity", h->capacity},       {"freeBytes", h->freeBytes},
        {"itemCount", r.files ? r.files + 1u : 0u},                       {"created", h->created},
        {"modified", h->modified},       {"volumeCreated", h->volumeCreated},
        {"volumeModified", h->volumeModified},                            {"mediumKind", 27},
        {"fileSystem", 16},              {"ceSize", h->ceSize},           {"itemInfoSize", 36},
        {"inSize", h->inSize},           {"blobZoneSize", h->blobZoneSize}, {"createdBy", 0x57060000},
        {"modifiedBy", 0x57070807},      {"catOptions", 1u | 1u << 29},   {"fileWord2", 0xA1B2C3D4},
        {"fileWord3", 0x0BADF00D},       {"itemBlock", b.items},          {"itemDataBlock", b.itemData},
        {"blobSection", b.blobs},        {"textBlock", b.texts},          {"fileSize", b.end},
        {"blobs", r.previews ? 3u : 0u}, {"folderRecords", r.files ? 1u : 0u},
    };
    for (const auto& [key, value] : expect) EXPECT_EQ(num(f, key), value) << key;
    EXPECT_EQ(h->catFileSize, b.end);
    EXPECT_EQ(h->blobZoneOffset, b.blobs);
    EXPECT_EQ(f["fileName"], name);
    EXPECT_EQ(num(f, "flags"), r.form64 ? (h->flags & catFlagsKept64) | catFlagUtf8Texts : h->flags);
    EXPECT_EQ(num(f, "updated"), r.form64 ? 30000004u : ~0ull);  // only the 64-bit form keeps them
    EXPECT_EQ(num(f, "itemEntries"), r.files ? r.files + 1 : 0);
    if (r.previews) {
      EXPECT_EQ(h->blobZoneSize, 16436u + 36 + 303);
    }

    // The header block read back keeps every field it holds.
    std::string bytes = testenv::readFile(file);
    CatHeader back = dbTestHeader(1);
    ASSERT_EQ(dbParseHeaderBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back), stOk);
    EXPECT_EQ(back.format, h->format);
    EXPECT_EQ(back.itemCount, h->itemCount);
    EXPECT_EQ(back.capacity, h->capacity);
    EXPECT_EQ(back.modified, h->modified);
    EXPECT_EQ(back.inSize, h->inSize);
    EXPECT_EQ(back.ceSize, h->ceSize);
    EXPECT_EQ(back.blobZoneSize, h->blobZoneSize);
    EXPECT_EQ(back.fileWord3, h->fileWord3);
    EXPECT_EQ(back.modifiedBy, 0x57070807u);
    EXPECT_EQ(back.updated, r.form64 ? h->updated : 0u);
    EXPECT_EQ(back.updatedBy, r.form64 ? h->updatedBy : 0u);
    EXPECT_EQ(back.flags & ~catFlagUtf8Texts, r.form64 ? h->flags & catFlagsKept64 & ~catFlagUtf8Texts : h->flags & ~catFlagUtf8Texts);
  }
}

std::string digest(const std::string& file) {
  std::string out;
  testenv::run({"md5sum", file}, &out);
  return out.substr(0, 32);
}

TEST_F(SaveTest, NothingChangedBusyAndRefusals) {
  logCapture log;
  const uint32_t id = catalog(3);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  const std::string file = path(id), before = digest(file);
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);  // nothing to save
  EXPECT_EQ(digest(file), before);

  struct row {
    const char* what;
    uint16_t use;
    uint16_t access;
    uint32_t revision;
    statusCode result;
  };
  const row rows[] = {{"a save running", catUseSaving, 4, 2, stCatBusy},
                      {"being imported", catUseImport, 4, 2, stCatBusy},
                      {"not writable", 0, catAccessReadOnly, 2, stAccessDenied},
                      {"a newer revision", 0, 4, 3, stCatCannotSave}};
  CatHeader* h = dbGetCatPtr(id);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    h->useFlags = r.use;
    h->fileAccess = r.access;
    h->formatRevision = r.revision;
    h->changedFlags = catChangedHeader;
    EXPECT_EQ(dbSaveCatalog(id, nullptr), r.result);
    EXPECT_EQ(digest(file), before);
    EXPECT_EQ(h->useFlags, r.use);  // a refused save leaves the marks as they were
  }
  h->useFlags = 0, h->fileAccess = 4, h->formatRevision = 2;
  EXPECT_EQ(dbsc(999, nullptr), stCatBusy);
  h->format = catFormatOldest;
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stFail);
  EXPECT_EQ(dbsc(id, nullptr), stCatCannotSave);
  h->format = catFormat32;

  // A file without a write bit is refused and marked read-only.
  ::chmod(file.c_str(), 0444);
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stAccessDenied);
  EXPECT_EQ(h->fileAccess, catAccessReadOnly);
  EXPECT_EQ(digest(file), before);
  ::chmod(file.c_str(), 0644);
}

TEST_F(SaveTest, AFormChangeRenamesTheFile) {
  const uint32_t id = catalog(4);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  EXPECT_EQ(files(), std::vector<std::string>{"Holiday.hlv"});
  dbCatMarkChanged(id, catChangedHeader);
  ASSERT_EQ(dbsc64(id, nullptr), stOk);
  EXPECT_EQ(files(), std::vector<std::string>{"Holiday.orvisto7"});
  EXPECT_EQ(dbGetCatPtr(id)->format, catFormat64);
  auto f = read(path(id));
  EXPECT_EQ(num(f, "headerSize"), 200u);
  EXPECT_EQ(f["fileName"], "Holiday.orvisto7");
  dbCatMarkChanged(id, catChangedHeader);
  ASSERT_EQ(dbsc(id, nullptr), stOk);
  EXPECT_EQ(files(), std::vector<std::string>{"Holiday.hlv"});
  EXPECT_EQ(num(read(path(id)), "headerSize"), 144u);
  // A name taken is numbered.
  const uint32_t twin = catalog(0);
  ASSERT_EQ(dbSaveCatalog(twin, nullptr), stOk);
  EXPECT_EQ(files(), (std::vector<std::string>{"Holiday.hlv", "Holiday1.hlv"}));
}

TEST_F(SaveTest, A32BitCatalogReaching4GiBIsRefused) {
  logCapture log;
  const uint32_t id = catalog(2);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  const std::string file = path(id);
  // Previews up to 4 GiB, as the header says; the file itself sparse.
  CatHeader* h = dbGetCatPtr(id);
  ASSERT_EQ(::truncate(file.c_str(), 0x100000000ll), 0);
  struct stat before {};
  ::stat(file.c_str(), &before);
  h->blobZoneSize = 0x100000000ull - h->catFileSize;
  dbCatMarkChanged(id, catChangedHeader);
  EXPECT_EQ(dbsc(id, nullptr), stCatCannotSave);
  EXPECT_TRUE(log.has("dbsc: catalog can not be saved in 32bit!"));
  struct stat after {};
  ::stat(file.c_str(), &after);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(SaveTest, A32BitSaveCountsTheHandedInPreviews) {
  logCapture log;
  const uint32_t id = catalog(2);
  // Two previews of 2 GiB each: the section alone passes 4 GiB (made as written,
  // never held).
  blobWriter w;
  w.madeCount = 2;
  w.madeSize = 0x80000000u;
  w.noLimit = true;
  static dbBlobHooks hooks;
  hooks = dbBlobs();
  hooks.writeSection = [](blobWriter*, pf::fileHandle, uint64_t) -> statusCode { return stDiskFull; };  // never 4 GiB
  dbSetBlobHooks(&hooks);
  EXPECT_EQ(dbsc(id, &w), stCatCannotSave);
  EXPECT_TRUE(log.has("dbsc: catalog can not be saved in 32bit!"));
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(dbCatChangedFlags(id), catChangedNew);
}

// A new catalog's file name taken by another file while the first save
// writes: the catalog gets the next free name and keeps it, and the other
// file is never touched.
TEST_F(SaveTest, ANameTakenDuringTheFirstSaveIsLeftAlone) {
  const uint32_t id = catalog(3);
  static std::string intruder;
  intruder = root_ + "/Holiday.hlv";
  static dbBlobHooks hooks;
  static statusCode (*inner)(blobWriter*, pf::fileHandle, uint64_t);
  hooks = dbBlobs();
  inner = hooks.writeSection;
  hooks.writeSection = [](blobWriter* w, pf::fileHandle fd, uint64_t at) -> statusCode {
    testenv::writeFile(intruder, "another catalog");
    return inner(w, fd, at);
  };
  dbSetBlobHooks(&hooks);
  blobWriter w;
  w.blobs.emplace_back(2, 0x6B617465, "jpeg");
  ASSERT_EQ(dbSaveCatalog(id, &w), stOk);
  EXPECT_EQ(path(id), root_ + "/Holiday1.hlv");
  EXPECT_EQ(num(read(path(id)), "itemCount"), 4u);
  dbtestblobs::install();
  dbCatMarkChanged(id, catChangedItems);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  EXPECT_EQ(testenv::readFile(intruder), "another catalog");
  EXPECT_EQ(files(), (std::vector<std::string>{"Holiday.hlv", "Holiday1.hlv"}));
}

// A first save that fails at any step leaves the catalog new: no name, no
// file, still writable; the next save makes its file.
TEST_F(SaveTest, AFailedFirstSaveIsTriedAgain) {
  for (uint32_t step : {saveStepFile, saveStepTexts, saveStepItems, saveStepTextBlock, saveStepHeader, saveStepCommit}) {
    SCOPED_TRACE(step);
    const uint32_t id = catalog(3);
    dbSaveInjectFailure(step, stDiskFull);
    EXPECT_EQ(dbSaveCatalog(id, nullptr), stDiskFull);
    dbSaveInjectFailure(0, stOk);
    EXPECT_EQ(dbTestUtf8(dbCatText(id, ceFileName)), "");
    EXPECT_TRUE(files().empty());
    EXPECT_NE(dbGetCatPtr(id)->fileAccess, catAccessReadOnly);
    ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
    EXPECT_EQ(files(), std::vector<std::string>{"Holiday.hlv"});
    EXPECT_EQ(num(read(path(id)), "itemCount"), 4u);
    ::unlink(path(id).c_str());
  }
}

TEST_F(SaveTest, HeaderOnlySaveWritesTheHeaderInPlace) {
  const uint32_t id = catalog(20);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  const std::string file = path(id), before = testenv::readFile(file);
  struct stat was {};
  ::stat(file.c_str(), &was);
  ASSERT_EQ(dbSetCatKind(id, 4), stOk);
  EXPECT_EQ(dbCatChangedFlags(id), catChangedHeader);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  const std::string after = testenv::readFile(file);
  ASSERT_EQ(after.size(), before.size());
  size_t lastDiffer = 0;
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) lastDiffer = i;
  EXPECT_LT(lastDiffer, size_t{144});
  struct stat is {};
  ::stat(file.c_str(), &is);
  EXPECT_EQ(is.st_ino, was.st_ino);  // the same file, written in place
  EXPECT_EQ(num(read(file), "mediumKind"), 4u);
}

TEST_F(SaveTest, AFullSaveLeavesNothingOfTheOldFile) {
  const uint32_t id = catalog(200);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  const std::string file = path(id);
  const auto oldSize = testenv::readFile(file).size();
  CatHeader* h = dbGetCatPtr(id);
  h->itemTable.count = 3;  // most items gone
  memTruncateFDA(&h->itemData, 2);
  dbCatMarkChanged(id, catChangedItems);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  auto f = read(file);
  EXPECT_LT(num(f, "fileSize"), oldSize);
  EXPECT_EQ(num(f, "itemCount"), 3u);
  EXPECT_EQ(num(f, "itemEntries"), 3u);
  EXPECT_EQ(h->itemCount, 3u);
  EXPECT_EQ(std::vector<std::string>{"Holiday.hlv"}, files());  // no new file left beside it
}

// The tables go into the file a piece at a time, each piece read under a
// hold of its own, with no copy of them beside the catalog's; an edit between
// two pieces makes the save start again from one whole copy, so that the
// file holds the catalog as the edit left it, never half of each.
TEST_F(SaveTest, AnEditBetweenTwoPiecesOfTheTablesIsInTheFileWhole) {
  constexpr uint32_t kFiles = 70000;  // an item table of three pieces
  static uint32_t s_id = 0;
  static int s_pieces = 0;
  static bool s_edit = false;
  s_id = catalog(kFiles);
  s_pieces = 0;
  s_edit = false;
  dbSaveBetweenPieces([] {
    if (s_pieces++ || !s_edit) return;
    // The first item renamed and the last one gone.
    dbCatWriteLock hold(s_id);
    CatHeader* h = dbGetCatPtr(s_id);
    memChFDA(&h->itemData, 2, ieName, 17, "renamed_first.JPG");
    memDeleteFDA(&h->itemData, kFiles + 1, ieName);
    --h->itemTable.count;
    --h->fileCount;
  });
  ASSERT_EQ(dbSaveCatalog(s_id, nullptr), stOk);
  EXPECT_GE(s_pieces, 2);  // written in pieces
  const std::vector<std::string> names{"2:" + std::to_string(ieName), std::to_string(kFiles + 1) + ":" + std::to_string(ieName)};
  auto f = read(path(s_id), names);
  EXPECT_EQ(num(f, "itemCount"), kFiles + 1);
  EXPECT_EQ(f["entry.2." + std::to_string(ieName)], "494d475f322e4a5047");  // IMG_2.JPG

  s_pieces = 0;
  s_edit = true;
  dbCatMarkChanged(s_id, catChangedItems);
  ASSERT_EQ(dbSaveCatalog(s_id, nullptr), stOk);
  dbSaveBetweenPieces(nullptr);
  EXPECT_EQ(s_pieces, 1);  // the second try wrote the whole copy at once
  f = read(path(s_id), names);
  EXPECT_EQ(num(f, "itemCount"), kFiles);
  EXPECT_EQ(num(f, "itemEntries"), kFiles);
  EXPECT_EQ(f["entry.2." + std::to_string(ieName)], "72656e616d65645f66697273742e4a5047");  // renamed_first.JPG
  EXPECT_EQ(f.count("entry." + std::to_string(kFiles + 1) + "." + std::to_string(ieName)), 0u);
  EXPECT_EQ(dbCatChangedFlags(s_id), 0);  // the file holds the edit
  EXPECT_EQ(std::vector<std::string>{"Holiday.hlv"}, files());  // the first try's new file went
}

TEST_F(SaveTest, PreviewsStayInPlaceWhileTheItemDataFitsTheGap) {
  optSetBool(prfWriteExtendedCatalogs, 1);
  const uint32_t id = catalog(3);
  blobWriter w;
  w.blobs.emplace_back(2, 0x6B617465, std::string(5000, 'a'));
  w.blobs.emplace_back(3, 0x6B617465, std::string(3000, 'b'));
  ASSERT_EQ(dbSaveCatalog(id, &w), stOk);
  const std::string file = path(id);
  CatHeader* h = dbGetCatPtr(id);
  const uint64_t sectionAt = h->blobZoneOffset, sectionSize = h->blobZoneSize;
  const uint64_t indexAt = sectionAt + 32 + 0x4000;
  const std::string before = testenv::readFile(file);

  // 1,000 more bytes of item data: only the section's header moves.
  std::string comment(988, 'c');
  memChFDA(&h->itemData, 2, ieComment, static_cast<uint32_t>(comment.size()), comment.data());
  dbCatMarkChanged(id, catChangedItemData);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  std::string after = testenv::readFile(file);
  EXPECT_EQ(h->blobZoneOffset, sectionAt + 1000);
  EXPECT_EQ(h->blobZoneSize, sectionSize - 1000);
  EXPECT_EQ(after.substr(indexAt, sectionAt + sectionSize - indexAt), before.substr(indexAt, sectionAt + sectionSize - indexAt));
  auto f = read(file);
  EXPECT_EQ(num(f, "blobGap"), 0x4000u - 1000);
  EXPECT_EQ(num(f, "blobs"), 2u);

  // Shrinking moves it back and the gap grows.
  memDeleteFDA(&h->itemData, 2, ieComment);
  dbCatMarkChanged(id, catChangedItemData);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  EXPECT_EQ(num(read(file), "blobGap"), 0x4000u);

  // Beyond the gap the whole section moves, its previews whole.
  std::string big(20000, 'd');
  memChFDA(&h->itemData, 3, ieComment, static_cast<uint32_t>(big.size()), big.data());
  dbCatMarkChanged(id, catChangedItemData);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  after = testenv::readFile(file);
  f = read(file);
  EXPECT_EQ(num(f, "blobGap"), 0x4000u);
  EXPECT_EQ(after.substr(h->blobZoneOffset + 32 + 0x4000 + 20 + 24, 5000), std::string(5000, 'a'));
}

TEST_F(SaveTest, AFailedStepLeavesTheOldFileWholeAndIsReported) {
  const uint32_t id = catalog(30);
  blobWriter w;
  w.blobs.emplace_back(2, 0x6B617465, std::string(700, 'a'));
  ASSERT_EQ(dbSaveCatalog(id, &w), stOk);
  const std::string file = path(id), before = testenv::readFile(file);
  CatHeader* h = dbGetCatPtr(id);
  for (uint32_t step : {saveStepFile, saveStepTexts, saveStepBlobIndex, saveStepItems, saveStepItemData,
                        saveStepBlobs, saveStepTextBlock, saveStepHeader, saveStepCommit}) {
    SCOPED_TRACE(step);
    g_events.clear();
    dbBlobs().init(&h->blobs);  // so that moving the previews reads their index
    std::string grow(step * 3000, 'g');  // beyond the gap from the third step on
    memChFDA(&h->itemData, 4, ieComment, static_cast<uint32_t>(grow.size()), grow.data());
    dbCatMarkChanged(id, catChangedItems);
    dbSaveInjectFailure(step, stDiskFull);
    EXPECT_EQ(dbSaveCatalog(id, nullptr), stDiskFull);
    dbSaveInjectFailure(0, stOk);
    EXPECT_EQ(testenv::readFile(file), before);
    EXPECT_EQ(h->changedFlags, catChangedItems);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].first, appEventCouldNotSave);
    EXPECT_EQ(g_events[0].second.first.id2, id);
    EXPECT_EQ(g_events[0].second.first.id4, step);
    EXPECT_EQ(g_events[0].second.second, int64_t(stDiskFull) * 65536 + 22011);
    EXPECT_EQ(files(), std::vector<std::string>{"Holiday.hlv"});
    if (step == saveStepFile) h->fileAccess = catAccessWritable;  // a failed open marks it read-only
  }
  // The header only, in place.
  h->changedFlags = catChangedHeader;
  dbSaveInjectFailure(saveStepHeader, stDiskFull);
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stDiskFull);
  dbSaveInjectFailure(0, stOk);
  EXPECT_EQ(testenv::readFile(file), before);
  // And then a save that succeeds writes it all.
  dbCatMarkChanged(id, catChangedItems);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  EXPECT_EQ(num(read(file), "blobs"), 1u);
}

// A save in a child process whose end the parent watches; the file left is
// the old or the new catalog whole, never a mix.
class SaveChild : public SaveTest {
 protected:
  // Runs the save in a child prepared by `before`; the child's exit status.
  int saveInChild(uint32_t id, const std::function<void()>& before) {
    pid_t pid = ::fork();
    if (pid == 0) {
      before();
      _exit(dbSaveCatalog(id, nullptr) == stOk ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

TEST_F(SaveChild, AFullDiskOrAKilledSaveLeavesOneWholeCatalog) {
  const uint32_t id = catalog(2000);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  const std::string file = path(id), before = testenv::readFile(file);
  CatHeader* h = dbGetCatPtr(id);
  std::string grow(200000, 'g');
  memChFDA(&h->itemData, 5, ieComment, static_cast<uint32_t>(grow.size()), grow.data());
  dbCatMarkChanged(id, catChangedItemData);

  // The disk fills up while the new file is written.
  const int full = saveInChild(id, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit r{before.size() + 1000, before.size() + 1000};
    ::setrlimit(RLIMIT_FSIZE, &r);
  });
  EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1) << full;
  EXPECT_EQ(testenv::readFile(file), before);

  // The process dies in the middle of writing the previews.
  blobWriter w;
  w.blobs.emplace_back(2, 0x6B617465, std::string(1000, 'a'));
  dbBlobHooks killer{};
  killer.writerPresent = [](blobWriter*) { return true; };
  killer.sectionSize = [](blobWriter*) -> uint64_t { return 16436 + 12 + 1000; };
  killer.writeSection = [](blobWriter*, pf::fileHandle, uint64_t) -> statusCode {
    ::kill(::getpid(), SIGKILL);
    return stOk;
  };
  pid_t pid = ::fork();
  if (pid == 0) {
    dbSetBlobHooks(&killer);
    _exit(dbSaveCatalog(id, &w) == stOk ? 0 : 1);
  }
  int killed = 0;
  ::waitpid(pid, &killed, 0);
  EXPECT_TRUE(WIFSIGNALED(killed));
  EXPECT_EQ(testenv::readFile(file), before);
  read(file);

  // Nothing stops it: the new catalog whole.
  EXPECT_EQ(saveInChild(id, [] {}), 0);
  auto f = read(file);
  EXPECT_GT(num(f, "inSize"), 200000u);
}

TEST_F(SaveTest, ACatalogBehindAShortcutIsWrittenAtItsTarget) {
  const std::string elsewhere = testenv::freshDir("elsewhere") + "/Archive.hlv";
  const uint32_t first = catalog(2);
  ASSERT_EQ(dbSaveCatalog(first, nullptr), stOk);
  ASSERT_EQ(::rename(path(first).c_str(), elsewhere.c_str()), 0);
  CatHeader* h = dbGetCatPtr(first);
  h->viaShortcut = 1;
  dbSetCatEntry(first, ceShortcutTarget, elsewhere.data(), static_cast<uint32_t>(elsewhere.size()));
  dbCatMarkChanged(first, catChangedTexts);
  ASSERT_EQ(dbSaveCatalog(first, nullptr), stOk);
  auto f = read(elsewhere);
  EXPECT_EQ(f["fileName"], "Archive.hlv");  // the reader refuses a file holding entry 41
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(dbCatHasEntry(first, ceShortcutTarget));  // kept in memory
}

TEST_F(SaveTest, SavingAllChangedSkipsCatalogsBeingScanned) {
  logCapture log;
  const uint32_t a = catalog(1), b = catalog(1), untouched = catalog(1);
  ASSERT_EQ(dbSaveCatalog(untouched, nullptr), stOk);
  dbGetCatPtr(b)->useFlags = catUseScan;
  dbSaveAllChanged();
  EXPECT_EQ(dbCatChangedFlags(a), 0);
  EXPECT_EQ(dbCatChangedFlags(b), catChangedNew);
  EXPECT_EQ(catChanged(a, 255), stOk);
  EXPECT_TRUE(log.has("catalog unchanged..."));
  EXPECT_EQ(catChanged(a, catChangedHeader | catChangedItems | catChangedItemData | catChangedTexts), stOk);
  EXPECT_TRUE(log.has("catChanged: CH;II;IN;CE;"));
}

TEST_F(SaveTest, FileNamesAreMadeSafeAndFree) {
  Token t{tokenKindCatalog, 0, 999, 0xFFFFFFFF, 0};
  testenv::writeFile(root_ + "/Photos.orvisto7", "x");
  testenv::writeFile(root_ + "/Photos1.orvisto7", "x");
  strBlock name = strFromView(u"Photos");
  EXPECT_EQ(dbTestUtf8(dbCatFileName(t, &name, catFormat64)), root_ + "/Photos2.orvisto7");
  EXPECT_EQ(dbTestUtf8(name), "Photos2.orvisto7");
  EXPECT_EQ(files(), (std::vector<std::string>{"Photos.orvisto7", "Photos1.orvisto7"}));  // only the name reserved
  name = strFromView(u"a:b?c");
  EXPECT_EQ(dbTestUtf8(dbCatFileName(t, &name, catFormat32)), root_ + "/a_b_c.hlv");
  memFreeDA(&name);
  name = strBlock{};
  EXPECT_EQ(dbTestUtf8(dbCatFileName(t, &name, catFormat32)), root_ + "/New Catalog.hlv");
  memFreeDA(&name);
}

TEST_F(SaveTest, NoFileNameInAFolderThatCannotBeWritten) {
  Token t{tokenKindCatalog, 0, 999, 0xFFFFFFFF, 0};
  // A folder that is a file fails for every user; mode 0555 for all but root.
  testenv::writeFile(root_ + "/plain", "x");
  std::vector<std::string> folders{root_ + "/plain"};
  if (::geteuid() != 0) {
    folders.push_back(root_ + "/shut");
    ASSERT_EQ(::mkdir(folders.back().c_str(), 0555), 0);
  }
  for (const std::string& folder : folders) {
    useRoot(folder);
    strBlock name = strFromView(u"Photos");
    EXPECT_EQ(dbTestUtf8(dbCatFileName(t, &name, catFormat64)), "") << folder;
    EXPECT_EQ(dbTestUtf8(name), "Photos");  // the name stays as it was
  }
}

}  // namespace
