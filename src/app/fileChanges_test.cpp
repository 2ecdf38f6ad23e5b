// The selection's files rotated and their GPS removed from the main window's
// menus: the runs go on workers behind their progress windows while the
// window keeps repainting, Stop ends a run after the file being written, and
// exiftool reads the change back from the files done.
#include "shell_test.h"

#include <algorithm>
#include <sstream>

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "app/fileChanges.h"
#include "app/mainMap.h"
#include "findui/map/mapPane.h"
#include "findui/map/model/mapView.h"
#include "tools/exiftoolEngine.h"
#include "uiservices/progress.h"
#include "uiservices/progressDialog.h"

namespace {

uint32_t code(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

TEST(FileChanges, TheRotatableKinds) {
  const struct {
    uint32_t code;
    bool rotatable;
  } rows[] = {{code(".JPG"), true}, {code("JPEG"), true},  {code(".MOV"), true}, {code(".AVI"), false},
              {code(".DNG"), true}, {code(".PS\0"), true}, {code(".MP3"), false}, {code("HEIC"), true},
              {0, false},           {0xFFFFFFFFu, false}};
  for (const auto& r : rows) EXPECT_EQ(amIsRotatableType(r.code), r.rotatable) << std::hex << r.code;
}

// The real progress windows, and the worker's end queued to this thread.
void useProgressWindows() {
  uiServices u = uiUp();
  dspFillProgressServices(u);
  u.runOnUiThread = [](void (*fn)(void*), void* context) {
    QMetaObject::invokeMethod(qApp, [fn, context] { fn(context); }, Qt::QueuedConnection);
  };
  setUiServices(&u);
  dspWndRecInit();
}

progressDialog* shownProgress() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<progressDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Stop pressed once the run's window counts a file done: true when the
// window then closed.
bool stopAfterAFile() {
  if (!testui::pumpUntil([] {
        progressDialog* d = shownProgress();
        auto* bar = d ? d->findChild<QProgressBar*>() : nullptr;
        return bar && bar->value() >= 1;
      }, 60000))
    return false;
  auto* stop = shownProgress()->findChild<QPushButton*>(QString::number(dspCtlStop));
  if (!stop) return false;
  stop->click();
  return testui::pumpUntil([] { return shownProgress() == nullptr; }, 60000);
}

// The longest pause between the ticks of a 10 ms timer while it lives.
// The longest pause between the window's ticks that still shows it waited
// for no file: a file's change rewrites the file, which keeps a window that
// waits for it well over a second on a busy machine, where a window waiting
// for none still misses ticks for a few hundred milliseconds.
constexpr qint64 kWaitedForNoFileMs = 1000;

struct tickWatch {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  tickWatch() {
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    timer.start(10);
  }
};

// A folder of ImageMagick JPEGs upright by their EXIF orientation, one with a
// position.
std::string uprightJpegs(int n) {
  const std::string dir = testenv::freshDir("turned");
  const std::string first = dir + "/p00.jpg";
  testenv::run({"convert", "-size", "320x240", "gradient:red-blue", first});
  testenv::run({"exiftool", "-q", "-overwrite_original", "-Make=Testcam", "-Orientation#=1", "-GPSLatitude=48.5",
                "-GPSLatitudeRef=N", "-GPSLongitude=9.25", "-GPSLongitudeRef=E", first});
  for (int i = 1; i < n; ++i) {
    const std::string name = std::string("/p") + char('0' + i / 10) + char('0' + i % 10) + ".jpg";
    std::filesystem::copy_file(first, dir + name);
  }
  return dir;
}

// The values exiftool reads of the tag, one a file.
std::vector<std::string> tagValues(const std::string& dir, const char* tag) {
  std::string out;
  testenv::run({"exiftool", "-q", "-s3", "-n", tag, "-ext", "jpg", dir}, &out);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// The orientations exiftool reads, one a file.
std::vector<std::string> orientations(const std::string& dir) { return tagValues(dir, "-Orientation"); }

class fileChanges : public shell {
 protected:
  void SetUp() override {
    if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick";
    shell::SetUp();
  }
  void TearDown() override {
    if (!IsSkipped()) shell::TearDown();
  }
  // The window with the folder's rows all selected in the item list.
  std::unique_ptr<mainWindow> selecting(const std::string& dir, int n) {
    auto w = started();
    w->resize(1000, 640);
    list_ = folderShown(w.get(), dir, n);
    if (!list_) return nullptr;
    useProgressWindows();
    list_->details()->setFocus();
    list_->details()->selectAll();
    testui::pumpUntil([] { return false; }, 100);
    return w;
  }
  tokenListWidget* list_ = nullptr;
};

TEST_F(fileChanges, RotatingFromTheRotatePopupRunsOnAWorkerWhileTheWindowRepaints) {
  const std::string dir = uprightJpegs(20);
  auto w = selecting(dir, 20);
  ASSERT_NE(w, nullptr);
  auto* item = w->findChild<QMenu*>("menuItem");
  ASSERT_NE(item, nullptr);
  tickWatch ticks;
  chooseWhenShown(amRotateRight);
  item->popup(w->mapToGlobal(QPoint(120, 20)));
  ASSERT_TRUE(testui::pumpUntil([] { return shownProgress() != nullptr; }, 20000)) << "its progress window";
  testui::pumpUntil([] { return false; }, 200);
  if (progressDialog* d = shownProgress()) {
    QPixmap shot(w->grab());
    QPainter p(&shot);
    p.drawPixmap(d->frameGeometry().topLeft() - w->frameGeometry().topLeft(), d->grab());
    p.end();
    QLabel board;
    board.setPixmap(shot);
    testui::saveScreenshot(&board, "mainWindowRotatingWithProgress");
  }
  ASSERT_TRUE(testui::pumpUntil([] { return shownProgress() == nullptr; }, 120000));
  testui::pumpUntil([] { return false; }, 50);
  EXPECT_LT(ticks.longest, kWaitedForNoFileMs) << "the window waited for a file";
  EXPECT_EQ(orientations(dir), std::vector<std::string>(20, "6"));
}

TEST_F(fileChanges, StopEndsTheRotationAfterTheFileBeingWritten) {
  const std::string dir = uprightJpegs(20);
  auto w = selecting(dir, 20);
  ASSERT_NE(w, nullptr);
  uiCommandAction(amRotate180)->trigger();
  ASSERT_TRUE(stopAfterAFile());
  const std::vector<std::string> now = orientations(dir);
  ASSERT_EQ(now.size(), 20u);
  const auto turned = std::count(now.begin(), now.end(), "3");
  EXPECT_GE(turned, 1);
  EXPECT_LT(turned, 20) << "Stop ended the run";
  EXPECT_EQ(turned + std::count(now.begin(), now.end(), "1"), 20) << "each file whole, turned or not";
}

// The rating keys go over the selection on a worker with the window
// answering, every file rated; a second rating stopped after a file leaves
// each file whole with the one rating or the other.
TEST_F(fileChanges, RatingsRunOnAWorkerAndStopAfterAFile) {
  const std::string dir = uprightJpegs(20);
  auto w = selecting(dir, 20);
  ASSERT_NE(w, nullptr);
  QAction* three = uiCommandAction(cmdRatingFirst + 3);
  ASSERT_NE(three, nullptr);
  tickWatch ticks;
  three->trigger();
  ASSERT_TRUE(testui::pumpUntil([] { return shownProgress() != nullptr; }, 20000)) << "its progress window";
  ASSERT_TRUE(testui::pumpUntil([] { return shownProgress() == nullptr; }, 120000));
  EXPECT_LT(ticks.longest, kWaitedForNoFileMs) << "the window waited for a file";
  EXPECT_EQ(tagValues(dir, "-XMP:Rating"), std::vector<std::string>(20, "3"));

  uiCommandAction(cmdRatingFirst + 5)->trigger();
  ASSERT_TRUE(stopAfterAFile());
  const std::vector<std::string> now = tagValues(dir, "-XMP:Rating");
  ASSERT_EQ(now.size(), 20u);
  const auto five = std::count(now.begin(), now.end(), "5");
  EXPECT_GE(five, 1);
  EXPECT_LT(five, 20) << "Stop ended the run";
  EXPECT_EQ(five + std::count(now.begin(), now.end(), "3"), 20);
}

// No stars is a rating of its own: each file gets XMP rating 0 written, not
// its rating taken away.
TEST_F(fileChanges, TheRatingOfNoStarsIsWrittenAsZero) {
  const std::string dir = uprightJpegs(2);
  testenv::run({"exiftool", "-q", "-overwrite_original", "-XMP:Rating=4", "-ext", "jpg", dir});
  auto w = selecting(dir, 2);
  ASSERT_NE(w, nullptr);
  QAction* none = uiCommandAction(cmdRatingFirst);
  ASSERT_NE(none, nullptr);
  none->setEnabled(true);
  none->trigger();
  EXPECT_TRUE(until([&] { return !shownProgress() && tagValues(dir, "-XMP:Rating") == std::vector<std::string>(2, "0"); },
                    120000))
      << testing::PrintToString(tagValues(dir, "-XMP:Rating"));
}

TEST_F(fileChanges, RemovingTheGeotagOfOneRowRunsOnAWorkerWithItsWindow) {
  const std::string dir = uprightJpegs(1);
  auto w = selecting(dir, 1);
  ASSERT_NE(w, nullptr);
  tickWatch ticks;
  bool windowSeen = false;
  uiCommandAction(cmdRemoveGeotag)->trigger();
  // The command returned at once: exiftool runs behind the window.
  ASSERT_TRUE(testui::pumpUntil([&] {
    windowSeen = windowSeen || shownProgress();
    return windowSeen && !shownProgress();
  }, 60000));
  EXPECT_LT(ticks.longest, kWaitedForNoFileMs);
  std::string out;
  testenv::run({"exiftool", "-q", "-s3", "-GPSLatitude", dir + "/p00.jpg"}, &out);
  EXPECT_EQ(out, "");
}

// GeoTag with current mapInspector location: with no pin on the map nothing
// is asked or written; with a pin, a selection that holds a placed photo
// asks first (22033): No keeps every file, Yes writes the pin into each.
TEST_F(fileChanges, GeotaggingFromTheMapPinAsksBeforeWritingOverAPosition) {
  const std::string dir = uprightJpegs(1);
  testenv::run({"convert", "-size", "64x48", "gradient:green-white", dir + "/p01.jpg"});
  mainRegisterMap();
  auto w = selecting(dir, 2);
  ASSERT_NE(w, nullptr);
  const uint32_t map = mapPaneViewId();
  ASSERT_NE(map, 0u) << "the map pane opens at the first start";
  QAction* tag = uiCommandAction(cmdGeotagFromMapInspector);
  ASSERT_NE(tag, nullptr);
  tag->setEnabled(true);  // the menus' state is not what this test is about
  const auto latitudes = [&] { return tagValues(dir, "-GPSLatitude"); };
  ASSERT_EQ(latitudes(), std::vector<std::string>{"48.5"});
  QAbstractItemView* v = list_->details();
  ASSERT_EQ(wmActivateView(tlvListOfWidget(list_)), stOk);
  int questions = 0;
  std::string asked;
  const auto answer = [&](const char* button) {
    testui::clickWhenShown("messageBox", button, [&](QWidget* box) {
      ++questions;
      if (auto* m = qobject_cast<QMessageBox*>(box)) asked = m->text().toStdString();
    }, 60000);
  };

  // The unplaced photo alone, no pin: nothing asked, nothing written.
  v->setCurrentIndex(rowNamed(v->model(), "p01.jpg"));
  testui::pumpUntil([] { return false; }, 300);  // the map follows the selection first
  mvClearPin(map);
  ASSERT_FALSE(mvIsLocationSet(map));
  answer("no");  // stays armed: it answers the first question below
  tag->trigger();
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(latitudes(), std::vector<std::string>{"48.5"});

  // Both photos and a pin: the question, answered No, then Yes.
  v->selectAll();
  testui::pumpUntil([] { return false; }, 300);
  ASSERT_EQ(mvSetLocation(map, 35.25, 139.5, true), stOk);
  tag->trigger();
  ASSERT_EQ(questions, 1);
  EXPECT_NE(asked.find("already have GPS coordinates"), std::string::npos) << asked;
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(latitudes(), std::vector<std::string>{"48.5"}) << "No wrote nothing";
  answer("yes");
  tag->trigger();
  ASSERT_EQ(questions, 2);
  EXPECT_TRUE(until([&] { return latitudes() == std::vector<std::string>(2, "35.25"); }, 120000));
  EXPECT_EQ(tagValues(dir, "-GPSLongitude"), std::vector<std::string>(2, "139.5"));
}

// "GeoTag with current RorOdoved location" with a position the RorOdoved
// shows (a fake of its position): asked first, as one photo has a position
// already; No keeps both files, Yes writes the position into both.
TEST_F(fileChanges, GeotaggingFromTheRorOdovedAsksBeforeWritingItsPosition) {
  const std::string dir = uprightJpegs(1);
  testenv::run({"convert", "-size", "64x48", "gradient:green-white", dir + "/p01.jpg"});
  mainRegisterMap();
  auto w = selecting(dir, 2);
  ASSERT_NE(w, nullptr);
  xftGeotagHooks shown{};
  shown.currentPosition = [](geoPosition* out) {
    *out = geoPosition{};
    out->latitude = 51.125;
    out->longitude = 7.5;
    return true;
  };
  xftSetGeotagHooks(&shown);
  QAction* tag = uiCommandAction(cmdGeotagMapWindow);
  ASSERT_NE(tag, nullptr);
  tag->setEnabled(true);  // the menus' state is not what this test is about
  ASSERT_EQ(wmActivateView(tlvListOfWidget(list_)), stOk);
  const auto latitudes = [&] { return tagValues(dir, "-GPSLatitude"); };
  int questions = 0;
  const auto answer = [&](const char* button) {
    testui::clickWhenShown("messageBox", button, [&](QWidget*) { ++questions; }, 60000);
  };
  answer("no");
  tag->trigger();
  ASSERT_EQ(questions, 1);
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(latitudes(), std::vector<std::string>{"48.5"}) << "No wrote nothing";
  answer("yes");
  tag->trigger();
  ASSERT_EQ(questions, 2);
  EXPECT_TRUE(until([&] { return latitudes() == std::vector<std::string>(2, "51.125"); }, 120000));
  EXPECT_EQ(tagValues(dir, "-GPSLongitude"), std::vector<std::string>(2, "7.5"));
  xftSetGeotagHooks(nullptr);
}

}  // namespace
