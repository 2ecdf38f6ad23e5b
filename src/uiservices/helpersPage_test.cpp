// The Helpers page offscreen, with tool folders of the test's own (scripts
// named as the tools): the viewers, the PDF tools' and ffmpeg's folders and
// switches, the immediate writes and the run that saves nothing, the PDF
// reader following a new folder, the 7-Zip folder, the addresses and the
// frameworks information.
#include "uiservices/helpersPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "prefs/optionsRegistry.h"
#include "preferencesSheet_test.h"
#include "readers/media/miXpdf.h"

namespace {

using sheetScript::exported;
using sheetScript::fileBytes;

// A tool that prints a version; with a record file, it also notes its run.
void tool(const std::string& folder, const std::string& name, const std::string& record = {}) {
  std::string body = "#!/bin/sh\necho '" + name + " version 1.0'\n";
  if (!record.empty()) body += "echo ran >> '" + record + "'\n";
  const std::string p = testenv::writeFile(folder + "/" + name, body);
  ::chmod(p.c_str(), 0755);
}

// The children of this process now.
int children() {
  int n = 0;
  const std::string me = std::to_string(::getpid());
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = fileBytes(e.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == me) ++n;
  }
  return n;
}

bool storedBool(uint32_t id) {
  uint32_t v = 0, size = sizeof v;
  return optRegRead(id, &v, &size) == stOk;
}

class Helpers : public sheetTest {
 protected:
  void SetUp() override {
    sheetTest::SetUp();
    xpdfRelease();
    tools_ = testenv::freshDir("helpers") + "/tools";
    std::filesystem::create_directories(tools_);
    for (const char* t : {"pdftotext", "pdftoppm", "ffmpeg", "ffprobe"}) tool(tools_, t);
    preferencesHooks h{};
    h.sevenZipAvailable = [] { return sevenZip; };
    h.frameworksInfo = [] { return strFromView(u"Orvisto 7.8.7.714 [64bit|1]\nFennick available\nffmpeg available"); };
    mergePreferencesHooks(h);
    sevenZip = true;
  }
  void TearDown() override {
    xpdfRelease();
    sheetTest::TearDown();
  }
  void setFolder(strBlock* member, const std::string& folder) {
    memFreeDA(member);
    *member = strFromFileName(folder);
  }
  QCheckBox* box(uint32_t id) { return control<QCheckBox>(id); }
  static inline bool sevenZip = true;
  std::string tools_;
};

// The rules of the page's boxes, one case each: no viewer, an uninstalled
// viewer's choice, the entries after leaving and coming back, the choosers
// (the same folder, one differing in letter case), the ffmpeg box gating
// the cover-art box, an unusable 7-Zip, a folder with only pdftoppm.
TEST_F(Helpers, TheBoxesFollowTheirTools) {
  optionsRecord* live = optRecord();
  live->viewersFound = 0;
  live->prfSlideShowViewer = 512;
  open(prefsPageHelpers);
  EXPECT_FALSE(box(1248)->isEnabled());
  EXPECT_FALSE(control<QComboBox>(1247)->isEnabled());
  EXPECT_TRUE(control<QLabel>(1365)->isVisibleTo(control<QLabel>(1365)->window()));
  ASSERT_TRUE(ok());
  EXPECT_EQ(live->prfSlideShowViewer, 0u);

  live->viewersFound = 0x100;
  live->prfSlideShowViewer = 512;  // IrfanView, no longer there
  open(prefsPageHelpers);
  EXPECT_EQ(copy_->prfSlideShowViewer, 0u);
  EXPECT_FALSE(box(1248)->isChecked());
  EXPECT_FALSE(control<QLabel>(1365)->isVisibleTo(control<QLabel>(1365)->window()));
  live->viewersFound = 0x300;
  open(prefsPageHelpers);
  showPage(prefsPageGeneral);
  showPage(prefsPageHelpers);
  QComboBox* viewers = control<QComboBox>(1247);
  ASSERT_EQ(viewers->count(), 2);
  EXPECT_EQ(viewers->itemText(0), "IrfanView");
  EXPECT_EQ(viewers->itemText(1), "XnView");
  box(1248)->setChecked(true);
  viewers->setCurrentIndex(1);
  ASSERT_TRUE(ok());
  EXPECT_EQ(live->prfSlideShowViewer, 256u);

  // The choosers.
  setFolder(&live->prfScnXpdfPath, tools_);
  setFolder(&live->prfScnFFmpegPath, tools_);
  open(prefsPageHelpers);
  rec_->chosenFolder = tools_;
  control<QPushButton>(1310)->click();
  EXPECT_EQ(control<QLineEdit>(1309)->text().toStdString(), tools_);
  const std::string cased = tools_.substr(0, tools_.size() - 5) + "Tools";  // another folder here
  std::filesystem::create_directories(cased);
  tool(cased, "pdftoppm");
  tool(cased, "ffmpeg");
  rec_->chosenFolder = cased;
  control<QPushButton>(1310)->click();
  control<QPushButton>(1361)->click();
  EXPECT_EQ(control<QLineEdit>(1309)->text().toStdString(), cased);
  EXPECT_EQ(control<QLineEdit>(1360)->text().toStdString(), cased);
  // Only pdftoppm there: the content box unchecked and disabled.
  EXPECT_FALSE(box(1311)->isEnabled());
  EXPECT_FALSE(box(1311)->isChecked());
  EXPECT_TRUE(box(1312)->isEnabled());
  box(1362)->setChecked(true);
  EXPECT_TRUE(box(1426)->isEnabled());
  box(1362)->setChecked(false);
  EXPECT_FALSE(box(1426)->isEnabled());
  EXPECT_TRUE(box(1427)->isHidden());
  // A 7-Zip folder differing only in letter case is another folder.
  setFolder(&live->prfSevenZipPath, "/opt/7zip");
  setFolder(&copy_->prfSevenZipPath, "/opt/7Zip");
  ASSERT_TRUE(ok());
  EXPECT_EQ(strToFileName(live->prfScnXpdfPath), cased);
  EXPECT_EQ(strToFileName(live->prfScnFFmpegPath), cased);
  EXPECT_EQ(strToFileName(live->prfSevenZipPath), "/opt/7Zip");

  sevenZip = false;
  live->sevenZipUsable = 0;
  prefsHelperHooks none{};
  none.sevenZipCheckPath = [](const strBlock&, bool) { return false; };  // the look-up again finds none
  setPrefsHelperHooks(&none);
  open(prefsPageHelpers);
  for (uint32_t id : {1368, 1430, 1431}) EXPECT_FALSE(box(id)->isEnabled()) << id;
  sevenZip = true;
  open(prefsPageHelpers);
  box(1368)->setChecked(true);
  EXPECT_TRUE(box(1430)->isEnabled());
  box(1368)->setChecked(false);
  EXPECT_FALSE(box(1431)->isEnabled());
}

// Apply with an empty PDF tools' folder leaves its switches off and 401
// follows them; with a folder the folders and switches of the PDF tools
// and ffmpeg are in the store at once, the rest after the next save; and a
// run that saves nothing leaves the store's export byte-equal.
TEST_F(Helpers, WhatApplyStoresAtOnceAndARunThatSavesNothing) {
  optionsRecord* live = optRecord();
  setFolder(&live->prfScnXpdfPath, "");
  live->scan.prfScnXpdfReadContent = live->scan.prfScnXpdfReadThumbnail = 1;
  open(prefsPageHelpers);
  ASSERT_TRUE(ok());
  EXPECT_EQ(live->scan.prfScnXpdfReadContent, 0);
  EXPECT_EQ(live->scan.prfScnXpdfReadThumbnail, 0);
  EXPECT_EQ(optGetBool(rtXpdfFound), 0);

  optSave();
  const std::string base = testenv::freshDir("exports");
  optSetBool(rtNoSave, 1);
  const std::string before = exported(base + "/before.txt");
  // Both folders chosen, content and video switched on, exiftool toggled.
  auto changeAndOk = [this] {
    open(prefsPageHelpers);
    rec_->chosenFolder = tools_;
    control<QPushButton>(1310)->click();
    control<QPushButton>(1361)->click();
    box(1311)->setChecked(true);
    box(1362)->setChecked(true);
    box(1428)->setChecked(!box(1428)->isChecked());
    return ok();
  };
  ASSERT_TRUE(changeAndOk());
  EXPECT_EQ(exported(base + "/after.txt"), before);
  EXPECT_EQ(optGetBool(rtXpdfFound), 1);

  optSetBool(rtNoSave, 0);
  optRegDelete(prfScnXpdfPath);
  optRegDelete(prfScnXpdfReadContent);
  optRegDelete(prfScnFFmpegReadThumbnail);
  optRegDelete(prfDisarmXFT);
  setFolder(&live->prfScnXpdfPath, "");
  setFolder(&live->prfScnFFmpegPath, "");
  ASSERT_TRUE(changeAndOk());
  for (uint32_t id : {prfScnXpdfReadContent, prfScnXpdfReadThumbnail, prfScnFFmpegReadThumbnail})
    EXPECT_TRUE(storedBool(id)) << id;
  EXPECT_EQ(text(optRegReadString(prfScnXpdfPath)), u16(tools_));
  EXPECT_EQ(text(optRegReadString(prfScnFFmpegPath)), u16(tools_));
  EXPECT_FALSE(storedBool(prfDisarmXFT)) << "with the next save only";
  const uint8_t disarmed = live->prfDisarmXFT;
  restart();
  EXPECT_EQ(optRecord()->prfDisarmXFT, disarmed);
  EXPECT_EQ(optRecord()->scan.prfScnXpdfReadContent, 1);
  EXPECT_EQ(strToFileName(optRecord()->prfScnFFmpegPath), tools_);
}

// After OK with a new PDF tools' folder and "Read PDF content" the next PDF
// read runs the tool of that folder, in the same run.
TEST_F(Helpers, ThePdfReaderFollowsANewFolderWithoutARestart) {
  const std::string pdf = testenv::writeFile(testenv::freshDir("docs") + "/a.pdf", "%PDF-1.4\n");
  const std::string old = testenv::freshDir("old tools"), next = testenv::freshDir("new tools");
  const std::string oldRuns = old + "/runs.txt", newRuns = next + "/runs.txt";
  tool(old, "pdftotext", oldRuns);
  tool(next, "pdftotext", newRuns);
  optionsRecord* live = optRecord();
  setFolder(&live->prfScnXpdfPath, old);
  live->scan.prfScnXpdfReadContent = 1;
  live->xpdfFound = 1;
  strBlock p = strFromFileName(pdf);
  strBlock t = xpdfText(p, 100);
  memFreeDA(&t);
  ASSERT_TRUE(std::filesystem::exists(oldRuns));

  open(prefsPageHelpers);
  rec_->chosenFolder = next;
  control<QPushButton>(1310)->click();
  box(1311)->setChecked(true);
  ASSERT_TRUE(ok());
  t = xpdfText(p, 100);
  memFreeDA(&t);
  memFreeDA(&p);
  EXPECT_TRUE(std::filesystem::exists(newRuns));
}

// Showing the page starts no process; the double click on the ffmpeg
// caption shows the frameworks information; the buttons open web addresses
// only.
TEST_F(Helpers, NoProcessTheFrameworksBoxAndTheAddresses) {
  const int before = children();
  open(prefsPageHelpers);
  QApplication::processEvents();
  EXPECT_EQ(children(), before);

  auto shownText = std::make_shared<QString>();
  auto caption = std::make_shared<QString>();
  testui::clickWhenShown("messageBox", "", [=](QWidget* w) {
    auto* box = static_cast<QMessageBox*>(w);
    *shownText = box->text();
    *caption = box->windowTitle();
    box->accept();
  });
  QTest::mouseDClick(control<QLabel>(1262), Qt::LeftButton);
  EXPECT_EQ(*caption, "used frameworks information");
  EXPECT_TRUE(shownText->startsWith("Orvisto 7.8.7.714")) << shownText->toStdString();
  EXPECT_TRUE(shownText->contains("ffmpeg available"));

  for (uint32_t id : {1363, 1364, 1444, 1445, 1446}) control<QPushButton>(id)->click();
  ASSERT_EQ(rec_->opened.size(), 5u);
  for (const std::string& a : rec_->opened) EXPECT_TRUE(a.rfind("https://", 0) == 0 || a.rfind("http://", 0) == 0) << a;
}

}  // namespace
