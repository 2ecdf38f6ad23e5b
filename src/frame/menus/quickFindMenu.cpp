// The QuickFind menu: built for each opening, and its commands.
#include "frame/menus/toolbar.h"

#include <QAction>
#include <QMenu>

#include <iterator>
#include <set>
#include <string>

#include "database/tokenEngine.h"
#include "frame/menus/menuItems.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "prefs/optionsSave.h"
#include "uiservices/actions.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {
// Builds the QuickFind popup from the current options and runs its commands, most of which write
// to those same options. The menu keeps no state of its own: a handler only changes the option,
// and the next build shows the result. Commands reach their handlers through the action registry,
// so the table must be registered before one is run.
constexpr uint32_t kMenuQuickFind = 194;
}

// Counts distinct catalogs, not tokens: items from catalogs 4, 4 and 9 give 2.
uint32_t dspSelectionCatalogCount() {
  DA tokens = dspToolbarUp().selection();
  std::set<uint32_t> catalogs;
  for (uint64_t i = 0; i < memCountDA(&tokens); ++i) {
    Token t = tokenListAt(&tokens, i);
    // A found item is normalized first, since only catalog and item tokens are counted below.
    if (t.kind == tokenKindFoundItem) t = tokenNormalize(t, false);
    if (t.kind == tokenKindCatalog || t.kind == tokenKindItem) catalogs.insert(t.id2);
  }
  memFreeDA(&tokens);
  return uint32_t(catalogs.size());
}

QMenu* dspQuickFindMenu(QWidget* parent) {
  QMenu* menu = uiBuildPopup(kMenuQuickFind, parent);
  if (!menu) menu = new QMenu(parent);
  uiMenuCheck(menu, optGetInt(prfQuickFindMode), true);
  if (optGetBool(prfKeepRecentQuickFinds)) uiMenuCheck(menu, 45550, true);
  if (optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats))
    dspMenuAddItem(menu, strFromView(u"export QuickFindHistory", true), 45552, dspMenuAppend, false, false);
  if (uiMenuFind(menu, 45530)) {
    const uint32_t n = dspSelectionCatalogCount();
    // The text is read before the item is removed, and the checks and greying are set after the
    // new item is in, because they would be lost with the old one.
    strBlock text = strFromQt(uiMenuFind(menu, 45531) ? uiMenuFind(menu, 45531)->text() : QString());
    strAppend(&text, strFromView(u" (" + std::u16string(qtView(QString::number(n))) + u")"), true);
    uiMenuRemove(menu, 45531);
    uMenuInsertSelItem(menu, text);
    uiMenuCheck(menu, optGetBool(prfQuickFindInSelection) ? 45531 : 45530, true);
    uiMenuGrey(menu, 45531, n == 0);
  }
  return menu;
}

namespace {

uint8_t inAll(uint32_t, const actTarget&) {
  optSetBool(prfQuickFindInSelection, 0);
  return 1;
}
uint8_t inSelection(uint32_t, const actTarget&) {
  optSetBool(prfQuickFindInSelection, 1);
  return 1;
}
uint8_t setAsDefault(uint32_t, const actTarget&) {
  // Stores this one option only, and nothing when rtNoSave is set.
  if (!optGetBool(rtNoSave)) optSaveStored(optRecord(), prfQuickFindMode);
  return 1;
}
uint8_t keepHistory(uint32_t, const actTarget&) {
  optSetBool(prfKeepRecentQuickFinds, optGetBool(prfKeepRecentQuickFinds) ? 0 : 1);
  return 1;
}
uint8_t deleteHistory(uint32_t, const actTarget&) {
  memFreeFDA(&optRecord()->prfRecentQuickFinds);
  optRegDelete(prfRecentQuickFinds);
  return 1;
}
uint8_t exportHistory(uint32_t, const actTarget&) {
  dspToolbarUp().exportQuickFindHistory();
  return 1;
}
// The command number itself is stored as the mode, so the menu can check the item straight from
// the option.
uint8_t target(uint32_t command, const actTarget&) {
  optSetInt(prfQuickFindMode, command);
  return 1;
}

// A row covers a range of commands, or a single one when its second number is 0.
constexpr actCommand kQuickFindCommands[] = {
    {45501, 45529, "quickFind.target", target},
    {45530, 0, "quickFind.inAllCatalogs", inAll},
    {45531, 0, "quickFind.inSelection", inSelection},
    {45540, 0, "quickFind.setAsDefault", setAsDefault},
    {45550, 0, "quickFind.keepHistory", keepHistory},
    {45551, 0, "quickFind.deleteHistory", deleteHistory},
    {45552, 0, "quickFind.exportHistory", exportHistory},
};

}  // namespace

void dspRegisterQuickFindCommands() {
  static const bool once = actRegister(actContext::mainWindow, kQuickFindCommands, std::size(kQuickFindCommands));
  (void)once;
}

void dspQuickFindCommand(uint32_t command) {
  dspRegisterQuickFindCommands();
  // Command 0 belongs to no row and is not run.
  if (command) actRun(command);
}
