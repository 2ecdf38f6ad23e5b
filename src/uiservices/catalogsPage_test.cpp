// The Catalogs page offscreen: the size lists as the extended format and
// option 388 have them, the extended format's notice shown once, the
// settings written by OK with the tool switches passing through.
#include "uiservices/catalogsPage.h"

#include <QCheckBox>
#include <QComboBox>

#include "logCapture.h"
#include "preferencesSheet_test.h"
#include "uiservices/scanSettingsForm.h"

namespace {

using Catalogs = sheetTest;

QStringList textsOf(QComboBox* list) {
  QStringList t;
  for (int i = 0; i < list->count(); ++i) t << list->itemText(i);
  return t;
}

// Answers the notice that shows next with the button; counts it.
void answerNotice(int* shown, const char* button) {
  testui::clickWhenShown(
      "messageBox", button, [shown](QWidget*) { ++*shown; }, 2000);
}

// The lists end at 640 until the extended format is checked; the first
// check shows the notice (Cancel there unchecks the box and leaves the
// lists), OK there and on the sheet keep it from showing again, also after a
// restart; a cancelled sheet brings it back.
TEST_F(Catalogs, TheExtendedFormatsNoticeAndTheLargeSizes) {
  optRecord()->prfWriteExtendedCatalogs = 0;
  optRecord()->spExtFmtWasWarned = 0;
  optSetBool(prfShowDebugMenu, 0);
  open(prefsPageCatalogs);
  auto* images = control<QComboBox>(scnCtlImageSize);
  auto* extended = control<QCheckBox>(scnCtlExtendedFormat);
  EXPECT_EQ(textsOf(images), (QStringList{"128", "192", "256", "320 (!)", "512 (!)", "640 (!)"}));
  EXPECT_FALSE(control<QCheckBox>(scnCtlThoroughUpdate)->isVisible());
  EXPECT_EQ(sheet_->findChild<QCheckBox*>(QString::number(scnCtlSevenZip)), nullptr);

  int notices = 0;
  answerNotice(&notices, "cancel");
  extended->click();
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(extended->isChecked());
  EXPECT_EQ(images->count(), 6);

  answerNotice(&notices, "ok");
  extended->click();
  EXPECT_EQ(notices, 2);
  EXPECT_TRUE(extended->isChecked());
  EXPECT_EQ(textsOf(images).mid(6), (QStringList{"1024 (!)", "2048 (!)", "4096 (!)"}));
  EXPECT_EQ(control<QComboBox>(scnCtlVideoSize)->itemText(8), "4096");
  cancel();

  open(prefsPageCatalogs);
  answerNotice(&notices, "ok");
  control<QCheckBox>(scnCtlExtendedFormat)->click();
  EXPECT_EQ(notices, 3) << "a cancelled sheet brings the notice back";
  ASSERT_TRUE(ok());
  EXPECT_EQ(optRecord()->prfWriteExtendedCatalogs, 1);
  EXPECT_EQ(rec_->posts, std::vector<uint32_t>{appEventRefreshViews});
  restart();
  EXPECT_EQ(optRecord()->spExtFmtWasWarned, 1);
  EXPECT_EQ(optRecord()->prfWriteExtendedCatalogs, 1);

  open(prefsPageCatalogs);
  auto* box = control<QCheckBox>(scnCtlExtendedFormat);
  EXPECT_EQ(control<QComboBox>(scnCtlImageSize)->count(), 9) << "large sizes with the extended format";
  box->click();
  answerNotice(&notices, "ok");
  box->click();
  testui::pumpUntil([] { return false; }, 2300);
  EXPECT_EQ(notices, 3) << "never again once shown and kept";
  EXPECT_TRUE(box->isChecked());
}

// Option 388 at 1000 marks only the large sizes; a depth above 99 is logged
// and shown and stored as all levels; a size the list does not offer is
// kept; "Force full update" is QuickUpdate inverted.
TEST_F(Catalogs, TheListsAndWhatTheyShowAndKeep) {
  optRecord()->prfWriteExtendedCatalogs = 1;
  optSetInt(prfThumbnailsHqThreshold, 1000);
  optRecord()->scan.folderDepth = 150;
  optRecord()->scan.prfScnUseQuickUpdate = 0;
  {
    logCapture log;
    open(prefsPageCatalogs);
    EXPECT_EQ(log.count("INV fldDepth"), 1u);
  }
  auto* images = control<QComboBox>(scnCtlImageSize);
  EXPECT_EQ(textsOf(images), (QStringList{"128", "192", "256", "320", "512", "640", "1024 (!)", "2048 (!)", "4096 (!)"}));
  EXPECT_EQ(control<QComboBox>(scnCtlDepth)->currentText(), "All");
  EXPECT_TRUE(control<QCheckBox>(scnCtlForceFullUpdate)->isChecked());
  ASSERT_TRUE(ok());
  EXPECT_EQ(+optRecord()->scan.folderDepth, 0);
  EXPECT_EQ(optRecord()->scan.prfScnUseQuickUpdate, 0);

  optRecord()->prfWriteExtendedCatalogs = 0;
  optRecord()->scan.prfScnImgPrvSize = 2048;
  optRecord()->scan.prfScnUseQuickUpdate = 1;
  open(prefsPageCatalogs);
  EXPECT_EQ(control<QComboBox>(scnCtlImageSize)->currentIndex(), -1);
  EXPECT_FALSE(control<QCheckBox>(scnCtlForceFullUpdate)->isChecked());
  ASSERT_TRUE(ok());
  EXPECT_EQ(+optRecord()->scan.prfScnImgPrvSize, 2048u) << "not the list's -1";
}

// OK writes the page's switches, option 26 and 438; the PDF, 7-Zip and book
// switches, which the page does not show, pass through unchanged; Cancel
// writes nothing.
TEST_F(Catalogs, OkWritesTheSettingsAndPassesTheToolSwitchesThrough) {
  ScanSettings& live = optRecord()->scan;
  live.prfScanArcZip = 1;
  live.prfScnUse7zip = 1;
  live.prfScnXpdfReadContent = 1;
  live.prfScnReadBooksEPUB = 1;
  live.prfScnImgPreviews = 1;
  optRecord()->prfConfirmScanOpts = 1;
  optRecord()->prfPreferStoredSettings = 0;
  open(prefsPageCatalogs);
  control<QCheckBox>(scnCtlZip)->click();
  control<QCheckBox>(scnCtlImagePreviews)->click();
  EXPECT_FALSE(control<QComboBox>(scnCtlImageSize)->isEnabled());
  cancel();
  EXPECT_EQ(live.prfScanArcZip, 1);

  open(prefsPageCatalogs);
  control<QCheckBox>(scnCtlZip)->click();
  control<QCheckBox>(scnCtlConfirm)->click();
  control<QCheckBox>(scnCtlPreferStored)->click();
  ASSERT_TRUE(ok());
  EXPECT_EQ(live.prfScanArcZip, 0);
  EXPECT_EQ(optRecord()->prfConfirmScanOpts, 0);
  EXPECT_EQ(optRecord()->prfPreferStoredSettings, 1);
  EXPECT_EQ(live.prfScnUse7zip, 1);
  EXPECT_EQ(live.prfScnXpdfReadContent, 1);
  EXPECT_EQ(live.prfScnReadBooksEPUB, 1);
  EXPECT_TRUE(rec_->posts.empty()) << "the format did not change";
  restart();
  EXPECT_EQ(optRecord()->scan.prfScanArcZip, 0);
  EXPECT_EQ(optRecord()->prfPreferStoredSettings, 1);
}

}  // namespace
