/*
 * Shows the auto-update list as rows of catalogs, with schedule controls for the selected ones and
 * the log below. A change of the selection runs selectionChanged, which has the model work out
 * what the controls show; a change by the user runs applySchedule, which sends the controls'
 * values to the model and redraws the rows. The flag updatingControls_ keeps the first path from
 * setting off the second. Menu commands pass through actRun to the command table at the end, which
 * has to be registered before; from there the model acts on the window through a windowPort.
 */
#include "uiservices/autoUpdate/autoUpdateDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "collections/smartFolders.h"
#include "core/log.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/submenus/findSimilarMenu.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsRegistry.h"
#include "scan/autoUpdateList.h"
#include "system/debug.h"
#include "uiservices/actions.h"
#include "uiservices/autoUpdate/autoUpdateWindow.h"
#include "uiservices/autoUpdate/model/aupdModel.h"
#include "uiservices/clipboard.h"
#include "uiservices/keyTracker.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "uiservices/windowPlacement.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

// The list kind of option 5's default columns.
constexpr uint32_t kColumnsKind = 5;
// The tools button's icon.
constexpr uint32_t kToolsIcon = 902;
// The log's background.
constexpr QRgb kLogBackground = 0xFAFAFA;
// A shown time carries these seconds, so that only the picker's minimum (no
// time, "--:--") has none.
constexpr int kShownSeconds = 30;

QString named(uint32_t id) { return QString::number(id); }

// A menu of the model's entries; each action carries its command id.
QMenu* menuOf(const std::vector<aupdMenuEntry>& entries, const QString& name, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  for (const aupdMenuEntry& e : entries) {
    // Command 0 stands for a separator.
    if (!e.command) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(qtText(e.text));
    a->setData(e.command);
    a->setObjectName(QStringLiteral("command%1").arg(e.command));
    a->setCheckable(e.checkable);
    a->setChecked(e.checked);
    a->setEnabled(!e.grey);
  }
  return menu;
}

// The window side of the commands.
class windowPort final : public aupdWindowPort {
 public:
  // Does not own the window. The commands make one on the stack for the length of a single call.
  explicit windowPort(autoUpdateDialog* w) : w_(w) {}
  void redrawRows() override { w_->redrawRows(); }
  void refreshRows(const std::vector<Token>& tokens) override {
    for (const Token& t : tokens) tlvRefreshToken(w_->listId(), t);
  }
  void refillRows() override { w_->refillRows(); }
  void removeRows(const std::vector<Token>& tokens) override {
    for (const Token& t : tokens) tlvRemoveToken(w_->listId(), t);
    // Removing rows can change what is selected, so the schedule controls are set again.
    w_->selectionChanged();
  }
  // Brings the window in line with the option after a command has changed it. setChecked does not
  // emit clicked, so onEnableClicked does not run and flip the option back. enableControls
  // switches the day boxes as a group; selectionChanged then narrows them to what the selection
  // allows.
  void followSwitch() override {
    w_->findChild<QCheckBox*>(named(aupdCtlEnable))->setChecked(optGetBool(prfDoAutoUpdate) != 0);
    w_->enableControls(optGetBool(prfDoAutoUpdate) != 0);
    w_->selectionChanged();
  }
  void emptyLog() override { w_->emptyLog(); }
  void setClipboard(const std::u16string& text) override;

 private:
  autoUpdateDialog* w_;
};

}  // namespace

// Makes the list first, since buildControls places its widget, then fills everything. With reset
// the stored rectangle is emptied and the stored columns are passed over, so the window comes up
// in its minimum size with default columns.
autoUpdateDialog::autoUpdateDialog(uint32_t recordId, bool reset, QWidget* owner) : QDialog(owner), recordId_(recordId) {
  setObjectName(QStringLiteral("Dialog189"));
  setWindowTitle(QStringLiteral("Catalog AutoUpdate"));
  // Closing deletes the window, so it has to live on the heap and must not be used after close.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumSize(aupdMinWidth, aupdMinHeight);
  resize(aupdMinWidth, aupdMinHeight);
  if (reset) {
    optRect none{};
    optSetRect(prfAutoUpdateDlgRect, none);
  }

  // The list: kind 48661, details, several rows selectable, drops on the
  // whole list onto the collection-group token 2222.
  tlvRecord r{};
  r.listKind = tlvKindAutoUpdate;
  r.parentWindow = this;
  r.ownerData = 1;
  r.viewMode = tlvModeDetails;
  r.acceptDrops = 1;
  r.dropOnParent = 1;
  r.labelColours = 1;
  if (!reset) optGetList(&r.columns, prfLvColsAupd);
  // Missing or empty stored columns are replaced by the defaults, so the list never starts without
  // columns.
  if (!r.columns.data || memCountDA(&r.columns) == 0) {
    memFreeDA(&r.columns);
    optDefaultColumns(&r.columns, kColumnsKind);
  }
  const statusCode made = tlvCreate(&r);
  memFreeDA(&r.columns);
  // When the list could not be made the window still opens; buildControls then leaves the list
  // widget out.
  if (made == stOk) {
    listId_ = r.listId;
    Token container{tokenKindAlbumGroup, 2222, tokenNoId, tokenNoId, 0};
    container.id4 = sfParentGroupId(container);
    tlvSetParentToken(listId_, container);
  }
  buildControls();

  enable_->setChecked(optGetBool(prfDoAutoUpdate) != 0);
  // In such a run the switch cannot be used, and the note below the controls says why.
  if (optGetBool(rtAutoUpdateThisRun)) {
    enable_->setEnabled(false);
    note_->setText(qtResource(aupdStrSuppressed));
  }
  refillRows();
  fillInterval();
  reloadLog();
  // refillRows has already come through here, but before fillInterval had put entries into the
  // box, so the controls are set once more.
  selectionChanged();
  place(reset);
  // Stored after placing, so that a reset or a fitted rectangle is replaced by the one really in
  // use.
  storeRect();
  enableControls(optGetBool(prfDoAutoUpdate) != 0);
  // Cleared again in closeByUser; closeEvent itself leaves it set.
  optSetBool(prfAutoUpdateIsOpen, 1);
}

autoUpdateDialog::~autoUpdateDialog() {
  // A window destroyed without a close event, for instance along with its owner, still has to be
  // reported as closed. After closeEvent the flag prevents a second report.
  if (!closing_) dspAupdClose(this, false);
}

void autoUpdateDialog::buildControls() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(8, 8, 8, 8);

  auto* head = new QHBoxLayout();
  enable_ = new QCheckBox(QStringLiteral(" AutoUpdate these catalogs:"), this);
  enable_->setObjectName(named(aupdCtlEnable));
  add_ = new QPushButton(QStringLiteral("+"), this);
  add_->setObjectName(named(aupdCtlAdd));
  remove_ = new QPushButton(QStringLiteral("-"), this);
  remove_->setObjectName(named(aupdCtlRemove));
  for (QPushButton* b : {add_, remove_}) {
    b->setFixedSize(24, 22);
    // Push buttons in a dialog are auto-default, so Enter could press them; only Close is to
    // answer Enter.
    b->setAutoDefault(false);
  }
  head->addWidget(enable_, 1);
  head->addWidget(add_);
  head->addWidget(remove_);
  top->addLayout(head);

  // No record means that tlvCreate failed, and the window is laid out without a list.
  if (tlvRecord* rec = tlvRecordOf(listId_)) {
    top->addWidget(rec->window, 1);
    QTreeView* details = rec->window->details();
    // Each column at least as wide as its title, whatever width was stored.
    QHeaderView* header = details->header();
    for (int i = 0; i < header->count(); ++i)
      header->resizeSection(i, std::max(header->sectionSize(i), header->sectionSizeHint(i)));
    // The schedule controls follow each change of the selection at once;
    // the menu and opening come as the list's notices.
    connect(rec->window->selection(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    // The handlers write the menu and the answer into the notice passed by reference, so they must
    // run before the emitting call returns.
    connect(rec->window, &tokenListWidget::menuWanted, this, &autoUpdateDialog::listMenuWanted, Qt::DirectConnection);
    connect(rec->window, &tokenListWidget::menuChosen, this, &autoUpdateDialog::listMenuChosen, Qt::DirectConnection);
    connect(rec->window, &tokenListWidget::openWanted, this, &autoUpdateDialog::listOpenWanted);
  }

  auto* schedule = new QHBoxLayout();
  atTime_ = new QLabel(QStringLiteral("at this time:"), this);
  time_ = new QTimeEdit(this);
  time_->setObjectName(named(aupdCtlTime));
  time_->setDisplayFormat(QStringLiteral("HH:mm"));
  // The special text appears only at exactly this minimum, which stands for no time.
  time_->setMinimumTime(QTime(0, 0, 0));
  time_->setSpecialValueText(QStringLiteral("--:--"));
  time_->setEnabled(false);
  interval_ = new QComboBox(this);
  interval_->setObjectName(named(aupdCtlInterval));
  interval_->setEnabled(false);
  updateNow_ = new QPushButton(QStringLiteral("Update Selected Now"), this);
  updateNow_->setObjectName(named(aupdCtlUpdateNow));
  updateNow_->setAutoDefault(false);
  schedule->addWidget(atTime_);
  schedule->addWidget(time_);
  schedule->addWidget(interval_);
  schedule->addStretch(1);
  schedule->addWidget(updateNow_);
  top->addLayout(schedule);

  auto* days = new QHBoxLayout();
  weekdays_ = new QCheckBox(QStringLiteral(" run weekdays"), this);
  weekdays_->setObjectName(named(aupdCtlWeekdays));
  weekends_ = new QCheckBox(QStringLiteral(" run weekends"), this);
  weekends_->setObjectName(named(aupdCtlWeekends));
  tools_ = new QToolButton(this);
  tools_->setObjectName(named(aupdCtlTools));
  tools_->setProperty("iconId", kToolsIcon);
  tools_->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                   QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
  tools_->setIconSize(QSize(16, 16));
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(named(aupdCtlClose));
  close_->setDefault(true);
  const int side = close_->sizeHint().height();
  tools_->setFixedSize(side, side);
  // Indents the day boxes by the width of the label above, so that they start below the time
  // picker.
  days->addSpacing(atTime_->sizeHint().width() + top->spacing());
  days->addWidget(weekdays_);
  days->addWidget(weekends_);
  days->addStretch(1);
  days->addWidget(tools_);
  days->addSpacing(2);
  days->addWidget(close_);
  top->addLayout(days);

  note_ = new QLabel(QStringLiteral("Orvisto needs to be running for AutoUpdates to work!"), this);
  note_->setObjectName(named(aupdCtlNote));
  top->addWidget(note_);

  log_ = new QPlainTextEdit(this);
  log_->setObjectName(named(aupdCtlLog));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette p = log_->palette();
  p.setColor(QPalette::Base, QColor(kLogBackground));
  log_->setPalette(p);
  log_->setMinimumHeight(150);
  top->addWidget(log_);

  // The check boxes use clicked, not toggled, so that setting them from code does not count as a
  // user's change.
  connect(enable_, &QCheckBox::clicked, this, &autoUpdateDialog::onEnableClicked);
  connect(add_, &QPushButton::clicked, this, &autoUpdateDialog::onAdd);
  connect(remove_, &QPushButton::clicked, this, &autoUpdateDialog::onRemove);
  connect(updateNow_, &QPushButton::clicked, this, &autoUpdateDialog::onUpdateNow);
  connect(close_, &QPushButton::clicked, this, &autoUpdateDialog::closeByUser);
  connect(tools_, &QToolButton::clicked, this, &autoUpdateDialog::onTools);
  connect(weekdays_, &QCheckBox::clicked, this, [this] { onDayClicked(true); });
  connect(weekends_, &QCheckBox::clicked, this, [this] { onDayClicked(false); });
  // timeChanged also comes when code sets the time, so the flag has to tell the two apart.
  connect(time_, &QTimeEdit::timeChanged, this, [this] {
    if (!updatingControls_) applySchedule();
  });
  // activated comes only from a user's choice. From then on the interval shown is a real value for
  // the whole selection, even if the selected catalogs had none in common before.
  connect(interval_, &QComboBox::activated, this, [this] {
    intervalKnown_ = true;
    applySchedule();
  });
}

void autoUpdateDialog::fillInterval() {
  interval_->clear();
  // The code travels as item data, so the order of the entries is free; the box is looked up by
  // code, not by row.
  for (const aupdIntervalEntry& e : aupdIntervalEntries()) interval_->addItem(qtText(e.text), e.code);
  interval_->setCurrentIndex(interval_->findData(0));
  interval_->setEnabled(false);
}

void autoUpdateDialog::place(bool reset) {
  // Leaves the minimum size from the constructor.
  if (reset) return;
  const optRect o = optGetRect(prfAutoUpdateDlgRect);
  const uRect stored{o.left, o.top, o.right, o.bottom};
  uRect fitted{};
  // A false answer means that the stored rectangle gives no usable place; the window then keeps
  // its size and the system's position.
  if (aupdPlacement(stored, uMonitorRect(stored, this, false), &fitted)) {
    setGeometry(toQRect(fitted));
  }
}

// The time, the interval and the update button are not covered here, as they depend on the
// selection. onEnableClicked and followSwitch therefore call selectionChanged afterwards.
void autoUpdateDialog::enableControls(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(add_), static_cast<QWidget*>(remove_), static_cast<QWidget*>(weekdays_),
                     static_cast<QWidget*>(weekends_), static_cast<QWidget*>(note_)})
    w->setEnabled(on);
}

std::vector<Token> autoUpdateDialog::selection() const {
  tlvSelection s{};
  tlvGetSelection(listId_, &s);
  return s.tokens;
}

void autoUpdateDialog::selectionChanged() {
  const aupdScheduleView v = aupdSelectionView(selection(), optGetBool(prfDoAutoUpdate) != 0);
  // setTime below emits timeChanged; without the flag, merely selecting a row would write a
  // schedule.
  updatingControls_ = true;
  time_->setEnabled(v.picker);
  interval_->setEnabled(v.interval);
  updateNow_->setEnabled(v.updateNow);
  weekdays_->setEnabled(v.weekdays);
  weekends_->setEnabled(v.weekends);
  // Midnight is a valid time: 0 minutes becomes 00:00:30 and shows "00:00", while a negative value
  // sets 00:00:00 and shows "--:--". 570 minutes become 09:30:30.
  if (v.minutes >= 0)
    time_->setTime(QTime(v.minutes / 60, v.minutes % 60, kShownSeconds));
  else
    time_->setTime(time_->minimumTime());
  // Without a common interval the box keeps its old entry, which then must not be taken for the
  // selection's; applySchedule checks this flag.
  intervalKnown_ = v.code >= 0;
  if (v.code >= 0) interval_->setCurrentIndex(interval_->findData(v.code));
  if (v.setDays) {
    weekdays_->setChecked(v.weekdayChecked);
    weekends_->setChecked(v.weekendChecked);
  }
  updatingControls_ = false;
}

void autoUpdateDialog::applySchedule() {
  const int32_t code = interval_->currentData().toInt();
  const bool on = optGetBool(prfDoAutoUpdate) != 0;
  // A weekday code already fixes the day, so the two day boxes are greyed with it.
  weekdays_->setEnabled(on && !aupdIsWeekdayCode(code));
  weekends_->setEnabled(on && !aupdIsWeekdayCode(code));
  aupdSchedule s{};
  const QTime t = time_->time();
  // 09:30 gives 9 * 60 + 30 = 570. Only the exact minimum means no time, so 00:00:30 gives 0 and
  // not -1.
  s.minutes = t == time_->minimumTime() ? -1 : t.hour() * 60 + t.minute();
  // -1 tells the model that the entry in the box is just a leftover and no choice.
  s.code = intervalKnown_ ? code : -1;
  s.weekdays = weekdays_->isChecked();
  s.weekends = weekends_->isChecked();
  // Taken once, so that the rows refreshed below are the ones the schedule was applied to.
  const std::vector<Token> sel = selection();
  aupdApplySchedule(sel, s);
  for (const Token& tk : sel) tlvRefreshToken(listId_, tk);
  // The new schedule can change the values the list is sorted by. A negative sort column means
  // that no sorting is on.
  if (tlvRecord* rec = tlvRecordOf(listId_); rec && rec->sortColumn >= 0) tlvSortColumn(*rec);
}

void autoUpdateDialog::onDayClicked(bool weekdays) {
  QCheckBox* clicked = weekdays ? weekdays_ : weekends_;
  QCheckBox* other = weekdays ? weekends_ : weekdays_;
  // The model decides the other box from both states. Setting it emits no clicked, so this does
  // not run again for that box.
  other->setChecked(aupdOtherDayBox(clicked->isChecked(), other->isChecked()));
  applySchedule();
}

void autoUpdateDialog::onEnableClicked() {
  // The new state comes from the option and not from the box, which is then set to match.
  const uint8_t now = optGetBool(prfDoAutoUpdate) ? 0 : 1;
  optSetBool(prfDoAutoUpdate, now);
  enable_->setChecked(now != 0);
  enableControls(now != 0);
  selectionChanged();
  // The switch is written at once, not with the next save. A run with updates suppressed or
  // without saving must not change the stored value.
  if (!optGetBool(rtAutoUpdateThisRun) && !optGetBool(rtNoSave)) optRegWrite(prfDoAutoUpdate, &now, 1);
}

void autoUpdateDialog::onAdd() {
  const std::vector<Token> added = aupdChooseAndAdd();
  if (added.empty()) return;
  // The new catalogs end up selected, ready for a schedule to be set.
  refillRows(added);
}

void autoUpdateDialog::onRemove() {
  // A copy taken before anything is removed, since the view's selection shrinks with its rows. The
  // list loses the items first, then the view its rows.
  const std::vector<Token> sel = selection();
  if (sel.empty()) return;
  DA list{};
  memInitDA(&list, sizeof(Token), sel.size(), false);
  for (const Token& t : sel) memAppendDA(&list, &t);
  aupdRemoveItems(&list);
  tlvRemoveTokens(listId_, &list);
  memFreeDA(&list);
  selectionChanged();
}

void autoUpdateDialog::onUpdateNow() {
  windowPort port(this);
  aupdUpdateSelectedNow(selection(), port);
}

QMenu* autoUpdateDialog::toolsMenu(uint32_t keys) {
  return menuOf(aupdToolsMenu(keys), QStringLiteral("AutoUpdateTools"), this);
}

void autoUpdateDialog::onTools() {
  // Read once before the menu opens, so that the entries and the chosen command see the same keys
  // even if the user lets go of them meanwhile.
  const uint32_t keys = keyTrackerModifiers();
  QMenu* menu = toolsMenu(keys);
  // Puts the menu's right edge at the button's: with that edge at x 500 and a menu 180 wide it
  // opens at 320, just below the button.
  const QPoint at = tools_->mapToGlobal(QPoint(tools_->width(), tools_->height())) - QPoint(menu->sizeHint().width(), 0);
  const uint32_t command = uiPopupMenu(menu, at);
  delete menu;
  // 0 means that the menu was closed without a choice.
  if (!command) return;
  dspAupdRegisterCommands();
  actTarget t{actContext::autoUpdate, 0, listId_, nullptr, Token{}};
  t.widget = this;
  t.keys = keys;
  actRun(command, t);
}

// Rebuilds the rows from the list and then selects the given tokens. Rows cleared with an empty
// list simply stay empty.
void autoUpdateDialog::refillRows(const std::vector<Token>& select) {
  DA rows = aupdListItems();
  tlvClear(listId_, false, false, -1);
  if (rows.data && memCountDA(&rows)) tlvSetItems(listId_, &rows, nullptr, false, true);
  memFreeDA(&rows);
  // selectTokens normally ends in selectionChanged itself, so the controls are brought up to date
  // on either way.
  if (!select.empty()) selectTokens(select);
  else selectionChanged();
}

void autoUpdateDialog::selectTokens(const std::vector<Token>& tokens) {
  tlvRecord* rec = tlvRecordOf(listId_);
  if (!rec) return;
  QItemSelectionModel* m = rec->window->selection();
  QItemSelection chosen;
  for (const Token& t : tokens) {
    const int64_t at = rec->rows->findRow(t);
    // Tokens without a row are passed over. One cell is enough, as the Rows flag below widens it
    // to the whole row.
    if (at >= 0) chosen.select(rec->rows->index(int(at), 0), rec->rows->index(int(at), 0));
  }
  m->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // NoUpdate moves the current row without reducing a selection of several rows to that one.
  if (!chosen.isEmpty()) m->setCurrentIndex(chosen.indexes().front(), QItemSelectionModel::NoUpdate);
  rec->window->current()->setFocus();
  // Called even though the selection model reports changes, as it stays silent when the same rows
  // were selected already.
  selectionChanged();
}

void autoUpdateDialog::redrawRows() {
  tlvRedrawAll(listId_);
  if (tlvRecord* rec = tlvRecordOf(listId_); rec && rec->sortColumn >= 0) tlvSortColumn(*rec);
}

void autoUpdateDialog::reloadLog() {
  log_->setPlainText(qtText(strTake(logAupdRead())));
  // Scrolls to the end, so the last entries are in view.
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

// Clears only what is shown; the stored log is not touched here.
void autoUpdateDialog::emptyLog() {
  log_->clear();
  log_->verticalScrollBar()->setValue(0);
}

void autoUpdateDialog::storeRect() {
  const QRect g = geometry();
  if (g.width() <= 0 || g.height() <= 0) return;
  // Right and bottom lie one past the last pixel: left 100 with width 600 stores 700, where
  // QRect::right() would give 699.
  optSetRect(prfAutoUpdateDlgRect, optRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
}

void autoUpdateDialog::closeByUser() {
  // Before close(), as that reports the window closed and leads to its deletion.
  optSetBool(prfAutoUpdateIsOpen, 0);
  close();
}

// Escape is the user's Close.
void autoUpdateDialog::reject() { closeByUser(); }

void autoUpdateDialog::closeEvent(QCloseEvent* e) {
  if (!closing_) {
    // Set before the call, so that neither a nested close nor the destructor that follows reports
    // the window again.
    closing_ = true;
    dspAupdClose(this, false);
  }
  // Not QDialog's: that would read every close as the user's Cancel.
  QWidget::closeEvent(e);
}

void autoUpdateDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Sizes set before the window is shown, such as the constructor's, are not stored: dspAupdResize
  // passes over a hidden window.
  dspAupdResize(this);
}

void autoUpdateDialog::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  if (isVisible()) storeRect();
}

void windowPort::setClipboard(const std::u16string& text) { amSetClipboardText(qtText(text)); }

// ---- the window's operations --------------------------------------------------------------

void autoUpdateDialog::listMenuWanted(viewNotice& n) {
  n.menu = dspAupdContextMenu(n.selection.tokens, keyTrackerModifiers());
  n.answer = 1;
}

void autoUpdateDialog::listMenuChosen(viewNotice& n) {
  // Every command of the menu is the window's own: none goes on to the list.
  n.answer = 1;
  if (!n.command) return;
  dspAupdRegisterCommands();
  // The target points at the notice's own selection, so it is good only until this call returns.
  actTarget t{actContext::autoUpdate, 0, listId_, &n.selection, Token{}};
  t.widget = this;
  t.keys = keyTrackerModifiers();
  actRun(n.command, t);
}

void autoUpdateDialog::listOpenWanted(const viewNotice& n) {
  // A first token of kind 0 means that nothing is there to open.
  if (n.selection.first.kind) aupdUp().showToken(n.selection.first, 1, true);
}

void autoUpdateDialog::listDropped(viewNotice& n) {
  // There must be no early return between here and the restore, or the wait cursor would stay for
  // the whole application.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<Token> added;
  n.answer = aupdDrop(n.kind, n.token, n.tokens, &added);
  if (!added.empty()) refillRows(added);
  QApplication::restoreOverrideCursor();
}

QMenu* dspAupdContextMenu(const std::vector<Token>& selection, uint32_t keys) {
  const std::vector<aupdMenuEntry> entries = aupdContextMenu(selection, keys);
  const bool properties = std::any_of(entries.begin(), entries.end(),
                                      [](const aupdMenuEntry& e) { return e.command == aupdCmdProperties; });
  // Only logged; the menu is built all the same.
  if (properties && !optGetChar64('b'))
    logMsg(logNormal, "dspAupdContextMenu: no properties bitmap", 0, 0, LOGSRC, __LINE__);
  QMenu* menu = menuOf(entries, QStringLiteral("AutoUpdateCatContext"), dspAupdWindow());
  // The searches for what is selected, after "Properties..." behind a separator.
  if (menu && aupdOffersFind(selection)) {
    // Reading the first token relies on aupdOffersFind refusing an empty selection. The kind of
    // that first token decides for all of them.
    const bool itemsOnly = selection.front().kind == tokenKindItem || selection.front().kind == tokenKindFoundItem;
    const QString title = qtResource(8211);
    QMenu* find = dspMenuOfModel(dspFindSimilarMenu(selection.front(), !itemsOnly, selection.size() > 1), title, menu);
    find->setObjectName(QStringLiteral("findSimilarMenu"));
    find->menuAction()->setEnabled(!find->isEmpty());
    const QList<QAction*> actions = menu->actions();
    QAction* properties = uiMenuFind(menu, aupdCmdProperties);
    const qsizetype at = properties ? actions.indexOf(properties) : -1;
    // The action that follows "Properties..." is the anchor. Both inserts go before it, so the
    // order becomes properties, separator, searches, then the rest. With "Properties..." last or
    // absent the anchor is null, and Qt appends both at the end.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    menu->insertSeparator(before);
    menu->insertMenu(before, find);
  }
  return menu;
}

void dspAupdToolsCommand(uint32_t command, autoUpdateDialog* w, uint32_t, uint32_t keys) {
  if (!w) return;
  windowPort port(w);
  aupdToolsCommand(command, keys, port);
}

void dspAupdEnableControls(autoUpdateDialog* w, bool on) {
  if (w) w->enableControls(on);
}

void dspAupdApplySchedule(autoUpdateDialog* w) {
  if (w) w->applySchedule();
}

void dspAupdResize(autoUpdateDialog* w) {
  if (w && w->isVisible()) w->storeRect();
}

namespace {

// The window's tools and its list's context menu in the AutoUpdate window's
// context, on the window and the keys held.
uint8_t toolsCommand(uint32_t command, const actTarget& t) {
  // In this context the target's widget has to be an autoUpdateDialog, as the cast does not check
  // it.
  dspAupdToolsCommand(command, static_cast<autoUpdateDialog*>(t.widget), t.viewId, t.keys);
  return 1;
}
uint8_t listCommand(uint32_t command, const actTarget& t) {
  // The tools button passes no selection, so the list's commands answer 0 there and do nothing.
  if (!t.widget || !t.selection) return 0;
  windowPort port(static_cast<autoUpdateDialog*>(t.widget));
  return aupdContextCommand(command, t.selection->tokens, t.keys, port);
}

// An entry covers the commands from its first id to its second, or just the first one when the
// second is 0. A new command of either menu needs an entry here to reach the model.
constexpr actCommand kAupdCommands[] = {
    {aupdCmdSuppress, aupdCmdExtensiveLog, "autoUpdate.tools", toolsCommand},
    {aupdCmdSerializeEvery, 0, "autoUpdate.serializeEvery", toolsCommand},
    {aupdCmdShowCatalog, aupdCmdPerfStats, "autoUpdate.catalog", listCommand},
    {aupdCmdCheckContent, aupdCmdRemove, "autoUpdate.catalog", listCommand},
    {aupdCmdProperties, 0, "autoUpdate.properties", listCommand},
    {aupdCmdUpdateNow, 0, "autoUpdate.updateNow", listCommand},
    // The Find popup's searches (aupdIsFindCommand).
    {39921, 39922, "find.inSelection", listCommand},
    {dspCmdFindInSelection, 0, "find.inSelection", listCommand},
    {dspCmdFindNamed, dspCmdFindCreatedAnyYear, "find.similar", listCommand},
    {45301, 45307, "find.inFolder", listCommand},
    {dspCmdFindCatalogNamed, dspCmdFindCatalogSaver, "find.similarCatalog", listCommand},
};

}  // namespace

void dspAupdRegisterCommands() {
  // The static makes the registration happen at the first call only, so each menu handler can call
  // this before actRun.
  static const bool once = actRegister(actContext::autoUpdate, kAupdCommands, std::size(kAupdCommands));
  (void)once;
}
