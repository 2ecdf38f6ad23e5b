/*
 * Exports from a small five-item catalog built in a fresh folder and checks the result twice: in
 * memory, and on disk through an outside reader program that prints the file's fields. The
 * fixture's hooks are lambdas without captures, so they report through file-level globals that
 * SetUp resets and the tests inspect. The preview hook also acts as a probe: it notes whether the
 * source still has its use mark, and it can hold the export at its first preview. The last test
 * relies on that pause to act while the export is known to be in its preview phase.
 */
#include "database/dbExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "dbBlobs.h"
#include "dbCatalogs.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

// Filled by the postMessage hook for appEventCatalogAdded with a payload only, so an export that
// adds nothing must leave it empty.
std::vector<std::pair<uint32_t, uint32_t>> g_events;  // event, catalog id
uint32_t g_source = 0;
// Combined with && at each preview read, so a single read without the mark keeps it false for the
// rest of the test. It starts as true and therefore says something only when previews were read.
bool g_markHeld = true;        // the source kept its mark whenever a preview was read
// Turned on by the first progressTextId call and left on until the next SetUp.
bool g_inPreviews = false;     // the preview phase has begun
bool g_cancelInPreviews = false;

// An export on its own thread waits at its first preview until the test lets it go on.
struct previewGate {
  // Guards reached and released. One condition variable serves both directions, the worker telling
  // of its arrival and the test letting it go, so each side waits with its own predicate.
  std::mutex m;
  std::condition_variable cv;
  bool armed = false, reached = false, released = false;
} g_gate;

// Differs from dbExportOnUiThread, so these exports do not ask for the direct add. The progress
// hooks below ignore the id.
constexpr uint32_t kWindow = 7;

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testenv::freshDir("catalogs");
    dbTestRootFolder(root_);
    optSetBool(prfWriteExtendedCatalogs, 0);
    dbtestblobs::install();
    // 3.5 GiB, far above the few bytes of the test previews, so the limit takes effect only where
    // a test lowers it.
    dbtestblobs::limit() = 0xE0000000ull;
    g_events.clear();
    g_markHeld = true;
    g_inPreviews = g_cancelInPreviews = false;
    g_gate.armed = g_gate.reached = g_gate.released = false;
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      // Only the id is copied out, so nothing points into the payload after the call.
      if (payload && ev == appEventCatalogAdded) { const uint32_t id = static_cast<Token*>(payload)->id2; g_events.push_back({ev, id}); }
      return 0;
    };
    setShellUpcalls(&s);
    dbModuleHooks m{};
    // The three files. Folders 1 and 3 answer false, so a whole export has three previews and an
    // export of folder 1 has two.
    m.hasBlob = [](uint32_t, uint32_t item, uint32_t) { return item == 2 || item == 4 || item == 5; };
    dbSetModuleHooks(&m);
    dbMediaReaderHooks media{};
    media.photoPreview = [](uint32_t catId, uint32_t item, DA* out) -> statusCode {
      g_markHeld = g_markHeld && (dbCatUseFlags(catId) & catUseItemStore);
      {
        std::unique_lock<std::mutex> l(g_gate.m);
        // Only the first preview waits, as reached stays true afterwards. The wait gives up the
        // mutex, which lets the test take it and set released.
        if (g_gate.armed && !g_gate.reached) {
          g_gate.reached = true;
          g_gate.cv.notify_all();
          g_gate.cv.wait(l, [] { return g_gate.released; });
        }
      }
      // "preview of item 2" is 17 bytes long, so one preview is enough to pass the limit of 10
      // that a test sets.
      const std::string bytes = "preview of item " + std::to_string(item);
      memInitDA(out, 1, bytes.size(), false);
      for (char c : bytes) memAppendDA(out, &c);
      return stOk;
    };
    dbSetMediaReaderHooks(&media);
    uiServices ui{};
    ui.progressTextId = [](uint32_t, uint32_t, uint32_t) { g_inPreviews = true; };
    // The cancel is held back until the preview phase, so it comes after the items were walked,
    // when there is the most to throw away.
    ui.progressPos = [](uint32_t, uint64_t) -> int32_t { return g_inPreviews && g_cancelInPreviews ? stCancelled : 0; };
    setUiServices(&ui);

    // Trips (1) / a.jpg (2), 2019 (3) / b.jpg (4); c.jpg (5) at the top.
    CatHeader h = dbTestNewHeader();
    h.itemCount = 5;
    g_source = dbTestAdd(h, {{ceName, "Disc"}, {ceSerialNumber, "S-1"}, {ceUuid, "0123"}, {ceComment, "kept"}});
    // The files 2, 4 and 5 carry itemFlagPreview, the same three for which the hasBlob hook
    // answers true.
    dbTestLoadItems(g_source,
                    {{1, 0, 0, itemFlagFolder, 2, 0, 100, 100}, {2, 1, 10, itemFlagPreview, 0, 0, 101, 101},
                     {3, 1, 0, itemFlagFolder, 1, 0, 102, 102}, {4, 3, 20, itemFlagPreview, 0, 0, 103, 103},
                     {5, 0, 30, itemFlagPreview, 0, 0, 104, 104}},
                    {{1, ieName, "Trips"}, {2, ieName, "a.jpg"}, {2, ieComment, "sunset"}, {3, ieName, "2019"},
                     {4, ieName, "b.jpg"}, {5, ieName, "c.jpg"}});
    // The source needs a file before its bytes can be kept for the later comparison. A failure
    // here ends SetUp and the test body does not run.
    ASSERT_EQ(dbSaveCatalog(g_source, nullptr), stOk);
    sourceFile_ = testenv::readFile(dbTestUtf8(dbCatFilePath(g_source)));
  }
  // The registered tables are process-wide and outlive the fixture, so without this later tests
  // would still call these stubs.
  void TearDown() override {
    setUiServices(nullptr);
    dbSetMediaReaderHooks(nullptr);
    dbSetModuleHooks(nullptr);
    setShellUpcalls(nullptr);
    dbSetBlobHooks(nullptr);
    optReleaseRecord();
  }

  // The catalog the export added (the last one of the list).
  uint32_t exported() {
    // Relies on the snapshot listing the newest catalog last. When an export added nothing this
    // gives the source, which is why the first test compares the id with g_source.
    const std::vector<CatHeader*> all = dbCatSnapshot();
    return all.empty() ? 0 : all.back()->catalogId;
  }
  std::vector<itemInfo> items(uint32_t catId) {
    // The catalog must be in the list with its items in memory. The rows are copied, so they do
    // not depend on the table afterwards.
    const CatHeader* h = dbGetCatPtr(catId);
    std::vector<itemInfo> out(h->itemTable.count);
    std::memcpy(out.data(), h->itemTable.data, out.size() * sizeof(itemInfo));
    return out;
  }
  // Splits each line at its first '=', so a value may itself contain one, and skips lines without
  // any. A non-zero exit of the reader fails the test and shows its output.
  std::map<std::string, std::string> read(const std::string& file) {
    std::string out;
    EXPECT_EQ(testenv::run({ORV_PYTHON, ORV_CATALOG_READER, file}, &out), 0) << out;
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
  }
  std::vector<std::string> files() const {
    std::vector<pf::folderEntry> entries;
    pf::listFolder(root_.c_str(), &entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // Sorted so that two listings can be compared whatever order the folder was read in.
    std::sort(names.begin(), names.end());
    return names;
  }

  dbTestStorage storage_;
  std::string root_, sourceFile_;
};

TEST_F(Export, TheRootIsTheWholeCatalogWithoutTheSourcesIdentity) {
  ASSERT_EQ(dbExportFolder(g_source, 0, false, kWindow, 0), stOk);
  const uint32_t id = exported();
  ASSERT_NE(id, g_source);
  EXPECT_EQ(g_events, (std::vector<std::pair<uint32_t, uint32_t>>{{appEventCatalogAdded, id}}));
  EXPECT_EQ(items(id).size(), 5u);
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceName)), "Disc");
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceComment)), "kept");
  // The serial number and UUID identify one catalog, so the copy must not carry them, while the
  // name and comment above are taken over.
  EXPECT_NE(dbTestUtf8(dbCatText(id, ceSerialNumber)), "S-1");
  EXPECT_NE(dbTestUtf8(dbCatText(id, ceUuid)), "0123");
  EXPECT_EQ(dbTestUtf8(dbItemText(id, 2, ieComment)), "sunset");
  // The flag tells a folder's export from a whole one; the next test expects it set.
  EXPECT_EQ(dbGetCatPtr(id)->flags & catFlagFolderCatalog, 0u);
  const std::string path = dbTestUtf8(dbCatFilePath(id));
  auto f = read(path);
  EXPECT_EQ(f["itemCount"], "5");
  EXPECT_EQ(f["blobZoneSize"], "0");
  EXPECT_EQ(f["textBlock"], f["blobSection"]);  // the texts right after the item data
  EXPECT_EQ(f["fileName"], path.substr(path.rfind('/') + 1));
  EXPECT_EQ(testenv::readFile(dbTestUtf8(dbCatFilePath(g_source))), sourceFile_);  // the source untouched
  EXPECT_EQ(dbCatUseFlags(g_source) & catUseItemStore, 0);
}

TEST_F(Export, AFolderWithItsPreviews) {
  ASSERT_EQ(dbExportFolder(g_source, 1, true, kWindow, 0), stOk);
  const uint32_t id = exported();
  const std::vector<itemInfo> got = items(id);
  // Folder 1 itself is not copied, only what lies below it: a.jpg (2), 2019 (3) and b.jpg (4).
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].itemId, 2u);
  EXPECT_EQ(got[0].parentId, 0u);  // directly in the exported folder
  EXPECT_EQ(got[1].parentId, 0u);
  // Item ids are kept, so b.jpg still points to 2019 (3); only children of the exported folder
  // change their parent, from 1 to 0.
  EXPECT_EQ(got[2].parentId, 3u);
  const CatHeader* h = dbGetCatPtr(id);
  EXPECT_EQ(h->fileCount, 2u);
  EXPECT_EQ(h->folderCount, 1u);
  EXPECT_TRUE(h->flags & catFlagFolderCatalog);
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceName)), "Trips");
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceStartPath)), "Trips:");
  EXPECT_TRUE(g_markHeld);
  EXPECT_EQ(dbCatUseFlags(g_source) & catUseItemStore, 0);
  auto f = read(dbTestUtf8(dbCatFilePath(id)));
  EXPECT_EQ(f["itemCount"], "3");
  EXPECT_EQ(f["blobs"], "2");  // items 2 and 4; item 5 lies outside the folder
}

TEST_F(Export, ThePreviewsStopAtTheLimit) {
  dbtestblobs::limit() = 10;  // the first preview already goes past it
  ASSERT_EQ(dbExportFolder(g_source, 0, true, kWindow, 0), stOk);
  // The preview that crosses the limit is still stored and the ones after it are left out. The
  // export nevertheless counts as done.
  EXPECT_EQ(read(dbTestUtf8(dbCatFilePath(exported())))["blobs"], "1");
  optSetBool(prfWriteExtendedCatalogs, 1);  // a 64-bit catalog has no such limit
  ASSERT_EQ(dbExportFolder(g_source, 0, true, kWindow, 0), stOk);
  EXPECT_EQ(read(dbTestUtf8(dbCatFilePath(exported())))["blobs"], "3");
}

TEST_F(Export, ACancelOrAFailedAddLeavesNothing) {
  const std::vector<std::string> before = files();
  const size_t listed = dbCatSnapshot().size();
  g_cancelInPreviews = true;
  EXPECT_EQ(dbExportFolder(g_source, 0, true, kWindow, 0), stCancelled);
  // The next id taken already: the add fails.
  dbSetLastCatalogId(g_source - 1);
  EXPECT_NE(dbExportFolder(g_source, 0, false, dbExportOnUiThread, 0), stOk);
  EXPECT_EQ(dbCatSnapshot().size(), listed);
  // The first export had already reached its previews when it was cancelled, so equal listings
  // show that no file of it stayed behind.
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(dbCatUseFlags(g_source) & catUseItemStore, 0);
  EXPECT_EQ(dbExportFolder(9999, 0, false, kWindow, 0), stFail);
}

// The export on its worker thread while the user-interface thread runs the
// memory quota and reads the source: the quota cannot unload the source
// while its previews are gathered, and the readers see it whole throughout.
TEST_F(Export, OnItsThreadBesideTheMemoryQuotaAndReaders) {
  g_gate.armed = true;
  // Atomic because it is polled while the worker runs. The plain result is read only after the
  // join.
  std::atomic<bool> done{false};
  statusCode result = stFail;
  std::thread worker([&] {
    result = dbExportFolder(g_source, 0, true, kWindow, 0);
    done = true;
  });
  {
    std::unique_lock<std::mutex> l(g_gate.m);
    g_gate.cv.wait(l, [] { return g_gate.reached; });
  }
  // The worker stands in the preview hook here, so the refused unload and the mark are checked at
  // a known moment and not in a race.
  EXPECT_NE(dbUnloadCatalog(g_source, true, false, nullptr), stOk);
  EXPECT_TRUE(dbCatUseFlags(g_source) & catUseItemStore);
  {
    std::lock_guard<std::mutex> l(g_gate.m);
    // Set under the mutex that the worker's predicate is evaluated with, so the wake-up cannot be
    // missed.
    g_gate.released = true;
    g_gate.cv.notify_all();
  }
  bool whole = true;
  // The body runs before done is tested, so the source is read at least once even if the worker
  // has already finished.
  do {
    whole = whole && dbTestUtf8(dbItemText(g_source, 2, ieComment)) == "sunset" && !dbCatSnapshot().empty();
  } while (!done);
  worker.join();
  ASSERT_EQ(result, stOk);
  EXPECT_TRUE(whole);
  EXPECT_TRUE(g_markHeld);
  const uint32_t id = exported();
  EXPECT_EQ(items(id).size(), 5u);
  EXPECT_EQ(read(dbTestUtf8(dbCatFilePath(id)))["blobs"], "3");
  EXPECT_EQ(dbCatUseFlags(g_source) & catUseItemStore, 0);
}

}  // namespace
