// The program's commands in the action registry: every entry of the menus
// that the main window, its context menus, its toolbar and the find window
// offer has a handler in a context where the menu is used, unless it comes
// with a named issue; each command is named and registered once.
#include "app/mainWindow.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "database/dbCatNames.h"
#include "frame/menus/toolbar.h"
#include "frame/quickPreviewDialog.h"
#include "frame/tokenPreview.h"
#include "inspector/ispInstall.h"
#include "inspector/window/ispWindow.h"
#include "logCapture.h"
#include "resources/menuTables.h"
#include "uiservices/actions.h"

namespace {

struct menuUse {
  uint32_t resource;
  std::vector<actContext> contexts;  // where its chosen commands run
};

// The menus by where they are shown: the main window's bar and debug menu,
// the QuickFind menu of its toolbar, the context menus of the trees and the
// lists, the find and duplicate tools and the criteria rows' menu of the
// find window.
const std::vector<menuUse>& uses() {
  static const std::vector<menuUse> u = {
      {menuMainMenu, {actContext::mainWindow}},
      {menuDebug, {actContext::mainWindow}},
      {194, {actContext::mainWindow}},
      {menuItemContext, {actContext::tree, actContext::list}},
      {menuFoundContext, {actContext::list}},
      {menuSmartFolderContext, {actContext::tree}},
      {183, {actContext::findWindow}},
      {197, {actContext::findWindow}},
      {209, {actContext::findWindow}},
      {198, {actContext::autoUpdate}},
      {203, {actContext::autoUpdate}},
      {175, {actContext::textField}},
  };
  return u;
}

// The placeholders of the main menu, replaced by popups built in code.
bool placeholder(uint32_t command) {
  return (command >= 65111 && command <= 65115) || command == 40029 || command == 64300;
}

// The list view's own commands, which it carries out itself when the list
// context leaves them (views/token).
bool listViewOwn(uint32_t command) {
  for (const uint32_t c : {40005u, 40007u, 40010u, 40014u, 40015u, 40016u, 40017u, 40028u, 40040u, 40043u, 40044u,
                           40128u, 44002u, 44003u, 44004u})
    if (c == command) return true;
  return false;
}

bool handled(uint32_t command, const std::vector<actContext>& contexts) {
  for (const actContext c : contexts)
    if (actHandlerOf(command, c) || (c == actContext::list && listViewOwn(command))) return true;
  return false;
}

TEST(Commands, EveryMenuEntryAndToolbarButtonHasAHandlerOrComesWithItsIssue) {
  amRegisterCommands();
  std::vector<std::string> missing, coming;
  std::set<const actComingRow*> rowsUsed;
  std::set<uint32_t> comingSeen;
  const auto look = [&](uint32_t resource, uint32_t command, const std::vector<actContext>& contexts) {
    if (handled(command, contexts)) return;
    if (const actComingRow* r = actComing(command)) {
      rowsUsed.insert(r);
      if (comingSeen.insert(command).second)
        coming.push_back(std::to_string(command) + " (" + r->what + ", issue " + std::to_string(r->issue) + ")");
      return;
    }
    missing.push_back(std::to_string(resource) + ": " + std::to_string(command) + " \"" +
                      actResourceText(command).toStdString() + "\"");
  };
  for (const menuUse& u : uses()) {
    const menuResource* r = menuResourceById(u.resource);
    ASSERT_NE(r, nullptr) << u.resource;
    for (size_t i = 0; i < r->count; ++i)
      if (r->entries[i].kind == menuEntryKind::item && !placeholder(r->entries[i].command))
        look(u.resource, r->entries[i].command, u.contexts);
  }
  size_t slotCount = 0;
  const dspToolbarSlot* s = dspToolbarSlots(&slotCount);
  for (size_t i = 0; i < slotCount; ++i)
    if (s[i].command) look(0, s[i].command, {actContext::mainWindow});
  // The accelerators reach their commands in the main window.
  const accelTable* keys = accelTableById(126);
  ASSERT_NE(keys, nullptr);
  for (size_t i = 0; i < keys->count; ++i) look(126, keys->entries[i].command, {actContext::mainWindow});

  std::string list;
  for (const std::string& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << "commands without a handler:" << list;
  std::string comingList;
  for (const std::string& c : coming) comingList += "\n  " + c;
  std::printf("commands coming with their issues:%s\n", comingList.c_str());
  // A row that no entry needs any more (its commands have their handlers)
  // leaves the list; the preferences have theirs.
  EXPECT_EQ(actComing(39923), nullptr);
  size_t count = 0;
  const actComingRow* rows = actComingRows(&count);
  for (size_t i = 0; i < count; ++i)
    EXPECT_TRUE(rowsUsed.count(&rows[i])) << rows[i].first << " \"" << rows[i].what << "\" has its handlers: it leaves the list";
}

// Registered once: a second registration of a module's commands is refused
// and leaves the first handler.
TEST(Commands, TheModulesRegisterTheirCommandsOnce) {
  amRegisterCommands();
  const actHandler update = actHandlerOf(cmdUpdate, actContext::mainWindow);
  ASSERT_NE(update, nullptr);
  EXPECT_FALSE(actRegister(actContext::mainWindow,
                           {{cmdUpdate, 0, "again", [](uint32_t, const actTarget&) -> uint8_t { return 0; }}}));
  EXPECT_EQ(actHandlerOf(cmdUpdate, actContext::mainWindow), update);
  EXPECT_STREQ(actName(cmdUpdate), "catalog.update");
  // The tree and the list carry the same command each in their own way.
  EXPECT_NE(actHandlerOf(cmdDelete, actContext::tree), actHandlerOf(cmdDelete, actContext::list));
  EXPECT_NE(actHandlerOf(cmdDelete, actContext::tree), nullptr);
}

// Every command that the list panes' menus and their submenus hand to the
// shell has a handler of the list itself (the tree's handler does not
// serve a list), apart from the label edits, which the list carries out
// after the shell's check, and the commands that come with their issues.
TEST(Commands, TheListContextCarriesEveryCommandOfTheListMenus) {
  amRegisterCommands();
  const std::vector<std::pair<uint32_t, uint32_t>> ranges = {
      {1100, 1115},   {39921, 39922}, {45400, 45400}, {40005, 40005}, {40107, 40107}, {40009, 40015},
      {40020, 40021}, {40027, 40027}, {40034, 40036}, {40039, 40039}, {40041, 40042}, {40047, 40047},
      {40048, 40048}, {40050, 40052}, {40066, 40066}, {40090, 40090}, {40098, 40098}, {40102, 40102},
      {40108, 40108}, {40118, 40118}, {40123, 40127}, {40129, 40130}, {40132, 40132}, {40147, 40150},
      {40156, 40156}, {40158, 40158}, {40178, 40179}, {41140, 41142}, {44000, 44018}, {44351, 44351},
      {45001, 45007}, {45101, 45104}, {45107, 45107}, {45151, 45164}, {45166, 45169}, {45171, 45176},
      {45201, 45204}, {45251, 45255}, {45301, 45307}, {45333, 45338}, {45501, 45506}, {45701, 45704},
      {45800, 45899}, {47421, 47421}};
  std::string missing;
  for (const auto& [first, last] : ranges)
    for (uint32_t c = first; c <= last; ++c)
      if (c != cmdRename && !actHandlerOf(c, actContext::list) && !actComing(c)) missing += " " + std::to_string(c);
  EXPECT_EQ(missing, "") << "list commands without a list handler";
}

}  // namespace

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QToolBar>
#include <sys/stat.h>

#include "inspector/ispInstall.h"
#include "uiservices/keyTracker.h"
#include "uiservices/uiServicesQt.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispStaticText.h"
#include "inspector/window/ispWindow.h"
#include "database/database.h"
#include "shell_test.h"

namespace {

// The menus' keys where the user presses them: with the item list focused
// they act on its selection (Select All, Rename, Show in File Manager,
// Delete from catalog, Delete from catalog and volume), with the tree
// focused on its node (Rename), with the inspector focused on the view that
// was active before it.
TEST_F(shell, TheMenusKeysWorkInTheListTheTreeAndBesideTheInspector) {
  optSetBool(prfConfirmDeletion, 0);
  ispInstall();
  ispRegisterPane();
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 1);
  const std::string bin = home_ + "/bin", opened = home_ + "/opened";
  std::filesystem::create_directories(bin);
  testenv::writeFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  auto w = started();
  w->resize(1100, 800);
  const std::string folder = writeTree();
  for (const char* f : {"a.txt", "b.txt"}) testenv::writeFile(folder + "/" + f, f);
  const QModelIndex root = catalogOf(w.get(), folder);
  ASSERT_TRUE(root.isValid());
  QApplication::setActiveWindow(w.get());
  QTreeView* tree = treeOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  tree->setCurrentIndex(catalog);
  auto* list = w->findChild<tokenListWidget*>("itemList");
  QAbstractItemModel* rows = listOf(w.get());
  ASSERT_TRUE(until([&] { return rows->rowCount() == 4; }));
  ASSERT_EQ(mainOnCommand(40017), 1);  // View › Details
  QAbstractItemView* view = list->current();
  ASSERT_EQ(view, list->details());
  const auto focusRow = [&](const QString& name) {
    const QModelIndex i = rowNamed(rows, name);
    view->setFocus();
    view->scrollTo(i);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).topLeft() + QPoint(4, 4));
    testui::pumpUntil([] { return false; }, 50);
  };
  const auto press = [&](QWidget* where, const QKeySequence& keys) {
    QTest::keySequence(where, keys);
    testui::pumpUntil([] { return false; }, 200);
  };
  const auto editor = [&] {
    auto* e = list->findChild<QLineEdit*>("tlvLabelEdit");
    return e && e->isVisible() ? e : nullptr;
  };

  // The list.
  focusRow("a.txt");
  press(view, QKeySequence(Qt::CTRL | Qt::Key_A));
  EXPECT_EQ(view->selectionModel()->selectedRows().size(), 4) << "Ctrl+A";
  focusRow("a.txt");
  press(view, QKeySequence(Qt::Key_F2));
  ASSERT_NE(editor(), nullptr) << "F2";
  QTest::keyClick(editor(), Qt::Key_Escape);
  focusRow("beach.txt");
  press(view, QKeySequence(Qt::CTRL | Qt::Key_Return));
  EXPECT_TRUE(until([&] { return std::filesystem::exists(opened); })) << "Ctrl+Enter";
  focusRow("a.txt");
  press(view, QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_TRUE(until([&] { return !rowNamed(rows, "a.txt").isValid(); })) << "Ctrl+R";
  EXPECT_TRUE(std::filesystem::exists(folder + "/a.txt"));
  focusRow("b.txt");
  press(view, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  EXPECT_TRUE(until([&] { return !rowNamed(rows, "b.txt").isValid(); })) << "Shift+Del";
  EXPECT_FALSE(std::filesystem::exists(folder + "/b.txt"));

  // Beside the inspector: Ctrl+R deletes the row selected in the list that
  // was active.
  focusRow("beach.txt");
  if (!ispWindowObject() || !ispWindowObject()->isVisible()) {
    ASSERT_EQ(mainOnCommand(cmdShowInspector), 1);
  }
  testui::pumpUntil([] { return false; }, 200);
  ispWindow* inspector = ispWindowObject();
  ASSERT_NE(inspector, nullptr);
  inspector->setFocus();
  press(inspector, QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_TRUE(until([&] { return !rowNamed(rows, "beach.txt").isValid(); })) << "Ctrl+R beside the inspector";

  // The tree: F2 edits the catalog's name there.
  tree->setFocus();
  tree->setCurrentIndex(catalog);
  testui::pumpUntil([] { return false; }, 50);
  press(tree, QKeySequence(Qt::Key_F2));
  auto* treeEditor = tree->viewport()->findChild<QLineEdit*>();
  EXPECT_TRUE(treeEditor && treeEditor->isVisible()) << "F2 in the tree";
}

}  // namespace

namespace {

// The New Catalog button, with the options not asked for each scan: a click
// chooses the folder at once, a Shift+Click brings up the scan options first
// (cancelled here: no folder is asked for).
TEST_F(shell, ShiftClickOnTheNewCatalogButtonBringsUpTheOptions) {
  mainRegisterToolbar();
  auto w = started();
  optSetBool(prfConfirmScanOpts, 0);
  static int options, chooser;
  options = chooser = 0;
  // The program's services (the modifiers held from the key tracker), the
  // fixture's boxes, the options and the chooser counted.
  const uiServices scripted = uiUp();
  keyTrackerInstall();
  uiRegisterQtServices();
  uiServices ui = uiUp();
  ui.messageBox = scripted.messageBox;
  ui.scanOptions = [](ScanSettings*, const uiScanOptionsRequest&) -> statusCode {
    ++options;
    return stCancelled;
  };
  ui.chooseFolder = [](strBlock*, uint32_t, const strBlock&) {
    ++chooser;
    return false;
  };
  setUiServices(&ui);
  QWidget* button = nullptr;
  for (QToolBar* bar : w->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (uiActionCommand(a) == cmdNewCatalogOfFolder && bar->widgetForAction(a)) button = bar->widgetForAction(a);
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->toolTip().indexOf(QStringLiteral("Shift+Click for options")), -1) << button->toolTip().toStdString();

  QTest::mouseClick(button, Qt::LeftButton);
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_EQ(options, 0);
  EXPECT_EQ(chooser, 1);

  QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_EQ(options, 1);
  EXPECT_EQ(chooser, 1);

  // Shift let go: a click catalogues at once again.
  QTest::mouseClick(button, Qt::LeftButton);
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_EQ(options, 1);
  EXPECT_EQ(chooser, 2);
}

}  // namespace

#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbTokenLists.h"
#include "dbCatalogs.h"
#include "database/tokenEngine.h"
#include "exchange/importXMLCatalogs.h"
#include "uiservices/progress.h"
#include "uiservices/catalogSelection/catalogSelection.h"
#include <QPushButton>

namespace {

// The import chooser's answer in the window tests.
struct importAnswer {
  static std::string& path() {
    static std::string p;
    return p;
  }
  static uint32_t& templ() {
    static uint32_t t = xmlTemplateFirst;
    return t;
  }
  static bool choose(strBlock* out, uint32_t* templateId) {
    *out = strFromFileName(path());
    *templateId = templ();
    return true;
  }
};

// The import's file chosen as importAnswer says; the import runs on a worker
// of its own with a progress window, as in the program.
void answerImportsAsTheProgramDoes() {
  importUiHooks hooks{};
  hooks.chooseImportFile = importAnswer::choose;
  setImportUiHooks(&hooks);
  uiServices progress{};
  dspFillProgressServices(progress);
  mergeUiServices(progress);
}

// The names of the catalogs below the tree's root.
QStringList catalogNames(QTreeView* tree) {
  QStringList names;
  const QModelIndex root = tree->model()->index(0, 0);
  for (int r = 0; r < tree->model()->rowCount(root); ++r) names << tree->model()->index(r, 0, root).data().toString();
  return names;
}

// File › Import... with a WhereIsIt report adds a catalog for each of its
// disks to the tree; an iView export brings its thumbnails along, which the
// inspector shows for an imported item.
TEST_F(shell, FileImportAddsTheCatalogsOfAnExportToTheTree) {
  ispInstall();
  ispRegisterPane();
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 1);
  answerImportsAsTheProgramDoes();
  auto w = started();
  w->resize(1100, 760);
  QTreeView* tree = treeOf(w.get());
  tree->expand(tree->model()->index(0, 0));

  const std::string dir = testenv::freshDir("exports");
  importAnswer::path() = dir + "/report.xml";
  importAnswer::templ() = xmlTemplateWhereIsIt;
  testenv::writeFile(importAnswer::path(),
                     "<REPORT><ITEM ItemType=\"Disk\"><DISK_NAME>Shelf CD</DISK_NAME><DISK_TYPE>CD-ROM</DISK_TYPE></ITEM>"
                     "<ITEM ItemType=\"File\"><NAME>song</NAME><EXT>mp3</EXT><DISK_NAME>Shelf CD</DISK_NAME></ITEM>"
                     "<ITEM ItemType=\"Disk\"><DISK_NAME>Backup DVD</DISK_NAME></ITEM></REPORT>");
  QMenu* file = w->findChild<QMenu*>("menuFile");
  ASSERT_NE(file, nullptr);
  QAction* import = uiMenuFind(file, cmdImport);
  ASSERT_NE(import, nullptr);
  ASSERT_TRUE(import->isEnabled());
  import->trigger();
  ASSERT_TRUE(until([&] { return catalogNames(tree).size() == 2; }, 300000)) << catalogNames(tree).join(", ").toStdString();
  EXPECT_TRUE(catalogNames(tree).contains("Shelf CD"));
  EXPECT_TRUE(catalogNames(tree).contains("Backup DVD"));

  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing for the thumbnails";
  std::filesystem::create_directories(dir + "/Thumbs");
  ASSERT_EQ(testenv::run({"convert", "-size", "320x240", "plasma:fractal", "-seed", "7", dir + "/Thumbs/0001.jpg"}), 0);
  importAnswer::path() = dir + "/iview.xml";
  importAnswer::templ() = xmlTemplateIView;
  testenv::writeFile(importAnswer::path(),
                     "<CatalogType><Catalog pathType=\"Posix\"/><MediaItemList>"
                     "<MediaItem><AssetProperties><Filepath>file:///Volumes/Photo Disk/Trips/beach.jpg</Filepath>"
                     "<Filename>beach.jpg</Filename><FileSize unit=\"KB\">512</FileSize><MediaType>JPEG</MediaType>"
                     "<ThumbnailSource>Thumbs:0001.jpg</ThumbnailSource></AssetProperties>"
                     "<MediaProperties><Width>3000</Width><Height>2000</Height></MediaProperties></MediaItem>"
                     "</MediaItemList></CatalogType>");
  import->trigger();
  ASSERT_TRUE(until([&] { return catalogNames(tree).contains("Photo Disk"); }));
  const QModelIndex root = tree->model()->index(0, 0);
  QModelIndex disk;
  for (int r = 0; r < tree->model()->rowCount(root); ++r)
    if (tree->model()->index(r, 0, root).data().toString() == "Photo Disk") disk = tree->model()->index(r, 0, root);
  tree->expand(disk);
  ASSERT_TRUE(until([&] { return tree->model()->rowCount(disk) == 1; }));
  tree->setCurrentIndex(tree->model()->index(0, 0, disk));  // Trips
  QAbstractItemModel* rows = listOf(w.get());
  ASSERT_TRUE(until([&] { return rows->rowCount() == 1; }));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  if (!ispWindowObject() || !ispWindowObject()->isVisible()) {
    ASSERT_EQ(mainOnCommand(cmdShowInspector), 1);
  }
  ASSERT_NE(ispWindowObject(), nullptr);
  EXPECT_TRUE(ispWindowObject()->isVisible());
  // The user clicks the imported picture in the item list.
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  QAbstractItemView* view = list->current();
  ASSERT_NE(view, nullptr);
  view->setFocus();
  testui::pumpUntil([] { return false; }, 200);
  const QRect cell = view->visualRect(view->model()->index(0, 0));
  ASSERT_FALSE(cell.isEmpty());
  view->clearSelection();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_TRUE(until([] { return isp().shown.kind == tokenKindItem && !(tokenFlags(isp().shown) & itemFlagFolder); }))
      << "the inspector stays on the folder";

  // The inspector's Preview section holds the imported thumbnail, and its
  // picture is on the screen.
  const auto preview = std::find_if(isp().sections.begin(), isp().sections.end(),
                                    [](const ispSection& s) { return s.id == ispSecPreview; });
  ASSERT_NE(preview, isp().sections.end());
  ASSERT_FALSE(preview->rows.empty());
  EXPECT_EQ(preview->rows.front().viewKind, ispKindPicture);
  EXPECT_NE(preview->rows.front().picture, 0u);
  QPixmap shown;
  ASSERT_TRUE(until([&] {
    for (ispStaticText* l : ispWindowObject()->content()->findChildren<ispStaticText*>())
      if (!l->pixmap().isNull() && l->isVisible()) shown = l->pixmap();
    return !shown.isNull();
  }));
  // The scan's preview of the 320 x 240 thumbnail keeps its sides' ratio.
  EXPECT_GT(shown.width(), 32);
  EXPECT_NEAR(double(shown.width()) / shown.height(), 320.0 / 240.0, 0.08);
  testui::pumpUntil([] { return false; }, 400);
  testui::saveScreenshot(w.get(), "iviewImportWithItsPreview");
  setImportUiHooks(nullptr);
}

// File › Import... with an iView export whose items name thumbnails: while
// the items are read the progress window gains its preview area and shows
// the thumbnails there, scaled into its 128 px square.
TEST_F(shell, AnIViewImportShowsItsThumbnailsInTheProgressWindow) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing for the thumbnails";
  answerImportsAsTheProgramDoes();
  auto w = started();
  QTreeView* tree = treeOf(w.get());
  tree->expand(tree->model()->index(0, 0));
  const std::string dir = testenv::freshDir("exports");
  std::filesystem::create_directories(dir + "/Thumbs");
  const char* const pictures[] = {"plasma:fractal", "gradient:navy-gold", "pattern:checkerboard", "xc:tomato"};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(testenv::run({"convert", "-size", "320x240", pictures[i], "-seed", "7",
                            dir + "/Thumbs/" + std::to_string(i) + ".jpg"}),
              0);
  // Enough items that the progress window stays up while they are read.
  std::string xml = "<CatalogType><Catalog pathType=\"Posix\"/><MediaItemList>";
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    xml += "<MediaItem><AssetProperties><Filepath>file:///Volumes/Slides/roll" + std::to_string(i / 100) + "/" +
           name + "</Filepath><Filename>" + name + "</Filename><FileSize unit=\"KB\">90</FileSize>"
           "<MediaType>JPEG</MediaType><ThumbnailSource>Thumbs:" + std::to_string(i % 4) +
           ".jpg</ThumbnailSource></AssetProperties>"
           "<MediaProperties><Width>1600</Width><Height>1200</Height></MediaProperties></MediaItem>";
  }
  xml += "</MediaItemList></CatalogType>";
  importAnswer::path() = dir + "/slides.xml";
  importAnswer::templ() = xmlTemplateIView;
  testenv::writeFile(importAnswer::path(), xml);
  QAction* import = uiMenuFind(w->findChild<QMenu*>("menuFile"), cmdImport);
  ASSERT_NE(import, nullptr);
  import->trigger();
  QWidget* window = nullptr;
  QLabel* preview = nullptr;
  const bool seen = until([&] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->objectName() == "Dialog126" && t->isVisible()) window = t;
    preview = window ? window->findChild<QLabel*>(QString::number(dspCtlPreview)) : nullptr;
    return (preview && preview->isVisible() && !preview->pixmap().isNull()) || catalogNames(tree).contains("Slides");
  });
  ASSERT_TRUE(seen);
  ASSERT_NE(preview, nullptr) << "the import ended before its progress window was shown";
  ASSERT_TRUE(preview->isVisible()) << "no preview area";
  const QPixmap picture = preview->pixmap();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 128);
  EXPECT_EQ(picture.height(), 96);
  // Once laid out, the area sits beside the texts and the bar, not over them.
  testui::pumpUntil([] { return false; }, 500);
  for (uint32_t control : {uint32_t(dspCtlItem), uint32_t(dspCtlBar)}) {
    QWidget* c = window->findChild<QWidget*>(QString::number(control));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(preview->geometry().intersects(c->geometry())) << control;
  }
  testui::saveScreenshot(window, "iviewImportProgressPreview");
  // The rest of the import takes close to a minute on a loaded machine.
  ASSERT_TRUE(until([&] { return catalogNames(tree).contains("Slides"); }, 200000));
  setImportUiHooks(nullptr);
}

// File › Import... with the WinCatalog template: the file is read as text
// while the progress window shows its path, item count and status line, and
// each volume of the export becomes a catalog in the tree; with the own-data
// template it asks for the catalogs and writes the file's comments there.
TEST_F(shell, FileImportAddsAWinCatalogExportsVolumesAndWritesOwnDataIntoTheChosenCatalog) {
  answerImportsAsTheProgramDoes();
  auto w = started();
  w->resize(1100, 760);
  QTreeView* tree = treeOf(w.get());
  tree->expand(tree->model()->index(0, 0));

  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WinCatalog count=\"30001\">\n";
  xml += "<Item><Disk>Music Shelf</Disk><File_path>Music Shelf\\Rock\\a.mp3</File_path><Filename>a.mp3</Filename>"
         "<Size>4000000</Size><ID3_Length>3:45</ID3_Length></Item>\n";
  // Enough items that the progress window stays up for a while.
  for (int i = 0; i < 30000; ++i)
    xml += "<Item><Disk>Archive 2019</Disk><File_path>Archive 2019\\f" + std::to_string(i / 1000) + "\\n" +
           std::to_string(i) + ".txt</File_path><Filename>n" + std::to_string(i) + ".txt</Filename><Size>10</Size></Item>\n";
  xml += "</WinCatalog>\n";
  importAnswer::path() = testenv::freshDir("exports") + "/winCatalog.xml";
  importAnswer::templ() = xmlTemplateWinCatalog;
  testenv::writeFile(importAnswer::path(), xml);
  QAction* import = uiMenuFind(w->findChild<QMenu*>("menuFile"), cmdImport);
  ASSERT_NE(import, nullptr);
  import->trigger();
  QWidget* window = nullptr;
  QLabel* status = nullptr;
  until([&] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->objectName() == "Dialog126" && t->isVisible()) window = t;
    status = window ? window->findChild<QLabel*>(QString::number(dspCtlStatus)) : nullptr;
    return (status && status->text().contains(", ")) || catalogNames(tree).size() == 2;
  });
  if (window && status && status->text().contains(", ")) {
    EXPECT_TRUE(status->text().contains("/30,001, ")) << status->text().toStdString();
    QLabel* item = window->findChild<QLabel*>(QString::number(dspCtlItem));
    EXPECT_TRUE(item->text().contains("winCatalog.xml (30,001 Items)  >>>  ")) << item->text().toStdString();
    window->resize(760, window->height());
    testui::pumpUntil([] { return false; }, 1000);
    testui::saveScreenshot(window, "winCatalogImportProgress");
  }
  ASSERT_TRUE(until([&] { return catalogNames(tree).size() == 2; }, 300000)) << catalogNames(tree).join(", ").toStdString();
  EXPECT_TRUE(catalogNames(tree).contains("Music Shelf"));
  EXPECT_TRUE(catalogNames(tree).contains("Archive 2019"));

  // The own editable data: the import asks for the catalogs, then writes the
  // comments of the items the file names into the chosen one.
  static uint32_t chosenCatalog = 0;
  DA catalogs{};
  ASSERT_EQ(dbListCatalogTokens(&catalogs, false), stOk);
  for (uint64_t i = 0; i < catalogs.count; ++i) {
    const Token& t = reinterpret_cast<const Token*>(catalogs.data)[i];
    if (dbTestUtf8(tokenGetText(t, 1)) == "Music Shelf") chosenCatalog = t.id2;
  }
  memFreeDA(&catalogs);
  ASSERT_NE(chosenCatalog, 0u);
  static int asked = 0;
  uiServices choice{};
  choice.selectTokens = [](uint32_t kind, const DA*, DA* chosen, uint32_t, uint32_t prompt) -> statusCode {
    ++asked;
    EXPECT_EQ(kind, tokenKindCatalog);
    EXPECT_EQ(prompt, 9074u);
    memFreeDA(chosen);
    memInitDA(chosen, sizeof(Token), 1, false);
    const Token t = tokenMake(tokenKindCatalog, chosenCatalog, 0);
    memAppendDA(chosen, &t);
    return stOk;
  };
  mergeUiServices(choice);
  importAnswer::path() = testenv::freshDir("exports") + "/editable.xml";
  importAnswer::templ() = xmlTemplateOwnData;
  testenv::writeFile(importAnswer::path(), "<?xml version=\"1.0\"?>\n<OrvistoExport items=\"1\"><Catalog ID=\"1\">"
                                            "<Item ID=\"2\"><name>a.mp3</name><comment>best song</comment>"
                                            "<tags>rock, live</tags></Item></Catalog></OrvistoExport>\n");
  import->trigger();
  const auto commentOfSong = [] {
    DA table{};
    if (dbCatItemTable(chosenCatalog, &table) != stOk) return std::string();
    for (uint64_t i = 0; i < table.count; ++i) {
      const itemInfo& r = reinterpret_cast<const itemInfo*>(table.data)[i];
      if (dbTestUtf8(dbItemText(chosenCatalog, r.itemId, 1)) == "a.mp3")
        return dbTestUtf8(dbItemText(chosenCatalog, r.itemId, 2));
    }
    return std::string();
  };
  ASSERT_TRUE(until([&] { return commentOfSong() == "best song"; })) << commentOfSong();
  EXPECT_EQ(asked, 1);
  setImportUiHooks(nullptr);
}

// File › Import... with the own-data template asks in the catalog
// selection (dialog 184) which catalogs the data goes into: every catalog
// with its folder, none ticked; Select All ticks both, and OK writes the
// file's comment into the item of that name in each.
TEST_F(shell, FileImportOfOwnDataChoosesItsCatalogsInTheCatalogSelection) {
  answerImportsAsTheProgramDoes();
  catSelInstall();
  auto w = started();
  w->resize(1100, 760);
  ASSERT_TRUE(catalogOf(w.get(), writeTree()).isValid());
  QTreeView* tree = treeOf(w.get());
  const QModelIndex library = tree->model()->index(0, 0);
  g->chosen = writeTree();
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && tree->model()->rowCount(library) == 2; }, 120000));
  DA catalogs{};
  ASSERT_EQ(dbListCatalogTokens(&catalogs, false), stOk);
  std::vector<uint32_t> ids;
  for (uint64_t i = 0; i < catalogs.count; ++i) ids.push_back(reinterpret_cast<const Token*>(catalogs.data)[i].id2);
  memFreeDA(&catalogs);
  ASSERT_EQ(ids.size(), 2u);

  importAnswer::path() = testenv::freshDir("exports") + "/editable.xml";
  importAnswer::templ() = xmlTemplateOwnData;
  testenv::writeFile(importAnswer::path(), "<?xml version=\"1.0\"?>\n<OrvistoExport items=\"1\"><Catalog ID=\"1\">"
                                            "<Item ID=\"2\"><name>beach.txt</name><comment>low tide</comment>"
                                            "</Item></Catalog></OrvistoExport>\n");
  QString prompt, opening, afterAll;
  bool shown = false;
  testui::clickWhenShown(QStringLiteral("Dialog184"), QStringLiteral("1"), [&](QWidget* d) {
    shown = true;
    prompt = d->findChild<QLabel*>(QStringLiteral("1221"))->text();
    auto* count = d->findChild<QLabel*>(QStringLiteral("1010"));
    opening = count->text();
    d->findChild<QPushButton*>(QStringLiteral("1306"))->click();
    afterAll = count->text();
    testui::pumpUntil([] { return false; }, 300);
    testui::saveScreenshot(d, "importCatalogSelection184");
  }, 120000);
  QAction* import = uiMenuFind(w->findChild<QMenu*>("menuFile"), cmdImport);
  ASSERT_NE(import, nullptr);
  import->trigger();
  ASSERT_TRUE(until([&] { return shown; }, 120000));
  EXPECT_EQ(prompt, QStringLiteral("Please select the catalogs you wish to apply this imported data to:"));
  EXPECT_EQ(opening, QStringLiteral("0 catalogs selected"));
  EXPECT_EQ(afterAll, QStringLiteral("2 catalogs selected"));
  const auto commentIn = [](uint32_t catId) {
    DA table{};
    if (dbCatItemTable(catId, &table) != stOk) return std::string();
    for (uint64_t i = 0; i < table.count; ++i) {
      const itemInfo& r = reinterpret_cast<const itemInfo*>(table.data)[i];
      if (dbTestUtf8(dbItemText(catId, r.itemId, 1)) == "beach.txt") return dbTestUtf8(dbItemText(catId, r.itemId, 2));
    }
    return std::string();
  };
  EXPECT_TRUE(until([&] { return commentIn(ids[0]) == "low tide" && commentIn(ids[1]) == "low tide"; }, 120000))
      << commentIn(ids[0]) << " / " << commentIn(ids[1]);
  setImportUiHooks(nullptr);
}

// File › New empty Disk and New empty Folder with the Library current make
// an empty catalog of each kind in it, which the tree shows; with an item
// current they do nothing.
TEST_F(shell, NewEmptyCatalogsFromTheFileMenu) {
  auto w = started();
  auto choose = [&](uint32_t command) {
    auto* file = w->findChild<QMenu*>("menuFile");
    emit file->aboutToShow();
    QAction* entry = uiMenuFind(file, command);
    ASSERT_NE(entry, nullptr) << command;
    entry->trigger();
  };
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  list->details()->setFocus();
  list->details()->setCurrentIndex(list->details()->model()->index(0, 0));
  choose(cmdNewEmptyDisk);
  testui::pumpUntil([] { return false; }, 300);
  ASSERT_EQ(dbCatCount(), 1u) << "nothing on an item";

  QTreeView* tree = treeOf(w.get());
  const QModelIndex library = tree->model()->index(0, 0);
  tree->setFocus();
  tree->setCurrentIndex(library);
  choose(cmdNewEmptyDisk);
  choose(cmdNewEmptyFolder);
  ASSERT_TRUE(until([] { return dbCatCount() == 3; }));
  std::vector<bool> folderKinds;
  for (const CatHeader* h : dbCatSnapshot()) {
    if (h->itemCount) continue;  // the scanned one
    folderKinds.push_back((h->flags & catFlagFolderCatalog) != 0);
    EXPECT_EQ(h->parentFolderId, 0u);
  }
  std::sort(folderKinds.begin(), folderKinds.end());
  EXPECT_EQ(folderKinds, (std::vector<bool>{false, true}));
  tree->expand(library);
  EXPECT_TRUE(until([&] { return tree->model()->rowCount(library) == 3; }));
}

// View › Dock Inspector floats the docked inspector in a window of its own
// and docks it again, its check mark following; Edit › Reconnect... points
// the current catalog at the folder the user picks and saves it, and does
// nothing with an item current or when the choice is cancelled.
TEST_F(shell, DockInspectorAndReconnectFromTheMenus) {
  ispInstall();
  ispRegisterPane();
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 1);
  auto w = started();
  w->resize(1100, 700);
  auto entry = [&](const char* menu, uint32_t command) {
    auto* m = w->findChild<QMenu*>(menu);
    emit m->aboutToShow();
    QAction* a = uiMenuFind(m, command);
    EXPECT_NE(a, nullptr) << command;
    return a;
  };
  entry("menuView", cmdShowInspector)->trigger();
  ASSERT_NE(ispWindowObject(), nullptr);
  EXPECT_FALSE(ispWindowObject()->isWindow());
  EXPECT_TRUE(entry("menuView", cmdDockInspector)->isChecked());
  entry("menuView", cmdDockInspector)->trigger();
  EXPECT_TRUE(ispWindowObject()->isWindow());
  EXPECT_EQ(optGetBool(prfInspectorIsDocked), 0);
  EXPECT_FALSE(entry("menuView", cmdDockInspector)->isChecked());
  entry("menuView", cmdDockInspector)->trigger();
  EXPECT_FALSE(ispWindowObject()->isWindow());
  EXPECT_EQ(optGetBool(prfInspectorIsDocked), 1);
  EXPECT_TRUE(entry("menuView", cmdDockInspector)->isChecked());

  const std::string folder = writeTree();
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(dbCatSnapshot().size(), 1u);
  const uint32_t catId = dbCatSnapshot().front()->catalogId;
  const std::string moved = testenv::freshDir("moved");
  auto startPath = [catId] {
    strBlock t = dbCatText(catId, ceStartPath);
    const std::string s = text(t);
    memFreeDA(&t);
    return s;
  };
  g->chosen = moved;
  {
    logCapture log(2);
    list->details()->setFocus();
    list->details()->setCurrentIndex(list->details()->model()->index(0, 0));
    entry("menuEdit", cmdReconnect)->trigger();
    EXPECT_FALSE(log.has("reconnecting catalog")) << "nothing with an item current";
  }
  QTreeView* tree = treeOf(w.get());
  tree->setFocus();
  const QModelIndex catalog = tree->model()->index(0, 0, tree->model()->index(0, 0));
  ASSERT_TRUE(catalog.isValid());
  tree->setCurrentIndex(catalog);
  wmActivateView(uint32_t(wmPaneViewId(paneCatalogTree)));  // as its focus does
  g->chosen.clear();
  entry("menuEdit", cmdReconnect)->trigger();
  EXPECT_EQ(startPath().find(std::filesystem::path(moved).filename().string()), std::string::npos) << "cancelled";
  g->chosen = moved;
  logCapture log(2);
  entry("menuEdit", cmdReconnect)->trigger();
  EXPECT_TRUE(log.has("reconnecting catalog to new path..."));
  EXPECT_NE(startPath().find(std::filesystem::path(moved).filename().string()), std::string::npos) << startPath();
}

}  // namespace

#include <QKeyEvent>

#include "app/mainCollections.h"
#include "prefs/optionIds.h"

namespace {

// In an album shown in the item list, "Remove from found items" chosen
// while the Delete key is held removes the row from the album only, as
// "Remove from album" does; the catalog keeps it.
TEST_F(shell, RemoveFromFoundItemsWithDeleteHeldInAnAlbumRemovesFromTheAlbum) {
  mainRegisterCollections();
  keyTrackerInstall();
  optSetBool(prfConfirmDeletion, 0);
  auto w = started();
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  list->details()->selectAll();
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  viewNotice n{};
  n.viewId = uint32_t(wmPaneViewId(paneItemList));
  ASSERT_EQ(tlvGetSelection(list->property(tokenListWidget::listIdProperty).toUInt(), &n.selection), stOk);
  n.command = cmdSaveAsNewAlbum;
  emit list->menuChosen(n);
  ASSERT_EQ(n.answer, 1);
  wmShowPane(paneCollections, true, true);
  const int64_t view = wmPaneViewId(paneCollections);
  ASSERT_GT(view, 0);
  QTreeView* collections = ttvRecordOf(uint32_t(view))->window;
  const QModelIndex albums = collections->model()->index(0, 0);
  collections->expand(albums);
  ASSERT_TRUE(until([&] { return collections->model()->rowCount(albums) == 1; }));
  collections->setCurrentIndex(collections->model()->index(0, 0, albums));
  ASSERT_TRUE(until([&] { return list->details()->model()->rowCount() == 2; })) << "the album's two rows";
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  list->details()->setCurrentIndex(list->details()->model()->index(0, 0));

  const uint64_t items = dbCatSnapshot().front()->itemCount;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(qApp, &press);
  ASSERT_TRUE(keyTrackerIsDown(Qt::Key_Delete));
  // The menus grey "Remove from found items" in an album: the command comes
  // as its key (Ctrl+Shift+R) hands it to the main window.
  ASSERT_EQ(mainOnCommand(cmdRemoveFoundItem), 1);
  QCoreApplication::sendEvent(qApp, &release);
  EXPECT_TRUE(until([&] { return list->details()->model()->rowCount() == 1; })) << "the row left the album";
  EXPECT_TRUE(g->boxes.empty());
  EXPECT_EQ(dbCatSnapshot().front()->itemCount, items) << "the catalog keeps its rows";
}

// The Item and View menus over a selected photo, as the user opens them
// (with ORVISTO_SCREENSHOTS=1 each as a picture): the photo's commands are
// offered with their keys; Show Preview opens the quick preview and, chosen
// again, closes it.
TEST_F(shell, TheItemAndViewMenusOverAPhotoAndShowPreviewTwice) {
  const std::string photos = corpusPhotoCopies();
  if (photos.empty()) GTEST_SKIP() << "no corpus";
  auto w = started();
  w->resize(1100, 700);
  w->show();
  auto* list = folderShown(w.get(), photos, 2);
  ASSERT_NE(list, nullptr);
  list->details()->setFocus();
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  list->details()->setCurrentIndex(rowNamed(list->details()->model(), "Canon_40D.jpg"));
  auto opened = [&](const char* name, const char* picture) {
    auto* m = w->findChild<QMenu*>(name);
    emit m->aboutToShow();
    m->popup(w->mapToGlobal(QPoint(name == std::string("menuItem") ? 90 : 130, 20)));
    testui::pumpUntil([] { return false; }, 150);
    testui::saveScreenshot(m, picture);
    m->hide();
    return m;
  };
  QMenu* item = opened("menuItem", "mainMenuItemOverAPhoto");
  QAction* preview = uiMenuFind(item, cmdQuickPreview);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isEnabled());
  EXPECT_TRUE(preview->text().contains("Preview"));
  ASSERT_NE(uiMenuFind(item, cmdRatingFirst + 3), nullptr) << "the Rating submenu";
  EXPECT_TRUE(uiMenuFind(item, cmdRatingFirst + 3)->isEnabled());
  EXPECT_TRUE(uiCommandAction(cmdRatingFirst + 3)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_3)));
  QMenu* view = opened("menuView", "mainMenuViewOverAPhoto");
  EXPECT_NE(uiMenuFind(view, cmdDockInspector), nullptr);
  // The list's view mode carries the mark, the other two none.
  const int32_t mode = tlvRecordOf(list->property(tokenListWidget::listIdProperty).toUInt())->viewMode;
  for (const auto& [command, shown] :
       {std::pair{cmdViewIcons, 1}, std::pair{cmdViewDetails, 2}, std::pair{cmdViewThumbnails, 4}})
    EXPECT_EQ(uiMenuFind(view, command)->isChecked(), mode == shown) << command << " " << mode;

  preview->trigger();
  ASSERT_TRUE(until([] { return dspQuickPreviewWindow() && dspQuickPreviewWindow()->isVisible(); }));
  emit item->aboutToShow();
  preview->trigger();
  EXPECT_TRUE(until([] { return !dspQuickPreviewWindow() || !dspQuickPreviewWindow()->isVisible(); }))
      << "chosen again it closes";
}

}  // namespace

#include <QTest>

#include "uiservices/keyTable.h"

namespace {

// The commands each get a handler in the main window's context that records
// its command and does nothing else (recordedCommands); false when one could
// not be registered.
std::vector<uint32_t>& recordedCommands() {
  static std::vector<uint32_t> reached;
  return reached;
}
bool recordInMainWindow(const std::set<uint32_t>& commands) {
  for (const uint32_t c : commands) actUnregister(actContext::mainWindow, c);
  bool all = true;
  for (const uint32_t c : commands)
    all = actRegister(actContext::mainWindow, {{c, 0, "recorder", [](uint32_t command, const actTarget&) -> uint8_t {
                                                 recordedCommands().push_back(command);
                                                 return 1;
                                               }}}) && all;
  return all;
}

// Every key of the accelerator table, in the form Linux gets it (Alt+Space
// as Ctrl+Shift+Space ...), clicked in the main window and in a floating tool
// window (the inspector in its own window), reaches its command's handler
// once: the shortcuts are the application's, wherever the focus is.
TEST_F(shell, EveryKeyOfTheTableReachesItsCommandFromTheMainWindowAndAToolWindow) {
  ispInstall();
  ispRegisterPane();
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 0);
  auto w = started();
  w->show();
  ASSERT_EQ(mainOnCommand(cmdShowInspector), 1);
  wmMovePane(paneInspector, slotOwnWindow, true);
  ispWindow* tool = ispWindowObject();
  ASSERT_NE(tool, nullptr);
  tool->show();
  ASSERT_TRUE(tool->isWindow());
  std::vector<uint32_t>& reached = recordedCommands();
  const accelTable* keys = accelTableById(126);
  ASSERT_NE(keys, nullptr);
  std::set<uint32_t> commands;
  for (size_t i = 0; i < keys->count; ++i) commands.insert(keys->entries[i].command);
  ASSERT_TRUE(recordInMainWindow(commands));
  for (QWidget* target : {static_cast<QWidget*>(w.get()), static_cast<QWidget*>(tool)}) {
    target->activateWindow();
    QApplication::setActiveWindow(target);
    target->setFocus();
    testui::pumpUntil([] { return false; }, 50);
    std::string wrong;
    for (size_t i = 0; i < keys->count; ++i) {
      const accelEntry& e = keys->entries[i];
      const QKeySequence key = uiLinuxKey(uiDesignedKey(e));
      ASSERT_FALSE(key.isEmpty()) << e.command;
      reached.clear();
      // Enabled, whatever the selection makes of it: a greyed command takes no key.
      uiCommandAction(e.command)->setEnabled(true);
      QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
      if (reached != std::vector<uint32_t>{e.command})
        wrong += "\n  " + key.toString().toStdString() + " for " + std::to_string(e.command) + ": reached " +
                 (reached.empty() ? std::string("nothing") : std::to_string(reached.front()));
    }
    EXPECT_TRUE(wrong.empty()) << (target == tool ? "in the tool window:" : "in the main window:") << wrong;
  }
}

}  // namespace

#include "app/mainWriteBack.h"

namespace {

// The keys over a catalog of corpus photos, as a user presses them: Ctrl+U
// updates the catalog (the update's line in the events log), Ctrl+A selects
// both photos in the list and Ctrl+2 writes the rating into both files,
// where exiftool reads it.
TEST_F(shell, CtrlUUpdatesAndCtrlAThenCtrl2RatesThePhotosInTheirFiles) {
  const std::string photos = corpusPhotoCopies();
  if (photos.empty()) GTEST_SKIP() << "no corpus";
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  mainRegisterWriteBack();  // as the program's entry does
  auto w = started();
  w->resize(1100, 700);
  w->show();
  auto* list = folderShown(w.get(), photos, 2);
  ASSERT_NE(list, nullptr);
  QTreeView* tree = treeOf(w.get());
  tree->setFocus();
  wmActivateView(uint32_t(wmPaneViewId(paneCatalogTree)));
  {
    logCapture log(2);
      QTest::keyClick(w.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(until([&] { return log.has("updated catalog"); }));
      EXPECT_TRUE(until([] { return scnRunningScans() == 0; }));
  }
  tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  ASSERT_TRUE(until([&] { return list->details()->model()->rowCount() == 2; }));
  list->details()->setFocus();
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  QTest::keyClick(list->details(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(until([&] { return list->details()->selectionModel()->selectedRows().size() == 2; }));
  QTest::keyClick(list->details(), Qt::Key_2, Qt::ControlModifier);
  // Into the files themselves ("Save IPTC/XMP in files" is on by default).
  ASSERT_EQ(optGetBool(prfSaveIPTCinFiles), 1);
  auto rating = [&](const char* name) {
    std::string out;
    testenv::run({"exiftool", "-s3", "-XMP:Rating", photos + "/" + name}, &out);
    return out;
  };
  for (const char* name : {"Canon_40D.jpg", "Nikon_COOLPIX_P1.jpg"})
    EXPECT_TRUE(until([&] { return rating(name).rfind("2", 0) == 0; })) << name << ": " << rating(name);

}

}  // namespace

namespace {

// What the list's handler of a command was handed.
struct listCall {
  uint32_t command = 0;
  actContext context = actContext::mainWindow;
  size_t selected = 0;
  uint32_t viewId = 0;
  Token parent{};
};
std::vector<listCall>& listCalls() {
  static std::vector<listCall> c;
  return c;
}

// The item commands of the menu bar that the lists' menus carry go to the
// list's own handler with the active list's selection, its container and
// its view id, as the list's menu would hand them; Ctrl+3 on two selected
// rows is the rating 3 there.
TEST_F(shell, TheItemCommandsOfTheMenuBarGoToTheActiveListWithItsSelection) {
  auto w = started();
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
  const uint32_t viewId = uint32_t(wmPaneViewId(paneItemList));
  list->details()->setFocus();
  wmActivateView(viewId);
  list->details()->selectAll();
  ASSERT_TRUE(until([&] { return list->details()->selectionModel()->selectedRows().size() == 2; }));
  const Token folder = wmPaneToken(0, viewId);
  ASSERT_TRUE(folder.kind);

  std::vector<uint32_t> routed;
  for (uint32_t c = cmdRatingFirst; c <= cmdRatingFirst + 5; ++c) routed.push_back(c);
  for (uint32_t c = amRotateRight; c <= amRotateLeft; ++c) routed.push_back(c);
  for (uint32_t c = amRotate180; c <= amResetRotation; ++c) routed.push_back(c);
  for (uint32_t c = cmdDeleteWithDuplicates; c <= cmdDeleteUniques; ++c) routed.push_back(c);
  for (uint32_t c : {uint32_t(cmdUpdateItemMetadata), uint32_t(cmdRepairFileMetadata), uint32_t(cmdWriteMetadataBack),
                     uint32_t(cmdShowInNewWindow)})
    routed.push_back(c);
  // The list's handlers of this test record what they were handed.
  for (const uint32_t c : routed) {
    actUnregister(actContext::list, c);
    ASSERT_TRUE(actRegister(actContext::list, {{c, 0, "recorder", [](uint32_t command, const actTarget& a) -> uint8_t {
                                                  listCalls().push_back({command, a.context,
                                                                         amSelectionOf(a).tokens.size(), a.viewId,
                                                                         a.parent});
                                                  return 1;
                                                }}}))
        << c;
  }
  std::string wrong;
  for (const uint32_t c : routed) {
    listCalls().clear();
    EXPECT_EQ(mainOnCommand(uint16_t(c)), 1) << c;
    const bool right = listCalls().size() == 1 && listCalls()[0].command == c &&
                       listCalls()[0].context == actContext::list && listCalls()[0].selected == 2 &&
                       listCalls()[0].viewId == viewId && tokenCompare(listCalls()[0].parent, folder) == 0;
    if (!right) wrong += " " + std::to_string(c);
  }
  EXPECT_TRUE(wrong.empty()) << "not handed to the list with its selection:" << wrong;

  // Ctrl+3 in the list, as a user presses it.
  listCalls().clear();
  uiCommandAction(cmdRatingFirst + 3)->setEnabled(true);
  QTest::keyClick(list->details(), Qt::Key_3, Qt::ControlModifier);
  ASSERT_EQ(listCalls().size(), 1u);
  EXPECT_EQ(listCalls()[0].command, uint32_t(cmdRatingFirst + 3));
  EXPECT_EQ(listCalls()[0].selected, 2u);

  // With the tree active the list's handler gets the tree's selection and no container.
  QTreeView* tree = treeOf(w.get());
  tree->setFocus();
  wmActivateView(uint32_t(wmPaneViewId(paneCatalogTree)));
  listCalls().clear();
  EXPECT_EQ(mainOnCommand(uint16_t(cmdRatingFirst + 1)), 1);
  ASSERT_EQ(listCalls().size(), 1u);
  EXPECT_EQ(listCalls()[0].selected, 1u);
  EXPECT_EQ(listCalls()[0].parent.kind, 0u);
}

}  // namespace

#include "frame/mainMenu/mainMenu.h"

namespace {

// The Window submenu lists the main window and the windows of their own;
// choosing the minimised inspector window brings back that window alone,
// and the main window's entry brings the main window to the front.
TEST_F(shell, AWindowMenuItemShowsItsWindowOnly) {
  ispInstall();
  ispRegisterPane();
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 0);
  auto w = started();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
  ASSERT_EQ(mainOnCommand(cmdShowInspector), 1);
  wmMovePane(paneInspector, slotOwnWindow, true);
  ispWindow* tool = ispWindowObject();
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(tool->isWindow());
  tool->show();
  tool->showMinimized();
  ASSERT_TRUE(until([&] { return tool->isMinimized(); }));
  const auto topLevels = [] {
    int n = 0;
    for (QWidget* t : QApplication::topLevelWidgets()) n += t->isVisible() && !qobject_cast<QMenu*>(t);
    return n;
  };
  const int before = topLevels();

  QMenu* window = dspWindowMenu();
  ASSERT_NE(window, nullptr);
  emit window->aboutToShow();
  QStringList texts;
  QAction* inspectorEntry = nullptr;
  QAction* mainEntry = nullptr;
  for (QAction* a : window->actions()) {
    if (a->isSeparator()) continue;
    texts << a->text();
    const uint32_t command = a->property("command").toUInt();
    if (command == cmdWindowMenuMain) mainEntry = a;
    else if (command > cmdWindowMenuMain && command <= cmdWindowMenuLast) inspectorEntry = a;
  }
  ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString() << ": the main window, the inspector, the reset";
  ASSERT_NE(inspectorEntry, nullptr);
  ASSERT_NE(mainEntry, nullptr);
  inspectorEntry->trigger();
  EXPECT_TRUE(until([&] { return !tool->isMinimized() && tool->isVisible(); }));
  EXPECT_EQ(topLevels(), before) << "no other window came or went";
  EXPECT_TRUE(w->isVisible());
  mainEntry->trigger();
  EXPECT_TRUE(until([&] { return QApplication::activeWindow() == w.get(); }));
  EXPECT_TRUE(tool->isVisible());
}

}  // namespace

namespace {

// Every entry of the menu bar, chosen through the action the bar shows for
// it (its popups built as they open), reaches the main window's handler of
// its command once.
TEST_F(shell, EveryEntryOfTheMenuBarReachesItsHandlerThroughItsAction) {
  amRegisterCommands();
  auto w = started();
  const menuResource* r = menuResourceById(menuMainMenu);
  ASSERT_NE(r, nullptr);
  std::set<uint32_t> commands;
  for (size_t i = 0; i < r->count; ++i) {
    const menuEntry& e = r->entries[i];
    if (e.kind == menuEntryKind::item && !placeholder(e.command) && actHandlerOf(e.command, actContext::mainWindow))
      commands.insert(e.command);
  }
  ASSERT_GT(commands.size(), 50u);
  std::vector<uint32_t>& reached = recordedCommands();
  ASSERT_TRUE(recordInMainWindow(commands));
  // The bar's popups and their submenus, opened as a user opens them.
  std::vector<QMenu*> menus;
  std::function<void(QMenu*)> open = [&](QMenu* m) {
    emit m->aboutToShow();
    menus.push_back(m);
    for (QAction* a : m->actions())
      if (a->menu()) open(a->menu());
  };
  for (QAction* a : w->menuBar()->actions())
    if (a->menu()) open(a->menu());
  std::string wrong;
  for (const uint32_t c : commands) {
    QAction* entry = nullptr;
    for (QMenu* m : menus)
      if ((entry = uiMenuFind(m, c))) break;
    if (!entry) {
      wrong += "\n  " + std::to_string(c) + ": not in the bar";
      continue;
    }
    reached.clear();
    entry->setEnabled(true);
    entry->trigger();
    if (reached != std::vector<uint32_t>{c})
      wrong += "\n  " + std::to_string(c) + " \"" + entry->text().toStdString() + "\": reached " +
               (reached.empty() ? std::string("nothing") : std::to_string(reached.front()));
  }
  EXPECT_TRUE(wrong.empty()) << wrong;
}

}  // namespace
