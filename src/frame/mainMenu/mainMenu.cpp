#include "frame/mainMenu/mainMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <array>

#include "core/log.h"
#include "core/serviceTable.h"
#include "frame/iconPictures.h"
#include "frame/menus/menuItems.h"
#include "frame/menus/toolbar.h"
#include "frame/submenus/submenus.h"
#include "resources/commandIds.h"
#include "resources/stringTable.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

QMenu* noLabelMenu(bool) { return nullptr; }
QMenu* noMenu() { return nullptr; }
QMenu* noColumnMenu(int32_t) { return nullptr; }
void noCommand(uint32_t) {}
constinit serviceTable<dspMainMenuHooks> g_hooks{{noLabelMenu, noMenu, noMenu, noColumnMenu, noMenu, noCommand}};

// The titles that this module loads itself stay within 30 characters.
constexpr int kTitleMax = 30;
// The icons of menu entries.
constexpr int kBitmapSize = 13;
// The second shared action of a command that the main menu shows twice
// with different texts (44017: "XMP" in "&Copy", "Copy XMP record" in
// "Metadata").
constexpr uint32_t kSecondTextKind = 2;

enum : uint32_t {
  kCopyPlaceholder = 44103,
  kLabelPlaceholder = 65112,
  kRatingPlaceholder = 65113,
  kRotatePlaceholder = 65114,
  kMetadataPlaceholder = 65115,
  kOrderByPlaceholder = 40029,
  kPasteXmp = 44018,
};
enum : int32_t { kFileMenu = 0, kEditMenu = 1, kItemMenu = 2, kViewMenu = 3 };

struct mainMenuState {
  QPointer<QMenuBar> bar;
  std::array<int32_t, dspMenuSlotCount> positions{-1, -1, -1, -1, -1};
  std::array<QPointer<QMenu>, dspMenuSlotCount> popups;
  QPointer<QMenu> orderBy, window;
};
mainMenuState& state() {
  static mainMenuState s;
  return s;
}

QString title(uint16_t id) { return qtText(resStringText(id).substr(0, kTitleMax)); }

void setIcon(QAction* a, uint16_t bitmap) {
  if (!bitmap) return;
  const QPixmap p = dspResourcePixmap(bitmap, kBitmapSize);
  if (p.isNull())
    logMsg(logNormal, "menu bitmap missing", bitmap, uiActionCommand(a), LOGSRC, __LINE__);
  else
    a->setIcon(dspCommandIcon(uiActionCommand(a), QIcon(p)));
}

// Commands chosen among the own actions of a popup that another module
// built go to the main window's command switch.
void forwardCommands(QMenu* popup) {
  QObject::connect(popup, &QMenu::triggered, popup, [](QAction* a) {
    const uint32_t command = uiActionCommand(a);
    if (command && a->parent() != QCoreApplication::instance()) dspMainMenuUp().command(command);
  });
}

// The popup of another module taken into the menu: its name, the commands
// of its own actions forwarded.
QMenu* adopt(QMenu* popup, QWidget* parent, const char* name) {
  if (!popup) return nullptr;
  popup->setParent(parent, popup->windowFlags());
  popup->setObjectName(QString::fromLatin1(name));
  forwardCommands(popup);
  return popup;
}

// The direct item of the command in the menu, or null.
QAction* directItem(QMenu* menu, uint32_t command) {
  const int32_t at = uMenuItemPos(menu, command);
  return at < 0 ? nullptr : menu->actions().at(at);
}

// Steps of a builder that works by position: the remembered position found
// from the placeholder the first time; the placeholder (by command for
// Delete) or the old popup at the position removed; the popup put there.
void putAtPosition(dspMenuSlot slot, int32_t submenu, uint32_t placeholder, bool byCommand, QMenu* popup,
                   const QString& text) {
  mainMenuState& s = state();
  const auto i = static_cast<size_t>(slot);
  QMenu* menu = dspMainSubmenu(submenu);
  if (!menu) {
    logMsg(logNormal, "main menu popup not built", placeholder, submenu, LOGSRC, __LINE__);
    delete popup;
    return;
  }
  if (!popup) {
    // Nobody builds it: an empty greyed popup holds its place.
    popup = new QMenu(menu);
    popup->setEnabled(false);
  }
  if (s.positions[i] < 0) s.positions[i] = uMenuItemPos(menu, placeholder);
  const int32_t at = s.positions[i];
  if (at < 0) {
    logMsg(logNormal, "main menu placeholder missing", placeholder, submenu, LOGSRC, __LINE__);
    delete popup;
    return;
  }
  QAction* old = byCommand ? directItem(menu, placeholder) : (at < menu->actions().size() ? menu->actions()[at] : nullptr);
  if (old) {
    menu->removeAction(old);
    if (QMenu* oldPopup = old->menu()) oldPopup->deleteLater();
  }
  const QList<QAction*> items = menu->actions();
  popup->setTitle(text);
  QAction* put = menu->insertMenu(at < items.size() ? items[at] : nullptr, popup);
  if (!byCommand) put->setData(QVariant::fromValue<uint>(placeholder));
  s.popups[i] = popup;
}

// The persistent popup's entries replaced by those of the newly built menu,
// which are moved over (with their submenus) before it goes: an action left
// in two menus would report its choice twice.
void refill(QMenu* popup, QMenu* built) {
  popup->clear();
  if (!built) return;
  for (QAction* a : built->actions()) {
    built->removeAction(a);
    if (a->parent() == built) a->setParent(popup);
    if (QMenu* sub = a->menu(); sub && sub->parent() == built) sub->setParent(popup, sub->windowFlags());
    popup->addAction(a);
  }
  delete built;
}

}  // namespace

const dspMainMenuHooks& dspMainMenuUp() { return g_hooks.get(); }
void setDspMainMenuHooks(const dspMainMenuHooks* t) { g_hooks.set(t); }

void dspFillMenu(QMenu* menu, const dspMenuModel& model, bool shared) {
  if (!menu) return;
  for (const dspMenuEntry& e : model.entries) {
    QAction* a = nullptr;
    if (shared) {
      const QString text = qtText(std::u16string_view(e.text).substr(0, dspMenuTextMax));
      a = uiCommandAction(e.command);
      // The same item whether or not its text shows the key (a shared
      // action shows its shortcut itself).
      const auto bare = [](const QString& t) { return t.section(QLatin1Char('\t'), 0, 0); };
      if (!a->text().isEmpty() && bare(a->text()) != bare(text)) a = uiCommandAction(e.command, kSecondTextKind);
      a->setText(text);
      if (e.separatorBefore) menu->addSeparator();
      menu->addAction(a);
    } else {
      if (dspMenuAddItem(menu, strFromView(e.text, true), e.command, dspMenuAppend, false, e.separatorBefore) != stOk)
        continue;
      a = menu->actions().back();
    }
    a->setEnabled(!e.greyed);
    setIcon(a, e.bitmap);
  }
}

QMenu* dspMenuOfModel(const dspMenuModel& model, const QString& text, QWidget* parent) {
  auto* menu = new QMenu(text, parent);
  dspFillMenu(menu, model, false);
  return menu;
}

int32_t dspMenuPosition(dspMenuSlot slot) { return state().positions[static_cast<size_t>(slot)]; }
QMenu* dspMenuPopup(dspMenuSlot slot) { return state().popups[static_cast<size_t>(slot)]; }

void dspSetMainMenuBar(QMenuBar* bar) {
  mainMenuState& s = state();
  s = mainMenuState{};
  s.bar = bar;
}

QMenuBar* dspMainMenuBar() { return state().bar; }

QMenu* dspMainSubmenu(int32_t index) {
  QMenuBar* bar = state().bar;
  if (!bar || index < 0) return nullptr;
  const QList<QAction*> items = bar->actions();
  return index < items.size() ? items[index]->menu() : nullptr;
}

void dspBuildDeleteMenu() {
  QMenu* file = dspMainSubmenu(kFileMenu);
  QAction* placeholder = file ? directItem(file, cmdDelete) : nullptr;
  // The placeholder's text without the key it shows: the popup's title.
  const QString text = placeholder ? placeholder->text().section(QLatin1Char('\t'), 0, 0) : title(8978);
  QMenu* popup = nullptr;
  if (file) {
    popup = new QMenu(file);
    popup->setObjectName(QStringLiteral("menuDelete"));
    dspFillMenu(popup, dspDeleteMenu(true, true, true, false, std::u16string(qtView(text))), true);
  }
  putAtPosition(dspMenuSlot::deleteMenu, kFileMenu, cmdDelete, true, popup, text);
}

void dspBuildCopyMenu() {
  // By command, anywhere in the bar: the Copy popup and "Paste XMP record"
  // before the placeholder, which then goes.
  QMenuBar* bar = state().bar;
  if (!bar) return;
  for (QAction* top : bar->actions()) {
    QMenu* menu = top->menu();
    QAction* placeholder = menu ? directItem(menu, kCopyPlaceholder) : nullptr;
    if (!placeholder) continue;
    auto* popup = new QMenu(placeholder->text().section(QLatin1Char('\t'), 0, 0), menu);
    popup->setObjectName(QStringLiteral("menuCopy"));
    dspFillMenu(popup, dspCopyMenu(Token{}), true);
    menu->insertMenu(placeholder, popup);
    QAction* paste = uiCommandAction(kPasteXmp);
    paste->setText(title(9013));
    menu->insertAction(placeholder, paste);
    menu->removeAction(placeholder);
    return;
  }
  logMsg(logNormal, "main menu placeholder missing", kCopyPlaceholder, -1, LOGSRC, __LINE__);
}

void dspBuildRatingMenu() {
  QMenu* popup = adopt(dspMainMenuUp().ratingMenu(), dspMainSubmenu(kItemMenu), "menuRating");
  putAtPosition(dspMenuSlot::rating, kItemMenu, kRatingPlaceholder, false, popup, title(8919));
}

void dspBuildRotateMenu() {
  QMenu* popup = adopt(dspMainMenuUp().rotateMenu(), dspMainSubmenu(kItemMenu), "menuRotate");
  putAtPosition(dspMenuSlot::rotate, kItemMenu, kRotatePlaceholder, false, popup, title(9001));
}

void dspBuildXmpMenu() {
  QMenu* item = dspMainSubmenu(kItemMenu);
  QMenu* popup = nullptr;
  if (item) {
    popup = new QMenu(item);
    popup->setObjectName(QStringLiteral("menuMetadata"));
    dspFillMenu(popup, dspXmpMenu(Token{}, false, false), true);
  }
  putAtPosition(dspMenuSlot::metadata, kItemMenu, kMetadataPlaceholder, false, popup, title(9268));
}

void dspBuildLabelMenu() {
  // Each build reads the label names and colours anew.
  QMenu* popup = adopt(dspMainMenuUp().labelMenu(true), dspMainSubmenu(kItemMenu), "menuLabel");
  putAtPosition(dspMenuSlot::label, kItemMenu, kLabelPlaceholder, false, popup, title(8299));
}

void dspBuildOrderByMenu(int32_t window) {
  mainMenuState& s = state();
  if (!s.orderBy) {
    QMenu* view = dspMainSubmenu(kViewMenu);
    QAction* placeholder = view ? directItem(view, kOrderByPlaceholder) : nullptr;
    if (!placeholder) {
      logMsg(logNormal, "main menu placeholder missing", kOrderByPlaceholder, kViewMenu, LOGSRC, __LINE__);
      return;
    }
    s.orderBy = new QMenu(title(8530), view);
    s.orderBy->setObjectName(QStringLiteral("menuOrderBy"));
    forwardCommands(s.orderBy);
    view->insertMenu(placeholder, s.orderBy)->setData(QVariant::fromValue<uint>(kOrderByPlaceholder));
    view->removeAction(placeholder);
  }
  refill(s.orderBy, dspMainMenuUp().columnMenu(window));
  s.orderBy->setEnabled(!s.orderBy->isEmpty());
  if (s.bar) s.bar->update();
}

void dspBuildWindowMenu() {
  mainMenuState& s = state();
  if (!s.bar) return;
  if (!s.window) {
    const QList<QAction*> items = s.bar->actions();
    if (items.size() < 2) {
      logMsg(logNormal, "Window menu not placed", items.size(), 0, LOGSRC, __LINE__);
      s.bar->update();
      return;
    }
    QAction* placeholder = items[items.size() - 2];
    s.window = new QMenu(title(8750), s.bar);
    s.window->setObjectName(QStringLiteral("menuWindow"));
    s.bar->insertMenu(placeholder, s.window);
    s.bar->removeAction(placeholder);
  }
  refill(s.window, dspMainMenuUp().windowMenu());
  s.bar->update();
}

QMenu* dspOrderByMenu() { return state().orderBy; }
QMenu* dspWindowMenu() { return state().window; }

void dspInstallMainMenu(QMenuBar* bar) {
  dspSetMainMenuBar(bar);
  dspBuildDeleteMenu();
  dspBuildCopyMenu();
  dspBuildRatingMenu();
  dspBuildRotateMenu();
  dspBuildXmpMenu();
  dspBuildLabelMenu();
  dspBuildOrderByMenu(-1);
  dspBuildWindowMenu();
  // What the menu bar's opening rebuilds.
  if (QMenu* view = dspMainSubmenu(kViewMenu))
    QObject::connect(view, &QMenu::aboutToShow, view, [] { dspBuildOrderByMenu(-1); });
  if (QMenu* window = dspWindowMenu())
    QObject::connect(window, &QMenu::aboutToShow, window, [] { dspBuildWindowMenu(); });
}
