// What the vocabulary windows share besides the frame: the count label, the
// current selection that their item commands apply to, the application of
// a text to the items' tags, IPTC keywords or IPTC people, and the presets
// editor's rows that the keyword and people commands can fill (registered
// by the presets window). User-interface thread only.
#pragma once
#include <QString>

#include <cstdint>
#include <tuple>
#include <vector>

#include "core/status.h"
#include "core/token.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class stagingArea;
struct tlvSelection;

// The string-table text of the id.
QString toolText(uint32_t id);

// The count label (1258), bold.
QLabel* toolCountLabel(QWidget* parent);
// The rows below the keywords' and the people's list: "+" (1325), "-"
// (1326), the count label and the tools button (1229), then the staging
// area with the apply button (1393) beside it, added to the panel's layout.
struct toolPanelControls {
  QPushButton* plus;
  QPushButton* minus;
  QLabel* count;
  QToolButton* tools;
  stagingArea* staging;
  QToolButton* apply;
};
toolPanelControls toolAddPanelRows(QWidget* panel, QVBoxLayout* outer);
// The count in the user's number format, a blank and the word (a string
// id), with " (local)" (9081) when the list is not the shared one.
QString toolCountText(uint64_t count, uint16_t wordId, bool local);

// The current selection (the active view's): its items, how many of them
// may be edited (not read-only, when the selection holds more than catalog
// folders and catalogs), how many can carry XMP, and the first one's name.
struct toolSelection {
  std::vector<Token> items;
  uint32_t count = 0;
  uint32_t editableCount = 0;
  uint32_t xmpCount = 0;
  QString firstName;
};
toolSelection toolCurrentSelection();
// The inspector's selection, which the item commands apply to while the
// inspector pane is shown (registered by the program). Default: false, the
// active view's selection is taken.
struct toolSelectionHooks {
  bool (*inspectorSelection)(tlvSelection* out);
  static constexpr auto members() { return std::tuple{&toolSelectionHooks::inspectorSelection}; }
};
void toolSetSelectionHooks(const toolSelectionHooks* hooks);

enum toolItemTarget : uint8_t { toolTargetTags, toolTargetIptcKeywords, toolTargetIptcPeople };
// Applies the text (one entry a line) to the selection: op 0 add, 1 set,
// 2 remove. The IPTC targets need option 433 (-1 without it) and write
// into the files through the write-back (option 434 inverted: a sidecar;
// 477 keeps the dates). -1 when nothing suitable is selected; else the
// status of the last change.
statusCode toolApplyToItems(const QString& text, toolItemTarget target, uint32_t op);

// The presets editor's rows as the keyword and people commands use them.
struct toolPresetRows {
  // Whether the open editor has an enabled row of the field. Default: false.
  bool (*rowEnabled)(uint32_t fieldId);
  // Merges (op 0), sets (1) or removes (2) the text's lines in the row and
  // ticks it: 0; 22732 without such a row. Default: 22732.
  statusCode (*editRow)(uint32_t fieldId, const QString& text, uint32_t op);
  static constexpr auto members() { return std::tuple{&toolPresetRows::rowEnabled, &toolPresetRows::editRow}; }
};
void toolSetPresetRows(const toolPresetRows* rows);
bool toolPresetRowEnabled(uint32_t fieldId);
statusCode toolApplyToPresetRow(uint32_t fieldId, const QString& text, uint32_t op);
