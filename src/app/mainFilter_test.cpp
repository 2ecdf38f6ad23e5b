// The display filter panel in the program: shown by its command, its Kind
// row 12408 opens the custom selection dialog, whose "Close" leaves the
// selection in the options that the next start reads.
#include "shell_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "app/mainFilter.h"
#include "frame/customSelection/customSelection.h"
#include "frame/filter/dspFilterManager.h"
#include "hexBytes.h"

namespace {

TEST_F(shell, TheFiltersCustomSelectionRowOpensTheDialogAndCloseKeepsItAcrossTheQuit) {
  mainRegisterFilter();
  auto w = started();
  ASSERT_TRUE(catalogOf(w.get(), writeTree()).isValid());
  QAction* show = uiCommandAction(cmdDisplayFilter);
  ASSERT_NE(show, nullptr);
  // Shown at the first start; the command hides it and shows it again.
  ASSERT_TRUE(wmWindowShown(0, paneDisplayFilter));
  show->trigger();
  EXPECT_FALSE(wmWindowShown(0, paneDisplayFilter));
  show->trigger();
  QWidget* panel = w->findChild<QWidget*>("OrvistoDisplayFilterWindow");
  ASSERT_TRUE(panel && panel->isVisible());
  auto* kind = panel->findChild<QComboBox*>("2");
  ASSERT_NE(kind, nullptr);
  const int row = kind->findData(qlonglong(dspFltCustom));
  ASSERT_EQ(row, kind->count() - 1);
  kind->setCurrentIndex(row);
  emit kind->activated(row);
  QWidget* dialog = dspCstFilterDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), "Dialog215");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->parentWidget(), w.get()) << "owned by the main window";
  QTest::mouseClick(dialog->findChild<QCheckBox*>("2204"), Qt::LeftButton, Qt::AltModifier, QPoint(6, 8));
  EXPECT_EQ(dspFilterPanel()->custom().kinds[0], dspFltDocuments);
  testui::saveScreenshot(dialog, "customSelectionFromTheFilterRow");
  dialog->findChild<QPushButton*>("2")->click();
  QApplication::processEvents();
  EXPECT_EQ(dspCstFilterDialog(), nullptr);

  // The quit stores option 486; the next start reads it.
  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(testenv::hex(optRecord()->prfDspCustomFilterSet, 4), "00015630");
}

}  // namespace
