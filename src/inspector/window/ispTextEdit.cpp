/*
 * A plain-text QTextEdit that hands focus, Return and the context menu to callbacks and rewrites
 * pasted text before it goes in. Without a callback, Return in a one-line edit passes to the
 * parent and the context menu falls back to that of QTextEdit.
 */
#include "inspector/window/ispTextEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "inspector/ispEntry.h"

ispTextEdit::ispTextEdit(QWidget* parent, bool singleLine) : QTextEdit(parent), single_(singleLine) {
  setAcceptRichText(false);
  setTabChangesFocus(true);
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);
  document()->setDocumentMargin(1);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  if (single_) {
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
}

bool ispTextEdit::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void ispTextEdit::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  const std::u16string text = source->text().toStdU16String();
  QString converted = QString::fromStdU16String(ispPasteConvert(fieldId_, text));
  // Breaks are reduced to a bare \n after the conversion, so that any it puts in are covered too.
  // In a one-line edit they then become spaces: "a\r\nb" goes in as "a b", with a single space.
  converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (single_) converted.replace(QLatin1Char('\n'), QLatin1Char(' '));
  textCursor().insertText(converted);
  ensureCursorVisible();
}

void ispTextEdit::keyPressEvent(QKeyEvent* e) {
  if (single_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    if (!onReturn) {
      // An ignored key event travels on to the parent widget; QTextEdit would have typed a line
      // break.
      e->ignore();
      return;
    }
    e->accept();
    onReturn();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

void ispTextEdit::focusInEvent(QFocusEvent* e) {
  QTextEdit::focusInEvent(e);
  if (onFocus) onFocus();
}

void ispTextEdit::contextMenuEvent(QContextMenuEvent* e) {
  if (!onContextMenu) {
    QTextEdit::contextMenuEvent(e);
    return;
  }
  e->accept();
  onContextMenu(e->globalPos());
}
