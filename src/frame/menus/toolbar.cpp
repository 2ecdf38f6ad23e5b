// The main toolbar, the QuickFind box and its menu.
#include "frame/menus/toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QIconEngine>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <iterator>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/serviceTable.h"
#include "frame/imageListSet.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/menus/menuItems.h"
#include "frame/menus/toolbarRules.h"
#include "uiservices/controls.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

// Builds the main window's toolbar from one table of slots, which also answers for the pictures
// and tooltips of its commands. Buttons show shared command actions, so dspUpdateToolbar sets
// states on the actions and not on the buttons. The last slot is the QuickFind drop-down, added
// with its text box by dspAddQuickFindBox, which can serve another bar as well. What the toolbar
// must ask of the rest of the program goes through a table of hooks. The current bar and box are
// kept in globals for the other functions here.
constexpr char kSource[] = "toolbar";
constexpr int kButton = 38, kIcon = 32, kBoxWidth = 180;
constexpr uint32_t kBand = 0x246312;
constexpr uint16_t kIdleText = 8617, kBoxTip = 8729;
constexpr uint32_t kBoxId = 1212, kQuickFind = 40068;

using S = dspSlotStyle;
// Each row holds command, image index, style and tooltip text, in order from left to right.
// Separators have command 0 and image -1. The QuickFind slot must stay last, with its separator
// before it, because the code below finds both by their place.
constexpr dspToolbarSlot kSlots[] = {
    {40006, 0, S::button, 8332},  {40018, 1, S::button, 8333},  {40005, 6, S::button, 8335},
    {0, -1, S::separator, 0},     {40058, 15, S::button, 8482}, {40057, 16, S::button, 8483},
    {0, -1, S::separator, 0},     {39921, 2, S::check, 8334},   {40042, 13, S::button, 8667},
    {40099, 17, S::button, 8842}, {0, -1, S::separator, 0},     {40025, 3, S::button, 8476},
    {40026, 4, S::button, 8477},  {40027, 5, S::button, 8478},  {0, -1, S::separator, 0},
    {40024, 8, S::check, 8342},   {40067, 14, S::check, 8343},  {0, -1, S::separator, 0},
    {40028, 10, S::check, 8479},  {40016, 11, S::check, 8480},  {40017, 12, S::check, 8481},
    {0, -1, S::separator, 0},     {39923, 9, S::button, 8337},  {0, -1, S::separator, 0},
    {kQuickFind, 2, S::dropDown, 8729},
};
static_assert(std::size(kSlots) == 25, "the toolbar's 25 slots");

// The info bar's buttons, which share the tooltip answers.
constexpr std::pair<uint16_t, uint16_t> kInfoBarTips[] = {
    {40059, 8725}, {40065, 8725}, {40063, 8728}, {40064, 8724}, {40069, 8727}};

DA noSelection() { return DA{}; }
uint16_t noKind() { return 0; }
uint32_t noMode() { return 0; }
void noHistory(int64_t* p, int64_t* c) { *p = *c = 0; }
bool cannotGoUp() { return false; }
void noFill(QComboBox*) {}
void noExport() {}
// These defaults answer "nothing" to every question, so callers use a hook without testing it for
// null, even before a real table is set.
constinit serviceTable<dspToolbarHooks> g_hooks{
    {noSelection, noKind, noMode, noHistory, cannotGoUp, noFill, noExport}};

// Qt deletes the bar with its parent window; the QPointers then turn null, so the functions below
// see no toolbar instead of a dead one.
QPointer<QToolBar> g_bar;
QPointer<QComboBox> g_box;
QAction* g_ownFolderAction = nullptr;  // 40005's toolbar action

QString idleText() { return qtResource(kIdleText); }

// A toolbar image from the toolbar's image list (icons 880 to 897): the 32 x
// 32 picture the buttons show, the 16 x 16 one for small sizes. Nothing for an
// image the list lacks.
QIcon imageOf(int16_t image) {
  const std::vector<QPixmap>* small16 = nullptr;
  const std::vector<QPixmap>* large32 = nullptr;
  // The lists are fetched before the size is compared, since that call fills the two pointers. A
  // negative index is refused first, before the cast could turn it into a huge one.
  if (image < 0 || !dspToolbarImageLists(&small16, &large32) || size_t(image) >= large32->size()) return QIcon();
  QIcon icon((*large32)[size_t(image)]);
  icon.addPixmap((*small16)[size_t(image)]);
  return icon;
}

// An icon of two pictures by the size asked for: the menu's below 24 pixels,
// the toolbar's from 24.
class menuAndBarIcon final : public QIconEngine {
 public:
  menuAndBarIcon(QIcon menu, QIcon bar) : menu_(std::move(menu)), bar_(std::move(bar)) {}
  void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State state) override {
    of(r.size()).paint(p, r, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return of(size).pixmap(size, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return of(size).actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return menu_.availableSizes(mode, state) + bar_.availableSizes(mode, state);
  }
  // QIcon clones its engine when a shared icon is about to change, so the copy must carry both
  // pictures.
  QIconEngine* clone() const override { return new menuAndBarIcon(menu_, bar_); }

 private:
  static constexpr int kBarFrom = 24;
  // Only the width decides: 16 gives the menu's picture, 24 and 32 the toolbar's.
  const QIcon& of(const QSize& size) const { return size.width() >= kBarFrom ? bar_ : menu_; }
  QIcon menu_, bar_;
};

// The box: emptied when it gains the focus, "QuickFind" again when it loses
// it; its list filled from the history as it drops down.
class quickFindBox final : public QComboBox {
 public:
  explicit quickFindBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Typed text is not added to the list by Enter; the list comes from the history hook alone.
    setInsertPolicy(QComboBox::NoInsert);
  }
  void showPopup() override {
    // Refilling the list can change the edit text, so what the user has typed is saved and put
    // back.
    const QString text = currentText();
    dspToolbarUp().fillQuickFindList(this);
    setEditText(text);
    QComboBox::showPopup();
  }

 protected:
  // The combo box takes the focus for its edit field.
  void focusInEvent(QFocusEvent* e) override {
    // Opening a popup, such as the drop-down list or the context menu, also moves the focus.
    // Without this test and the one in focusOutEvent, typed text would be lost each time.
    if (e->reason() != Qt::PopupFocusReason) setEditText(QString());
    QComboBox::focusInEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QComboBox::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason) setEditText(idleText());
  }
};

}  // namespace

const dspToolbarHooks& dspToolbarUp() { return g_hooks.get(); }
void setDspToolbarHooks(const dspToolbarHooks* t) { g_hooks.set(t); }

const dspToolbarSlot* dspToolbarSlots(size_t* count) {
  if (count) *count = std::size(kSlots);
  return kSlots;
}

// Slots are searched before the info bar's buttons; 0 means that the command has no tooltip here.
uint16_t dspToolbarTooltip(uint32_t command) {
  if (command == kBoxId) return kBoxTip;
  for (const dspToolbarSlot& s : kSlots)
    if (s.command && s.command == command) return s.tooltip;
  for (const auto& [c, tip] : kInfoBarTips)
    if (c == command) return tip;
  return 0;
}

QIcon dspCommandIcon(uint32_t command, const QIcon& menuPicture) {
  for (const dspToolbarSlot& s : kSlots) {
    if (s.command != command || s.image < 0) continue;
    QIcon bar = imageOf(s.image);
    // With only one of the two pictures present, that one serves all sizes; the combined icon is
    // made only when both exist.
    if (menuPicture.isNull() || bar.isNull()) return menuPicture.isNull() ? bar : menuPicture;
    return QIcon(new menuAndBarIcon(menuPicture, bar));
  }
  return menuPicture;
}

QToolBar* dspToolbar() { return g_bar; }
QComboBox* dspQuickFindBox() { return g_box; }

namespace {

// 40005 has a toolbar action of its own, made once and kept, so that the button and later state
// updates work on the same one.
QAction* actionOf(uint16_t command) {
  if (command == 40005) {
    if (!g_ownFolderAction) g_ownFolderAction = uiCommandAction(40005, 1);
    return g_ownFolderAction;
  }
  return uiCommandAction(command);
}

QToolButton* addButton(QToolBar* bar, const dspToolbarSlot& s) {
  QAction* a = actionOf(s.command);
  if (s.style == S::check) a->setCheckable(true);
  // The action's present icon is passed in as the menu picture, so menus sharing the action keep
  // theirs while the bar shows the larger one.
  a->setIcon(dspCommandIcon(s.command, a->icon()));
  a->setToolTip(qtResource(s.tooltip));
  bar->addAction(a);
  // The bar creates the button while adding the action, so it can be looked up only afterwards.
  auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
  if (b) {
    b->setObjectName(QString::number(s.command));
    b->setFixedSize(kButton, kButton);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  return b;
}

}  // namespace

QComboBox* dspAddQuickFindBox(QToolBar* bar, QWidget* notify) {
  if (!bar) return nullptr;
  bar->addSeparator();
  QToolButton* button = addButton(bar, kSlots[std::size(kSlots) - 1]);
  if (button) {
    // The menu is made for each opening.
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("QuickFindTarget"));
    // The lasting menu only borrows the actions of a fresh one, which is its child and must live
    // as long as they are shown. It is therefore deleted at the next opening, not after this one;
    // deleting direct children is enough, as they take their submenus with them.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
      menu->clear();
      qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
      menu->addActions(dspQuickFindMenu(menu)->actions());
    });
    QObject::connect(menu, &QMenu::triggered, menu, [](QAction* a) { dspQuickFindCommand(uiActionCommand(a)); });
    button->setMenu(menu);
    // The button's face runs its own action and the arrow beside it opens the menu. The arrow gets
    // 14 pixels more: 38 + 14 = 52 wide.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setFixedSize(kButton + 14, kButton);
  }
  auto* box = new quickFindBox(bar);
  box->setObjectName(QString::number(kBoxId));
  uiSetControlId(box, kBoxId);
  box->setFixedWidth(kBoxWidth);
  uiFontSlot font;
  uSetDlgFont(box, &font, false);
  box->setEditText(idleText());
  box->setToolTip(qtResource(kBoxTip));
  // Without a window to notify, the key filter is given the bar itself.
  uiInstallKeyFilter(box, notify ? notify : bar, true);
  // The text's context menu: the edit menu, greyed by the box's state.
  dspInstallEditCtlMenu(box);
  bar->addWidget(box);
  // Reading the text and dspQuickFindBox() refer to the box made last.
  g_box = box;
  return box;
}

statusCode dspCreateToolbar(QWidget* parent) {
  if (!parent) {
    logErr(223, kSource, __LINE__);
    return stFail;
  }
  // A parent that is no main window is accepted: the bar is then just its child, outside any
  // toolbar area.
  auto* main = qobject_cast<QMainWindow*>(parent);
  auto* bar = new QToolBar(parent);
  bar->setObjectName(QStringLiteral("hlvMainWindowReBar"));
  bar->setProperty("band", uint32_t(kBand));
  bar->setIconSize(QSize(kIcon, kIcon));
  bar->setMovable(false);
  // Buttons 1 to 23, then the QuickFind slots.
  for (size_t i = 0; i + 2 < std::size(kSlots); ++i) {
    if (kSlots[i].style == S::separator)
      bar->addSeparator();
    else
      addButton(bar, kSlots[i]);
  }
  dspAddQuickFindBox(bar, main ? main : parent->window());
  if (main) main->addToolBar(Qt::TopToolBarArea, bar);
  bar->show();
  g_bar = bar;
  dspToolbarStoreHeight(uint32_t(kButton));
  return stOk;
}

void dspDestroyToolbar() {
  // The box is a child of the bar and goes with it. Deleting null does nothing, so calling this
  // without a toolbar, or twice, is allowed.
  delete g_bar.data();
  g_bar = nullptr;
  g_box = nullptr;
}

statusCode dspUpdateToolbar(uint32_t imageKind, uint32_t) {
  // No toolbar is not an error, so callers need not ask first.
  if (!g_bar) return stOk;
  for (const dspButtonState& s : dspToolbarStates(dspToolbarInputFor(imageKind))) {
    QAction* a = actionOf(s.command);
    // A negative value means that the state is left as it is; 0 and 1 set it.
    if (s.enabled >= 0) a->setEnabled(s.enabled == 1);
    if (s.checked >= 0) {
      // Qt ignores setChecked on an action that is not checkable, so this comes first.
      a->setCheckable(true);
      a->setChecked(s.checked == 1);
    }
  }
  return stOk;
}

// Taking the text also resets the box, so a second call returns the idle text, as does a box in
// which nothing was typed. Without a box the answer is an empty string.
strBlock dspGetQuickFindText(uint32_t) {
  if (!g_box) return strFromView(u"");
  strBlock text = strFromQt(g_box->currentText());
  g_box->setEditText(idleText());
  return text;
}

