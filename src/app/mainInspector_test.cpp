// The inspector beside the item list, driven through the main window: the
// Label and Rating boxes of a photo, what it shows for the tree's selection
// and after a delete, and its width on a small screen.
#include "app/mainInspector.h"
#include "app/mainWriteBack.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>

#include "app/Holmvane.h"
#include "app/mainFind.h"
#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItems.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findWindowRecords.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "database/dbTokenValues.h"
#include "frame/menus/choiceLists.h"
#include "frame/quickPreviewDialog.h"
#include "frame/tokenPreview.h"
#include "generatorlink/writeback/writeBack.h"
#include "inspector/ispContentMenus.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInstall.h"
#include "inspector/ispRecords.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispSave.h"
#include "inspector/ispShowing.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispWindow.h"
#include "recordingOpener.h"
#include "shell_test.h"
#include "system/uiServices.h"
#include "uiservices/menus.h"
#include "views/token/models/tokenRowModel.h"
#include "views/window/windowLayout.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsLabels.h"
#include "core/stringStores.h"
#include "inspector/ispInspector.h"
#include <cstring>

namespace {

class inspectorShell : public shell {
 protected:
  void SetUp() override {
    shell::SetUp();
    ispInstall();
    ispRegisterPane();
    mainRegisterInspector();  // as the program's start does
    optSetBool(prfInspectorIsOpen, 0);
    optSetBool(prfInspectorIsDocked, 1);
  }
  // The inspector shown beside the item list.
  ispWindow* shownInspector() {
    if (!ispWindowObject() || !ispWindowObject()->isVisible()) mainOnCommand(cmdShowInspector);
    testui::pumpUntil([] { return false; }, 100);
    return ispWindowObject();
  }
  // The inspector shown beside the list, with the list's row of the name
  // chosen from the list.
  ispWindow* inspectorOn(tokenListWidget* list, const char* name) {
    ispWindow* inspector = shownInspector();
    list->details()->setFocus();
    list->details()->setCurrentIndex(rowNamed(list->details()->model(), name));
    return inspector;
  }
  QComboBox* box(ispWindow* i, uint32_t field) {
    return i->content()->findChild<QComboBox*>(QString::number(field));
  }
};

// The picture row with its picture on screen.
bool isShownPicture(const ispRow& r) { return r.viewKind == ispKindPicture && r.secondWindow; }

// The first shown row that passes the test.
template <class F>
const ispRow* shownRowWhere(F test) {
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows)
      if (test(r)) return &r;
  return nullptr;
}

QStringList textsOf(QComboBox* b) {
  QStringList out;
  for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
  return out;
}

// A photo labelled and rated through the list's Label and Rating menus: the
// inspector's Label box offers "n.a." and the 15 labels and shows the item's,
// its Rating box the six ratings with the item's; a label picked in the box
// is the item's.
TEST_F(inspectorShell, TheLabelAndRatingBoxesOfAPhoto) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  mainRegisterWriteBack();  // as the program's entry does
  optSetBool(prfAllowEditIPTC, 1);
  auto w = started();
  w->resize(1100, 760);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  const QModelIndex photo = rowNamed(rows, "Canon_40D.jpg");
  chooseWhenShown(1103);
  rightClick(list, photo);
  ASSERT_TRUE(until([&] { return isp().shown.kind == tokenKindItem; }));
  Token t{};
  const QByteArray bytes = rows->data(photo, tokenRowModel::tokenRole).toByteArray();
  ASSERT_EQ(bytes.size(), int(sizeof(Token)));
  std::memcpy(&t, bytes.constData(), sizeof t);
  ASSERT_TRUE(until([&] { return tokenGetLabel(t) == 3; })) << "the Label menu";
  testui::pumpUntil([] { return false; }, 300);
  QComboBox* label = box(inspector, ispFieldColorLabel);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(until([&] { return label->count() == 16; })) << textsOf(label).join(", ").toStdString();
  const dspChoiceList names = dspLabelChoices(false, 0, false, true);
  EXPECT_EQ(label->currentText().toStdU16String(), names.rows[3].text);
  // Four stars from the list's Rating menu: the box shows them.
  chooseWhenShown(cmdRatingFirst + 4);
  rightClick(list, photo);
  ASSERT_TRUE(until([&] { return tokenRating(t) == 4; })) << "the list's Rating menu";
  const dspChoiceList stars = dspRatingChoices(0, false);
  QComboBox* rating = nullptr;
  EXPECT_TRUE(until([&] {
    rating = box(inspector, ispFieldRating);
    return rating && rating->currentText().toStdU16String() == stars.rows[4].text;
  })) << (rating ? rating->currentText().toStdString() : "no Rating box");
  if (rating) {
    EXPECT_EQ(rating->count(), 6) << textsOf(rating).join(", ").toStdString();
  }
  // The list's menu again: its Rating submenu checks the four stars.
  QList<uint32_t> checked{0};
  auto* look = new QTimer;
  QObject::connect(look, &QTimer::timeout, [&checked, look] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    look->stop();
    look->deleteLater();
    checked.clear();
    for (uint32_t c = cmdRatingFirst; c <= cmdRatingFirst + 5; ++c)
      if (QAction* a = uiMenuFind(menu, c); a && a->isChecked()) checked << c;
    menu->close();
  });
  look->start(20);
  rightClick(list, photo);
  EXPECT_TRUE(until([&] { return checked != QList<uint32_t>{0}; }));
  EXPECT_EQ(checked, QList<uint32_t>{cmdRatingFirst + 4});
  label = box(inspector, ispFieldColorLabel);
  ASSERT_NE(label, nullptr);

  // Both boxes open, side by side with the window.
  label->showPopup();
  testui::pumpUntil([] { return false; }, 100);
  QWidget* labelPopup = label->view()->window();
  QPixmap first = labelPopup->grab();
  label->hidePopup();
  QPixmap second;
  if (rating) {
    rating->showPopup();
    testui::pumpUntil([] { return false; }, 100);
    second = rating->view()->window()->grab();
    rating->hidePopup();
  }
  QPixmap shot(w->width() + first.width() + second.width() + 16, std::max({w->height(), first.height(), second.height()}));
  shot.fill(Qt::white);
  QPainter p(&shot);
  p.drawPixmap(0, 0, w->grab());
  p.drawPixmap(w->width() + 8, 0, first);
  p.drawPixmap(w->width() + first.width() + 16, 0, second);
  p.end();
  QLabel board;
  board.setPixmap(shot);
  board.resize(shot.size());
  testui::saveScreenshot(&board, "inspectorLabelAndRatingBoxes");

  // A label picked in the box becomes the item's.
  label->setCurrentIndex(5);
  emit label->activated(5);
  inspector->content()->setFocus();
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(tokenGetLabel(t), 5);
}

}  // namespace

namespace {

// On a 1024 x 768 screen the docked inspector is wide enough for its labels
// (none of the item section's is cut), and its content follows the pane's
// width when the pane is made wider and when the bar beside it is dragged.
TEST_F(inspectorShell, AtTenTwentyFourTheInspectorFitsItsLabelsAndFollowsItsPane) {
  auto w = started();
  w->resize(1024, 768);
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  list->details()->setCurrentIndex(rowNamed(rows, "beach.txt"));
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  ASSERT_TRUE(until([&] { return isp().shown.kind == tokenKindItem; }));
  testui::pumpUntil([] { return false; }, 300);
  testui::saveScreenshot(w.get(), "inspectorAt1024x768");
  QStringList cut;
  for (QWidget* label : inspector->content()->findChildren<QWidget*>()) {
    const QString text = label->property("text").toString();
    if (label->isVisible() && text.contains(QChar(0x2026)) && !text.contains(QLatin1Char('/'))) cut << text;
  }
  EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
  EXPECT_GE(inspector->width(), inspector->minimumWidth());
  // Wider: the content takes the new width.
  const int before = isp().windowWidth;
  inspector->resize(inspector->width() + 120, inspector->height());
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_EQ(isp().windowWidth, before + 120);

  // The bar at the inspector's left dragged 80 pixels to the right and back:
  // the inspector and its content take each new width at once.
  auto* host = w->findChild<QWidget*>("slotHost");
  ASSERT_NE(host, nullptr);
  wmLayout(true);
  testui::pumpUntil([] { return false; }, 100);
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, host->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(host, &e);
  };
  auto drag = [&](int by) {
    const QPoint from = wmSplitterRect(1).center(), to = from + QPoint(by, 0);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPoint(by / 2, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    testui::pumpUntil([] { return false; }, 200);
  };
  // The widest right edge of the content's visible widgets.
  auto contentRight = [&] {
    int right = 0;
    for (QWidget* c : inspector->content()->findChildren<QWidget*>())
      if (c->isVisible()) right = std::max(right, c->mapTo(inspector, c->rect().topRight()).x());
    return right;
  };
  ASSERT_FALSE(wmSplitterRect(1).isEmpty());
  const int wide = inspector->width(), wideRight = contentRight();
  for (const int by : {80, -80}) {
    SCOPED_TRACE(by);
    const int want = inspector->width() - by;
    drag(by);
    EXPECT_NEAR(inspector->width(), want, 2);
    EXPECT_EQ(isp().windowWidth, inspector->width());
    EXPECT_LE(contentRight(), inspector->width()) << "the content runs past the pane";
    if (by > 0) testui::saveScreenshot(w.get(), "inspectorAfterItsBarIsDragged");
  }
  EXPECT_NEAR(inspector->width(), wide, 2);
  EXPECT_NEAR(contentRight(), wideRight, 2) << "the content stays narrow";
}

}  // namespace

namespace {

// The inspector shows the item chosen in the list and, after the item is
// deleted from the list's menu, no longer the item.
TEST_F(inspectorShell, TheInspectorLetsADeletedItemGo) {
  optSetBool(prfConfirmDeletion, 0);
  auto w = started();
  w->resize(1100, 700);
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  tree->setCurrentIndex(catalog);
  QAbstractItemModel* rows = listOf(w.get());
  ASSERT_TRUE(until([&] { return rows->rowCount() == 2; }));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_NE(shownInspector(), nullptr);
  list->details()->setFocus();
  list->details()->setCurrentIndex(rowNamed(rows, "beach.txt"));
  ASSERT_TRUE(until([&] { return isp().shown.kind == tokenKindItem; }));
  const Token item = isp().shown;

  // The item deleted from the list: the inspector lets it go.
  chooseWhenShown(cmdDelete);
  rightClick(list, rowNamed(rows, "beach.txt"));
  ASSERT_TRUE(until([&] { return !rowNamed(rows, "beach.txt").isValid(); }));
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_NE(tokenCompare(isp().shown, item), 0);
}

}  // namespace

namespace {

// The checked entries of the Item menu's Rating submenu.
QList<uint32_t> checkedRatings(mainWindow* w) {
  QList<uint32_t> on;
  auto* rating = w->findChild<QMenu*>("menuRating");
  if (!rating) return {0};
  for (QAction* a : rating->actions())
    if (a->isChecked()) on << uint32_t(uiActionCommand(a));
  return on;
}

// A rating chosen through Item › Rating is checked in the submenu while the
// item is selected and shown in the inspector's Rating box; another item's
// rating takes its place; a rating picked in the box is the item's and the
// submenu's.
TEST_F(inspectorShell, TheRatingSubmenuChecksTheSelectedItemsRating) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  mainRegisterWriteBack();  // as the program's entry does
  auto w = started();
  w->resize(1100, 760);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  const dspChoiceList stars = dspRatingChoices(0, false);
  ASSERT_EQ(stars.rows.size(), 6u);
  auto shownRating = [&] {
    QComboBox* b = box(inspector, ispFieldRating);
    return b ? b->currentText().toStdU16String() : u"(no Rating box)";
  };
  list->details()->setFocus();
  const QModelIndex canon = rowNamed(rows, "Canon_40D.jpg");
  list->details()->setCurrentIndex(canon);
  Token t{};
  const QByteArray bytes = rows->data(canon, tokenRowModel::tokenRole).toByteArray();
  ASSERT_EQ(bytes.size(), int(sizeof(Token)));
  std::memcpy(&t, bytes.constData(), sizeof t);
  testui::pumpUntil([] { return false; }, 100);

  auto* item = w->findChild<QMenu*>("menuItem");
  ASSERT_NE(item, nullptr);
  chooseWhenShown(cmdRatingFirst + 3);
  item->popup(w->mapToGlobal(QPoint(40, 20)));
  ASSERT_TRUE(until([&] { return tokenRating(t) == 3; })) << "Item › Rating";
  testui::pumpUntil([] { return false; }, 200);
  emit item->aboutToShow();
  EXPECT_EQ(checkedRatings(w.get()), QList<uint32_t>{cmdRatingFirst + 3});
  EXPECT_TRUE(until([&] { return shownRating() == stars.rows[3].text; }))
      << QString::fromStdU16String(shownRating()).toStdString();

  // The other photo: its own rating, the three stars no longer checked.
  list->details()->setCurrentIndex(rowNamed(rows, "Nikon_COOLPIX_P1.jpg"));
  testui::pumpUntil([] { return false; }, 200);
  emit item->aboutToShow();
  EXPECT_FALSE(checkedRatings(w.get()).contains(cmdRatingFirst + 3));
  list->details()->setCurrentIndex(rowNamed(rows, "Canon_40D.jpg"));
  testui::pumpUntil([] { return false; }, 200);
  emit item->aboutToShow();
  EXPECT_EQ(checkedRatings(w.get()), QList<uint32_t>{cmdRatingFirst + 3});

  // Five stars picked in the inspector's box.
  ASSERT_TRUE(until([&] { return shownRating() == stars.rows[3].text; }));
  QComboBox* rating = box(inspector, ispFieldRating);
  ASSERT_NE(rating, nullptr);
  rating->setCurrentIndex(5);
  emit rating->activated(5);
  inspector->content()->setFocus();
  EXPECT_TRUE(until([&] { return tokenRating(t) == 5; })) << tokenRating(t);
  testui::pumpUntil([] { return false; }, 200);
  emit item->aboutToShow();
  EXPECT_EQ(checkedRatings(w.get()), QList<uint32_t>{cmdRatingFirst + 5});
}

}  // namespace

namespace {

// A click on a node of the catalog tree, as the user makes it.
void clickNode(QTreeView* tree, const QModelIndex& node) {
  tree->scrollTo(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
}

// The inspector shows what is selected where the user clicked, in the tree as
// in the list (which starts in its icon mode): the Library and the catalog
// chosen in the tree, a row clicked in the list, the catalog clicked again in
// the tree (its selection unchanged), its folder, and a folder opened from
// the list.
// The item list over copies of three corpus photos, sorted by size,
// descending, with a column the user named: a click and Shift+End select
// three rows and the inspector follows them; it follows a step to the next
// row too, and a step back past the first row changes nothing.
TEST_F(inspectorShell, TheInspectorFollowsTheListSortedBySizeAndItsSteps) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  std::filesystem::copy_file(testenv::corpusDir() + "/exif-samples/jpg/Kodak_CX7530.jpg", folder + "/Kodak_CX7530.jpg");
  auto w = started();
  w->resize(1200, 700);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  auto* list = folderShown(w.get(), folder, 3);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(shownInspector(), nullptr);
  const uint32_t listId = tlvListOfWidget(list);
  ASSERT_NE(listId, 0u);
  uiCommandAction(40017)->trigger();  // View › Details
  ASSERT_EQ(tlvGetViewMode(listId), 2u);

  // The user's name for the first extra field, shown by a Status column;
  // the rows by size, largest first.
  FDA* entries = &optRecord()->textEntries;
  fdaSetString(strFromUtf8("Client"), entries, 0, optTextEntryType, -1, 0, true);
  DA layout{};
  ASSERT_EQ(tlvGetColumns(listId, &layout, nullptr, nullptr), stOk);
  uint32_t count = 0;
  const columnDef* defs = optColumnTable(&count);
  for (uint32_t i = 0; i < count; ++i)
    if (defs[i].titleId == 8487) {
      tlvColumn status{};
      const columnEntry def = optColumnDef(optColumnResource(defs[i].fieldId));
      std::memcpy(&status, &def, sizeof status);
      status.position = static_cast<uint16_t>(layout.count);
      status.width = 90;
      memAppendDA(&layout, &status);
    }
  for (uint64_t i = 0; i < layout.count; ++i) {
    auto* c = static_cast<tlvColumn*>(memAtDA(&layout, i));
    c->sortDirection = c->fieldId == 105 ? -1 : 0;
  }
  ASSERT_EQ(tlvSetColumns(listId, &layout), stOk);
  memFreeDA(&layout);
  QTreeView* details = list->details();
  const int lastColumn = details->model()->columnCount() - 1;
  EXPECT_EQ(details->model()->headerData(lastColumn, Qt::Horizontal).toString(), QStringLiteral("Client"));
  const tokenRowModel* rows = tlvRecordOf(listId)->rows;
  for (int r = 1; r < 3; ++r)
    EXPECT_GE(dbItemSize(rows->row(r - 1).token.id2, rows->row(r - 1).token.id3),
              dbItemSize(rows->row(r).token.id2, rows->row(r).token.id3))
        << "largest first";

  // The first row, then Shift+End: three rows, the inspector follows.
  wmActivateView(listId);  // as its focus does
  details->setCurrentIndex(details->model()->index(0, 0));
  ASSERT_TRUE(until([] { return isp().shown.kind == tokenKindItem; })) << isp().shown.kind;
  QTest::keyClick(details, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_TRUE(until([] { return isp().multiSelection && isp().selection.count == 3; })) << isp().selection.count;
  // The user-named column dragged beside the names, so the picture shows it.
  details->header()->moveSection(details->header()->visualIndex(lastColumn), 1);
  testui::saveScreenshot(w.get(), "itemListBySizeThreeSelectedWithInspector");

  // One row; a step forwards, and back past the first row changes nothing.
  details->setCurrentIndex(details->model()->index(0, 0));
  ASSERT_TRUE(until([] { return isp().shown.kind == tokenKindItem; }));
  const Token second = rows->row(1).token;
  ASSERT_EQ(tlvSelectAdjacent(listId, false), stOk);
  EXPECT_TRUE(until([&] { return tokenCompare(isp().shown, second) == 0; })) << "the inspector follows the step";
  ASSERT_EQ(tlvSelectAdjacent(listId, true), stOk);
  EXPECT_EQ(tlvSelectAdjacent(listId, true), stFail) << "nothing before the first row";
  tlvSelection now{};
  ASSERT_EQ(tlvGetSelection(listId, &now), stOk);
  EXPECT_EQ(now.count, 1u);
  EXPECT_EQ(tokenCompare(now.first, rows->row(0).token), 0);
}

TEST_F(inspectorShell, TheInspectorShowsWhatIsSelectedInTheTree) {
  auto w = started();
  w->resize(1100, 700);
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  ASSERT_NE(shownInspector(), nullptr);
  QTreeView* tree = treeOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  // The new catalog comes selected: a click on a selected node would start
  // its rename, so the Library first.
  clickNode(tree, root);
  EXPECT_TRUE(until([] { return isp().shown.kind == tokenKindCatFolder; })) << isp().shown.kind;
  clickNode(tree, catalog);
  QAbstractItemModel* rows = listOf(w.get());
  ASSERT_TRUE(until([&] { return rows->rowCount() == 2; }));
  EXPECT_TRUE(until([] { return isp().shown.kind == tokenKindCatalog; })) << isp().shown.kind;

  auto* list = w->findChild<tokenListWidget*>("itemList");
  QAbstractItemView* view = list->current();
  // A row the list does not have selected already (a click on that one
  // starts its rename).
  QModelIndex beach = rowNamed(view->model(), "beach.txt");
  ASSERT_TRUE(beach.isValid());
  if (view->selectionModel()->isSelected(beach)) beach = rowNamed(view->model(), "day one");
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(beach).center());
  ASSERT_TRUE(until([] { return isp().shown.kind == tokenKindItem; }));

  clickNode(tree, catalog);
  EXPECT_TRUE(until([] { return isp().shown.kind == tokenKindCatalog; })) << "not the list's item";
  tree->expand(catalog);
  const QModelIndex folder = tree->model()->index(0, 0, catalog);
  ASSERT_TRUE(folder.isValid());
  clickNode(tree, folder);
  EXPECT_TRUE(until([] { return isp().shown.kind == tokenKindItem; })) << isp().shown.kind;
  const Token dayOne = isp().shown;
  clickNode(tree, root);
  EXPECT_TRUE(until([] { return isp().shown.kind == tokenKindCatFolder; })) << isp().shown.kind;

  // The folder opened from the list (Return): the tree selects it, the list
  // shows its contents and the inspector the folder.
  clickNode(tree, catalog);
  ASSERT_TRUE(until([&] { return rowNamed(list->current()->model(), "day one").isValid(); }));
  view = list->current();
  const QRect at = view->visualRect(rowNamed(view->model(), "day one"));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(until([&] { return rowNamed(view->model(), "notes.txt").isValid(); }));
  EXPECT_TRUE(until([&] { return tokenCompare(isp().shown, dayOne) == 0; })) << isp().shown.kind;
}

}  // namespace

namespace {

// A new catalog stopped during its walk and kept when asked: the tree's
// tooltip and the inspector's Status line say it is incomplete, and File ›
// Update Catalog finishes it and takes the mark away.
TEST_F(inspectorShell, AKeptPartialCatalogIsMarkedUntilUpdateCatalogFinishesIt) {
  optSetBool(prfAskForPartialCatalogs, 1);
  auto w = started();
  w->resize(1100, 700);
  g->chosen = writeTree();
  g->holdInWalk = true;
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  ASSERT_TRUE(until([] { return g->held > 0; }));
  scnSignalAllScans();  // Stop in the progress window
  QTreeView* tree = treeOf(w.get());
  const QModelIndex root = tree->model()->index(0, 0);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && tree->model()->rowCount(root) == 1; }));
  g->holdInWalk = false;
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  const QString incomplete = "incomplete/constricted";
  EXPECT_TRUE(catalog.data(Qt::ToolTipRole).toString().contains(incomplete))
      << catalog.data(Qt::ToolTipRole).toString().toStdString();
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  // The texts the inspector shows.
  auto shown = [&] {
    QStringList texts;
    for (QWidget* c : inspector->content()->findChildren<QWidget*>())
      if (c->isVisible()) texts << c->property("text").toString();
    return texts;
  };
  tree->setCurrentIndex(catalog);
  EXPECT_TRUE(until([&] { return isp().shown.kind == tokenKindCatalog && shown().contains(incomplete); }))
      << shown().join(" | ").toStdString();
  EXPECT_TRUE(shown().contains("Status"));

  ASSERT_EQ(mainOnCommand(cmdUpdate), 1);
  ASSERT_TRUE(until([] { return scnRunningScans() == 0; }));
  testui::pumpUntil([] { return false; }, 300);
  const QModelIndex updated = tree->model()->index(0, 0, root);
  EXPECT_FALSE(updated.data(Qt::ToolTipRole).toString().contains(incomplete));
  tree->setCurrentIndex(updated);
  EXPECT_TRUE(until([&] { return isp().shown.kind == tokenKindCatalog && shown().contains("Serial Number"); }));
  EXPECT_FALSE(shown().contains(incomplete)) << shown().join(" | ").toStdString();
  tree->expand(updated);
  EXPECT_TRUE(until([&] { return tree->model()->rowCount(updated) == 1; })) << "the folder the walk never reached";
}

// A folder of a camera JPEG and a tagged FLAC of the corpus and an ffmpeg MP4.
std::string mediaFiles() {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !std::filesystem::is_directory(corpus + "/exif-samples/jpg") || !testenv::haveTool("ffmpeg"))
    return {};
  const std::string to = testenv::freshDir("media");
  for (const char* f : {"exif-samples/jpg/Canon_40D.jpg", "mutagen-audio/variable-block.flac"})
    std::filesystem::copy_file(corpus + "/" + f, to + "/" + std::filesystem::path(f).filename().string());
  if (testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3",
                    "-f", "lavfi", "-i", "sine=frequency=330:duration=3", "-shortest", "-c:v", "mpeg4", "-c:a", "aac",
                    to + "/clip.mp4"}) != 0)
    return {};
  return to;
}

// The section headers the inspector shows, by their object names.
QStringList headersOf(ispWindow* inspector) {
  QStringList out;
  for (QWidget* w : inspector->content()->findChildren<QWidget*>()) {
    bool number = false;
    const uint32_t id = w->objectName().toUInt(&number);
    if (number && id >= ispSecFirst && id <= ispSecLast && w->isVisible()) out << w->objectName();
  }
  out.sort();
  return out;
}

// A photo, a video and an audio file chosen in the list show their media
// sections (the camera JPEG its EXIF, which it once did not), and a catalog
// chosen in the list, with the debug menu on, its Information and
// Statistics.
TEST_F(inspectorShell, TheInspectorShowsTheMediaSectionsOfWhatTheListShows) {
  const std::string folder = mediaFiles();
  if (folder.empty()) GTEST_SKIP() << "no corpus or no ffmpeg";
  optSetBool(prfScnImgPreviews, 1);
  auto w = started();
  w->resize(1200, 900);
  auto* list = folderShown(w.get(), folder, 3);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  list->details()->setFocus();
  struct mediaCase {
    const char* file;
    uint32_t section;
    const char* screenshot;
  };
  for (const mediaCase& c : {mediaCase{"Canon_40D.jpg", ispSecExif, "inspectorPhoto"},
                             mediaCase{"clip.mp4", ispSecVideo, "inspectorVideo"},
                             mediaCase{"variable-block.flac", ispSecId3, "inspectorAudio"}}) {
    SCOPED_TRACE(c.file);
    list->details()->setCurrentIndex(rowNamed(rows, c.file));
    const QString header = QString::number(c.section);
    ASSERT_TRUE(until([&] { return headersOf(inspector).contains(header); })) << headersOf(inspector).join(", ").toStdString();
    testui::pumpUntil([] { return false; }, 300);
    testui::saveScreenshot(w.get(), c.screenshot);
  }
  EXPECT_TRUE(headersOf(inspector).contains(QString::number(ispSecInformation)));
  EXPECT_FALSE(headersOf(inspector).contains(QString::number(ispSecExif)));

  // The catalog folder in the tree: its catalog in the list.
  optSetBool(prfShowDebugMenu, 1);
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0));
  ASSERT_TRUE(until([&] { return rows->rowCount() == 1; }));
  list->details()->setFocus();
  list->details()->setCurrentIndex(rows->index(0, 0));
  ASSERT_TRUE(until([&] { return isp().shown.kind == tokenKindCatalog; }));
  ASSERT_TRUE(until([&] { return headersOf(inspector).contains(QString::number(ispSecStatistics)); }))
      << headersOf(inspector).join(", ").toStdString();
  EXPECT_EQ(headersOf(inspector), (QStringList{QString::number(ispSecInformation), QString::number(ispSecStatistics)}));
  testui::pumpUntil([] { return false; }, 300);
  testui::saveScreenshot(w.get(), "inspectorCatalogWithStatistics");
}

// The menu that pops up next, read from the top ("-" a separator, a
// submenu by its text, else the command; grey entries in parentheses), shown
// beside the window in a screenshot and then left with the command (0:
// closed with Escape).
const QStringList& readMenuWhenShown(QWidget* window, const char* screenshot, uint32_t command, bool* seen) {
  static QStringList entries;
  entries.clear();
  *seen = false;
  auto* look = new QTimer;
  QObject::connect(look, &QTimer::timeout, [=] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    look->stop();
    look->deleteLater();
    for (QAction* a : menu->actions()) {
      QString id = a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() : QString::number(uiActionCommand(a));
      if (!a->isSeparator() && !a->isEnabled()) id = "(" + id + ")";
      if (a->isChecked()) id += " [x]";
      entries << id;
    }
    QPixmap shot(window->width() + menu->width() + 8, std::max(window->height(), menu->height()));
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawPixmap(0, 0, window->grab());
    p.drawPixmap(window->width() + 8, 0, menu->grab());
    p.end();
    QLabel board;
    board.setPixmap(shot);
    board.resize(shot.size());
    testui::saveScreenshot(&board, screenshot);
    *seen = true;
    if (QAction* chosen = command ? uiMenuFind(menu, command) : nullptr) {
      menu->setActiveAction(chosen);
      QTest::keyClick(menu, Qt::Key_Return);
    } else {
      QTest::keyClick(menu, Qt::Key_Escape);
    }
  });
  look->start(20);
  return entries;
}

// The right click on a value edit as the desktop delivers it.
void rightClickEdit(QWidget* edit) {
  auto* area = qobject_cast<QAbstractScrollArea*>(edit);
  QWidget* target = area ? area->viewport() : edit;
  const QPoint at(8, 8);
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &e);
}

// The right click on a row's value as the desktop delivers it: to an edit
// as a context menu, to a shown value as a mouse click.
void rightClickValue(QWidget* value) {
  if (qobject_cast<QAbstractScrollArea*>(value) || qobject_cast<QLineEdit*>(value)) rightClickEdit(value);
  else QTest::mouseClick(value, Qt::RightButton);
}

// A right click on the "File Name" row of a video shown beside the list
// opens the content tools menu: the settings, Copy, the editing items, the
// web look-ups of the title and the name and extension finds. Copy puts the
// name on the clipboard; the look-ups and finds are grey here.
TEST_F(inspectorShell, ARightClickOnARowOpensItsContentToolsMenu) {
  const std::string folder = mediaFiles();
  if (folder.empty()) GTEST_SKIP() << "no corpus or no ffmpeg";
  optSetBool(prfShowDebugMenu, 0);
  auto w = started();
  w->resize(1200, 900);
  auto* list = folderShown(w.get(), folder, 3);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  list->details()->setFocus();
  list->details()->setCurrentIndex(rowNamed(rows, "clip.mp4"));
  ASSERT_TRUE(until([&] { return headersOf(inspector).contains(QString::number(ispSecVideo)); }));
  testui::pumpUntil([] { return false; }, 300);
  const ispRow* name = nullptr;
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows)
      if (r.labelId == 8409 && !name) name = &r;
  ASSERT_NE(name, nullptr);
  QWidget* value = inspector->widgetOf(name->valueWindow);
  ASSERT_NE(value, nullptr);
  bool seen = false;
  const QStringList& entries = readMenuWhenShown(w.get(), "inspectorContentToolsOfAVideo", ispCmdCopy, &seen);
  QApplication::clipboard()->clear();
  QTest::mouseClick(value, Qt::RightButton);
  ASSERT_TRUE(until([&] { return seen; })) << "no menu";
  // Editing is on: "Save Changes" and "Discard Changes"; the title's web
  // look-ups, the name and extension finds.
  EXPECT_EQ(entries, (QStringList{"Settings", "-", "44103", "-", "3779", "3780", "-", "40161", "40160", "40162", "-",
                                  "45001", "45003"}))
      << entries.join(", ").toStdString();
  EXPECT_TRUE(until([&] { return QApplication::clipboard()->text() == QStringLiteral("clip.mp4"); }))
      << QApplication::clipboard()->text().toStdString();
  // "Find on TheMovieDB" opens the movie database's search for the title.
  {
    recordingOpener opener;
    chooseWhenShown(ispCmdFindOnMovieDb);
    QTest::mouseClick(value, Qt::RightButton);
    EXPECT_EQ(opener.opened(2), "1\nhttps://www.themoviedb.org/search?query=clip\n");
  }

  // Copy Size in Bytes on the Size row: the file's byte count.
  const ispRow* size = nullptr;
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows)
      if (r.labelId == 8192 && !size) size = &r;
  ASSERT_NE(size, nullptr);
  QWidget* sizeValue = inspector->widgetOf(size->valueWindow);
  ASSERT_NE(sizeValue, nullptr);
  QApplication::clipboard()->clear();
  chooseWhenShown(ispCmdCopySizeInBytes);
  QTest::mouseClick(sizeValue, Qt::RightButton);
  const QString bytes = QString::number(std::filesystem::file_size(folder + "/clip.mp4"));
  auto digits = [] {
    QString t = QApplication::clipboard()->text();
    t.remove(QRegularExpression("[^0-9]"));
    return t;
  };
  EXPECT_TRUE(until([&] { return digits() == bytes; })) << QApplication::clipboard()->text().toStdString();
}

}  // namespace

namespace {

// While editing a photo's IPTC/XMP values, a right click on the Keywords
// edit shows the edit-field menu with its keyword block; on the Caption edit
// "Find Non-Empty Caption" opens the find pane with that criterion ("@@").
TEST_F(inspectorShell, TheEditFieldMenuOfACaptionFindsNonEmptyCaptions) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  mainRegisterFind();
  optSetBool(prfAllowEditIPTC, 1);
  optSetBool(prfIsOffline, 0);
  auto w = started();
  mainRegisterVocabularies();
  w->resize(1200, 900);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ispWindow* inspector = inspectorOn(list, "Canon_40D.jpg");
  ASSERT_NE(inspector, nullptr);
  auto editOf = [&](uint32_t field) -> QWidget* {
    for (const ispSection& s : isp().sections)
      for (const ispRow& r : s.rows)
        if (r.fieldId == field && r.valueWindow) return inspector->widgetOf(r.valueWindow);
    return nullptr;
  };
  ASSERT_TRUE(until([&] { return isp().metadataWritable && isp().editing && editOf(2000) && editOf(ispFieldKeywords); }));
  testui::pumpUntil([] { return false; }, 300);

  QApplication::clipboard()->clear();
  bool seen = false;
  const QStringList& keywords = readMenuWhenShown(w.get(), "inspectorEditFieldMenuOfKeywords", 0, &seen);
  rightClickEdit(editOf(ispFieldKeywords));
  ASSERT_TRUE(until([&] { return seen; })) << "no menu on the keywords";
  // Without keywords the adding and the find are grey; Cut, Copy and Delete
  // without a selection.
  const QStringList keywordBlock{"40119", "(40120)", "(40133)", "-", "Settings", "-"};
  EXPECT_GE(keywords.indexOf("40119"), 0) << keywords.join(", ").toStdString();
  EXPECT_EQ(keywords.mid(keywords.indexOf("40119"), keywordBlock.size()), keywordBlock)
      << keywords.join(", ").toStdString();
  EXPECT_EQ(keywords.mid(0, 3), (QStringList{"3779", "3780", "-"})) << keywords.join(", ").toStdString();
  EXPECT_EQ(keywords.mid(keywords.size() - 7),
            (QStringList{"(44102)", "(44103)", "(44104)", "(44105)", "(44106)", "-", "40040"}))
      << keywords.join(", ").toStdString();

  // "Show Keywords..." shows the keywords pane; the next menu checks it.
  chooseWhenShown(ispCmdShowKeywords);
  rightClickEdit(editOf(ispFieldKeywords));
  ASSERT_TRUE(until([&] { return optGetBool(prfKeywordsIsOpen) != 0; })) << "Show Keywords... not run";
  ASSERT_TRUE(until([&] { return wmWindowShown(0, paneKeywords) != 0; })) << "the keywords pane";
  EXPECT_TRUE(uiCommandAction(40121)->isChecked()) << "the main menu's Show Keywords";
  readMenuWhenShown(w.get(), "inspectorEditFieldMenuWithTheKeywordsPane", 0, &seen);
  rightClickEdit(editOf(ispFieldKeywords));
  ASSERT_TRUE(until([&] { return seen; }));
  EXPECT_GE(keywords.indexOf("40119 [x]"), 0) << keywords.join(", ").toStdString();

  QWidget* caption = editOf(2000);
  const QStringList& captionMenu = readMenuWhenShown(w.get(), "inspectorEditFieldMenuOfCaption", ispCmdFindNonEmpty, &seen);
  rightClickEdit(caption);
  ASSERT_TRUE(until([&] { return seen; })) << "no menu on the caption";
  EXPECT_EQ(captionMenu.mid(0, 12), (QStringList{"3779", "3780", "-", "40145", "40144", "-", "Metadata Presets",
                                                 "(44018)", "(44017)", "-", "Settings", "-"}))
      << captionMenu.join(", ").toStdString();
  auto criterion = [] {
    const int64_t view = wmPaneViewId(paneFind);
    if (view <= 0) return std::string();
    findQuery q = findWndGetQuery(uint32_t(view));
    std::string out;
    if (const auto* c = static_cast<const findCriterion*>(memAtDA(&q.rows, 0)))
      out = std::to_string(c->kind) + " " + std::to_string(c->op) + " " + text(c->value);
    queryFree(&q, 0);
    return out;
  };
  EXPECT_TRUE(until([&] { return criterion() == "9 1 @@"; })) << criterion();
  endFinds(w);
}

}  // namespace

namespace {

// The content tools menu's commands on a catalogued photo: Copy on the
// preview copies the stored preview itself; on the Modified row "Set
// Modification Date to" the EXIF recording date sets the file's time, and
// "Set XMP Recording Date to" it fills the recording date's pickers while
// editing, written only by Save; a picture on the clipboard pasted on the
// preview becomes the stored preview.
TEST_F(inspectorShell, TheContentToolsCommandsOfAPhoto) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  mainRegisterWriteBack();  // as the program's entry does
  auto w = started();
  w->resize(1200, 900);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ispWindow* inspector = inspectorOn(list, "Canon_40D.jpg");
  ASSERT_NE(inspector, nullptr);
  auto picture = [] { return shownRowWhere(isShownPicture); };
  ASSERT_TRUE(until([&] { return picture() && shownRowWhere([](const ispRow& r) { return r.labelId == 8461; }); }));
  testui::pumpUntil([] { return false; }, 300);
  ASSERT_TRUE(tokenTestFlag(isp().shown, 13784)) << "a stored preview";
  const QImage stored = dspTokenPreview(isp().shown, 0).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(stored.isNull());
  QApplication::clipboard()->clear();
  chooseWhenShown(ispCmdCopy);
  QTest::mouseClick(inspector->widgetOf(picture()->secondWindow), Qt::RightButton);
  ASSERT_TRUE(until([] { return !QApplication::clipboard()->image().isNull(); })) << "no picture copied";
  EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), stored);

  const std::string path = folder + "/Canon_40D.jpg";
  const ispRow* modified = shownRowWhere([](const ispRow& r) { return r.labelId == 8461; });
  chooseWhenShown(amFileDateCreatedFirst + 2);
  QTest::mouseClick(inspector->widgetOf(modified->valueWindow), Qt::RightButton);
  auto fileTime = [&] {
    return QFileInfo(QString::fromStdString(path)).lastModified().toString("yyyy:MM:dd HH:mm").toStdString();
  };
  // The catalog's dates keep whole minutes.
  EXPECT_TRUE(until([&] { return fileTime() == "2008:05:30 15:56"; })) << fileTime();

  auto xmpDate = [&] {
    std::string out;
    testenv::run({"exiftool", "-s3", "-XMP:DateCreated", path}, &out);
    return out;
  };
  const bool exiftool = testenv::haveTool("exiftool");
  const std::string before = exiftool ? xmpDate() : std::string();
  ASSERT_TRUE(isp().editing && isp().metadataWritable);
  chooseWhenShown(amDateFromExif);
  QTest::mouseClick(inspector->widgetOf(shownRowWhere([](const ispRow& r) { return r.labelId == 8461; })->valueWindow),
                    Qt::RightButton);
  auto picked = [&] {
    const ispRow* r = shownRowWhere([](const ispRow& row) { return row.fieldId == ispFieldXmpDate; });
    return r ? strTake(strFromRwTime(ispGetRowDate(*r), 2894, false)) : std::u16string();
  };
  EXPECT_TRUE(until([&] { return picked().starts_with(u"30.05.2008"); })) << QString::fromStdU16String(picked()).toStdString();
  if (exiftool) {
    EXPECT_EQ(xmpDate(), before) << "nothing written before Save";
  }
  chooseWhenShown(ispCmdSaveChanges);
  QTest::mouseClick(inspector->widgetOf(shownRowWhere([](const ispRow& r) { return r.labelId == 8461; })->valueWindow),
                    Qt::RightButton);
  if (exiftool) {
    EXPECT_TRUE(until([&] { return xmpDate().starts_with("2008:05:30 15:56"); })) << xmpDate();
  }

  // Editing on again: a red picture pasted on the preview.
  ASSERT_TRUE(until([] { return !isp().saving; }));
  if (!isp().editing) ispSetEditMode(false);
  ASSERT_TRUE(until([&] { return isp().editing && picture(); }));
  // The clipboard's picture as the Qt services hand it to the write-back.
  uiServices clipboard = uiUp();
  clipboard.clipboardPicture = [](DA* out) -> statusCode {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QApplication::clipboard()->image().save(&buffer, "PNG");
    return memInitDAWith(out, 1, uint64_t(png.size()), png.constData(), uint64_t(png.size()));
  };
  setUiServices(&clipboard);
  QImage red(120, 80, QImage::Format_RGB32);
  red.fill(Qt::red);
  QApplication::clipboard()->setImage(red);
  bool seen = false;
  const QStringList& offered = readMenuWhenShown(w.get(), "inspectorPasteNewThumbnail", ispCmdPasteThumbnail, &seen);
  QTest::mouseClick(inspector->widgetOf(picture()->secondWindow), Qt::RightButton);
  ASSERT_TRUE(until([&] { return seen; }));
  EXPECT_GE(offered.indexOf(QString::number(ispCmdPasteThumbnail)), 0) << offered.join(", ").toStdString();
  auto reddish = [&] {
    const QImage now = dspTokenPreview(isp().shown, 0);
    if (now.isNull()) return false;
    const QColor c = now.pixelColor(now.width() / 2, now.height() / 2);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  };
  EXPECT_TRUE(until(reddish)) << "the stored preview";
}

}  // namespace

namespace {

struct closeWrites {
  static inline statusCode answer = -1;
  static inline int calls = 0;
};

// Shift with "Show Inspector" closes the pane through the window manager:
// with an edited caption whose write fails, the inspector stays open with
// the edit; once the write passes, it closes.
TEST_F(inspectorShell, ClosingThroughTheWindowManagerKeepsEditsThatCouldNotBeSaved) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  optSetBool(prfAllowEditIPTC, 1);
  optSetBool(prfConfirmMultiItemEdits, 0);
  auto w = started();
  w->resize(1100, 760);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ispWindow* inspector = inspectorOn(list, "Canon_40D.jpg");
  ASSERT_NE(inspector, nullptr);
  ASSERT_TRUE(until([&] { return isp().shown.kind == tokenKindItem && isp().metadataWritable; }));
  testui::pumpUntil([] { return false; }, 200);
  auto* caption = inspector->content()->findChild<QTextEdit*>("2000");
  ASSERT_NE(caption, nullptr);
  caption->setPlainText("Iguana at noon");
  ispWriteHooks hooks = ispWrite();
  hooks.setXmpItem = [](const Token&, uint32_t, const strBlock&, int32_t, int32_t, bool) {
    ++closeWrites::calls;
    return closeWrites::answer;
  };
  ispSetWriteHooks(&hooks);
  closeWrites::answer = -1;
  mainToggleInspector(true);
  testui::pumpUntil([] { return false; }, 200);
  EXPECT_EQ(closeWrites::calls, 1);
  ASSERT_EQ(ispWindowObject(), inspector) << "kept open";
  EXPECT_TRUE(isp().windowExists);
  EXPECT_TRUE(inspector->isVisible());
  EXPECT_EQ(caption->toPlainText(), "Iguana at noon");
  EXPECT_TRUE(wmPresent(wmGetWinInfo(0, paneInspector, nullptr, 0, 0))) << "its record stays in the table";
  closeWrites::answer = stOk;
  mainToggleInspector(true);
  testui::pumpUntil([] { return false; }, 200);
  EXPECT_EQ(closeWrites::calls, 2);
  EXPECT_FALSE(isp().windowExists);
  EXPECT_FALSE(wmPresent(wmGetWinInfo(0, paneInspector, nullptr, 0, 0)));
  ispSetWriteHooks(nullptr);
}

}  // namespace

namespace {

// Two photos selected in the list: the inspector shows what they share and
// "<various>" where they differ (their captions), with the rating list.
TEST_F(inspectorShell, TwoSelectedPhotosShowTheirSharedAndVariousValues) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  optSetBool(prfAllowEditIPTC, 1);
  auto w = started();
  w->resize(1100, 900);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  // Different colour labels: the Label row shows "various".
  QAbstractItemModel* rows = list->details()->model();
  int label = 2;
  for (const char* name : {"Canon_40D.jpg", "Nikon_COOLPIX_P1.jpg"}) {
    Token t{};
    const QByteArray bytes = rows->data(rowNamed(rows, name), tokenRowModel::tokenRole).toByteArray();
    ASSERT_EQ(bytes.size(), int(sizeof(Token)));
    std::memcpy(&t, bytes.constData(), sizeof t);
    dbSetTokenValue(t, uint32_t(label), false);
    label += 3;
  }
  list->details()->setFocus();
  list->details()->selectAll();
  ASSERT_TRUE(until([] { return isp().multiSelection && isp().selection.count == 2; }));
  testui::pumpUntil([] { return false; }, 300);
  ASSERT_TRUE(isp().metadataWritable);
  // The two cameras' makers differ, the label (none) is shared.
  const ispSection* info = nullptr;
  for (const ispSection& s : isp().sections)
    if (s.id == ispSecInformation) info = &s;
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rows[0].valueText, u"2");
  const ispRow* labelRow = nullptr;
  for (const ispRow& r : info->rows)
    if (r.fieldId == ispFieldColorLabel) labelRow = &r;
  ASSERT_NE(labelRow, nullptr);
  EXPECT_EQ(labelRow->number, 16) << "labels 2 and 5 differ";
  EXPECT_EQ(labelRow->valueText, u"various");
  QComboBox* labels = box(inspector, ispFieldColorLabel);
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->currentText().toStdU16String(), ispVariousMark());
  QComboBox* rating = box(inspector, ispFieldRating);
  ASSERT_NE(rating, nullptr);
  rating->showPopup();
  testui::pumpUntil([] { return false; }, 200);
  QPixmap popup = rating->view()->window()->grab();
  rating->hidePopup();
  QPixmap shot(w->width() + popup.width() + 8, std::max(w->height(), popup.height()));
  shot.fill(Qt::white);
  QPainter p(&shot);
  p.drawPixmap(0, 0, w->grab());
  p.drawPixmap(w->width() + 8, 0, popup);
  p.end();
  QLabel board;
  board.setPixmap(shot);
  board.resize(shot.size());
  testui::saveScreenshot(&board, "inspectorTwoPhotos");
}

// Stepping to the next item while the user edits the caption gives him the
// caption of the next item; stepped from the list, the list keeps the focus.
// The main window's Select All reaches the inspector once.
TEST_F(inspectorShell, SteppingKeepsTheEditedFieldAndSelectAllIsFollowedOnce) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  optSetBool(prfAllowEditIPTC, 1);
  optSetBool(prfIsOffline, 0);
  auto w = started();
  w->resize(1200, 900);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  const uint32_t listId = tlvListOfWidget(list);
  const tokenRowModel* rows = tlvRecordOf(listId)->rows;
  QTreeView* details = list->details();
  details->setFocus();
  details->setCurrentIndex(details->model()->index(0, 0));
  auto editOf = [&](uint32_t field) -> QWidget* {
    for (const ispSection& s : isp().sections)
      for (const ispRow& r : s.rows)
        if (r.fieldId == field && r.valueWindow) return inspector->widgetOf(r.valueWindow);
    return nullptr;
  };
  ASSERT_TRUE(until([&] { return tokenCompare(isp().shown, rows->row(0).token) == 0 && isp().editing && editOf(2000); }));

  // The next item's caption, which the step gives back all selected, ready
  // to be typed over.
  strBlock quay = strFromUtf8("Quay");
  ASSERT_EQ(tokenSetText(rows->row(1).token, 2000, quay), stOk);
  memFreeDA(&quay);
  QWidget* caption = editOf(2000);
  caption->setFocus();
  ASSERT_TRUE(until([&] { return QApplication::focusWidget() == caption; }));
  QTest::keyClick(caption, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);  // Show Next Item
  ASSERT_TRUE(until([&] { return tokenCompare(isp().shown, rows->row(1).token) == 0; })) << "no step";
  EXPECT_TRUE(until([&] { return editOf(2000) && QApplication::focusWidget() == editOf(2000); }))
      << "the caption of the next item has the focus";
  auto* nextCaption = qobject_cast<QTextEdit*>(editOf(2000));
  ASSERT_NE(nextCaption, nullptr);
  EXPECT_EQ(nextCaption->textCursor().selectedText(), QStringLiteral("Quay"));

  QAbstractItemView* shownView = list->current();
  shownView->setFocus();
  ASSERT_TRUE(until([&] { return QApplication::focusWidget() == shownView; }));
  uiCommandAction(cmdShowPreviousItem)->trigger();
  ASSERT_TRUE(until([&] { return tokenCompare(isp().shown, rows->row(0).token) == 0; }));
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_EQ(QApplication::focusWidget(), shownView) << "stepped from the list, the list keeps the focus";

  // The inspector's report counted: one for Select All.
  static tlvInspectorHooks shown;
  static int follows;
  shown = tlvInspectorUp();
  follows = 0;
  tlvInspectorHooks counting = shown;
  counting.follow = [](const viewNotice& n) {
    ++follows;
    shown.follow(n);
  };
  setTlvInspectorHooks(&counting);
  uiCommandAction(dspCmdEditSelectAll)->trigger();
  EXPECT_TRUE(until([] { return isp().multiSelection && isp().selection.count == 2; })) << isp().selection.count;
  testui::pumpUntil([] { return false; }, 200);
  EXPECT_EQ(follows, 1);
  setTlvInspectorHooks(&shown);
}

}  // namespace

namespace {

// The preferences sheet's page when it shows next (0 until then), closed
// with Cancel once read.
int* preferencesPageWhenShown() {
  static int page = 0;
  page = 0;
  auto* look = new QTimer;
  QObject::connect(look, &QTimer::timeout, [look] {
    auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!sheet || sheet->objectName() != QStringLiteral("Preferences")) return;
    auto* pages = sheet->findChild<QTabWidget*>(QStringLiteral("pages"));
    page = pages && pages->currentWidget() ? pages->currentWidget()->property("pageNumber").toInt() : -1;
    look->stop();
    look->deleteLater();
    if (auto* cancel = sheet->findChild<QAbstractButton*>(QStringLiteral("cancel"))) cancel->click();
    else sheet->reject();
  });
  look->start(20);
  return &page;
}

// From the content tools menu of a photo: "Show stored preview" on the
// picture opens the quick preview; on the "Read-Only" row of its 64-bit catalog the
// extended format opens the Catalogs page of the preferences while its
// notice was never shown, and afterwards turns the format on, checked.
TEST_F(inspectorShell, ThePreviewAndTheExtendedFormatFromTheContentToolsMenu) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  // Catalogued in the extended format, which is then turned off: the
  // catalog is read-only.
  optSetBool(prfWriteExtendedCatalogs, 1);
  optSetBool(spExtFmtWasWarned, 0);
  auto w = started();
  w->resize(1200, 900);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  optSetBool(prfWriteExtendedCatalogs, 0);
  ispWindow* inspector = inspectorOn(list, "Canon_40D.jpg");
  ASSERT_NE(inspector, nullptr);
  auto picture = [] { return shownRowWhere(isShownPicture); };
  auto readOnly = [&] { return shownRowWhere([](const ispRow& r) { return r.labelId == 8701 && r.valueWindow; }); };
  ASSERT_TRUE(until([&] { return picture() && readOnly(); }))
      << "the photo of a read-only catalog, format " << dbCatFormat(isp().shown.id2);
  testui::pumpUntil([] { return false; }, 300);

  ASSERT_TRUE(tokenTestFlag(isp().shown, 13784)) << "a stored preview";
  chooseWhenShown(ispCmdShowStoredPreview);
  QTest::mouseClick(inspector->widgetOf(picture()->secondWindow), Qt::RightButton);
  ASSERT_TRUE(until([] {
    auto* preview = static_cast<QWidget*>(dspQuickPreviewWindow());
    return preview && preview->isVisible();
  })) << "no quick preview";
  testui::saveScreenshot(static_cast<QWidget*>(dspQuickPreviewWindow()), "inspectorStoredPreview");
  dspCloseQuickPreview();
  ASSERT_TRUE(until([] { return dspQuickPreviewWindow() == nullptr; }));

  bool seen = false;
  const QStringList& entries = readMenuWhenShown(w.get(), "inspectorReadOnlyRowOfAnExtendedCatalog",
                                                 ispCmdExtendedCatalogs, &seen);
  int* page = preferencesPageWhenShown();
  rightClickValue(inspector->widgetOf(readOnly()->valueWindow));
  ASSERT_TRUE(until([&] { return seen; })) << "no menu";
  EXPECT_EQ(entries.value(0), QString::number(ispCmdExtendedCatalogs)) << entries.join(", ").toStdString();
  EXPECT_TRUE(until([&] { return *page != 0; }));
  EXPECT_EQ(*page, 3);
  EXPECT_EQ(optGetBool(prfWriteExtendedCatalogs), 0);

  // The notice was shown: the entry turns the format on, and the catalog
  // may be written.
  optSetBool(spExtFmtWasWarned, 1);
  chooseWhenShown(ispCmdExtendedCatalogs);
  rightClickValue(inspector->widgetOf(readOnly()->valueWindow));
  EXPECT_TRUE(until([] { return optGetBool(prfWriteExtendedCatalogs) == 1; }));
  EXPECT_TRUE(until([&] { return picture() && !readOnly(); })) << "the Read-Only row stays";
}

}  // namespace

namespace {

// The main menu's entry of the command, from whichever menu holds it.
QAction* menuBarEntry(QMainWindow* w, uint32_t command) {
  for (QAction* top : w->menuBar()->actions())
    if (QAction* a = top->menu() ? uiMenuFind(top->menu(), command) : nullptr) return a;
  return nullptr;
}

// "Edit XMP/IPTC tags" and "Offline mode..." from the main menu flip their
// options with their check marks; the inspector's IPTC/XMP fields of a photo
// are editable only while tags editing is on.
TEST_F(inspectorShell, EditTagsAndOfflineModeFromTheMainMenu) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  optSetBool(prfAllowEditIPTC, 1);
  optSetBool(prfIsOffline, 0);
  auto w = started();
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(shownInspector(), nullptr);
  list->details()->setFocus();
  list->details()->setCurrentIndex(rowNamed(list->details()->model(), "Canon_40D.jpg"));
  ASSERT_TRUE(until([] { return isp().shown.kind == tokenKindItem && isp().metadataWritable; }));
  for (const auto& [command, option] : {std::pair{uint32_t(ispCmdEditTags), uint32_t(prfAllowEditIPTC)},
                                        std::pair{uint32_t(cmdOfflineMode), uint32_t(prfIsOffline)}}) {
    SCOPED_TRACE(command);
    QAction* entry = menuBarEntry(w.get(), command);
    ASSERT_NE(entry, nullptr);
    const bool was = optGetBool(option) != 0;
    entry->trigger();
    EXPECT_EQ(optGetBool(option) != 0, !was);
    EXPECT_TRUE(until([&] { return entry->isChecked() == !was; }));
    if (command == ispCmdEditTags) {
      EXPECT_TRUE(until([] { return !isp().metadataWritable; })) << "the fields stay editable";
    }
    entry->trigger();
    EXPECT_EQ(optGetBool(option) != 0, was);
    EXPECT_TRUE(until([&] { return entry->isChecked() == was && isp().metadataWritable; }));
  }
}

}  // namespace

namespace {

// Two JPEGs made by ImageMagick, the first tagged by exiftool in XMP (a
// caption, keywords, a person, a city and a recording date at midnight), in
// a fresh folder; empty when a tool is missing.
std::string taggedAndPlainJpegs() {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert-im6.q16")) return {};
  const std::string dir = testenv::freshDir("tagged");
  for (const char* name : {"tagged.jpg", "plain.jpg"})
    if (testenv::run({"convert-im6.q16", "-size", "64x48", "xc:steelblue", dir + "/" + name}) != 0) return {};
  if (testenv::run({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Description=Boats at dawn",
                    "-XMP-dc:Subject=sea", "-XMP-dc:Subject=boat", "-XMP-iptcExt:PersonInImage=Ann Lee",
                    "-XMP-photoshop:City=Porto", "-XMP-photoshop:DateCreated=2024:05:17 00:00:00",
                    dir + "/tagged.jpg"}) != 0)
    return {};
  return dir;
}

// The XMP values of the file that the record carries, as exiftool reads them.
std::string xmpValues(const std::string& path) {
  std::string out;
  testenv::run({"exiftool", "-s", "-s", "-XMP-dc:Description", "-XMP-dc:Subject", "-XMP-iptcExt:PersonInImage",
                "-XMP-photoshop:City", "-XMP-photoshop:DateCreated", path},
               &out);
  return out;
}

// Copy XMP record on the tagged photo's Caption row, then Paste XMP record
// and Save on the untagged one's: the second file holds the first one's
// values, the recording date still at midnight; "Edit Metadata Presets..."
// of the row's presets submenu opens the presets window.
TEST_F(inspectorShell, AnXmpRecordCopiedFromOnePhotoIsSavedIntoAnother) {
  const std::string folder = taggedAndPlainJpegs();
  if (folder.empty()) GTEST_SKIP() << "no exiftool or ImageMagick";
  mainRegisterWriteBack();  // as the program's entry does
  mainRegisterVocabularyWindows();
  optSetBool(prfAllowEditIPTC, 1);
  optSetBool(prfIsOffline, 0);
  optSetBool(prfSortTags, 0);  // the keywords in the order the record gives them
  auto w = started();
  w->resize(1200, 900);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ispWindow* inspector = shownInspector();
  ASSERT_NE(inspector, nullptr);
  auto captionOf = [](const char16_t* value) -> const ispRow* {
    for (const ispSection& s : isp().sections)
      for (const ispRow& r : s.rows)
        if (r.fieldId == 2000 && r.valueWindow && (!value || r.valueText == value)) return &r;
    return nullptr;
  };
  list->details()->setFocus();
  list->details()->setCurrentIndex(rowNamed(list->details()->model(), "tagged.jpg"));
  ASSERT_TRUE(until([&] { return captionOf(u"Boats at dawn") != nullptr; })) << "the tagged photo's caption";
  QApplication::clipboard()->clear();
  chooseWhenShown(ispCmdCopyXmpRecord);
  rightClickValue(inspector->widgetOf(captionOf(nullptr)->valueWindow));
  ASSERT_TRUE(until([] { return QApplication::clipboard()->text().startsWith(QStringLiteral("<IPTC>")); }));

  list->details()->setCurrentIndex(rowNamed(list->details()->model(), "plain.jpg"));
  ASSERT_TRUE(until([&] {
    const Token t = isp().shown;
    strBlock n = tokenGetText(t, 1);
    const bool plain = strView(n) == u"plain.jpg";
    memFreeDA(&n);
    return plain && isp().editing && isp().metadataWritable && captionOf(nullptr);
  })) << "the untagged photo, editable";
  chooseWhenShown(ispCmdPasteXmpRecord);
  rightClickValue(inspector->widgetOf(captionOf(nullptr)->valueWindow));
  ASSERT_TRUE(until([&] { return ispHasEdits(); })) << "no pending edits after the paste";
  chooseWhenShown(ispCmdSaveChanges);
  rightClickValue(inspector->widgetOf(captionOf(nullptr)->valueWindow));
  // The XMP toolkit writes a time of 00:00 as the day alone, which readers
  // take as its first minute (never as noon).
  std::string want = xmpValues(folder + "/tagged.jpg");
  const size_t midnight = want.find("2024:05:17 00:00:00");
  ASSERT_NE(midnight, std::string::npos) << want;
  want.erase(midnight + 10, 9);
  EXPECT_TRUE(until([&] { return xmpValues(folder + "/plain.jpg") == want; }, 120000))
      << xmpValues(folder + "/plain.jpg") << "\nwanted\n" << want;

  // The same row's presets submenu opens the presets window.
  chooseWhenShown(ispCmdEditPresets);
  rightClickValue(inspector->widgetOf(captionOf(nullptr)->valueWindow));
  EXPECT_TRUE(until([] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* panel = top->findChild<QWidget*>(QStringLiteral("presetsPanel")); panel && panel->isVisible())
        return true;
    return false;
  })) << "no presets window";
}

}  // namespace
