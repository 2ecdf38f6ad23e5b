// The presets window ("Metadata Presets"), the presets instance of the
// tool-window frame (fixed size): the list of the metadata presets with
// "+" (1412), "-" (1413), the count label (1025) and the tools menu (211),
// and the presets editor beside it: one row per field a preset can set,
// each a label, a value control and a box that says whether the preset
// sets the field (a ticked row without a value shows its label in red),
// with "Paste" (1325), "All" (1306), "None" (1307) and "Save" (1411). A
// row's controls carry the label's string id in their object names
// ("8374" the keyword row's value, "8374.check" its box, "8374.label" its
// label). Selecting another preset, the storage commands and the close
// save a changed edit first. User-interface thread only.
#pragma once
#include <QWidget>

#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/token.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class toolWindowFrame;
struct actTarget;

// Commands of the presets menus: the context menu (210) and the tools menu
// (211, its storage items shown with Shift).
enum : uint32_t {
  xppCmdCopyName = 44002, xppCmdCopyPath = 44004, xppCmdCopyFolderPath = 44005, xppCmdCopyXmpRecord = 44017,
  xppCmdCopyMenu = 44103, xppCmdKeepOnTop = 48306, xppCmdSaveAll = 49003, xppCmdShow = 49004,
  xppCmdRefresh = 49005, xppCmdDelete = 49006, xppCmdStoreLocally = 49007, xppCmdBackup = 49008,
  xppCmdPublish = 49009,
  // The editor rows' menu.
  xppCmdDiscard = 40089, xppCmdFindEmpty = 40144, xppCmdFindNonEmpty = 40145, xppCmdPasteXmpRecord = 44018,
  xppCmdShowKeywords = 40119, xppCmdAddKeywords = 40120, xppCmdFindKeywords = 40133,
};
inline constexpr uint32_t xppContextMenuId = 210, xppToolsMenuId = 211;

// One editor row: kind 1 one-line text, 2 multi-line, 6 date, 7 rating.
struct xppEditorRow {
  uint16_t kind;
  uint32_t fieldId;
  uint32_t labelId;
  QLabel* label;
  QWidget* value;
  QCheckBox* check;
  QString baselineText;
  bool baselineCheck;
  int64_t baselineValue;
};

class presetsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit presetsPanel(toolWindowFrame* frame);
  ~presetsPanel() override;

  // The list refilled from the store (with reload the folder read again
  // first); no preset current, the editor cleared and disabled.
  void refresh(bool reload);
  void updateCountLabel();
  // A new preset in the list, selected.
  void listAdd(const Token& t);
  // Runs the command as the window's action on the row's token t.
  statusCode onCommand(uint32_t command, const Token& t);
  QMenu* toolsMenu(bool shift);
  QMenu* contextMenu(const Token& t);

  // ---- the editor
  // The row of a field, or null.
  xppEditorRow* findRow(uint32_t fieldId);
  // Fills the rows from a preset text or XMP record: -1 for an empty text.
  statusCode fillEditor(const QString& text, bool add, bool recordBaselines);
  // The ticked rows as an XMPPreset block (form 1) or an IPTC record (0);
  // an empty element for no row ticked, so that "Save" stores what it shows.
  QString editorBlock(int form) const;
  bool editorChanged() const;
  // A changed edit into the current preset's text and file: 0.
  statusCode saveCurrent();
  void clearEditor();
  void enableEditor(bool enable);
  void checkAllRows(bool check);
  // A list edit of a text row ('s' merge lines, 't' set, 'v' remove lines):
  // 0; 22002 without a row of the field, 22732 for a row that is not text.
  statusCode rowEditList(uint32_t fieldId, const QString& text, uint32_t command, bool recordBaselines);
  bool rowIsEmpty(const xppEditorRow& r) const;
  Token currentPreset() const { return current_; }
  uint32_t listId() const { return listId_; }
  // The window's commands as actions of its context (once).
  static void registerCommands();
  // The row of a value window, or null.
  xppEditorRow* rowOfWindow(const QWidget* w);
  // A text row's context menu: its own items above the edit menu (175),
  // greyed by the row's state; and the run of one of its commands.
  QMenu* rowMenu(uint32_t fieldId);
  uint8_t runRowCommand(uint32_t fieldId, uint32_t command);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void addRow(uint32_t fieldId, uint32_t labelId, uint16_t kind, int* y, int gap);
  void selectionChanged();
  void markLabel(xppEditorRow& r);
  void removeSelected();
  static presetsPanel* of(const actTarget& t);
  static uint8_t copyText(uint32_t command, const actTarget& t);
  static uint8_t keepOnTop(uint32_t command, const actTarget& t);
  static uint8_t saveAll(uint32_t command, const actTarget& t);
  static uint8_t showPresets(uint32_t command, const actTarget& t);
  static uint8_t refreshList(uint32_t command, const actTarget& t);
  static uint8_t deletePresets(uint32_t command, const actTarget& t);
  static uint8_t storeLocally(uint32_t command, const actTarget& t);
  static uint8_t copyPresets(uint32_t command, const actTarget& t);
  static xppEditorRow* rowOf(const actTarget& t);
  static QString rowSelection(const xppEditorRow& r);
  static uint8_t discard(uint32_t command, const actTarget& t);
  static uint8_t findRowValue(uint32_t command, const actTarget& t);
  static uint8_t pasteXmpRecord(uint32_t command, const actTarget& t);
  static uint8_t keywordRowCommand(uint32_t command, const actTarget& t);

  toolWindowFrame* frame_;
  uint32_t listId_ = 0;
  QPushButton* plus_;
  QPushButton* minus_;
  QLabel* count_;
  QToolButton* tools_;
  QPushButton* paste_;
  QPushButton* all_;
  QPushButton* none_;
  QPushButton* save_;
  std::vector<xppEditorRow> rows_;
  Token current_{};
  bool filling_ = false;
};

presetsPanel* xppPanel();
// Registers the presets window with the frame (pane 98770, command 40146),
// the store's window hooks and the editor rows the keywords window fills.
void xppRegisterClass();
// The find operator of a searchable row's field (attribute 9); 0 for none.
int16_t xppRowCriterion(uint32_t fieldId);
