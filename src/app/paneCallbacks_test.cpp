// Drops on the main window's catalog tree, as the tree hands them to the app
// manager: a folder catalogued into the catalog folder under the cursor, a
// catalog moved into the folder that holds the catalog it was dropped on,
// and a drop the target refuses with the error beep and the tree unchanged.
// Drops on the item list: a folder catalogued into the shown catalog folder,
// a catalog moved into the catalog folder whose row it was dropped on.
// A row of the item list dragged by the mouse onto another program's window
// (under an X server): the file's path, offered to copy, never to move.
#include "shell_test.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "database/dbCatFolders.h"
#include "database/dbTokenLists.h"
#include "platform/desktopBus.h"
#include "uiservices/display.h"
#include "views/dragDrop/dropTarget.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeWidget.h"

namespace {

Token tokenOfRow(const QModelIndex& row) {
  const QByteArray b = row.data(tokenRowModel::tokenRole).toByteArray();
  return b.size() == qsizetype(tokenByteSize) ? tokenFromBytes(reinterpret_cast<const uint8_t*>(b.constData()))
                                             : Token{};
}

QStringList childNames(QAbstractItemModel* m, const QModelIndex& parent) {
  QStringList names;
  for (int r = 0; r < m->rowCount(parent); ++r) names << m->index(r, 0, parent).data().toString();
  names.sort();
  return names;
}

TEST_F(shell, DropsOnTheCatalogTreeCatalogueFoldersMoveCatalogsAndBeepWhenRefused) {
  mainRegisterToolbar();
  auto w = started();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  auto* tree = w->findChild<tokenTreeWidget*>("catalogTree");
  ASSERT_NE(tree, nullptr);
  QAbstractItemModel* model = tree->model();
  const QString first = model->index(0, 0, root).data().toString();

  // A folder dropped on the root catalog folder's node: catalogued into it.
  const std::string volume = testenv::freshDir("dropped") + "/Summer";
  std::filesystem::create_directories(volume);
  testenv::writeFile(volume + "/sun.txt", "hot");
  viewNotice n;
  n.dropTarget = tokenCatFolder(0);
  emit tree->dropTested(n);
  EXPECT_EQ(n.answer, 1);
  n.kind = vnDropFile;
  n.path = strFromFileName(volume);
  emit tree->dropped(n);
  memFreeDA(&n.path);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && model->rowCount(root) == 2; }));
  QStringList both{first, "Summer"};
  both.sort();
  EXPECT_EQ(childNames(model, root), both);

  // A catalog folder below the root, the first catalog moved into it, and
  // the new catalog dropped onto that catalog: it goes into the folder that
  // holds it.
  Token place = tokenCatFolder(0);
  uint32_t photos = 0;
  ASSERT_EQ(dbNewCatFld(&place, &photos), stOk);
  Token summer{}, holiday{};
  DA catalogs{};
  ASSERT_EQ(dbListCatalogTokens(&catalogs, false), stOk);
  for (uint64_t i = 0; i < memCountDA(&catalogs); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&catalogs, i));
    strBlock name = tokenGetText(t, 1, 0, 0);
    (strToFileName(name) == "Summer" ? summer : holiday) = t;
    memFreeDA(&name);
  }
  memFreeDA(&catalogs);
  ASSERT_EQ(summer.kind, tokenKindCatalog);
  viewNotice into;
  into.kind = vnDropToken;
  into.token = holiday;
  into.dropTarget = tokenCatFolder(photos);
  emit tree->dropped(into);
  uint32_t folder = 0;
  ASSERT_EQ(dbCatParentFolder(holiday.id2, &folder), stOk);
  ASSERT_EQ(folder, photos);
  viewNotice onCatalog;
  onCatalog.dropTarget = dbCatToken(holiday.id2);
  emit tree->dropTested(onCatalog);
  EXPECT_EQ(onCatalog.answer, 1);
  EXPECT_EQ(onCatalog.dropTarget.kind, tokenKindCatFolder);
  EXPECT_EQ(onCatalog.dropTarget.id1, photos) << "the catalog's folder takes the drop";
  onCatalog.kind = vnDropToken;
  onCatalog.token = summer;
  dspClearBeeps();
  emit tree->dropped(onCatalog);
  ASSERT_EQ(dbCatParentFolder(summer.id2, &folder), stOk);
  EXPECT_EQ(folder, photos);
  EXPECT_TRUE(dspBeepsRequested().empty());
  // The tree shows both under the new folder's node.
  QModelIndex photosNode;
  for (int r = 0; r < model->rowCount(root); ++r)
    if (model->index(r, 0, root).data().toString() == "New Catalog Folder") photosNode = model->index(r, 0, root);
  ASSERT_TRUE(photosNode.isValid());
  tree->expand(photosNode);
  EXPECT_EQ(childNames(model, photosNode), both);
  EXPECT_EQ(childNames(model, root), QStringList{"New Catalog Folder"});

  // Onto a catalog folder that is not there: refused, the error beep, the tree as it was.
  QApplication::processEvents();
  const QStringList before = childNames(model, root);
  viewNotice refused;
  refused.kind = vnDropToken;
  refused.token = dbCatToken(summer.id2);
  refused.dropTarget = Token{tokenKindCatFolder, 9999, tokenNoId, tokenNoId, 0};
  emit tree->dropped(refused);
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk});
  ASSERT_EQ(dbCatParentFolder(summer.id2, &folder), stOk);
  EXPECT_EQ(folder, photos);
  QApplication::processEvents();
  EXPECT_EQ(childNames(model, root), before);
  testui::saveScreenshot(w.get(), "catalogTreeAfterDrops");
}

// ---- the item list ---------------------------------------------------------------------------

// Drags and drops on the main window's item list, through its drop target as
// the user makes them: a folder let go on the empty space below the rows is
// catalogued into the shown catalog folder (no row lit meanwhile); a
// catalog's row dragged onto a catalog folder's row moves the catalog into
// it (that row lit while over it); a catalog's row offers its folder; rows
// of a catalog's, an item's, an album's or a smart folder's contents drag as
// copies only, those of a catalog folder may move.
TEST_F(shell, FoldersAndCatalogsDroppedOnTheItemListGoIntoItsCatalogFolders) {
  auto w = started();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(root);
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_NE(list, nullptr);
  QAbstractItemView* shown = list->current();
  QAbstractItemModel* rows = shown->model();
  ASSERT_TRUE(until([&] { return rows->rowCount() == 1; }));
  const uint32_t listId = tlvListOfWidget(shown);
  ASSERT_NE(tlvRecordOf(listId), nullptr);
  dropTarget::setOwnDragCheck(+[](const QDropEvent*) { return true; });
  const auto dropAt = [&](const QMimeData& data, QPoint at, Qt::DropActions offered) {
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown->viewport(), &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown->viewport(), &move);
    const int lit = tlvRecordOf(listId)->dropRow;
    QDropEvent let(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown->viewport(), &let);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(tlvRecordOf(listId)->dropRow, -1) << "no row lit after the drop";
    return lit;
  };

  // A folder from the file manager onto the empty space.
  const std::string volume = testenv::freshDir("dropped") + "/Summer";
  std::filesystem::create_directories(volume);
  testenv::writeFile(volume + "/sun.txt", "hot");
  QMimeData folder;
  folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(volume))});
  const QPoint empty(20, shown->viewport()->height() - 10);
  ASSERT_FALSE(shown->indexAt(empty).isValid());
  EXPECT_EQ(dropAt(folder, empty, Qt::CopyAction | Qt::LinkAction), -1) << "the shown folder lights no row";
  QAbstractItemModel* nodes = tree->model();
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && nodes->rowCount(root) == 2; }));
  // The new catalog is shown as a scan's catalog is; the list shows the
  // catalog folder again once the tree's root is chosen anew.
  tree->setCurrentIndex(nodes->index(0, 0, root));
  tree->setCurrentIndex(root);
  ASSERT_TRUE(until([&] { return rows->rowCount() == 2 && rowNamed(rows, "Summer").isValid(); }));
  const QModelIndex summerRow = rowNamed(rows, "Summer");
  ASSERT_TRUE(summerRow.isValid());

  // A catalog's row offers the folder that holds it; an album copies.
  viewNotice onCatalog;
  onCatalog.dropTarget = tokenOfRow(summerRow);
  emit list->dropTested(onCatalog);
  EXPECT_EQ(onCatalog.answer, 1);
  EXPECT_EQ(onCatalog.dropTarget.kind, tokenKindCatFolder);
  viewNotice onAlbum;
  onAlbum.dropTarget = Token{tokenKindAlbum, 1, 5, tokenNoId, 0};
  emit list->dropTested(onAlbum);
  EXPECT_EQ(onAlbum.answer, 1);
  EXPECT_EQ(onAlbum.copyFlag, 1);
  viewNotice onItem;
  onItem.dropTarget = Token{tokenKindItem, 0, 1, 2, 0};
  emit list->dropTested(onItem);
  EXPECT_EQ(onItem.answer, 0) << "an item takes no drop";

  // The catalog's row dragged onto a new catalog folder's row.
  Token place = tokenCatFolder(0);
  uint32_t photos = 0;
  ASSERT_EQ(dbNewCatFld(&place, &photos), stOk);
  ASSERT_TRUE(until([&] { return rows->rowCount() == 3; }));
  const QModelIndex folderRow = rowNamed(rows, "New Catalog Folder");
  ASSERT_TRUE(folderRow.isValid());
  const Token summer = tokenOfRow(rowNamed(rows, "Summer"));
  std::unique_ptr<QMimeData> dragged(rows->mimeData({rowNamed(rows, "Summer")}));
  ASSERT_NE(dragged, nullptr);
  const int lit = dropAt(*dragged, shown->visualRect(folderRow).center(), Qt::CopyAction | Qt::MoveAction);
  EXPECT_EQ(lit, folderRow.row()) << "the folder's row lit while over it";
  uint32_t into = 0;
  ASSERT_EQ(dbCatParentFolder(summer.id2, &into), stOk);
  EXPECT_EQ(into, photos);
  EXPECT_TRUE(until([&] { return !rowNamed(rows, "Summer").isValid(); })) << "the moved catalog leaves the list";
  dropTarget::setOwnDragCheck(nullptr);

  // Whether a drag out copies only, by what the list shows.
  struct shownContainer {
    Token parent;
    uint8_t copyOnly;
  };
  for (const shownContainer& c : {shownContainer{tokenCatFolder(0), 0}, shownContainer{dbCatToken(summer.id2), 1},
                                  shownContainer{Token{tokenKindItem, 0, summer.id2, 1, 0}, 1},
                                  shownContainer{Token{tokenKindAlbum, 1, 5, tokenNoId, 0}, 1},
                                  shownContainer{Token{tokenKindSmartFolder, 2, 5, tokenNoId, 0}, 1},
                                  shownContainer{Token{tokenKindAlbumGroup, 1, tokenNoId, tokenNoId, 0}, 0}}) {
    viewNotice n;
    n.token = c.parent;
    n.copyFlag = 7;
    emit list->dragStarting(n);
    EXPECT_EQ(n.copyFlag, c.copyOnly) << c.parent.kind;
    EXPECT_EQ(n.answer, 1);
  }
}

// ---- a drag out to another program ----------------------------------------------------------

constexpr int kReceiverX = 760, kReceiverY = 120, kReceiverSide = 240;

// The other program: this test program run again as a window that takes
// any drop and prints what came (the offered actions, the chosen one, the
// formats and the URLs), then ends.
class dropReceiver : public QWidget {
 public:
  dropReceiver() {
    setObjectName(QStringLiteral("dropReceiver"));
    setAcceptDrops(true);
    setGeometry(kReceiverX, kReceiverY, kReceiverSide, kReceiverSide);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    e->acceptProposedAction();
    std::printf("offered=%d action=%d formats=%s\n", int(e->possibleActions().toInt()), int(e->dropAction()),
                e->mimeData()->formats().join(QLatin1Char(',')).toUtf8().constData());
    for (const QUrl& u : e->mimeData()->urls()) std::printf("url=%s\n", u.toEncoded().constData());
    std::fflush(stdout);
    QCoreApplication::exit(0);
  }
};

TEST(dropReceiverProgram, TakesOneDrop) {
  if (!std::getenv("ORV_DROP_RECEIVER")) GTEST_SKIP() << "the other program of a drag test";
  dropReceiver w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 20000));
  std::printf("ready\n");
  std::fflush(stdout);
  QTimer::singleShot(100000, [] { QCoreApplication::exit(1); });  // no drop came
  QCoreApplication::exec();
}

TEST_F(shell, ARowDraggedOntoAnotherProgramOffersItsFileToCopyNeverToMove) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !std::filesystem::exists("/usr/bin/xdotool"))
    GTEST_SKIP() << "needs xdotool under an X server (ORVISTO_SCREENSHOTS=1 xvfb-run)";
  const std::string folder = testenv::freshDir("Outgoing");
  testenv::writeFile(folder + "/letter.txt", "dear");
  testenv::writeFile(folder + "/note.txt", "note");
  auto w = started();
  w->setGeometry(0, 0, 700, 600);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  tokenListWidget* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemView* shown = list->current();  // the mode the list shows
  const QModelIndex row = rowNamed(shown->model(), "letter.txt");
  ASSERT_TRUE(row.isValid());

  QProcess receiver;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ORV_DROP_RECEIVER"), QStringLiteral("1"));
  receiver.setProcessEnvironment(env);
  receiver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=dropReceiverProgram.*")});
  ASSERT_TRUE(receiver.waitForStarted(20000));
  QByteArray said;
  ASSERT_TRUE(testui::pumpUntil([&] {
    said += receiver.readAllStandardOutput();
    return said.contains("ready\n") || receiver.state() == QProcess::NotRunning;
  }, 60000));
  ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();

  // Press on the row, move past the drag distance, carry it over the other
  // window and let go there; the drag's own loop runs while this waits.
  const QPoint from = shown->viewport()->mapToGlobal(shown->visualRect(row).center());
  const QPoint to(kReceiverX + kReceiverSide / 2, kReceiverY + kReceiverSide / 2);
  auto at = [](const QPoint& p) { return QString::number(p.x()) + QLatin1Char(' ') + QString::number(p.y()); };
  const QString script = QStringLiteral("xdotool mousemove %1 && sleep 0.3 && xdotool mousedown 1 && sleep 0.3 && "
                                        "xdotool mousemove %2 && sleep 0.3 && xdotool mousemove %3 && sleep 0.5 && "
                                        "xdotool mousemove %4 && sleep 0.5 && xdotool mousemove %5 && sleep 0.5 && "
                                        "xdotool mouseup 1")
                             .arg(at(from), at(from + QPoint(12, 12)), at(from + QPoint(120, 40)), at(to),
                                  at(to + QPoint(5, 5)));
  QProcess mouse;
  mouse.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
  ASSERT_TRUE(mouse.waitForStarted(20000));
  EXPECT_TRUE(testui::pumpUntil([&] {
    said += receiver.readAllStandardOutput();
    return receiver.state() == QProcess::NotRunning && mouse.state() == QProcess::NotRunning;
  }, 120000)) << said.toStdString();
  said += receiver.readAllStandardOutput();
  if (receiver.state() != QProcess::NotRunning) {
    receiver.kill();
    receiver.waitForFinished(5000);
  }
  const std::string out = said.toStdString();
  EXPECT_NE(out.find("url=" + pf::fileUri(folder + "/letter.txt")), std::string::npos) << out;
  EXPECT_NE(out.find("offered=" + std::to_string(int(Qt::CopyAction | Qt::LinkAction)) + " "), std::string::npos)
      << "Copy and Link, never Move: " << out;
  EXPECT_NE(out.find("action=" + std::to_string(int(Qt::CopyAction)) + " "), std::string::npos) << out;
  EXPECT_NE(out.find("text/uri-list"), std::string::npos) << out;
}

}  // namespace
