// The QuickFind menu: built for each opening, and its commands.
#include "frame/menus/toolbar.h"

#include <QAction>
#include <QMenu>

#include <set>
#include <string>

#include "database/tokenEngine.h"
#include "frame/menus/menuItems.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "prefs/optionsSave.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {
constexpr uint32_t kMenuQuickFind = 194;
}

uint32_t dspSelectionCatalogCount() {
  DA tokens = dspToolbarUp().selection();
  std::set<uint32_t> catalogs;
  for (uint64_t i = 0; i < memCountDA(&tokens); ++i) {
    Token t = tokenListAt(&tokens, i);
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
    strBlock text = strFromQt(uiMenuFind(menu, 45531) ? uiMenuFind(menu, 45531)->text() : QString());
    strAppend(&text, strFromView(u" (" + std::u16string(qtView(QString::number(n))) + u")"), true);
    uiMenuRemove(menu, 45531);
    uMenuInsertSelItem(menu, text);
    uiMenuCheck(menu, optGetBool(prfQuickFindInSelection) ? 45531 : 45530, true);
    uiMenuGrey(menu, 45531, n == 0);
  }
  return menu;
}

void dspQuickFindCommand(uint32_t command) {
  switch (command) {
    case 0: return;
    case 45530: optSetBool(prfQuickFindInSelection, 0); return;
    case 45531: optSetBool(prfQuickFindInSelection, 1); return;
    case 45540:
      if (!optGetBool(rtNoSave)) optSaveStored(optRecord(), prfQuickFindMode);
      return;
    case 45550: optSetBool(prfKeepRecentQuickFinds, optGetBool(prfKeepRecentQuickFinds) ? 0 : 1); return;
    case 45551:
      memFreeFDA(&optRecord()->prfRecentQuickFinds);
      optRegDelete(prfRecentQuickFinds);
      return;
    case 45552: dspToolbarUp().exportQuickFindHistory(); return;
    default:
      if (command >= 45501 && command <= 45529) optSetInt(prfQuickFindMode, command);
      return;
  }
}
