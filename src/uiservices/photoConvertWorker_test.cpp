// The list export over a scanned catalog of five pictures that all name
// the same output ("clip.PNG"), with scripted "File Exists" answers, a Stop,
// a refused trash, failures, and stored previews beside a decoy file of the
// item's name in the working folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <chrono>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/storedPreview.h"
#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/dbMove.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "logCapture.h"
#include "platform/process.h"
#include "platform/waitable.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "tools/toolsFixtures_test.h"
#include "uiservices/photoConvert.h"

namespace fs = std::filesystem;

namespace {

using toolsTest::tool;

// Returns the bare value of one tag, because -s3 makes exiftool print values without tag names. A
// tag the file lacks gives an empty string, which callers compare with "".
std::string tagOf(const std::string& file, const std::string& tag) {
  std::string v = tool("exiftool", {"-s3", "-" + tag, file}).out;
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

// What the scripted user interface was asked and answers.
struct script {
  // Guards the answers, the counter and the lists, since an export can run on a thread of its own
  // while the test thread waits. The stop count and the event are set before a run starts.
  std::mutex lock;
  std::deque<uint16_t> answers;  // the "File Exists" answers in order
  int asked = 0;
  std::vector<uint32_t> errors;
  std::vector<uint32_t> beeps;
  // 0 means that no Stop is pressed.
  uint64_t stopAtCount = 0;  // Stop pressed when the count reaches it
  uHandle cancel = 0;
};
// The hooks are plain function pointers, so their lambdas can't capture anything and reach the
// script through this static instead. It outlives each test, which is why TearDown empties it.
script& ui() {
  static script s;
  return s;
}

constexpr uint32_t kWindow = 4711;

void installUi() {
  uiServices u{};
  // Calls the worker directly, so the work is finished when this returns.
  u.runWithProgress = [](uiProgressWorker worker, void* arg, uint32_t, uint32_t, uint32_t) -> statusCode {
    worker(kWindow, arg);
    return stOk;
  };
  u.showError = [](uint32_t id) {
    std::lock_guard g(ui().lock);
    ui().errors.push_back(id);
  };
  u.beep = [](uint32_t kind) {
    std::lock_guard g(ui().lock);
    ui().beeps.push_back(kind);
  };
  // Setting the event from inside the count report makes the Stop fall at an exact item instead of
  // depending on timing.
  u.progressCount = [](uint32_t, uint64_t n) -> int32_t {
    if (ui().stopAtCount && n == ui().stopAtCount) pf::eventSet(ui().cancel);
    return 0;
  };
  setUiServices(&u);
  uiProgress p{};
  // The event is looked up at call time, and only for the window id that run() passes; other ids
  // get 0, no event.
  p.cancelEvent = [](uint32_t id) -> uint64_t { return id == kWindow ? ui().cancel : 0; };
  setUiProgress(&p);
  piCnvHooks h{};
  h.fileExists = [](const strBlock&, const strBlock&, bool) -> uint16_t {
    std::lock_guard g(ui().lock);
    // Counted before the queue is looked at, so a question without a scripted answer still shows
    // in the count. It is answered with Cancel, which ends the run.
    ++ui().asked;
    if (ui().answers.empty()) return fileExistsCancel;
    const uint16_t a = ui().answers.front();
    ui().answers.pop_front();
    return a;
  };
  setPiCnvHooks(&h);
}

class PhotoExportWorker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { programRegister(programKind::orvisto); }
  static void TearDownTestSuite() { fnkOptionsRelease(); }
  void SetUp() override {
    // A skip leaves SetUp here but TearDown still runs, so TearDown has to cope with an event that
    // was never created.
    if (!testenv::haveTool("convert") || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool absent";
    lib = std::make_unique<scannedCatalogs>();
    const std::string volume = testenv::freshDir("volumes") + "/Card";
    fs::create_directories(volume);
    // An output keeps only the stem and adds the format's name, so clip.jpg, clip.tif and the
    // others all lead to clip.PNG.
    for (const char* name : {"clip.jpg", "clip.png", "clip.tif", "clip.bmp", "clip.gif"})
      ASSERT_TRUE(tool("convert", {"-size", "160x120", "xc:orange", volume + "/" + name}).ok()) << name;
    ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-Make=Real", volume + "/clip.jpg"}).ok());
    catId = lib->scanFolder(volume, lib->folder(0, "Photos"));
    ASSERT_NE(catId, 0u);
    DA items{};
    ASSERT_EQ(dbListItemChildren(catId, 0, &items, childrenAll), stOk);
    ASSERT_EQ(items.count, 5u);
    // The list is not freed through items; TearDown releases it through tokens.
    tokens = items;
    destination = testenv::freshDir("export");
    // A new event for each test keeps a Stop pressed in one from cancelling the next.
    ui().cancel = pf::eventCreate(false);
    installUi();
  }
  void TearDown() override {
    // The hooks go before the event is closed, so that nobody can be handed a closed handle.
    setPiCnvHooks(nullptr);
    setUiProgress(nullptr);
    setUiServices(nullptr);
    if (ui().cancel) pf::eventClose(ui().cancel);
    ui().cancel = 0;
    std::lock_guard g(ui().lock);
    ui().answers.clear();
    ui().asked = 0;
    ui().errors.clear();
    ui().beeps.clear();
    ui().stopAtCount = 0;
    memFreeDA(&tokens);
    lib.reset();
  }
  // A run of the list export as piCnv starts it, into the destination as PNG.
  uint32_t run(bool stored = false, bool metadata = false, const std::string& into = "") {
    auto* p = new piCnvParams{};
    // The parameters get their own copy, because freeing them frees their list, while the
    // fixture's tokens are needed until TearDown.
    memCopyDA(&tokens, &p->tokens);
    p->destination = strFromFileName(into.empty() ? destination : into);
    p->format = piFmtPng;
    p->copyMetadata = metadata;
    p->storedPreviews = stored;
    uint32_t n = piCnvWorker(kWindow, p);
    piCnvFreeParams(p);
    delete p;
    return n;
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(destination)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with exact lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::unique_ptr<scannedCatalogs> lib;
  uint32_t catId = 0;
  DA tokens{};
  std::string destination;
};

TEST_F(PhotoExportWorker, FreshRunWritesOneAndAsksForTheRest) {
  optSetBool(prfPlaySound, 1);
  // The first writes clip.PNG; the second finds it and is told to skip all.
  ui().answers = {fileExistsSkipAll};
  // Item 1 finds the folder empty and is written. Item 2 raises the only question, and its answer
  // also covers items 3 to 5.
  EXPECT_EQ(run(), 1u);
  EXPECT_EQ(ui().asked, 1);
  EXPECT_EQ(outputs(), std::vector<std::string>{"clip.PNG"});
  EXPECT_TRUE(ui().errors.empty());
  EXPECT_EQ(ui().beeps, std::vector<uint32_t>{0});
}

TEST_F(PhotoExportWorker, RenameToAllGivesUniqueNames) {
  // With this file in place even the first item collides, so the five outputs become clip1 to
  // clip5 and none takes the plain name.
  testenv::writeFile(destination + "/clip.PNG", "old");
  ui().answers = {fileExistsRenameAll};
  EXPECT_EQ(run(), 5u);
  EXPECT_EQ(ui().asked, 1);
  EXPECT_EQ(outputs(),
            (std::vector<std::string>{"clip.PNG", "clip1.PNG", "clip2.PNG", "clip3.PNG", "clip4.PNG", "clip5.PNG"}));
  EXPECT_EQ(testenv::readFile(destination + "/clip.PNG"), "old");
}

TEST_F(PhotoExportWorker, ReplaceTrashesAndCancelEndsAfterTheItem) {
  testenv::writeFile(destination + "/clip.PNG", "old");
  // Replace asks each time (it carries no Apply to All); Cancel ends the run.
  ui().answers = {fileExistsReplace, fileExistsReplace, fileExistsCancel};
  EXPECT_EQ(run(), 2u);
  EXPECT_EQ(ui().asked, 3);
  EXPECT_EQ(outputs(), std::vector<std::string>{"clip.PNG"});
  EXPECT_NE(testenv::readFile(destination + "/clip.PNG"), "old");
  size_t trashed = 0;
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string trash = std::string(data ? data : "") + "/Trash/files";
  if (fs::exists(trash))
    for (const auto& e : fs::directory_iterator(trash))
      if (e.path().filename().string().rfind("clip", 0) == 0) ++trashed;
  // "old" and the first export. They can't share one name in the trash, hence the match on the
  // prefix "clip".
  EXPECT_EQ(trashed, 2u);
}

TEST_F(PhotoExportWorker, ARefusedTrashKeepsTheOldFile) {
  const std::string data = testenv::freshDir("data");
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  // A plain file where the trash folder belongs makes it impossible to create Trash/files,
  // whatever rights the user has.
  testenv::writeFile(data + "/Trash", "not a folder");
  testenv::writeFile(destination + "/clip.PNG", "old");
  // The time is compared as well as the content, which would also reveal a file rewritten with the
  // same bytes.
  const auto before = fs::last_write_time(destination + "/clip.PNG");
  ui().answers = {fileExistsReplaceAll};
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(testenv::readFile(destination + "/clip.PNG"), "old");
  EXPECT_EQ(fs::last_write_time(destination + "/clip.PNG"), before);
}

TEST_F(PhotoExportWorker, StopLogsTheCountAndPlaysNothing) {
  // The sound is switched on so that the empty beep list below proves the Stop suppressed it, not
  // the setting.
  optSetBool(prfPlaySound, 1);
  // Item 2 already collides with item 1's output; without this answer the script's Cancel would
  // end the run before the count reached 2.
  ui().answers = {fileExistsRenameAll};
  ui().stopAtCount = 2;
  logCapture log(2);
  EXPECT_EQ(run(), 2u);
  EXPECT_EQ(log.count("convert photo export canceled."), 1u);
  EXPECT_TRUE(ui().beeps.empty());
}

TEST_F(PhotoExportWorker, FailuresGiveOneMessage) {
  logCapture log(1);
  EXPECT_EQ(run(false, false, destination + "/no/such/folder"), 0u);
  // Five failed items give one message to the user, while the log below keeps a line for each.
  EXPECT_EQ(ui().errors, std::vector<uint32_t>{22035});
  EXPECT_EQ(log.count("photo export/convert failed : "), 5u);
}

TEST_F(PhotoExportWorker, StoredPreviewsCopyNoDecoysTags) {
  ASSERT_NE(storedPreviewSize(reinterpret_cast<const Token*>(tokens.data)[0]), 0xFFFFFFFFu);
  // A file of the item's name where the program runs.
  const std::string work = testenv::freshDir("work");
  ASSERT_TRUE(tool("convert", {"-size", "16x16", "xc:red", work + "/clip.jpg"}).ok());
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-Make=Decoy", "-Artist=Secret", work + "/clip.jpg"}).ok());
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so it is changed just around the run and
  // restored before the results are checked.
  fs::current_path(work);
  ui().answers = {fileExistsRenameAll};
  // Previews together with metadata is the case in which tags must come from the catalog and not
  // from a file found by name.
  const uint32_t n = run(true, true);
  fs::current_path(before);
  EXPECT_EQ(n, 5u);
  for (const std::string& name : outputs()) {
    // Make may be "Real", which clip.jpg carries, so only the decoy's value is ruled out. No
    // source has an Artist, so that tag must be empty.
    EXPECT_NE(tagOf(destination + "/" + name, "Make"), "Decoy") << name;
    EXPECT_EQ(tagOf(destination + "/" + name, "Artist"), "") << name;
  }
}

// The worker holds the catalog's reader mark while it reads its items and
// previews; the memory quota's unloads run meanwhile and never take the
// catalog from under it, and every mark is given back at the end.
TEST_F(PhotoExportWorker, UnloadsMeanwhileMeetNoFreedData) {
  ui().answers = {fileExistsRenameAll};
  std::atomic<bool> done{false};
  std::atomic<uint32_t> exported{0};
  std::thread worker([&] {
    exported = run(true);
    done = true;
  });
  // A list's thumbnails read the same previews meanwhile.
  std::thread thumbnails([&] {
    // Sharing this list is fine because both sides only read it; the export works on its own copy.
    const Token* t = reinterpret_cast<const Token*>(tokens.data);
    while (!done)
      for (uint64_t i = 0; i < tokens.count; ++i) {
        uint32_t n = 0;
        // The caller owns the returned block. Freeing it at once keeps the loop from piling up
        // memory.
        std::free(storedPreviewGet(t[i], &n));
      }
  });
  int unloads = 0;
  while (!done) {
    lsFreeMemory(0, 0);
    ++unloads;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Both threads must have ended before the marks are counted, since a preview read in progress
  // holds one.
  worker.join();
  thumbnails.join();
  // Without at least one unload during the run, the checks below would prove nothing.
  EXPECT_GT(unloads, 0);
  EXPECT_EQ(exported.load(), 5u);
  const dbMarkCounts marks = dbCatMarkCounts(catId);
  EXPECT_EQ(marks.itemStore, 0u);
  EXPECT_EQ(marks.preview, 0u);
}

}  // namespace
