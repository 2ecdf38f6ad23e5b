// A plain-text edit of the inspector: one line (the single-line rows and the
// label of an annotation row) or several. Pasting converts the pasted text
// inside the control (the list fields' separators become line breaks) and
// never writes the clipboard. Tab moves the focus instead of typing; Return
// in a one-line edit types no line break.
#pragma once
#include <QTextEdit>
#include <functional>

class ispTextEdit final : public QTextEdit {
 public:
  ispTextEdit(QWidget* parent, bool singleLine);
  bool singleLine() const { return single_; }
  // The field id whose paste rule applies (0: none).
  void setFieldId(uint32_t id) { fieldId_ = id; }
  uint32_t fieldId() const { return fieldId_; }

 public:
  std::function<void()> onFocus;
  // Return or Enter in a one-line edit (unset: the key goes to the parent).
  std::function<void()> onReturn;
  // The right click's menu at the screen point (unset: the edit's own).
  std::function<void(QPoint globalPos)> onContextMenu;

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  bool single_;
  uint32_t fieldId_ = 0;
};
