// Menu item helpers over the foundation's menu model.
#include "frame/menus/menuItems.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

#include "core/log.h"
#include "uiservices/menus.h"

namespace {

constexpr char kSource[] = "menuItems";

// The text cut to its first 255 characters: a new string.
strBlock cut(const strBlock& text) {
  const std::u16string_view v = strView(text);
  return strFromView(v.substr(0, std::min<size_t>(v.size(), dspMenuTextMax)));
}

// The menu (this one or a submenu) that holds the command's item, and the
// item's position there; -1 when none holds it.
QMenu* holderOf(QMenu* menu, uint32_t command, int32_t* at) {
  const QList<QAction*> items = menu->actions();
  for (int32_t i = 0; i < items.size(); ++i)
    if (uiActionCommand(items[i]) == command) {
      *at = i;
      return menu;
    }
  for (QAction* a : items)
    if (a->menu())
      if (QMenu* in = holderOf(a->menu(), command, at); *at >= 0) return in;
  *at = -1;
  return menu;
}

}  // namespace

statusCode dspMenuAddItem(QMenu* menu, strBlock text, uint32_t command, uint16_t reference, bool byCommand,
                          bool separatorFirst) {
  strBlock shown = cut(text);
  if (strHasTempMark(text)) memFreeDA(&text);
  statusCode st = stOk;
  if (!menu) {
    st = stFail;
  } else if (reference == dspMenuAppend) {
    if (separatorFirst) menu->addSeparator();
    uMenuInsert(menu, -1, command, shown, false);
  } else {
    // Before the reference: by its command (in the menu or one of its
    // submenus) or by its position in the menu.
    QMenu* holder = menu;
    int32_t at = -1;
    if (byCommand)
      holder = holderOf(menu, reference, &at);
    else if (reference < menu->actions().size())
      at = reference;
    if (at < 0)
      st = stFail;
    else
      uMenuInsert(holder, at, command, shown, false);
  }
  if (st != stOk) logErr(st, kSource, __LINE__, command, reference);
  memFreeDA(&shown);
  return st;
}

statusCode dspMenuAddSeparator(QMenu* menu, uint32_t) {
  if (!menu) {
    logErr(stFail, kSource, __LINE__);
    return stFail;
  }
  uMenuInsert(menu, 0, 0, strBlock{}, false);
  return stOk;
}
