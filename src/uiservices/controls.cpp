/*
 * Builds the small Qt controls of panes and carries their keys, clicks and tool tip requests to
 * another widget. The creators share one path: place makes, positions and shows the widget, the
 * creator then sets its font and text, and a text block passed in goes to strFreeIfTemp whether or
 * not a widget came of it. Event filters, each a child of the control it was made for, turn input
 * into app events through sendNotice or ask an owner for a tip. The combo box routines find items
 * by data stored as qlonglong.
 */
#include "uiservices/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QToolTip>

#include <cstdlib>
#include <memory>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsIcons.h"
#include "imaging/picture.h"
#include "uiservices/appEvent.h"
#include "uiservices/qtStrings.h"
#include "uiservices/textControls.h"
#include "uiservices/windowPlacement.h"

namespace {

// Tips and item texts are cut to this many characters on the way in, and uCbxItemText refuses a
// longer one on the way out.
constexpr int kMaxItemText = 2047;
constexpr int kDialogFontPixels = 13;
const char* const kControlId = "controlId";

// The event lives on the stack and sendEvent is synchronous, so the receiver has handled it before
// this returns. The payload holds a QPointer, which reads null once the widget is destroyed.
void sendNotice(QWidget* to, uint32_t number, QWidget* about, int64_t value) {
  if (!to) return;
  appEvent e(number, nullptr, value, std::make_unique<appPayloadOf<uiNoticeWidget>>(uiNoticeWidget(about)));
  QCoreApplication::sendEvent(to, &e);
}

// Tab, Enter and Escape of a control, to its notify window.
class keyNoticeFilter final : public QObject {
 public:
  // The control is the filter's QObject parent and deletes it. The notify window may die earlier;
  // its QPointer then turns null and sendNotice drops the notice.
  keyNoticeFilter(QWidget* control, QWidget* notify, bool self)
      : QObject(control), control_(control), notify_(notify), self_(self) {}
  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    uint32_t number = 0;
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, so both directions give the same
    // notice.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) number = appEventKeyTab;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter) number = appEventKeyReturn;
    else if (key == Qt::Key_Escape) number = appEventKeyEscape;
    if (!number) return false;
    if (t == QEvent::ShortcutOverride) {  // the key is the control's, not a shortcut's
      // Accepting the override makes Qt deliver the key as an ordinary KeyPress next. The notice
      // waits for that press; sending it here too would report one key twice.
      e->accept();
      return true;
    }
    if (t == QEvent::KeyPress) {
      // self matters for a combo box only: a line edit with self true still reports its parent. A
      // control without a parent gives a null target and the id 0.
      QWidget* target = self_ && qobject_cast<QComboBox*>(control_) ? control_.data() : control_->parentWidget();
      sendNotice(notify_, number, target, uiControlId(target));
    }
    // The release is swallowed as well but sends nothing, so a press and its release make one
    // notice.
    return true;
  }

 private:
  QPointer<QWidget> control_, notify_;
  bool self_;
};

// A picture's right click goes to its notify window; hovering and
// activation by the mouse do nothing else.
class pictureFilter final : public QObject {
 public:
  pictureFilter(QLabel* picture, QWidget* notify) : QObject(picture), picture_(picture), notify_(notify) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::RightButton) {
        // buttons() is the set of buttons held down, not just the one that caused the event: the
        // right button alone gives 2, with the left one also down 3.
        sendNotice(notify_, appEventPictureRightClick, picture_, int64_t(m->buttons()));
        return true;
      }
    }
    // Swallowed moves do not reach the label. Presses of the other buttons fall through to here
    // and are passed on.
    return e->type() == QEvent::MouseMove || e->type() == QEvent::HoverMove;
  }

 private:
  QPointer<QLabel> picture_;
  QPointer<QWidget> notify_;
};

// Asks the owner for a tool's tip when it is about to show.
class toolTipAsker final : public QObject {
 public:
  toolTipAsker(QWidget* tool, QWidget* owner, int32_t id) : QObject(tool), tool_(tool), owner_(owner), id_(id) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::ToolTip) return false;
    // QWidget and uiToolTipOwner are unrelated types, so a cross cast by dynamic_cast is needed.
    // It gives null when the owner is gone or does not implement the interface, and the event then
    // takes Qt's usual way.
    auto* owner = dynamic_cast<uiToolTipOwner*>(owner_.data());
    if (!owner) return false;
    const QString text = owner->toolTipText(id_, tool_).left(kMaxItemText);
    auto* help = static_cast<QHelpEvent*>(e);
    // An empty text takes down a tip still on screen. The event counts as handled either way, so a
    // tip set with setToolTip on the same widget does not appear.
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, tool_);
    return true;
  }

 private:
  QPointer<QWidget> tool_, owner_;
  int32_t id_;
};

// The shared start of the creators. made tells the creator whether there is a widget to finish,
// while the caller's out may be null and is left untouched on failure. line is the creator's own
// __LINE__, so the log entry points at the creator and not at this template.
template <class W>
statusCode place(QWidget* parent, const uRect& r, W** out, int32_t id, int line, W** made) {
  *made = nullptr;
  if (!parent) {
    logErr(1, LOGSRC, line, 0);
    return -1;
  }
  W* w = new W(parent);
  // The rectangle holds edges, not a size: {10, 10, 210, 60} becomes x 10, y 10, width 200, height
  // 50.
  w->setGeometry(toQRect(r));
  uiSetControlId(w, id);
  // Qt keeps a child hidden when it is added to a parent that is already visible, so it has to be
  // shown explicitly.
  w->show();
  if (out) *out = w;
  *made = w;
  return stOk;
}

// The text into the control; the caller frees it.
void setText(QWidget* w, const strBlock& text) {
  auto t = uiTextControl(w);
  t->setText(strLength(text) ? strView(text) : std::u16string_view());
}

}  // namespace

// A filled slot wins over bold: after a first call with bold false, a call with the same slot and
// bold true still sets the normal font. A null control is allowed and just yields the font.
QFont uSetDlgFont(QWidget* control, uiFontSlot* slot, bool bold) {
  QFont f;
  if (slot && *slot) {
    f = **slot;
  } else {
    // The face and the remaining attributes come from the application font; size, weight and slant
    // are overwritten.
    f = QApplication::font();
    f.setPixelSize(kDialogFontPixels);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(false);
    if (slot) *slot = f;
  }
  if (control) control->setFont(f);
  return f;
}

statusCode uSetButtonIcon(QAbstractButton* b, const QIcon& icon, int32_t width, int32_t height) {
  if (!b) return stOk;
  b->setIcon(icon);
  b->setIconSize(QSize(width, height));
  return stOk;
}

statusCode uSetButtonImage(QAbstractButton* b, const QIcon& icon, int32_t width, int32_t height) {
  return uSetButtonIcon(b, icon, width, height);
}

void uiSetControlId(QWidget* w, int32_t id) {
  if (w) w->setProperty(kControlId, id);
}

// A widget without the property also gives 0, so an id of 0 cannot be told from none.
int32_t uiControlId(const QWidget* w) { return w ? w->property(kControlId).toInt() : 0; }

statusCode uCreateRichEdit(QWidget* parent, const uRect& r, strBlock text, QTextEdit** out, int32_t id,
                           uiFontSlot* font, bool unlimited, bool freeFlag) {
  QTextEdit* e = nullptr;
  const statusCode st = place(parent, r, out, id, __LINE__, &e);
  (void)unlimited;  // a QTextEdit has no length limit
  if (e) {
    e->setAcceptRichText(false);
    if (strLength(text)) setText(e, text);
    uSetDlgFont(e, font, false);
  }
  // Outside the branch on purpose of ownership: the block must be released on the failure path
  // too.
  strFreeIfTemp(&text, freeFlag);
  return st;
}

statusCode uCreateDatePicker(QWidget* parent, const uRect& r, QDateTimeEdit** out, int32_t id, uiFontSlot* font) {
  QDateTimeEdit* e = nullptr;
  const statusCode st = place(parent, r, out, id, __LINE__, &e);
  if (e) {
    e->setObjectName(QStringLiteral("DateTime"));
    e->setCalendarPopup(true);
    e->setFocusPolicy(Qt::StrongFocus);
    uSetDlgFont(e, font, false);
  }
  return st;
}

statusCode uCreateCheckBox(QWidget* parent, const uRect& r, strBlock text, QCheckBox** out, int32_t id,
                           uiFontSlot* font) {
  QCheckBox* c = nullptr;
  const statusCode st = place(parent, r, out, id, __LINE__, &c);
  if (c) {
    c->setFocusPolicy(Qt::StrongFocus);
    uSetDlgFont(c, font, false);
    setText(c, text);
  }
  strFreeIfTemp(&text);
  return st;
}

statusCode uCreateButton(QWidget* parent, const uRect& r, strBlock text, QPushButton** out, int32_t id,
                         uiFontSlot* font) {
  QPushButton* b = nullptr;
  const statusCode st = place(parent, r, out, id, __LINE__, &b);
  if (b) {
    b->setFocusPolicy(Qt::StrongFocus);
    // Without a slot the button keeps the font Qt gave it, unlike the other creators, which then
    // make a fresh dialog font.
    if (font) uSetDlgFont(b, font, false);
    setText(b, text);
  }
  strFreeIfTemp(&text);
  return st;
}

statusCode uCreatePicture(QWidget* parent, const uRect& r, const QPixmap& picture, QLabel** out, int32_t id,
                          QWidget* notify) {
  QLabel* l = nullptr;
  const statusCode st = place(parent, r, out, id, __LINE__, &l);
  if (l) {
    // With a null pixmap the label stays empty but still has its id, its right click notice and
    // its tip.
    if (!picture.isNull()) l->setPixmap(picture);
    QWidget* to = notify ? notify : parent;
    l->installEventFilter(new pictureFilter(l, to));
    uCreateToolTip(-1, l, to);
  }
  return st;
}

bool uCreateToolTip(int32_t toolId, QWidget* tool, QWidget* owner) {
  if (!owner) return false;
  QWidget* on = tool ? tool : owner;
  // Qt runs the filter installed last first. After a second call for the same tool the newer owner
  // is therefore asked first, and its answer ends the event.
  on->installEventFilter(new toolTipAsker(on, owner, toolId));
  return true;
}

void uCreateTextToolTip(QWidget* w, strBlock text) {
  if (w) w->setToolTip(qtText(strLength(text) ? strView(text) : std::u16string_view()).left(kMaxItemText));
  strFreeIfTemp(&text);
}

void uiInstallKeyFilter(QWidget* control, QWidget* notify, bool self) {
  if (!control) return;
  // A combo box must be made editable before this call, since lineEdit() is null until then and
  // its edit would get no filter. Both filters name the combo box as control, so the target is the
  // same wherever the key arrives.
  control->installEventFilter(new keyNoticeFilter(control, notify, self));
  // An editable combo box's keys arrive at its edit.
  if (auto* c = qobject_cast<QComboBox*>(control); c && c->lineEdit())
    c->lineEdit()->installEventFilter(new keyNoticeFilter(control, notify, self));
}

int32_t uCbxInsertItem(QComboBox* c, strBlock text, int64_t data, bool freeFlag, bool extended) {
  int32_t at = -1;
  if (c) {
    const QString t = qtText(strLength(text) ? strView(text) : std::u16string_view()).left(kMaxItemText);
    at = c->count();
    if (!extended && c->insertPolicy() == QComboBox::InsertAlphabetically) {
      // The scan stops at the first item that sorts after the text, which relies on the items
      // being in order already. Equal texts are passed over, so a duplicate lands behind the
      // existing one. With Apple and fig present, banana passes Apple and goes in at 1.
      at = 0;
      while (at < c->count() && QString::compare(c->itemText(at), t, Qt::CaseInsensitive) <= 0) ++at;
    }
    c->insertItem(at, t);
    // Without data the item's role stays invalid, so findData cannot match it. The value is stored
    // as qlonglong, the type the lookups below search with.
    if (data != uiNoItemData) c->setItemData(at, QVariant::fromValue<qlonglong>(data));
  }
  strFreeIfTemp(&text, freeFlag);
  return at;
}

int32_t uCbxSelectByData(QComboBox* c, int64_t data, bool noSelect) {
  if (!c) return -1;
  const int32_t at = c->findData(QVariant::fromValue<qlonglong>(data));
  if (at >= 0 && !noSelect) c->setCurrentIndex(at);
  return at;
}

int64_t uCbxGetSelData(const QComboBox* c) {
  if (!c || c->currentIndex() < 0) return -1;
  const QVariant v = c->currentData();
  // A selected item without data gives 0, which differs from the -1 for no selection.
  return v.isValid() ? v.toLongLong() : 0;
}

strBlock uCbxItemText(const QComboBox* c, int32_t index) {
  if (!c || index < 0 || index >= c->count()) return strBlock{};
  const QString t = c->itemText(index);
  if (t.isEmpty() || t.size() > kMaxItemText) return strBlock{};
  return strFromQt(t);
}

statusCode uCbxSetItemTextByData(const strBlock& text, QComboBox* c, int64_t data) {
  const int32_t at = c ? c->findData(QVariant::fromValue<qlonglong>(data)) : -1;
  if (at < 0) return -1;
  // Only the text changes: the item keeps its index and data, even in a sorted box. The caller
  // keeps its block.
  c->setItemText(at, qtText(strLength(text) ? strView(text) : std::u16string_view()).left(kMaxItemText));
  return stOk;
}

statusCode strReplaceComboItem3(strBlock text, QComboBox* c) {
  if (c) {
    // The test is for an unallocated block. An allocated but empty text takes the other branch and
    // is added as an empty item.
    if (!text.data) {
      if (c->lineEdit()) c->lineEdit()->clear();
      else c->setCurrentIndex(-1);
    } else {
      // With five items, removing index 3 leaves four and the new one lands at index 4, so the
      // count stays five. A box of three or fewer just grows. The insertion is told not to free
      // the text, because that happens once at the end.
      if (c->count() > 3) c->removeItem(3);
      uCbxInsertItem(c, text, uiNoItemData, false, true);
    }
  }
  strFreeIfTemp(&text, true);
  return stOk;
}

uint32_t uGetWindowUInt(const QWidget* w) {
  auto t = uiTextControl(const_cast<QWidget*>(w));
  if (!t) return 0;
  const std::string ansi = QString(qtText(t->text())).left(255).toLatin1().toStdString();
  // strtoul skips leading blanks and stops at the first character that is no digit, so "4096
  // items" gives 4096 and "items" gives 0.
  return uint32_t(std::strtoul(ansi.c_str(), nullptr, 10));
}

QPixmap uSysImageListIcon(const QString& mimeType, int32_t size) {
  const int32_t px = size < 128 ? 48 : 256;
  QMimeDatabase db;
  const QMimeType m = db.mimeTypeForName(mimeType);
  QIcon icon;
  // The second argument is the fallback for a theme without the specific icon, so the order is
  // specific, generic, then plain text file.
  if (m.isValid()) icon = QIcon::fromTheme(m.iconName(), QIcon::fromTheme(m.genericIconName()));
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
  if (icon.isNull()) return QPixmap();
  // QIcon does not scale up: a theme with smaller images only gives a smaller pixmap than asked
  // for.
  return icon.pixmap(px, px);
}

QPixmap uResourcePicture(uint16_t id) {
  std::unique_ptr<gdiPicture> p(gdiLoadResourceBitmap(id));
  if (!p) return QPixmap();
  // The loaded picture and the converted image are both owned here; fromImage makes the pixmap
  // from the image before they are released.
  std::unique_ptr<QImage> image(gdiToHBitmap(p.get()));
  return image && !image->isNull() ? QPixmap::fromImage(*image) : QPixmap();
}
