/*
 * Tests the NUL-space check on real files and the choice between a direct and a windowed BLOB
 * check. Files are built with a known run of zeros and an old date, passed through chkNULspc or
 * chkNulCommand, and then compared by count, status, size and log lines. Questions are answered by
 * a click arranged before the call, because the call does not return until its box is closed. Log
 * checks inside loops use the difference to an earlier count, since one capture serves the whole
 * test.
 */
#include "uiservices/catalogChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "database/dbTokenLists.h"
#include "logCapture.h"
#include "platform/files.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "system/fileEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/progress.h"

namespace fs = std::filesystem;

namespace {

// In whole seconds; -1 when the file cannot be read.
int64_t mtime(const std::string& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? int64_t(st.st_mtime) : -1;
}

// The bytes followed by the zero bytes (truncate grows the file), dated in
// the past so that a kept modification time is seen.
std::string withNuls(const std::string& path, const std::string& bytes, uint64_t zeros) {
  testenv::writeFile(path, bytes);
  // The plus sign makes the size relative, so 0 zeros leaves the file as written.
  EXPECT_EQ(testenv::run({"truncate", "-s", "+" + std::to_string(zeros), path}), 0);
  EXPECT_EQ(testenv::run({"touch", "-d", "2020-05-01 10:00:00", path}), 0);
  return path;
}
std::string withNuls(const char* name, const std::string& bytes, uint64_t zeros) {
  return withNuls(testenv::freshDir("nul") + "/" + name, bytes, zeros);
}

// A missing file and a folder both give 0, which is the size the table below expects for them.
uint64_t sizeOf(const std::string& p) { return fs::is_regular_file(p) ? uint64_t(fs::file_size(p)) : 0; }

struct nulResult {
  uint64_t count;
  statusCode result;
  uint64_t sizeAfter;
};

nulResult check(const std::string& p, bool ask, bool repair) {
  strBlock s = strFromFileName(p);
  // Starts at a value that no test expects, so a count of 0 shows that chkNULspc really wrote it.
  uint64_t n = 99;
  // The empty token has no path of its own, so the given path is the one checked.
  const statusCode st = chkNULspc(Token{}, &s, ask, repair, &n);
  memFreeDA(&s);
  return {n, st, sizeOf(p)};
}

// The text of the message box shown next, answered with the button.
void answerBox(const char* button, QString* text) {
  // Must be set up before the call that opens the box. The lambda copies the pointer, so the
  // string behind it has to live until the box is answered.
  testui::clickWhenShown("messageBox", button, [=](QWidget* box) {
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) *text = label->text();
  });
}

class catalogChecks : public ::testing::Test {
 protected:
  // chkNulRepairable decides by file type, so the type table has to be filled before any check.
  void SetUp() override { ftInitTypeTable(); }
  void TearDown() override { ftRelease(); }
  logCapture log;
};

TEST_F(catalogChecks, NulSpaceIsMeasuredAndCutFromMediaFilesOnly) {
  const std::string jpeg = withNuls("photo.jpg", std::string("\xff\xd8\xff\xe0 picture \xff\xd9", 14), 3000);
  const int64_t before = mtime(jpeg);
  // Without a question the repair switch decides: 3014 bytes lose 3000 and 14 remain.
  nulResult c = check(jpeg, false, true);
  EXPECT_EQ(c.count, 3000u);
  EXPECT_EQ(c.result, stOk);
  EXPECT_EQ(c.sizeAfter, 14u);
  EXPECT_EQ(mtime(jpeg), before) << "the modification time is kept";
  EXPECT_EQ(log.count("chkNULspc: fixed NUL space in file!"), 1u);

  // Each row gives the repair switch and the count, status and size expected after the check. stOk
  // covers both nothing found and everything cut, so the count tells them apart: the empty file
  // has 0, the MP3 1000. In the larger run only the window of 524288 is counted out of 700000
  // zeros, and all 700001 bytes stay because repair is off.
  const struct {
    const char* what;
    std::string path;
    bool repair;
    uint64_t count;
    statusCode result;
    uint64_t size;
  } rows[] = {
      {"a last byte that is not zero", withNuls("a.jpg", "abc", 0), true, 0, stOk, 3},
      {"an empty file", withNuls("e.jpg", "", 0), true, 0, stOk, 0},
      {"an MP3 of zero bytes only", withNuls("z.mp3", "", 1000), true, 1000, stOk, 0},
      {"a larger run counts the window", withNuls("big.mov", "x", 700000), false, chkNulWindow, stInvalid, 700001},
      {"repair off", withNuls("off.jpg", "x", 10), false, 10, stInvalid, 11},
      {"a text file is never cut", withNuls("notes.txt", "x", 10), true, 10, stInvalid, 11},
      {"a missing file", testenv::freshDir("gone") + "/gone.jpg", true, 0, stFileNotFound, 0},
      {"a folder reads nothing", testenv::freshDir("folder.jpg"), true, 0, stOk, 0},
  };
  // Taken before the loop so that only the rows count. The MP3 adds nothing to it, as a repaired
  // file is logged as fixed.
  const size_t found = log.count("chkNULspc: found NUL space in file!");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    c = check(r.path, false, r.repair);
    EXPECT_EQ(c.count, r.count);
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(c.sizeAfter, r.size);
  }
  EXPECT_EQ(log.count("chkNULspc: found NUL space in file!") - found, 3u) << "repair off twice, the text file once";
}

TEST_F(catalogChecks, ATarArchiveKeepsItsEndBlocks) {
  const std::string dir = testenv::freshDir("tar");
  testenv::writeFile(dir + "/inside.txt", "inside\n");
  ASSERT_EQ(testenv::run({"tar", "cf", dir + "/pack.tar", "-C", dir, "inside.txt"}), 0);
  const uint64_t size = sizeOf(dir + "/pack.tar");
  const nulResult c = check(dir + "/pack.tar", false, true);
  // A TAR archive ends with at least two zero blocks of 512 bytes, hence 1024; padding can make
  // the run longer.
  EXPECT_GE(c.count, 1024u);
  EXPECT_EQ(c.result, stInvalid);
  EXPECT_EQ(c.sizeAfter, size);
}

TEST_F(catalogChecks, TheQuestionDecidesTheRepair) {
  // Repair is on in each round, yet only Yes cuts the file, from 51 bytes to 1. No and Cancel both
  // leave it whole with stInvalid.
  for (const char* button : {"no", "cancel", "yes"}) {
    SCOPED_TRACE(button);
    const bool yes = std::string(button) == "yes";
    const std::string p = withNuls("asked.jpg", "x", 50);
    QString text;
    answerBox(button, &text);
    const size_t logged = log.count("contains 50 bytes of NUL space");
    const nulResult c = check(p, true, true);
    EXPECT_EQ(c.count, 50u);
    EXPECT_EQ(c.result, yes ? stOk : stInvalid);
    EXPECT_EQ(c.sizeAfter, yes ? 1u : 51u);
    EXPECT_TRUE(text.startsWith("The file " + QString::fromStdString(p) + " contains 50 bytes of NUL space"))
        << text.toStdString();
    EXPECT_EQ(log.count("contains 50 bytes of NUL space") - logged, 1u) << "the question and its answer are logged";
  }
}

// Another of our processes writes the file: five opens 10 ms apart, then
// the sharing violation, and the file stays as it was.
std::vector<uint32_t> g_pauses;
TEST_F(catalogChecks, AFileHeldByAnotherOfOurProcessesIsASharingViolation) {
  const std::string p = withNuls("held.jpg", "x", 20);
  // The child process opens the file for writing and keeps it open while this process runs the
  // check.
  testenv::childHolding holder([&] {
    pf::fileHandle fd = pf::noFile;
    return pf::openFile(p.c_str(), pf::openReadWrite, &fd) == 0;
  });
  ASSERT_TRUE(holder.ok());
  g_pauses.clear();
  // The hook records each pause instead of waiting. It captures nothing, so the list has to be a
  // global.
  feSetOpenRetryPauseForTests([](uint32_t ms) { g_pauses.push_back(ms); });
  const nulResult c = check(p, false, true);
  feSetOpenRetryPauseForTests(nullptr);
  EXPECT_EQ(c.result, stSharingViolation);
  // The file does end in 20 zeros, but it was never opened, so the count stays 0.
  EXPECT_EQ(c.count, 0u);
  // Five attempts have four pauses between them.
  EXPECT_EQ(g_pauses, (std::vector<uint32_t>{10, 10, 10, 10}));
  EXPECT_EQ(c.sizeAfter, 21u);
}

// The command over several items of a scanned catalog: measured, asked once
// with each file that may be cut and its count, then cut on Yes.
TEST_F(catalogChecks, SeveralItemsAreAskedAboutOnceWithEachFile) {
  scannedCatalogs lib;
  const uint32_t cat = lib.scan("Card", 0, {{"a.jpg", "a"}, {"b.mp3", "b"}, {"c.jpg", "c"}, {"d.txt", "d"}});
  ASSERT_NE(cat, 0u);
  const std::string root = lib.lastRoot();
  // The zeros are added after the scan under the same names, so the catalog's tokens lead to the
  // changed files. c.jpg stays without any.
  withNuls(root + "/a.jpg", "a", 100);
  withNuls(root + "/b.mp3", "b", 2000);
  withNuls(root + "/d.txt", "d", 300);
  DA items = scannedCatalogs::topItems(cat);
  ASSERT_EQ(items.count, 4u);
  std::vector<Token> selection;
  // The tokens are copied out, since the array is freed before they are used.
  for (uint64_t i = 0; i < items.count; ++i) selection.push_back(*static_cast<const Token*>(memAtDA(&items, i)));
  memFreeDA(&items);

  // No comes first and must change nothing, so that the second round meets the same files and the
  // same text.
  for (const char* button : {"no", "yes"}) {
    SCOPED_TRACE(button);
    QString text;
    answerBox(button, &text);
    EXPECT_EQ(chkNulCommand(selection), std::string(button) == "yes" ? 2u : 0u);
    // 100 and 2000 bytes make 2100, shown as 2.1 KB. The 300 of d.txt are in neither the total nor
    // the number of files, though it counts among the 4 selected.
    EXPECT_TRUE(text.startsWith("2 of the 4 selected files contain a total of 2.1 KB")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(root + "/a.jpg: 100 bytes\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(root + "/b.mp3: 2.0 KB"))) << text.toStdString();
    EXPECT_FALSE(text.contains("d.txt")) << "a text file is never offered";
  }
  EXPECT_EQ(sizeOf(root + "/a.jpg"), 1u);
  EXPECT_EQ(sizeOf(root + "/b.mp3"), 1u);
  EXPECT_EQ(sizeOf(root + "/d.txt"), 301u);
  // Nothing left to cut: no question.
  EXPECT_EQ(chkNulCommand(selection), 0u);
  EXPECT_EQ(testui::shownWindow("messageBox"), nullptr);
}

// The progress window's title as the worker sets it.
class titleWatch : public QObject {
 public:
  QString title;
  // Installed on qApp, it sees the events of every widget and picks the window by its object name.
  // Returning false lets each event go on to its receiver.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange && o->objectName() == "Dialog126")
      title = static_cast<QWidget*>(o)->windowTitle();
    return false;
  }
};

TEST_F(catalogChecks, AFullCheckOfALargeCatalogRunsBehindTheProgressWindow) {
  dbTestStorage storage;
  appEventsInstall();
  appSendRestart();
  dspWndRecInit();
  titleWatch watch;
  qApp->installEventFilter(&watch);
  const struct {
    // The rows stand on both sides of the limit: 12000 is not above it, and 12001 needs Shift as
    // well to get the window.
    uint32_t items;
    bool shift, progress;
  } rows[] = {{12000, true, false}, {12001, false, false}, {12001, true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.items);
    CatHeader h = dbTestHeader();
    // Only the header states the large number; the catalog itself gets a single entry.
    h.itemCount = r.items;
    const uint32_t cat = dbTestAdd(h, {{1, "Big"}});
    watch.title.clear();
    EXPECT_EQ(chkBlobsCommand(cat, r.shift), r.progress);
    // No open window is also true before the window appears, so a run with progress waits for its
    // title too.
    ASSERT_TRUE(testui::pumpUntil([&] { return dspPrgOpenWindows() == 0 && (!r.progress || !watch.title.isEmpty()); }));
    // The workers have to end before the next round adds its catalog.
    EXPECT_TRUE(dspPrgStopWorkers(3000));
    EXPECT_EQ(watch.title, r.progress ? "Checking Catalog BLOBs" : "");
  }
  qApp->removeEventFilter(&watch);
}

}  // namespace
