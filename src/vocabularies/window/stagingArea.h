// The staging area of the keywords and people windows: a multi-line box in
// which a list of entries, one a line, is composed and then applied with
// one button. Its cue text is a placeholder, never content. Ctrl+V and
// Shift+Insert paste a list converted to lines ("a; b, c" becomes three
// lines a, b and c) when the clipboard text holds ';' or ','; otherwise
// the box pastes as usual. Its context menu (175) offers "Paste plain text"
// beside the edit commands. User-interface thread only.
#pragma once
#include <QPlainTextEdit>

#include <cstdint>

class stagingArea : public QPlainTextEdit {
  Q_OBJECT
 public:
  stagingArea(uint16_t placeholderId, QWidget* parent);

  // The converting paste (44104) or the plain one (44105) of the clipboard
  // text over the whole content: 0, or -1 when nothing was pasted (an
  // empty clipboard; for 44104 a text without ';' or ',').
  int32_t pasteList(uint32_t command);
  // The whole text as the apply button takes it: the lines without the
  // empty ones at the end; empty for an untouched area.
  QString entries() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
};

// The clipboard text converted to lines: "; ", ";", ", " and "," (in this
// order) become line breaks.
QString stagingListOf(QString text);
