/*
 * Runs the save chooser from a worker thread while the main thread pumps events and a callback
 * operates the shown dialog. One test confirms changed options and a file name, the other cancels.
 * Both then check what came back to the caller.
 */
#include "uiservices/kmzSaveDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <atomic>
#include <thread>

#include "qtAnswers.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/uiServicesQt.h"

namespace {

class KmzSave : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    uiRegisterQtServices();
  }
  void TearDown() override {
    setUiServices(nullptr);
    setUiMessages(nullptr);
  }
  // Asks from a worker thread as the export does; act runs on the shown dialog.
  bool ask(uiKmzOptions* options, std::string* path, std::function<void(QFileDialog*)> act) {
    bool acted = false;
    // The callback is set up before the worker starts, because the dialog's exec does not return
    // until something closes it.
    testui::clickWhenShown("kmzSave", "none", [&](QWidget* w) {
      act(static_cast<QFileDialog*>(w));
      acted = true;
    });
    std::atomic<int> answer{-1};
    strBlock out{};
    std::thread t([&] { answer = uiUp().chooseKmzFile(&out, options) ? 1 : 0; });
    // Joining before the answer arrives would deadlock: the worker waits for the dialog, which
    // needs this thread's event loop.
    EXPECT_TRUE(testui::pumpUntil([&] { return answer.load() >= 0; }));
    t.join();
    EXPECT_TRUE(acted);
    *path = strToFileName(out);
    // Freed after a cancel as well, when out is still the zeroed block from above.
    memFreeDA(&out);
    return answer == 1;
  }
};

TEST_F(KmzSave, TheOptionsRowShowsAndReturnsTheOptions) {
  const std::string dir = testenv::freshDir("save");
  uiKmzOptions options{320, true, false};
  std::string path;
  EXPECT_TRUE(ask(&options, &path, [&](QFileDialog* d) {
    auto* size = d->findChild<QComboBox*>("1246");
    auto* metadata = d->findChild<QCheckBox*>("1263");
    auto* time = d->findChild<QCheckBox*>("1264");
    ASSERT_TRUE(size && metadata && time);
    EXPECT_EQ(size->count(), 4);
    EXPECT_EQ(size->currentText(), "Medium (320px)");
    EXPECT_TRUE(metadata->isChecked());
    EXPECT_FALSE(time->isChecked());
    EXPECT_EQ(d->windowTitle(), "Export as KMZ");
    testui::saveScreenshot(d, "kmzSave");
    size->setCurrentIndex(3);
    metadata->setChecked(false);
    time->setChecked(true);
    d->setDirectory(QString::fromStdString(dir));
    d->selectFile(QStringLiteral("Trip"));
    // The queued call lets this callback return before the dialog begins to close.
    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
  }));
  EXPECT_EQ(path, dir + "/Trip.kmz");  // the extension is added
  EXPECT_EQ(options.photoSize, 640u);
  EXPECT_FALSE(options.metadata);
  EXPECT_TRUE(options.time);
}

// The size 100 is no offered edge, so None shows. Choosing index 2 (320) and then rejecting must
// still leave 100 in the caller's options.
TEST_F(KmzSave, ACancelLeavesTheOptionsAndAnUnknownSizeShowsNone) {
  uiKmzOptions options{100, false, true};
  std::string path;
  EXPECT_FALSE(ask(&options, &path, [](QFileDialog* d) {
    auto* size = d->findChild<QComboBox*>("1246");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->currentText(), "None");
    size->setCurrentIndex(2);
    QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
  }));
  EXPECT_EQ(path, "");
  EXPECT_EQ(options.photoSize, 100u);
  EXPECT_TRUE(options.time);
}

}  // namespace
