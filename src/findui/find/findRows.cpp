// The header, the criteria rows, the results list and the status bar of a
// find window, and their layout.
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>

#include "core/log.h"
#include "findui/find/findStatusBar.h"
#include "findui/find/findWindow.h"
#include "findui/find/findWindows.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "uiservices/controls.h"
#include "uiservices/qtStrings.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

// The designed widths of the header's controls, from which the header rule
// adds up what one line needs (findHeaderWidths' defaults).
constexpr int kMargin = 8, kGap = 12, kLabelW = 55, kScopeW = 180, kCatW = 30, kAppendW = 200, kAndOrW = 60;
constexpr int kToolW = 24, kViewW = 28, kViewGap = 1, kFindW = 100, kFindRightMargin = 16, kFindGap = 4;
// A row is 23 high because its layout puts 1 pixel of bottom margin under a 22 pixel control.
// rowsHeight grows and shrinks in steps of kRowH, so the two must stay in line.
constexpr int kLineTop = 5, kControlH = 22, kLineGap = 6, kRowH = 23, kRowsGap = 18, kStatusGap = 5;
constexpr int kSecondLineLeft = 63, kButtonW = 20;

constexpr uint16_t strIdFindIn = 8474, strIdAppend = 8473, strIdAnd = 8492, strIdOr = 8493, strIdFind = 8211;
constexpr uint16_t strIdAnyText = 8223, strIdContains = 8214;
// Both are the start of a run of ids that findFillScopeList counts through: 8323 to 8327 for the
// plain scopes, and 8859 and 8860 for the two file check entries.
constexpr uint16_t strIdScopeFirst = 8323, strIdWithLabel = 8328, strIdWithFileCheck = 8859;
constexpr int32_t findLabelCount = 15;

QString res(uint16_t id) { return qtResource(id); }

// The parts of the window the layout moves, found again by object name.
template <class T = QWidget>
T* part(const findWindowRec& rec, const char* name) {
  // Looks at direct children of the window, so a control of the same name deeper down cannot be
  // picked up. A missing window or part gives null, which callers must test.
  return rec.window ? rec.window->findChild<T*>(QLatin1String(name), Qt::FindDirectChildrenOnly) : nullptr;
}
QWidget* header(const findWindowRec& rec) { return part(rec, "findHeader"); }
QWidget* headerTail(const findWindowRec& rec) {
  // The tail is a child of the header, not of the window, so this search has to be recursive and
  // cannot go through part().
  return rec.window ? rec.window->findChild<QWidget*>(QStringLiteral("findHeaderTail")) : nullptr;
}
QBoxLayout* headerLine(const findWindowRec& rec, int line) {
  QWidget* h = header(rec);
  // The two lines are layouts nested in the header's vertical layout. Their object names are the
  // sole handle the layout code has on them, so a rename in findWndCreateControls must be matched
  // here.
  return h ? h->findChild<QBoxLayout*>(line == 1 ? QStringLiteral("findHeaderLine1") : QStringLiteral("findHeaderLine2"))
           : nullptr;
}
QWidget* rowsBox(const findWindowRec& rec) { return part(rec, "findRows"); }
QWidget* rowsGap(const findWindowRec& rec) { return part(rec, "findRowsGap"); }
QWidget* listHolder(const findWindowRec& rec) { return part(rec, "findResultsHolder"); }
QWidget* statusGap(const findWindowRec& rec) { return part(rec, "findStatusGap"); }

// The two control fonts every find window shares: the dialog font, normal
// and bold.
uiFontSlot g_normalFont, g_boldFont;

// Every control takes the next child id of the window and the normal font.
template <class T>
T* made(findWindowRec& rec, T* control, int32_t role, const QString& name) {
  // Ids are handed out in creation order, so adding a control in the middle shifts the ids of
  // those created after it.
  uiSetControlId(control, rec.nextControlId++);
  uSetDlgFont(control, &g_normalFont, false);
  control->setObjectName(name);
  // The role is kept as a dynamic property on the widget itself, so a handler given just the
  // control can tell what it is for.
  if (role != roleNone) control->setProperty("findRole", role);
  return control;
}

QPushButton* iconButton(findWindowRec& rec, QWidget* parent, int32_t role, const QString& name, const char* icon,
                        QStyle::StandardPixmap fallback, int width) {
  auto* b = made(rec, new QPushButton(parent), role, name);
  QIcon i = QIcon::fromTheme(QLatin1String(icon));
  // An icon theme may lack the named icon. The style's standard pixmap then stands in, so the
  // button is not left blank.
  if (i.isNull()) i = parent->style()->standardIcon(fallback);
  uSetButtonIcon(b, i, 16, 16);
  b->setFixedSize(width, kControlH - 3);
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

QComboBox* list(findWindowRec& rec, QWidget* parent, int32_t role, const QString& name) {
  auto* c = made(rec, new QComboBox(parent), role, name);
  c->setFixedHeight(kControlH);
  return c;
}

bool ownWindow(const findWindowRec& rec) { return !rec.docked; }

void setShown(QWidget* w, bool shown) {
  if (w) w->setVisible(shown);
}


// Object names carry the row's position, so they have to be dealt out again after a removal. With
// three rows, taking out row 1 turns "findRow2Field" into "findRow1Field"; without this, the next
// added row would get a name already in use.
void renameRows(findWindowRec& rec) {
  for (size_t i = 0; i < rec.rows.size(); ++i) {
    findRow& r = rec.rows[i];
    const QString p = QStringLiteral("findRow%1").arg(i);
    auto name = [&](QWidget* w, const char* what) {
      if (w) w->setObjectName(p + QLatin1String(what));
    };
    name(r.rowWidget, "");
    name(r.fieldList, "Field");
    name(r.operatorList, "Operator");
    name(r.textField, "Text");
    name(r.valueList, "ValueList");
    name(r.valueCombo, "ValueCombo");
    name(r.datePicker, "Date");
    name(r.numberField, "Number");
    name(r.menuButton, "Menu");
    name(r.unitLabel, "UnitLabel");
    name(r.unitList, "UnitList");
    name(r.addButton, "Add");
    name(r.removeButton, "Remove");
  }
}

// Routes a user action on a button, combo box or check box to findWndControlCommand. Other widget
// types are passed over without a connection.
void connectCommand(findWindowRec& rec, QWidget* control) {
  // The lambdas capture the window id by value and not the record, so they hold no reference to a
  // findWindowRec that may have moved or gone by the time of a click. The control is also the
  // context object, so the connection ends with it.
  const uint32_t id = rec.windowId;
  if (auto* b = qobject_cast<QPushButton*>(control)) {
    QObject::connect(b, &QPushButton::clicked, b, [id, b] { findWndControlCommand(id, b); });
  } else if (auto* c = qobject_cast<QComboBox*>(control)) {
    // activated is emitted for a choice by the user and not for setCurrentIndex, so filling or
    // preselecting a list in code issues no command.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [id, c](int) { findWndControlCommand(id, c); });
  } else if (auto* x = qobject_cast<QCheckBox*>(control)) {
    QObject::connect(x, &QCheckBox::clicked, x, [id, x] { findWndControlCommand(id, x); });
  }
}

}  // namespace

// The value controls of the row's editor class, while the criteria show.
void findRowShowEditor(findWindowRec& rec, findRow& row) {
  // With the criteria hidden, on is false and each editor is hidden whatever the class asks for.
  // findWndShowRow relies on this to hide a single row's editors.
  const bool on = rec.criteriaShown;
  const findEditorControls c = findEditorShows(row.editorClass);
  setShown(row.textField, on && c.textField);
  setShown(row.valueList, on && c.valueList);
  setShown(row.valueCombo, on && c.valueCombo);
  setShown(row.numberField, on && c.numberField);
  setShown(row.unitList, on && c.unitList);
  setShown(row.menuButton, on && c.menuButton);
  setShown(row.datePicker, on && c.datePicker);
  setShown(row.unitLabel, on && c.unitLabel);
}

void findComboAddSeparator(QComboBox* c, int64_t data) {
  const int at = uCbxInsertItem(c, strFromView(u"-"), data, true, true);
  // Clearing both flags keeps the separator from being chosen by mouse or keyboard. The cast holds
  // for a combo box's default model; with another model the line would stay selectable.
  if (auto* m = qobject_cast<QStandardItemModel*>(c->model()))
    if (QStandardItem* item = m->item(at)) item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
}

// Reads the current item's number. A null list, no selection and an item without data all give -1,
// which is also the data of the second separator in the scope list, so -1 cannot tell these cases
// apart.
int64_t findComboData(const QComboBox* c) {
  if (!c || c->currentIndex() < 0) return -1;
  const QVariant v = c->currentData();
  return v.isValid() ? v.toLongLong() : -1;
}

void findComboAdd(QComboBox* c, const QString& text, int64_t data) {
  c->addItem(text);
  // Stored as qlonglong so that findComboData gets the same 64-bit value back through toLongLong.
  c->setItemData(c->count() - 1, QVariant::fromValue<qlonglong>(data));
}

// The append box's width at full scale: the designed 200 pixels, or what
// its text needs in the user's font.
int32_t appendBaseWidth(const findWindowRec& rec) {
  // The unscaled width is kept as a property of the box, set once at creation. Before the box
  // exists the designed width is used.
  const QVariant v = rec.appendBox ? rec.appendBox->property("baseWidth") : QVariant();
  return v.isValid() ? v.toInt() : kAppendW;
}

// Adds up the widths from which findPlanHeader decides on one or two lines and on the scale. With
// a 200 pixel append box, toAppend is 8 + 55 + 12 + 180 + 12 + 30 + 12 + 200 = 509, toAndOr is
// 581, tools is 134 and find is 120. A spacing changed in findWndCreateControls has to be changed
// here too, or the plan no longer fits the real header.
findHeaderWidths findWndHeaderWidths(const findWindowRec& rec) {
  findHeaderWidths w;
  w.empty = kMargin;
  w.toAppend = kMargin + kLabelW + kGap + kScopeW + kGap + kCatW + kGap + appendBaseWidth(rec);
  w.toAndOr = w.toAppend + kGap + kAndOrW;
  w.tools = kGap + kToolW + kGap + 3 * kViewW + 2 * kViewGap;
  w.find = kFindGap + kFindW + kFindRightMargin;
  return w;
}

// Rebuilds the scope list and selects by item position, not by data value. The numbers given to
// the entries are 0 to 3, 4 for the first separator, 5, then 6 to 20 for the labels, and 22 and 23
// for the file checks.
void findFillScopeList(findWindowRec& rec, int32_t selection) {
  QComboBox* c = rec.scopeList;
  if (!c) return;
  // Clearing and refilling would otherwise emit index changes for half-built contents.
  const QSignalBlocker quiet(c);
  c->clear();
  for (int i = 0; i < 4; ++i) findComboAdd(c, res(uint16_t(strIdScopeFirst + i)), i);
  findComboAddSeparator(c, 4);
  findComboAdd(c, res(uint16_t(strIdScopeFirst + 4)), 5);
  for (int32_t n = 1; n <= findLabelCount; ++n) {
    strBlock name = optGetLabelName(uint32_t(n));
    // Labels count from 1, so label 1 gets 6 and label 15 gets 20. The name block is freed in each
    // pass, after its text has been joined to the prefix.
    findComboAdd(c, res(strIdWithLabel) + qtText(name), 5 + n);
    memFreeDA(&name);
  }
  // Takes the place of number 21 but carries -1, so the entries after it continue at 22.
  findComboAddSeparator(c, -1);
  findComboAdd(c, res(strIdWithFileCheck), 22);
  findComboAdd(c, res(uint16_t(strIdWithFileCheck + 1)), 23);
  // A position outside the list, such as a negative one, falls back to the first scope.
  c->setCurrentIndex(selection >= 0 && selection < c->count() ? selection : 0);
}

// Builds the window from top to bottom in one vertical layout: header, criteria rows, gap,
// results, status gap, status bar. No row is made here; findWndAddRow fills the empty rows box
// later. Without a window it does nothing and still returns stOk.
statusCode findWndCreateControls(findWindowRec& rec) {
  QWidget* w = rec.window;
  if (!w) return stOk;
  auto* root = new QVBoxLayout(w);
  root->setObjectName(QStringLiteral("findRoot"));
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // The header: line 1 the scope and the Find/Stop button; the tail (the
  // append box and what follows) on line 1 or line 2.
  auto* head = new QWidget(w);
  head->setObjectName(QStringLiteral("findHeader"));
  auto* lines = new QVBoxLayout(head);
  lines->setContentsMargins(0, kLineTop, 0, 0);
  lines->setSpacing(kLineGap);
  auto* line1 = new QHBoxLayout;
  line1->setObjectName(QStringLiteral("findHeaderLine1"));
  line1->setContentsMargins(kMargin, 0, kFindRightMargin, 0);
  line1->setSpacing(0);
  auto* line2 = new QHBoxLayout;
  line2->setObjectName(QStringLiteral("findHeaderLine2"));
  line2->setContentsMargins(kSecondLineLeft, 0, kMargin, 0);
  line2->setSpacing(0);
  lines->addLayout(line1);
  lines->addLayout(line2);
  // Takes up spare height, so the two lines stay at the top of the header.
  lines->addStretch(1);

  auto* label = made(rec, new QLabel(res(strIdFindIn), head), roleNone, QStringLiteral("findInLabel"));
  // Replaces the normal font that made() has just set.
  uSetDlgFont(label, &g_boldFont, true);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(kLabelW, kControlH);
  rec.findInLabel = label;
  rec.scopeList = list(rec, head, roleScopeList, QStringLiteral("findScopeList"));
  rec.scopeList->setFixedWidth(kScopeW);
  // The popup may be wider than the 180 pixel box, which leaves room for longer label names.
  rec.scopeList->view()->setMinimumWidth(220);
  findFillScopeList(rec, 0);
  rec.chooseCatalogsButton = iconButton(rec, head, roleChooseCatalogs, QStringLiteral("findChooseCatalogs"),
                                        "folder-open", QStyle::SP_DirOpenIcon, kCatW);
  // iconButton makes buttons 3 pixels lower than the other controls; this one stands beside the
  // scope list and takes its full height.
  rec.chooseCatalogsButton->setFixedHeight(kControlH);
  rec.chooseCatalogsButton->setEnabled(false);

  auto* tail = new QWidget(head);
  tail->setObjectName(QStringLiteral("findHeaderTail"));
  auto* tailLine = new QHBoxLayout(tail);
  tailLine->setContentsMargins(0, 0, 0, 0);
  tailLine->setSpacing(0);
  rec.appendBox = made(rec, new QCheckBox(res(strIdAppend), tail), roleAppendBox, QStringLiteral("findAppendBox"));
  // Measured after made() has set the dialog font, so the hint fits the text as drawn. A hint of
  // 230 gives 230, one of 160 gives 200.
  rec.appendBox->setProperty("baseWidth", std::max(kAppendW, rec.appendBox->sizeHint().width()));
  rec.appendBox->setFixedSize(appendBaseWidth(rec), kControlH);
  rec.andOrList = list(rec, tail, -1, QStringLiteral("findAndOrList"));
  rec.andOrList->setFixedWidth(kAndOrW);
  findComboAdd(rec.andOrList, res(strIdAnd), 0);
  findComboAdd(rec.andOrList, res(strIdOr), 1);
  rec.andOrList->setCurrentIndex(0);
  // And/or has a meaning from the second row on; findWndAddRow shows the list then.
  rec.andOrList->hide();
  rec.toolsButton = iconButton(rec, tail, roleToolsButton, QStringLiteral("findToolsButton"), "preferences-other",
                               QStyle::SP_FileDialogDetailedView, kToolW);
  rec.thumbnailsButton = iconButton(rec, tail, roleThumbnailsButton, QStringLiteral("findThumbnailsButton"),
                                    "view-preview", QStyle::SP_FileDialogContentsView, kViewW);
  rec.iconsButton = iconButton(rec, tail, roleIconsButton, QStringLiteral("findIconsButton"), "view-list-icons",
                               QStyle::SP_FileDialogListView, kViewW);
  rec.detailsButton = iconButton(rec, tail, roleDetailsButton, QStringLiteral("findDetailsButton"),
                                 "view-list-details", QStyle::SP_FileDialogDetailedView, kViewW);
  rec.thumbnailsButton->setEnabled(false);
  rec.iconsButton->setEnabled(false);
  tailLine->addWidget(rec.appendBox);
  tailLine->addSpacing(kGap);
  tailLine->addWidget(rec.andOrList);
  tailLine->addSpacing(kGap);
  tailLine->addWidget(rec.toolsButton);
  tailLine->addSpacing(kGap);
  tailLine->addWidget(rec.thumbnailsButton);
  tailLine->addSpacing(kViewGap);
  tailLine->addWidget(rec.iconsButton);
  tailLine->addSpacing(kViewGap);
  tailLine->addWidget(rec.detailsButton);

  rec.findButton = made(rec, new QPushButton(res(strIdFind), head), roleFindButton, QStringLiteral("findFindButton"));
  rec.findButton->setDefault(true);
  rec.findButton->setFixedSize(kFindW, kControlH - 3);

  // The order of items matters: label, gap, scope list, gap, catalog button, gap, tail.
  // findWndLayoutHeader puts the tail back by counting two places on from the catalog button.
  line1->addWidget(label);
  line1->addSpacing(kGap);
  line1->addWidget(rec.scopeList);
  line1->addSpacing(kGap);
  line1->addWidget(rec.chooseCatalogsButton);
  line1->addSpacing(kGap);
  line1->addWidget(tail);
  line1->addSpacing(kFindGap);
  line1->addStretch(1);
  line1->addWidget(rec.findButton);
  line2->addStretch(1);
  head->setFixedHeight(rec.headerHeight);
  root->addWidget(head);

  auto* rows = new QWidget(w);
  rows->setObjectName(QStringLiteral("findRows"));
  auto* rowLines = new QVBoxLayout(rows);
  rowLines->setContentsMargins(0, 0, 0, 0);
  rowLines->setSpacing(0);
  root->addWidget(rows);
  auto* gap = new QWidget(w);
  gap->setObjectName(QStringLiteral("findRowsGap"));
  gap->setFixedHeight(kRowsGap);
  root->addWidget(gap);

  // The results list, then the own status bar.
  auto* holder = new QWidget(w);
  holder->setObjectName(QStringLiteral("findResultsHolder"));
  auto* holderLine = new QHBoxLayout(holder);
  holderLine->setContentsMargins(rec.docked ? 0 : kMargin, 0, rec.docked ? 0 : kMargin, 0);
  // The results holder is the one part of the root layout with a stretch factor, so it takes the
  // height the other parts leave.
  root->addWidget(holder, 1);
  auto* statusSpace = new QWidget(w);
  statusSpace->setObjectName(QStringLiteral("findStatusGap"));
  statusSpace->setFixedHeight(kStatusGap);
  root->addWidget(statusSpace);
  rec.ownStatusBar = new findStatusBar(w);
  uiSetControlId(rec.ownStatusBar, rec.nextControlId++);
  root->addWidget(rec.ownStatusBar);
  setShown(statusSpace, !rec.docked);
  setShown(rec.ownStatusBar, !rec.docked);

  tlvRecord r{};
  r.listKind = findResultsListKind;
  r.ownerId = rec.windowId;
  r.parentWindow = holder;
  // The list gets its own copy of the columns. If copying fails, it starts from a newly set up
  // array, so that memFreeDA below has something valid to free on either path.
  if (memCopyDA(&rec.resultColumns, &r.columns) != stOk) memInitDA(&r.columns, 12, 8, false);
  // The details preference wins over the stored style. Whatever the source, a mode other than 1, 2
  // or 4 becomes 2, so a stored 3 opens as 2.
  r.viewMode = optGetBool(prfFindDefaultToDetailsView) ? 2 : optGetInt(prfFindListViewStyle);
  if (r.viewMode != 1 && r.viewMode != 2 && r.viewMode != 4) r.viewMode = 2;
  r.displayMode = optGetInt(prfFindWndDisplayMode);
  if (r.displayMode != tlvDisplayStandard && r.displayMode != tlvDisplayLightTable) r.displayMode = 0;
  r.rect = QRect(0, 0, 100, 100);
  r.sortColumn = -1;
  r.labelColours = 1;
  // A list that cannot be created is logged and the window goes on without it: resultsListId is
  // not set and the function still returns stOk.
  if (tlvCreate(&r) == stOk) {
    rec.resultsListId = r.listId;
    if (QWidget* lw = r.window) {
      if (auto* w = qobject_cast<findWindow*>(rec.window.data())) w->adoptResults(r.window);
      lw->setObjectName(QStringLiteral("findResults"));
      holderLine->addWidget(lw);
    }
  } else {
    logErr(stFail, __FILE__, __LINE__, rec.windowId);
  }
  memFreeDA(&r.columns);
  // A starting value; findWndLayoutHeader replaces it with the planned height.
  rec.headerHeight = 35;

  // The and/or list is not among these, so changing it does not call findWndControlCommand through
  // this connection.
  for (QWidget* c : {static_cast<QWidget*>(rec.scopeList.data()), static_cast<QWidget*>(rec.chooseCatalogsButton.data()),
                     static_cast<QWidget*>(rec.appendBox.data()), static_cast<QWidget*>(rec.toolsButton.data()),
                     static_cast<QWidget*>(rec.thumbnailsButton.data()), static_cast<QWidget*>(rec.iconsButton.data()),
                     static_cast<QWidget*>(rec.detailsButton.data()), static_cast<QWidget*>(rec.findButton.data())})
    connectCommand(rec, c);
  if (auto* w = qobject_cast<findWindow*>(rec.window.data())) w->watchKeys(rec.scopeList);
  return stOk;
}

// Appends one criterion with the given kind and operator. At findMaxRows it returns stFail.
// Without a rows box it returns stOk though no row was added, so stOk alone does not prove that
// there is a new row.
statusCode findWndAddRow(findWindowRec& rec, int16_t kind, int16_t op) {
  if (int32_t(rec.rows.size()) >= findMaxRows) return stFail;
  QWidget* box = rowsBox(rec);
  if (!box) return stOk;
  findRow row;
  // The current count is the index the new row will have once it is pushed, so the names agree
  // with what renameRows would give.
  const QString p = QStringLiteral("findRow%1").arg(rec.rows.size());
  auto* line = new QWidget(box);
  line->setObjectName(p);
  line->setFixedHeight(kRowH);
  row.rowWidget = line;
  auto* h = new QHBoxLayout(line);
  // The left margin and the spacing are starting values; findWndLayoutRows sets them from the row
  // plan.
  h->setContentsMargins(38, 0, kMargin, 1);
  h->setSpacing(kGap);

  row.fieldList = list(rec, line, roleFieldList, p + QLatin1String("Field"));
  row.operatorList = list(rec, line, roleOperatorList, p + QLatin1String("Operator"));
  row.operatorList->view()->setMinimumWidth(220);
  auto* value = new QWidget(line);
  value->setObjectName(p + QLatin1String("Value"));
  auto* v = new QHBoxLayout(value);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  row.valueList = list(rec, value, roleValueList, p + QLatin1String("ValueList"));
  row.valueCombo = list(rec, value, roleValueCombo, p + QLatin1String("ValueCombo"));
  row.valueCombo->view()->setMinimumWidth(220);
  row.textField = made(rec, new QLineEdit(value), roleTextField, p + QLatin1String("Text"));
  row.textField->setFixedHeight(kControlH);
  row.numberField = made(rec, new QLineEdit(value), roleNumberField, p + QLatin1String("Number"));
  row.numberField->setAlignment(Qt::AlignRight);
  // Keeps typed numbers at zero or above and within int32_t. The validator is a child of the field
  // and is deleted with it.
  row.numberField->setValidator(new QIntValidator(0, INT32_MAX, row.numberField));
  row.numberField->setFixedHeight(kControlH);
  row.datePicker = made(rec, new QDateEdit(value), roleDatePicker, p + QLatin1String("Date"));
  row.datePicker->setCalendarPopup(true);
  row.datePicker->setFixedHeight(kControlH);
  // The five editors share one cell. A hidden widget takes no room in a box layout, so those that
  // findRowShowEditor leaves visible fill the cell.
  for (QWidget* c : {static_cast<QWidget*>(row.valueList.data()), static_cast<QWidget*>(row.valueCombo.data()),
                     static_cast<QWidget*>(row.numberField.data()), static_cast<QWidget*>(row.textField.data()),
                     static_cast<QWidget*>(row.datePicker.data())})
    v->addWidget(c, 1);
  auto* unit = new QWidget(line);
  unit->setObjectName(p + QLatin1String("Unit"));
  auto* u = new QHBoxLayout(unit);
  u->setContentsMargins(0, 0, 0, 0);
  row.unitLabel = made(rec, new QLabel(unit), roleNone, p + QLatin1String("UnitLabel"));
  row.unitList = list(rec, unit, roleUnitList, p + QLatin1String("UnitList"));
  u->addWidget(row.unitLabel);
  u->addWidget(row.unitList);
  row.menuButton = iconButton(rec, line, roleMenuButton, p + QLatin1String("Menu"), "go-down",
                              QStyle::SP_ArrowDown, kButtonW);
  // Hidden, the menu button keeps its place, so the columns of every row line up.
  QSizePolicy keep = row.menuButton->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  row.menuButton->setSizePolicy(keep);
  auto* pair = new QWidget(line);
  auto* pl = new QHBoxLayout(pair);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(kGap / 2);
  row.removeButton = made(rec, new QPushButton(QStringLiteral("-"), pair), roleRemoveButton, p + QLatin1String("Remove"));
  row.addButton = made(rec, new QPushButton(QStringLiteral("+"), pair), roleAddButton, p + QLatin1String("Add"));
  pl->addWidget(row.removeButton);
  pl->addWidget(row.addButton);
  row.removeButton->setFixedSize(kButtonW, kControlH - 3);
  row.addButton->setFixedSize(kButtonW, kControlH - 3);

  h->addWidget(row.fieldList, 1);
  h->addWidget(row.operatorList, 1);
  h->addWidget(value, 1);
  h->addWidget(unit);
  h->addWidget(row.menuButton);
  h->addWidget(pair);

  // The field list, the operators of the kind and the editor of the operator.
  findFillFieldList(row);
  uCbxSelectByData(row.fieldList, kind, false);
  findFillOperatorList(rec, row);
  uCbxSelectByData(row.operatorList, op, false);
  findRowChooseEditor(rec, row);
  // Read back from the list and not taken from op, so the row records what is really selected even
  // if the list has no entry for op.
  row.op = int16_t(uCbxGetSelData(row.operatorList));

  for (QWidget* c : {static_cast<QWidget*>(row.fieldList.data()), static_cast<QWidget*>(row.operatorList.data()),
                     static_cast<QWidget*>(row.valueList.data()), static_cast<QWidget*>(row.valueCombo.data()),
                     static_cast<QWidget*>(row.unitList.data()), static_cast<QWidget*>(row.textField.data()),
                     static_cast<QWidget*>(row.numberField.data()), static_cast<QWidget*>(row.datePicker.data())})
    if (auto* w = qobject_cast<findWindow*>(rec.window.data())) w->watchKeys(c);
  // The text, number and date fields, the value combo and the unit list are left unconnected;
  // changing them does not issue a command through here.
  for (QWidget* c : {static_cast<QWidget*>(row.fieldList.data()), static_cast<QWidget*>(row.operatorList.data()),
                     static_cast<QWidget*>(row.valueList.data()), static_cast<QWidget*>(row.menuButton.data()),
                     static_cast<QWidget*>(row.addButton.data()), static_cast<QWidget*>(row.removeButton.data())})
    connectCommand(rec, c);

  static_cast<QVBoxLayout*>(box->layout())->addWidget(line);
  rec.rows.push_back(row);
  // Taken after push_back, which may move the vector's storage. References to rows held from
  // before this call may be invalid for the same reason.
  findRow& added = rec.rows.back();
  findRowShowEditor(rec, added);
  setShown(added.rowWidget, rec.criteriaShown);
  if (rec.rows.size() == 1 && added.textField) added.textField->setFocus();
  // The second row is the first that needs a joining word, and it starts at And. Going back to one
  // row and adding another therefore resets an earlier Or.
  if (rec.rows.size() == 2 && rec.andOrList) rec.andOrList->setCurrentIndex(0);
  // Must come before the layout, which fixes the rows box to this height: three rows added give
  // 69.
  rec.rowsHeight += kRowH;
  // No row has an index above findMaxRows, so the loop in findWndShiftRows does nothing and the
  // call serves to lay out the window.
  findWndShiftRows(rec, findMaxRows, 0, false);
  if (rec.rows.size() > 1 && rec.andOrList) rec.andOrList->setVisible(rec.criteriaShown);
  return stOk;
}

// Removes one row with its widgets and renumbers the rest. An index out of range is logged and
// changes nothing.
statusCode findWndRemoveRow(findWindowRec& rec, int32_t index, bool relayout) {
  if (index < 0 || size_t(index) >= rec.rows.size()) {
    logErr(22002, __FILE__, __LINE__, index);
    return stFail;
  }
  const size_t before = rec.rows.size();
  // The copy keeps the widget pointer past the erase, so the row is out of rec.rows before its
  // widgets are destroyed. Deleting rowWidget takes the row's controls with it, as they are its
  // descendants.
  findRow gone = rec.rows[size_t(index)];
  rec.rows.erase(rec.rows.begin() + index);
  delete gone.rowWidget.data();
  renameRows(rec);
  // With relayout false, rowsHeight, the and/or list and the geometry stay as they were.
  // findWndDestroyControls removes the rows this way, since laying out a window being torn down
  // would be wasted work.
  if (!relayout) return stOk;
  rec.rowsHeight -= kRowH;
  // before is the count ahead of the removal, so 2 means a single row is left and nothing remains
  // to be joined.
  if (before <= 2 && rec.andOrList) rec.andOrList->hide();
  findWndLayout(rec);
  return stOk;
}

void findWndDestroyControls(findWindowRec& rec) {
  while (!rec.rows.empty()) findWndRemoveRow(rec, int32_t(rec.rows.size()) - 1, false);
  if (rec.resultsListId) tlvDestroy(rec.resultsListId);
  // Cleared so that a second call does not destroy the same list again.
  rec.resultsListId = 0;
  // Guarded: deleting one control can delete another (the progress bar
  // lives in the status bar).
  const QPointer<QWidget> controls[] = {rec.progressBar.data(), rec.scopeList.data(), rec.appendBox.data(),
                                        rec.andOrList.data(), rec.thumbnailsButton.data(), rec.iconsButton.data(),
                                        rec.detailsButton.data(), rec.findButton.data(), rec.ownStatusBar.data()};
  for (const QPointer<QWidget>& w : controls)
    if (w) {
      w->hide();
      delete w.data();
    }
}

statusCode findWndShiftRows(findWindowRec& rec, int32_t index, int32_t, bool noLayout) {
  // Refreshes the editors of the rows after index: with three rows, 0 covers rows 1 and 2, and -1
  // covers the whole list. The test on index + 1 stops a lower index from wrapping to a huge
  // size_t.
  for (size_t i = size_t(index + 1); index + 1 >= 0 && i < rec.rows.size(); ++i) findRowShowEditor(rec, rec.rows[i]);
  if (!noLayout) findWndLayout(rec);
  return stOk;
}

// Shows or hides one row. Showing still depends on criteriaShown for the value editors, so a
// caller that reveals the criteria must set the flag first.
statusCode findWndShowRow(findWindowRec& rec, int32_t index, bool show) {
  if (index < 0 || size_t(index) >= rec.rows.size()) return 22002;
  findRow& row = rec.rows[size_t(index)];
  setShown(row.rowWidget, show);
  for (QWidget* w : {static_cast<QWidget*>(row.fieldList.data()), static_cast<QWidget*>(row.operatorList.data()),
                     static_cast<QWidget*>(row.removeButton.data()), static_cast<QWidget*>(row.addButton.data())})
    setShown(w, show);
  if (show) {
    findRowShowEditor(rec, row);
  } else {
    // The flag is cleared for a moment so that findRowShowEditor hides the editors of this row,
    // then put back, as the other rows may still be showing.
    const uint8_t was = rec.criteriaShown;
    rec.criteriaShown = 0;
    findRowShowEditor(rec, row);
    rec.criteriaShown = was;
  }
  return stOk;
}

void findWndShowHeader(findWindowRec& rec, bool show) {
  for (QWidget* w : {static_cast<QWidget*>(rec.findInLabel.data()), static_cast<QWidget*>(rec.scopeList.data()),
                     static_cast<QWidget*>(rec.chooseCatalogsButton.data()), static_cast<QWidget*>(rec.appendBox.data())})
    setShown(w, show);
  // Showing the header must not bring up and/or while there are fewer than two rows.
  setShown(rec.andOrList, show && rec.rows.size() > 1);
  // A window of its own keeps its Find button when the criteria are hidden; a docked one loses it
  // with the rest of the header.
  if (rec.docked) setShown(rec.findButton, show);
  if (!rec.docked && rec.window) findWndLayoutHeader(rec, rec.window->width());
}

void findWndShowCriteria(findWindowRec& rec, bool show) {
  // criteriaShown is a byte, so it is turned into a bool before comparing. A call that changes
  // nothing skips the layout too.
  if (bool(rec.criteriaShown) == show) return;
  if (show) {
    findWndShowHeader(rec, true);
    // Set before the rows are shown, because findRowShowEditor reads it and would otherwise keep
    // the value editors hidden.
    rec.criteriaShown = 1;
    for (size_t i = 0; i < rec.rows.size(); ++i) findWndShowRow(rec, int32_t(i), true);
  } else {
    for (size_t i = rec.rows.size(); i-- > 0;) findWndShowRow(rec, int32_t(i), false);
    // Cleared before findWndShowHeader, which plans the header of an undocked window from this
    // flag.
    rec.criteriaShown = 0;
    findWndShowHeader(rec, false);
  }
  findWndLayout(rec);
}

void findWndLayoutHeader(findWindowRec& rec, int32_t clientWidth) {
  QWidget* head = header(rec);
  QWidget* tail = headerTail(rec);
  QBoxLayout* line1 = headerLine(rec, 1);
  QBoxLayout* line2 = headerLine(rec, 2);
  if (!head || !tail || !line1 || !line2) return;
  const findHeaderPlan p = findPlanHeader(clientWidth, findWndHeaderWidths(rec), rec.criteriaShown,
                                          int32_t(rec.rows.size()), ownWindow(rec));
  // The layout itself records where the tail is, so no separate flag can fall out of step. The
  // tail is moved just when the plan and the present place differ.
  const bool onLine2 = line2->indexOf(tail) >= 0;
  if (p.twoLines && !onLine2) {
    line1->removeWidget(tail);
    line2->insertWidget(0, tail);
  } else if (!p.twoLines && onLine2) {
    line2->removeWidget(tail);
    // The catalog button is item 4 and the gap after it item 5, so + 2 puts the tail back at 6,
    // its place at creation.
    line1->insertWidget(line1->indexOf(rec.chooseCatalogsButton) + 2, tail);
  }
  rec.headerHeight = p.headerHeight;
  // Scaled from the stored base and not from the present width, so repeated resizing does not
  // shrink the box step by step. The result is cut to whole pixels: 200 at a scale of 0.75 gives
  // 150.
  if (rec.appendBox) rec.appendBox->setFixedWidth(int32_t(appendBaseWidth(rec) * p.scale));
  if (rec.scopeList) rec.scopeList->setFixedWidth(p.scopeWidth);
  // The tools and view buttons belong to a window of its own.
  for (QWidget* b : {static_cast<QWidget*>(rec.toolsButton.data()), static_cast<QWidget*>(rec.thumbnailsButton.data()),
                     static_cast<QWidget*>(rec.iconsButton.data()), static_cast<QWidget*>(rec.detailsButton.data())})
    setShown(b, ownWindow(rec));
  // A docked window whose criteria are hidden shows no header at all.
  const bool headerShown = ownWindow(rec) || rec.criteriaShown;
  head->setVisible(headerShown);
  head->setFixedHeight(headerShown ? rec.headerHeight : 0);
}

void findWndLayoutRows(findWindowRec& rec, int32_t clientWidth) {
  const findRowPlan p = findPlanRows(clientWidth);
  // A frozen plan leaves the rows with the geometry they already have.
  if (p.frozen) return;
  // The three columns share what the fixed parts leave, at most D each.
  const int32_t fixed = p.fieldX + 5 * p.G + p.E + kButtonW + (2 * kButtonW + kGap / 2) + kMargin;
  const int32_t column = std::max<int32_t>(0, std::min<int32_t>(p.D, (clientWidth - fixed) / 3));
  for (findRow& row : rec.rows) {
    if (!row.rowWidget) continue;
    if (auto* h = qobject_cast<QHBoxLayout*>(row.rowWidget->layout())) {
      h->setContentsMargins(p.fieldX, 0, kMargin, 1);
      h->setSpacing(p.G);
    }
    for (QWidget* c : {static_cast<QWidget*>(row.fieldList.data()), static_cast<QWidget*>(row.operatorList.data())})
      if (c) c->setMinimumWidth(column);
    // The value cell and the unit cell have no member in findRow, so they are reached as the
    // parents of controls inside them. An editor moved to another parent would break this.
    if (QWidget* value = row.textField ? row.textField->parentWidget() : nullptr) value->setMinimumWidth(column);
    // The cell itself is not hidden, so it keeps its width when neither the unit label nor the
    // unit list shows, and the buttons stay in line from row to row.
    if (QWidget* unit = row.unitList ? row.unitList->parentWidget() : nullptr) unit->setFixedWidth(p.E);
  }
}

// Brings the whole window into line with the record: docked state, criteria flag, row count and
// rowsHeight. Code that changes one of these has to update the record first and then call this.
void findWndLayout(findWindowRec& rec) {
  QWidget* w = rec.window;
  if (!w) return;
  const int32_t width = w->width();
  findWndLayoutHeader(rec, width);
  findWndLayoutRows(rec, width);
  if (QWidget* rows = rowsBox(rec)) {
    rows->setVisible(rec.criteriaShown && !rec.rows.empty());
    // The fixed height comes from rowsHeight and not from the row widgets, so the two have to be
    // kept equal by those who add and remove rows.
    rows->setFixedHeight(rec.criteriaShown ? rec.rowsHeight : 0);
  }
  setShown(rowsGap(rec), rec.criteriaShown);
  // The margins are set again on each layout, so they follow rec.docked if it changes after
  // creation.
  if (QWidget* holder = listHolder(rec))
    holder->layout()->setContentsMargins(rec.docked ? 0 : kMargin, 0, rec.docked ? 0 : kMargin, 0);
  setShown(statusGap(rec), !rec.docked);
  setShown(rec.ownStatusBar, !rec.docked);
  // Applies the new geometry at once. Without it the status bar could still have its old size when
  // partRect is read below.
  if (w->layout()) w->layout()->activate();
  if (rec.progressBar && rec.ownStatusBar && !rec.docked) {
    // The progress bar is placed by hand over part 3 of the status bar, 2 pixels in on each side,
    // so it has to be moved whenever the window is laid out.
    const QRect part = rec.ownStatusBar->partRect(3);
    rec.progressBar->setGeometry(part.adjusted(2, 2, -2, -2));
  }
  w->update();
}
