#include "app/contactSheetDialog.h"

#include "app/shell_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <mutex>

#include "prefs/options.h"
#include "qtAnswers.h"
#include "system/fileEngine.h"
#include "uiservices/contactSheets.h"
#include "uiservices/progress.h"

namespace {

// "Create Movie Contact Sheet..." from the item list's menu on a catalogued
// ffmpeg clip: dialog 193 opens with the movie's name and the defaults of a
// fresh installation (JPEG, 320, 3 × 12, borders and timestamps, shadows
// greyed without cell borders, the desktop); Cancel makes nothing.
TEST_F(shell, CreateMovieContactSheetFromTheListsMenuOpensTheDialog) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const std::string root = testenv::freshDir("Clips");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=4:size=320x240:rate=10",
                          "-pix_fmt", "yuv420p", root + "/clip.mp4"}),
            0);
  auto w = started();
  tokenListWidget* list = folderShown(w.get(), root, 1);
  ASSERT_NE(list, nullptr);

  strBlock desktop{};
  ASSERT_EQ(feSpecialFolder(feFolderDesktop, &desktop, true), stOk) << "the user's desktop folder";
  const QString desktopPath = QString::fromStdString(strViewToUtf8(strView(desktop))) + "/";
  memFreeDA(&desktop);
  bool seen = false;
  testui::clickWhenShown(
      "Dialog193", "2",
      [&](QWidget* d) {
        seen = true;
        EXPECT_EQ(d->findChild<QLabel*>("1351")->text(), "clip.mp4");
        EXPECT_EQ(d->findChild<QComboBox*>("1271")->currentText(), "JPEG");
        EXPECT_EQ(d->findChild<QComboBox*>("1272")->currentText(), "320");
        EXPECT_EQ(d->findChild<QComboBox*>("1353")->currentText(), "3");
        EXPECT_EQ(d->findChild<QComboBox*>("1354")->currentText(), "12");
        EXPECT_TRUE(d->findChild<QCheckBox*>("1355")->isChecked());
        EXPECT_FALSE(d->findChild<QCheckBox*>("1356")->isChecked());
        EXPECT_TRUE(d->findChild<QCheckBox*>("1410")->isChecked());
        EXPECT_FALSE(d->findChild<QCheckBox*>("1357")->isEnabled()) << "shadows need cell borders";
        EXPECT_EQ(d->findChild<QLineEdit*>("1275")->text(), desktopPath);
        testui::saveScreenshot(d, "movieContactSheetDialog");
      },
      120000);
  ASSERT_TRUE(rowNamed(listOf(w.get()), "clip.mp4").isValid());
  chooseWhenShown(cmdMovieContactSheet);
  rightClick(list, rowNamed(listOf(w.get()), "clip.mp4"));
  ASSERT_TRUE(until([&] { return seen; }, 120000));
  EXPECT_EQ(dspPrgOpenWindows(), 0u) << "cancelled: no run";
}

// Dialog 193 over a frame size that is no number, and over cell borders
// turned on and off: Create keeps the dialog open with the focus in the
// size box; shadows follow the cell borders, and a shadows box still
// checked is stored off without them; 2000 typed is stored as 1280.
TEST_F(shell, TheContactSheetDialogRefusesASizeOfNoNumber) {
  mcsParams p{};
  p.single = 1;
  optGetContactSheet(p.layout.bytes);
  p.destination = strFromFileName(testenv::freshDir("sheets"));
  contactSheetDialog d(&p, nullptr);
  d.show();
  auto* size = d.findChild<QComboBox*>("1272");
  auto* cells = d.findChild<QCheckBox*>("1356");
  auto* shadows = d.findChild<QCheckBox*>("1357");
  cells->click();
  EXPECT_TRUE(shadows->isEnabled());
  shadows->setChecked(true);
  cells->click();
  EXPECT_FALSE(shadows->isEnabled());
  size->setCurrentText("none");
  d.findChild<QPushButton*>("1")->click();
  EXPECT_TRUE(d.isVisible()) << "the dialog stays";
  EXPECT_EQ(d.result(), 0);
  size->setCurrentText("2000");
  d.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(mcsFrameSize(p.layout), mcsMaxFrameSize) << "2000 typed stores 1280";
  EXPECT_EQ(p.layout.bytes[mcsShadows], 0) << "no shadows without cell borders";
  mcsFreeParams(&p);
}

}  // namespace
