#include "app/mainInspector.h"

#include "app/mainHooks.h"
#include "inspector/ispEntry.h"
#include "inspector/ispInspector.h"
#include "inspector/ispShowing.h"
#include "prefs/options.h"
#include "uiservices/menus.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

uint8_t mainToggleInspector(bool shift) {
  QAction* a = uiCommandAction(40024);
  const bool shown = wmPaneShown(nullptr, paneInspector) && optGetBool(prfInspectorIsOpen);
  if (!shown) {
    wmShowPane(paneInspector, true, true);
    ispShowCurrent();
  } else {
    // Closed, it stays open when its edits could not be saved.
    if (shift && wmCloseWindow(0, paneInspector) != stOk) return 1;
    wmShowPane(paneInspector, false, false);
  }
  if (a) {
    a->setCheckable(true);
    a->setChecked(!shown);
  }
  return 1;
}

void mainRegisterInspector() {
  mainHooks m{};
  m.freeInspector = ispRelease;
  mergeMainHooks(m);
  // The window manager shows tokens in the inspector and clears it.
  wmShellHooks w{};
  w.inspectorShow = [](const Token& t) { ispShowItem(t, ispShowAlways); };
  w.inspectorClear = ispClear;
  wmSetShellHooks(&w);
}

void mainInspectorFollow() {
  if (isp().windowExists && isp().visible) ispShowCurrent();
}

void mainInspectorWatchList(QWidget* mainWindow) {
  // A list's report of its selection (once a burst of changes) that its
  // owner leaves to the inspector.
  tlvInspectorHooks hooks{};
  hooks.follow = [](const viewNotice&) { mainInspectorFollow(); };
  setTlvInspectorHooks(&hooks);
  auto* list = mainWindow ? mainWindow->findChild<tokenListWidget*>(QStringLiteral("itemList")) : nullptr;
  if (!list) return;
  // A list or tree that takes the focus becomes the active view, and the
  // inspector shows its selection (a click on the node already selected in
  // the tree changes no selection).
  auto* pending = new QTimer(list);
  pending->setSingleShot(true);
  pending->setInterval(0);
  QObject::connect(pending, &QTimer::timeout, [] { mainInspectorFollow(); });
  QObject::connect(qApp, &QApplication::focusChanged, pending, [pending, active = wmActiveView()]() mutable {
    if (wmActiveView() == active) return;
    active = wmActiveView();
    pending->start();
  });
}
