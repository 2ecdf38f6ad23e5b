#include "uiservices/fileCheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/appEvents.h"
#include "core/itemEntries.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbTokenValues.h"
#include "logCapture.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/progress.h"

namespace fs = std::filesystem;

namespace {

// What the run sent to the user interface and asked of it.
std::mutex g_lock;
std::vector<Token> g_rows;
std::atomic<int> g_mediaAsked{0};

uint16_t recordRows(uint32_t event, void* payload, int64_t) {
  if (event == appEventFileCheckDifference && payload) {
    std::lock_guard<std::mutex> g(g_lock);
    g_rows.push_back(*static_cast<const Token*>(payload));
  }
  return 0;
}

std::set<std::string> rowNames() {
  std::lock_guard<std::mutex> g(g_lock);
  std::set<std::string> out;
  for (const Token& t : g_rows) {
    strBlock s = dbTokenText(t, 1, 0, -1);
    out.insert(strViewToUtf8(strView(s)));
    memFreeDA(&s);
  }
  return out;
}

std::string md5Of(const std::string& path) {
  std::string out;
  testenv::run({"md5sum", path}, &out);
  return out.substr(0, 32);
}

Token catalogToken(uint32_t cat) {
  uint32_t parent = 0;
  dbCatParentFolder(cat, &parent);
  return Token{tokenKindCatalog, parent, cat, tokenNoId, 0};
}

// The catalog's items whose names are given.
std::vector<Token> itemsNamed(uint32_t cat, std::initializer_list<std::string> names) {
  std::vector<Token> out;
  DA top = scannedCatalogs::topItems(cat);
  for (const std::string& n : names)
    for (uint64_t i = 0; i < memCountDA(&top); ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&top, i));
      strBlock s = dbTokenText(t, 1, 0, -1);
      if (strViewToUtf8(strView(s)) == n) out.push_back(t);
      memFreeDA(&s);
    }
  memFreeDA(&top);
  return out;
}

// The next message box's text, answered with OK.
void answerBox(QString* text) {
  testui::clickWhenShown(
      "messageBox", "ok",
      [=](QWidget* box) {
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) *text = label->text();
      },
      120000);
}

class fileCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    dspWndRecInit();
    shellUpcalls s{};
    s.postMessage = recordRows;
    setShellUpcalls(&s);
    uiServices u{};
    u.askForMedia = [](uiMediaRequest*) -> statusCode {
      ++g_mediaAsked;
      return stSkipAll;
    };
    setUiServices(&u);
    g_rows.clear();
    g_mediaAsked = 0;
    optRecord()->scan.prfScnMD5 = 1;
  }
  void TearDown() override {
    setUiServices(nullptr);
    setShellUpcalls(nullptr);
  }
  // Runs the start on the worker and waits for its end line and, when
  // given, for what the run shows last (a line can be logged before it).
  void runAndWait(const Token& focused, const std::vector<Token>& list, const std::string& endLine,
                  const std::function<bool()>& shown = nullptr) {
    DA l{};
    memInitDA(&l, sizeof(Token), 12, false);
    for (const Token& t : list) memAppendDA(&l, &t);
    ASSERT_EQ(dspStartFileCheck(focused, &l), stOk);
    memFreeDA(&l);
    ASSERT_TRUE(testui::pumpUntil(
        [&] { return log.has(endLine) && dspPrgOpenWindows() == 0 && (!shown || shown()); }, 120000))
        << endLine;
    EXPECT_TRUE(dspPrgStopWorkers(5000));
  }
  scannedCatalogs lib;
  logCapture log{1};
};

// A catalog of unchanged files matches; a changed and a deleted file are
// sent to the differences window, a zero-byte file and an archive's member
// are neither counted nor listed; at level 2 the difference names the two
// digests as md5sum gives them.
TEST_F(fileCheck, UnchangedFilesMatchAndChangedOrGoneOnesAreSent) {
  const uint32_t same = lib.scan("Same", lib.folder(0, "Disks"), {{"a.txt", "one"}, {"b.txt", "two"}, {"c.txt", "three"}});
  ASSERT_NE(same, 0u);
  QString text;
  answerBox(&text);
  EXPECT_EQ(dspFileCheckToken(catalogToken(same), fcMode::single, 0, nullptr, nullptr, false), fcMatched);
  EXPECT_EQ(text, "FileCheck found no differences.");
  EXPECT_TRUE(log.has("fileCheck: compared 3 items in"));
  EXPECT_TRUE(g_rows.empty());

  const std::string zipDir = testenv::freshDir("zip");
  testenv::writeFile(zipDir + "/inside.txt", "inside\n");
  if (testenv::run({"sh", "-c", "cd '" + zipDir + "' && zip -q pack.zip inside.txt"}) != 0) GTEST_SKIP() << "no zip";
  const uint32_t cat = lib.scan("Changes", lib.folder(0, "More"),
                                {{"a.txt", "kept"}, {"b.txt", "before"}, {"c.txt", "gone"}, {"empty.txt", ""},
                                 {"pack.zip", testenv::readFile(zipDir + "/pack.zip")}});
  ASSERT_NE(cat, 0u);
  const std::string root = lib.lastRoot();
  const std::string before = md5Of(root + "/b.txt");
  testenv::writeFile(root + "/b.txt", "after!");
  const std::string after = md5Of(root + "/b.txt");
  fs::remove(root + "/c.txt");
  log.setLevel(2);
  EXPECT_EQ(dspFileCheckToken(catalogToken(cat), fcMode::single, 0, nullptr, nullptr, false), fcDiffered);
  EXPECT_EQ(rowNames(), (std::set<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(log.count("fileCheckDifference: b.txt, stored: " + before + ", found: " + after), 1u);
  EXPECT_TRUE(log.has("fileCheckDifference: c.txt was not found on the given disc."));
  // a, b, c and the archive: the empty file and the member are passed over.
  EXPECT_TRUE(log.has("fileCheck: checked 4 items in"));
  EXPECT_TRUE(log.has("result: 22029"));

  // A catalog scanned without FileCheck: nothing checked, nothing shown.
  optRecord()->scan.prfScnMD5 = 0;
  const uint32_t plain = lib.scan("Plain", lib.folder(0, "Plain"), {{"a.txt", "one"}});
  g_rows.clear();
  EXPECT_EQ(dspFileCheckToken(catalogToken(plain), fcMode::single, 0, nullptr, nullptr, false), fcNoFileCheck);
  EXPECT_TRUE(g_rows.empty());
  EXPECT_EQ(testui::shownWindow("messageBox"), nullptr);
}

// Two catalogs of which one lacks digests (one item none, one a 15-byte
// entry from elsewhere): the run shows one box naming that catalog, headed
// by "FileCheck found no differences." since nothing differed.
TEST_F(fileCheck, LackingDigestsAreNamedInOneBox) {
  const uint32_t full = lib.scan("Full", lib.folder(0, "Disks"), {{"a.txt", "one"}, {"b.txt", "two"}});
  optRecord()->scan.prfScnMD5 = 0;
  const uint32_t part = lib.scan("Partial", lib.folder(0, "Other"), {{"c.txt", "three"}, {"d.txt", "four"}});
  ASSERT_NE(full, 0u);
  ASSERT_NE(part, 0u);
  CatHeader* h = dbGetCatPtr(part);
  h->catOptions |= catOptionFileCheck;
  const std::vector<Token> cd = itemsNamed(part, {"c.txt", "d.txt"});
  ASSERT_EQ(cd.size(), 2u);
  // The first 15 bytes of the right digest: compared over 16 it would read
  // past the entry.
  ASSERT_EQ(memAFDae(&h->itemData, cd[0].id3, ieMd5, 15, "\x35\xd6\xd3\x3c\x4a\xe5\xc2\xf6\x1c\xb0\x25\x2d\xa2\xc2\x21"),
            stOk);
  QString text;
  answerBox(&text);
  // Each catalog's check logs its lack as well: the run's end is its box.
  runAndWait(catalogToken(full), {catalogToken(full), catalogToken(part)}, "were missing a fileCheck value",
             [&] { return !text.isEmpty(); });
  EXPECT_TRUE(text.startsWith("FileCheck found no differences.\nSome items on the selected catalog(s) (Partial) were "
                              "missing a fileCheck value."))
      << text.toStdString();
  EXPECT_TRUE(g_rows.empty());
  EXPECT_EQ(testui::shownWindow("messageBox"), nullptr) << "one box";
}

// Skip All in the medium request of the first of ten items: no more
// requests, every item counts as not found without a row, and the run ends
// 22303 without the "no differences" box.
TEST_F(fileCheck, SkipAllAtTheFirstOfTenAsksNoMore) {
  std::initializer_list<std::pair<std::string, std::string>> files = {
      {"f0.txt", "0"}, {"f1.txt", "1"}, {"f2.txt", "2"}, {"f3.txt", "3"}, {"f4.txt", "4"},
      {"f5.txt", "5"}, {"f6.txt", "6"}, {"f7.txt", "7"}, {"f8.txt", "8"}, {"f9.txt", "9"}};
  const uint32_t cat = lib.scan("Ten", lib.folder(0, "Disks"), files);
  ASSERT_NE(cat, 0u);
  fs::rename(lib.lastRoot(), lib.lastRoot() + ".away");  // the volume is gone
  const std::vector<Token> ten =
      itemsNamed(cat, {"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt", "f6.txt", "f7.txt", "f8.txt", "f9.txt"});
  ASSERT_EQ(ten.size(), 10u);
  runAndWait(ten[0], ten, "fileCheck: checked 10 items in");
  EXPECT_EQ(g_mediaAsked, 1);
  EXPECT_TRUE(g_rows.empty());
  EXPECT_TRUE(log.has("result: 22303"));
  EXPECT_FALSE(log.has("found no differences"));
  EXPECT_EQ(testui::shownWindow("messageBox"), nullptr);
}

// Stop while the digest of a 2 GiB sparse file is computed ends the check
// within one piece of the reader.
TEST_F(fileCheck, StopInALargeFileEndsWithinOnePiece) {
  const uint32_t cat = lib.scan("Big", lib.folder(0, "Disks"), {{"big.bin", "small for now"}});
  ASSERT_NE(cat, 0u);
  ASSERT_EQ(testenv::run({"truncate", "-s", "2G", lib.lastRoot() + "/big.bin"}), 0);
  const std::vector<Token> big = itemsNamed(cat, {"big.bin"});
  log.setLevel(2);
  ASSERT_EQ(big.size(), 1u);
  auto r = std::make_shared<dspWndRec>();
  const uint32_t id = dspPrgCreate(r, true, false, false);
  ASSERT_NE(id, 0u);
  std::atomic<statusCode> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = dspFileCheckItem(big[0], id, false, false);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto stop = std::chrono::steady_clock::now();
  dspPrgCancel(id);
  ASSERT_TRUE(testui::pumpUntil([&] { return done.load(); }, 30000));
  worker.join();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(result, fcFailed);
  EXPECT_TRUE(log.has("fileCheck generation canceled."));
  // One 64 MiB piece takes well under two seconds, even under the sanitizers;
  // the whole file would take far longer.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - stop).count(), 2000);
  dspPrgDestroy(id);
}

}  // namespace
