// The main window started in this process, offscreen, as the program's entry
// starts it: the shell fixture of the tests that drive the program through
// its menus, keys and widgets (a fresh home, scripted boxes and folder
// choices, the main hooks recording the shutdown's steps), and the look-ups
// those tests share.
#pragma once
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/Holmvane.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QScreen>
#include <QScreen>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QMimeData>
#include <QStatusBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QUrl>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include "app/appManager.h"
#include "app/closedServers_test.h"
#include "uiservices/display.h"
#include "app/collectionCommands.h"
#include "app/commandLine.h"
#include "app/appMessages.h"
#include "app/appPoster.h"
#include "app/mainCollections.h"
#include "app/mainFind.h"
#include "app/mainHooks.h"
#include "app/mainToolbar.h"
#include "app/mainWindow.h"
#include "app/tokenCommands.h"
#include "catalogfiles/catalogFileSync.h"
#include "catalogfiles/catalogFile.h"
#include "collections/albumEngine.h"
#include "collections/smartFolders.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbHooks.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "frame/imageListSet.h"
#include "frame/menus/toolbar.h"
#include "scan/autoUpdateList.h"
#include "frame/tokenIcons.h"
#include "frame/statusBar.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "frame/recentLists.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findWindowRecords.h"
#include "findui/map/model/mapTileManager.h"
#include "generator/fnkOptions.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispRecords.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispWindow.h"
#include "startup/programStart.h"
#include "generatorlink/scanMetadata.h"
#include "logCapture.h"
#include "platform/settingsStore.h"
#include "platform/volumes.h"
#include "platform/waitable.h"
#include "prefs/optionIds.h"
#include "app/debugMenu.h"
#include "platform/keyProbe.h"
#include "views/token/albumDialog.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListLook.h"
#include "views/panes/paneLooks.h"
#include "prefs/options.h"
#include "scan/scanRun.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "system/utilityRegistry.h"
#include "menuAnswers.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/menus.h"
#include "uiservices/shellUpcallsQt.h"
#include "uiservices/updateCheck.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

namespace {

struct script {
  std::string chosen;                 // the folder chooser's answer; empty: Cancel
  std::vector<std::string> boxes;     // the texts of the message boxes
  std::vector<uint16_t> answers;      // their answers in turn (then No)
  std::atomic<bool> holdInWalk{false};
  std::atomic<int> held{0};
  std::vector<std::string> steps;     // the shutdown's hooks, in the order they ran
  bool tasks = false;
  uint32_t exports = 0;
  bool exportsReset = false;
  std::atomic<bool> syncSaving{false};
};
script* g = nullptr;

inline std::string text(const strBlock& s) { return strToFileName(s); }

inline void step(const char* name) { g->steps.emplace_back(name); }

class shell : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      programRegister(programKind::orvisto);
      appEventsInstall();
      uiRegisterShellUpcalls();
      // The program's poster, which copies each event's payload as its row
      // says (the find's notices among them), in place of the plain one.
      mainRegisterPoster();
      setAppEventHandler(amOnAppMessage);
      return true;
    }();
    (void)registered;
    s_ = std::make_unique<script>();
    g = s_.get();
    optReleaseRecord();
    pf::settingsCloseThread();
    home_ = testenv::freshDir("home");
    for (const auto& [v, sub] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                 {"XDG_DATA_HOME", "/.local/share"}, {"XDG_STATE_HOME", "/.local/state"}})
      ::setenv(v, (home_ + sub).c_str(), 1);
    testenv::writeFile(home_ + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    std::filesystem::create_directories(home_ + "/Documents");
    lsSetArguments({});
    smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
    // The map pane's tiles and the update check reach no server on the
    // internet unless a test serves them.
    testenv::closeOutsideServers();

    uiServices ui{};
    ui.chooseFolder = [](strBlock* out, uint32_t, const strBlock&) {
      if (g->chosen.empty()) return false;
      *out = strFromFileName(g->chosen);
      return true;
    };
    ui.messageBox = [](const strBlock& t, uint32_t, const strBlock&) -> uint16_t {
      const size_t n = g->boxes.size();
      g->boxes.push_back(text(t));
      return n < g->answers.size() ? g->answers[n] : uint16_t{uiAnswerNo};
    };
    ui.scanOptions = [](ScanSettings*, const uiScanOptionsRequest&) -> statusCode { return stOk; };
    // As the program's: what a worker hands the user-interface thread runs
    // there, queued behind its events.
    ui.runOnUiThread = [](void (*fn)(void*), void* context) {
      if (QThread::currentThread() == qApp->thread()) fn(context);
      else QMetaObject::invokeMethod(qApp, [fn, context] { fn(context); }, Qt::QueuedConnection);
    };
    // The events a worker sends reach this thread while a run without a
    // progress window is waited for.
    ui.waitDelivering = [](bool (*done)(void*), void* context, uint32_t boundMs) {
      QElapsedTimer t;
      t.start();
      const bool here = QThread::currentThread() == qApp->thread();
      while (done && !done(context)) {
        if (t.elapsed() >= boundMs) return false;
        if (here) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return true;
    };
    setUiServices(&ui);
    uiProgress p{};
    p.folderText = [](uint32_t id, const strBlock& t) -> statusCode {
      const uHandle cancel = uiProgressUp().cancelEvent(id);
      if (g && g->holdInWalk && text(t) != "Queued. Waiting..." && !pf::eventIsSet(cancel)) {
        ++g->held;
        unsigned which = 0;
        pf::waitAny(&cancel, 1, pf::waitInfinite, &which);
      }
      return pf::eventIsSet(cancel) ? stCancelled : stOk;
    };
    setUiProgress(&p);

    mainHooks h{};
    h.commandLineTasks = [] { return g->tasks; };
    h.exportCount = [] { return g->exports; };
    h.resetExportCount = [] {
      g->exportsReset = true;
      g->exports = 0;
    };
    h.stopFind = [] { step("stopFind"); };
    h.stopDuplicateSearch = [] { step("stopDuplicateSearch"); };
    h.stopExports = [] { step("stopExports"); };
    h.saveAlbums = [] {
      step(scnRunningScans() == 0 && !g->syncSaving ? "saveAlbums" : "saveAlbums while workers run");
    };
    h.clearDuplicates = [] { step("clearDuplicates"); };
    h.saveVocabularies = [] { step("saveVocabularies"); };
    h.releaseFrame = [] { step("releaseFrame"); };
    h.closeAupdWindow = [] { step("closeAupdWindow"); };
    h.freeInspector = [] { step("freeInspector"); };
    h.clearAupdList = [] { step("clearAupdList"); };
    setMainHooks(&h);
  }
  static void TearDownTestSuite() { fnkOptionsRelease(); }  // read by the picture layer's start
  void TearDown() override {
    scnStopAllScans(60000);
    // The sync thread the start began (a test may have replaced the shutdown's stop).
    EXPECT_TRUE(lsStopSyncThread(10000));
    mainWaitDesktopRegistration();  // before the next test moves the home
    // What a start made and no shutdown freed.
    if (!mainShuttingDown()) {
      wmFree();
      dbReleaseAllCatalogs();
      lsReleaseStorage();
      ftRelease();
      optReleaseRecord();
    }
    // The collection store, which this suite's shutdown step does not free.
    sfFree();
    setMainHooks(nullptr);
    setUiProgress(nullptr);
    setUiServices(nullptr);
    // The catalog files' reload hooks as the start registers them (a test
    // may have replaced them), for the reloads of the next test.
    lsRegisterHooks();
    g = nullptr;
  }
  // Ends the finds a test ran and closes their windows, then the main
  // window, and frees the finds' contexts, so that none outlives the test.
  static void endFinds(std::unique_ptr<mainWindow>& w) {
    fndeShutdownFinds(10000);
    testui::pumpUntil([] { return false; }, 200);
    for (uint32_t id : findWndIds()) findWndClose(id, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.reset();
    fndeFreeFindContexts();
  }
  // Delivers the app events until the condition holds or 60 s passed.
  template <class F>
  bool until(F f, qint64 limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!f() && t.elapsed() < limitMs) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
  }
  // Waits for the window's frame to take the size, then for the layouts the
  // resize brings: the size it has then.
  static QSize settled(QWidget* w, QSize want) {
    testui::pumpUntil([&] { return w->frameGeometry().size() == want; }, 3000);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) QCoreApplication::processEvents();
    return w->frameGeometry().size();
  }
  // The window made and initialised, as the program's entry does it.
  std::unique_ptr<mainWindow> started() {
    auto w = std::make_unique<mainWindow>(optRect{0, 0, 900, 600});
    EXPECT_EQ(mainInit(w.get()), 0);
    w->show();
    return w;
  }
  // A new catalog of the folder through the File menu, in the tree once the
  // scan ended: the tree's root, expanded (invalid when it did not come).
  QModelIndex catalogOf(mainWindow* w, const std::string& folder) {
    g->chosen = folder;
    if (mainOnCommand(cmdNewCatalogOfFolder) != 1) return {};
    QTreeView* tree = w->findChild<QTreeView*>("catalogTree");
    QAbstractItemModel* model = tree->model();
    const QModelIndex root = model->index(0, 0);
    tree->expand(root);
    if (!until([&] { return scnRunningScans() == 0 && model->rowCount(root) == 1; })) return {};
    return root;
  }
  // A new catalog of the folder, its first folder chosen in the tree, and the
  // item list once it shows that many rows (nullptr when it never does).
  tokenListWidget* folderShown(mainWindow* w, const std::string& folder, int rowCount) {
    const QModelIndex root = catalogOf(w, folder);
    if (!root.isValid()) return nullptr;
    QTreeView* tree = w->findChild<QTreeView*>("catalogTree");
    tree->setCurrentIndex(tree->model()->index(0, 0, root));
    auto* list = w->findChild<tokenListWidget*>("itemList");
    if (!list || !until([&] { return list->details()->model()->rowCount() == rowCount; })) return nullptr;
    return list;
  }
  std::string writeTree() {
    const std::string root = testenv::freshDir("Holiday");
    std::filesystem::create_directories(root + "/day one");
    testenv::writeFile(root + "/beach.txt", "sand and sea");
    testenv::writeFile(root + "/day one/notes.txt", "first day");
    return root;
  }

  std::unique_ptr<script> s_;
  std::string home_;
};

inline QTreeView* treeOf(mainWindow* w) { return w->findChild<QTreeView*>("catalogTree"); }
inline QAbstractItemModel* listOf(mainWindow* w) {
  auto* list = w->findChild<tokenListWidget*>("itemList");
  return list ? list->details()->model() : nullptr;
}
inline QStringList namesIn(QAbstractItemModel* m) {
  QStringList names;
  for (int r = 0; r < m->rowCount(); ++r) names << m->index(r, 0).data().toString();
  names.sort();
  return names;
}

// The explorer windows shown, and an explorer's list rows.
inline std::vector<QWidget*> explorers() {
  std::vector<QWidget*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == dspTokenExplorerName && w->isVisible()) found.push_back(w);
  return found;
}
inline QAbstractItemModel* rowsOf(QWidget* explorer) {
  auto* list = explorer ? explorer->findChild<tokenListWidget*>() : nullptr;
  return list ? list->details()->model() : nullptr;
}

// The list's row of the name (invalid when none).
inline QModelIndex rowNamed(QAbstractItemModel* m, const QString& name) {
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->index(r, 0).data().toString() == name) return m->index(r, 0);
  return {};
}

// The sorted names of a shown tool window's token list, found by object names.
inline QStringList listNames(const char* window, const char* list) {
  QWidget* w = testui::shownWindow(QString::fromLatin1(window));
  auto* l = w ? w->findChild<tokenListWidget*>(QString::fromLatin1(list)) : nullptr;
  return l ? namesIn(l->details()->model()) : QStringList{QStringLiteral("no list")};
}

// A folder of the test's own holding writable copies of two corpus photos
// (Canon_40D.jpg, Nikon_COOLPIX_P1.jpg), or empty without the corpus.
inline std::string corpusPhotoCopies() {
  const std::string from = testenv::corpusDir() + "/exif-samples/jpg";
  if (testenv::corpusDir().empty() || !std::filesystem::is_directory(from)) return {};
  const std::string to = testenv::freshDir("photos");
  for (const char* f : {"Canon_40D.jpg", "Nikon_COOLPIX_P1.jpg"}) {
    std::filesystem::copy_file(from + "/" + f, to + "/" + f);
    std::filesystem::permissions(to + "/" + f, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  return to;
}

// A desktop opener on the PATH that writes what it was asked to open into
// the file "opened" of the home and ends with the code given: the file's path.
inline std::string fakeOpener(const std::string& home, int code) {
  const std::string bin = home + "/bin";
  std::filesystem::create_directories(bin);
  testenv::writeFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + home + "/opened'\nexit " +
                                            std::to_string(code) + "\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  return home + "/opened";
}

// Right click on the row of the list's view.
inline void rightClick(tokenListWidget* list, const QModelIndex& row) {
  QAbstractItemView* v = list->details();
  v->setCurrentIndex(row);
  emit v->customContextMenuRequested(v->visualRect(row).center());
}

}  // namespace
