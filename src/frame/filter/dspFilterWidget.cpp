// The display filter panel's widget and its creation.
#include "frame/filter/dspFilterWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include <functional>

#include "core/stringEngine.h"
#include "system/rectangles.h"
#include "uiservices/controls.h"
#include "uiservices/qtStrings.h"
#include "uiservices/windowPlacement.h"

namespace {

// Names the combo with the decimal id. The box itself stays 100 pixels wide, while listWidth lets
// the opened list be wider so longer rows can be read. Returns the pointer it was given, so a new
// expression can be wrapped in the call.
QComboBox* makeCombo(QComboBox* c, uint32_t id, int listWidth) {
  c->setObjectName(QString::number(id));
  c->setFixedWidth(100);
  c->view()->setMinimumWidth(listWidth);
  return c;
}

}  // namespace

// The Kind combo: with Alt held, opening its list chooses the custom
// selection instead (the list stays closed).
class dspFilterKindCombo : public QComboBox {
 public:
  explicit dspFilterKindCombo(QWidget* parent) : QComboBox(parent) {}
  std::function<void()> openedWithAlt;
  void showPopup() override {
    // queryKeyboardModifiers asks the window system for the keys held now, whereas
    // keyboardModifiers reports the state as of the last event. Without a handler set, Alt changes
    // nothing and the list opens.
    if ((QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) && openedWithAlt) {
      openedWithAlt();
      return;
    }
    QComboBox::showPopup();
  }
};

dspFilterWidget::dspFilterWidget(QWidget* parent, bool docked) : QWidget(parent) {
  setObjectName(QStringLiteral("OrvistoDisplayFilterWindow"));
  setWindowTitle(qtResource(8208).left(40));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  uiFontSlot font;

  switch_ = new QCheckBox(this);
  switch_->setObjectName(QString::number(dspFilterSwitchId));
  row->addWidget(switch_);
  text_ = new QLineEdit(this);
  text_->setObjectName(QString::number(dspFilterTextId));
  text_->setFixedWidth(120);
  row->addWidget(text_);
  // The downcast holds because makeCombo hands back the very object created here.
  kinds_ = static_cast<dspFilterKindCombo*>(makeCombo(new dspFilterKindCombo(this), dspFilterKindId, 240));
  labels_ = makeCombo(new QComboBox(this), dspFilterLabelsId, 160);
  ratings_ = makeCombo(new QComboBox(this), dspFilterRatingsId, 111);
  for (QComboBox* c : {static_cast<QComboBox*>(kinds_), labels_, ratings_}) {
    uSetDlgFont(c, &font, false);
    c->setMaxVisibleItems(40);
    row->addWidget(c);
  }
  clear_ = new QPushButton(QStringLiteral("x"), this);
  clear_->setObjectName(QString::number(dspFilterClearId));
  clear_->setFixedSize(20, 19);
  // The icon stands for the text "x" where the button is too narrow for both.
  const QIcon icon = style()->standardIcon(QStyle::SP_LineEditClearButton);
  if (!icon.isNull()) {
    uSetButtonIcon(clear_, icon, 16, 16);
    // The accessible name keeps the button identifiable to screen readers once its text is empty.
    clear_->setText(QString());
    clear_->setAccessibleName(QStringLiteral("x"));
  }
  row->addWidget(clear_);
  row->addStretch(1);

  fillKinds();
  fillLabels();
  fillRatings();

  // The manager receives this widget as its controls, so the child widgets and their rows are in
  // place before it is built. The connections follow, since their handlers dereference manager_.
  manager_ = std::make_unique<dspFilterManager>(this, docked);
  dspFilterSetPanel(manager_.get());

  auto shift = [] { return bool(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); };
  // activated also fires when the user picks the row that is already current, so choosing it again
  // reaches the manager too.
  connect(kinds_, &QComboBox::activated, this, [this, shift] { manager_->chosen(dspFilterKindId, shift()); });
  connect(labels_, &QComboBox::activated, this, [this, shift] { manager_->chosen(dspFilterLabelsId, shift()); });
  connect(ratings_, &QComboBox::activated, this, [this, shift] { manager_->chosen(dspFilterRatingsId, shift()); });
  kinds_->openedWithAlt = [this] { manager_->kindDropDownWithAlt(); };
  connect(switch_, &QCheckBox::clicked, this, [this] { manager_->switchClicked(); });
  connect(clear_, &QPushButton::clicked, this, [this] { manager_->clearClicked(); });
  connect(text_, &QLineEdit::textEdited, this, [this] { manager_->textEdited(); });
  // Enter takes the same path as an edit, so it hands over the text even when nothing changed.
  connect(text_, &QLineEdit::returnPressed, this, [this] { manager_->textEdited(); });
}

dspFilterWidget::~dspFilterWidget() {
  // Another widget may have registered its manager since; only this widget's own registration is
  // withdrawn. This runs before manager_ is destroyed, so the global pointer is not left dangling.
  if (dspFilterPanel() == manager_.get()) dspFilterSetPanel(nullptr);
}

namespace {
// Appends without clearing, so a combo that already has rows must be emptied first. With no rows
// the current index stays -1.
void fill(QComboBox* c, const std::vector<dspFilterRow>& rows) {
  const QSignalBlocker block(c);
  for (const dspFilterRow& r : rows) uCbxInsertItem(c, strFromView(r.text), r.value, true, true);
  c->setCurrentIndex(0);
}
}  // namespace

void dspFilterWidget::fillKinds() { fill(kinds_, dspFilterKindRows()); }
void dspFilterWidget::fillLabels() { fill(labels_, dspFilterLabelRows()); }
void dspFilterWidget::fillRatings() { fill(ratings_, dspFilterRatingRows()); }

// Any other id, such as dspFilterTextId, gives null, which value and select check for.
QComboBox* dspFilterWidget::combo(uint32_t id) const {
  switch (id) {
    case dspFilterKindId: return kinds_;
    case dspFilterLabelsId: return labels_;
    case dspFilterRatingsId: return ratings_;
    default: return nullptr;
  }
}

bool dspFilterWidget::switchOn() const { return switch_->isChecked(); }

void dspFilterWidget::setSwitch(bool on) {
  const QSignalBlocker block(switch_);
  switch_->setChecked(on);
}

std::u16string dspFilterWidget::text() const { return std::u16string(qtView(text_->text())); }

void dspFilterWidget::setText(const std::u16string& text) {
  const QSignalBlocker block(text_);
  text_->setText(qtText(text));
}

int32_t dspFilterWidget::value(uint32_t id) const {
  const QComboBox* c = combo(id);
  // An unknown id and a combo with no current row both read as 0, the same as a row whose code is
  // 0.
  if (!c || c->currentIndex() < 0) return 0;
  return int32_t(uCbxGetSelData(c));
}

bool dspFilterWidget::select(uint32_t id, int32_t value) {
  QComboBox* c = combo(id);
  if (!c) return false;
  const QSignalBlocker block(c);
  const int at = c->findData(qlonglong(value));
  // A value without a row leaves the current choice as it was.
  if (at < 0) return false;
  c->setCurrentIndex(at);
  return true;
}

void dspFilterWidget::refillLabels(int32_t value) {
  const QSignalBlocker block(labels_);
  labels_->clear();
  fillLabels();
  // fillLabels has just made row 0 current, so the wanted row is chosen afterwards. If no row
  // carries the value, findData gives -1 and the combo shows no choice, unlike select, which keeps
  // the old one; value then returns 0.
  labels_->setCurrentIndex(labels_->findData(qlonglong(value)));
}

void dspFilterWidget::closeKindPopup() { kinds_->hidePopup(); }

void dspFilterWidget::postKindChoice() {
  // Runs from the event loop after the current handler has returned, and is dropped if the widget
  // is destroyed first. Shift is read when it runs, not when it is posted.
  QTimer::singleShot(0, this, [this] {
    manager_->chosen(dspFilterKindId, bool(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier));
  });
}

// Hides the non-virtual QWidget::setEnabled: the six controls are switched one by one and the
// panel's own enabled state is untouched.
void dspFilterWidget::setEnabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{switch_, text_, kinds_, labels_, ratings_, clear_})
    w->setEnabled(on);
}

// ---- creation ----

QWidget* dspFilterCreate(const QRect& rect, QWidget* parent) {
  uRect r = fromQRect(rect);
  // Moves the rectangle to 2 and keeps its width: left -10 and right 200 become 2 and 212. right
  // must be adjusted first, as it needs the old left.
  if (r.left < 0) r.right += 2 - r.left, r.left = 2;
  if (r.top < 0) r.bottom += 2 - r.top, r.top = 2;
  r = uClipRect(r, uMonitorRect(r, parent, false), 2, false);
  // Having a parent is what makes the panel docked; Qt then deletes it with the parent.
  auto* w = new dspFilterWidget(parent, parent != nullptr);
  w->setGeometry(toQRect(r));
  w->show();
  return w;
}
