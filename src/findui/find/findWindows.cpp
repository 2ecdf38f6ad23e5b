// Creating, closing, docking, showing and moving find windows; their state
// in the settings and their status texts.
#include "findui/find/findWindows.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/tokenEngine.h"
#include "findui/find/findStatusBar.h"
#include "findui/find/findWindow.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "uiservices/controls.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "uiservices/windowPlacement.h"
#include "views/token/tokenListView.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

constexpr uint16_t strIdFindItems = 8208;
constexpr uint32_t menuFindTools = 183;
constexpr int kMaxTitle = 40;

// The answer 0 stands for no command, also when the menu could not be built; findWndControlCommand
// then calls no windowMenuCommand.
uint32_t defaultWindowMenu(uint32_t windowId, const QPoint& at) {
  QMenu* menu = uiBuildPopup(menuFindTools, findWndHwnd(windowId));
  if (!menu) return 0;
  const uint32_t command = uiPopupMenu(menu, at);
  delete menu;
  return command;
}
void noWindowMenuCommand(uint32_t, uint32_t) {}

// The defaults are in place from constant initialisation, so findShellUp can be used before the
// shell has set its hooks.
constinit serviceTable<findShellHooks> g_shell{{defaultWindowMenu, noWindowMenuCommand}};

std::vector<uRect> availableScreens() {
  std::vector<uRect> screens;
  // The primary screen comes first and is skipped in the loop, so it is not listed twice. Without
  // a screen the list is empty.
  if (QScreen* primary = QGuiApplication::primaryScreen()) screens.push_back(fromQRect(primary->availableGeometry()));
  for (QScreen* s : QGuiApplication::screens())
    if (s != QGuiApplication::primaryScreen()) screens.push_back(fromQRect(s->availableGeometry()));
  return screens;
}

uRect storedRect() {
  const optRect o = optGetRect(prfFindWinRect);
  return uRect{o.left, o.top, o.right, o.bottom};
}

void storeRect(const QWidget* w) {
  const QRect g = w->geometry();
  // Right and bottom are stored one past the last pixel: left 100 and width 787 give 887, where
  // QRect::right() would say 886.
  optSetRect(prfFindWinRect, optRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
}

// A top-level tool window beside the main window.
void makeOwnWindow(findWindowRec& rec, const uRect& place) {
  QWidget* w = rec.window;
  // Changing the parent hides the widget, so the caller has to show it again. It comes before
  // setGeometry because the stored rectangle is in screen coordinates, which apply only once the
  // widget is a window.
  w->setParent(wmMainWindow(), Qt::Tool);
  w->setMinimumSize(findMinWidth, 0);
  w->setAcceptDrops(true);
  const uRect fitted = findFitWindowRect(place, availableScreens());
  w->setGeometry(toQRect(fitted));
  rec.windowRect = fitted;
}

void titleFromToken(findWindowRec& rec) {
  if (!rec.window) return;
  // Smart folders give their own title with the query handling.
  rec.window->setWindowTitle(qtResource(strIdFindItems).left(kMaxTitle));
}

}  // namespace

const findShellHooks& findShellUp() { return g_shell.get(); }
void setFindShellHooks(const findShellHooks* t) { g_shell.set(t); }

uint32_t findWndCreate(const QRect& parentRect, QWidget* parent, QStatusBar*) {
  auto rec = std::make_unique<findWindowRec>();
  // The list the record starts with is released before the option's columns are read into it.
  memFreeDA(&rec->resultColumns);
  optGetList(&rec->resultColumns, prfLvColsFind);
  auto* w = new findWindow(parent);
  rec->window = w;
  w->hide();
  if (parent) {
    rec->docked = 1;
    uiSetControlId(w, findDockedChildId);
    w->setGeometry(parentRect);
    rec->windowRect = fromQRect(parentRect);
  } else {
    rec->docked = 0;
    makeOwnWindow(*rec, storedRect());
  }
  w->setWindowTitle(qtResource(strIdFindItems).left(kMaxTitle));
  // The record is moved away here and rec is empty afterwards, so the rest of the setup goes
  // through the id and a lock. The id is set on the widget only now because its signal handlers
  // look the record up by it.
  const uint32_t id = findWndStore(std::move(rec));
  w->setWindowId(id);
  findWndLocked r(id);
  if (!r) return id;
  // Set before the controls and the first row are made, since a row's value controls show only
  // while the criteria do.
  r->criteriaShown = 1;
  findWndCreateControls(*r.get());
  findWndAddRow(*r.get(), 0, 0);
  r->shownToken = tokenSpecial(tokenSpecialFindResults);
  // The layout comes last, when the header and the first row exist to be placed. The window stays
  // hidden until the caller shows it.
  findWndLayout(*r.get());
  return id;
}

statusCode findWndClose(uint32_t windowId, bool clearOpenFlag) {
  findWndCacheRefresh(windowId, false);
  findWindowRec* rec = nullptr;
  const statusCode st = findWndLock(windowId, &rec);
  if (st != stOk) return st;
  // A QPointer of its own is kept because the record's pointer is cleared below; it turns null by
  // itself if the widget is destroyed meanwhile.
  QPointer<QWidget> w = rec->window;
  if (w) w->hide();
  // A run of the window stops at its next look at the event and is joined
  // by the engine; the user-interface thread never waits for it here.
  if (rec->cancelEvent) rec->cancelEvent->store(1);
  for (uint32_t run : rec->runs) fndeCancelRun(run);
  findWndDestroyControls(*rec);
  if (rec->findId) fndeEmptyFindCtx(rec->findId);
  if (w) {
    // The mark goes on before the deletion, so a close event still to come is left to Qt.
    // deleteLater is needed because this may run inside the window's own closeEvent.
    static_cast<findWindow*>(w.data())->setClosing();
    w->deleteLater();
  }
  rec->window = nullptr;
  // The record is unlocked before it is removed by its id; rec must not be used after this.
  findWndUnlock(rec);
  findWndRemove(windowId);
  if (clearOpenFlag) optSetBool(prfFindIsOpen, 0);
  return stOk;
}

statusCode findWndUserClose(uint32_t windowId) {
  // The state is saved first, since closing destroys the controls and the record it is read from.
  findWndSaveState(windowId, false);
  const statusCode st = findWndClose(windowId, true);
  // The event goes out only after a successful close, so a listener does not hear of a window that
  // is still there.
  if (st == stOk) shellUp().postMessage(appEventWindowClosed, nullptr, windowId);
  return st;
}

statusCode findWndSaveState(uint32_t windowId, bool skipRect) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  QWidget* w = rec->window;
  // The geometry of a docked, minimised or maximised window is not stored, so the option keeps the
  // last normal place of a window of its own.
  if (!skipRect && w && !rec->docked && !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
    storeRect(w);
  // Without a results list both options are stored as 0.
  uint32_t mode = 0, display = 0;
  if (tlvRecord* list = rec->resultsListId ? tlvRecordOf(rec->resultsListId) : nullptr) {
    mode = list->viewMode;
    display = list->displayMode;
    // Only a details list with at least one column replaces the stored columns, so an empty list
    // cannot wipe them.
    if (mode == 2 && tlvReadColumns(rec->resultsListId) == stOk && memCountDA(&list->columns) > 0) {
      optSetList(prfLvColsFind, list->columns);
      memFreeDA(&rec->resultColumns);
    }
  }
  optSetInt(prfFindListViewStyle, mode);
  optSetInt(prfFindWndDisplayMode, display);
  return stOk;
}

statusCode findWndDock(uint32_t windowId, bool popOut, const QRect& dockRect, QWidget* parent) {
  findWindowRec* rec = nullptr;
  const statusCode st = findWndLock(windowId, &rec);
  if (st != stOk) return st;
  QWidget* w = rec->window;
  if (w) {
    if (popOut) {
      rec->docked = 0;
      makeOwnWindow(*rec, storedRect());
      titleFromToken(*rec);
      if (rec->findButton) rec->findButton->show();
      w->show();
    } else {
      // Only a window of its own has screen coordinates worth storing; docking one that is already
      // docked leaves the option alone.
      if (!rec->docked) storeRect(w);
      rec->docked = 1;
      // Lifts the minimum width set by makeOwnWindow, which would otherwise keep a docked pane
      // from getting narrower.
      w->setMinimumSize(0, 0);
      w->setParent(parent, Qt::Widget);
      w->setGeometry(dockRect);
      rec->windowRect = fromQRect(dockRect);
      // Docked, the Find button follows the criteria area; popped out, it is shown in any case.
      if (rec->findButton) rec->findButton->setVisible(rec->criteriaShown);
      w->show();
    }
    if (tlvRecord* list = rec->resultsListId ? tlvRecordOf(rec->resultsListId) : nullptr) list->parentWindow = w;
    findWndLayout(*rec);
  }
  // The cache refresh works by id, so the record is released before it.
  findWndUnlock(rec);
  findWndCacheRefresh(windowId, true);
  return stOk;
}

statusCode findWndShow(uint32_t windowId, bool show) {
  uint32_t findId = 0, rows = 0;
  {
    findWndLocked rec(windowId);
    if (!rec) return rec.status();
    QWidget* w = rec->window;
    if (!w) return stOk;
    rec->windowRect = fromQRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    w->setVisible(show);
    if (show) w->repaint();
    // The text is refreshed only for a docked window just shown with no find under way; the other
    // cases are done here.
    if (!show || !rec->docked || rec->running) return stOk;
    findId = rec->findId;
    rows = uint32_t(tlvTokenCount(rec->resultsListId));
  }
  const uint32_t hits = findId ? fndeHitCount(findId) : 0;
  // The total is given only when it exceeds the rows: 12 rows and 40 hits read "12 of 40", while
  // 40 and 40 pass -1 and read as a plain count.
  return findWndSetFoundText(windowId, rows, hits > rows ? int64_t(hits) : -1);
}

statusCode findWndMove(uint32_t windowId, const QRect& rect) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (QWidget* w = rec->window) {
    w->setGeometry(rect);
    // An empty rectangle is still set on the widget, but nothing is laid out in it.
    if (rect.width() > 0 && rect.height() > 0) findWndLayout(*rec.get());
  }
  return stOk;
}

statusCode findWndApplyColumns(uint32_t windowId) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  memFreeDA(&rec->resultColumns);
  optGetList(&rec->resultColumns, prfLvColsFind);
  if (rec->resultsListId) {
    DA copy{};
    // The list is handed a copy, released right after the call, so the record keeps its own
    // columns. If the copy fails, the list keeps its old ones and the status is still stOk.
    if (memCopyDA(&rec->resultColumns, &copy) == stOk) {
      tlvSetColumns(rec->resultsListId, &copy);
      memFreeDA(&copy);
    }
  }
  return stOk;
}

void findWndStatusText(findWindowRec& rec, int part, const QString& text) {
  if (!rec.docked) {
    if (rec.ownStatusBar) rec.ownStatusBar->setPartText(part, text);
    return;
  }
  // The converted text belongs to this function and is freed after the call.
  strBlock s = strFromQt(text);
  wmShellUp().setStatusText(part, s);
  memFreeDA(&s);
}

QString findWndStatusTextOf(uint32_t windowId, int part) {
  findWndLocked rec(windowId);
  // Only a window's own bar is read: without one the result is empty, even if the main status bar
  // shows a text.
  return rec && rec->ownStatusBar ? rec->ownStatusBar->partText(part) : QString();
}

statusCode findWndSetFoundText(uint32_t windowId, uint64_t count, int64_t total) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  findWndStatusText(*rec.get(), 1, findFoundText(count, total, QLocale()));
  return stOk;
}
