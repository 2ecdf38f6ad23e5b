/*
 * Drives the registered import chooser through its real file dialog, once with the preselected
 * template, once with another one and once cancelled, and checks the returned path, template id
 * and result.
 */
#include "exchange/dialog/importChooser.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>

#include <fstream>

#include "exchange/importXMLCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"

namespace {

TEST(ImportChooser, TheTemplateListAndTheChosenFile) {
  appEventsInstall();
  optSetBool(prfUseOldFileDialogs, 0);
  importChooserInstall();
  const std::string dir = testenv::freshDir("choose");
  const std::string path = dir + "/export.xml";
  std::ofstream(path) << "<x/>";
  // -1 leaves the list alone and expects the first template; 3 selects the fourth entry, whose id
  // must come back as xmlTemplateIView.
  for (const int pick : {-1, 3}) {
    SCOPED_TRACE(pick);
    QStringList shown;
    testui::clickWhenShown("chooseFile", "none", [&](QWidget* w) {
      auto* list = w->findChild<QComboBox*>("1300");
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
      EXPECT_EQ(list->currentIndex(), 0);
      if (pick >= 0) list->setCurrentIndex(pick);
      testui::saveScreenshot(w, "importChooser");
      auto* d = w->findChild<QFileDialog*>("fileDialog");
      ASSERT_NE(d, nullptr);
      d->setDirectory(QString::fromStdString(dir));
      d->selectFile("export.xml");
      // Queued, so that this handler returns before the dialog starts to close.
      QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    // The chooser fills the block on success, so each pass frees its own after comparing the path.
    strBlock out{};
    uint32_t templ = 0;
    ASSERT_TRUE(importUi().chooseImportFile(&out, &templ));
    EXPECT_EQ(strToFileName(out), path);
    memFreeDA(&out);
    EXPECT_EQ(templ, pick < 0 ? uint32_t(xmlTemplateAdc) : uint32_t(xmlTemplateIView));
    EXPECT_EQ(shown, (QStringList{"Advanced Disk Catalog (ADC) XML", "Broken X XML", "WhereIsIt XML",
                                  "iView / Expression Media XML", "WinCatalog XML", "Orvisto editable data (XML)"}));
  }
  // Cancel.
  testui::clickWhenShown("chooseFile", "none", [](QWidget* w) {
    // Rejecting must give false; nothing is freed here because no path was handed over.
    QMetaObject::invokeMethod(w->findChild<QFileDialog*>("fileDialog"), "reject", Qt::QueuedConnection);
  });
  strBlock out{};
  uint32_t templ = 0;
  EXPECT_FALSE(importUi().chooseImportFile(&out, &templ));
  // Takes the chooser out of the process-wide hooks again.
  setImportUiHooks(nullptr);
}

}  // namespace
