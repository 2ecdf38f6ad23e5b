// The vocabulary windows' shared parts: count label, selection, items.
#include "vocabularies/window/toolPanelParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/serviceTable.h"
#include "core/stringEngine.h"
#include "frame/iconPictures.h"
#include "database/tokenEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/qtStrings.h"
#include "views/tlvSelection.h"
#include "views/window/windowManager.h"
#include "vocabularies/window/stagingArea.h"
#include "vocabularies/xmpPresets.h"

namespace {

constexpr statusCode kNoRow = 22732;

bool noRow(uint32_t) { return false; }
statusCode noEdit(uint32_t, const QString&, uint32_t) { return kNoRow; }
// The tables start with defaults, so the functions below can be called before another module has
// registered its own. Without the presets window no row counts as enabled and an edit gives 22732.
constinit serviceTable<toolPresetRows> g_rows{{noRow, noEdit}};
bool noInspector(tlvSelection*) { return false; }
constinit serviceTable<toolSelectionHooks> g_selection{{noInspector}};


bool isItem(const Token& t) { return t.kind == tokenKindItem || t.kind == tokenKindFoundItem; }

// Builds the array form of the tokens that the list calls take. The one extra place keeps the
// capacity above zero for an empty vector. The caller releases the array with memFreeDA.
DA listOf(const std::vector<Token>& tokens) {
  DA d{};
  memInitDA(&d, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&d, &t);
  return d;
}

}  // namespace

QString toolText(uint32_t id) {
  strBlock s = strFromResource(id);
  // The text is converted to a QString before its block is released.
  const QString q = qtText(strView(s));
  memFreeDA(&s);
  return q;
}

void toolSetPresetRows(const toolPresetRows* rows) { g_rows.set(rows); }
bool toolPresetRowEnabled(uint32_t fieldId) { return g_rows.get().rowEnabled(fieldId); }
statusCode toolApplyToPresetRow(uint32_t fieldId, const QString& text, uint32_t op) {
  return g_rows.get().editRow(fieldId, text, op);
}

QLabel* toolCountLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QStringLiteral("1258"));
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// Creates and lays out the controls but connects no signals; that is left to the caller, through
// the returned pointers. The panel owns the widgets, so the caller must not delete them.
toolPanelControls toolAddPanelRows(QWidget* panel, QVBoxLayout* outer) {
  toolPanelControls c{};
  auto* buttons = new QHBoxLayout;
  c.plus = new QPushButton(QStringLiteral("+"), panel);
  c.plus->setObjectName(QStringLiteral("1325"));
  c.minus = new QPushButton(QStringLiteral("-"), panel);
  c.minus->setObjectName(QStringLiteral("1326"));
  for (QPushButton* b : {c.plus, c.minus}) b->setFixedWidth(22);
  c.count = toolCountLabel(panel);
  c.tools = new QToolButton(panel);
  c.tools->setObjectName(QStringLiteral("1229"));
  c.tools->setIcon(dspResourceIcon(902));
  buttons->addWidget(c.plus);
  buttons->addWidget(c.minus);
  // The stretch gives the label the spare width and keeps the tools button at the right edge.
  buttons->addWidget(c.count, 1);
  buttons->addWidget(c.tools);
  outer->addLayout(buttons);

  auto* bottom = new QHBoxLayout;
  c.staging = new stagingArea(8954, panel);
  c.staging->setFixedHeight(72);
  c.apply = new QToolButton(panel);
  c.apply->setObjectName(QStringLiteral("1393"));
  c.apply->setIcon(dspResourceIcon(855));
  c.apply->setIconSize(QSize(32, 32));
  // The button then has two parts: a click on the main part triggers it, the arrow opens its menu.
  c.apply->setPopupMode(QToolButton::MenuButtonPopup);
  c.apply->setMinimumSize(52, 38);
  bottom->addWidget(c.staging, 1);
  bottom->addWidget(c.apply, 0, Qt::AlignTop);
  outer->addLayout(bottom);
  return c;
}

QString toolCountText(uint64_t count, uint16_t wordId, bool local) {
  // In a US English locale 1234 gives "1,234", a blank and the word.
  QString t = QLocale().toString(qulonglong(count)) + u' ' + toolText(wordId);
  if (local) t += u' ' + toolText(9081);
  return t;
}

void toolSetSelectionHooks(const toolSelectionHooks* hooks) { g_selection.set(hooks); }

// Gathers the tokens from the inspector or else the active view, keeps the items among them and
// counts what can be changed. The result is a snapshot, so it is taken anew for each command.
toolSelection toolCurrentSelection() {
  toolSelection s;
  std::vector<Token> list;
  Token one{};
  tlvSelection shown{};
  const bool inspector = g_selection.get().inspectorSelection(&shown);
  if (inspector) list = shown.tokens;
  // Also reached when the inspector answers true but hands over no tokens.
  if (list.empty()) wmCurrentToken(&list, &one, true, nullptr, nullptr);
  // A single current token stands in for an empty list; kind 0 means there is none.
  if (list.empty() && one.kind) list.push_back(one);
  bool onlyContainers = true;
  for (const Token& t : list) {
    if (t.kind != tokenKindCatFolder && t.kind != tokenKindCatalog) onlyContainers = false;
    if (!isItem(t)) continue;
    s.items.push_back(t);
    // Read-only items count here too, so xmpCount can exceed editableCount.
    if (xppKindHasXmp(tokenFileType(t, false))) ++s.xmpCount;
  }
  if (!onlyContainers)
    for (const Token& t : s.items)
      if (!tokenIsReadOnly(t)) ++s.editableCount;
  if (inspector) {
    // The inspector's summary: the writable objects beyond catalog folders
    // and catalogs, and the XMP-capable items that may be written now.
    s.editableCount = uint32_t(shown.kinds >= 4 ? shown.writable : 0);
    s.xmpCount = uint32_t(shown.xmpEditable);
  }
  // The larger number, not the sum, because one item can be in both: 3 editable and 5 with XMP
  // give 5.
  s.count = uint32_t(std::max<size_t>(s.editableCount, s.xmpCount));
  if (!s.items.empty()) {
    strBlock n = tokenGetText(s.items.front(), 1);
    s.firstName = qtText(strView(n));
    memFreeDA(&n);
  }
  return s;
}

// Checks the option and the selection, then passes the text to the tag or the IPTC calls, with one
// form for a single item and another for a list. The counts only decide whether to start: the edit
// calls receive all of sel.items, read-only ones included.
statusCode toolApplyToItems(const QString& text, toolItemTarget target, uint32_t op) {
  if (target != toolTargetTags && !optGetBool(prfAllowEditIPTC)) return stFail;
  const toolSelection sel = toolCurrentSelection();
  // Both tests are needed: items may exist with nothing editable, and the inspector's counts may
  // be above zero without any item, while front() below needs one.
  if (sel.count == 0 || sel.items.empty()) return stFail;
  const std::u16string t = text.toStdU16String();
  if (target == toolTargetTags) {
    strBlock tag = strFromView(t);
    statusCode st;
    if (sel.items.size() == 1) {
      // The tag calls number the operations from 2: add is 2, set 3 and remove 4.
      st = tokenEditTags(sel.items.front(), 2 + op, tag);
    } else {
      DA list = listOf(sel.items);
      st = tokenListEditTags(&list, 2 + op, tag);
      memFreeDA(&list);
    }
    memFreeDA(&tag);
    return st;
  }
  // 1 asks for a sidecar, so the option is inverted here.
  const uint8_t sidecar = optGetBool(prfSaveIPTCinFiles) ? 0 : 1;
  const uint8_t keepDates = optGetBool(prfPreserveModificationDate);
  // Relies on the add, set and remove modes following one another from amListAdd in the order of
  // op.
  const int16_t mode = int16_t(amListAdd + op);
  if (sel.items.size() == 1) {
    strBlock v = strFromView(t, true);
    // Any target other than the keywords is taken as people here, since tags have returned above.
    return target == toolTargetIptcKeywords ? amEditXMP(sel.items.front(), mode, v, sidecar, keepDates)
                                            : amEditXMPpeopleItem(sel.items.front(), mode, v, sidecar, keepDates);
  }
  DA list = listOf(sel.items);
  strBlock v = strFromView(t, true);
  const statusCode st = target == toolTargetIptcKeywords ? amEditXMPtokens(&list, mode, v, sidecar, keepDates)
                                                         : amEditXMPpeople(&list, mode, v, sidecar, keepDates);
  memFreeDA(&list);
  return st;
}
