#include "app/firstContact.h"

#include <QCoreApplication>
#include <QObject>

#include <iterator>
#include <string>

#include "app/Holmvane.h"
#include "app/appManager.h"
#include "app/mainHooks.h"
#include "app/mainWindow.h"
#include "app/windowPlace.h"
#include "catalogfiles/catalogFileSync.h"
#include "collections/smartFolders.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbItems.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "frame/mainMenu/mainMenuState.h"
#include "frame/statusBar.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "search/findEngine.h"
#include "uiservices/actions.h"
#include "uiservices/appSignals.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/preferences.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"

namespace {

rwTime realNow() { return cnvNowRwTime(true); }
rwTime (*g_now)() = realNow;

constexpr uint32_t kSampleName = 8659;
constexpr uint32_t kHelperQuestion = 22063;
constexpr uint32_t kLightTable = 6548;
constexpr uint32_t kHelpersPage = 8;  // the Preferences' Helpers page
constexpr uint16_t kMakeFirstContact = 47019;

// Minutes since the first start, unsigned: a first start in the future is
// very far away.
uint32_t minutesSinceFirstStart() { return uint32_t(g_now() - optRecord()->firstStartTime); }
bool versionDiffers() { return optRecord()->storedPrefsVersion != cnvOwnVersionStamp; }

// The sample catalog's name: the file name without its extension.
std::u16string sampleName() {
  std::u16string name(resStringText(kSampleName));
  if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos) name.resize(dot);
  return name;
}

Token sampleCatalog() { return dbFindTokenByName(tokenKindCatalog, sampleName(), 0); }

// The main window fitted onto the work area of its screen: stored as the
// window's rectangle while it is maximised, else moved there.
void fitMainWindow() {
  QWidget* w = mainWindowObject();
  if (!w) return;
  const QRect g = w->geometry();
  const optRect fitted = mainWindowRect(optRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, mainScreenWorkAreas());
  if (w->isMaximized() || optGetBool(prfMainWndMax)) optSetRect(prfMainWndRect, fitted);
  else w->setGeometry(fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top);
}

// The sample in the light table with the inspector, its first item shown
// (item ids have gaps: the first of its item table, not id 1).
void showSample(const Token& sample) {
  fitMainWindow();
  // The item first: showing its folder gives the list that folder's look,
  // which the light table then replaces; the inspector last, on the list's
  // selection (the collections tree selected its group meanwhile).
  uint32_t first = 0;
  const bool item = dbItemIdAt(sample.id2, 0, &first) == stOk && first;
  if (item) {
    // The list shows the item's folder first: when the catalog tree has that
    // node selected already (a sample just provided comes in selected), no
    // change of its selection refills the list, which would keep what the
    // collections tree put there.
    const uint32_t parent = dbItemParent(sample.id2, first);
    Token folder = parent == 0 || parent == tokenNoId ? sample : tokenItem(sample.id2, parent);
    amShowTokenInList(folder, true, false, true);
    amShowToken(tokenItem(sample.id2, first), false, true);
  } else {
    amShowToken(sample, true, true);
  }
  dspSetViewMode(4, -1, false);
  dspSetTableView(kLightTable);
  // The thumbnails keep a selection of their own: the item selected there too.
  const wmWinInfo list = wmGetWinInfo(0, paneItemList, nullptr, 0, 0);
  if (item && wmPresent(list))
    if (wmView* v = wmViewOf(list)) v->selectToken(tokenItem(sample.id2, first));
  if (const int64_t list = wmPaneViewId(paneItemList); list > 0) wmActivateView(uint32_t(list));
  dspShowInspector();
}

// Steps 3 to 8 of the greeting; its result r.
int32_t greet(bool force, uint32_t m) {
  const bool differs = versionDiffers();
  logMsg(logNormal, "attempting first contact...", differs, m < 10, LOGSRC, __LINE__);
  int32_t r = -1;
  const Token found = sampleCatalog();
  if (force || (differs && m < 10)) {
    r = found.kind ? 22100 : lsProvideSampleCatalog();
    // The provided catalog's node comes into the tree (its event) before the
    // sample is shown there.
    if (!found.kind) QCoreApplication::sendPostedEvents();
  }
  else if (!differs) r = m < 10 ? 0 : -1;
  if (differs || force) {
    sfCreateDefaultSmartFolders();
    const int64_t collections = wmPaneViewId(paneCollections);
    if (collections > 0) ttvSelectNode(uint32_t(collections), tokenSpecial(tokenSpecialSmartFolders));
  }
  if (dbCatCount() == 1 || r == 0 || r == 22100) {
    const Token sample = sampleCatalog();
    if (sample.kind == tokenKindCatalog) {
      showSample(sample);
      r = 0;
    }
  }
  if (differs || force) shellUp().postMessage(appEventAskPreferences, nullptr, 0);
  return r;
}

void askHelperSetUp() {
  if (dspAskMsg(kHelperQuestion) == uiAnswerYes) optPreferencesDialog(kHelpersPage);
}

uint8_t makeFirstContact(uint32_t, const actTarget&) {
  amMakeFirstContact(true);
  return 1;
}

constexpr actCommand kCommands[] = {{kMakeFirstContact, 0, "debug.makeFirstContact", makeFirstContact}};

}  // namespace

statusCode amFirstContact() {
  mainUp().historyReset();
  const uint32_t m = minutesSinceFirstStart();
  int32_t r = 0;
  if (m < amFirstContactMinutes) {
    r = greet(false, m);
    if (r == 0) return 0;
  }
  if (fndeRunningFinds() == 0) {
    if (wmPaneViewId(paneCatalogTree) <= 0) return -1;
    return amShowToken(tokenCatFolder(0), true, false) ? stOk : statusCode(-1);
  }
  if (auto* bar = dynamic_cast<dspStatusBar*>(wmWindowHandle(0, paneStatusBar))) {
    dspSetStatusCounts(bar, statusNoCount, statusNoBytes, statusNoCount);
    dspSetStatusPart2(bar, 0, strBlock{}, false);
  }
  return statusCode(r);
}

statusCode amMakeFirstContact(bool force) {
  const uint32_t m = minutesSinceFirstStart();
  if (!force && m >= amFirstContactMinutes) return -1;
  return statusCode(greet(force, m));
}

void amSetFirstContactClock(rwTime (*now)()) { g_now = now ? now : realNow; }

void amRegisterFirstContactCommand() { actRegister(actContext::mainWindow, kCommands, std::size(kCommands)); }

void amRegisterFirstContact() {
  mainHooks h{};
  h.firstContact = [] { amFirstContact(); };
  mergeMainHooks(h);
  static bool connected = false;
  if (connected) return;
  connected = true;
  appSignals* s = &appSignals::hub();
  QObject::connect(s, &appSignals::askHelperSetUp, s, askHelperSetUp);
}
