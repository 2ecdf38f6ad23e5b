/*
 * Keeps at most one auto-update window and carries changes of the auto-update list into its rows.
 * The hooks that aupdInstallWindow registers pack their work, with copies of any tokens, for
 * onWindow, which runs it on the user-interface thread or drops it when no window is open. Opening
 * stores a window record first, since the dialog is built with its id. Closing saves rectangle and
 * columns, then gives up the record, the window pointer and the list before the dialog itself
 * closes.
 */
#include "uiservices/autoUpdate/autoUpdateWindow.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <optional>

#include "core/appEvents.h"
#include "core/log.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/autoUpdateList.h"
#include "uiservices/appEvents.h"
#include "uiservices/autoUpdate/autoUpdateDialog.h"
#include "uiservices/keyTracker.h"
#include "uiservices/progress.h"
#include "views/token/tokenListView.h"

namespace {

std::atomic<uint32_t> g_windowId{0};
// Turns null by itself when the dialog is destroyed, so a function queued for a window that has
// gone finds nothing to call.
QPointer<autoUpdateDialog> g_window;

bool onUiThread() { return QThread::currentThread() == qApp->thread(); }

// Runs fn on the user-interface thread with the open window: at once there,
// else queued (fn then holds copies of what it needs).
template <class Fn>
void onWindow(Fn fn) {
  if (!onUiThread()) {
    // The queued call enters onWindow again and looks the window up then, so it meets whichever
    // window is open at that time, or none.
    QMetaObject::invokeMethod(qApp, [fn] { onWindow(fn); }, Qt::QueuedConnection);
    return;
  }
  if (autoUpdateDialog* w = g_window) fn(w);
}

// A queued function may run after the hook has returned, so it takes the token by value; null
// becomes an empty optional.
std::optional<Token> copyOf(const Token* t) { return t ? std::optional<Token>(*t) : std::nullopt; }

void rowRemoved(const Token* t) {
  onWindow([t = copyOf(t)](autoUpdateDialog* w) {
    if (t) tlvRemoveToken(w->listId(), *t);
    w->selectionChanged();
  });
}

void rowChanged(const Token& t) {
  onWindow([t](autoUpdateDialog* w) {
    if (t.kind) tlvRefreshToken(w->listId(), t);
    w->redrawRows();
  });
}

void rowsCleared() {
  onWindow([](autoUpdateDialog* w) {
    tlvClear(w->listId(), false, false, -1);
    w->enableControls(optGetBool(prfDoAutoUpdate) != 0);
    w->selectionChanged();
  });
}

void listChanged(const Token* t) {
  onWindow([t = copyOf(t)](autoUpdateDialog* w) {
    if (t && t->kind) tlvRefreshToken(w->listId(), *t);
    w->redrawRows();
    w->enableControls(optGetBool(prfDoAutoUpdate) != 0);
    w->reloadLog();
  });
}

void rowReplaced(const Token& oldToken, const Token& newToken) {
  onWindow([oldToken, newToken](autoUpdateDialog* w) {
    tlvRemoveToken(w->listId(), oldToken);
    tlvAddToken(w->listId(), newToken, true);
  });
}

// Stores the rectangle and the columns of the window.
statusCode saveLayout(autoUpdateDialog* w) {
  w->storeRect();
  if (!tlvRecordOf(w->listId())) return stNotFound;
  tlvReadColumns(w->listId());
  // An empty column list is not stored, so the columns stored earlier remain.
  if (tlvRecord* r = tlvRecordOf(w->listId()); r && r->columns.data && memCountDA(&r->columns))
    optSetList(prfLvColsAupd, r->columns);
  return stOk;
}

}  // namespace

uint32_t autoUpdateWindowId() { return g_windowId.load(); }
autoUpdateDialog* dspAupdWindow() { return g_window; }

statusCode dspAupdOpen(bool refresh) {
  if (autoUpdateDialog* w = g_window) {
    if (refresh) w->refillRows();
    w->show();
    w->raise();
    return stOk;
  }
  auto r = std::make_shared<dspWndRec>();
  dspWndRecStore(r);
  g_windowId.store(r->id);
  const bool reset = (keyTrackerModifiers() & (keyHeldLeftShift | keyHeldRightShift | keyHeldLeftAlt |
                                               keyHeldRightAlt)) != 0;
  auto* w = new autoUpdateDialog(r->id, reset, mainWnd());
  // Without a list the opening is undone: the record goes and autoUpdateWindowId answers 0 again.
  if (!tlvRecordOf(w->listId())) {
    delete w;
    dspWndRecRemove(r->id);
    g_windowId.store(0);
    return stFail;
  }
  g_window = w;
  w->show();
  return stOk;
}

statusCode dspAupdShow(bool show) {
  autoUpdateDialog* w = g_window;
  if (!w || !dspWndRecFind(w->recordId())) return 22002;
  w->setVisible(show);
  return stOk;
}

statusCode dspAupdSaveRect() {
  autoUpdateDialog* w = g_window;
  if (!w || !dspWndRecFind(w->recordId())) return 22002;
  return saveLayout(w) == stOk ? stOk : statusCode(22002);
}

statusCode dspAupdClose(QWidget* window, bool close) {
  autoUpdateDialog* w = window ? dynamic_cast<autoUpdateDialog*>(window) : g_window.data();
  if (window && !w) return stFail;
  if (!w) return 22002;
  if (!dspWndRecFind(w->recordId())) return 22002;
  // Has to come before tlvDestroy, as saveLayout reads the columns from the list's record.
  saveLayout(w);
  const uint32_t id = w->recordId();
  dspWndRecRemove(id);
  // Cleared before the list is destroyed, so list events from here on find no window and leave
  // that list alone.
  if (g_window == w) {
    g_window = nullptr;
    g_windowId.store(0);
  }
  tlvDestroy(w->listId());
  if (close) {
    w->close();
  } else {
    // The shell hears that the window ended.
    appPost(appEventWindowClosed, nullptr, int64_t(id));
  }
  return stOk;
}

void dspAupdSelectToken(const Token& t) {
  if (autoUpdateDialog* w = g_window) w->selectTokens({t});
}

void aupdInstallWindow() {
  aupdWindowHooks h{};
  h.rowRemoved = rowRemoved;
  h.rowChanged = rowChanged;
  h.rowsCleared = rowsCleared;
  h.listChanged = listChanged;
  h.replaced = rowReplaced;
  aupdSetWindowHooks(&h);
}
