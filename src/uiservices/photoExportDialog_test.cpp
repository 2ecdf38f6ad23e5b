// Dialog 176 offscreen, driven by its controls' object names: what opening
// shows for the settings, the enabling rules while it is open, and what
// "Export" hands back.
#include "uiservices/photoExportDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "testEnv.h"

namespace {

class PhotoExportDialog : public ::testing::Test {
 protected:
  // Each test gets an empty configuration folder, and the options record is dropped so that
  // options set by an earlier test do not carry over.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
  }
  void TearDown() override {
    // Frees what the block holds, such as the destination. Dialogs are local to the test body and
    // are already destroyed at this point.
    piCnvFreeParams(&p);
    optReleaseRecord();
  }
  // Finds a control by type and object name. ASSERT cannot be used in a function that returns a
  // value, so a missing control is reported by name and null is returned.
  template <class W>
  W* child(QWidget& d, const char* name) {
    W* w = d.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The dialogs work on this block by pointer; as a fixture member it outlives them.
  piCnvParams p{};
};

TEST_F(PhotoExportDialog, OpeningShowsTheSettings) {
  p.format = piFmtJpeg;
  p.size = 640;
  p.quality = 75;
  p.copyMetadata = 1;
  photoExportDialog d(&p, nullptr);
  auto* slider = child<QSlider>(d, "1274");
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_EQ(slider->tickInterval(), 20);
  EXPECT_EQ(slider->pageStep(), 20);
  EXPECT_EQ(slider->singleStep(), 2);
  EXPECT_EQ(slider->value(), 75);
  EXPECT_EQ(child<QLabel>(d, "1281")->text(), "75");
  // Moving the slider from code also emits valueChanged, so this proves the label is connected and
  // not merely filled on opening.
  slider->setValue(42);
  EXPECT_EQ(child<QLabel>(d, "1281")->text(), "42");

  auto* formats = child<QComboBox>(d, "1271");
  ASSERT_EQ(formats->count(), 5);
  EXPECT_EQ(formats->itemText(0), "JPEG");
  EXPECT_EQ(formats->itemText(4), "BMP");
  // The entry's data is the string id of the format's name, not the format number.
  EXPECT_EQ(formats->currentData().toUInt(), 16150u);
  auto* sizes = child<QComboBox>(d, "1272");
  ASSERT_EQ(sizes->count(), 6);
  EXPECT_EQ(sizes->itemText(0), "Original");
  EXPECT_EQ(sizes->itemText(5), "Custom");
  EXPECT_EQ(sizes->currentText(), "640");
  EXPECT_FALSE(child<QLineEdit>(d, "1273")->isEnabled());
  EXPECT_TRUE(child<QCheckBox>(d, "1277")->isChecked());
  // No destination yet: "Export" waits for one.
  EXPECT_FALSE(child<QPushButton>(d, "1")->isEnabled());
  child<QLineEdit>(d, "1275")->setText("/tmp/out");
  EXPECT_TRUE(child<QPushButton>(d, "1")->isEnabled());

  // A custom size shows "Custom" with its number; an unknown format JPEG.
  piCnvParams q{};
  // No row has this number, so the first entry must be selected.
  q.format = 77;
  q.size = 300;
  photoExportDialog custom(&q, nullptr);
  EXPECT_EQ(child<QComboBox>(custom, "1272")->currentText(), "Custom");
  EXPECT_EQ(child<QLineEdit>(custom, "1273")->text(), "300");
  EXPECT_TRUE(child<QLineEdit>(custom, "1273")->isEnabled());
  EXPECT_EQ(child<QComboBox>(custom, "1271")->currentText(), "JPEG");
  // Leaving "Custom" must both disable the field and empty it.
  child<QComboBox>(custom, "1272")->setCurrentIndex(0);
  EXPECT_FALSE(child<QLineEdit>(custom, "1273")->isEnabled());
  EXPECT_TRUE(child<QLineEdit>(custom, "1273")->text().isEmpty());
  piCnvFreeParams(&q);
}

TEST_F(PhotoExportDialog, FormatAndStoredPreviewsEnableTheirControls) {
  // Both options are set before the dialog is built, since the constructor already uses them for
  // the cover-art box.
  optSetBool(prfScnPreferMP4coverArt, 1);
  optSetBool(rtFFmpegFound, 1);
  p.format = piFmtJpeg;
  photoExportDialog d(&p, nullptr);
  auto* formats = child<QComboBox>(d, "1271");
  // The indexes follow the list: JPEG, PNG, TIFF, GIF, BMP. TIFF is the row where the two columns
  // differ, with metadata available but no quality.
  const struct {
    int index;
    bool quality, metadata;
  } rows[] = {{0, true, true}, {1, false, false}, {2, false, true}, {3, false, false}, {4, false, false}};
  for (const auto& r : rows) {
    formats->setCurrentIndex(r.index);
    EXPECT_EQ(child<QSlider>(d, "1274")->isEnabled(), r.quality) << r.index;
    EXPECT_EQ(child<QLabel>(d, "1281")->isEnabled(), r.quality) << r.index;
    EXPECT_EQ(child<QCheckBox>(d, "1277")->isEnabled(), r.metadata) << r.index;
  }
  auto* stored = child<QCheckBox>(d, "1279");
  auto* cover = child<QCheckBox>(d, "1280");
  EXPECT_TRUE(cover->isEnabled());
  // click() is used rather than setChecked(), because the dialog listens to the clicked signal.
  stored->click();
  EXPECT_FALSE(cover->isEnabled());
  stored->click();
  EXPECT_TRUE(cover->isEnabled());

  // Only pictures: the cover-art box stays off through the stored box too.
  piCnvParams pictures{};
  pictures.onlyPictures = 1;
  photoExportDialog only(&pictures, nullptr);
  EXPECT_FALSE(child<QCheckBox>(only, "1280")->isEnabled());
  // Two clicks turn the box on and off again. The second is the telling one, as it would enable
  // the cover-art box if the pictures-only setting were ignored there.
  child<QCheckBox>(only, "1279")->click();
  child<QCheckBox>(only, "1279")->click();
  EXPECT_FALSE(child<QCheckBox>(only, "1280")->isEnabled());
  piCnvFreeParams(&pictures);
}

TEST_F(PhotoExportDialog, ExportHandsBackTheChoices) {
  p.format = piFmtJpeg;
  p.size = 800;
  p.quality = 60;
  p.copyMetadata = 1;
  photoExportDialog d(&p, nullptr);
  d.show();
  // An empty destination keeps the dialog open, the focus in the edit.
  d.exportClicked();
  EXPECT_TRUE(d.isVisible());
  child<QLineEdit>(d, "1275")->setText("/tmp/photos/");
  // GIF keeps the stored quality and metadata choice.
  child<QComboBox>(d, "1271")->setCurrentIndex(3);
  // This value must not be stored: with GIF selected the quality stays 60, and the cleared
  // metadata box below likewise leaves its setting at 1.
  child<QSlider>(d, "1274")->setValue(20);
  child<QCheckBox>(d, "1277")->setChecked(false);
  child<QCheckBox>(d, "1278")->setChecked(true);
  // A custom size below one pixel keeps it open too.
  child<QComboBox>(d, "1272")->setCurrentIndex(5);
  // Zero is a valid number for the field's validator, so it reaches the check for at least one
  // pixel.
  child<QLineEdit>(d, "1273")->setText("0");
  child<QPushButton>(d, "1")->click();
  EXPECT_TRUE(d.isVisible());
  child<QLineEdit>(d, "1273")->setText("300");
  child<QPushButton>(d, "1")->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(p.format, piFmtGif);
  EXPECT_EQ(p.size, 300);
  EXPECT_EQ(p.quality, 60);
  EXPECT_EQ(p.copyMetadata, 1);
  EXPECT_EQ(p.keepDates, 1);
  // The slash at the end is kept as typed.
  EXPECT_EQ(strToFileName(p.destination), "/tmp/photos/");

  piCnvParams q{};
  q.format = piFmtPng;
  q.copyMetadata = 1;
  photoExportDialog png(&q, nullptr);
  png.show();
  child<QLineEdit>(png, "1275")->setText("/tmp/photos");
  child<QPushButton>(png, "2")->click();
  // Tells Cancel's own -1 from Qt's Rejected, which is 0.
  EXPECT_EQ(png.result(), -1);
  piCnvFreeParams(&q);
}

TEST_F(PhotoExportDialog, Screenshot) {
  p.format = piFmtJpeg;
  p.size = 1600;
  p.quality = 80;
  p.copyMetadata = 1;
  // The block owns this string and TearDown() frees it. A destination present from the start must
  // enable "Export" without any typing.
  p.destination = strFromFileName("/home/user/Pictures/export");
  photoExportDialog d(&p, nullptr);
  d.show();
  testui::saveScreenshot(&d, "photoExport176");
  EXPECT_TRUE(child<QPushButton>(d, "1")->isEnabled());
}

}  // namespace
