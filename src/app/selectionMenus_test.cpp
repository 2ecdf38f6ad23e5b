#include "app/selectionMenus.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

#include "qtAnswers.h"
#include "resources/commandIds.h"
#include "uiservices/menus.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

#include "shell_test.h"

namespace {

// The Item menu opened: its entries' states as the selection left them.
QMenu* openItemMenu(mainWindow* w) {
  auto* item = w->menuBar()->findChild<QMenu*>(QStringLiteral("menuItem"));
  if (item) emit item->aboutToShow();
  return item;
}
bool enabledIn(QMenu* menu, uint32_t command) {
  QAction* a = uiMenuFind(menu, command);
  return a && a->isEnabled();
}
// Selects the rows in the list's view, the first as its current row.
void selectRows(tokenListWidget* list, const QStringList& names) {
  QTreeView* v = list->details();
  v->setFocus();
  v->selectionModel()->clearSelection();
  bool first = true;
  for (const QString& n : names) {
    const QModelIndex row = rowNamed(v->model(), n);
    if (first) v->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    v->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    first = false;
  }
}

// The main menu follows the item list's selection and the tree's: one photo
// cannot make a contact sheet, two can; the catalog list's root greys the
// label commands. A right click on a row offers the list menu, whose Copy
// name reaches the clipboard; with ORVISTO_SCREENSHOTS=1 the menu of one
// corpus JPEG with its Geotag(GPS) popup open as itemListContextMenuJpeg.png.
TEST_F(shell, TheMainMenuFollowsTheSelectionAndARowsMenuActsOnIt) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  auto w = started();
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);

  selectRows(list, {"Canon_40D.jpg"});
  ASSERT_TRUE(until([&] { return enabledIn(openItemMenu(w.get()), cmdOpen); }));
  QMenu* item = openItemMenu(w.get());
  EXPECT_FALSE(enabledIn(item, cmdPhotoContactSheet)) << "one photo";
  EXPECT_TRUE(enabledIn(item, cmdExportPhotos));
  selectRows(list, {"Canon_40D.jpg", "Nikon_COOLPIX_P1.jpg"});
  ASSERT_TRUE(until([&] { return enabledIn(openItemMenu(w.get()), cmdPhotoContactSheet); })) << "two photos";

  // The row's menu: one JPEG with its popups; Copy's Name to the clipboard.
  selectRows(list, {"Canon_40D.jpg"});
  const uint32_t listId = tlvListOfWidget(list);
  ASSERT_NE(listId, 0u);
  std::unique_ptr<QMenu> shown(tlvContextMenu(*tlvRecordOf(listId)));
  ASSERT_NE(shown, nullptr);
  QMenu* geotag = nullptr;
  for (QAction* a : shown->actions())
    if (a->menu() && a->text() == QStringLiteral("Geotag(GPS)")) geotag = a->menu();
  ASSERT_NE(geotag, nullptr);
  testui::saveMenuScreenshot(shown.get(), geotag, w->mapToGlobal(QPoint(200, 150)), "itemListContextMenuJpeg");
  shown.reset();
  QGuiApplication::clipboard()->clear();
  chooseWhenShown(cmdCopyName);
  rightClick(list, rowNamed(list->details()->model(), "Canon_40D.jpg"));
  EXPECT_TRUE(until([] { return QGuiApplication::clipboard()->text() == QStringLiteral("Canon_40D.jpg"); }));

  // The catalog list's root selected in the tree.
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0));
  item = w->menuBar()->findChild<QMenu*>(QStringLiteral("menuItem"));
  ASSERT_TRUE(until([&] { return !enabledIn(item, 1101); }));
  for (uint32_t c = 1100; c <= 1115; ++c) {
    if (uiMenuFind(item, c)) {
      EXPECT_FALSE(enabledIn(item, c)) << c;
    }
  }
}

}  // namespace
