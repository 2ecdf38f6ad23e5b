/*
 * Checks the dialog on real files: the choice of each button, which controls are visible, the
 * sizes and dates shown, and the answer a worker thread receives. Most cases build the dialog
 * directly and click or inspect it; the last two go through the UI services and a catalog move,
 * where a helper clicks in the shown window.
 */
#include "uiservices/prompts/fileExistsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "database/dbMove.h"
#include "database/tokenEngine.h"
#include "dbCatalogTree.h"
#include "dbCatalogs.h"
#include "qtAnswers.h"
#include "system/fileEngine.h"
#include "testEnv.h"
#include "uiservices/prompts/promptsFixture_test.h"
#include "uiservices/qtStrings.h"

namespace {

using prompttest::shown;
using prompttest::text;

// Uses the same form number as the dialog, so the expected text follows the formatter instead of
// being written out.
QString sizeForm(uint64_t n) {
  strBlock s = strFromSize(n, 3);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

class FileExists : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testenv::freshDir("exists");
    // Both files have the same name but different lengths, 2,048 and 5,000 bytes, so a mix-up of
    // the two halves shows in the size texts.
    testenv::writeFile(dir + "/old/Holiday.jpg", std::string(2048, 'o'));
    testenv::writeFile(dir + "/new/Holiday.jpg", std::string(5000, 'n'));
    // The fixture owns both blocks; requests hold pointers to them, so they are freed only in
    // TearDown.
    existing = strFromFileName(dir + "/old/Holiday.jpg");
    incoming = strFromFileName(dir + "/new/Holiday.jpg");
  }
  void TearDown() override {
    memFreeDA(&existing);
    memFreeDA(&incoming);
  }
  uiFileExistsRequest request(bool all, bool append, bool replace, bool lower = true) {
    return uiFileExistsRequest{lower ? &incoming : nullptr, &existing, 0, all, append, replace};
  }
  prompttest::installed ui;
  std::string dir;
  strBlock existing{}, incoming{};
};

// Every button with " Apply to All" offered or not and ticked or not.
TEST_F(FileExists, ButtonsGiveTheirChoices) {
  // The choices for one file are 4 to 7 in the order replace, rename, skip, append. A ticked box
  // adds 4 to the first three, as in skip 6 and 10; Cancel stays 3 even when ticked.
  const struct {
    const char* button;
    bool offered, ticked;
    uint16_t choice;
  } rows[] = {
      {"cancel", true, true, 3},    {"replace", false, false, 4}, {"replace", true, false, 4},
      {"replace", true, true, 8},   {"rename", false, false, 5},  {"rename", true, true, 9},
      {"skip", true, false, 6},     {"skip", true, true, 10},     {"skip", false, false, 6},
      {"append", false, false, 7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.button) + (r.offered ? " offered" : "") + (r.ticked ? " ticked" : ""));
    // Append is offered only in its own row, because it would hide "Skip" when the box is not
    // offered.
    fileExistsDialog d(request(r.offered, std::string(r.button) == "append", true), nullptr);
    d.show();
    if (r.ticked) d.findChild<QCheckBox*>("applyToAll")->setChecked(true);
    auto* b = d.findChild<QPushButton*>(r.button);
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(b->isHidden());
    b->click();
    EXPECT_EQ(d.choice(), r.choice);
    EXPECT_EQ(d.result(), int(r.choice));
  }
}

TEST_F(FileExists, AppendAndSkipShareOnePlace) {
  // The first two values are what the request offers, the last three what must be visible. In the
  // first row "Append" is offered and still hidden, because the box is offered too.
  const struct {
    bool all, append;
    bool box, skip, appendShown;
  } rows[] = {
      {true, true, true, true, false},
      {true, false, true, true, false},
      {false, true, false, false, true},
      {false, false, false, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.all) + std::to_string(r.append));
    fileExistsDialog d(request(r.all, r.append, false), nullptr);
    EXPECT_EQ(shown(&d, "applyToAll"), r.box);
    EXPECT_EQ(shown(&d, "skip"), r.skip);
    EXPECT_EQ(shown(&d, "append"), r.appendShown);
    EXPECT_FALSE(d.findChild<QPushButton*>("replace")->isEnabled());
  }
  fileExistsDialog allowed(request(false, false, true), nullptr);
  EXPECT_TRUE(allowed.findChild<QPushButton*>("replace")->isEnabled());
}

TEST_F(FileExists, BothFilesWithTheirSizesAndDates) {
  fileExistsDialog d(request(true, false, true), nullptr);
  EXPECT_EQ(d.windowTitle(), "File Exists");
  EXPECT_EQ(text(&d, "982"), "Holiday.jpg");
  EXPECT_TRUE(d.findChild<QLabel*>("982")->font().bold());
  EXPECT_EQ(text(&d, "1285"), sizeForm(2048));
  EXPECT_EQ(text(&d, "1287"), sizeForm(5000));
  EXPECT_TRUE(text(&d, "1285").contains("2,048")) << text(&d, "1285").toStdString();
  fileTime created = 0, modified = 0;
  ASSERT_EQ(feGetFileTimes(0, existing, &created, &modified), stOk);
  strBlock date = strFromRwTime(feFileTimeToRwTime(modified), 7, true);
  EXPECT_EQ(text(&d, "1286"), qtText(date));
  memFreeDA(&date);
  for (const char* icon : {"1295", "1296", "1297"}) {
    auto* l = d.findChild<QLabel*>(icon);
    ASSERT_NE(l, nullptr) << icon;
    EXPECT_FALSE(l->pixmap().isNull()) << icon;
  }
  // Without a new file's path the lower half is left out; a folder has no size.
  strBlock folder = strFromFileName(dir + "/old");
  // The existing path is a folder and the new path is null, so one dialog covers both the missing
  // lower half and the "n.a." size.
  uiFileExistsRequest r{nullptr, &folder, 0, false, false, true};
  fileExistsDialog upper(r, nullptr);
  for (const char* c : {"1297", "1287", "1288", "withThisOne"}) EXPECT_EQ(upper.findChild<QWidget*>(c), nullptr) << c;
  EXPECT_EQ(text(&upper, "982"), "old");
  EXPECT_EQ(text(&upper, "1285"), "n.a.");
  memFreeDA(&folder);
}

// A worker asks through the UI services; the dialog runs on the UI thread.
TEST_F(FileExists, AWorkerGetsTheChoice) {
  testui::clickWhenShown("Dialog177", "rename", [](QWidget* w) {
    w->findChild<QCheckBox*>("applyToAll")->setChecked(true);
    testui::saveScreenshot(w, "Dialog177-fileExists");
  });
  uiFileExistsRequest r = request(true, false, true);
  // The choices start at 3, so -1 can stand for "not answered yet".
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = uiAskFileExists(r); });
  // The worker waits for a dialog that needs this thread's events, so the pumping has to come
  // before the join.
  ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() >= 0; }));
  worker.join();
  EXPECT_EQ(answer.load(), fileExistsRenameAll);
  // The request receives the choice as well as the caller; it is read after the join, when the
  // worker no longer uses it.
  EXPECT_EQ(r.choice, fileExistsRenameAll);
}

// Moving a catalog onto a name its target folder already holds shows both files.
TEST_F(FileExists, MovingACatalogShowsBothFiles) {
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("library"));
  optSetBool(prfWriteExtendedCatalogs, 1);
  const uint32_t a = dbTestFolderOnDisk(0, "A"), b = dbTestFolderOnDisk(0, "B");
  // Both folders hold a catalog named "Same", so the move into B meets an existing file.
  const uint32_t moving = dbTestSavedCatalog(a, "Same");
  dbTestSavedCatalog(b, "Same");
  QString upper, lower;
  testui::clickWhenShown("Dialog177", "skip", [&](QWidget* w) {
    upper = text(w, "1285");
    lower = text(w, "1287");
    // Only the first four letters are compared, so a suffix on the file name does not matter.
    EXPECT_EQ(text(w, "982").left(4), "Same");
  });
  uint16_t choice = 0;
  // "Skip" ends the move with -1 and hands back the choice; the catalog must still have folder A
  // as its parent.
  EXPECT_EQ(dbMoveTokens(dbCatToken(moving), tokenCatFolder(b), false, &choice), -1);
  EXPECT_EQ(choice, fileExistsSkip);
  EXPECT_FALSE(upper.isEmpty());
  EXPECT_FALSE(lower.isEmpty());
  EXPECT_NE(lower, "<none>") << "the lower half shows the moving catalog";
  EXPECT_EQ(dbCatToken(moving).id1, a);
  // This fixture's TearDown does not release the option record, so the test that set an option
  // does it.
  optReleaseRecord();
}

}  // namespace
