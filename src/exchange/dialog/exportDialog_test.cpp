#include "exchange/dialog/exportDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/exportPaths.h"
#include "hexBytes.h"
#include "platform/settingsStore.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "testEnv.h"

namespace {

// The bytes of the store's "prfExport" (empty when none is stored).
std::vector<uint8_t> storedBytes() {
  pf::storeValue v;
  if (pf::settingsRead(pf::settingsStorePath(), "SOFTWARE\\QOR\\Orvisto", "prfExport", &v) != pf::storeStatus::ok)
    return {};
  return v.bytes;
}

// The record a fresh options load gives.
std::string reloaded() {
  optReleaseRecord();
  uint8_t b[expSettingsSize];
  optGetExportSettings(b);
  return testenv::hex(b, expSettingsSize);
}

class ExportDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    optReleaseRecord();
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
  }
  void TearDown() override {
    optReleaseRecord();
    pf::settingsCloseThread();
  }
  // Stores the record as the program's settings before the dialog opens.
  static void store(const exportSettings& s) {
    uint8_t b[expSettingsSize];
    expSettingsToBytes(s, b);
    optSetExportSettings(b);
  }
  static exportSettings current() {
    uint8_t b[expSettingsSize];
    optGetExportSettings(b);
    return expSettingsFromBytes(b);
  }
  template <class T>
  static T* child(QWidget* d, uint32_t id) {
    T* w = d->findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  static QStringList texts(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  }
  static void choose(QComboBox* c, int32_t value) {
    c->setCurrentIndex(c->findData(value));
    ASSERT_GE(c->currentIndex(), 0) << value;
  }
  // Clicks the field button and chooses the command in its menu.
  static void fieldCommand(exportDialog& d, uint32_t command) {
    QTimer::singleShot(50, [command] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions())
        if (a->data().toUInt() == command) menu->setActiveAction(a);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(child<QToolButton>(&d, expCtlFieldButton), Qt::LeftButton);
    EXPECT_EQ(d.lastFieldCommand(), command);
  }
};

TEST_F(ExportDialog, TheDefaultRecordWaitsForAFormat) {
  const std::vector<uint8_t> before = storedBytes();
  exportDialog d(0, nullptr);
  d.show();
  auto* format = child<QComboBox>(&d, expCtlFormat);
  EXPECT_EQ(format->currentIndex(), -1);
  EXPECT_EQ(texts(format), QStringList({"Text with Tabs (for databases)", "Comma Separated Values (csv, for Excel)",
                                        "HTML (detailed report list)", "HTML (Contact Sheet)",
                                        "HTML (structured Contact Sheet)", "XML"}));
  for (uint32_t id : {expCtlCatalogInfo, expCtlLabelColors, expCtlBarcodes, expCtlFontSize, expCtlSizeExact})
    EXPECT_TRUE(child<QWidget>(&d, id)->isVisible()) << id;  // as the template shows them
  auto* ok = child<QPushButton>(&d, expCtlOk);
  EXPECT_FALSE(ok->isEnabled());
  choose(format, expFormatCsv);
  EXPECT_TRUE(ok->isEnabled());
  QTest::mouseClick(child<QPushButton>(&d, expCtlCancel), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(storedBytes(), before);  // Cancel stores nothing
}

TEST_F(ExportDialog, FormatsLayTheControlsOut) {
  exportSettings s = current();
  s.format = expFormatCsv;
  s.levels = 1;
  store(s);
  {
    exportDialog d(expFormatHtmlSheet, nullptr);  // the photo contact sheet's commands
    d.show();
    EXPECT_EQ(child<QComboBox>(&d, expCtlFormat)->currentText(), "HTML (Contact Sheet)");
    EXPECT_FALSE(child<QComboBox>(&d, expCtlLevels)->isEnabled());
  }
  exportDialog d(0, nullptr);
  d.show();
  auto* format = child<QComboBox>(&d, expCtlFormat);
  auto* levels = child<QComboBox>(&d, expCtlLevels);
  EXPECT_EQ(levels->currentText(), "1");
  EXPECT_EQ(levels->count(), 9);
  choose(format, expFormatHtmlStructured);
  EXPECT_EQ(texts(levels), QStringList({"All", "10", "5", "3", "2"}));
  EXPECT_EQ(levels->currentText(), "All");
  choose(format, expFormatXml);
  EXPECT_FALSE(child<QWidget>(&d, expCtlColumnHeaders)->isVisible());
  EXPECT_TRUE(child<QWidget>(&d, expCtlThumbnails)->isVisible());
  auto* exact = child<QCheckBox>(&d, expCtlSizeExact);
  EXPECT_TRUE(exact->isVisible());
  EXPECT_TRUE(exact->isChecked());
  EXPECT_FALSE(exact->isEnabled());
  EXPECT_FALSE(expCtlActive(&d, expCtlSizeExact));
  EXPECT_TRUE(expCtlActive(&d, expCtlName));
}

TEST_F(ExportDialog, TheFieldMenu) {
  exportSettings s = current();
  s.format = expFormatHtmlReport;
  s.includeFiletype = 1;
  store(s);
  exportDialog d(0, nullptr);
  d.show();
  fieldCommand(d, dspCmdEditSelectNone);
  EXPECT_TRUE(child<QCheckBox>(&d, 1126)->isChecked());  // Filetype is disabled in the report list
  EXPECT_FALSE(child<QCheckBox>(&d, expCtlName)->isChecked());
  EXPECT_FALSE(child<QCheckBox>(&d, expCtlPath)->isChecked());
  EXPECT_FALSE(child<QCheckBox>(&d, expCtlPathFull)->isEnabled());

  choose(child<QComboBox>(&d, expCtlFormat), expFormatCsv);
  fieldCommand(d, dspCmdEditSelectAll);
  for (const expFieldBox& f : expFieldBoxes()) EXPECT_TRUE(child<QCheckBox>(&d, f.id)->isChecked()) << f.id;
  // Select None clears "exact (bytes)" before "Size" disables it; "fully
  // qualified" is disabled by "Path" first and keeps its check.
  fieldCommand(d, dspCmdEditSelectNone);
  for (const expFieldBox& f : expFieldBoxes())
    EXPECT_EQ(child<QCheckBox>(&d, f.id)->isChecked(), f.id == expCtlPathFull) << f.id;
  EXPECT_FALSE(child<QCheckBox>(&d, expCtlSizeExact)->isEnabled());
}

// OK stores what the controls show: the thumbnails' dependants, the first
// date entry, a font size of letters, "Original"; the 54 bytes read back
// through a fresh options load.
TEST_F(ExportDialog, OkStoresTheRecord) {
  exportSettings s = current();
  s.format = expFormatHtmlSheet;
  s.thumbnails = s.linkedImages = 1;
  s.imageSize = 0;
  s.reserved41 = 0x41;
  store(s);
  exportDialog d(0, nullptr);
  d.show();
  auto* images = child<QComboBox>(&d, expCtlImageSize);
  EXPECT_EQ(images->currentText(), "Original");
  EXPECT_TRUE(images->isEnabled());
  QTest::mouseClick(child<QCheckBox>(&d, expCtlThumbnails), Qt::LeftButton);
  EXPECT_FALSE(child<QCheckBox>(&d, expCtlLinkedImages)->isEnabled());
  EXPECT_TRUE(child<QCheckBox>(&d, expCtlLinkedImages)->isChecked());
  EXPECT_FALSE(images->isEnabled());
  EXPECT_FALSE(child<QComboBox>(&d, expCtlThumbnailSize)->isEnabled());
  auto* dates = child<QComboBox>(&d, expCtlDateFormat);
  choose(dates, -1);
  EXPECT_TRUE(dates->currentText().endsWith(" (default local date format)")) << dates->currentText().toStdString();
  auto* font = child<QComboBox>(&d, expCtlFontSize);
  font->lineEdit()->selectAll();
  QTest::keyClicks(font->lineEdit(), "large");
  QTest::mouseClick(child<QPushButton>(&d, expCtlOk), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);

  // Format 7346, chooser kind 5, the stored switches and levels, date -1,
  // the stored fields and reserved byte, columns 3, thumbnails off with size
  // 256, linked images 0, "Original" 0, font size 12.
  EXPECT_EQ(reloaded(),
            "b21c0000" "05000000" "01000000" "0f270000" "ffffffff"
            "010100010001010101010101010001010101010101" "41"
            "0300" "00" "00" "0001" "00" "00" "0000" "0c00");
  EXPECT_EQ(testenv::hex(storedBytes().data(), storedBytes().size()), reloaded());

  // The first date entry opens selected again, with OK enabled.
  exportDialog again(0, nullptr);
  again.show();
  EXPECT_EQ(child<QComboBox>(&again, expCtlDateFormat)->currentData().toInt(), -1);
  EXPECT_TRUE(child<QPushButton>(&again, expCtlOk)->isEnabled());
  EXPECT_EQ(child<QComboBox>(&again, expCtlImageSize)->currentText(), "Original");
}

// The registered dialog runs modally and answers 1 after OK, -1 after
// Cancel; the screenshots show each format's layout.
TEST_F(ExportDialog, RunsThroughTheExportsTable) {
  exportDialogInstall();
  for (const auto& [format, shot] : {std::pair<int32_t, const char*>{expFormatCsv, "exportDialog-csv"},
                                     {expFormatXml, "exportDialog-xml"},
                                     {expFormatHtmlStructured, "exportDialog-structured"}}) {
    testui::clickWhenShown("Dialog152", "2", [shot](QWidget* w) { testui::saveScreenshot(w, shot); });
    EXPECT_EQ(exportUi().exportDialog(format), -1);
  }
  testui::clickWhenShown("Dialog152", "1");
  EXPECT_EQ(exportUi().exportDialog(expFormatXml), 1);
  EXPECT_EQ(current().format, expFormatXml);
  setExportUiHooks(nullptr);
  EXPECT_EQ(exportUi().exportDialog(expFormatXml), -1);  // the headless default: cancelled
}

}  // namespace
