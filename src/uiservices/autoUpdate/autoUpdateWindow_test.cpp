/*
 * Drives the real auto-update window through its controls, menus, drops and list events, and
 * checks the rows, the stored options and the auto-update list behind them. The fixture adds the
 * key tracker, the window records and the window hooks to a set of test catalogs, of which the
 * tests use a_, b_ and c_. The answers a user would give in a chooser are set beforehand in rec(),
 * which also records the updates, message boxes and searches asked for. Key events are sent by
 * hand, because several commands depend on the modifiers held. A window has to be closed and its
 * deferred deletion carried out before the next one is opened.
 */
#include "uiservices/autoUpdate/autoUpdateWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/appEvents.h"
#include "database/dbCatHeader.h"
#include "database/dbTokenValues.h"
#include "prefs/optionsDefaults.h"
#include "qtAnswers.h"
#include "system/debug.h"
#include "uiservices/autoUpdate/autoUpdateDialog.h"
#include "uiservices/autoUpdate/aupdFixture_test.h"
#include "uiservices/keyTracker.h"
#include "uiservices/menus.h"
#include "uiservices/progress.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/models/tokenViewTexts.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

// Tokens compared whole, all 18 bytes.
bool operator==(const Token& a, const Token& b) { return std::memcmp(&a, &b, sizeof(Token)) == 0; }

namespace {

using aupdtest::rec;

// A modifier key pressed or released as the X server reports it (62: the
// right Shift key).
void key(QWidget* w, QEvent::Type type, int k, Qt::KeyboardModifiers held, uint32_t scanCode) {
  // X reports the modifiers as they were before the event, so callers pass NoModifier when Shift
  // goes down and ShiftModifier when it comes up.
  QKeyEvent e(type, k, held, scanCode, 0, 0);
  QApplication::sendEvent(w, &e);
}

// A command of the list's context menu, as the list hands it to the window
// (its notice); the window's answer.
uint8_t choose(autoUpdateDialog* w, viewNotice& n) {
  // Emits the list widget's own signal instead of calling the dialog, so the connection between
  // the two is tested as well. The answer is read from the same notice, which the handler fills
  // in.
  emit tlvRecordOf(w->listId())->window->menuChosen(n);
  return n.answer;
}

// Fixture with at most one window open at a time. Its helpers look the window up anew through
// dspAupdWindow, so they go on working after a test closes one window and opens another; rows and
// cell need an open window, control answers null without one.
class AutoUpdateWindow : public aupdtest::Catalogs {
 protected:
  void SetUp() override {
    aupdtest::Catalogs::SetUp();
    logAupdClose();
    keyTrackerInstall();
    // The tracker's state outlives a test, so it is emptied on both sides; a modifier left held
    // would make the next window open with its defaults.
    keyTrackerClear();
    dspWndRecInit();
    aupdInstallWindow();
  }
  void TearDown() override {
    // The window goes first, while the catalogs and the list it shows are still there; the hooks
    // are taken out after it and the base fixture ends last.
    closeWindow();
    keyTrackerClear();
    aupdSetWindowHooks(nullptr);
    logAupdClose();
    aupdtest::Catalogs::TearDown();
  }
  // The window closed as at shutdown, and gone.
  static void closeWindow() {
    // Without a window this answers 22002 and changes nothing, so tests that have already closed
    // theirs can still pass through here.
    dspAupdClose(nullptr, true);
    QApplication::processEvents();
    // processEvents does not carry out deferred deletions, so they are sent explicitly; otherwise
    // the old dialog could live on beside the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  autoUpdateDialog* open() {
    EXPECT_EQ(dspAupdOpen(false), stOk);
    return dspAupdWindow();
  }
  template <typename T>
  T* control(uint32_t id) {
    autoUpdateDialog* w = dspAupdWindow();
    // The dialog's controls have their decimal ids as object names. A control of another type than
    // T is not found and gives null.
    return w ? w->findChild<T*>(QString::number(id)) : nullptr;
  }
  std::vector<Token> rows() {
    // The copied token array belongs to the caller, hence the memFreeDA once the tokens are in the
    // vector.
    DA d = tlvCopyTokens(dspAupdWindow()->listId());
    std::vector<Token> out = aupdtest::tokensOf(&d);
    memFreeDA(&d);
    return out;
  }
  // The text of a row's cell under the column of the field.
  QString cell(const Token& t, uint32_t field) {
    tlvRecord* r = tlvRecordOf(dspAupdWindow()->listId());
    const int64_t row = r->rows->findRow(t);
    const std::vector<columnEntry>& cols = r->rows->columns();
    // The column is searched by its field id, since its position depends on the stored columns.
    // The text for a missing column differs from an empty cell, so a failure tells the two apart.
    for (size_t c = 0; c < cols.size(); ++c)
      if (cols[c].fieldId == field) return r->rows->data(r->rows->index(int(row), int(c))).toString();
    return QStringLiteral("<no column>");
  }
};

TEST_F(AutoUpdateWindow, PlusAddsTheChosenCatalogsAsSelectedRows) {
  list({cat(c_)});
  autoUpdateDialog* w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Catalog AutoUpdate"));
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_FALSE(control<QPushButton>(aupdCtlUpdateNow)->isEnabled());
  // Stands for the user's choice in the catalog chooser that "+" opens. With c_ listed already,
  // the rows go from one to three and the selection becomes the two new ones.
  rec().choose = {cat(a_), cat(b_)};
  control<QPushButton>(aupdCtlAdd)->click();
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(w->selection(), (std::vector<Token>{cat(a_), cat(b_)}));
  // The catalog choice offered what the list did not hold yet.
  for (const Token& t : rec().offered) EXPECT_FALSE(t.kind == tokenKindCatalog && t.id2 == c_);
  EXPECT_TRUE(control<QPushButton>(aupdCtlUpdateNow)->isEnabled());
  EXPECT_TRUE(control<QTimeEdit>(aupdCtlTime)->isEnabled());
  // "-" takes them off again.
  control<QPushButton>(aupdCtlRemove)->click();
  EXPECT_EQ(rows(), (std::vector<Token>{cat(c_)}));
  EXPECT_EQ(listed(), (std::vector<Token>{cat(c_)}));
}

TEST_F(AutoUpdateWindow, TimeAndIntervalGoIntoTheSelectedRows) {
  list(all());
  // Times are minutes after midnight: 600 is 10:00 and 700 is 11:40, so selecting both rows gives
  // the picker two different values.
  aupdSetTimes(cat(a_), 600, 0, -1);
  aupdSetTimes(cat(b_), 700, 0, -1);
  autoUpdateDialog* w = open();
  w->selectTokens({cat(a_), cat(b_)});
  auto* time = control<QTimeEdit>(aupdCtlTime);
  auto* interval = control<QComboBox>(aupdCtlInterval);
  // Differing times: the picker shows none.
  EXPECT_EQ(time->text(), QStringLiteral("--:--"));
  // Choosing an interval leaves their differing times alone.
  const int twoHours = interval->findData(2);
  interval->setCurrentIndex(twoHours);
  // QComboBox emits activated only when the user chooses an entry, not for setCurrentIndex, so the
  // choice is completed by hand.
  emit interval->activated(twoHours);
  EXPECT_EQ(aupdGetTime(cat(a_), aupdTimeValue), 600u);
  EXPECT_EQ(aupdGetTime(cat(b_), aupdTimeValue), 700u);
  // Setting one time now replaces both differing ones: 21 * 60 + 15 = 1275 minutes in each row,
  // while the interval code 2 chosen before stays.
  time->setTime(QTime(21, 15));
  for (const Token& t : {cat(a_), cat(b_)}) {
    EXPECT_EQ(aupdGetTime(t, aupdTimeValue), 21u * 60 + 15);
    EXPECT_EQ(aupdGetMode(t), 2);
    autoUpdateEntry e;
    ASSERT_TRUE(aupdEntryOf(t, &e));
    // The stored next start has to agree with one worked out afresh from the entry, and the cell
    // has to show it, which proves that the row was repainted after the change.
    EXPECT_EQ(aupdNextDue(t), aupdNextDueAt(e, aupdNow(), dbTokenValue(t, 118)));
    EXPECT_EQ(cell(t, aupdFieldNextDue), viewTokenText(t, aupdFieldNextDue, 0));
    EXPECT_FALSE(cell(t, aupdFieldNextDue).isEmpty());
  }
  EXPECT_EQ(aupdGetTime(cat(c_), aupdTimeValue), 600u);  // an hour after 9:00, as added
  EXPECT_EQ(time->text(), QStringLiteral("21:15"));

  // A weekday disables the day boxes; one of them always stays on.
  w->selectTokens({cat(c_)});
  auto* weekdays = control<QCheckBox>(aupdCtlWeekdays);
  auto* weekends = control<QCheckBox>(aupdCtlWeekends);
  ASSERT_TRUE(weekdays->isEnabled());
  // Both boxes start checked. This click leaves just the weekends; the next one would leave
  // neither, so the weekdays come back on and the flags end as weekday 1, weekend 0.
  weekdays->click();
  EXPECT_FALSE(weekdays->isChecked());
  weekends->click();
  EXPECT_TRUE(weekdays->isChecked());
  EXPECT_EQ(aupdGetFlag(cat(c_), aupdFlagWeekday), 1u);
  EXPECT_EQ(aupdGetFlag(cat(c_), aupdFlagWeekend), 0u);
  const int sunday = interval->findData(10);
  interval->setCurrentIndex(sunday);
  emit interval->activated(sunday);
  EXPECT_FALSE(weekdays->isEnabled());
  EXPECT_FALSE(weekends->isEnabled());
  EXPECT_EQ(aupdGetMode(cat(c_)), 10);
}

TEST_F(AutoUpdateWindow, DropsAddCatalogsOnceAndAlbumsNothing) {
  list({cat(c_)});
  autoUpdateDialog* w = open();
  viewNotice folder{};
  folder.kind = vnDropToken;
  // The folder brings two catalogs besides the listed c_, which makes three rows, and the two new
  // ones become the selection.
  folder.token = Token{tokenKindCatFolder, trips_, tokenNoId, tokenNoId, 0};
  w->listDropped(folder);
  EXPECT_EQ(folder.answer, 0);
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(w->selection().size(), 2u);
  viewNotice album{};
  album.kind = vnDropToken;
  album.token = Token{tokenKindAlbum, 1, 4, tokenNoId, 0};
  w->listDropped(album);
  // 255 refuses the drop, while 0 above accepts it. An album holds no catalog to list, so the rows
  // stay as they are.
  EXPECT_EQ(album.answer, 255);
  viewNotice again{};
  again.kind = vnDropTokenList;
  // Both tokens are listed already, so neither the rows nor the list may grow beyond three.
  again.tokens = {cat(a_), cat(c_)};
  w->listDropped(again);
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(listed().size(), 3u);
}

TEST_F(AutoUpdateWindow, TheWindowIsPlacedFromItsStoredRectangleAndOpensOnce) {
  optSetRect(prfAutoUpdateDlgRect, optRect{100, 60, 400, 260});  // 300 x 200
  autoUpdateDialog* w = open();
  EXPECT_EQ(w->geometry().topLeft(), QPoint(100, 60));
  // Width and height are both below the minimum here: the position is still used and the size is
  // raised to the minimum.
  EXPECT_EQ(w->size(), QSize(aupdMinWidth, aupdMinHeight));
  EXPECT_EQ(optGetBool(prfAutoUpdateIsOpen), 1);
  const uint32_t id = autoUpdateWindowId();
  EXPECT_NE(id, 0u);
  // A second opening only shows the window there is: the record id stays the same and a single
  // top-level widget bears the dialog's name.
  EXPECT_EQ(dspAupdOpen(false), stOk);
  EXPECT_EQ(autoUpdateWindowId(), id);
  int windows = 0;
  for (QWidget* t : QApplication::topLevelWidgets()) windows += t->objectName() == QStringLiteral("Dialog189");
  EXPECT_EQ(windows, 1);
  // It cannot be made smaller than its minimum.
  w->resize(300, 300);
  EXPECT_EQ(w->size(), QSize(aupdMinWidth, aupdMinHeight));
  closeWindow();

  // One side below the minimum: the stored rectangle is ignored.
  optSetRect(prfAutoUpdateDlgRect, optRect{100, 60, 400, 760});  // 300 x 700
  // 300 is too narrow but 700 is high enough; with just one side too small the position is dropped
  // too, unlike in the case above.
  w = open();
  EXPECT_NE(w->geometry().topLeft(), QPoint(100, 60));
  closeWindow();

  // Shift held while it opens: the default columns and no stored rectangle.
  DA narrow{};
  optDefaultColumns(&narrow, 5);
  // Cut to one column so that the stored set can be told from the seven default columns: the plain
  // opening has to show one, the opening with Shift seven.
  memTruncateDA(&narrow, 1);
  optSetList(prfLvColsAupd, narrow);
  memFreeDA(&narrow);
  optSetRect(prfAutoUpdateDlgRect, optRect{100, 60, 700, 760});
  w = open();
  EXPECT_EQ(tlvRecordOf(w->listId())->rows->columns().size(), 1u);
  // Closing writes the window's columns back, so the single column is still the stored one when
  // the window is opened with Shift.
  closeWindow();
  QWidget probe;
  // The probe is never shown; it just gives the key events a receiver, from which the key tracker
  // learns that Shift is down.
  key(&probe, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 50);
  w = open();
  // The modifiers are read while the window opens, so the key may come up as soon as open has
  // returned.
  key(&probe, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, 50);
  EXPECT_EQ(tlvRecordOf(w->listId())->rows->columns().size(), 7u);
  EXPECT_NE(w->geometry().topLeft(), QPoint(100, 60));
}

TEST_F(AutoUpdateWindow, ProgramEventsReachTheRows) {
  list(all());
  autoUpdateDialog* w = open();
  ASSERT_EQ(rows().size(), 3u);
  // A catalog deleted elsewhere leaves the rows and the list.
  const Token gone = cat(b_);
  aupdObjectRemoved(&gone);
  EXPECT_EQ(rows(), (std::vector<Token>{cat(a_), cat(c_)}));
  EXPECT_EQ(listed(), (std::vector<Token>{cat(a_), cat(c_)}));
  // A changed catalog's row is repainted, also from another thread.
  const Token changed = cat(a_);
  // Off the user-interface thread the hook queues its work. The join makes sure it has been queued
  // before processEvents runs it.
  std::thread([&] { aupdObjectChanged(changed); }).join();
  QApplication::processEvents();
  // A new log line: the edit shows the whole log, at its end.
  logAupdLine(strFromView(u"Photos was completed successfully in 3 seconds.", true), false);
  // Called on the user-interface thread, so the log is reloaded before this returns and no events
  // need processing.
  aupdListChanged(&changed);
  auto* log = control<QPlainTextEdit>(aupdCtlLog);
  EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("completed successfully")));
  EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
  // The catalog folder reloaded: the rows go and the list is saved first.
  strBlock path{};
  aupdListPath(&path);
  const std::string file = strToFileName(path);
  memFreeDA(&path);
  // The list file is removed first, so finding it again after the reload proves that the list was
  // written before its rows were cleared.
  std::filesystem::remove(file);
  aupdDatabaseReloaded();
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(std::filesystem::exists(file));
  // Just the rows go; the window itself stays open through a reload.
  EXPECT_TRUE(w->isVisible());
}

TEST_F(AutoUpdateWindow, CloseForgetsTheWindowAndShutdownKeepsItOpenForTheNextRun) {
  autoUpdateDialog* w = open();
  w->move(150, 120);
  // The user's way of closing: it sets the "is open" option to 0, in contrast to dspAupdClose
  // below, which leaves it at 1.
  control<QPushButton>(aupdCtlClose)->click();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(optGetBool(prfAutoUpdateIsOpen), 0);
  EXPECT_EQ(autoUpdateWindowId(), 0u);
  EXPECT_EQ(dspAupdWindow(), nullptr);
  EXPECT_EQ(dspAupdShow(true), 22002);
  const optRect r = optGetRect(prfAutoUpdateDlgRect);
  // The rectangle was stored on the way out; its width is right minus left, the minimum the window
  // opened with.
  EXPECT_EQ(r.right - r.left, aupdMinWidth);

  // Opening sets the option back to 1, which the closing as at shutdown then has to leave alone.
  open();
  EXPECT_EQ(dspAupdShow(false), stOk);
  EXPECT_EQ(dspAupdShow(true), stOk);
  EXPECT_EQ(dspAupdSaveRect(), stOk);
  EXPECT_EQ(dspAupdClose(nullptr, true), stOk);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(optGetBool(prfAutoUpdateIsOpen), 1);
  EXPECT_EQ(dspAupdWindow(), nullptr);
  // The first close has cleared the window pointer, so a second one finds no window and answers
  // 22002.
  EXPECT_EQ(dspAupdClose(nullptr, true), 22002);
}

TEST_F(AutoUpdateWindow, TheSwitchAndAnotherInstanceEnableTheControls) {
  list(all());
  optSetBool(prfDoAutoUpdate, 0);
  autoUpdateDialog* w = open();
  // A row is selected on purpose: the time stays disabled because of the switch alone, and becomes
  // enabled once the box is clicked.
  w->selectTokens({cat(a_)});
  for (uint32_t id : {aupdCtlAdd, aupdCtlRemove, aupdCtlWeekdays, aupdCtlWeekends})
    EXPECT_FALSE(w->findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
  EXPECT_FALSE(control<QTimeEdit>(aupdCtlTime)->isEnabled());
  control<QCheckBox>(aupdCtlEnable)->click();
  EXPECT_EQ(optGetBool(prfDoAutoUpdate), 1);
  for (uint32_t id : {aupdCtlAdd, aupdCtlRemove, aupdCtlWeekdays, aupdCtlWeekends, aupdCtlTime, aupdCtlInterval})
    EXPECT_TRUE(w->findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
  closeWindow();

  // With this option set the enable box is disabled and the note gives the reason.
  optSetBool(rtAutoUpdateThisRun, 1);
  w = open();
  EXPECT_FALSE(control<QCheckBox>(aupdCtlEnable)->isEnabled());
  EXPECT_EQ(control<QLabel>(aupdCtlNote)->text(),
            QStringLiteral("AutoUpdate was suppressed due to another instance already running."));
  QMenu* tools = w->toolsMenu(0);
  for (QAction* a : tools->actions()) {
    const uint32_t c = a->data().toUInt();
    // Entries without a command id, such as separators, give 0 and are passed over. Of the others,
    // the five ids below have to be disabled and the rest enabled.
    if (!c) continue;
    const bool grey = c == 44300 || c == 44301 || c == 44309 || c == 44302 || c == 44308;
    EXPECT_EQ(a->isEnabled(), !grey) << c;
  }
  delete tools;
}

TEST_F(AutoUpdateWindow, TheToolsSaveLoadAndFlush) {
  list({cat(a_), cat(b_)});
  autoUpdateDialog* w = open();
  // The same file name answers both the save and the load, so the list flushed in between comes
  // back from what was just written.
  rec().chooseFile = testenv::freshDir("lists") + "/saved.xml";
  dspAupdToolsCommand(aupdCmdSaveListAs, w, w->listId(), 0);
  dspAupdToolsCommand(aupdCmdFlushList, w, w->listId(), 0);
  EXPECT_TRUE(rows().empty());
  dspAupdToolsCommand(aupdCmdLoadList, w, w->listId(), 0);
  EXPECT_EQ(rows(), (std::vector<Token>{cat(a_), cat(b_)}));
  // A loaded list counts as changed, even though it equals the file it came from.
  EXPECT_TRUE(aupdChanged());

  logAupdLine(strFromView(u"one line", true), false);
  w->reloadLog();
  auto* log = control<QPlainTextEdit>(aupdCtlLog);
  ASSERT_FALSE(log->toPlainText().isEmpty());
  strBlock path = aupdLogPath();
  const std::string file = strToFileName(path);
  memFreeDA(&path);
  ASSERT_TRUE(std::filesystem::exists(file));
  // Flushing the log has to do both: delete the file and empty the edit that is showing it.
  dspAupdToolsCommand(aupdCmdFlushLog, w, w->listId(), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(log->toPlainText().isEmpty());

  // With Shift the extensive logging shows.
  QMenu* plain = w->toolsMenu(0);
  QMenu* shifted = w->toolsMenu(keyHeldLeftShift);
  EXPECT_EQ(shifted->actions().size(), plain->actions().size() + 1);
  delete plain;
  delete shifted;
}

TEST_F(AutoUpdateWindow, ContextCommandsActOnTheSelectedRows) {
  list(all());
  optSetBool(prfScnShowPerformanceStats, 1);
  autoUpdateDialog* w = open();
  w->selectTokens(all());
  // "Remove from AutoUpdates" only while Alt is held.
  auto commandsOf = [](QMenu* m) {
    // Takes over the menu and deletes it after reading the ids. Entries without an id are kept as
    // 0, so they count in the sizes compared below.
    std::vector<uint32_t> out;
    for (QAction* a : m->actions()) out.push_back(a->data().toUInt());
    delete m;
    return out;
  };
  std::vector<uint32_t> plain = commandsOf(dspAupdContextMenu(all(), 0));
  EXPECT_EQ(std::count(plain.begin(), plain.end(), uint32_t(aupdCmdRemove)), 0);
  std::vector<uint32_t> alt = commandsOf(dspAupdContextMenu(all(), keyHeldLeftAlt));
  EXPECT_EQ(alt.back(), uint32_t(aupdCmdRemove));
  EXPECT_EQ(alt.size(), plain.size() + 2);

  // The flags on three rows, two of which have it: all three get it.
  aupdSetFlag(cat(a_), aupdFlagSerialize, 1);
  aupdSetFlag(cat(b_), aupdFlagSerialize, 1);
  // This notice is used again further down: the statistics command keeps its three tokens, the
  // removal fetches a new selection.
  viewNotice c{};
  tlvGetSelection(w->listId(), &c.selection);
  c.command = aupdCmdSerialize;
  EXPECT_EQ(choose(w, c), 1);
  for (const Token& t : all()) EXPECT_EQ(aupdGetFlag(t, aupdFlagSerialize), 1u);
  // A flag that is set shows as a filled circle in its column, here in the row that did not have
  // the flag before.
  EXPECT_EQ(cell(cat(c_), aupdFieldSerialize), QString(QChar(0x25CF)));

  // The combined statistics.
  c.command = aupdCmdPerfStats;
  choose(w, c);
  ASSERT_EQ(rec().boxCaptions.size(), 1u);
  EXPECT_EQ(rec().boxCaptions[0], u"combined performance statistics...");

  // The repair mark with the right Shift key.
  itemInfo one{};
  one.itemId = 1;
  dbTestLoadItems(a_, {one}, {});
  std::vector<std::u16string> reports;
  // The upcall is a plain function pointer, so its lambda cannot capture the local vector; a
  // static pointer can be used without a capture.
  static std::vector<std::u16string>* g_reports;
  g_reports = &reports;
  shellUpcalls s{};
  s.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
    if (event == appEventMessageText) {
      // The receiver owns the message text: both the block's data and the block itself are
      // released here.
      auto* text = static_cast<strBlock*>(payload);
      g_reports->emplace_back(strView(*text));
      memFreeDA(text);
      delete text;
    }
    return 0;
  };
  setShellUpcalls(&s);
  key(w, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 62);
  ASSERT_EQ(keyTrackerModifiers(), uint32_t(keyHeldRightShift));
  viewNotice check{};
  // The selection is filled in by hand with a_ alone while three rows are selected in the list, so
  // the command has to work on the notice's tokens. First, count and tokens have to agree.
  check.selection.first = cat(a_);
  check.selection.count = 1;
  check.selection.tokens = {cat(a_)};
  check.command = aupdCmdCheckContent;
  choose(w, check);
  key(w, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, 62);
  // Taken out once the command is done, since g_reports points at a vector that ends with this
  // test.
  setShellUpcalls(nullptr);
  EXPECT_TRUE(dbCatOptionBit(a_, catOptIncomplete));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(u"Catalog was marked for repair/thoroughUpdate."), std::u16string::npos);

  // "Update Selected Now": the last start and the updates.
  aupdtest::clockNow() = cnvFields2RwTime(2026, 12, 28, 11, 0, 0);
  w->selectTokens({cat(b_), cat(c_)});
  control<QPushButton>(aupdCtlUpdateNow)->click();
  ASSERT_EQ(rec().updates.size(), 1u);
  EXPECT_EQ(rec().updates[0], (std::vector<Token>{cat(b_), cat(c_)}));
  EXPECT_EQ(rec().updateArgs[0], (std::vector<int>{1, 1, 0, 0, 2, 0}));
  EXPECT_EQ(aupdGetTime(cat(b_), aupdLastStart), aupdtest::clockNow());
  EXPECT_EQ(aupdGetTime(cat(a_), aupdLastStart), 0u);

  // Removing with the menu's command.
  c.command = aupdCmdRemove;
  // The notice still holds the three tokens from the start; fetched anew it holds b_ and c_, so a_
  // is the row that remains.
  tlvGetSelection(w->listId(), &c.selection);
  choose(w, c);
  EXPECT_EQ(rows(), (std::vector<Token>{cat(a_)}));
}

// The "Find" popup after "Properties...", behind a separator, for one row or
// rows that are all catalogs; its searches go to the shell with the selection.
TEST_F(AutoUpdateWindow, TheFindPopupSearchesForTheSelectedCatalogs) {
  list(all());
  autoUpdateDialog* w = open();
  for (const std::vector<Token>& selection : {std::vector<Token>{cat(a_)}, all()}) {
    SCOPED_TRACE(selection.size());
    // The caller owns a context menu, and the unique_ptr deletes it even when an ASSERT leaves the
    // test early.
    std::unique_ptr<QMenu> m(dspAupdContextMenu(selection, 0));
    ASSERT_NE(m, nullptr);
    QMenu* find = m->findChild<QMenu*>("findSimilarMenu");
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->title(), "Find");
    const QList<QAction*> items = m->actions();
    const qsizetype properties = items.indexOf(uiMenuFind(m.get(), aupdCmdProperties));
    ASSERT_GE(properties, 0);
    // Makes sure that the two entries after "Properties..." exist before they are indexed.
    ASSERT_LT(properties + 2, items.size());
    EXPECT_TRUE(items[properties + 1]->isSeparator());
    EXPECT_EQ(items[properties + 2], find->menuAction());
    // Find in selection and the folder searches; one catalog also its own searches.
    EXPECT_EQ(uiMenuFind(find, 45501) != nullptr, selection.size() == 1);
    EXPECT_NE(uiMenuFind(find, 45301), nullptr);
    EXPECT_NE(uiMenuFind(find, 45400), nullptr);
  }
  // A command of the popup: the first selected catalog, the command and the selection.
  w->selectTokens(all());
  viewNotice c{};
  tlvGetSelection(w->listId(), &c.selection);
  c.command = 45301;
  EXPECT_EQ(choose(w, c), 1);
  ASSERT_EQ(rec().finds.size(), 1u);
  // The search is given the selection's first token, while the count of 3 shows that the whole
  // selection went with it.
  EXPECT_EQ(tokenCompare(rec().finds[0].first, c.selection.first), 0);
  EXPECT_EQ(rec().finds[0].second, 45301u);
  EXPECT_EQ(rec().findSelections[0], 3u);
  EXPECT_TRUE(aupdIsFindCommand(45506));
  EXPECT_FALSE(aupdIsFindCommand(45101)) << "the song searches are not offered here";
}

TEST_F(AutoUpdateWindow, Screenshots) {
  list(all());
  // 21 * 60 + 15 is 21:15 in minutes after midnight, the text expected in the picker at the end;
  // the second catalog gets 6:30.
  aupdSetTimes(cat(a_), 21 * 60 + 15, 2, -1);
  aupdSetTimes(cat(b_), 6 * 60 + 30, 12, -1);
  aupdSetFlag(cat(a_), aupdFlagSerialize, 1);
  logAupdLine(strFromView(u"Photos was completed successfully in 12 seconds.", true), false);
  logAupdLine(strFromView(u"Music failed. Medium/Disc was not available.", true), false);
  optSetBool(prfScnShowPerformanceStats, 1);
  autoUpdateDialog* w = open();
  w->move(40, 40);
  w->selectTokens({cat(a_)});
  // Lets the window lay itself out and paint before its picture is taken.
  QApplication::processEvents();
  testui::saveScreenshot(w, "issue-103-autoupdate-window");
  QMenu* tools = w->toolsMenu(keyHeldLeftShift);
  // popup returns at once, whereas exec would wait for a choice that nobody makes here.
  tools->popup(w->mapToGlobal(QPoint(200, 300)));
  QApplication::processEvents();
  testui::saveScreenshot(tools, "issue-103-tools-menu-shift");
  tools->hide();
  delete tools;
  QMenu* context = dspAupdContextMenu({cat(a_)}, keyHeldLeftAlt);
  context->popup(w->mapToGlobal(QPoint(120, 100)));
  QApplication::processEvents();
  testui::saveScreenshot(context, "issue-103-context-menu-alt");
  context->hide();
  delete context;
  EXPECT_EQ(control<QTimeEdit>(aupdCtlTime)->text(), QStringLiteral("21:15"));
}

}  // namespace
