#include "app/mainInspector.h"

#include "app/findSimilar.h"
#include "app/mainHooks.h"
#include "app/mainMap.h"
#include "frame/submenus/findSimilarMenu.h"
#include "inspector/ispEntry.h"
#include "inspector/ispInspector.h"
#include "inspector/ispScrolling.h"
#include "inspector/window/ispWindow.h"
#include "inspector/ispShowing.h"
#include "prefs/options.h"
#include "uiservices/actions.h"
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

namespace {

bool g_editingInInspector = false;  // the focus last went into the inspector

// The inspector's find-similar items: the search of the shown item's value.
uint8_t inspectorFindSimilar(uint32_t command, const actTarget&) {
  DA selected = ispSelectedTokens();
  amFindSimilar(isp().shown, command, selected.count ? &selected : nullptr);
  memFreeDA(&selected);
  return 1;
}

}  // namespace

void mainRegisterInspector() {
  static const bool commands = actRegister(
      actContext::inspector, {{dspCmdFindNamed, 0, "inspector.findSimilar", inspectorFindSimilar},
                              {dspCmdFindExtension, 0, "inspector.findSimilar", inspectorFindSimilar},
                              {45101, 45107, "inspector.findSimilar", inspectorFindSimilar},
                              {45151, 45164, "inspector.findSimilar", inspectorFindSimilar},
                              {45166, 45169, "inspector.findSimilar", inspectorFindSimilar},
                              {45171, 45176, "inspector.findSimilar", inspectorFindSimilar}});
  (void)commands;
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
  mainMapFollow();  // the map pane follows the same token
  if (isp().windowExists && isp().visible) ispShowCurrent();
}

void mainInspectorWatchList(QWidget* mainWindow) {
  // A list's report of its selection (once a burst of changes) that its
  // owner leaves to the inspector.
  tlvInspectorHooks hooks{};
  hooks.follow = [](const viewNotice&) { mainInspectorFollow(); };
  // A step to the next or previous item taken while the user edits a field
  // of the inspector gives him that field back on the new item.
  hooks.refocus = [] {
    if (g_editingInInspector && isp().windowExists && isp().visible) ispRefocusEditedField();
  };
  setTlvInspectorHooks(&hooks);
  auto* list = mainWindow ? mainWindow->findChild<tokenListWidget*>(QStringLiteral("itemList")) : nullptr;
  if (!list) return;
  // Where the user last put the focus: in the inspector, or elsewhere (a
  // rebuilt inspector that drops its focus changes nothing).
  QObject::connect(qApp, &QApplication::focusChanged, list, [](QWidget*, QWidget* now) {
    if (!now) return;
    const ispWindow* inspector = ispWindowObject();
    g_editingInInspector = inspector && inspector->isAncestorOf(now);
  });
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
