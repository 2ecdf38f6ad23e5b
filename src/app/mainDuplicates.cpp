// The duplicate finder in the program (see mainDuplicates.h).
#include "app/mainDuplicates.h"

#include <QApplication>

#include "app/appManager.h"
#include "app/findTools.h"
#include "app/mainExplorers.h"
#include "app/mainHooks.h"
#include "findui/findDuplicates/findDuplicates.h"
#include "findui/findDuplicates/model/dupResults.h"
#include "findui/findDuplicates/model/dupSearch.h"
#include "inspector/ispItemSections.h"
#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/qtStrings.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"

namespace {

DA duplicatesList(bool withDuplicates, bool duplicates) { return fdDuplicatesList(withDuplicates, duplicates); }

void newSearch() { findDuplicates(mainWnd()); }

// A results list in an explorer window of its own.
void showInNewWindow(const Token& t) { amShowInNewWindow(t); }

// A result token selected in the duplicates pane, the pane shown first.
void showInPane(const Token& t) {
  wmShowPane(paneDuplicates, true, true);
  const int64_t tree = wmPaneViewId(paneDuplicates);
  if (tree > 0) ttvSelectNode(uint32_t(tree), fdNodeToken(t.kind));
}

void summary(ispDuplicatesSummary* out, bool withReport) {
  dupSummary s;
  std::u16string report;
  fdResultSummary(&s, withReport ? &report : nullptr);
  *out = ispDuplicatesSummary{};
  out->hasResult = s.queryId ? 1 : 0;
  out->catalogs = uint64_t(s.sources) + s.targets;
  out->withDuplicates = s.dupItemCount;
  out->withDuplicatesBytes = s.dupItemBytes;
  out->duplicates = s.dupCount;
  out->duplicatesBytes = s.dupBytes;
  out->uniques = s.uniqueCount;
  out->uniquesBytes = s.uniqueBytes;
  out->report = std::move(report);
}

void clearDuplicates() { fdClearResults(true); }

// The nodes under a node of the results tree, with their texts, copied
// under the same tokens into another tree.
void copyNodes(const treeRecord& from, uint32_t node, const Token& parent, uint32_t to) {
  for (uint32_t child : from.nodes->children(node)) {
    const Token t = from.nodes->nodeToken(child);
    if (ttvAddToken(to, t, parent, false, false, false, false) != stOk) continue;
    strBlock text = strFromQt(from.nodes->nodeText(child));
    ttvSetNodeText(to, t, text);
    memFreeDA(&text);
    copyNodes(from, child, t, to);
  }
}

// The results tree of the duplicates pane in a tree explorer window of its
// own, with the pane's receivers; the failure sound without results.
void resultsInNewWindow() {
  const int64_t docked = wmPaneViewId(paneDuplicates);
  const treeRecord* from = docked > 0 ? ttvRecordOf(uint32_t(docked)) : nullptr;
  if (!from || from->nodes->childCount(ttvNoNode) == 0) {
    dspBeep(dspSoundFailure);
    return;
  }
  const Token root = wmPaneToken(paneDuplicates, 0);
  const uint32_t tree = mainOpenTreeExplorer(paneDuplicates, root, 8842, amConnectPaneView);
  if (!tree) {
    dspBeep(dspSoundFailure);
    return;
  }
  copyNodes(*from, ttvNoNode, Token{}, tree);
  ttvExpandRoot(tree);
}

// The duplicates pane's tree, made with the app manager as its owner, and
// shown with the results' token.
uint32_t resultTree() {
  uint32_t view = 0;
  amShowDuplicates(Token{tokenKindDupPane, 0, tokenNoId, tokenNoId, 0}, &view);
  return view;
}

}  // namespace

void mainRegisterDuplicates() {
  fdRegister();
  fdPaneHooks pane{resultTree};
  fdSetPaneHooks(&pane);
  amDuplicateHooks d{};
  d.hasResults = fdHasResults;
  d.hasDuplicates = fdHasDuplicates;
  d.hasUniques = fdHasUniques;
  d.duplicatesList = duplicatesList;
  d.uniquesList = fdUniquesList;
  d.newSearch = newSearch;
  d.clearResults = fdPurgeResults;
  d.refreshLabels = fdRefreshNodeTexts;
  d.showInPane = showInPane;
  d.showInNewWindow = showInNewWindow;
  d.showTreeInNewWindow = resultsInNewWindow;
  setAmDuplicateHooks(&d);
  ispFindHooks i{};
  i.duplicatesSummary = summary;
  ispSetFindHooks(&i);
  mainHooks m{};
  m.stopDuplicateSearch = fdStopSearch;
  m.workersRunning = fdSearchRuns;
  m.clearDuplicates = clearDuplicates;
  mergeMainHooks(m);
}

uint8_t mainFindDuplicatesCommand() {
  const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
  if (wmDuplicatesPaneExists() && !shift) {
    wmShowPane(paneDuplicates, !wmPaneShown(nullptr, paneDuplicates), false);
    return 1;
  }
  findDuplicates(mainWnd());
  return 1;
}
