/*
 * Makes, shows, docks, moves and fills the panes of the main window, and builds the menus and
 * stores the options that go with them. The window records are the shared state: a function reads
 * a copy of a record, changes the record through wmUpdateWindow, and reads it again where the new
 * values matter. A slot shows one pane at a time, so docking opens the slot, clears it and only
 * then shows the newcomer. Trees, the item list and the status bar are made here; other panes come
 * from the module registered for their id, whose null members mean that the pane lacks that
 * ability.
 */
#include "views/panes/windowPanes.h"

#include <QMenu>
#include <QStatusBar>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <array>

#include "core/appEvents.h"
#include "core/log.h"
#include "frame/statusBar.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "resources/commandIds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/window/windowLayout.h"
#include "views/window/wmDispatch.h"

namespace {

constexpr uint32_t cmdResetWindowLayoutText = 8897;

// Built on first use, so a module can be registered at any time, even during another file's static
// initialisation.
std::array<wmPaneModule, wmLastPaneId - wmFirstPaneId + 1>& modules() {
  static std::array<wmPaneModule, wmLastPaneId - wmFirstPaneId + 1> m{};
  return m;
}
const wmPaneModule& moduleOf(uint32_t paneId) { return wmPaneModuleOf(paneId); }

// Command 0 stands for a pane without a menu entry and is ignored, so callers pass a record's
// command unchecked.
void check(uint16_t command, bool on) {
  if (command) wmShellUp().checkCommand(command, on);
}

wmWinInfo paneRecord(uint32_t paneId) { return wmGetWinInfo(0, paneId, nullptr, 0, 0); }

uint32_t addPaneRecord(uint32_t kind, uint32_t paneId, uint32_t slot, QWidget* window, uint32_t viewId,
                       uint32_t secondId = 0) {
  uint32_t n = wmAddWindow(kind, paneId, slot, window, viewId, wmPaneReceivesBroadcasts(paneId), secondId);
  if (const wmPaneInfo* row = wmPaneTableRow(paneId))
    wmSetWinCommands(n, row->menuCommand, row->dockCommand, row->shownOption, row->dockedOption);
  return n;
}

// A token tree of the kind in the slot.
int64_t makeTree(uint32_t treeKind, uint32_t slot) {
  treeRecord r{};
  r.treeKind = treeKind;
  r.parentWindow = wmSlotHost();
  r.rect = wmSlotRect(slot);
  // Nodes are dragged out as tokens; the pane's owner decides what a drop
  // onto the tree does.
  r.dragAllowed = 1;
  r.dropsAccepted = 1;
  r.dropOnEmptySpace = treeKind == ttvKindCollections;
  // The sort options are read once, when the tree is made; changing them later does not reach this
  // record from here.
  if (treeKind == ttvKindCatalogTree) {
    r.sorted = optGetBool(prfSortTreeView);
    r.kindFirst = optGetBool(prfSortSimulateExplorer);
  }
  return ttvCreate(&r);
}

// The item list: the column layout of option 346, the list style and the display mode.
// The frame's status bar of five parts, laid out by the window manager.
QStatusBar* makeStatusBar() {
  dspStatusBar* bar = nullptr;
  dspCreateStatusBar(wmSlotHost(), 0, &bar);
  if (bar) bar->show();
  return bar;
}

// Undocked panes are tool windows owned by the main window; docked ones
// children of the slot host.
void reparent(const wmWinInfo& r, bool docked, const QRect& rect) {
  const wmPaneModule& m = moduleOf(r.paneId);
  // A module with its own setDocked does the whole change, showing included; the code below is for
  // panes without one.
  if (m.setDocked) {
    m.setDocked(r, docked, rect);
    return;
  }
  QWidget* w = r.window.data();
  if (!w) return;
  // QWidget::setParent hides the widget, so whether it was shown comes from the record and show is
  // called again at the end.
  const bool shown = !r.hidden;
  if (docked) {
    w->setParent(wmSlotHost(), Qt::Widget);
    w->setGeometry(rect);
  } else {
    w->setParent(wmMainWindow(), Qt::Tool);
  }
  if (shown) w->show();
}

void setDockedByte(uint32_t paneId, bool docked) {
  if (paneId == paneInspector) wmSetInspectorDocked(docked);
  if (paneId == paneFind) wmSetFindDocked(docked);
}

// The info bar is left out so that it is never given its own record's token to display.
void giveInfoBar(const wmWinInfo& r) {
  if (r.paneId != paneInfoBar) wmShellUp().showTokenIn(paneInfoBar, r.token);
}

void showListCounts() { wmShellUp().updateStatusCounts(); }

// The display filter when it is shown (an absent record otherwise).
wmWinInfo shownFilter() {
  wmWinInfo f = paneRecord(paneDisplayFilter);
  return wmPresent(f) && !f.hidden ? f : wmWinInfo{};
}
void enableFilter(bool on) {
  const wmWinInfo f = shownFilter();
  if (wmPresent(f) && moduleOf(paneDisplayFilter).enable) moduleOf(paneDisplayFilter).enable(f, on);
}
// The filter, when shown, enabled and told which pane's list it filters.
void filterFollows(uint32_t paneId) {
  const wmWinInfo f = shownFilter();
  if (!wmPresent(f)) return;
  enableFilter(true);
  if (moduleOf(paneDisplayFilter).locate) moduleOf(paneDisplayFilter).locate(f, paneId);
}
// A find pane whose module has no running function counts as not running.
bool findRuns(const wmWinInfo& find) { return moduleOf(paneFind).running && moduleOf(paneFind).running(find); }

// After the find pane's module made it: the last used query in it; its own
// window checks its command, a docked one is hidden at once; its token is
// the find window's query, the info bar's too.
void findPaneMade(bool own) {
  const wmWinInfo r = paneRecord(paneFind);
  if (!wmPresent(r)) return;
  if (moduleOf(paneFind).loadLastQuery) moduleOf(paneFind).loadLastQuery(r);
  if (own)
    check(r.menuCommand, true);
  else
    wmShowWindow(r.windowNumber, nullptr, false);
  const Token query = tokenSpecial(tokenSpecialFindQuery);
  wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) { rec.token = query; });
  wmShellUp().showTokenIn(paneInfoBar, query);
}

// The item list back into the centre slot (after the find or duplicates pane left it).
void itemListBack(uint32_t slot) {
  // Docking clears the slot first, so a pane still shown there is hidden by this call as well.
  wmWinInfo list = paneRecord(paneItemList);
  if (wmPresent(list)) wmDockPane(list.windowNumber, 0, slot);
  showListCounts();
}

}  // namespace

statusCode wmMakeContentsList(QWidget* parent, const QRect& rect, uint32_t* listId, QWidget** window) {
  tlvRecord r{};
  r.listKind = tlvKindItems;
  r.allowDrag = 1;     // rows go out as files
  r.acceptDrops = 1;   // objects and files dropped go into a row or the shown container
  r.dropOnParent = 1;
  r.parentWindow = parent;
  r.rect = rect;
  r.labelColours = 1;
  optGetList(&r.columns, prfLvColsCF);
  r.viewMode = optGetInt(prfMainListViewStyle);
  // Only modes 1, 2 and 4 exist, so a stored 3 or 0 becomes 2, the details view.
  if (r.viewMode != 1 && r.viewMode != 2 && r.viewMode != 4) r.viewMode = 2;
  r.displayMode = optGetInt(prfMainWndDisplayMode);
  if (r.displayMode != tlvDisplayStandard && r.displayMode != tlvDisplayLightTable) r.displayMode = 0;
  statusCode st = tlvCreate(&r);
  // The array loaded by optGetList is freed here whether or not the list was made. The two outputs
  // are then written in both cases, so the caller must look at the status.
  memFreeDA(&r.columns);
  *listId = r.listId;
  *window = r.window;
  return st;
}

// An id outside the table gives an empty module instead of an error, so callers can test a member
// for null without checking the id first.
const wmPaneModule& wmPaneModuleOf(uint32_t paneId) {
  static const wmPaneModule none{};
  return paneId >= wmFirstPaneId && paneId <= wmLastPaneId ? modules()[paneId - wmFirstPaneId] : none;
}

// The module is copied, so the caller's may be a local variable; null empties the entry.
void wmRegisterPaneModule(uint32_t paneId, const wmPaneModule* module) {
  if (paneId < wmFirstPaneId || paneId > wmLastPaneId) return;
  modules()[paneId - wmFirstPaneId] = module ? *module : wmPaneModule{};
}

statusCode wmCreatePane(uint32_t paneId, uint32_t slot, viewOwnerConnect owner, uint32_t* outViewId) {
  if (paneId < wmFirstPaneId || paneId > wmLastPaneId || paneId == paneReserved) return stFail;
  uint32_t viewId = 0;
  statusCode st = stOk;
  // The first switch settles the slot and the second makes the pane. Only the find pane, the
  // inspector and the duplicates pane heed the slot passed in; the others take their default from
  // the pane table.
  switch (paneId) {
    case paneFind:
    case paneInspector:
      // Slot 0 asks for the stored docking state: docked gives the pane's default slot, otherwise
      // it becomes a window of its own. Any other slot is used as given, and the docked byte is
      // then left alone.
      if (slot == 0) {
        const bool docked = optGetBool(paneId == paneFind ? prfFindIsDocked : prfInspectorIsDocked);
        setDockedByte(paneId, docked);
        slot = docked ? wmPaneDefaultSlot(paneId) : uint32_t(slotOwnWindow);
      }
      break;
    case paneDuplicates:
      // For any slot but the centre nothing is made, yet the result is stOk and outViewId is not
      // written.
      if (slot != slotCentre) return stOk;
      break;
    default:
      slot = wmPaneDefaultSlot(paneId);
      break;
  }
  switch (paneId) {
    case paneCatalogTree:
    case paneCollections:
    case paneDuplicates: {
      const uint32_t kind = paneId == paneCatalogTree   ? ttvKindCatalogTree
                            : paneId == paneCollections ? ttvKindCollections
                                                        : ttvKindDuplicates;
      int64_t id = makeTree(kind, slot);
      if (id < 0) {
        logErr(stFail, __FILE__, __LINE__, paneId);
        return stFail;
      }
      viewId = uint32_t(id);
      const treeRecord* tree = ttvRecordOf(viewId);
      // The owner is connected before the tree is filled, so it is in place for whatever the tree
      // reports from then on.
      if (tree && owner) owner(paneId, tree->window);
      uint32_t n = addPaneRecord(vkTokenTree, paneId, slot, nullptr, viewId);
      if (tree) wmSetView(n, static_cast<tokenTreeWidget*>(tree->window));
      if (paneId == paneDuplicates) {
        // Hidden first so that wmDockPane cannot take the pane as already shown in the slot and
        // return before it has cleared the slot of other windows.
        wmShowWindow(n, nullptr, false);
        Token dup{uint16_t(wmDuplicatesTokenKind), 0, tokenNoId, tokenNoId, 0};
        wmUpdateWindow(n, [&](wmWinInfo& r) { r.token = dup; });
        wmShellUp().showTokenIn(paneInfoBar, dup);
        wmDockPane(n, 0, slot);
      } else {
        wmFillPane(viewId, paneId, false);
      }
      break;
    }
    case paneItemList: {
      QWidget* window = nullptr;
      st = wmMakeContentsList(wmSlotHost(), wmSlotRect(slotCentre), &viewId, &window);
      if (st != stOk) logErr(st, __FILE__, __LINE__, paneId);
      if (window && owner) owner(paneId, window);
      uint32_t n = addPaneRecord(vkTokenList, paneId, slot, window, viewId);
      if (auto* list = qobject_cast<tokenListWidget*>(window)) wmSetView(n, list);
      // The record names the options the columns and view mode were just loaded from, so that a
      // later save of the list's layout goes back to the same ones.
      wmUpdateWindow(n, [](wmWinInfo& rec) {
        rec.columnLayoutOption = prfLvColsCF;
        rec.viewModeOption = prfMainListViewStyle;
      });
      // Activated here as well because wmDockPane returns early, without activating, when the new
      // record already counts as shown in its slot.
      wmActivateView(viewId);
      wmDockPane(n, 0, slot);
      break;
    }
    case paneStatusBar: {
      QStatusBar* bar = makeStatusBar();
      addPaneRecord(vkStatusBar, paneId, slot, bar, 0);
      showListCounts();
      break;
    }
    default: {
      const wmPaneModule& m = moduleOf(paneId);
      // A pane without a registered create function fails here, before outViewId is written.
      if (!m.create) return stFail;
      st = m.create(paneId, slot, owner, &viewId);
      if (st == stOk && paneId == paneFind) findPaneMade(slot == slotOwnWindow);
      break;
    }
  }
  if (outViewId) *outViewId = viewId;
  return st;
}

// The result is stFail on every path, also after the pane was shown, so the outcome has to be read
// from the pane's record.
statusCode wmShowPane(uint32_t paneId, bool show, bool create) {
  wmWinInfo r = paneRecord(paneId);
  if (!wmPresent(r) && create) {
    uint32_t id = paneId;
    // The event's handler is expected to make the pane, so the record is looked up again
    // afterwards; if there is still none, the call ends.
    appSend(appEventCreatePane, &id, 0);
    r = paneRecord(paneId);
  }
  if (!wmPresent(r)) return stFail;
  const uint32_t slot = r.dockSlot;
  switch (paneId) {
    case paneItemList:
      if (show) {
        wmDockPane(r.windowNumber, 0, slot);
        showListCounts();
        enableFilter(true);
      } else {
        wmShowWindow(r.windowNumber, nullptr, false);
      }
      return stFail;
    case paneFind:
      // The pane has three cases. On its own it is just shown or hidden; docked and closing, it
      // hands the filter and the slot back to the item list; docked and opening, it takes both
      // over. The open option is not written here but in wmSaveLayout.
      if (!wmFindDocked()) {
        wmShowWindow(r.windowNumber, nullptr, show);
        check(r.menuCommand, show);
      } else if (!show) {
        wmShowWindow(r.windowNumber, nullptr, false);
        filterFollows(paneItemList);
        itemListBack(slot);
        check(r.menuCommand, false);
      } else {
        wmDockPane(r.windowNumber, 0, slot);
        // A docked find pane must carry a valid smart folder token; anything else is replaced by
        // an empty query with no id.
        if (r.token.kind != tokenKindSmartFolder || !tokenIsValidKind(r.token)) {
          Token query{tokenKindSmartFolder, 0, 0, tokenNoId, 0};
          wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) { rec.token = query; });
        }
        filterFollows(paneFind);
        check(r.menuCommand, true);
        wmSetInfoBarButton(40065, findRuns(r));
      }
      return stFail;
    case paneDuplicates:
      if (!show) {
        wmShowWindow(r.windowNumber, nullptr, false);
        itemListBack(slot);
        check(r.menuCommand, false);
      } else {
        wmDockPane(r.windowNumber, 0, slot);
        if (r.token.kind != wmDuplicatesTokenKind)
          wmUpdateWindow(r.windowNumber, [](wmWinInfo& rec) { rec.token.kind = uint16_t(wmDuplicatesTokenKind); });
        check(r.menuCommand, true);
        // wmDockPane passes on the token from before the change above, or nothing when it returns
        // early, so the info bar is given the token from the record read again.
        giveInfoBar(paneRecord(paneId));
        enableFilter(false);
      }
      return stFail;
    case paneInspector:
    case paneCollections:
    case paneMap:
    case paneDisplayFilter:
      // These panes are tied to their slot: hiding one closes the whole slot, so the layout can
      // use its space. An undocked inspector has no slot to close and is only shown or hidden.
      if (paneId != paneInspector || wmInspectorDocked()) {
        if (show)
          wmDockPane(r.windowNumber, 0, slot);
        else
          wmHideSlot(slot, false);
      } else {
        wmShowWindow(r.windowNumber, nullptr, show);
      }
      break;
    case paneRorOdoved:
    case paneKeywords:
    case panePeople:
    case panePresets:
    case paneAnnotations:
      wmShowWindow(r.windowNumber, nullptr, show);
      break;
    default:
      return stFail;  // toolbar, status bar, info bar, explorer windows
  }
  check(r.menuCommand, show);
  // The item list, find and duplicates cases have returned by now, so this option is written only
  // for the panes of the last two groups.
  if (r.shownOption) optSetBool(r.shownOption, show ? 1 : 0);
  return stFail;
}

// The window number wins; with 0 or wmNoNumber the pane id is used instead. A window of its own
// cannot be a target here, as wmMovePane does that change.
statusCode wmDockPane(uint32_t windowNumber, uint32_t paneId, uint32_t slot) {
  wmWinInfo r = windowNumber && windowNumber != wmNoNumber ? wmGetWinInfo(windowNumber, 0, nullptr, 0, 0)
                                                          : paneRecord(paneId);
  if (slot == slotOwnWindow || !wmPresent(r)) return stFail;
  // Already shown and docked in this slot: returning here avoids hiding and showing the window
  // again, and also skips activating the view and filling the info bar.
  if (!wmSlotEmpty(slot) && !r.hidden && r.dockSlot == slot && r.docked && wmWindowInSlot(slot) == r.windowNumber)
    return stOk;
  // The slot is opened and laid out before wmSlotRect is asked below, since a closed slot has no
  // useful rectangle yet.
  if (wmSlotEmpty(slot)) {
    wmSetSlotEmpty(slot, 0);
    wmLayout();
  }
  // This also hides the window being docked and unchecks its command if it was shown in this slot,
  // which is why it is shown and checked again below.
  wmClearSlot(slot);
  wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) {
    rec.dockSlot = slot;
    rec.docked = 1;
  });
  wmShowWindow(r.windowNumber, nullptr, true);
  wmPlaceWindow(r.windowNumber, wmSlotRect(slot));
  if (r.viewId) wmActivateView(r.viewId);
  check(r.menuCommand, true);
  // The record is read again because r was copied before the changes above.
  if (slot == slotCentre) giveInfoBar(wmGetWinInfo(r.windowNumber, 0, nullptr, 0, 0));
  return stOk;
}

// Unlike wmHideSlot, this leaves the slot open for a new occupant and does not lay out the window;
// it unchecks the commands of what it hides but stores no option.
void wmClearSlot(uint32_t slot) {
  for (const wmWinInfo& r : wmAllWindows()) {
    if (r.dockSlot != slot || r.hidden) continue;
    wmShowWindow(r.windowNumber, nullptr, false);
    check(r.menuCommand, false);
  }
  if (QWidget* host = wmSlotHost()) host->update(wmSlotRect(slot));
}

// With keep the windows stay and the slot is marked as in use; without it they are hidden and the
// slot is marked empty. Either way the layout is done again. Menu checks are left to the caller.
void wmHideSlot(uint32_t slot, bool keep) {
  if (!keep)
    for (const wmWinInfo& r : wmAllWindows())
      if (r.dockSlot == slot && !r.hidden) wmShowWindow(r.windowNumber, nullptr, false);
  wmSetSlotEmpty(slot, keep ? 0 : 1);
  wmLayout();
}

statusCode wmMovePane(uint32_t paneId, uint32_t slot, bool hideOldSlot) {
  // Taken before slot 0 is replaced by the default, so 0 counts as a docked target.
  const bool dockedTarget = slot != slotOwnWindow;
  if (slot == 0) slot = wmPaneDefaultSlot(paneId);
  wmWinInfo r = paneRecord(paneId);
  if (!wmPresent(r) || r.dockSlot == slot) return stOk;
  QRect rect;
  if (dockedTarget) {
    wmSetSlotEmpty(slot, 0);
    wmLayout();
    // The moving pane's record still names its old slot, so this hides only the previous occupants
    // and not the pane itself.
    wmClearSlot(slot);
    rect = wmSlotRect(slot);
  }
  const uint32_t oldSlot = r.dockSlot;
  const bool wasDocked = r.docked;
  wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) {
    rec.dockSlot = slot;
    rec.docked = dockedTarget ? 1 : 0;
  });
  // Only these two panes change between child and top-level window. The record is read again so
  // that the module sees the new slot and docked state.
  if (paneId == paneInspector || paneId == paneFind) reparent(paneRecord(paneId), dockedTarget, rect);
  setDockedByte(paneId, dockedTarget);
  check(r.dockCommand, dockedTarget);
  if (r.dockedOption) optSetBool(r.dockedOption, dockedTarget ? 1 : 0);
  // The record has already left the old slot, so closing that slot does not hide the pane just
  // moved. A pane that was not docked has no old slot to close.
  if (hideOldSlot && wasDocked) wmHideSlot(oldSlot, false);
  if (dockedTarget) {
    if (slot == slotCentre) giveInfoBar(paneRecord(paneId));
    wmLayout();
  }
  return stOk;
}

// Only windows that are shown get the programHidden mark, so wmShowOwnWindows brings back exactly
// those and leaves alone the ones the user had closed. wmSaveLayout counts marked windows as
// shown.
void wmHideOwnWindows() {
  for (const wmWinInfo& r : wmAllWindows()) {
    if (r.dockSlot != slotOwnWindow || r.hidden) continue;
    wmShowWindow(r.windowNumber, nullptr, false);
    wmUpdateWindow(r.windowNumber, [](wmWinInfo& rec) { rec.programHidden = 1; });
  }
  wmSetProgramHidden(1);
}

void wmShowOwnWindows() {
  for (const wmWinInfo& r : wmAllWindows()) {
    if (r.dockSlot != slotOwnWindow || !r.programHidden) continue;
    wmUpdateWindow(r.windowNumber, [](wmWinInfo& rec) { rec.programHidden = 0; });
    wmShowWindow(r.windowNumber, nullptr, true);
  }
  wmSetProgramHidden(0);
}

QMenu* wmColumnMenu(int32_t windowNumber) {
  uint32_t listId = 0;
  if (windowNumber == -1) {
    listId = wmActiveList();
    // wmPaneViewId is negative when the pane has no view; the max turns that into 0, so -1 does
    // not become a huge unsigned id.
    if (!listId) listId = uint32_t(std::max<int64_t>(wmPaneViewId(paneItemList), 0));
  } else {
    // A find window's list is its second id, while a list or explorer window's is its view id.
    // Other kinds leave the id at 0.
    const wmWinInfo w = wmGetWinInfo(uint32_t(windowNumber), 0, nullptr, 0, 0);
    if (w.viewKind == vkFindWindow) listId = w.secondId;
    else if (w.viewKind == vkTokenList || w.viewKind == vkExplorer) listId = w.viewId;
  }
  // tlvColumnMenu logs an unknown list.
  return tlvColumnMenu(listId);
}

QMenu* wmBuildWindowMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("windowMenu"));
  QWidget* main = wmMainWindow();
  QAction* first = menu->addAction(main ? main->windowTitle() : QString());
  first->setData(int(cmdWindowMenuMain));
  first->setProperty("command", int(cmdWindowMenuMain));
  first->setCheckable(true);
  first->setChecked(true);
  // Commands are numbered by position: the main window has cmdWindowMenuMain, the first window
  // below it that plus 1, the second plus 2. The number therefore changes as windows open and
  // close.
  uint16_t next = cmdWindowMenuMain;
  bool any = false;
  for (const wmWinInfo& r : wmAllWindows()) {
    if (r.dockSlot != slotOwnWindow || r.hidden) continue;
    if (!any) menu->addSeparator();
    any = true;
    QString title;
    // A record without a widget is named after its token; the text block is released once it has
    // been turned into the title.
    if (r.window)
      title = r.window->windowTitle();
    else if (tokenIsValidKind(r.token)) {
      strBlock text = wmShellUp().tokenInfoText(r.token);
      title = qtText(text);
      strFreeIfTemp(&text, true);
    }
    QAction* a = menu->addAction(title);
    a->setProperty("command", int(++next));
    // The window number in the data identifies the window whatever its position, whereas the first
    // and last entries hold their command there.
    a->setData(qulonglong(r.windowNumber));
  }
  menu->addSeparator();
  QAction* reset = menu->addAction(qtResource(cmdResetWindowLayoutText));
  reset->setProperty("command", int(cmdResetWindowLayout));
  reset->setData(int(cmdResetWindowLayout));
  return menu;
}

// The marks follow the stored options, not the live records, so they can be set before a pane
// exists.
void wmCheckPaneMenus(uint32_t paneId) {
  const wmPaneInfo* row = wmPaneTableRow(paneId);
  if (!row) return;
  if (row->menuCommand && row->shownOption) check(row->menuCommand, optGetBool(row->shownOption));
  if (row->dockCommand && row->dockedOption) check(row->dockCommand, optGetBool(row->dockedOption));
}

void wmInitPaneMenus() {
  const std::pair<uint16_t, uint16_t> marks[] = {{40024, prfInspectorIsOpen}, {40073, prfInspectorIsDocked},
                                                 {40067, prfMapInspectorIsOpen}, {40134, prfDisplayFilterIsOpen},
                                                 {40042, prfRorOdovedIsOpen}, {40074, prfFindIsDocked}};
  for (const auto& [command, option] : marks) check(command, optGetBool(option));
  // This pass takes commands and options from the pane table; where a command appears in both, the
  // table's option decides.
  for (uint32_t pane : {uint32_t(paneInspector), uint32_t(paneMap), uint32_t(paneRorOdoved)}) wmCheckPaneMenus(pane);
}

void wmSaveLayout() {
  if (QWidget* main = wmMainWindow()) {
    const Qt::WindowStates s = main->windowState();
    const bool maximised = s & Qt::WindowMaximized, minimised = s & Qt::WindowMinimized;
    if (maximised) optSetBool(prfMainWndMax, 1);
    // A maximised or minimised frame does not have the normal size, so the stored window rectangle
    // is kept and only the bar positions are copied. Minimised alone leaves the stored maximised
    // option as it was.
    if (maximised || minimised) {
      optRect bars{int32_t(optGetInt(prfMainWndLeftBarPos)), int32_t(optGetInt(prfMainWndLeftHrzBarPos)),
                   int32_t(optGetInt(prfMainWndRightBarPos)), int32_t(optGetInt(prfMainWndRightHrzBarPos))};
      optSetRect(prfMainWndBB, bars);
    } else {
      const QRect g = main->frameGeometry();
      // Right and bottom are left plus width and top plus height: left 100 and width 800 give 900,
      // where QRect::right() would give 899.
      optSetRect(prfMainWndRect, optRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
      optSetBool(prfMainWndMax, 0);
    }
  }
  const bool programHidden = wmProgramHidden();
  for (const wmWinInfo& r : wmAllWindows()) {
    // Windows hidden by wmHideOwnWindows still count as shown, so saving in that state keeps them
    // as the user left them.
    const bool shown = !r.hidden || r.programHidden, own = r.dockSlot == slotOwnWindow;
    const wmPaneModule& m = moduleOf(r.paneId);
    if (shown && m.saveState) m.saveState(r, own);
    switch (r.paneId) {
      case paneFind:
        optSetBool(prfFindIsDocked, own ? 0 : 1);
        // The open option is stored only for a find pane in its own window, and not while the
        // program is hiding such windows.
        if (own && !programHidden) optSetBool(prfFindIsOpen, shown);
        break;
      case paneInspector:
        // The position is stored only for a shown inspector in its own window; a docked one has
        // the slot's rectangle, which would overwrite the last free position.
        if (shown && own && r.window) {
          const QRect g = r.window->geometry();
          optSetRect(prfInspectorWinRect, optRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
        }
        if (!programHidden) optSetBool(prfInspectorIsOpen, shown);
        optSetBool(prfInspectorIsDocked, own ? 0 : 1);
        break;
      case paneKeywords:
      case panePeople:
      case panePresets:
        if (!programHidden) optSetBool(r.shownOption, shown);
        break;
      default:  // the annotations window keeps its open option
        break;
    }
  }
}

statusCode wmFillPane(uint32_t viewId, uint32_t paneId, bool refresh) {
  // Without a view id the pane's own is looked up; a pane that has none is not an error, there is
  // just nothing to fill.
  if (viewId == 0 || viewId == wmNoNumber) {
    const int64_t id = wmPaneViewId(paneId);
    if (id < 0) return stOk;
    viewId = uint32_t(id);
  }
  if (paneId == paneItemList) {
    wmShellUp().showTokenInList(wmPaneToken(paneItemList, 0), refresh, false);
    return stOk;
  }
  if (paneId == paneCollections) {
    // The two roots; their groups are filled when they are opened.
    treeRecord* tree = ttvRecordOf(viewId);
    if (!tree) return stOk;
    for (uint32_t root : {uint32_t(tokenSpecialAlbums), uint32_t(tokenSpecialSmartFolders)})
      ttvInsertNode(*tree, tokenSpecial(root), Token{}, ttvAtRoot, 0, ttvAtNone, false, true, false);
    // Only the first root is opened; the second stays closed until the user opens it.
    if (tree->window) tree->window->expand(tree->window->model()->index(0, 0));
    return stOk;
  }
  if (paneId != paneCatalogTree) return stOk;
  // Folders go in before catalogs so that the nodes catalogs belong under are already there. The
  // result is that of the folders; if listing the catalogs fails, the tree just lacks them.
  DA folders{}, catalogs{};
  statusCode st = dbListCatFldTokens(&folders, true);
  if (st == stOk) st = ttvDspList(viewId, &folders, true, true, false, false);
  if (dbListCatalogTokens(&catalogs, false) == stOk && catalogs.count)
    ttvDspList(viewId, &catalogs, false, true, false, false);
  // Both arrays start out empty and are freed on every path, including after a failed listing.
  memFreeDA(&folders);
  memFreeDA(&catalogs);
  // Opens the top level only. The stored folders are opened after this, when all nodes are in
  // place.
  if (treeRecord* tree = ttvRecordOf(viewId))
    if (tree->window) tree->window->expandToDepth(0);
  // The folders the user left open, as their folder-info files say.
  ttvExpandStored(viewId);
  return st;
}

// Does nothing when there is no info bar or its module has no setButton, so callers need not check
// for the bar.
void wmSetInfoBarButton(uint16_t command, bool checked) {
  const wmWinInfo info = paneRecord(paneInfoBar);
  if (wmPresent(info) && moduleOf(paneInfoBar).setButton) moduleOf(paneInfoBar).setButton(info, command, checked);
}
