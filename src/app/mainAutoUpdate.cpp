/*
 * Connects the AutoUpdate window to the main window's hooks and carries out its commands.
 * Registration fills the window's services and puts a tool window lookup in front of the one
 * already registered. A command narrows step by step, from command number to current token to a
 * list of catalogs, and a token that is no catalog just opens the window.
 */
#include "app/mainAutoUpdate.h"


#include <algorithm>
#include <vector>

#include "app/appManager.h"
#include "app/findSimilar.h"
#include "app/mainHooks.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/autoUpdateList.h"
#include "uiservices/autoUpdate/autoUpdateDialog.h"
#include "uiservices/autoUpdate/autoUpdateWindow.h"
#include "uiservices/autoUpdate/model/aupdModel.h"
#include "uiservices/catalogChecks.h"
#include "views/window/windowManager.h"

namespace {

QWidget* (*g_otherToolWindow)(uint32_t) = nullptr;

QWidget* toolWindow(uint32_t satellite) {
  if (satellite == satAutoUpdate) return dspAupdWindow();
  return g_otherToolWindow ? g_otherToolWindow(satellite) : nullptr;
}

}  // namespace

void mainRegisterAutoUpdate() {
  aupdInstallWindow();
  aupdServices s{};
  s.showToken = [](const Token& t, int64_t flag, bool history) { amShowToken(t, flag != 0, history); };
  s.findSimilar = amFindSimilar;
  s.checkBlobsWithProgress = [](uint32_t catId) { return dspCheckCatalogBlobs(catId, true, true); };
  aupdSetServices(&s);
  // Taken before the merge below hands over this file's lookup. The comparison matters if
  // registration runs again: toolWindow saved as its own fallback would call itself without end
  // for any other satellite.
  if (mainUp().toolWindow != toolWindow) g_otherToolWindow = mainUp().toolWindow;
  mainHooks m{};
  m.toolWindow = toolWindow;
  m.closeAupdWindow = [] { dspAupdClose(nullptr, true); };
  mergeMainHooks(m);
}

void mainReopenAutoUpdate() {
  if (optGetBool(prfAutoUpdateIsOpen)) dspAupdOpen(false);
}

uint8_t mainAutoUpdateCommand(uint16_t command) {
  if (command == cmdAutoUpdateWindow) {
    dspAupdOpen(false);
    return 1;
  }
  if (command != cmdAutoUpdateCatalog) return 0;
  Token t{};
  if (wmMainWindow()) wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  return mainAutoUpdateToken(t);
}

uint8_t mainAutoUpdateToken(const Token& t) {
  if (t.kind != tokenKindCatalog) {
    dspAupdOpen(false);
    return 1;
  }
  return mainAutoUpdateCatalogs({t});
}

uint8_t mainAutoUpdateCatalogs(const std::vector<Token>& tokens) {
  // The empty test is needed because all_of is true for an empty range, and tokens.front() below
  // needs an element.
  if (tokens.empty() ||
      !std::all_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == tokenKindCatalog; }))
    return 0;
  DA list{};
  memInitDA(&list, sizeof(Token), tokens.size(), false);
  for (const Token& t : tokens) memAppendDA(&list, &t);
  aupdAddItems(&list);
  memFreeDA(&list);
  dspAupdOpen(true);
  dspAupdSelectToken(tokens.front());
  return 1;
}
