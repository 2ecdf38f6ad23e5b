// Movie contact sheets over catalogs the scan made of ffmpeg test clips: the
// run behind its progress window, with and without the generator, the
// "File Exists" answers, failed saves, the summary, the opener and the
// stored layout.
#include "uiservices/contactSheets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbTokenValues.h"
#include "generator/fnkOptions.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/movieContactSheet.h"
#include "imaging/picture.h"
#include "logCapture.h"
#include "prefs/options.h"
#include "prefs/optionsLoad.h"
#include "prefs/optionsSave.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "system/fileEngine.h"
#include "system/fileExistsChoice.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/display.h"
#include "uiservices/photoConvert.h"
#include "uiservices/progress.h"

namespace fs = std::filesystem;

namespace {

// What the scripted dialog, "File Exists" and the opener saw and answer.
struct script {
  std::mutex lock;
  std::string destination;        // the folder Create hands on ("" cancels)
  uint32_t format = piFmtJpeg;
  mcsLayout asked{};              // the layout the dialog opened with
  std::string askedDestination;   // and its folder
  uint32_t askedFormat = 0;
  std::vector<uint16_t> answers;  // "File Exists", in order (Cancel when none is left)
  int existsAsked = 0;
  std::vector<std::pair<std::string, bool>> opened;
};
script& ui() {
  static script s;
  return s;
}

bool dialog(mcsParams* p) {
  std::lock_guard g(ui().lock);
  ui().asked = p->layout;
  ui().askedDestination = strViewToUtf8(strView(p->destination));
  ui().askedFormat = p->format;
  if (ui().destination.empty()) return false;
  memFreeDA(&p->destination);
  p->destination = strFromFileName(ui().destination);
  p->format = ui().format;
  return true;
}

statusCode recordOpen(const strBlock& path, bool reveal) {
  std::lock_guard g(ui().lock);
  ui().opened.emplace_back(strViewToUtf8(strView(path)), reveal);
  return stOk;
}

uint16_t fileExists(uint32_t id, void* request) {
  if (id != uiDlgFileExists) return 0;
  std::lock_guard g(ui().lock);
  ++ui().existsAsked;
  uint16_t a = fileExistsCancel;
  if (!ui().answers.empty()) {
    a = ui().answers.front();
    ui().answers.erase(ui().answers.begin());
  }
  static_cast<uiFileExistsRequest*>(request)->choice = a;
  return a;
}

// A clip of ffmpeg's test source (320 × 240), or "" without ffmpeg.
std::string makeClip(const std::string& path, int seconds) {
  if (testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=duration=" + std::to_string(seconds) + ":size=320x240:rate=10", "-pix_fmt", "yuv420p",
                    path}) != 0)
    return "";
  return path;
}

std::pair<int, int> identifySize(const std::string& file) {
  std::string out;
  if (testenv::run({"identify", "-format", "%w %h", file}, &out) != 0) return {0, 0};
  int w = 0, h = 0;
  std::sscanf(out.c_str(), "%d %d", &w, &h);
  return {w, h};
}

class contactSheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { programRegister(programKind::orvisto); }
  static void TearDownTestSuite() {
    smdFreeInstances();
    smdSetGeneratorPathForTest("");
    fnkOptionsRelease();
  }
  void SetUp() override {
    if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("identify")) GTEST_SKIP() << "ffmpeg or ImageMagick absent";
    appEventsInstall();
    appSendRestart();
    dspWndRecInit();
    uiServices u{};
    u.dialog = fileExists;
    setUiServices(&u);
    setContactSheetHooks(nullptr);
    mergeContactSheetHooks(contactSheetHooks{dialog, recordOpen});
    {
      std::lock_guard g(ui().lock);
      ui().destination = testenv::freshDir("sheets");
      ui().format = piFmtJpeg;
      ui().answers.clear();
      ui().existsAsked = 0;
      ui().opened.clear();
    }
    lib = std::make_unique<scannedCatalogs>();
    volume = testenv::freshDir("volumes") + "/Clips";
    fs::create_directories(volume);
    ASSERT_FALSE(makeClip(volume + "/clip.mp4", 3).empty());
    ASSERT_FALSE(makeClip(volume + "/other.mp4", 5).empty());
    testenv::writeFile(volume + "/still.txt", "not a movie");
    cat = lib->scanFolder(volume, lib->folder(0, "Movies"));
    ASSERT_NE(cat, 0u);
  }
  void TearDown() override {
    setContactSheetHooks(nullptr);
    setUiServices(nullptr);
    smdSetGeneratorPathForTest("");
  }

  Token item(const std::string& name) {
    DA top = scannedCatalogs::topItems(cat);
    Token found{};
    for (uint64_t i = 0; i < memCountDA(&top); ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&top, i));
      strBlock s = dbTokenText(t, 1, 0, -1);
      if (strViewToUtf8(strView(s)) == name) found = t;
      memFreeDA(&s);
    }
    memFreeDA(&top);
    return found;
  }

  // Runs the command on the tokens (one: the single case) and waits for
  // the run's end.
  void runOn(const std::vector<std::string>& names, bool open = false) {
    DA list{};
    memInitDA(&list, sizeof(Token), 4, false);
    for (const std::string& n : names) {
      const Token t = item(n);
      ASSERT_NE(t.kind, 0) << n;
      memAppendDA(&list, &t);
    }
    const Token current = item(names.front());
    ASSERT_EQ(dspMovieContactSheet(current, &list, open), stOk);
    memFreeDA(&list);
    // A summary box is read and answered (from its own event loop).
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* box = testui::shownWindow("messageBox");
      auto* ok = box ? box->findChild<QAbstractButton*>("ok") : nullptr;
      if (!ok) return;
      auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      boxes.push_back(label ? label->text() : QString());
      ok->click();
    });
    answer.start(20);
    // The worker's last steps (the summary, the opener) come after its window
    // closed: the run has ended when its worker has.
    ASSERT_TRUE(testui::pumpUntil([] { return dspPrgOpenWindows() == 0 && dspPrgStopWorkers(0); }, 200000));
  }
  std::string sheet(const std::string& name) const { return ui().destination + "/" + name; }

  std::unique_ptr<scannedCatalogs> lib;
  std::vector<QString> boxes;  // the texts of the boxes the runs showed
  std::string volume;
  uint32_t cat = 0;
};

// A fresh installation asks with 320 pixels, 3 × 12, borders and timestamps,
// JPEG and the desktop; without a generator the frames are grabbed here, and
// the sheet has the size the layout gives for 320 × 240 frames. The open
// flag opens the one sheet.
TEST_F(contactSheets, AFreshStartAsksWithTheDefaultsAndMakesTheSheetWithoutTheGenerator) {
  strBlock made{};
  ASSERT_EQ(feSpecialFolder(feFolderDesktop, &made, true), stOk) << "the user's desktop folder";
  memFreeDA(&made);
  logCapture log(1);
  runOn({"clip.mp4"}, true);
  const mcsLayout& l = ui().asked;
  EXPECT_EQ(mcsFrameSize(l), 320);
  EXPECT_EQ(mcsColumns(l), 3);
  EXPECT_EQ(mcsRows(l), 12);
  EXPECT_EQ(l.bytes[mcsBorders], 1);
  EXPECT_EQ(l.bytes[mcsCellBorders], 0);
  EXPECT_EQ(l.bytes[mcsShadows], 0);
  EXPECT_EQ(l.bytes[mcsTimestamps], 1);
  EXPECT_EQ(ui().askedFormat, uint32_t(piFmtJpeg));
  strBlock desktop{};
  ASSERT_EQ(feSpecialFolder(feFolderDesktop, &desktop, false), stOk);
  EXPECT_EQ(ui().askedDestination, strViewToUtf8(strView(desktop)) + "/");
  memFreeDA(&desktop);

  ASSERT_TRUE(fs::exists(sheet("clip.JPEG")));
  const contactSheetParams p = gdiContactSheetParams(l.bytes);
  const gdiRect want = gdiContactSheetSize(p, 320, 240);
  EXPECT_EQ(identifySize(sheet("clip.JPEG")), std::make_pair(int(want.width), int(want.height)));
  EXPECT_TRUE(log.has("saved movie contact sheet as "));
  ASSERT_EQ(ui().opened.size(), 1u);
  EXPECT_EQ(ui().opened[0], std::make_pair(sheet("clip.JPEG"), false)) << "opened, not shown in its folder";
}

// With the generator the frames come from its process: the same sheet. The
// clip is shorter than its frames are many, so frames of one second share
// their time: the set still comes across, and no failure is reported.
TEST_F(contactSheets, TheGeneratorsFramesMakeTheSheet) {
  smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
  mcsLayout l{};
  optGetContactSheet(l.bytes);
  mcsSetColumns(&l, 2);
  mcsSetRows(&l, 4);
  mcsSetFrameSize(&l, 128);
  optSetContactSheet(l.bytes);
  logCapture log(2);
  runOn({"clip.mp4"});
  EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
  ASSERT_TRUE(fs::exists(sheet("clip.JPEG")));
  const gdiRect want = gdiContactSheetSize(gdiContactSheetParams(ui().asked.bytes), 128, 96);
  EXPECT_EQ(identifySize(sheet("clip.JPEG")), std::make_pair(int(want.width), int(want.height)));
  EXPECT_FALSE(log.has("movie contact sheet incomplete"));
  EXPECT_FALSE(log.has("dropped"));
  EXPECT_TRUE(ui().opened.empty()) << "no open flag";
}

// A movie and a text file: one sheet, no message; with the open flag the
// last sheet is shown in its folder. The layout the dialog leaves is stored
// and read back from the settings with its 23 bytes.
TEST_F(contactSheets, AMovieAndAnotherFileMakeOneSheetAndTheLayoutIsStored) {
  mcsLayout l{};
  optGetContactSheet(l.bytes);
  mcsSetColumns(&l, 2);
  mcsSetRows(&l, 2);
  mcsSetFrameSize(&l, 192);
  l.bytes[mcsCellBorders] = 1;
  l.bytes[mcsShadows] = 1;
  optSetContactSheet(l.bytes);
  runOn({"still.txt", "clip.mp4"}, true);
  EXPECT_TRUE(fs::exists(sheet("clip.JPEG")));
  EXPECT_EQ(std::distance(fs::directory_iterator(ui().destination), fs::directory_iterator{}), 1);
  EXPECT_EQ(testui::shownWindow("messageBox"), nullptr);
  ASSERT_EQ(ui().opened.size(), 1u);
  EXPECT_TRUE(ui().opened[0].second) << "several tokens: shown in the folder";

  ASSERT_EQ(optSave(), stOk);
  optReleaseRecord();
  mcsLayout back{};
  optGetContactSheet(back.bytes);
  mcsLayout want = l;
  EXPECT_EQ(std::memcmp(back.bytes, want.bytes, mcsLayoutSize), 0);
}

// A name taken: Rename gives clip1.PNG; a Replace the trash refuses and a
// destination below a plain file are failures: the summary counts them and
// nothing is opened.
TEST_F(contactSheets, RenameBesideATakenNameAndFailedSavesOpenNothing) {
  mcsLayout l{};
  optGetContactSheet(l.bytes);
  mcsSetColumns(&l, 2);
  mcsSetRows(&l, 2);
  mcsSetFrameSize(&l, 128);
  optSetContactSheet(l.bytes);
  ui().format = piFmtPng;
  testenv::writeFile(sheet("clip.PNG"), "old");
  ui().answers = {fileExistsRename};
  runOn({"clip.mp4"}, true);
  EXPECT_EQ(testenv::readFile(sheet("clip.PNG")), "old");
  EXPECT_TRUE(fs::exists(sheet("clip1.PNG")));
  ASSERT_EQ(ui().opened.size(), 1u);
  EXPECT_EQ(ui().opened[0].first, sheet("clip1.PNG"));

  // The trash is a plain file: Replace cannot move the old sheet away.
  const std::string data = testenv::freshDir("data");
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  testenv::writeFile(data + "/Trash", "not a folder");
  ui().opened.clear();
  ui().answers = {fileExistsReplace};
  EXPECT_TRUE(boxes.empty());
  runOn({"clip.mp4"}, true);
  EXPECT_EQ(testenv::readFile(sheet("clip.PNG")), "old");
  EXPECT_TRUE(ui().opened.empty());
  ASSERT_EQ(boxes.size(), 1u);
  const QString text = boxes.back();
  EXPECT_TRUE(text.startsWith("Movie Contact sheets were generated for only 0 of the 1 movies in your selection of 1 "
                              "items. 1 movies could not be processed correctly."))
      << text.toStdString();

  // A destination below a plain file: the write fails.
  testenv::writeFile(ui().destination + "/plain", "x");
  ui().destination += "/plain/below";
  runOn({"clip.mp4", "other.mp4"}, true);
  EXPECT_TRUE(ui().opened.empty());
  EXPECT_EQ(boxes.size(), 2u) << "the summary";
}

// Each movie's caption carries its own size: a size stored in the layout
// (a sheet of a movie made elsewhere) does not stand on the next sheets.
// The caption band of the saved sheet equals one drawn with the movie's own
// size and differs from one drawn with the stored size.
TEST_F(contactSheets, EachCaptionShowsItsMoviesOwnSize) {
  mcsLayout l{};
  optGetContactSheet(l.bytes);
  mcsSetColumns(&l, 1);
  mcsSetRows(&l, 1);
  mcsSetFrameSize(&l, 128);
  mcsSetFileSize(&l, 987654321);
  optSetContactSheet(l.bytes);
  ui().format = piFmtPng;
  runOn({"clip.mp4", "other.mp4"});
  for (const char* name : {"clip", "other"}) {
    const QImage made(QString::fromStdString(sheet(std::string(name) + ".PNG")));
    ASSERT_FALSE(made.isNull()) << name;
    strBlock path = strFromFileName(volume + "/" + name + ".mp4");
    auto band = [&](uint64_t size) {
      mcsLayout drawn = l;
      mcsSetFileSize(&drawn, size);
      contactSheetParams p = gdiContactSheetParams(drawn.bytes);
      gdiPicture* s = gdiMovieContactSheet(path, &p, nullptr, nullptr, nullptr, 1);
      QImage out;
      if (s && s->pixels()) out = s->pixels()->copy(0, 0, made.width(), gdiSheetCaptionHeight);
      delete s;
      return out.convertToFormat(QImage::Format_RGB32);
    };
    const QImage top = made.copy(0, 0, made.width(), gdiSheetCaptionHeight).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(top, band(uint64_t(fs::file_size(volume + "/" + name + ".mp4")))) << name;
    EXPECT_NE(top, band(987654321)) << name;
    memFreeDA(&path);
  }
}

}  // namespace
