#include "uiservices/choosers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>

#include "catalogfiles/catalogFile.h"
#include "database/database.h"
#include "logCapture.h"
#include "platform/xdgFolders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scan/scanRun.h"
#include "scannedCatalogs.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/uiServicesQt.h"

namespace {

std::string text(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}

// The file dialog of the shown chooser (itself, or inside the panel's dialog).
QFileDialog* fileDialogOf(QWidget* w) {
  if (auto* d = qobject_cast<QFileDialog*>(w)) return d;
  return w->findChild<QFileDialog*>();
}

// Runs act on the chooser of the name once it shows.
void whenShown(const char* name, std::function<void(QFileDialog*)> act) {
  testui::clickWhenShown(name, "none", [act](QWidget* w) { act(fileDialogOf(w)); });
}
void reject(QFileDialog* d) { QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection); }

// Chooses the name (a path, or a name in the dialog's folder) and accepts
// once the dialog holds it. selectFile leaves the name box alone while the
// box has the focus, which it takes at some point of the dialog's showing:
// then the name is typed into the box, as a user does. The accept waits for
// selectedFiles() to name the choice (with the default suffix where the
// dialog adds one), since that is what the dialog answers.
void chooseAndAccept(QFileDialog* d, const std::string& name) {
  const QString n = QString::fromStdString(name);
  d->selectFile(n);
  const QString wanted = QDir::isAbsolutePath(n) ? n : d->directory().absoluteFilePath(n);
  auto holds = [d, wanted] {
    const QStringList s = d->selectedFiles();
    return s.size() == 1 && (s[0] == wanted || s[0].startsWith(wanted + '.'));
  };
  if (!holds())
    if (auto* box = d->findChild<QLineEdit*>("fileNameEdit")) box->setText(QFileInfo(wanted).fileName());
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [=] {
    if (!holds() && started->elapsed() < 10000) return;  // past that the answer shows what it holds
    timer->stop();
    timer->deleteLater();
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
  });
  timer->start(10);
}

class Choosers : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    optSetBool(prfUseOldFileDialogs, 0);
  }
};

TEST(ChooserKinds, FiltersAndExtensions) {
  const struct {
    int32_t kind;
    QStringList filters;
    const char* suffix;
  } kinds[] = {
      {0, {"Text (*.txt)"}, "txt"},         {1, {"CSV (*.csv)"}, "csv"},     {2, {"XML (*.xml)"}, "xml"},
      {3, {"KML (*.kml)"}, "kml"},          {4, {"KMZ (*.kmz)"}, "kmz"},     {5, {"HTML (*.html)"}, "html"},
      {6, {"Query (*.query)"}, "query"},    {7, {"Album (*.album)"}, "album"},
      {14, {"XML (*.xml)", "Text (*.txt)"}, "xml"},
      {-1, {"*.* (*)"}, "*"},               {8, {"*.* (*)"}, "*"},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(dspFileKindFilters(k.kind), k.filters) << k.kind;
    EXPECT_EQ(dspFileKindSuffix(k.kind), k.suffix) << k.kind;
  }
}

TEST_F(Choosers, SaveAsksBeforeReplacingAndTheExtensionIsAdded) {
  const std::string dir = testenv::freshDir("save");
  testenv::writeFile(dir + "/old.xml", "old");
  int asked = 0;
  whenShown("chooseFile", [&](QFileDialog* d) {
    EXPECT_EQ(d->nameFilters(), (QStringList{"XML (*.xml)", "Text (*.txt)"}));
    d->setDirectory(QString::fromStdString(dir));
    // The question comes from inside the dialog's accept: answer it.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&asked, timer] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          ++asked;
          timer->stop();
          timer->deleteLater();
          box->button(QMessageBox::Yes)->click();
          return;
        }
    });
    timer->start(10);
    chooseAndAccept(d, "old");
  });
  strBlock proposed = strFromView(u"");
  EXPECT_EQ(text(dspGetFileName(proposed, true, 14)), dir + "/old.xml");
  memFreeDA(&proposed);
  EXPECT_EQ(asked, 1);
}

TEST_F(Choosers, LongPathsCancelAndAPanel) {
  // A path of 300 characters comes back whole.
  std::string dir = testenv::freshDir("long");
  while (dir.size() < 280) dir += "/" + std::string(40, 'd');
  std::filesystem::create_directories(dir);
  const std::string name = std::string(299 - dir.size(), 'n');
  const std::string path = dir + "/" + name;
  ASSERT_EQ(path.size(), 300u);
  testenv::writeFile(path, "x");
  whenShown("chooseFile", [&](QFileDialog* d) {
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    chooseAndAccept(d, path);
  });
  strBlock proposed = strFromView(u"");
  EXPECT_EQ(text(dspGetFileName(proposed, false, -1)), path);

  // Cancel gives an empty path.
  whenShown("chooseFile", reject);
  EXPECT_EQ(text(dspGetFileName(proposed, true, 0)), "");

  // A panel's values reach the caller on OK, and only then.
  for (bool ok : {true, false}) {
    auto* edit = new QLineEdit;
    edit->setObjectName("panelEdit");
    QString read = "unread";
    dspFilePanel panel{edit, [&] { read = edit->text(); }};
    whenShown("chooseFile", [&](QFileDialog* d) {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->objectName(), "fileDialog");
      auto* shownEdit = d->window()->findChild<QLineEdit*>("panelEdit");
      ASSERT_NE(shownEdit, nullptr);
      shownEdit->setText("from the panel");
      testui::saveScreenshot(d->window(), "fileChooserWithPanel");
      d->setDirectory(QString::fromStdString(dir));
      if (ok) chooseAndAccept(d, "target");
      else reject(d);
    });
    const std::string chosen = text(dspGetFileName(proposed, true, 4, &panel));
    EXPECT_EQ(chosen, ok ? dir + "/target.kmz" : "");
    EXPECT_EQ(read, ok ? "from the panel" : "unread");
  }
  memFreeDA(&proposed);
}

TEST_F(Choosers, FolderChoosers) {
  const std::string dir = testenv::freshDir("folders");
  std::filesystem::create_directories(dir + "/photos");
  {
    // A start folder that does not exist logs nothing; a cancel logs its line.
    logCapture log(2);
    whenShown("chooseFolder", reject);
    strBlock missing = strFromFileName(dir + "/missing");
    strSetTempMark(&missing);
    EXPECT_EQ(text(dspChooseFolder(strFromView(u"Pick", true), missing)), "");
    EXPECT_EQ(log.count("setDefaultPath"), 0u);
    EXPECT_EQ(log.count("dspGfN: showDlg canceled."), 1u);
  }
  whenShown("chooseFolder", [&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Pick");
    EXPECT_EQ(d->directory().absolutePath().toStdString(), dir);
    chooseAndAccept(d, dir + "/photos");
  });
  strBlock start = strFromFileName(dir);
  EXPECT_EQ(text(dspChooseFolder(strFromView(u"Pick", true), start)), dir + "/photos");
  EXPECT_EQ(strToFileName(start), dir) << "an unmarked start stays the caller's";

  // The old dialogs: Qt's own, the catalog prompt for an empty title.
  optSetBool(prfUseOldFileDialogs, 1);
  whenShown("chooseFolder", [&](QFileDialog* d) {
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d->windowTitle(), "Please choose a volume or a folder to create a catalog of:");
    chooseAndAccept(d, dir + "/photos");
  });
  EXPECT_EQ(text(dspChooseFolder(strBlock{}, start)), dir + "/photos");
  optSetBool(prfUseOldFileDialogs, 0);
  memFreeDA(&start);
}

// The engine's own callers of the entries, through the Qt choosers.
TEST(ChooserCallers, TheCatalogFolderChoiceTakesTheChosenFolderWhenTheDefaultIsUnusable) {
  ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
  optReleaseRecord();
  // The documents folder is a file: no default catalog folder can be made in it.
  const std::string home = testenv::freshDir("home");
  testenv::writeFile(home + "/documents", "not a folder");
  testenv::writeFile(pf::configHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + home + "/documents\"\n");
  ASSERT_EQ(pf::userFolder("DOCUMENTS"), home + "/documents");
  const std::string chosen = testenv::freshDir("chosenLibrary");
  uiServices t = uiUp();
  dspFillChooserServices(t);
  setUiServices(&t);
  lsSetArguments({});
  int shown = 0;
  whenShown("chooseFolder", [&](QFileDialog* d) {
    ++shown;
    chooseAndAccept(d, chosen);
  });
  EXPECT_EQ(lsInitRCF(false), stOk);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(text(lsRcfPath()), chosen + "/");
  EXPECT_EQ(text(optGetString(RootCatFolder, false)), chosen + "/") << "kept for the next start";
  setUiServices(nullptr);
  optReleaseRecord();
}

TEST(ChooserCallers, ScanStartWithoutAPathCataloguesTheChosenFolder) {
  scannedCatalogs lib;
  const std::string volume = testenv::freshDir("volume");
  testenv::writeFile(volume + "/a.txt", "a");
  std::filesystem::create_directories(volume + "/sub");
  testenv::writeFile(volume + "/sub/b.txt", "bb");
  uiServices t = uiUp();
  dspFillChooserServices(t);
  setUiServices(&t);
  whenShown("chooseFolder", [&](QFileDialog* d) {
    chooseAndAccept(d, volume);
  });
  const uint32_t before = dbLastCatalogId();
  uint32_t scanId = 0;
  ASSERT_EQ(scanStart(nullptr, 0, true, &scanId), stOk);
  statusCode st = stFail;
  ASSERT_TRUE(scnJoinScan(scanId, 60000, &st));
  EXPECT_EQ(st, stOk);
  const uint32_t cat = dbLastCatalogId();
  ASSERT_NE(cat, before);
  const CatHeader* h = dbGetCatPtr(cat);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->fileCount, 2u);
  EXPECT_EQ(h->folderCount, 1u);
  EXPECT_EQ(text(optGetString(prfScanLastPathScanned, false)), volume);

  // A cancelled chooser starts nothing.
  whenShown("chooseFolder", reject);
  EXPECT_EQ(scanStart(nullptr, 0, true, &scanId), stFail);
  EXPECT_EQ(dbLastCatalogId(), cat);
  setUiServices(nullptr);
}

}  // namespace
