// The vocabulary tool windows as a user reaches them: the Edit menu's
// entries and their keys open and close the keywords, people and presets
// windows, which come back after a quit and a restart; their filters,
// staging areas, menus and the presets editor.
#include <QApplication>
#include <QFileDialog>
#include <algorithm>
#include <cstring>
#include <set>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "shell_test.h"
#include "generatorlink/writeback/writeBack.h"
#include "views/token/models/tokenRowModel.h"
#include "app/appMessages.h"
#include "inspector/ispIptcSections.h"
#include "findui/find/findWindows.h"
#include "vocabularies/annotations.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"
#include "vocabularies/vocabularyLists.h"
#include "vocabularies/window/annotationsWindow.h"
#include "vocabularies/window/keywordsWindow.h"
#include "vocabularies/window/peopleWindow.h"
#include "vocabularies/window/presetsWindow.h"
#include "vocabularies/window/toolPanelParts.h"
#include "vocabularies/window/toolWindowFrame.h"
#include "views/tlvSelection.h"
#include "views/token/tokenTreeWidget.h"
#include "vocabularies/xmpPresets.h"

namespace {

QWidget* shownTool(const char* name) { return testui::shownWindow(QString::fromLatin1(name)); }

// The token of the list's row of the name (kind 0 when there is none).
Token rowToken(QAbstractItemModel* rows, const QString& name) {
  Token t{};
  const QByteArray b = rows->data(rowNamed(rows, name), tokenRowModel::tokenRole).toByteArray();
  if (b.size() == int(sizeof t)) std::memcpy(&t, b.constData(), sizeof t);
  return t;
}

void triggerEdit(mainWindow* w, uint32_t command) {
  QAction* a = uiMenuFind(w->findChild<QMenu*>("menuEdit"), command);
  ASSERT_NE(a, nullptr) << command;
  a->trigger();
}

// The window with the menu popped up over it at the point, as one picture.
void shotWithMenu(QWidget* window, QMenu* menu, QPoint at, const std::string& name) {
  menu->popup(at);
  testui::pumpUntil([] { return false; }, 200);
  const QRect wr = window->frameGeometry();
  const QRect mr = menu->geometry();
  const QRect all = wr.united(mr);
  QPixmap shot(all.size());
  shot.fill(Qt::white);
  QPainter p(&shot);
  p.drawPixmap(wr.topLeft() - all.topLeft() + (window->geometry().topLeft() - wr.topLeft()), window->grab());
  p.drawPixmap(mr.topLeft() - all.topLeft(), menu->grab());
  p.end();
  QLabel board;
  board.setPixmap(shot);
  board.resize(shot.size());
  testui::saveScreenshot(&board, name);
  menu->close();
}

std::vector<std::string> s_opened;
void recordOpen(const QString& url) { s_opened.push_back(url.toStdString()); }

// Each Edit menu entry opens its window (found by its object name) and
// checks itself; the second click hides it; the keys reach them too.
TEST_F(shell, TheEditMenuAndItsKeysOpenTheToolWindows) {
  auto w = started();
  mainRegisterVocabularies();
  const struct {
    uint32_t command;
    const char* name;
    uint32_t openOption;
  } rows[] = {{40121, "OrvistoKeywordsWindow", prfKeywordsIsOpen},
              {40143, "OrvistoPeopleWindow", prfPeopleIsOpen},
              {40146, "OrvistoPresetsWindow", prfPresetsIsOpen}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    triggerEdit(w.get(), r.command);
    ASSERT_TRUE(until([&] { return shownTool(r.name) != nullptr; }));
    EXPECT_TRUE(uiCommandAction(r.command)->isChecked());
    EXPECT_EQ(optGetBool(r.openOption), 1);
    EXPECT_TRUE(shownTool(r.name)->windowFlags() & Qt::Tool);
    triggerEdit(w.get(), r.command);
    ASSERT_TRUE(until([&] { return shownTool(r.name) == nullptr; }));
    EXPECT_FALSE(uiCommandAction(r.command)->isChecked());
  }
  // Alt+K and Alt+P through the main window's keys, Alt+M by its command.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  QTest::keySequence(w.get(), QKeySequence(Qt::ALT | Qt::Key_K));
  EXPECT_TRUE(until([] { return shownTool("OrvistoKeywordsWindow") != nullptr; }));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  QTest::keySequence(w.get(), QKeySequence(Qt::ALT | Qt::Key_P));
  EXPECT_TRUE(until([] { return shownTool("OrvistoPeopleWindow") != nullptr; }));
  EXPECT_EQ(mainOnCommand(40146), 1);
  EXPECT_TRUE(until([] { return shownTool("OrvistoPresetsWindow") != nullptr; }));

  // The user's close: the open option cleared, the record gone, the command unchecked.
  shownTool("OrvistoPeopleWindow")->close();
  EXPECT_TRUE(until([] { return !wmPresent(wmGetWinInfo(0, panePeople, nullptr, 0, 0)); }));
  EXPECT_EQ(optGetBool(prfPeopleIsOpen), 0);
  EXPECT_FALSE(uiCommandAction(40143)->isChecked());
  mainShutdown();
}

TEST_F(shell, TheKeywordsWindowFiltersComposesAndIsRememberedAtTheQuit) {
  auto w = started();
  mainRegisterVocabularies();
  strBlock lines = strFromView(u"Places|Europe|Rome\nPlaces|Europe|Paris\nPlaces|Asia\nRome & Co\nAnimals");
  kwAdd(lines);
  memFreeDA(&lines);
  triggerEdit(w.get(), 40121);
  ASSERT_TRUE(until([] { return shownTool("OrvistoKeywordsWindow") != nullptr; }));
  QWidget* win = shownTool("OrvistoKeywordsWindow");
  keywordsPanel* panel = kwPanel();
  ASSERT_NE(panel, nullptr);
  auto* count = win->findChild<QLabel*>("1258");
  EXPECT_EQ(count->text().toStdString(), std::to_string(kwCount()) + " Keywords (local)");
  auto* trees = win->findChild<QStackedWidget*>();
  auto* tree = win->findChild<QTreeView*>("keywordTree");
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0, tree->model()->index(0, 0)))) << "fully expanded below 400";

  // A paste into the filter filters; emptying it brings the tree back.
  auto* filter = win->findChild<QLineEdit*>("1422");
  EXPECT_EQ(filter->placeholderText().toStdString(), "filter keywords...");
  QApplication::clipboard()->setText(QStringLiteral("rom"));
  filter->setFocus();
  filter->paste();
  EXPECT_TRUE(panel->filterActive());
  EXPECT_EQ(trees->currentIndex(), 1);
  auto* filtered = win->findChild<QTreeView*>("keywordFilterTree");
  EXPECT_EQ(filtered->model()->rowCount(), 2) << "Rome and Rome & Co";
  EXPECT_FALSE(win->findChild<QPushButton*>("1325")->isEnabled()) << "+ off while filtering";
  filter->clear();
  EXPECT_FALSE(panel->filterActive());
  EXPECT_TRUE(win->findChild<QPushButton*>("1325")->isEnabled());

  // The staging area: its cue is a placeholder, so an untouched area applies nothing.
  auto* staging = win->findChild<QPlainTextEdit*>("1392");
  EXPECT_EQ(staging->placeholderText().toStdString(), "stagingArea...");
  EXPECT_TRUE(staging->toPlainText().isEmpty());
  logCapture log;
  win->findChild<QToolButton*>("1393")->click();
  EXPECT_FALSE(log.has("kw: the staging area's keywords could not be applied"));
  // Ctrl+V of a list puts one keyword a line; a text without separators pastes as it is.
  QApplication::clipboard()->setText(QStringLiteral("a; b, c"));
  staging->setFocus();
  QTest::keyClick(staging, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(staging->toPlainText().toStdString(), "a\nb\nc");
  QApplication::clipboard()->setText(QStringLiteral(" d e"));
  QTest::keyClick(staging, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(staging->toPlainText().toStdString(), "a\nb\nc d e");
  staging->clear();
  // A double click with the target "Staging Area" appends the keyword.
  panel->onCommand(kwTargetStaging, Token{});
  DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  Token rome{}, co{};
  for (uint64_t i = 0; i < memCountDA(&all); ++i) {
    const Token t = tokenListAt(&all, i);
    strBlock s = kwTokenText(t, 1);
    if (strViewToUtf8(strView(s)) == "Rome") rome = t;
    if (strViewToUtf8(strView(s)) == "Rome & Co") co = t;
    memFreeDA(&s);
  }
  memFreeDA(&all);
  ASSERT_EQ(rome.kind, tokenKindKeyword);
  panel->onCommand(46140, rome);
  panel->onCommand(46140, co);
  EXPECT_EQ(staging->toPlainText().toStdString(), "Rome\nRome & Co");
  // The web entry percent-encodes the tag and opens only http(s).
  kwSetTagPageOpener(recordOpen);
  s_opened.clear();
  panel->onCommand(40138, co);
  ASSERT_EQ(s_opened.size(), 1u);
  EXPECT_EQ(s_opened[0], "https://www.instagram.com/explore/tags/Rome%26Co");
  kwSetTagPageOpener(nullptr);

  // The tools menu's first line (no list file loaded yet) and checks.
  QMenu* tools = panel->toolsMenu();
  EXPECT_EQ(uiMenuFind(tools, 47290)->text().toStdString(), "no keywords found.");
  EXPECT_FALSE(uiMenuFind(tools, 46307)->isChecked());
  delete tools;

  // The picture: the three-level tree, the placeholder, the apply drop-down open.
  staging->clear();
  win->resize(420, 560);
  testui::pumpUntil([] { return false; }, 100);
  auto* apply = win->findChild<QToolButton*>("1393");
  QMenu* drop = apply->menu();
  ASSERT_NE(drop, nullptr);
  shotWithMenu(win, drop, apply->mapToGlobal(QPoint(apply->width(), apply->height())) - QPoint(200, 0),
               "keywordsWindowWithApplyMenu");
  EXPECT_TRUE(uiMenuFind(drop, 46110) != nullptr);
  ASSERT_NE(uiMenuFind(drop, 46400), nullptr);
  EXPECT_TRUE(uiMenuFind(drop, 46400)->isEnabled()) << "finding the staging area's keywords";

  // Quit with the window open: the options the next start reads say so.
  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(optGetBool(prfKeywordsIsOpen), 1);
}

// A start whose options say the windows were open at the last exit opens them again.
TEST_F(shell, WindowsOpenAtTheLastExitComeBackAtTheStart) {
  optSetBool(prfKeywordsIsOpen, 1);
  optSetBool(prfPresetsIsOpen, 1);
  mainRegisterVocabularies();
  auto w = started();
  EXPECT_TRUE(until([] { return shownTool("OrvistoKeywordsWindow") && shownTool("OrvistoPresetsWindow"); }));
  EXPECT_EQ(shownTool("OrvistoPeopleWindow"), nullptr);
  EXPECT_TRUE(uiCommandAction(40121)->isChecked());
  mainShutdown();
}

TEST_F(shell, ThePeopleWindowListsFiltersAndOffersItsMenu) {
  auto w = started();
  mainRegisterVocabularies();
  strBlock names = strFromView(u"Anna\nJohann\nBen\nCleo");
  pplAdd(names);
  memFreeDA(&names);
  triggerEdit(w.get(), 40143);
  ASSERT_TRUE(until([] { return shownTool("OrvistoPeopleWindow") != nullptr; }));
  QWidget* win = shownTool("OrvistoPeopleWindow");
  auto* list = win->findChild<tokenListWidget*>("peopleList");
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  EXPECT_EQ(rows->rowCount(), 4);
  EXPECT_EQ(win->findChild<QLabel*>("1258")->text().toStdString(), "4 Persons (local)");
  auto* filter = win->findChild<QLineEdit*>("1419");
  QTest::keyClicks(filter, "NN");
  EXPECT_EQ(namesIn(rows), (QStringList{"Anna", "Johann"}));
  EXPECT_FALSE(win->findChild<QPushButton*>("1325")->isEnabled());
  peoplePanel* panel = pplPanel();
  // The IPTC people need option 433 and an item.
  EXPECT_EQ(panel->applyText(QStringLiteral("Anna"), pplCmdAddIptc), stFail);
  // The context menu of a person: no item selected, so the IPTC entries are grey.
  QMenu* menu = panel->contextMenu(Token{tokenKindPerson, 0, 0, 0, 0}, true);
  ASSERT_NE(uiMenuFind(menu, pplCmdAddIptc), nullptr);
  EXPECT_FALSE(uiMenuFind(menu, pplCmdAddIptc)->isEnabled());
  EXPECT_TRUE(uiMenuFind(menu, pplCmdAddStaging)->isEnabled());
  win->resize(420, 560);
  testui::pumpUntil([] { return false; }, 100);
  shotWithMenu(win, menu, list->mapToGlobal(QPoint(60, 30)), "peopleWindowFilteredWithMenu");
  delete menu;
  filter->clear();
  EXPECT_EQ(rows->rowCount(), 4);
  EXPECT_TRUE(win->findChild<QPushButton*>("1325")->isEnabled());
  mainShutdown();
}

TEST_F(shell, ThePresetsEditorSavesWhatItShowsAndThePresetsOutliveARestart) {
  auto w = started();
  mainRegisterVocabularies();
  optSetBool(prfStorePresetsLocally, 1);
  ASSERT_EQ(xppInitPresets(), stOk);  // the start's load, which the fixture's start leaves out
  triggerEdit(w.get(), 40146);
  ASSERT_TRUE(until([] { return shownTool("OrvistoPresetsWindow") != nullptr; }));
  QWidget* win = shownTool("OrvistoPresetsWindow");
  EXPECT_EQ(win->minimumSize(), win->maximumSize()) << "fixed size";
  presetsPanel* panel = xppPanel();
  ASSERT_NE(panel, nullptr);
  auto* save = win->findChild<QPushButton*>("1411");
  EXPECT_FALSE(save->isEnabled()) << "no preset: the editor is off";
  win->findChild<QPushButton*>("1412")->click();
  ASSERT_EQ(panel->currentPreset().kind, tokenKindPreset);
  EXPECT_TRUE(save->isEnabled());
  auto* caption = win->findChild<QPlainTextEdit*>("8366");
  caption->setPlainText(QStringLiteral("Harbour <at> dusk & co"));
  EXPECT_TRUE(win->findChild<QCheckBox*>("8366.check")->isChecked()) << "a value ticks its row";
  auto* keywords = win->findChild<QPlainTextEdit*>("8374");
  QApplication::clipboard()->setText(QStringLiteral("a; b, c"));
  keywords->setFocus();
  QTest::keyClick(keywords, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(keywords->toPlainText().toStdString(), "a\nb\nc");
  win->findChild<QComboBox*>("8919")->setCurrentIndex(4);
  // A ticked row without a value shows its label in red.
  win->findChild<QCheckBox*>("8392.check")->setChecked(true);
  EXPECT_TRUE(win->findChild<QLabel*>("8392.label")->property("marked").toBool());
  EXPECT_FALSE(win->findChild<QLabel*>("8366.label")->property("marked").toBool());
  EXPECT_TRUE(panel->editorChanged());
  // The keywords window's preset commands reach the keyword row.
  EXPECT_TRUE(toolPresetRowEnabled(2139));
  EXPECT_EQ(toolApplyToPresetRow(2139, QStringLiteral("Rome"), 0), stOk);
  EXPECT_EQ(keywords->toPlainText().toStdString(), "a\nb\nc\nRome") << "merged into the sorted lines";
  save->click();
  const std::string file = home_ + "/.local/share/Orvisto/XMPMetaDataPresets/New Preset.xmpPreset";
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string bytes = testenv::readFile(file);
  EXPECT_NE(bytes.find("<XMPPreset><xmpRating>4</xmpRating>\n<xmpKeywords>a\nb\nc\nRome</xmpKeywords>\n"
                       "<xmpCaption>Harbour &lt;at&gt; dusk &amp; co</xmpCaption>\n<xmpCity></xmpCity>\n</XMPPreset>\n"),
            std::string::npos)
      << bytes;
  EXPECT_FALSE(panel->editorChanged());
  EXPECT_EQ(win->findChild<QLabel*>("1025")->text().toStdString(), "1 Presets (local)");
  // The picture: the preset filled, its boxes ticked, the empty City in red,
  // and the tools menu opened with Shift (the storage items, "Store Presets
  // Locally" checked in local mode).
  QMenu* tools = panel->toolsMenu(true);
  ASSERT_NE(uiMenuFind(tools, 49007), nullptr);
  EXPECT_TRUE(uiMenuFind(tools, 49007)->isChecked());
  EXPECT_FALSE(uiMenuFind(tools, 49008)->isEnabled());
  testui::pumpUntil([] { return false; }, 100);
  shotWithMenu(win, tools, win->findChild<QToolButton*>("1229")->mapToGlobal(QPoint(0, 24)),
               "presetsWindowWithShiftTools");
  delete tools;
  // "None" and "Save" store an empty block: the editor and the file agree.
  win->findChild<QPushButton*>("1307")->click();
  save->click();
  EXPECT_NE(testenv::readFile(file).find("</program-id>\n<XMPPreset></XMPPreset>\n"), std::string::npos);
  caption->setPlainText(QStringLiteral("Harbour"));

  // Without Shift the menu has no storage items.
  QMenu* plain = panel->toolsMenu(false);
  EXPECT_EQ(uiMenuFind(plain, 49007), nullptr);
  delete plain;

  // The quit saves the pending edit; the next start's load lists the preset again.
  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_NE(testenv::readFile(file).find("<xmpCaption>Harbour</xmpCaption>"), std::string::npos);
  EXPECT_EQ(optGetBool(prfPresetsIsOpen), 1);
  ASSERT_EQ(xppInitPresets(), stOk);
  const std::vector<Token> presets = xppListTokens();
  ASSERT_EQ(presets.size(), 1u);
  strBlock n = xppTokenText(presets[0], 1);
  EXPECT_EQ(strViewToUtf8(strView(n)), "New Preset");
  memFreeDA(&n);
  xppFreePresets();
}

// A scan that saved a catalog asks for its attributes (32909): with the
// automatic options on, its keywords and people join the global lists on
// the user-interface thread; with them off only a forced call gathers.
TEST_F(shell, ACataloguedFolderGathersItsKeywordsAndPeopleWhenTheOptionsSaySo) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert) || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
  const std::string dir = testenv::freshDir("gathered");
  const std::string path = dir + "/rome.jpg";
  ASSERT_EQ(testenv::run({convert, "-size", "64x48", "gradient:red-blue", path}), 0);
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=Rome", "-IPTC:Keywords+=Paris",
                          "-XMP-iptcExt:PersonInImage=Anna", path}),
            0);
  auto w = started();
  mainRegisterVocabularies();
  optSetBool(prfKeywordsAutoAdd, 1);
  optSetBool(prfPeopleAutoAdd, 1);
  logCapture log(2);
  ASSERT_TRUE(catalogOf(w.get(), dir).isValid());
  ASSERT_TRUE(until([] { return kwCount() == 2 && pplCount() == 1; }));
  EXPECT_TRUE(log.has("msgPCA: 1 catalogs' attributes processed."));
  strBlock anna = strFromView(u"Anna");
  EXPECT_EQ(pplFindByName(anna).kind, tokenKindPerson);
  memFreeDA(&anna);

  // The lists emptied and the options off: only force gathers.
  kwSave(false);
  pplSave(false);
  optSetBool(prfKeywordsAutoAdd, 0);
  optSetBool(prfPeopleAutoAdd, 0);
  ASSERT_EQ(dbCatSnapshot().size(), 1u);
  DA list{};
  memInitDA(&list, sizeof(Token), 1, false);
  const Token catalog = dbCatToken(dbCatSnapshot()[0]->catalogId);
  memAppendDA(&list, &catalog);
  EXPECT_EQ(msgPCA(&list, false, true, false), stOk);
  EXPECT_EQ(kwCount(), 0u);
  EXPECT_EQ(msgPCA(&list, true, true, false), stOk);
  EXPECT_EQ(kwCount(), 2u);
  EXPECT_EQ(pplCount(), 1u);
  memFreeDA(&list);
  mainShutdown();
}

// A stored rectangle of 0, 0, 0, 0 opens at the window's origin with its
// minimum size; "Keep Keywords on top" sets its option and the window's place.
TEST_F(shell, AToolWindowOpensAtItsOriginAndKeepsOnTopByItsOption) {
  auto w = started();
  mainRegisterVocabularies();
  optSetRect(prfKeywordsDlgRect, optRect{0, 0, 0, 0});
  optSetRect(prfPresetsDlgRect, optRect{-5, -5, 10, 10});
  triggerEdit(w.get(), 40121);
  triggerEdit(w.get(), 40146);
  ASSERT_TRUE(until([] { return shownTool("OrvistoKeywordsWindow") && shownTool("OrvistoPresetsWindow"); }));
  EXPECT_EQ(shownTool("OrvistoKeywordsWindow")->geometry(), QRect(2, 2, 387, 542));
  EXPECT_EQ(shownTool("OrvistoPresetsWindow")->geometry(), QRect(66, 66, 687, 630));
  const optRect stored = optGetRect(prfKeywordsDlgRect);
  EXPECT_EQ(stored.left, 2);
  EXPECT_EQ(stored.right - stored.left, 387);
  kwPanel()->onCommand(kwCmdKeepOnTop, Token{});
  EXPECT_EQ(optGetBool(prfKeywordsKeepOnTop), 1);
  EXPECT_TRUE(shownTool("OrvistoKeywordsWindow")->windowFlags() & Qt::WindowStaysOnTopHint);
  QMenu* tools = kwPanel()->toolsMenu();
  EXPECT_TRUE(uiMenuFind(tools, kwCmdKeepOnTop)->isChecked());
  delete tools;
  kwPanel()->onCommand(kwCmdKeepOnTop, Token{});
  EXPECT_FALSE(shownTool("OrvistoKeywordsWindow")->windowFlags() & Qt::WindowStaysOnTopHint);
  mainShutdown();
}

// 399 keywords show fully expanded, 400 only the top level; a group dropped
// onto its own descendant is refused and both the list and the tree stay.
TEST_F(shell, TheKeywordTreeExpandsSmallListsAndRefusesADropOntoADescendant) {
  auto w = started();
  mainRegisterVocabularies();
  auto listOfSize = [](int n) {
    kwSave(false);
    std::u16string lines;
    for (int i = 0; i < n - 1; ++i) lines += u"Group|k" + QString::number(i).toStdU16String() + u"\n";
    strBlock b = strFromView(lines);
    kwAdd(b);
    memFreeDA(&b);
  };
  listOfSize(399);
  ASSERT_EQ(kwCount(), 399u);
  triggerEdit(w.get(), 40121);
  ASSERT_TRUE(until([] { return kwPanel() != nullptr; }));
  auto* tree = shownTool("OrvistoKeywordsWindow")->findChild<QTreeView*>("keywordTree");
  const QModelIndex root = tree->model()->index(0, 0);
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0, root)));
  listOfSize(401);
  ASSERT_EQ(kwCount(), 401u);
  kwRefillWindow(false);
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));
  EXPECT_FALSE(tree->isExpanded(tree->model()->index(0, 0, tree->model()->index(0, 0))));

  kwSave(false);
  strBlock b = strFromView(u"Places|Europe|Rome");
  kwAdd(b);
  memFreeDA(&b);
  kwRefillWindow(false);
  DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  Token places{}, rome{};
  for (uint64_t i = 0; i < memCountDA(&all); ++i) {
    const Token t = tokenListAt(&all, i);
    strBlock s = kwTokenText(t, 1);
    if (strViewToUtf8(strView(s)) == "Places") places = t;
    if (strViewToUtf8(strView(s)) == "Rome") rome = t;
    memFreeDA(&s);
  }
  memFreeDA(&all);
  ASSERT_EQ(places.kind, tokenKindKeyword);
  auto* widget = qobject_cast<tokenTreeWidget*>(tree);
  ASSERT_NE(widget, nullptr);
  const int before = tree->model()->rowCount(tree->model()->index(0, 0));
  viewNotice n{};
  n.viewId = kwPanel()->treeId();
  n.kind = vnDropToken;
  n.token = places;
  n.dropTarget = rome;
  emit widget->dropped(n);
  uint32_t parent = 0;
  EXPECT_EQ(tokenVocabularies().keywordParent(places.id3, &parent), stOk);
  EXPECT_EQ(parent, 0u) << "Places stays at the top";
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), before);
  // Rome dropped on the root moves to the top level, and the tree follows.
  n.token = rome;
  n.dropTarget = Token{tokenKindKeywordRoot, 0, 0, 0, 0};
  emit widget->dropped(n);
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), before + 1);
  mainShutdown();
}

// A preset's XMP record (field 91) written into a copy of a corpus photo
// through the write-back's record writer reads back in exiftool as the
// preset's values.
TEST_F(shell, APresetsRecordWrittenIntoAPhotoReadsBackInExiftool) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus or exiftool";
  auto w = started();
  mainRegisterVocabularies();
  optSetBool(prfAllowEditIPTC, 1);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  const Token item = rowToken(list->details()->model(), "Canon_40D.jpg");
  ASSERT_EQ(item.kind, tokenKindItem);

  strBlock name = strFromView(u"Holiday"), text = strFromView(
      u"<XMPPreset><xmpRating>4</xmpRating>\n<xmpKeywords>Paris\rRome</xmpKeywords>\n"
      u"<xmpCaption>Harbour &amp; boats</xmpCaption>\n<xmpCity>Genoa</xmpCity>\n</XMPPreset>\n");
  const Token preset = xppNew(name, text);
  memFreeDA(&name);
  memFreeDA(&text);
  strBlock record = xppTokenText(preset, xppFieldXmpRecord);
  EXPECT_EQ(strViewToUtf8(strView(record)).rfind("<IPTC><xmpRating>4</xmpRating>", 0), 0u);
  DA one{};
  memInitDA(&one, sizeof(Token), 1, false);
  memAppendDA(&one, &item);
  strSetTempMark(&record);
  ASSERT_EQ(amSetXMPxml(&one, record, 0, 1), stOk);
  memFreeDA(&one);
  std::string out;
  ASSERT_EQ(testenv::run({"exiftool", "-j", "-XMP-dc:Description", "-XMP-dc:Subject", "-XMP-photoshop:City",
                          "-XMP-xmp:Rating", folder + "/Canon_40D.jpg"},
                         &out),
            0);
  EXPECT_NE(out.find("\"Description\": \"Harbour & boats\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"City\": \"Genoa\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"Rating\": 4"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Paris\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"Rome\""), std::string::npos) << out;
  xppFreePresets();
  mainShutdown();
}

}  // namespace

namespace {

std::string annotationListFile() {
  strBlock p = ansListPath(false, nullptr);
  const std::string f = strToFileName(p);
  memFreeDA(&p);
  return f;
}
void writeAnnotationList(const std::string& file, std::initializer_list<const char*> names) {
  std::string body;
  for (const char* n : names) body += std::string("<name>") + n + "</name>\n";
  testenv::writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<annoationFieldNames>\n<ansCount>3</ansCount>\n" +
                               body + "</annoationFieldNames>\n");
}
QString toolsFirstLine() {
  QMenu* m = ansPanel()->toolsMenu();
  const QString t = uiMenuFind(m, ansCmdLoadedLine)->text();
  delete m;
  return t;
}

}  // namespace

// Alt+A opens the annotations window at its origin; it lists, filters on
// every change, adds and removes names; the quit writes them into the shared
// list file, and the next start reads them and opens the window again.
TEST_F(shell, TheAnnotationsWindowEditsTheFieldListAndTheQuitKeepsIt) {
  auto w = started();
  mainRegisterVocabularies();
  writeAnnotationList(annotationListFile(), {"Client", "Lines", "RELIEF"});
  ansClear();
  ASSERT_EQ(ansInit(nullptr), stOk);  // the start's load, which the fixture's start leaves out
  optSetRect(prfAnnotationsDlgRect, optRect{0, 0, 0, 0});
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  QTest::keySequence(w.get(), QKeySequence(Qt::ALT | Qt::Key_A));
  ASSERT_TRUE(until([] { return shownTool("OrvistoAnnotationsWindow") != nullptr; }));
  QWidget* win = shownTool("OrvistoAnnotationsWindow");
  EXPECT_TRUE(uiCommandAction(40151)->isChecked());
  EXPECT_EQ(win->geometry(), QRect(44, 44, 287, 368));
  EXPECT_EQ(win->minimumSize(), QSize(287, 368));
  auto* list = win->findChild<tokenListWidget*>("annotationsList");
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  EXPECT_EQ(namesIn(rows), (QStringList{"Client", "Lines", "RELIEF"})) << "the file's order";
  auto* count = win->findChild<QLabel*>("1258");
  EXPECT_EQ(count->text().toStdString(), "3 Annotations");
  EXPECT_EQ(toolsFirstLine().toStdString(), "3 annotations loaded.");

  // "+": a row "new Annotation" at the end, the list changed.
  win->findChild<QPushButton*>("1325")->click();
  EXPECT_EQ(rows->rowCount(), 4);
  EXPECT_EQ(rows->index(3, 0).data().toString().toStdString(), "new Annotation");
  EXPECT_EQ(count->text().toStdString(), "4 Annotations");
  EXPECT_EQ(toolsFirstLine().toStdString(), "4 annotations loaded. *");
  strBlock fresh = strFromView(u"new Annotation");
  const Token added = ansFindByName(fresh);
  memFreeDA(&fresh);
  strBlock renamed = strFromView(u"Project=X");
  EXPECT_EQ(tokenSetText(added, 1, renamed), stOk);
  memFreeDA(&renamed);

  // The filter: typed, erased, pasted.
  auto* filter = win->findChild<QLineEdit*>("1425");
  EXPECT_EQ(filter->placeholderText().toStdString(), "filter annotations...");
  QTest::keyClicks(filter, "li");
  EXPECT_EQ(namesIn(rows), (QStringList{"Client", "Lines", "RELIEF"}));
  QTest::keyClick(filter, Qt::Key_Backspace);
  QTest::keyClick(filter, Qt::Key_Backspace);
  EXPECT_EQ(rows->rowCount(), 4);
  QApplication::clipboard()->setText(QStringLiteral("ect"));
  filter->paste();
  EXPECT_EQ(namesIn(rows), (QStringList{"ProjectX"}));

  // The picture: the filter typed, the count, the tools menu open.
  win->resize(300, 400);
  testui::pumpUntil([] { return false; }, 100);
  QMenu* tools = ansPanel()->toolsMenu();
  EXPECT_FALSE(uiMenuFind(tools, ansCmdLoadedLine)->isEnabled());
  shotWithMenu(win, tools, win->findChild<QToolButton*>("1229")->mapToGlobal(QPoint(-150, 24)),
               "annotationsWindowFilteredWithTools");
  delete tools;
  win->findChild<QToolButton*>("1424")->click();
  EXPECT_EQ(rows->rowCount(), 4);

  // "-" on two rows: gone from the list, the file unchanged until a save.
  const std::string before = testenv::readFile(annotationListFile());
  list->details()->selectionModel()->select(rows->index(1, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
  list->details()->selectionModel()->select(rows->index(2, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
  win->findChild<QPushButton*>("1326")->click();
  EXPECT_EQ(namesIn(rows), (QStringList{"Client", "ProjectX"}));
  EXPECT_EQ(testenv::readFile(annotationListFile()), before);

  // The quit with the window open: the list written, the window back at the start.
  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(optGetBool(prfAnnotationsIsOpen), 1) << "opened again at the next start";
  ASSERT_EQ(ansInit(nullptr), stOk);
  DA back = ansListEntries(nullptr);
  QStringList names;
  for (uint64_t i = 0; i < memCountDA(&back); ++i) {
    strBlock n = ansTokenText(tokenListAt(&back, i), 1);
    names << QString::fromStdU16String(std::u16string(strView(n)));
    memFreeDA(&n);
  }
  memFreeDA(&back);
  EXPECT_EQ(names, (QStringList{"Client", "ProjectX"}));
  ansClear();
}

// A read-only list greys save, flush and gather and refuses editing; a list
// loaded from another file is written into the shared list file; flushing an
// unchanged list loses nothing; the inspector and the find rows see the names.
TEST_F(shell, TheAnnotationsToolsLoadFlushCloseAndAReadOnlyList) {
  auto w = started();
  mainRegisterVocabularies();
  const std::string shared = annotationListFile();
  writeAnnotationList(shared, {"Project", "Client"});
  ::chmod(shared.c_str(), 0444);
  ansClear();
  ASSERT_EQ(ansInit(nullptr), stOk);
  EXPECT_EQ(mainOnCommand(40151), 1);
  ASSERT_TRUE(until([] { return shownTool("OrvistoAnnotationsWindow") != nullptr; }));
  QWidget* win = shownTool("OrvistoAnnotationsWindow");
  EXPECT_FALSE(win->findChild<QPushButton*>("1325")->isEnabled());
  EXPECT_FALSE(win->findChild<QPushButton*>("1326")->isEnabled());
  QMenu* tools = ansPanel()->toolsMenu();
  for (uint32_t c : {ansCmdSave, ansCmdFlush, ansCmdGather}) EXPECT_FALSE(uiMenuFind(tools, c)->isEnabled()) << c;
  EXPECT_TRUE(uiMenuFind(tools, ansCmdLoad)->isEnabled());
  EXPECT_EQ(uiMenuFind(tools, ansCmdLoadedLine)->text().toStdString(), "2 annotations loaded. (Read-Only)");
  delete tools;
  EXPECT_TRUE(tokenIsReadOnly(Token{tokenKindAnnotation, 0, 0, 0, 0}));

  // The inspector's rows follow the list; the find rows offer its names.
  strList lines{};
  for (const char16_t* l : {u"project=X", u"Remark", u"note="}) strListAppend(&lines, strFromView(l), false);
  ansMatchList(&lines);
  QStringList matched;
  for (uint64_t i = 0; i < lines.count; ++i) {
    strBlock l = strListGet(lines, i);
    matched << QString::fromStdU16String(std::u16string(strView(l)));
    memFreeDA(&l);
  }
  strListFree(&lines);
  EXPECT_EQ(matched, (QStringList{"project=X", "Client=", "note="}));
  ASSERT_EQ(findRowUp().annotationFieldCount(), 2u);
  strBlock second = findRowUp().annotationFieldName(1);
  EXPECT_EQ(strViewToUtf8(strView(second)), "Client");
  memFreeDA(&second);
  ::chmod(shared.c_str(), 0644);

  // Load Annotations List... with a file outside the shared folder.
  ansClear();
  ASSERT_EQ(ansInit(nullptr), stOk);
  const std::string other = home_ + "/elsewhere.xml";
  writeAnnotationList(other, {"Owner", "Rights"});
  testui::clickWhenShown("chooseFile", "none", [&](QWidget* d) {
    static_cast<QFileDialog*>(d)->selectFile(QString::fromStdString(other));
    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
  });
  ansPanel()->runCommand(ansCmdLoad);
  auto* rows = win->findChild<tokenListWidget*>("annotationsList")->details()->model();
  EXPECT_EQ(namesIn(rows), (QStringList{"Owner", "Rights"}));
  EXPECT_TRUE(toolsFirstLine().endsWith(" *"));
  EXPECT_TRUE(win->findChild<QPushButton*>("1325")->isEnabled());

  // Flush on the list just saved: the window empties, the file keeps the names.
  ansPanel()->runCommand(ansCmdSave);
  EXPECT_NE(testenv::readFile(shared).find("<name>Owner</name>"), std::string::npos);
  ansPanel()->runCommand(ansCmdFlush);
  EXPECT_EQ(rows->rowCount(), 0);
  EXPECT_EQ(win->findChild<QLabel*>("1258")->text().toStdString(), "0 Annotations");
  // The user's close: 32797 with 32749 drops the record and clears the option.
  win->close();
  EXPECT_TRUE(until([] { return !wmPresent(wmGetWinInfo(0, paneAnnotations, nullptr, 0, 0)); }));
  EXPECT_EQ(optGetBool(prfAnnotationsIsOpen), 0);
  EXPECT_FALSE(uiCommandAction(40151)->isChecked());
  mainShutdown();
  EXPECT_NE(testenv::readFile(shared).find("<name>Rights</name>"), std::string::npos) << "the flush wrote nothing";
}

namespace {

// Answers the next file chooser with the path.
void answerChooser(const std::string& path) {
  testui::clickWhenShown("chooseFile", "none", [path](QWidget* d) {
    static_cast<QFileDialog*>(d)->selectFile(QString::fromStdString(path));
    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
  });
}

}  // namespace

// "Save ... List As..." writes the list into the chosen file in the form its
// ending names; "Load ... List..." takes a list from another file, which
// the quit then writes into the shared list file.
TEST_F(shell, TheKeywordsAndPeopleWindowsSaveAsAndLoadAChosenFile) {
  auto w = started();
  mainRegisterVocabularies();
  strBlock k = strFromView(u"Places|Rome\nAnimals");
  kwAdd(k);
  memFreeDA(&k);
  strBlock p = strFromView(u"Anna\nBen");
  pplAdd(p);
  memFreeDA(&p);
  triggerEdit(w.get(), 40121);
  triggerEdit(w.get(), 40143);
  ASSERT_TRUE(until([] { return kwPanel() && pplPanel(); }));
  const std::string dir = testenv::freshDir("lists");

  answerChooser(dir + "/mine.txt");
  kwPanel()->onCommand(kwCmdSaveAs, Token{});
  EXPECT_EQ(testenv::readFile(dir + "/mine.txt"), "Animals\r\nPlaces\r\n\tRome\r\n") << "the text list by its ending";
  answerChooser(dir + "/people.xml");
  pplPanel()->onCommand(pplCmdSaveAs, Token{});
  EXPECT_NE(testenv::readFile(dir + "/people.xml").find("<ppl>Anna</ppl>\n<ppl>Ben</ppl>"), std::string::npos);

  testenv::writeFile(dir + "/other.txt", "Birds\n\tOwl\n");
  answerChooser(dir + "/other.txt");
  kwPanel()->onCommand(kwCmdLoad, Token{});
  EXPECT_EQ(kwCount(), 2u);
  EXPECT_EQ(keywordStore().changed, 1) << "replaces the global list at the next save";
  testenv::writeFile(dir + "/others.xml", "<peopleList>\n<ppl>Cleo</ppl>\n</peopleList>\n");
  answerChooser(dir + "/others.xml");
  pplPanel()->onCommand(pplCmdLoad, Token{});
  EXPECT_EQ(namesIn(shownTool("OrvistoPeopleWindow")->findChild<tokenListWidget*>("peopleList")->details()->model()),
            (QStringList{"Cleo"}));

  mainShutdown();
  // Without a shared folder the global lists are the data folder's XML lists.
  uint8_t shared = 0;
  strBlock kwFile = kwListPath(true, true, &shared);
  strBlock pplFile = pplPaths(true, true, &shared);
  EXPECT_NE(testenv::readFile(strToFileName(kwFile)).find("<kwg1 name=\"Birds\">\n<kwd>Owl</kwd>"), std::string::npos);
  EXPECT_NE(testenv::readFile(strToFileName(pplFile)).find("<peopleCount>1</peopleCount>\n<ppl>Cleo</ppl>"),
            std::string::npos);
  memFreeDA(&kwFile);
  memFreeDA(&pplFile);
}

// The editor rows' context menu: the row's finds, the XMP record, the
// keyword row's own entries above the edit menu; the list's "Copy" is the
// copy submenu of the preset.
TEST_F(shell, ThePresetsEditorRowsMenuFindsByTheRowAndTheListCopiesThePreset) {
  auto w = started();
  mainRegisterVocabularies();
  optSetBool(prfStorePresetsLocally, 1);
  ASSERT_EQ(xppInitPresets(), stOk);
  triggerEdit(w.get(), 40146);
  ASSERT_TRUE(until([] { return xppPanel() != nullptr; }));
  presetsPanel* panel = xppPanel();
  QWidget* win = shownTool("OrvistoPresetsWindow");
  win->findChild<QPushButton*>("1412")->click();
  const Token preset = panel->currentPreset();
  ASSERT_EQ(preset.kind, tokenKindPreset);

  static std::vector<std::tuple<int16_t, int16_t, std::string>> finds;
  finds.clear();
  vocabularyFindHooks q{};
  q.findItems = [](int16_t a, int16_t o, const std::vector<std::u16string>& v) -> statusCode {
    finds.emplace_back(a, o, v.empty() ? "" : strViewToUtf8(v[0]));
    return stOk;
  };
  setVocabularyFindHooks(&q);
  QMenu* caption = panel->rowMenu(2000);
  ASSERT_NE(uiMenuFind(caption, xppCmdFindEmpty), nullptr);
  EXPECT_EQ(uiMenuFind(caption, xppCmdFindEmpty)->text().toStdString(), "Find Empty Caption");
  EXPECT_EQ(uiMenuFind(caption, xppCmdShowKeywords), nullptr) << "the keyword row's entries only there";
  ASSERT_NE(uiMenuFind(caption, 44104), nullptr) << "the edit menu below";
  delete caption;
  panel->runRowCommand(2000, xppCmdFindEmpty);
  panel->runRowCommand(2139, xppCmdFindNonEmpty);
  EXPECT_EQ(finds, (std::vector<std::tuple<int16_t, int16_t, std::string>>{{9, 1, "##"}, {9, 6, "@@"}}));

  auto* keywords = win->findChild<QPlainTextEdit*>("8374");
  QMenu* row = panel->rowMenu(2139);
  EXPECT_FALSE(uiMenuFind(row, xppCmdAddKeywords)->isEnabled()) << "an empty row";
  delete row;
  keywords->setPlainText(QStringLiteral("Harbour"));
  row = panel->rowMenu(2139);
  EXPECT_TRUE(uiMenuFind(row, xppCmdAddKeywords)->isEnabled());
  ASSERT_NE(uiMenuFind(row, 40138), nullptr);
  EXPECT_EQ(uiMenuFind(row, 40138)->text().toStdString(), "Find #Harbour on Instagram");
  delete row;
  panel->runRowCommand(2139, xppCmdAddKeywords);
  EXPECT_EQ(kwCount(), 1u) << "added to the global keyword list";
  // A paste into the keyword row through its menu gives one keyword a line.
  keywords->clear();
  QApplication::clipboard()->setText(QStringLiteral("a; b"));
  panel->runRowCommand(2139, 44104);
  EXPECT_EQ(keywords->toPlainText().toStdString(), "a\nb");
  // "Copy XMP record" of the row menu copies the editor's record.
  panel->runRowCommand(2139, xppCmdCopyXmpRecord);
  EXPECT_NE(QApplication::clipboard()->text().indexOf(QStringLiteral("<IPTC>")), -1);

  QMenu* list = panel->contextMenu(preset);
  QMenu* copy = win->findChild<QMenu*>("copyMenu");
  ASSERT_NE(copy, nullptr) << "the copy submenu of the preset";
  ASSERT_NE(uiMenuFind(copy, xppCmdCopyXmpRecord), nullptr);
  delete list;
  setVocabularyFindHooks(nullptr);
  mainShutdown();
}

// The staging areas' apply buttons over the item list's two selected photos,
// the inspector closed: "Add to IPTC Keywords" of Rome and "Set as IPTC
// People" of Anna go through the write-back and the real Fennick into both
// files, where exiftool reads them in the IPTC and the XMP records.
TEST_F(shell, TheApplyButtonsWriteKeywordsAndPeopleIntoTheSelectedPhotos) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus or exiftool";
  auto w = started();
  mainRegisterVocabularies();
  optSetBool(prfAllowEditIPTC, 1);
  optSetBool(prfSaveIPTCinFiles, 1);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(wmPaneShown(w.get(), paneInspector));
  const std::vector<std::string> files = {folder + "/Canon_40D.jpg", folder + "/Nikon_COOLPIX_P1.jpg"};
  auto read = [&](const std::string& file, std::vector<std::string> tags) {
    tags.insert(tags.begin(), {"exiftool", "-j"});
    tags.push_back(file);
    std::string out;
    EXPECT_EQ(testenv::run(tags, &out), 0) << file;
    return out;
  };
  for (const std::string& f : files)
    ASSERT_EQ(read(f, {"-XMP-iptcExt:PersonInImage"}).find("Anna"), std::string::npos) << f;

  // The action chosen in the apply button's drop-down, the staging area's
  // text applied by the button to the list's selection.
  const struct {
    uint32_t open;
    const char* window;
    uint32_t action;
    const char* text;
    const char* shot;
  } windows[] = {{40121, "OrvistoKeywordsWindow", kwCmdAddIptc, "Rome", "keywordsApplyMenuOverTwoPhotos"},
                 {40143, "OrvistoPeopleWindow", pplCmdSetIptc, "Anna", "peopleApplyMenuOverTwoPhotos"}};
  for (const auto& r : windows) {
    SCOPED_TRACE(r.window);
    list->details()->selectAll();
    wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
    triggerEdit(w.get(), r.open);
    ASSERT_TRUE(until([&] { return shownTool(r.window) != nullptr; }));
    QWidget* win = shownTool(r.window);
    win->findChild<QPlainTextEdit*>("1392")->setPlainText(QString::fromLatin1(r.text));
    auto* apply = win->findChild<QToolButton*>("1393");
    ASSERT_NE(apply, nullptr);
    QMenu* drop = apply->menu();
    win->resize(420, 560);
    shotWithMenu(win, drop, apply->mapToGlobal(QPoint(apply->width(), apply->height())) - QPoint(200, 0), r.shot);
    emit drop->aboutToShow();
    QAction* choice = uiMenuFind(drop, r.action);
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->isEnabled()) << "two writable JPEGs selected";
    emit drop->triggered(choice);
    apply->click();
  }
  // The generator writes the keywords into the XMP packet (the IPTC
  // record's keywords as dc:subject), the people as PersonInImage.
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const std::string keywords = read(f, {"-IPTC:Keywords", "-XMP-dc:Subject"});
    EXPECT_NE(keywords.find("\"Subject\": \"Rome\""), std::string::npos) << keywords;
    const std::string people = read(f, {"-XMP-iptcExt:PersonInImage"});
    EXPECT_NE(people.find("\"PersonInImage\": \"Anna\""), std::string::npos) << people;
  }
  // The catalog takes the lists the files now hold.
  const Token canon = rowToken(list->details()->model(), "Canon_40D.jpg");
  ASSERT_EQ(canon.kind, tokenKindItem);
  for (const auto& [field, want] : {std::pair{2139u, "Rome"}, {2135u, "Anna"}}) {
    strBlock v = tokenGetText(canon, field);
    EXPECT_EQ(strViewToUtf8(strView(v)), want) << field;
    memFreeDA(&v);
  }
  EXPECT_TRUE(g->boxes.empty()) << g->boxes.front();
  mainShutdown();
}

// While the inspector is shown, the item commands count what it shows: the
// people window's IPTC entries follow its XMP-capable items.
TEST_F(shell, TheToolWindowsItemCommandsTakeTheInspectorsSelectionWhileItIsShown) {
  auto w = started();
  mainRegisterVocabularies();
  EXPECT_EQ(toolCurrentSelection().count, 0u) << "no inspector shown, nothing selected";
  toolSelectionHooks h{};
  h.inspectorSelection = [](tlvSelection* out) {
    out->kinds = 4;
    out->writable = 3;
    out->xmpEditable = 2;
    out->tokens = {Token{tokenKindItem, 1, 1, 7, 0}};
    return true;
  };
  toolSetSelectionHooks(&h);
  const toolSelection s = toolCurrentSelection();
  EXPECT_EQ(s.editableCount, 3u);
  EXPECT_EQ(s.xmpCount, 2u);
  EXPECT_EQ(s.count, 3u);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].id3, 7u);
  h.inspectorSelection = [](tlvSelection* out) {
    out->kinds = 2;  // catalogs only: no objects to edit
    out->writable = 3;
    return true;
  };
  toolSetSelectionHooks(&h);
  EXPECT_EQ(toolCurrentSelection().editableCount, 0u);
  toolSetSelectionHooks(nullptr);
  mainShutdown();
}

namespace {
uint32_t s_heldKeys = 0;

// The presets list's row of the name selected, as a click would.
bool selectPreset(QWidget* win, const QString& name) {
  auto* list = win->findChild<tokenListWidget*>("presetsList");
  if (!list) return false;
  const QModelIndex row = rowNamed(list->details()->model(), name);
  if (row.isValid()) list->details()->setCurrentIndex(row);
  return row.isValid();
}
}  // namespace

// What the presets window keeps while the user moves on: a preset with a
// field the editor has no row for is shown read-only; a typed edit is saved
// before another preset is shown, and choosing the same one again keeps it
// in the editor; Refresh reads the folder again only with Shift (new ids);
// "Store Presets Locally" writes a pending edit into the folder the preset
// came from and then lists the other folder's presets.
TEST_F(shell, ThePresetsWindowSavesAPendingEditBeforeItShowsAnotherPresetOrFolder) {
  auto w = started();
  mainRegisterVocabularies();
  optSetBool(prfStorePresetsLocally, 1);
  strBlock localDir = xppGlbDbInfo(true, true), globalDir = xppGlbDbInfo(false, true);
  const std::string local = strViewToUtf8(strView(localDir)), global = strViewToUtf8(strView(globalDir));
  memFreeDA(&localDir);
  memFreeDA(&globalDir);
  ASSERT_FALSE(local.empty());
  ASSERT_FALSE(global.empty());
  testenv::writeFile(local + "Harbour.xmpPreset",
                     xppFileBytes(u"Harbour", u"<XMPPreset><xmpCaption>one</xmpCaption>\n</XMPPreset>\n", 0));
  testenv::writeFile(local + "Team.xmpPreset",
                     xppFileBytes(u"Team", u"<XMPPreset><xmpCaption>two</xmpCaption>\n<xmpPeople>Anna</xmpPeople>\n</XMPPreset>\n", 0));
  testenv::writeFile(global + "Shared.xmpPreset",
                     xppFileBytes(u"Shared", u"<XMPPreset><xmpCity>Rome</xmpCity>\n</XMPPreset>\n", 0));
  ASSERT_EQ(xppInitPresets(), stOk);
  uiServices ui = uiUp();
  ui.modifierKeys = [] { return s_heldKeys; };
  setUiServices(&ui);
  s_heldKeys = 0;

  triggerEdit(w.get(), 40146);
  ASSERT_TRUE(until([] { return xppPanel() != nullptr && shownTool("OrvistoPresetsWindow"); }));
  presetsPanel* panel = xppPanel();
  QWidget* win = shownTool("OrvistoPresetsWindow");
  auto* caption = win->findChild<QPlainTextEdit*>("8366");
  ASSERT_NE(caption, nullptr);
  xppEditorRow* keywordRow = panel->findRow(2139);
  ASSERT_NE(keywordRow, nullptr);
  EXPECT_EQ(keywordRow->value, win->findChild<QPlainTextEdit*>("8374")) << "the keyword row";
  EXPECT_EQ(panel->findRow(4242), nullptr);

  // Hidden fields: the values shown, nothing to edit or save.
  ASSERT_TRUE(selectPreset(win, QStringLiteral("Team")));
  EXPECT_EQ(caption->toPlainText().toStdString(), "two");
  EXPECT_FALSE(caption->isEnabled());
  for (const char* b : {"1325", "1306", "1307", "1411"})
    EXPECT_FALSE(win->findChild<QPushButton*>(b)->isEnabled()) << b;
  testui::saveScreenshot(win, "presetsWindowHiddenFieldsReadOnly");

  // A typed edit goes into its file before the next preset is shown.
  ASSERT_TRUE(selectPreset(win, QStringLiteral("Harbour")));
  EXPECT_TRUE(caption->isEnabled());
  const Token harbour = panel->currentPreset();
  caption->setPlainText(QStringLiteral("one, at dusk"));
  ASSERT_TRUE(selectPreset(win, QStringLiteral("Team")));
  EXPECT_NE(testenv::readFile(local + "Harbour.xmpPreset").find("<xmpCaption>one, at dusk</xmpCaption>"),
            std::string::npos);
  ASSERT_TRUE(selectPreset(win, QStringLiteral("Harbour")));
  caption->setPlainText(QStringLiteral("typed"));
  ASSERT_TRUE(selectPreset(win, QStringLiteral("Harbour")));
  EXPECT_EQ(caption->toPlainText().toStdString(), "typed") << "the same preset again changes nothing";
  EXPECT_EQ(tokenCompare(panel->currentPreset(), harbour), 0);

  // Refresh: without Shift the same presets (the pending edit saved), with it new ids.
  panel->onCommand(xppCmdRefresh, Token{});
  EXPECT_NE(testenv::readFile(local + "Harbour.xmpPreset").find("<xmpCaption>typed</xmpCaption>"), std::string::npos);
  std::vector<Token> before = xppListTokens();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(tokenCompare(before[0], harbour) == 0 || tokenCompare(before[1], harbour) == 0, true);
  s_heldKeys = uiKeyShift;
  panel->onCommand(xppCmdRefresh, Token{});
  s_heldKeys = 0;
  std::vector<Token> after = xppListTokens();
  ASSERT_EQ(after.size(), 2u);
  for (const Token& t : after) EXPECT_NE(tokenCompare(t, harbour), 0) << "read again: new ids";

  // The storage switch saves into the old folder, then lists the other one.
  ASSERT_TRUE(selectPreset(win, QStringLiteral("Harbour")));
  caption->setPlainText(QStringLiteral("last words"));
  panel->onCommand(xppCmdStoreLocally, Token{});
  EXPECT_NE(testenv::readFile(local + "Harbour.xmpPreset").find("<xmpCaption>last words</xmpCaption>"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(global + "Harbour.xmpPreset"));
  EXPECT_EQ(optGetBool(prfStorePresetsLocally), 0);
  EXPECT_EQ(listNames("OrvistoPresetsWindow", "presetsList"), QStringList{"Shared"});
  EXPECT_EQ(win->findChild<QLabel*>("1025")->text().toStdString(), "1 Presets");

  // "+" lists a new preset without a file; its save names the file, numbered
  // when the name is taken.
  for (const char* file : {"New Preset.xmpPreset", "New Preset1.xmpPreset"}) {
    win->findChild<QPushButton*>("1412")->click();
    EXPECT_FALSE(std::filesystem::exists(global + file)) << file;
    caption->setPlainText(QString::fromLatin1(file));
    win->findChild<QPushButton*>("1411")->click();
    EXPECT_NE(testenv::readFile(global + file).find(std::string("<xmpCaption>") + file), std::string::npos) << file;
  }
  EXPECT_EQ(listNames("OrvistoPresetsWindow", "presetsList"), (QStringList{"New Preset", "New Preset", "Shared"}));
  mainShutdown();
}

namespace {
// The texts of a tree below the index, depth first, two blanks a level.
void treeTexts(const QAbstractItemModel* m, const QModelIndex& parent, const std::string& indent,
               std::vector<std::string>* out) {
  for (int r = 0; r < m->rowCount(parent); ++r) {
    const QModelIndex i = m->index(r, 0, parent);
    out->push_back(indent + i.data().toString().toStdString());
    treeTexts(m, i, indent + "  ", out);
  }
}
std::string padded(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
}  // namespace

// The keyword tree shows the list's shape whatever its size: every keyword
// under its group, siblings in sorted order, below and above the size at
// which the tree sorts once after its fill; the filter tree holds at most
// 601 matches at its top level, sorted, and an emptied filter empties it.
TEST_F(shell, TheKeywordTreesShowTheListsShapeSortedAtAnySize) {
  auto w = started();
  mainRegisterVocabularies();
  triggerEdit(w.get(), 40121);
  ASSERT_TRUE(until([] { return kwPanel() != nullptr && shownTool("OrvistoKeywordsWindow"); }));
  QWidget* win = shownTool("OrvistoKeywordsWindow");
  auto* tree = win->findChild<QTreeView*>("keywordTree");
  auto* filterTree = win->findChild<QTreeView*>("keywordFilterTree");
  auto* filter = win->findChild<QLineEdit*>("1422");
  ASSERT_TRUE(tree && filterTree && filter);
  for (const int regions : {3, 40}) {
    SCOPED_TRACE(regions);
    kwSave(false);
    std::string lines = "Alone\n";
    std::vector<std::string> expected{"Alone", "Places"};
    for (int g = regions - 1; g >= 0; --g)
      for (int k = 29; k >= 0; --k) lines += "Places|Region " + padded(g) + "|Spot " + padded(k) + "\n";
    for (int g = 0; g < regions; ++g) {
      expected.push_back("  Region " + padded(g));
      for (int k = 0; k < 30; ++k) expected.push_back("    Spot " + padded(k));
    }
    strBlock b = strFromUtf8(lines);
    kwAdd(b);
    memFreeDA(&b);
    ASSERT_EQ(kwCount(), uint32_t(expected.size()));
    kwRefillWindow(false);
    const QModelIndex root = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(), 1) << "the keywords root alone at the top";
    std::vector<std::string> shown;
    treeTexts(tree->model(), root, "", &shown);
    EXPECT_EQ(shown, expected);
    if (regions == 3) testui::saveScreenshot(win, "keywordsWindowThreeLevels");

    filter->setText(QStringLiteral("spot"));
    std::vector<std::string> found;
    treeTexts(filterTree->model(), QModelIndex(), "", &found);
    EXPECT_EQ(found.size(), std::min<size_t>(size_t(regions) * 30, 601));
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    EXPECT_EQ(found.front(), "Spot 00") << "flat: no group above a match";
    filter->clear();
    EXPECT_EQ(filterTree->model()->rowCount(), 0);
  }

  // "-" as the key tracker reports the keys held: alone it deletes the
  // selected keyword, with Alt it refills the tree, with Alt and Shift it
  // reads the list again from its file (none here: an empty list).
  static uint32_t keys;
  uiServices ui = uiUp();
  ui.modifierKeys = [] { return keys; };
  setUiServices(&ui);
  auto* minus = win->findChild<QPushButton*>("1326");
  const uint32_t before = kwCount();
  tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  ASSERT_EQ(tree->currentIndex().data().toString().toStdString(), "Alone");
  keys = uiKeyAlt;
  minus->click();
  EXPECT_EQ(kwCount(), before);
  keys = 0;
  tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  minus->click();
  EXPECT_EQ(kwCount(), before - 1);
  EXPECT_EQ(tree->model()->index(0, 0, tree->model()->index(0, 0)).data().toString().toStdString(), "Places");
  keys = uiKeyAlt | uiKeyShift;
  minus->click();
  keys = 0;
  EXPECT_EQ(kwCount(), 0u);
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 0);
  mainShutdown();
}

// JPEGs whose user fields exiftool wrote, catalogued by the scan: the
// annotation gathering adds each field name once (names equal but for
// their case are one), and the annotations window's "Find items with this
// annotation" on Client finds the pictures that carry a Client field.
TEST_F(shell, TheAnnotationFieldsOfTaggedPicturesAreGatheredAndFindTheirPictures) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert) || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
  const std::string dir = testenv::freshDir("annotated");
  const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
      {"acme.jpg", {"-XMP-mediapro:UserFields=Client=Acme", "-XMP-mediapro:UserFields+=Project=X"}},
      {"other.jpg", {"-XMP-mediapro:UserFields=client=Other"}},
      {"plain.jpg", {"-XMP-dc:Title=Nothing of the kind"}},
  };
  for (const auto& [name, tags] : files) {
    const std::string path = dir + "/" + name;
    ASSERT_EQ(testenv::run({convert, "-size", "64x48", "gradient:red-blue", path}), 0);
    std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
    argv.insert(argv.end(), tags.begin(), tags.end());
    argv.push_back(path);
    ASSERT_EQ(testenv::run(argv), 0) << name;
  }
  mainStartFindWindows();
  mainRegisterFind();
  fndeRegisterHooks();
  auto w = started();
  mainRegisterVocabularies();
  ASSERT_TRUE(catalogOf(w.get(), dir).isValid());
  ASSERT_EQ(ansGather(true, nullptr, 0, true, false), stOk);
  std::vector<std::string> names;
  DA listed = ansListEntries(nullptr);
  for (uint64_t i = 0; i < memCountDA(&listed); ++i) {
    strBlock n = ansTokenText(tokenListAt(&listed, i), 1);
    names.push_back(strViewToUtf8(strView(n)));
    memFreeDA(&n);
  }
  memFreeDA(&listed);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Client", "Project"}));

  triggerEdit(w.get(), 40151);
  ASSERT_TRUE(until([] { return ansPanel() != nullptr; }));
  strBlock client = strFromView(u"Client");
  const Token field = ansFindByName(client);
  memFreeDA(&client);
  ASSERT_EQ(field.kind, tokenKindAnnotation);
  EXPECT_EQ(ansPanel()->runCommand(ansCmdFindItems, field), 1);
  // The find window takes the one row: the field Client, not empty.
  auto criterion = [] {
    for (uint32_t id : findWndIds()) {
      findWndLocked rec(id);
      if (!rec || memCountDA(&rec->preparedCriteria) != 1) continue;
      const auto* c = static_cast<const findCriterion*>(memAtDA(&rec->preparedCriteria, 0));
      return std::to_string(c->kind) + " " + std::to_string(c->op) + " " + strViewToUtf8(strView(c->value));
    }
    return std::string("no find");
  };
  ASSERT_TRUE(until([&] { return criterion() != "no find"; }, 120000));
  EXPECT_EQ(criterion(), "23 12 Client");
  // Its rows once the run ended: the pictures with the field, whatever its case.
  auto found = [] {
    std::set<std::string> out;
    for (uint32_t id : findWndIds()) {
      {
        findWndLocked rec(id);
        if (!rec || rec->running || !rec->runs.empty()) return std::set<std::string>{"running"};
      }
      DA rows = tlvCopyTokens(uint32_t(findWndListViewId(id)));
      for (uint64_t i = 0; i < memCountDA(&rows); ++i) {
        Token item{};
        const Token* t = static_cast<const Token*>(memAtDA(&rows, i));
        if (fndeGetHitRef(t->id2, t->id3, &item) != stOk) continue;
        strBlock n = tokenGetText(item, 1);
        out.insert(strViewToUtf8(strView(n)));
        memFreeDA(&n);
      }
      memFreeDA(&rows);
    }
    return out;
  };
  EXPECT_TRUE(until([&] { return found().size() == 2 && !found().count("running"); }, 120000));
  EXPECT_EQ(found(), (std::set<std::string>{"acme.jpg", "other.jpg"}));
  endFinds(w);
}
