// The info sheets reached from the main window: File › Properties... on the
// catalog chosen in the tree, Ctrl+I on an item of the list, and Help ›
// Catalog Basics... (with ORVISTO_SCREENSHOTS=1 under an X server, the
// catalog's Volume and Barcode pages and the FLAC's audio page as pictures).
#include "app/infoCommands.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <vector>

#include "app/mainFind.h"
#include "app/mainToolbar.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/tokenEngine.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findWindowRecords.h"
#include "frame/infoSheets/infoSheet.h"
#include "frame/menus/toolbar.h"
#include "search/findEngine.h"
#include "imaging/barcodeEngine.h"
#include "resources/commandIds.h"
#include "shell_test.h"

namespace {

// Runs act on the info sheet once it shows (act ends it); true when it showed.
bool onSheet(const std::function<void(infoSheet*)>& act, const std::function<void()>& open) {
  bool seen = false;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* s = qobject_cast<infoSheet*>(QApplication::activeModalWidget());
    if (!s || !s->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    seen = true;
    act(s);
  });
  timer->start(5);
  open();
  if (!seen) delete timer;
  return seen;
}

// The shell's own postMessage, with the object-changed events (token and
// value) and the info notices (the sheet's result) noted on the way through.
uint16_t (*g_shellPost)(uint32_t, void*, int64_t) = nullptr;
std::vector<std::pair<Token, int64_t>> g_changed;
std::vector<int32_t> g_notices;
uint16_t notingPost(uint32_t ev, void* payload, int64_t value) {
  if (ev == appEventObjectChanged && payload) g_changed.push_back({*static_cast<Token*>(payload), value});
  if (ev == appEventInfoNotice) g_notices.push_back(value ? *reinterpret_cast<const int32_t*>(value) : 0);
  return g_shellPost(ev, payload, value);
}
void startNoting() {
  shellUpcalls noting = shellUp();
  g_shellPost = noting.postMessage;
  noting.postMessage = notingPost;
  setShellUpcalls(&noting);
  g_changed.clear();
  g_notices.clear();
}
void stopNoting() {
  shellUpcalls plain = shellUp();
  plain.postMessage = g_shellPost;
  setShellUpcalls(&plain);
}

void showTab(infoSheet* s, const QString& title) {
  for (int i = 0; i < s->tabs()->count(); ++i)
    if (s->tabs()->tabText(i) == title) s->tabs()->setCurrentIndex(i);
}

TEST_F(shell, PropertiesOpensTheInfoSheetOfTheCatalogAndOfAnItem) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  auto w = started();
  w->resize(1100, 700);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  const std::string source = testenv::freshDir("Music Shelf");
  testenv::writeFile(source + "/track.flac", testenv::readFile(corpus + "/exiftool-images/FLAC.flac"));
  testenv::writeFile(source + "/cover.jpg", testenv::readFile(corpus + "/exiftool-images/Nikon.jpg"));
  const QModelIndex root = catalogOf(w.get(), source);
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  tree->setCurrentIndex(catalog);
  wmActivateView(uint32_t(wmPaneViewId(paneCatalogTree)));
  QMenu* file = w->findChild<QMenu*>("menuFile");
  ASSERT_NE(file, nullptr);
  QAction* properties = uiMenuFind(file, cmdProperties);
  ASSERT_NE(properties, nullptr);
  const bool zint = barcodeAvailable(false);
  startNoting();
  EXPECT_TRUE(onSheet(
      [&](infoSheet* s) {
        EXPECT_TRUE(s->windowTitle().startsWith("Info: Music Shelf")) << s->windowTitle().toStdString();
        EXPECT_EQ(s->tabs()->tabText(0), "Volume");
        testui::saveScreenshot(s, "catalogSheetVolume");
        if (zint) {
          showTab(s, "Barcode");
          testui::saveScreenshot(s, "catalogSheetBarcode");
        }
        s->findChild<QPushButton*>("2")->click();
      },
      [&] { properties->trigger(); }));

  // Ctrl+I on the FLAC in the item list.
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(until([&] { return list->details()->model()->rowCount() == 2; }));
  QAbstractItemModel* rows = list->details()->model();
  for (int r = 0; r < rows->rowCount(); ++r)
    if (rows->index(r, 0).data().toString() == "track.flac") list->details()->setCurrentIndex(rows->index(r, 0));
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  list->details()->setFocus();
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_TRUE(onSheet(
      [&](infoSheet* s) {
        EXPECT_EQ(s->windowTitle(), "Info: track.flac");
        QStringList titles;
        for (int i = 0; i < s->tabs()->count(); ++i) titles << s->tabs()->tabText(i);
        if (titles.contains("FLAC")) {
          showTab(s, "FLAC");
          testui::saveScreenshot(s, "itemSheetFlacAudioFromTheList");
        }
        EXPECT_TRUE(titles.contains("FLAC")) << titles.join(", ").toStdString();
        s->findChild<QPushButton*>("2")->click();
      },
      [&] { QTest::keySequence(list->details(), QKeySequence(Qt::CTRL | Qt::Key_I)); }));
  stopNoting();
  EXPECT_TRUE(g_notices.empty()) << "a cancelled sheet is not noticed";

  // Help › Catalog Basics...
  QMenu* help = nullptr;
  for (QAction* a : w->menuBar()->actions())
    if (a->text() == "&Help") help = a->menu();
  ASSERT_NE(help, nullptr);
  QAction* basics = uiMenuFind(help, cmdCatalogBasics);
  ASSERT_NE(basics, nullptr);
  EXPECT_TRUE(onSheet(
      [&](infoSheet* s) {
        EXPECT_EQ(s->tabs()->count(), 2);
        s->findChild<QPushButton*>("1")->click();
      },
      [&] { basics->trigger(); }));
}


// A found item of a QuickFind renamed and commented on its sheet (Ctrl+I in
// the find pane's results): the catalog's item takes the new name and
// comment, and the open lists show the new name.
TEST_F(shell, AFoundItemIsRenamedThroughItsSheet) {
  mainRegisterToolbar();
  mainStartFindWindows();
  mainRegisterFind();
  fndeRegisterHooks();
  auto w = started();
  const std::string source = testenv::freshDir("Desk");
  testenv::writeFile(source + "/notes.txt", "notes");
  testenv::writeFile(source + "/other.txt", "other");
  ASSERT_TRUE(catalogOf(w.get(), source).isValid());
  QComboBox* box = dspQuickFindBox();
  ASSERT_NE(box, nullptr);
  optSetInt(prfQuickFindMode, 45502);
  box->setEditText("notes");
  ASSERT_EQ(mainOnCommand(cmdQuickFind), 1);
  const uint32_t results = wmGetWinInfo(0, paneFind, nullptr, 0, 0).secondId;
  ASSERT_NE(tlvRecordOf(results), nullptr);
  auto* list = static_cast<tokenListWidget*>(tlvRecordOf(results)->window);
  ASSERT_TRUE(until([&] { return list->details()->model()->rowCount() == 1; }));
  list->details()->setCurrentIndex(list->details()->model()->index(0, 0));
  wmActivateView(uint32_t(wmPaneViewId(paneFind)));
  list->details()->setFocus();
  testui::pumpUntil([] { return false; }, 100);
  startNoting();
  EXPECT_TRUE(onSheet(
      [&](infoSheet* s) {
        EXPECT_EQ(s->windowTitle(), "Info: notes.txt");
        auto* name = s->tabs()->currentWidget()->findChild<QLineEdit*>("998");
        EXPECT_FALSE(name->isReadOnly());
        name->setText("renamed.txt");
        showTab(s, "Comment");
        s->tabs()->currentWidget()->findChild<QPlainTextEdit*>("1031")->setPlainText("found again");
        s->findChild<QPushButton*>("1")->click();
      },
      [&] { QTest::keySequence(list->details(), QKeySequence(Qt::CTRL | Qt::Key_I)); }));
  // The rename's announcement reaches the views: the find results and the
  // catalog's item list show the new name without a refresh asked for.
  auto nameIn = [](tokenListWidget* l, const QString& name) {
    QAbstractItemModel* rows = l->details()->model();
    for (int r = 0; r < rows->rowCount(); ++r)
      if (rows->index(r, 0).data().toString() == name) return true;
    return false;
  };
  EXPECT_TRUE(until([&] { return nameIn(list, "renamed.txt"); }));
  EXPECT_FALSE(nameIn(list, "notes.txt"));
  auto* items = w->findChild<tokenListWidget*>("itemList");
  EXPECT_NE(items, nullptr);
  if (items) {
    EXPECT_TRUE(until([&] { return nameIn(items, "renamed.txt"); }));
    EXPECT_FALSE(nameIn(items, "notes.txt"));
  }
  DA hits = fndeHitTokens(uint32_t(findWndFindId(uint32_t(wmPaneViewId(paneFind)))));
  ASSERT_EQ(memCountDA(&hits), 1u);
  Token item{};
  const Token hit = *static_cast<const Token*>(memAtDA(&hits, 0));
  ASSERT_EQ(fndeGetHitRef(hit.id2, hit.id3, &item), stOk);
  strBlock name = tokenGetText(item, 1), comment = tokenGetText(item, 2);
  EXPECT_EQ(text(name), "renamed.txt");
  EXPECT_EQ(text(comment), "found again");
  // The sheet's announcements carry the catalog's item, not the found one.
  stopNoting();
  EXPECT_EQ(g_notices, std::vector<int32_t>{1}) << "OK is noticed with its result";
  int ofTheItem = 0;
  for (const auto& [t, value] : g_changed)
    ofTheItem += t.kind == tokenKindItem && t.id2 == item.id2 && t.id3 == item.id3 && value == 1;
  EXPECT_EQ(ofTheItem, 2) << "the rename and the comment";
  memFreeDA(&name);
  memFreeDA(&comment);
  memFreeDA(&hits);
  endFinds(w);
}

}  // namespace
