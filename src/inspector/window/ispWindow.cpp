/*
 * Gives the controls of the inspector's model their Qt widgets and passes what the user does back
 * to the model. The constructor registers the window as observer and port of the controls: the
 * model announces controls that are made, moved, changed or destroyed, and reads typed contents
 * back through the port. widgets_ leads from a handle to its widget, and a property on the widget
 * leads back to the handle. The scroll position lives in the model; the bar and the content widget
 * follow it. Event handlers look their row up by handle at the moment of the event, since rows can
 * be rebuilt in between.
 */
#include "inspector/window/ispWindow.h"

#include "inspector/window/ispToolsMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <QPixmap>
#include <algorithm>
#include <map>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbTokenValues.h"
#include "frame/iconPictures.h"
#include "frame/tokenPreview.h"
#include "inspector/ispEntry.h"
#include "inspector/ispFolding.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispMediaSections.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispSave.h"
#include "inspector/ispScrolling.h"
#include "inspector/ispShowing.h"
#include "inspector/window/ispDateEdit.h"
#include "inspector/window/ispHeaderButton.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispStaticText.h"
#include "inspector/window/ispTextEdit.h"
#include "resources/stringTable.h"
#include "uiservices/qtStrings.h"
#include "uiservices/textControls.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

namespace {

// The edits saved while editing stays on; a renamed item shown again.
void saveStayingInEdits() {
  uint8_t nameChanged = 0;
  // The refresh needs both a save that succeeded and a changed name; after a failed save the shown
  // content, with what was typed, is left alone.
  if (saveEditedValues(&nameChanged, true) == stOk && nameChanged) ispRefreshShown(false);
}

}  // namespace

namespace {

// The pictures of the last previews by their handles: the rows of the
// shown content and of the one before it may still name theirs.
std::map<uint64_t, QPixmap>& previews() {
  static std::map<uint64_t, QPixmap> m;
  return m;
}
// Counts up with each preview, so the first handle is 1 and a smaller handle is an older picture.
// ispWindowPreview relies on that order when it drops pictures.
uint64_t g_lastPreview = 0;

// Taken off the window's width wherever the client width is worked out, whether or not the bar can
// scroll: a window 300 wide leaves 283 for the content.
constexpr int kScrollBarWidth = 17;
constexpr int kWheelStep = 20;
constexpr int kControlHeight = 20;
constexpr int kDescent = 3;
const char* const kHandle = "ispHandle";

ispWindow* g_window = nullptr;

QString qs(const std::u16string& s) {
  QString q = QString::fromStdU16String(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}
std::u16string crlf(QString s) {
  // Existing pairs are reduced first; otherwise the second step would turn "\r\n" into "\r\r\n".
  // Text with either kind of break, or both, comes out with "\r\n" throughout.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return s.toStdU16String();
}

QFont pixelFont(int px, bool bold) {
  QFont f = QApplication::font();
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// The height a text takes in the value font at the width (the layout asks).
int32_t valueTextHeight(std::u16string_view text, int32_t width) {
  static const QFontMetrics metrics(pixelFont(13, false));
  QString s = QString::fromStdU16String(std::u16string(text));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The rectangle is given far more height than a text needs, so that the width alone decides the
  // wrapping; a width of 0 or less counts as 1. A text 48 high then yields 52, and a sum below 13
  // is raised to 13.
  const QRect r = metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, s);
  // The edits' frame and margins on top of the lines.
  return std::max(13, r.height() + 4);
}

// Row labels are bold.
int32_t labelTextWidth(std::u16string_view text) {
  static const QFontMetrics metrics(pixelFont(13, true));
  return metrics.horizontalAdvance(QString::fromStdU16String(std::u16string(text)));
}

dateRecord dateOf(const QDate& d) {
  dateRecord r{};
  r.year = uint16_t(d.year());
  r.month = uint16_t(d.month());
  r.day = uint16_t(d.day());
  // Qt numbers the days from Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves
  // Monday to Saturday at 1 to 6.
  r.dayOfWeek = uint16_t(d.dayOfWeek() % 7);
  return r;
}

// The right and bottom of an ispRect lie just outside the area: left 10 and right 110 make a width
// of 100.
QRect rectOf(const ispRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

ispWindow* ispWindowObject() { return g_window; }

ispWindow::ispWindow(QWidget* parent, bool docked)
    : QWidget(parent), content_(new QWidget(this)), bar_(new QScrollBar(Qt::Vertical, this)) {
  g_window = this;
  setObjectName(QStringLiteral("mediaInspector"));
  content_->setObjectName(QStringLiteral("inspectorContent"));
  bar_->setObjectName(QStringLiteral("inspectorScrollBar"));
  bar_->setFixedWidth(kScrollBarWidth);
  bar_->setSingleStep(kWheelStep);
  // The scroll bar's actions go to the model with their codes; its value
  // set otherwise (a drag's end, a program) as the thumb's position.
  connect(bar_, &QScrollBar::actionTriggered, this, [this](int action) {
    uint32_t code = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = ispScrollLineUp; break;
      case QAbstractSlider::SliderSingleStepAdd: code = ispScrollLineDown; break;
      case QAbstractSlider::SliderPageStepSub: code = ispScrollPageUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = ispScrollPageDown; break;
      case QAbstractSlider::SliderToMinimum: code = ispScrollTop; break;
      case QAbstractSlider::SliderToMaximum: code = ispScrollBottom; break;
      case QAbstractSlider::SliderMove:
        // The thumb's position travels in the upper 16 bits above the code: position 300 is sent
        // as 300 << 16 combined with the tracking code. A negative position is sent as 0.
        code = ispScrollThumbTrack | (uint32_t(std::max(0, bar_->sliderPosition())) << 16);
        break;
      default: return;
    }
    ispScroll(0, code);
    // Qt emits actionTriggered after moving the slider position but before taking it over as the
    // value. Setting it here replaces Qt's own step with the position the model arrived at.
    bar_->setSliderPosition(isp().scrollPos);
  });
  connect(bar_, &QScrollBar::valueChanged, this, [](int v) {
    // A value equal to the model's position is only the echo of a scroll already done; without
    // this test it would start another one.
    if (v != isp().scrollPos) ispScroll(0, ispScrollThumbPosition | (uint32_t(std::max(0, v)) << 16));
  });
  // The filter sends wheel turns over the bar to wheelEvent, so that they scroll by the same step
  // as turns over the content.
  bar_->installEventFilter(this);
  setAutoFillBackground(true);
  setDocked(docked, parent);
  ispInspector& st = isp();
  st.controls.setObserver(this);
  st.controls.setPort(this);
  st.textHeight = valueTextHeight;
  st.labelWidth = labelTextWidth;
  // The model's scrolling and focus act on the window that exists.
  static const ispScrollHooks scroll{
      [](int32_t top) {
        if (g_window) g_window->moveContent(top);
      },
      [](int32_t maximum, int32_t page, int32_t position, bool enabled) {
        if (g_window) g_window->setScrollBar(maximum, page, position, enabled);
      },
      [](ispHandle h, uint8_t then) {
        if (g_window) g_window->focusControl(h, then);
      },
      [](ispHandle h) -> std::unique_ptr<textControl> {
        QWidget* w = g_window ? g_window->widgetOf(h) : nullptr;
        return w ? uiTextControl(w) : nullptr;
      }};
  ispSetScrollHooks(&scroll);
}

ispWindow::~ispWindow() { forget(); }

void ispWindow::forget() {
  // An older window destroyed after a newer one has registered must not take the newer one's
  // observer, port and text measures away. The test also makes a second call harmless.
  if (g_window != this) return;
  ispInspector& st = isp();
  st.controls.setObserver(nullptr);
  st.controls.setPort(nullptr);
  st.textHeight = nullptr;
  st.labelWidth = nullptr;
  g_window = nullptr;
}

void ispWindow::setDocked(bool docked, QWidget* parent) {
  // The title is cut to 40 UTF-16 units before it is converted.
  const QString title = qs(std::u16string(resStringText(8408)).substr(0, 40));
  if (docked) {
    // In either branch setParent hides the widget, as Qt does on a change of parent, so whoever
    // calls this has to show it again. Docked, the minimum size is lifted so that the surroundings
    // can set the size.
    setParent(parent, Qt::Widget);
    setMinimumSize(0, 0);
  } else {
    setParent(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(ispMinWidth, ispMinHeight);
  }
  setWindowTitle(title);
  isp().docked = docked;
}

ispHandle ispWindow::handleOf(const QObject* w) {
  // The search climbs the parents because events often come from an inner part, such as the line
  // edit of a combo box, while the handle sits on the outer widget. 0 means that no ancestor
  // carries one.
  for (; w; w = w->parent()) {
    const QVariant v = w->property(kHandle);
    if (v.isValid()) return ispHandle(v.toUInt());
  }
  return 0;
}

QWidget* ispWindow::widgetOf(ispHandle h) const {
  auto it = widgets_.find(h);
  return it == widgets_.end() ? nullptr : it->second;
}

void ispWindow::readGeometry() {
  ispInspector& st = isp();
  st.windowWidth = width();
  st.clientWidth = width() - kScrollBarWidth;
  st.windowHeight = height();
  st.clientHeight = height();
  st.windowRect = outerRect();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect a = screen->availableGeometry();
    // The far edges are built from left plus width because QRect::right() lies one less: a screen
    // at 0 that is 1920 wide gives 1920 here, not 1919. outerRect does the same.
    st.workArea = ispRect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
  }
  bar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
}

ispRect ispWindow::outerRect() const {
  // A floating window is measured with its title bar and frame, a docked one by its own area
  // mapped to the screen, so both results are in screen coordinates.
  const QRect g = isWindow() ? frameGeometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
  return ispRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void ispWindow::updateScrollBar() { updateScrollBar(-1); }

void ispWindow::updateScrollBar(int32_t position) {
  const ispInspector& st = isp();
  // The content is at least as tall as the window, so a short one still fills it. Scrolling shifts
  // it upwards: with 1000 of content, a window of 400 and a position of 150, it lies at -150.
  content_->resize(std::max(1, width() - kScrollBarWidth), std::max(st.contentHeight, height()));
  content_->move(0, -st.scrollPos);
  ispUpdateScrollBar(position);
}

void ispWindow::scrollTo(int32_t position) { ispScrollTo(position, false); }

void ispWindow::laidOut(const ispLayoutResult& r) {
  if (r.resized && isWindow()) setGeometry(rectOf(r.windowRect).adjusted(0, 0, 0, 0));
  // Stored before the update below, which places the content by this value.
  isp().scrollPos = r.scrollPos;
  updateScrollBar(r.scrollPos);
  emit contentsChanged();
  content_->update();
}

void ispWindow::moveContent(int32_t top) { content_->move(0, top); }

void ispWindow::setScrollBar(int32_t maximum, int32_t page, int32_t position, bool enabled) {
  // Setting the range or the value would emit valueChanged and send the model a scroll of its own
  // making. The range goes first, since Qt clamps a value to the range in force when it is set.
  const QSignalBlocker block(bar_);
  bar_->setRange(0, maximum);
  bar_->setPageStep(page);
  bar_->setSingleStep(kWheelStep);
  bar_->setValue(position);
  bar_->setEnabled(enabled);
}

void ispWindow::focusControl(ispHandle h, uint8_t then) {
  QWidget* w = widgetOf(h);
  if (!w) return;
  // A date control is a frame around a check box and a date edit. The focus goes to the edit if it
  // is enabled, else to the check box that can enable it.
  if (auto* d = dynamic_cast<ispDateEdit*>(w))
    w = d->edit()->isEnabled() ? static_cast<QWidget*>(d->edit()) : static_cast<QWidget*>(d->check());
  w->setFocus(Qt::TabFocusReason);
  if (then == ispFocusSelectAll) {
    if (auto* e = dynamic_cast<ispTextEdit*>(w)) {
      e->selectAll();
      // Selecting everything puts the cursor at the end of the text; the view is brought back so
      // that a long text shows its beginning.
      e->verticalScrollBar()->setValue(0);
    }
  } else if (then == ispFocusOpenList) {
    if (auto* b = qobject_cast<QComboBox*>(w)) b->showPopup();
  }
}

// ---- the widgets of the controls ------------------------------------------------------

QWidget* ispWindow::makeWidget(ispHandle h, const ispControl& c) {
  // The callbacks below capture the handle and not a row pointer: a refresh may replace the rows
  // while the widget lives on.
  QWidget* w = nullptr;
  switch (c.kind) {
    case ispCtlHeader: {
      auto* b = new ispHeaderButton(content_);
      connect(b, &QAbstractButton::clicked, this, [this, h] { headerClicked(h); });
      b->onRightPress = [this, h](QPoint p) { rightClick(h, p); };
      w = b;
      break;
    }
    case ispCtlLabel:
    case ispCtlValue:
    case ispCtlPicture: {
      auto* t = new ispStaticText(content_, c.kind == ispCtlLabel);
      t->onLeftPress = [] { dspCloseQuickPreview(); };
      t->onRightPress = [this, h](QPoint p) { rightClick(h, p); };
      if (c.kind == ispCtlPicture)
        t->onDoubleClick = [h] {
          if (dspQuickPreviewWindow()) {
            dspCloseQuickPreview();
            return;
          }
          ispRow* row = nullptr;
          if (ispFindRowOfWindow(h, &row, ispRoleAny) == stOk && row && row->viewKind == ispKindPicture)
            dspQuickPreview(isp().shown);
        };
      w = t;
      break;
    }
    case ispCtlEdit:
    case ispCtlLabelEdit:
    case ispCtlMultiEdit: {
      auto* e = new ispTextEdit(content_, c.kind != ispCtlMultiEdit);
      e->onFocus = [h] {
        dspCloseQuickPreview();
        // A row without a field id leaves the previously remembered field in place.
        ispRow* row = nullptr;
        if (ispFindRowOfWindow(h, &row, ispRoleAny | ispRoleEditable) == stOk && row && row->fieldId)
          isp().lastFocusedField = row->fieldId;
      };
      e->onContextMenu = [this, h, e](QPoint p) { editFieldMenu(h, e, p); };
      // Return in a one-line edit saves what was typed, as a user expects of
      // a field; editing stays on.
      if (c.kind != ispCtlMultiEdit) e->onReturn = [] { saveStayingInEdits(); };
      w = e;
      break;
    }
    case ispCtlList:
    case ispCtlCombo: {
      auto* b = new QComboBox(content_);
      b->setEditable(c.kind == ispCtlCombo);
      b->setFont(pixelFont(13, false));
      b->setIconSize(QSize(16, 16));
      // The line edit exists only once setEditable has been turned on. It takes keys and focus
      // itself, so it needs the filter too; handleOf finds the combo box from it.
      if (b->lineEdit()) b->lineEdit()->installEventFilter(this);
      // A value picked from a list is written at once, as a user expects of
      // a choice (an edited combo text is written when the field is left).
      if (c.kind == ispCtlList) connect(b, &QComboBox::activated, this, [] { saveEditedValues(nullptr, true); });
      w = b;
      break;
    }
    case ispCtlDate: {
      auto* d = new ispDateEdit(content_);
      // Ticking or clearing the date enables or disables the row's second control. It is looked up
      // at that moment, so a row without one, or one whose widget is gone, is passed over.
      d->onDateState = [h](bool on) {
        ispRow* row = nullptr;
        if (ispFindRowOfWindow(h, &row, ispRoleAny | ispRoleEditable) != stOk || !row) return;
        if (QWidget* t = g_window ? g_window->widgetOf(row->secondWindow) : nullptr) t->setEnabled(on);
      };
      // Keys and focus reach the two inner widgets, not the frame around them, so a filter on the
      // frame alone would miss Tab and the focus change.
      d->edit()->installEventFilter(this);
      d->check()->installEventFilter(this);
      w = d;
      break;
    }
    case ispCtlTime: {
      auto* t = new QTimeEdit(content_);
      t->setFont(pixelFont(13, false));
      t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
      w = t;
      break;
    }
    case ispCtlCancelEditing:
    case ispCtlEditValues:
    case ispCtlPopOut: {
      auto* b = new QToolButton(content_);
      const uint16_t icon = c.kind == ispCtlCancelEditing ? 901 : c.kind == ispCtlEditValues ? 900 : 903;
      const uint16_t tip = c.kind == ispCtlCancelEditing ? 8782 : c.kind == ispCtlEditValues ? 8781 : 8784;
      b->setIcon(dspResourceIcon(icon));
      b->setIconSize(QSize(16, 16));
      b->setToolTip(qs(std::u16string(resStringText(tip))));
      // The edit and pop-out buttons show a state and stay pressed; cancel is a plain push. As
      // checkable buttons flip by themselves on a click, toolButton sets their state again where
      // it must not follow the click.
      b->setCheckable(c.kind != ispCtlCancelEditing);
      b->setAutoRaise(false);
      // Pressing one of these buttons leaves the focus in the field being edited.
      b->setFocusPolicy(Qt::NoFocus);
      const uint16_t id = c.kind;
      connect(b, &QToolButton::clicked, this, [this, id, h] { toolButton(id, h); });
      w = b;
      break;
    }
    default:
      // A kind not handled above still gets a plain widget, so that its handle can be placed,
      // hidden and destroyed like the others.
      w = new QWidget(content_);
      break;
  }
  // This is the way back from a widget to its control: handleOf reads the property for each event
  // the filter receives.
  w->setProperty(kHandle, uint32_t(h));
  w->installEventFilter(this);
  return w;
}

void ispWindow::place(QWidget* w, const ispControl& c) {
  // The model's rectangle is adjusted for two groups: a combo box recorded as 150 high is set to
  // 20, and a value 13 high becomes 16.
  QRect r = rectOf(c.rect);
  // Lists and combo boxes are made with their drop-down's height; closed they take a row's.
  if (c.kind == ispCtlList || c.kind == ispCtlCombo) r.setHeight(kControlHeight);
  // A line of 13 pixels takes the font's descent below it: statics reach
  // into the gap after their row so that nothing is cut.
  if (c.kind == ispCtlLabel || c.kind == ispCtlValue) r.setHeight(r.height() + kDescent);
  w->setGeometry(r);
}

void ispWindow::fill(QWidget* w, const ispControl& c) {
  w->setObjectName(QString::number(c.controlId));
  switch (c.kind) {
    case ispCtlHeader:
      static_cast<ispHeaderButton*>(w)->setText(qs(c.text));
      break;
    case ispCtlLabel:
    case ispCtlValue: {
      auto* t = static_cast<ispStaticText*>(w);
      using E = ispStaticText::elide;
      // A path ellipsis goes before a word ellipsis when both styles are set. Without either, a
      // label is cut in the middle and a value is wrapped in full.
      const E mode = (c.styles & ispStylePathEllipsis)   ? E::middle
                     : (c.styles & ispStyleWordEllipsis) ? E::right
                     : c.kind == ispCtlLabel             ? E::middle
                                                         : E::none;
      t->setFullText(qs(c.text), mode, (c.styles & ispStyleRight) ? Qt::AlignRight : Qt::AlignLeft);
      break;
    }
    case ispCtlPicture: {
      auto* t = static_cast<ispStaticText*>(w);
      // The empty text also drops the picture shown before. If the new handle is no longer kept,
      // the control stays blank and does not show an outdated preview.
      t->setFullText(QString(), ispStaticText::elide::none, Qt::AlignHCenter);
      const auto it = previews().find(c.picture);
      if (it != previews().end()) t->setPicture(it->second);
      break;
    }
    case ispCtlEdit:
    case ispCtlLabelEdit:
    case ispCtlMultiEdit: {
      auto* e = static_cast<ispTextEdit*>(w);
      // The control id serves as the field id and so decides which paste conversion the edit
      // applies.
      e->setFieldId(c.controlId);
      const QString text = qs(c.text);
      // setPlainText would reset the cursor and the undo history, so an unchanged text is left
      // alone and a refresh does not disturb someone typing.
      if (e->toPlainText() != text) e->setPlainText(text);
      break;
    }
    case ispCtlList:
    case ispCtlCombo: {
      auto* b = static_cast<QComboBox*>(w);
      // Rebuilding the list changes the current index several times; the blocker keeps those
      // changes from being signalled as the list is filled.
      const QSignalBlocker block(b);
      const QString editText = qs(c.text);
      b->clear();
      for (const ispComboEntry& e : c.entries)
        b->addItem(e.iconId ? dspResourceIcon(uint16_t(e.iconId)) : QIcon(), qs(e.text), e.data);
      // Index -1 selects nothing and empties the line edit of an editable box, so a text that
      // matches no entry has to be put in afterwards.
      b->setCurrentIndex(c.selected);
      if (b->isEditable() && c.selected < 0) b->setEditText(editText);
      break;
    }
    case ispCtlDate: {
      auto* d = static_cast<ispDateEdit*>(w);
      d->setDate(c.hasDate, QDate(c.date.year, c.date.month, c.date.day));
      break;
    }
    case ispCtlTime: {
      auto* t = static_cast<QTimeEdit*>(w);
      // QTime accepts seconds up to 59, so a record of 23:59:60 is shown as 23:59:59 and does not
      // become an invalid time. Without a value the field shows midnight.
      t->setTime(c.hasDate ? QTime(c.date.hour, c.date.minute, std::min<int>(c.date.second, 59)) : QTime(0, 0));
      t->setEnabled(c.enabled);
      break;
    }
    case ispCtlCancelEditing:
    case ispCtlEditValues:
    case ispCtlPopOut: {
      auto* b = static_cast<QToolButton*>(w);
      b->setEnabled(c.enabled);
      b->setChecked(c.checked);
      break;
    }
    default:
      break;
  }
}

void ispWindow::made(ispHandle h, const ispControl& c) {
  QWidget* w = makeWidget(h, c);
  widgets_[h] = w;
  // Placed before it is filled, because an elided text is cut to the width the widget has at that
  // moment.
  place(w, c);
  fill(w, c);
  w->setVisible(c.shown);
}

void ispWindow::reused(ispHandle h, const ispControl& c) {
  QWidget* w = widgetOf(h);
  // A control without a widget is made from scratch, which follows its shown flag; a widget that
  // is found is shown in any case.
  if (!w) return made(h, c);
  place(w, c);
  fill(w, c);
  w->show();
}

void ispWindow::moved(ispHandle h, const ispControl& c) {
  if (QWidget* w = widgetOf(h)) place(w, c);
}

void ispWindow::changed(ispHandle h, const ispControl& c) {
  if (QWidget* w = widgetOf(h)) fill(w, c);
}

void ispWindow::hidden(ispHandle h) {
  if (QWidget* w = widgetOf(h)) w->hide();
}

void ispWindow::destroyed(ispHandle h) {
  auto it = widgets_.find(h);
  if (it == widgets_.end()) return;
  QWidget* w = it->second;
  // The entry goes first, so lookups made while the widget is being hidden no longer find it.
  // Deletion waits for the event loop, because this can be reached from a handler of the same
  // widget, such as a click that rebuilds the rows.
  widgets_.erase(it);
  w->hide();
  w->deleteLater();
}

// ---- the control port ---------------------------------------------------------------

std::u16string ispWindow::text(ispHandle h) const {
  QWidget* w = widgetOf(h);
  const ispControl* c = isp().controls.find(h);
  // Without a widget the text stored in the model answers; an unknown handle gives an empty
  // string.
  if (!w || !c) return c ? c->text : std::u16string();
  switch (c->kind) {
    case ispCtlEdit:
    case ispCtlLabelEdit:
    case ispCtlMultiEdit:
      return crlf(static_cast<ispTextEdit*>(w)->toPlainText());
    case ispCtlList:
    case ispCtlCombo:
      return crlf(static_cast<QComboBox*>(w)->currentText());
    case ispCtlLabel:
    case ispCtlValue:
      // The full text is read, not QLabel's own, which may have been shortened with an ellipsis.
      return crlf(static_cast<ispStaticText*>(w)->fullText());
    default:
      return c->text;
  }
}

int32_t ispWindow::selectedIndex(ispHandle h) const {
  auto* b = qobject_cast<QComboBox*>(widgetOf(h));
  // A combo box answers with its live index. Other controls give the selection stored in the
  // model, and an unknown handle gives -1.
  if (b) return b->currentIndex();
  const ispControl* c = isp().controls.find(h);
  return c ? c->selected : -1;
}

bool ispWindow::date(ispHandle h, dateRecord* out) const {
  auto* d = dynamic_cast<ispDateEdit*>(widgetOf(h));
  if (d) {
    // A cleared check box means no date: the result is false and the caller's record is left
    // untouched.
    if (!d->hasDate()) return false;
    if (out) *out = dateOf(d->edit()->date());
    return true;
  }
  auto* t = qobject_cast<QTimeEdit*>(widgetOf(h));
  if (!t) return false;
  // Asked about a time control, this fills the hour, minute and second and leaves the date part
  // zero, as time clears the record first.
  return time(h, out);
}

bool ispWindow::timeEnabled(ispHandle h) const {
  QWidget* w = widgetOf(h);
  return w && w->isEnabled();
}

bool ispWindow::time(ispHandle h, dateRecord* out) const {
  auto* t = qobject_cast<QTimeEdit*>(widgetOf(h));
  // The record is written only after this test, so a false result leaves it unchanged; a null
  // pointer just asks whether there is a time.
  if (!t || !t->time().isValid()) return false;
  if (out) {
    *out = dateRecord{};
    out->hour = uint16_t(t->time().hour());
    out->minute = uint16_t(t->time().minute());
    out->second = uint16_t(t->time().second());
  }
  return true;
}

// ---- what the user does -------------------------------------------------------------

void ispWindow::headerClicked(ispHandle h) {
  dspCloseQuickPreview();
  ispInspector& st = isp();
  // With a single section there is nothing to fold, and a click on its header does nothing more
  // than close the quick preview.
  if (st.sections.size() < 2) return;
  uint32_t id = 0;
  ispSection* s = nullptr;
  if (ispSectionOfHeader(h, &id, &s) != stOk || !s) return;
  const bool fold = s->expanded != 0;
  s = nullptr;  // the fold changes the section list's rows
  const uint32_t section = id;
  if (fold)
    ispCollapseSection(section);
  else
    ispExpandSection(section);
  updateScrollBar(-1);
}

void ispWindow::toolButton(uint16_t id, ispHandle h) {
  ispInspector& st = isp();
  dspCloseQuickPreview();
  switch (id) {
    case ispCtlCancelEditing:
      ispSetEditMode(false);
      return;
    case ispCtlPopOut:
      wmMovePane(paneInspector, st.docked ? uint32_t(slotOwnWindow) : uint32_t(slotInspector), true);
      // st refers to the model itself, so docked is read here as it stands after the move. A
      // checked pop-out button means that the pane is not docked.
      for (const ispSection& s : st.sections)
        for (const ispRow& r : s.rows)
          if (r.viewKind == ispCtlPopOut) st.controls.setChecked(r.valueWindow, !st.docked);
      return;
    case ispCtlEditValues: {
      const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
      // Shift or Alt held during editing saves and stays in editing. The click has already flipped
      // the checkable button, so its state is put back from the model. A plain click goes on to
      // ispSetEditMode below.
      if (st.editing && (mods & (Qt::ShiftModifier | Qt::AltModifier))) {
        saveStayingInEdits();
        // The button keeps its state: editing stays on.
        for (const ispSection& s : st.sections)
          for (const ispRow& r : s.rows)
            if (r.viewKind == ispCtlEditValues) st.controls.setChecked(r.valueWindow, st.editing);
        return;
      }
      // The section whose header holds the button.
      uint32_t section = 0;
      ispRow* row = nullptr;
      ispFindRowOfWindow(h, &row, ispRoleAny, &section);
      // Starting to edit from the folded IPTC header opens the annotations along with it. A
      // section that is not reported as collapsed just has its expanded flag set.
      if (section == ispSecIptc && ispSectionCollapsed(ispSecIptc) && !st.editing) {
        for (uint32_t sec : {uint32_t(ispSecIptc), uint32_t(ispSecAnnotations)}) {
          if (ispSectionCollapsed(sec))
            ispExpandSection(sec);
          else
            st.setSectionExpanded(sec, true);
        }
      }
      ispSetEditMode(true);
      // The scroll comes last because the edit mode can change the layout and with it the
      // section's position. The section is also checked again, as it may not be there any more.
      if (section && ispHasSection(section)) ispScrollTo(ispSectionScrollY(section), false);
      return;
    }
    default:
      return;
  }
}

void ispWindow::rightClick(ispHandle h, QPoint p) {
  dspCloseQuickPreview();
  emit menuRequested(p);
  const ispInspector& st = isp();
  ispRow* row = nullptr;
  const ispControl* c = st.controls.find(h);
  const uint32_t controlId = c ? c->controlId : 0;
  if (ispFindRowOfWindow(h, &row, ispRoleAny) == stOk && row) {
    const uint16_t k = row->viewKind;
    // The range test relies on the static kinds being numbered consecutively from ispKindText to
    // ispKindFullText.
    const bool statics = k >= ispKindText && k <= ispKindFullText;
    // A row of an edit kind gets this menu while it is merely displayed, or when the content is
    // read-only; during editing its edit brings up the edit-field menu instead. Rows that fit
    // neither test get no menu.
    const bool edits = ispIsEditKind(k) && (!st.editing || st.readOnly);
    if (!statics && !edits) return;
    const bool list = row->fieldId == ispFieldTags || row->labelId == 8374 || row->labelId == 8952;
    const bool persons = row->fieldId == ispFieldTags || row->labelId == 9032;
    ispWindowUp().contentMenu(h, controlId, p.x(), p.y(), k, list, persons, ispIsIptcField(row->fieldId), row);
    return;
  }
  // The handle belongs to no row, so it may be a section header: the menu is then asked for with
  // kind 0 and a null row. Anything else is ignored.
  uint32_t section = 0;
  if (ispSectionOfHeader(h, &section) == stOk)
    ispWindowUp().contentMenu(h, controlId, p.x(), p.y(), 0, false, false, false, nullptr);
}

void ispWindow::editFieldMenu(ispHandle h, QWidget* edit, QPoint p) {
  dspCloseQuickPreview();
  emit menuRequested(p);
  ispRow* row = nullptr;
  if (ispFindRowOfWindow(h, &row, ispRoleAny | ispRoleEditable) != stOk || !row) return;
  const bool keywords = row->fieldId == ispFieldKeywords || row->fieldId == ispFieldTags;
  // Keyword and tag rows pass whatever their kind; other rows must be shown as an edit.
  if (!keywords && !ispIsEditKind(ispRowShownKind(*row))) return;
  ispEditFieldMenu(row, keywords, ispIsIptcField(row->fieldId), edit);
}

void ispWindow::focusNext(QWidget* from, bool backwards) { ispFocusNext(handleOf(from), backwards); }

void ispWindow::showToolTip(ispHandle h, QPoint globalPos, QWidget* w) {
  const std::u16string text = ispToolTipText(h);
  if (text.empty()) {
    QToolTip::hideText();
    return;
  }
  // Escaping comes before the breaks are put in, otherwise the <br> tags would be escaped too and
  // appear as text.
  QString html = qs(text).toHtmlEscaped();
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  // Wrapped at half the width of the main window's work area.
  QScreen* screen = QGuiApplication::primaryScreen();
  if (QWidget* main = wmMainWindow()) screen = main->screen();
  const int half = screen ? screen->availableGeometry().width() / 2 : 640;
  // The table takes the smaller of the two widths: on a screen 1920 wide, a text of 200 gets 208
  // and one of 3000 is wrapped at 960.
  QToolTip::showText(globalPos, QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
                                    .arg(std::min(half, w->fontMetrics().horizontalAdvance(qs(text)) + 8))
                                    .arg(html),
                     w);
}

bool ispWindow::userClose() {
  // Once a close has been agreed to, later calls return at once and do not ask again.
  if (closing_) return true;
  if (!ispMayClose()) return false;
  // Set before ispClose, so that a close event arriving during it is accepted by closeEvent and
  // does not start the whole sequence again. A refusal above leaves the flag off, and the user can
  // try later.
  closing_ = true;
  shellUp().postMessage(appEventWindowClosed, nullptr, int64_t(reinterpret_cast<intptr_t>(this)));
  ispClose(true);
  return true;
}

// ---- events ---------------------------------------------------------------------------

void ispWindow::closeEvent(QCloseEvent* e) {
  if (closing_) {
    e->accept();
    return;
  }
  if (!userClose()) e->ignore();
  else e->accept();
}

void ispWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The model compares with the size before this change: a move that came
  // first (the bar beside the docked window dragged) has read the new one.
  if (e->oldSize().isValid()) {
    ispInspector& st = isp();
    st.windowWidth = e->oldSize().width();
    st.clientWidth = e->oldSize().width() - kScrollBarWidth;
    st.clientHeight = e->oldSize().height();
  }
  // The old size is in the model and the new one in the arguments: growing from 300 to 400 wide
  // leaves a client width of 283 stored and passes 383.
  ispResized(outerRect(), width(), width() - kScrollBarWidth, height());
  bar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
  content_->resize(std::max(1, width() - kScrollBarWidth), std::max(isp().contentHeight, height()));
}

void ispWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // A move brings no new layout, but the window's place and the work area change when it is
  // dragged to another screen.
  readGeometry();
}

void ispWindow::wheelEvent(QWheelEvent* e) {
  // One line whatever the size of the turn: away from the user the content
  // moves down.
  const int delta = e->angleDelta().y();
  // A purely sideways turn has no vertical part and scrolls nothing.
  if (delta == 0) return;
  ispScroll(delta > 0 ? ispScrollLine : -ispScrollLine, 0);
  e->accept();
}

void ispWindow::mousePressEvent(QMouseEvent* e) {
  dspCloseQuickPreview();
  QWidget::mousePressEvent(e);
}

bool ispWindow::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::ToolTip: {
      const ispHandle h = handleOf(o);
      const ispControl* c = isp().controls.find(h);
      // The three tool buttons carry a tooltip of their own from makeWidget, which Qt shows once
      // the event is let through.
      if (!c || c->kind == ispCtlCancelEditing || c->kind == ispCtlEditValues || c->kind == ispCtlPopOut) break;
      auto* w = qobject_cast<QWidget*>(o);
      showToolTip(h, static_cast<QHelpEvent*>(e)->globalPos(), w);
      return true;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      // Tab is caught before Qt moves the focus along its own chain; ispFocusNext picks the next
      // control instead. Qt reports Shift+Tab as Backtab, and the modifier test covers a Tab that
      // arrives with Shift.
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        focusNext(qobject_cast<QWidget*>(o),
                  k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
        return true;
      }
      break;
    }
    case QEvent::FocusIn: {
      const ispHandle h = handleOf(o);
      const ispControl* c = isp().controls.find(h);
      // The text edits remember their field through onFocus, so just the other editable kinds are
      // handled here. The event is not consumed, since the widget needs it to take the focus.
      if (c && (c->kind == ispCtlList || c->kind == ispCtlCombo || c->kind == ispCtlDate || c->kind == ispCtlTime)) {
        dspCloseQuickPreview();
        ispRow* row = nullptr;
        if (ispFindRowOfWindow(h, &row, ispRoleAny | ispRoleEditable) == stOk && row && row->fieldId)
          isp().lastFocusedField = row->fieldId;
      }
      break;
    }
    case QEvent::Wheel:
      // A combo box keeps the wheel for its own list. Elsewhere the turn scrolls the inspector, so
      // a time field under the pointer does not change its value; the same holds for the line edit
      // inside a combo box.
      if (!qobject_cast<QComboBox*>(o)) {
        wheelEvent(static_cast<QWheelEvent*>(e));
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(o, e);
}

bool ispWindowPreview(const Token& t, int32_t maxWidth, ispPreview* out) {
  if (maxWidth < 16) return false;
  dspPreviewGeometry g{};
  QImage image = dspTokenPreview(t, maxWidth, &g);
  if (image.isNull()) return false;
  // Pictures are only scaled down: at a maximum of 200, one of 400 by 300 becomes 200 by 150,
  // while one of 120 by 90 keeps its size.
  if (image.width() > maxWidth) image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
  // At most two pictures are kept. The map is ordered by handle, so its first entry is the oldest:
  // with 7 and 8 present, 7 is dropped and 9 is added.
  auto& kept = previews();
  while (kept.size() > 1) kept.erase(kept.begin());
  kept[++g_lastPreview] = QPixmap::fromImage(image);
  out->picture = g_lastPreview;
  out->width = image.width();
  out->height = image.height();
  out->sourceWidth = g.sourceWidth;
  out->sourceHeight = g.sourceHeight;
  const uint64_t bytes = dbTokenValue(t, 105);
  // An unknown size is reported as 0. The rest is capped to fit 32 bits: 5000000000 bytes come out
  // as 4294967294, one below the largest value.
  out->dataSize = bytes == dbNoValue64 ? 0 : uint32_t(std::min<uint64_t>(bytes, UINT32_MAX - 1));
  return true;
}
