// The presets window: the list of presets, its menus and commands, and the
// presets editor's rows.
#include "vocabularies/window/presetsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/conversion.h"
#include "core/windowTexts.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "scan/driveEngine.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/clipboard.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "uiservices/textControls.h"
#include "views/token/contextSubmenus.h"
#include "vocabularies/keywords.h"
#include "vocabularies/window/keywordsWindow.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "vocabularies/vocabularyLists.h"
#include "vocabularies/window/stagingArea.h"
#include "vocabularies/window/toolPanelParts.h"
#include "vocabularies/window/toolWindowFrame.h"
#include "vocabularies/xmpPresets.h"

namespace {

// rowEditList answers kNoRow for a field that has no row and kNotText for a row whose control is
// no text box, so a caller can tell the two apart.
constexpr statusCode kNoRow = 22002, kNotText = 22732;
// The kind picks the control that addRow builds: a combo box for kRating, a date editor for kDate,
// and a plain text box for both kOneLine and kMultiLine, which differ in height, wrapping and
// scroll bars.
constexpr uint16_t kOneLine = 1, kMultiLine = 2, kDate = 6, kRating = 7;
constexpr uint32_t kKeywordField = 2139, kCaptionField = 2000;
constexpr uint32_t kCmdWeb = 40138;
constexpr int16_t kAttributeIptc = 9;

// The panel belongs to its frame and can go at any time. QPointer then turns null by itself, so
// code that gets the panel through xppPanel() has to test the result on each call.
QPointer<presetsPanel> g_panel;


QString presetText(const Token& t, uint32_t field) {
  strBlock s = xppTokenText(t, field);
  // The text is converted before the block is released, because the view looks into that block.
  const QString q = qtText(strView(s));
  memFreeDA(&s);
  return q;
}

// The editor's rows from top to bottom. The order also sets the order of the elements that
// editorBlock writes. labelId has two uses: it is the id of the label's text, and as a decimal
// string it is the object name of the value control.
const struct {
  uint32_t fieldId, labelId;
  uint16_t kind;
  int gap;
} kRows[] = {
    {2127, 8919, kRating, 1},    {2139, 8374, kMultiLine, 0}, {2000, 8366, kMultiLine, 0}, {2001, 8372, kOneLine, 0},
    {2002, 8368, kOneLine, 0},   {2003, 8370, kOneLine, 0},   {2004, 8386, kOneLine, 2},   {2005, 8378, kOneLine, 0},
    {2006, 8380, kOneLine, 2},   {2007, 8382, kOneLine, 0},   {2008, 8384, kOneLine, 2},   {2124, 8649, kOneLine, 0},
    {2009, 8392, kOneLine, 0},   {2010, 8394, kOneLine, 0},   {2011, 8396, kOneLine, 2},   {2117, 8388, kDate, 2},
    {2015, 8400, kOneLine, 0},   {2125, 8650, kOneLine, 0},
};

// The element name under which a field's value stands in a preset's text, or an empty string for
// an id that xppFieldById does not know. Reading and writing both go through it, so the two sides
// agree on the name.
QString elementOf(uint32_t fieldId) {
  const xppFieldDef* f = xppFieldById(fieldId);
  return f ? QString::fromStdU16String(f->element) : QString();
}

// The first element of the name in the text, decoded: false without one.
bool elementText(const QString& text, const QString& name, QString* out) {
  // The search is for the exact, case-sensitive opening tag, so an element that carries attributes
  // is not found, and of several with one name the first counts.
  const QString open = u'<' + name + u'>';
  const qsizetype at = text.indexOf(open);
  if (at < 0) return false;
  const qsizetype from = at + open.size();
  qsizetype end = text.indexOf(QStringLiteral("</") + name + u'>', from);
  // Without a closing tag the value runs to the end of the text, but only if fewer than 2048
  // characters are left: 2047 are taken, 2048 make the element count as missing.
  if (end < 0) {
    if (text.size() - from >= 2048) return false;
    end = text.size();
  }
  QString v = text.mid(from, end - from);
  // Takes off a line feed that stands before a raw '<'; editorBlock writes one ahead of a value
  // beginning with that character. It is tested before decoding, and a line feed before anything
  // else stays part of the value.
  if (v.startsWith(u'\n') && v.size() > 1 && v[1] == u'<') v.remove(0, 1);
  *out = QString::fromStdU16String(vocDecoded(v.toStdU16String()));
  while (out->endsWith(u'\n') && name != QLatin1String("xmpKeywords")) out->chop(1);
  return true;
}

// Each of these three gives null when the row's control is of another class. The rest of the panel
// uses that to find out what sort of row it has, instead of asking for the row's kind.
QPlainTextEdit* textOf(const xppEditorRow& r) { return qobject_cast<QPlainTextEdit*>(r.value); }
QComboBox* ratingOf(const xppEditorRow& r) { return qobject_cast<QComboBox*>(r.value); }
QDateTimeEdit* dateOf(const xppEditorRow& r) { return qobject_cast<QDateTimeEdit*>(r.value); }

// A date row's value: the rwTime, or 0 for "none" (the minimum date).
int64_t dateValue(const xppEditorRow& r) {
  QDateTimeEdit* d = dateOf(r);
  if (!d || d->dateTime() == d->minimumDateTime()) return 0;
  const QDateTime t = d->dateTime();
  // Seconds go in as 0, since the control's format ends at the minutes.
  return cnvFields2RwTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), 0);
}

}  // namespace

presetsPanel* xppPanel() { return g_panel.data(); }

// The search criterion of a field, for example 6 for the keywords (2139). 0 means the field has
// none, as with the rating (2127) and the creation date (2117): rowMenu then leaves out the two
// find commands, and findRowValue does nothing.
int16_t xppRowCriterion(uint32_t fieldId) {
  static const struct {
    uint32_t field;
    int16_t op;
  } kOps[] = {{2000, 1},  {2002, 2},  {2003, 3},  {2001, 4},  {2139, 6},  {2005, 9},  {2006, 10}, {2007, 11},
              {2008, 12}, {2004, 23}, {2124, 18}, {2009, 19}, {2010, 20}, {2011, 21}, {2125, 25}, {2015, 26}};
  for (const auto& o : kOps)
    if (o.field == fieldId) return o.op;
  return 0;
}

// Builds the preset list with its buttons on the left and the editor rows on the right, connects
// them, and ends with refresh, which needs the rows, the buttons and the count label to exist.
// Selecting a preset loads its text into the rows. Edits stay in the controls until the selection
// changes, the frame closes or a command saves them; editorChanged finds them by comparing each
// row with its baseline.
presetsPanel::presetsPanel(toolWindowFrame* frame) : QWidget(frame), frame_(frame) {
  setObjectName(QStringLiteral("presetsPanel"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);

  auto* left = new QVBoxLayout;
  tlvRecord r{};
  r.listKind = tlvKindEntries;
  r.parentWindow = this;
  r.ownerData = 1;
  r.singleSelection = 1;
  r.viewMode = 2;
  columnEntry name = optColumnDef(4276);
  if (name.fieldId == 1) name.width = 250;
  memInitDA(&r.columns, sizeof(columnEntry), 1, false);
  memAppendDA(&r.columns, &name);
  if (tlvCreate(&r) == stOk) listId_ = r.listId;
  memFreeDA(&r.columns);
  if (tlvRecord* list = tlvRecordOf(listId_)) {
    list->window->setObjectName(QStringLiteral("presetsList"));
    list->window->setFixedWidth(268);
    left->addWidget(list->window, 1);
    connect(list->window, &tokenListWidget::selectionChanged, this, &presetsPanel::selectionChanged);
    // The notice is passed by reference, so the menu and the answer travel back to the view in it.
    // The command picked from that menu arrives later through menuChosen, where 0 means that
    // nothing was chosen.
    connect(list->window, &tokenListWidget::menuWanted, this, [this](viewNotice& n) {
      n.menu = contextMenu(n.selection.first);
      n.answer = 1;
    });
    connect(list->window, &tokenListWidget::menuChosen, this, [this](viewNotice& n) {
      if (n.command) onCommand(n.command, n.selection.first);
    });
  }
  auto* under = new QHBoxLayout;
  plus_ = new QPushButton(QStringLiteral("+"), this);
  plus_->setObjectName(QStringLiteral("1412"));
  minus_ = new QPushButton(QStringLiteral("-"), this);
  minus_->setObjectName(QStringLiteral("1413"));
  for (QPushButton* b : {plus_, minus_}) b->setFixedWidth(22);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("1025"));
  tools_ = new QToolButton(this);
  tools_->setObjectName(QStringLiteral("1229"));
  tools_->setIcon(dspResourceIcon(902));
  under->addWidget(plus_);
  under->addWidget(minus_);
  under->addWidget(count_, 1);
  under->addWidget(tools_);
  left->addLayout(under);
  outer->addLayout(left);

  auto* editor = new QVBoxLayout;
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(3);
  editor->addLayout(grid);
  int y = 0;
  for (const auto& row : kRows) addRow(row.fieldId, row.labelId, row.kind, &y, row.gap);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const xppEditorRow& row = rows_[i];
    grid->addWidget(row.label, int(i), 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(row.value, int(i), 1);
    grid->addWidget(row.check, int(i), 2, Qt::AlignTop);
  }
  auto* buttons = new QHBoxLayout;
  paste_ = new QPushButton(toolText(9086), this);
  paste_->setObjectName(QStringLiteral("1325"));
  all_ = new QPushButton(toolText(9089), this);
  all_->setObjectName(QStringLiteral("1306"));
  none_ = new QPushButton(toolText(9088), this);
  none_->setObjectName(QStringLiteral("1307"));
  save_ = new QPushButton(toolText(9087), this);
  save_->setObjectName(QStringLiteral("1411"));
  buttons->addWidget(paste_);
  buttons->addStretch(1);
  buttons->addWidget(all_);
  buttons->addWidget(none_);
  buttons->addWidget(save_);
  editor->addLayout(buttons);
  editor->addStretch(1);
  outer->addLayout(editor, 1);

  // A new preset starts with the name from text 9079 and an empty text. listAdd then selects it,
  // which first saves pending edits of the preset that was open.
  connect(plus_, &QPushButton::clicked, this, [this] {
    strBlock n = strFromResource(9079), empty = strFromView(u"");
    const Token t = xppNew(n, empty);
    memFreeDA(&n);
    memFreeDA(&empty);
    listAdd(t);
  });
  connect(minus_, &QPushButton::clicked, this, &presetsPanel::removeSelected);
  connect(tools_, &QToolButton::clicked, this, [this] {
    // Shift is read at the moment of the click and decides whether the menu offers the commands
    // for the local store. The chosen command runs with an empty token, so showPresets opens the
    // store instead of a single preset.
    QMenu* m = toolsMenu(uiUp().modifierKeys() & uiKeyShift);
    const uint32_t c = uiPopupMenu(m, QCursor::pos());
    delete m;
    if (c) onCommand(c, Token{});
  });
  // Pasting replaces only the rows whose elements occur in the clipboard text. No baselines are
  // recorded, so newly ticked rows count as unsaved.
  connect(paste_, &QPushButton::clicked, this,
          [this] { fillEditor(amClipboardText(), false, false); });
  connect(all_, &QPushButton::clicked, this, [this] { checkAllRows(true); });
  connect(none_, &QPushButton::clicked, this, [this] { checkAllRows(false); });
  // Writes the editor even if nothing changed, then loads the same block again so that the
  // baselines match what was just stored. As the block holds ticked rows only, the content of an
  // unticked row is gone from the editor afterwards.
  connect(save_, &QPushButton::clicked, this, [this] {
    if (!current_.kind) return;
    const QString block = editorBlock(1);
    strBlock b = strFromView(block.toStdU16String());
    xppSetText(current_, xppText, b);
    memFreeDA(&b);
    clearEditor();
    fillEditor(block, false, true);
    xppSp(current_);
  });
  connect(frame_, &toolWindowFrame::closing, this, [this] { saveCurrent(); });

  refresh(false);
  // Set last, so that xppPanel() does not hand out a panel that is still being built.
  g_panel = this;
}

// Unsaved edits are not written here; that happens earlier, when the frame signals closing.
presetsPanel::~presetsPanel() {
  if (listId_) tlvDestroy(listId_);
}

// The handlers below find their row by its field id, because r is a local that is copied into
// rows_ at the end; a pointer to it would dangle. Until that copy exists findRow gives null, which
// each handler tests for.
void presetsPanel::addRow(uint32_t fieldId, uint32_t labelId, uint16_t kind, int* y, int gap) {
  xppEditorRow r{kind, fieldId, labelId, nullptr, nullptr, nullptr, {}, false, 0};
  const QString id = QString::number(labelId);
  r.label = new QLabel(toolText(labelId), this);
  r.label->setObjectName(id + QStringLiteral(".label"));
  QFont bold = r.label->font();
  bold.setBold(true);
  r.label->setFont(bold);
  r.label->setFixedWidth(110);
  r.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (kind == kRating) {
    auto* c = new QComboBox(this);
    for (const dspChoiceRow& row : dspRatingChoices(0, false).rows)
      c->addItem(QString::fromStdU16String(row.text), qlonglong(row.data));
    c->setFixedWidth(110);
    // Connected after the choices are added, since the first item added to an empty combo box
    // changes its current index and would set off the handler.
    connect(c, &QComboBox::currentIndexChanged, this, [this, fieldId](int index) {
      // While filling_ is set, clearEditor and fillEditor set the ticks themselves. Without this
      // test an empty element read from a preset would lose its tick.
      if (filling_) return;
      if (xppEditorRow* row = findRow(fieldId)) {
        // The first entry stands for no rating, here as in rowIsEmpty, so picking it takes the
        // tick away.
        row->check->setChecked(index > 0);
        markLabel(*row);
      }
    });
    r.value = c;
  } else if (kind == kDate) {
    auto* d = new QDateTimeEdit(this);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The minimum is given up as a real date: dateValue reads 1900-01-01 00:00 as no date, and
    // clearEditor uses it to empty the row.
    d->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    d->setSpecialValueText(QStringLiteral(" "));  // the minimum shows as "none"
    d->setDateTime(d->minimumDateTime());
    d->setFixedWidth(200);
    connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, fieldId](const QDateTime&) {
      if (filling_) return;
      if (xppEditorRow* row = findRow(fieldId)) {
        row->check->setChecked(dateValue(*row) != 0);
        markLabel(*row);
      }
    });
    r.value = d;
  } else {
    // One-line rows use the same class as multi-line ones, so textOf, rowEditList and the row menu
    // treat them alike.
    auto* e = new QPlainTextEdit(this);
    e->setFixedHeight(kind == kMultiLine ? 64 : 24);
    e->setMinimumWidth(240);
    if (kind == kOneLine) {
      e->setLineWrapMode(QPlainTextEdit::NoWrap);
      e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    e->installEventFilter(this);
    connect(e, &QPlainTextEdit::textChanged, this, [this, fieldId] {
      if (filling_) return;
      if (xppEditorRow* row = findRow(fieldId)) {
        row->check->setChecked(!textOf(*row)->toPlainText().isEmpty());
        markLabel(*row);
      }
    });
    r.value = e;
  }
  r.value->setObjectName(id);
  r.check = new QCheckBox(this);
  r.check->setObjectName(id + QStringLiteral(".check"));
  // This handler does not look at filling_, so a tick set by code recolours the label too.
  connect(r.check, &QCheckBox::toggled, this, [this, fieldId] {
    if (xppEditorRow* row = findRow(fieldId)) markLabel(*row);
  });
  rows_.push_back(r);
  *y += 25 + (kind == kMultiLine ? 44 : 0) + (gap == 2 ? 4 : 0);
}

// Ctrl+V and Shift+Insert in the keyword row paste a list as lines.
bool presetsPanel::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ContextMenu) {
    // Text rows get the panel's own menu, and returning true keeps the box from showing its
    // standard one. The field id, not the row, is carried past the popup to the command.
    const xppEditorRow* r = rowOfWindow(qobject_cast<QWidget*>(watched));
    if (r && textOf(*r)) {
      const uint32_t field = r->fieldId;
      QMenu* m = rowMenu(field);
      const uint32_t c = uiPopupMenu(m, static_cast<QContextMenuEvent*>(e)->globalPos());
      delete m;
      if (c) runRowCommand(field, c);
      return true;
    }
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const xppEditorRow* kw = findRow(kKeywordField);
    const bool paste = k->matches(QKeySequence::Paste) ||
                       (k->key() == Qt::Key_Insert && (k->modifiers() & Qt::ShiftModifier));
    if (paste && kw && watched == kw->value) {
      const QString text = amClipboardText();
      // Only a text with ';' or ',' is taken as a list. Anything else goes on to the box and is
      // pasted in the normal way.
      if (text.contains(u';') || text.contains(u',')) {
        textOf(*kw)->insertPlainText(stagingListOf(text));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}

xppEditorRow* presetsPanel::findRow(uint32_t fieldId) {
  for (xppEditorRow& r : rows_)
    if (r.fieldId == fieldId) return &r;
  return nullptr;
}

bool presetsPanel::rowIsEmpty(const xppEditorRow& r) const {
  if (QPlainTextEdit* e = textOf(r)) return e->toPlainText().isEmpty();
  // Covers both the first entry and -1, the index of a combo box with nothing selected.
  if (QComboBox* c = ratingOf(r)) return c->currentIndex() <= 0;
  return dateValue(r) == 0;
}

// A ticked row without a value shows its label in red.
void presetsPanel::markLabel(xppEditorRow& r) {
  QPalette p = r.label->palette();
  // Such a row is still written by editorBlock, as an empty element. The state is also kept in the
  // "marked" property, so it can be read without comparing colours.
  const bool marked = r.check->isChecked() && rowIsEmpty(r);
  p.setColor(QPalette::WindowText, marked ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
  r.label->setPalette(p);
  r.label->setProperty("marked", marked);
}

// Changes a text row by one of the strEdit commands and ticks it, even if the result is empty,
// which then shows as a red label. With recordBaselines the row counts as stored; without it the
// baselines stay, so editorChanged can see the difference.
statusCode presetsPanel::rowEditList(uint32_t fieldId, const QString& text, uint32_t command, bool recordBaselines) {
  xppEditorRow* r = findRow(fieldId);
  if (!r) return kNoRow;
  QPlainTextEdit* e = textOf(*r);
  if (!e) return kNotText;
  // Keywords are kept one to a line, so appending becomes a merge of lines and removing takes out
  // lines. This has to come before the strEditAppend test below, which joins texts without a
  // separator: "ab" and "cd" give "abcd".
  if (fieldId == kKeywordField && command == strEditAppend) command = strEditMergeLines;
  if (fieldId == kKeywordField && command == strEditRemove) command = strEditRemoveLines;
  auto control = uiTextControl(e);
  if (command == strEditAppend) {
    e->setPlainText(e->toPlainText() + text);
  } else {
    strEditWindowList(strFromView(text.toStdU16String(), true), control.get(), command, strSepCR, false, 0);
  }
  // Read back from the control and not taken from the argument, because the box turns line ends
  // into line feeds and editorChanged compares with what the box returns.
  if (recordBaselines && command == strEditSet) r->baselineText = e->toPlainText();
  r->check->setChecked(true);
  r->baselineCheck = recordBaselines ? true : r->baselineCheck;
  markLabel(*r);
  return stOk;
}

// Loads the rows whose elements occur in the text and leaves the others as they are, so a caller
// that wants only this text in the editor calls clearEditor first. An empty text changes nothing
// and gives stFail. The add flag matters for text rows only; rating and date are replaced either
// way.
statusCode presetsPanel::fillEditor(const QString& input, bool add, bool recordBaselines) {
  if (input.isEmpty()) return stFail;
  QString text = input;
  // Lets texts be read whose caption element is spelled xmpCation. The replacement runs over the
  // whole text, values included.
  text.replace(QStringLiteral("xmpCation"), QStringLiteral("xmpCaption"), Qt::CaseInsensitive);
  // No return may stand between here and the reset at the end, or the rows' change handlers would
  // stay silent from then on.
  filling_ = true;
  for (uint32_t f : {2000u, 2001u, 2002u, 2003u, 2004u, 2005u, 2006u, 2007u, 2008u, 2009u, 2010u, 2011u, 2139u, 2015u,
                     2124u, 2125u}) {
    QString v;
    if (!elementText(text, elementOf(f), &v)) continue;
    if (f == kKeywordField) {
      // The line ends are made uniform before the trailing ones are cut, so "a\r\nb\r\n" becomes
      // "a\nb" and leaves no empty keyword line at the end.
      v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      v.replace(u'\r', u'\n');
      while (v.endsWith(u'\n')) v.chop(1);
    }
    rowEditList(f, v, add ? strEditAppend : strEditSet, recordBaselines);
    // rowEditList records the text only when it sets it; this also covers a fill that appends.
    if (xppEditorRow* r = findRow(f); r && recordBaselines) r->baselineText = textOf(*r)->toPlainText();
  }
  QString v;
  if (xppEditorRow* r = findRow(2127); r && elementText(text, QStringLiteral("xmpRating"), &v)) {
    QComboBox* c = ratingOf(*r);
    // toInt gives 0 for a text that is no number, and a rating that the box does not list falls
    // back to the first entry.
    const int at = c->findData(qlonglong(v.toInt()));
    c->setCurrentIndex(at < 0 ? 0 : at);
    r->baselineValue = v.toInt();
    r->check->setChecked(true);
    if (recordBaselines) r->baselineCheck = true;
    // Needed because the value handler is silent during a fill, and the tick box signals only when
    // its state really changes.
    markLabel(*r);
  }
  if (xppEditorRow* r = findRow(2117); r && elementText(text, QStringLiteral("xmpDateCreated"), &v)) {
    QDateTimeEdit* d = dateOf(*r);
    strBlock date = strFromView(v.toStdU16String());
    // An empty element gives 0 without any parsing, and 0 puts the control at its minimum, the
    // state for no date. The row is ticked all the same, because the element was present.
    const rwTime t = v.isEmpty() ? 0 : strToRwTime(date, strBlock{}, false);
    memFreeDA(&date);
    if (t) {
      const dateRecord rec = cnvRwTimeToRecord(t);
      d->setDateTime(QDateTime(QDate(rec.year, rec.month, rec.day), QTime(rec.hour, rec.minute)));
    } else {
      d->setDateTime(d->minimumDateTime());
    }
    r->baselineValue = t;
    r->check->setChecked(true);
    if (recordBaselines) r->baselineCheck = true;
    markLabel(*r);
  }
  filling_ = false;
  return stOk;
}

// Builds the record from the ticked rows, in row order: form 1 wraps it in XMPPreset, the form in
// which presets are stored, and any other value in IPTC, the form for the clipboard. It reads the
// controls, so unsaved edits are included.
QString presetsPanel::editorBlock(int form) const {
  std::string body;
  for (const xppEditorRow& r : rows_) {
    if (r.fieldId < 2000 || r.fieldId > 2200 || !r.check->isChecked()) continue;
    // Stays empty for a ticked row without a date, which then gives an empty element and is not
    // left out.
    QString value;
    if (QPlainTextEdit* e = textOf(r))
      value = e->toPlainText();
    else if (QComboBox* c = ratingOf(r))
      value = QString::number(c->currentData().toLongLong());
    else if (const int64_t t = dateValue(r))
      value = qtText(strView(strFromRwTime(rwTime(t), 4, false)));
    const std::string tag = strViewToUtf8(elementOf(r.fieldId).toStdU16String());
    const std::string v = strViewToUtf8(value.toStdU16String());
    body += "<" + tag + ">";
    if (!v.empty() && v[0] == '<') body += "\n";
    vocAppendEscaped(&body, v, false);
    body += "</" + tag + ">\n";
  }
  const std::string wrap = form == 1 ? "XMPPreset" : "IPTC";
  return QString::fromStdString("<" + wrap + ">" + body + "</" + wrap + ">\n");
}

bool presetsPanel::editorChanged() const {
  const xppEditorRow* caption = nullptr;
  for (const xppEditorRow& r : rows_)
    if (r.fieldId == 2000) caption = &r;
  // The caption row stands for the whole editor, as enableEditor switches all rows together. A
  // disabled editor never counts as changed, and that keeps saveCurrent from overwriting a preset
  // that is shown but may not be edited.
  if (!caption || !caption->value->isEnabled() || !current_.kind) return false;
  for (const xppEditorRow& r : rows_) {
    // A tick set or taken away is a change in itself, even with the same value, because it decides
    // whether the element is written.
    if (r.check->isChecked() != r.baselineCheck) return true;
    if (QPlainTextEdit* e = textOf(r)) {
      if (e->toPlainText() != r.baselineText) return true;
    } else if (QComboBox* c = ratingOf(r)) {
      // After clearEditor the first entry meets a baseline of 0, so this counts on that entry
      // carrying 0 as its data.
      if (c->currentData().toLongLong() != r.baselineValue) return true;
    } else if (dateValue(r) != r.baselineValue) {
      return true;
    }
  }
  return false;
}

// Does nothing when the editor is unchanged, disabled or without a preset. The baselines are left
// alone, so the editor counts as changed until it is filled or cleared again.
statusCode presetsPanel::saveCurrent() {
  if (!editorChanged()) return stOk;
  const QString block = editorBlock(1);
  strBlock b = strFromView(block.toStdU16String());
  xppSetText(current_, xppText, b);
  memFreeDA(&b);
  return xppSp(current_);
}

// Empties the rows together with their baselines, so editorChanged finds nothing afterwards. Edits
// worth keeping must be saved before this call.
void presetsPanel::clearEditor() {
  filling_ = true;
  for (xppEditorRow& r : rows_) {
    if (QPlainTextEdit* e = textOf(r)) e->clear();
    if (QComboBox* c = ratingOf(r)) c->setCurrentIndex(0);
    if (QDateTimeEdit* d = dateOf(r)) d->setDateTime(d->minimumDateTime());
    r.baselineText.clear();
    r.baselineValue = 0;
    r.check->setChecked(false);
    r.baselineCheck = false;
    markLabel(r);
  }
  filling_ = false;
}

void presetsPanel::enableEditor(bool enable) {
  for (xppEditorRow& r : rows_) {
    r.value->setEnabled(enable);
    r.check->setEnabled(enable);
  }
  for (QPushButton* b : {paste_, all_, none_, save_}) b->setEnabled(enable);
}

// Ticking all rows turns the labels of the empty ones red, and a save would then write empty
// elements for them.
void presetsPanel::checkAllRows(bool check) {
  for (xppEditorRow& r : rows_) {
    r.check->setChecked(check);
    markLabel(r);
  }
}

void presetsPanel::selectionChanged() {
  tlvSelection sel{};
  tlvGetSelection(listId_, &sel);
  const Token t = sel.tokens.empty() ? Token{} : sel.tokens.front();
  // The view may report the same preset again, as after listAdd. Loading it once more would throw
  // away the edits in progress.
  if (t.kind == tokenKindPreset && current_.kind && tokenCompare(t, current_) == 0) return;
  // Must come before clearEditor and before current_ changes, because saveCurrent reads the rows
  // and writes them to current_.
  if (editorChanged()) saveCurrent();
  clearEditor();
  if (t.kind != tokenKindPreset) {
    enableEditor(false);
    current_ = Token{};
    return;
  }
  current_ = t;
  const QString text = presetText(t, xppText);
  enableEditor(true);
  fillEditor(text, false, true);
  // The rows cannot show such fields, and a save rebuilds the text from the rows alone, so it
  // would lose them. With the editor disabled editorChanged stays false and the preset is not
  // rewritten on a change of selection.
  if (xppHasHiddenFields(text.toStdU16String())) enableEditor(false);
}

// Rebuilds the list, from the store again if reload is set, and leaves no preset open. It does not
// save: refreshList, storeLocally and copyPresets call saveCurrent first.
void presetsPanel::refresh(bool reload) {
  tlvClear(listId_, false, false, -1);
  if (reload) xppReloadPresets();
  const std::vector<Token> presets = xppListTokens();
  DA list{};
  // One more than needed, so the size asked for is not 0 when there are no presets.
  memInitDA(&list, sizeof(Token), presets.size() + 1, false);
  for (const Token& t : presets) memAppendDA(&list, &t);
  if (!presets.empty()) tlvSetItems(listId_, &list, nullptr, false, false);
  memFreeDA(&list);
  current_ = Token{};
  clearEditor();
  enableEditor(false);
  updateCountLabel();
}

void presetsPanel::updateCountLabel() { count_->setText(toolCountText(xppCount(), 9078, xppStore().local)); }

// Adds the preset and makes its row current. The row is looked up by its name, the text of the
// first column.
void presetsPanel::listAdd(const Token& t) {
  tlvAddToken(listId_, t, true);
  if (tlvRecord* list = tlvRecordOf(listId_)) {
    QAbstractItemModel* m = list->window->details()->model();
    for (int i = 0; i < m->rowCount(); ++i)
      if (m->index(i, 0).data().toString() == presetText(t, 1))
        list->window->details()->setCurrentIndex(m->index(i, 0));
  }
  // Called directly so that the editor loads the new preset even if the view sent no signal; if it
  // did, the early return there makes this harmless.
  selectionChanged();
  updateCountLabel();
}

void presetsPanel::removeSelected() {
  tlvSelection sel{};
  tlvGetSelection(listId_, &sel);
  for (const Token& t : sel.tokens) {
    // A preset that could not be deleted keeps its row, and the loop goes on with the next one.
    if (xppDelete(t) != stOk) continue;
    tlvRemoveToken(listId_, t);
    if (current_.kind && tokenCompare(t, current_) == 0) {
      // Reset before the editor is cleared; pending edits of the deleted preset are dropped, not
      // saved.
      current_ = Token{};
      clearEditor();
      enableEditor(false);
    }
  }
  updateCountLabel();
}

// Builds the menu afresh for each use, and the caller deletes it. If the resource gives no menu,
// an empty one takes its place, so the result is not null.
QMenu* presetsPanel::toolsMenu(bool shift) {
  QMenu* m = uiBuildPopup(xppToolsMenuId, this);
  if (!m) m = new QMenu(this);
  m->setObjectName(QStringLiteral("presetsTools"));
  if (xppStore().loaded) {
    QString first = toolText(9080);
    // The '@' in the text is the place of the number: with 12 presets it becomes "12". The item is
    // greyed below, so it only informs.
    first.replace(u'@', QString::number(xppCount()));
    uiMenuSetText(m, 49002, first);
  }
  uiMenuGrey(m, 49002, true);
  uiMenuGrey(m, xppCmdDelete, true);
  uiMenuCheck(m, xppCmdKeepOnTop, optGetBool(prfPresetsKeepOnTop));
  if (!shift) {
    // The separator is found through the command after it, so it has to go before that command is
    // removed. The loop walks over a copy of the action list and starts at 1 because it looks one
    // entry back.
    const QList<QAction*> actions = m->actions();
    for (qsizetype i = 1; i < actions.size(); ++i)
      if (uiActionCommand(actions[i]) == xppCmdStoreLocally && actions[i - 1]->isSeparator()) m->removeAction(actions[i - 1]);
    uiMenuRemoveAll(m, {xppCmdStoreLocally, xppCmdBackup, xppCmdPublish});
  } else if (xppStore().local) {
    uiMenuCheck(m, xppCmdStoreLocally, true);
    uiMenuGrey(m, xppCmdBackup, true);
  } else {
    uiMenuGrey(m, xppCmdPublish, true);
  }
  return m;
}

QMenu* presetsPanel::contextMenu(const Token& t) {
  QMenu* m = uiBuildPopup(xppContextMenuId, this);
  if (!m) m = new QMenu(this);
  m->setObjectName(QStringLiteral("presetsContext"));
  // A preset's "Copy" is the copy submenu of its token.
  if (t.kind == tokenKindPreset && tokenIsValidKind(t))
    tlvReplaceCopyItem(m, t);
  else
    uiMenuGreyAll(m, {xppCmdCopyMenu, xppCmdShow, xppCmdDelete});
  return m;
}

// ---- the editor rows' context menu ----

xppEditorRow* presetsPanel::rowOfWindow(const QWidget* w) {
  for (xppEditorRow& r : rows_)
    if (w && r.value == w) return &r;
  return nullptr;
}

// The menu for one text row, owned by the caller. A field without a row, or a row that is no text
// box, gets an empty menu.
QMenu* presetsPanel::rowMenu(uint32_t fieldId) {
  xppEditorRow* r = findRow(fieldId);
  auto* m = new QMenu(this);
  m->setObjectName(QStringLiteral("presetRowMenu"));
  if (!r || !textOf(*r)) return m;
  auto add = [m](uint32_t command, const QString& text) {
    QAction* a = m->addAction(text);
    a->setData(command);
    return a;
  };
  add(xppCmdSaveAll, toolText(8959));
  add(xppCmdDiscard, toolText(8960));
  m->addSeparator();
  const QString label = toolText(r->labelId);
  if (xppRowCriterion(fieldId)) {
    add(xppCmdFindNonEmpty, toolText(9072) + label);
    add(xppCmdFindEmpty, toolText(9071) + label);
    m->addSeparator();
  }
  // Pasting is offered only while the editor is enabled and the clipboard holds an IPTC record,
  // the wrapper that editorBlock(0) writes.
  const xppEditorRow* caption = findRow(kCaptionField);
  add(xppCmdPasteXmpRecord, toolText(9013))
      ->setEnabled(caption && caption->value->isEnabled() && amClipboardText().contains(u"<IPTC>"));
  add(xppCmdCopyXmpRecord, toolText(9014));
  m->addSeparator();
  if (fieldId == kKeywordField) {
    QPlainTextEdit* e = textOf(*r);
    QAction* show = add(xppCmdShowKeywords, toolText(8939));
    show->setCheckable(true);
    show->setChecked(toolWindowOf(toolKind::keywords) && toolWindowOf(toolKind::keywords)->isVisible());
    const bool empty = e->toPlainText().isEmpty();
    add(xppCmdAddKeywords, toolText(8940))->setEnabled(!empty);
    add(xppCmdFindKeywords, toolText(9004))->setEnabled(!empty);
    const QString tag = rowSelection(*r);
    // A web page needs one keyword, so several lines with nothing selected give no such item.
    // Blanks are taken out for the item's text: "new york" shows as "newyork".
    if (!empty && (e->textCursor().hasSelection() || !tag.contains(u'\n'))) {
      QString web = toolText(9021);
      web.replace(QStringLiteral("@@"), QString(tag).remove(u' '));
      add(kCmdWeb, web);
    }
    m->addSeparator();
  }
  if (QMenu* edit = uiBuildPopup(175, m)) {
    for (QAction* a : edit->actions()) {
      // Deleting a menu deletes the actions it owns, so each one gets the new menu as its parent
      // before edit is deleted.
      a->setParent(m);
      m->addAction(a);
    }
    delete edit;
  }
  dspEditCtlPrepare(r->value, m);
  return m;
}

uint8_t presetsPanel::runRowCommand(uint32_t fieldId, uint32_t command) {
  xppEditorRow* r = findRow(fieldId);
  if (!r) return 0;
  actTarget target;
  target.widget = r->value;
  // The editing commands run in the text field context and all others in that of the presets
  // window. Both get the row's control as the target's widget, from which rowOf finds the row
  // again.
  const bool edit = (command >= 44100 && command <= 44106) || command == 40040;
  // Handled here so that the row is ticked as well. The row must be a text row, since textOf is
  // used untested; eventFilter opens this menu for no other kind.
  if (command == 44105 || (command == 44104 && fieldId == kKeywordField)) {
    // Pasted as text; into the keyword row one keyword a line.
    const QString text = amClipboardText();
    if (text.isEmpty()) return 0;
    textOf(*r)->insertPlainText(fieldId == kKeywordField && command == 44104 ? stagingListOf(text) : text);
    r->check->setChecked(true);
    return 1;
  }
  target.context = edit ? actContext::textField : actContext::presetsWindow;
  return actRun(command, target);
}

// The row of the target's value window.
xppEditorRow* presetsPanel::rowOf(const actTarget& t) {
  presetsPanel* p = xppPanel();
  // Null without a panel, and also when the widget is not a row's value control, such as the panel
  // itself.
  return p ? p->rowOfWindow(t.widget) : nullptr;
}

QString presetsPanel::rowSelection(const xppEditorRow& r) {
  QPlainTextEdit* e = textOf(r);
  if (!e) return {};
  // Qt separates the lines of selectedText with U+2029 but those of toPlainText with line feeds.
  // The replacement at the end makes both forms alike for the callers.
  QString s = e->textCursor().selectedText();
  if (s.isEmpty()) s = e->toPlainText();
  return s.replace(QChar::ParagraphSeparator, u'\n');
}

uint8_t presetsPanel::discard(uint32_t, const actTarget&) {
  presetsPanel* p = xppPanel();
  if (!p || p->current_.kind != tokenKindPreset) return 0;
  // Cleared first because fillEditor leaves rows without an element untouched, and a value typed
  // into such a row would survive. With an empty stored text the editor simply stays empty.
  p->clearEditor();
  p->fillEditor(presetText(p->current_, xppText), false, true);
  return 1;
}

uint8_t presetsPanel::findRowValue(uint32_t command, const actTarget& t) {
  const xppEditorRow* r = rowOf(t);
  const int16_t op = r ? xppRowCriterion(r->fieldId) : 0;
  if (!op) return 0;
  vocFindUp().findItems(kAttributeIptc, op, {command == xppCmdFindEmpty ? u"##" : u"@@"});
  return 1;
}

uint8_t presetsPanel::pasteXmpRecord(uint32_t, const actTarget&) {
  presetsPanel* p = xppPanel();
  if (!p) return 0;
  p->fillEditor(amClipboardText(), false, false);
  return 1;
}

uint8_t presetsPanel::keywordRowCommand(uint32_t command, const actTarget& t) {
  const xppEditorRow* r = rowOf(t);
  // Comes before the row test, as opening the keywords window needs neither a row nor any text.
  if (command == xppCmdShowKeywords) {
    toolOpenWindow(toolKind::keywords);
    return 1;
  }
  if (!r) return 0;
  const QString text = rowSelection(*r);
  if (text.isEmpty()) return 0;
  if (command == kCmdWeb) {
    const QString url = kwTagPageUrl(text);
    if (!url.isEmpty()) kwOpenTagPage(url);
    return 1;
  }
  strBlock b = strFromView(text.toStdU16String());
  if (command == xppCmdAddKeywords)
    kwAdd(b);
  else
    kwFindItems(b);
  memFreeDA(&b);
  return 1;
}

statusCode presetsPanel::onCommand(uint32_t command, const Token& t) {
  // The panel goes in as the widget, where of() finds it again, and the clicked token as the
  // parent.
  actTarget target;
  target.context = actContext::presetsWindow;
  target.widget = this;
  target.parent = t;
  actRun(command, target);
  // The command may have destroyed this panel. g_panel is then null, and the label must not be
  // touched.
  if (g_panel == this) updateCountLabel();
  return stOk;
}

// ---- the commands, each its own action ----

presetsPanel* presetsPanel::of(const actTarget& t) { return qobject_cast<presetsPanel*>(t.widget); }

uint8_t presetsPanel::copyText(uint32_t command, const actTarget& t) {
  QString text;
  // The token tells the two uses apart: with a preset its stored record is copied, without one the
  // record of the editor, unsaved edits included.
  if (command == xppCmdCopyXmpRecord && t.parent.kind != tokenKindPreset) {
    // The editor rows' menu: the editor's record.
    presetsPanel* p = xppPanel();
    text = p ? p->editorBlock(0) : QString();
  } else if (command == xppCmdCopyName || command == xppCmdCopyXmpRecord) {
    text = presetText(t.parent, command == xppCmdCopyName ? 1u : uint32_t(xppFieldXmpRecord));
  } else {
    strBlock p = command == xppCmdCopyPath ? xppPresetPath(t.parent, xppStore().local)
                                           : xppGlbDbInfo(xppStore().local, false);
    text = qtText(strView(p));
    memFreeDA(&p);
  }
  amSetClipboardText(text);
  return 1;
}

uint8_t presetsPanel::keepOnTop(uint32_t, const actTarget& t) {
  if (presetsPanel* p = of(t)) p->frame_->setKeepOnTop(!optGetBool(prfPresetsKeepOnTop));
  return 1;
}

uint8_t presetsPanel::saveAll(uint32_t, const actTarget& t) {
  if (presetsPanel* p = of(t)) p->saveCurrent();
  return 1;
}

uint8_t presetsPanel::showPresets(uint32_t, const actTarget& t) {
  // With a preset the path is that of the preset itself; otherwise it is that of the store in use.
  const bool one = t.parent.kind == tokenKindPreset;
  strBlock p = one ? xppPresetPath(t.parent, xppStore().local) : xppGlbDbInfo(xppStore().local, false);
  drveShellOpenPath(p, one);
  memFreeDA(&p);
  return 1;
}

uint8_t presetsPanel::refreshList(uint32_t, const actTarget& t) {
  presetsPanel* p = of(t);
  if (!p) return 0;
  p->saveCurrent();
  // With Shift or Alt held the presets are read again from the store; otherwise the list is
  // rebuilt from those already loaded.
  p->refresh(uiUp().modifierKeys() & (uiKeyShift | uiKeyAlt));
  return 1;
}

uint8_t presetsPanel::deletePresets(uint32_t, const actTarget& t) {
  if (presetsPanel* p = of(t)) p->removeSelected();
  return 1;
}

uint8_t presetsPanel::storeLocally(uint32_t, const actTarget& t) {
  presetsPanel* p = of(t);
  if (!p) return 0;
  // The order matters: the edits belong to the store in use now, so they are written before the
  // option switches it, and only then are the presets of the other store loaded.
  p->saveCurrent();
  optSetBool(prfStorePresetsLocally, xppStore().local ? 0 : 1);
  p->refresh(true);
  return 1;
}

// Backup copies the global presets into the local folder, publish the other way.
uint8_t presetsPanel::copyPresets(uint32_t command, const actTarget& t) {
  presetsPanel* p = of(t);
  if (!p) return 0;
  p->saveCurrent();
  const bool backup = command == xppCmdBackup;
  xppCopyPresets(backup);
  // Reloads only when the copy went into the store in use: a backup while it is local, or a
  // publish while it is global. Otherwise the list shown has not changed.
  if (bool(xppStore().local) == backup) p->refresh(true);
  return 1;
}

void presetsPanel::registerCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  // Several commands share a handler, which tells them apart by the command number it is given;
  // copyText, for instance, serves the name, the paths and the record.
  actRegister(actContext::presetsWindow,
              {{xppCmdCopyName, 0, "presets.copyName", copyText},
               {xppCmdCopyPath, xppCmdCopyFolderPath, "presets.copyPath", copyText},
               {xppCmdCopyXmpRecord, 0, "presets.copyXmpRecord", copyText},
               {xppCmdKeepOnTop, 0, "presets.keepOnTop", keepOnTop},
               {xppCmdSaveAll, 0, "presets.saveAll", saveAll},
               {xppCmdShow, 0, "presets.show", showPresets},
               {xppCmdRefresh, 0, "presets.refresh", refreshList},
               {xppCmdDelete, 0, "presets.delete", deletePresets},
               {xppCmdStoreLocally, 0, "presets.storeLocally", storeLocally},
               {xppCmdBackup, xppCmdPublish, "presets.copyPresets", copyPresets},
               {xppCmdDiscard, 0, "presets.discardChanges", discard},
               {xppCmdFindEmpty, xppCmdFindNonEmpty, "presets.findRowValue", findRowValue},
               {xppCmdPasteXmpRecord, 0, "presets.pasteXmpRecord", pasteXmpRecord},
               {xppCmdShowKeywords, xppCmdAddKeywords, "presets.keywordRow", keywordRowCommand},
               {xppCmdFindKeywords, 0, "presets.keywordRow", keywordRowCommand},
               {kCmdWeb, 0, "presets.keywordRow", keywordRowCommand}});
}

void xppRegisterClass() {
  presetsPanel::registerCommands();
  toolPanel panel;
  panel.build = [](toolWindowFrame* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new presetsPanel(frame));
  };
  toolRegisterWindow(toolKind::presets, panel);
  xppWindowHooks h{};
  // These hooks look the panel up at the moment of the call, so they do nothing while the window
  // is closed. A preset added elsewhere also becomes the selected one, through listAdd.
  h.added = [](const Token& t) {
    if (presetsPanel* p = xppPanel()) p->listAdd(t);
  };
  h.close = [] {
    if (toolWindowFrame* f = toolWindowOf(toolKind::presets)) f->closeWindow(false);
  };
  xppSetWindowHooks(&h);
  toolPresetRows rows{};
  rows.rowEnabled = [](uint32_t fieldId) {
    presetsPanel* p = xppPanel();
    xppEditorRow* r = p ? p->findRow(fieldId) : nullptr;
    return r && r->value->isEnabled();
  };
  rows.editRow = [](uint32_t fieldId, const QString& text, uint32_t op) -> statusCode {
    presetsPanel* p = xppPanel();
    if (!p) return 22732;
    // op 0 merges the text in as lines, 1 replaces the row's text, and any other value removes the
    // lines. No baselines are recorded, so the change is saved like one typed by hand.
    const uint32_t c = op == 0 ? strEditMergeLines : op == 1 ? strEditSet : strEditRemoveLines;
    return p->rowEditList(fieldId, text, c, false);
  };
  toolSetPresetRows(&rows);
}
