#include "app/appManager.h"

#include <QAction>

#include "catalogfiles/catalogFileSync.h"
#include "core/log.h"
#include "core/conversion.h"
#include "database/tokenEngine.h"
#include "frame/mainMenu/mainMenuState.h"
#include "frame/menuState/menuState.h"
#include "frame/menus/toolbar.h"
#include "frame/statusBar.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanUpdate.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/panes/paneTokens.h"
#include "views/token/tokenListView.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "uiservices/appSignals.h"
#include "views/window/wmDispatch.h"

namespace {

// The panes whose views' notices the app manager takes: the trees, the item
// list and the find pane (its results list).
viewOwnerConnect ownerOf(uint32_t paneId) {
  const bool owned = paneId == paneCatalogTree || paneId == paneDuplicates || paneId == paneItemList ||
                     paneId == paneFind || paneId == paneCollections;
  return owned ? amConnectPaneView : nullptr;
}

void create(uint32_t paneId, uint32_t slot) { wmCreatePane(paneId, slot, ownerOf(paneId), nullptr); }

dspStatusBar* statusBar() { return dynamic_cast<dspStatusBar*>(wmWindowHandle(0, paneStatusBar)); }

// The counts into the status bar: the shown rows, their size and the
// display filter's total; -1 is no value.
void statusCounts(int64_t count, int64_t size, int64_t total) {
  const auto number = [](int64_t v) { return v < 0 || v >= int64_t(statusNoCount) ? statusNoCount : uint32_t(v); };
  dspSetStatusCounts(statusBar(), number(count), size < 0 ? statusNoBytes : uint64_t(size), number(total));
}

// The docked find pane's found-items text into part 1, a notice into part 2
// (the caller keeps its text).
bool statusText(int part, const strBlock& text) {
  if (part == 1) {
    dspStatusBar* bar = statusBar();
    return bar && bar->setPartText(1, qtText(strView(text)));
  }
  if (part != 2) return false;
  return dspSetStatusPart2(statusBar(), 3, strDuplicate(text), true) == stOk;
}

}  // namespace

statusCode amShowDuplicates(const Token& t, uint32_t* viewId) {
  statusCode st = stOk;
  int64_t view = wmPaneViewId(paneDuplicates);
  if (view <= 0) {
    uint32_t made = 0;
    st = wmCreatePane(paneDuplicates, slotCentre, amConnectPaneView, &made);
    view = st == stOk ? made : 0;
  }
  wmSetPaneToken(t, paneDuplicates, 0, false);
  wmShowPane(paneDuplicates, true, false);
  if (viewId) *viewId = view > 0 ? uint32_t(view) : 0;
  return st;
}

int16_t amCreateLayout(QWidget* mainWindow) {
  amRegisterWindowHooks();
  wmInit(mainWindow);
  create(paneStatusBar, slotStatusBar);
  create(paneToolbar, slotToolbar);
  create(paneInfoBar, slotInfoBar);
  if (optGetBool(prfDisplayFilterIsOpen))
    create(paneDisplayFilter, slotFilter);
  else
    wmHideSlot(slotFilter, false);
  create(paneCatalogTree, slotCatalogTree);
  // The collections tree below it; amRestoreToolPanes shows or hides it by
  // its option.
  create(paneCollections, slotCollections);
  if (optGetBool(prfMapInspectorIsOpen))
    create(paneMap, slotMap);
  else
    wmHideSlot(slotMap, false);
  if (optGetBool(prfFindIsOpen) || optGetBool(prfFindIsDocked)) create(paneFind, 0);
  create(paneItemList, slotCentre);
  if (optGetBool(prfInspectorIsOpen)) create(paneInspector, 0);
  if (!(optGetBool(prfInspectorIsOpen) && optGetBool(prfInspectorIsDocked))) wmHideSlot(slotInspector, false);
  return 0;
}

void amCreatePane(uint32_t paneId, uint32_t slot) { create(paneId, slot); }

int16_t amRestoreToolPanes() {
  wmShowPane(paneInspector, optGetBool(prfInspectorIsOpen), false);
  if (optGetBool(prfMapInspectorIsOpen)) wmShowPane(paneMap, true, true);
  wmShowPane(paneCollections, optGetBool(prfCollectionsIsOpen), false);
  if (optGetBool(prfRorOdovedIsOpen)) {
    create(paneRorOdoved, 0);
    optSetBool(prfRorOdovedIsOpen, 1);
    wmShellUp().checkCommand(40042, true);
    wmShowPane(paneRorOdoved, true, true);
  }
  // The auto-update window opens with its own module.
  const struct {
    uint16_t option, command;
    uint32_t pane;
  } tools[] = {{prfKeywordsIsOpen, 40121, paneKeywords},
               {prfPeopleIsOpen, 40143, panePeople},
               {prfPresetsIsOpen, 40146, panePresets},
               {prfAnnotationsIsOpen, 40151, paneAnnotations}};
  for (const auto& t : tools) {
    if (!optGetBool(t.option)) continue;
    optSetBool(t.option, 1);
    wmShellUp().checkCommand(t.command, true);
    wmShowPane(t.pane, true, true);
  }
  return 0;
}

void amRegisterWindowHooks() {
  wmShellHooks h{};
  h.showTokenInList = [](const Token& t, bool refresh, bool afterEffects) {
    Token shown = t;
    amShowTokenInList(shown, refresh, false, afterEffects);
  };
  h.showToken = amShowHistoryEntry;
  h.refreshMenusFor = [](const Token& t) {
    const uint32_t kind = dspTokenImageKind(t);
    dspRefreshMainMenu(kind, false);
    dspUpdateToolbar(kind);
  };
  // A list explorer window shows its token's contents again; the panes fill
  // themselves.
  h.fillPane = [](uint32_t viewId, uint32_t paneId, bool refresh) {
    if (paneId == paneListExplorer) {
      Token t{};
      amShowTokenInWindow(paneId, viewId, t);
      return;
    }
    wmFillPane(viewId, paneId, refresh);
  };
  h.tokenToPane = [](const Token& t, uint32_t paneId) { wmTokenToPane(t, paneId); };
  h.updateStatusCounts = [] { wmUpdateStatusCounts(-1, -1, -1); };
  h.setStatusCounts = statusCounts;
  h.setStatusText = statusText;
  h.showRamStatus = [] { dspShowRamStatus(statusBar()); };
  h.tokenInfoText = tokenInfoText;
  // The check mark lives on the command's shared action, which the main
  // menu and the toolbar show.
  h.checkCommand = [](uint16_t command, bool checked) {
    QAction* a = uiCommandAction(command);
    a->setCheckable(true);
    a->setChecked(checked);
  };
  wmSetShellHooks(&h);
  static bool connected = false;  // once, however often it registers
  if (connected) return;
  connected = true;
  appSignals* s = &appSignals::hub();
  QObject::connect(s, &appSignals::showToken, s, [](const Token& t, int64_t flag) { amShowToken(t, flag != 0, true); });
  // A catalog file copied into a catalog folder by the catalog-copy worker.
  QObject::connect(s, &appSignals::addCatalogFile, s, [](const strBlock& path, uint32_t folderId, int64_t* answer) {
    *answer = lsAddCatalogFile(path, folderId, true, nullptr, 0);
  });
  // A scheduled update handed over by the sync thread: unattended, with the
  // entry's stored-settings and serialize switches.
  QObject::connect(s, &appSignals::autoUpdateCatalog, s, [](uint32_t catId, uint8_t storedSettings, uint32_t serialize) {
    AupdCat(catId, true, false, serialize != 0, storedSettings ? scnSettingsStored : scnSettingsGlobal, scnAskAsPrefs,
            true, false);
  });
}
