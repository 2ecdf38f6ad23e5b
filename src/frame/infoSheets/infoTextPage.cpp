/*
 * Shows one text through the callbacks of its source and carries an unsaved edit across page
 * changes. fill loads the pending text if there is one, else the stored text; leave saves the edit
 * as pending; apply stores it if it differs, and cancel drops it.
 */
#include "frame/infoSheets/infoTextPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

infoTextPage::infoTextPage(const QIcon& icon, infoTextSource source, QWidget* parent)
    : infoPage(icon, parent), src_(std::move(source)) {
  if (src_.header) {
    header_ = addHeader(src_.headerId);
    header_->setReadOnly(true);
  }
  const int row = nextRow();
  if (!src_.label.isEmpty()) {
    auto* l = new QLabel(src_.label, this);
    l->setObjectName(QString::number(src_.labelId));
    grid()->addWidget(l, row, 1, 1, 3);
  }
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QString::number(src_.editId));
  edit_->setMinimumHeight(260);
  grid()->addWidget(edit_, row + 1, 0, 1, 4);
}

namespace {
// The edit's line breaks: a stored CR LF or CR counts as one break.
QString plain(QString s) {
  // CR LF goes first: "a\r\nb" becomes "a\nb", while replacing the lone CR first would leave two
  // breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar(u'\r'), QChar(u'\n'));
  return s;
}
}  // namespace

void infoTextPage::fill() {
  if (header_) header_->setText(src_.header());
  const bool writable = src_.writable && src_.writable();
  edit_->setReadOnly(!writable);
  // The flag decides, not the text, so an edit that was emptied on purpose comes back empty.
  if (src_.pending && src_.pendingSet && *src_.pendingSet)
    edit_->setPlainText(*src_.pending);
  else
    edit_->setPlainText(plain(src_.stored ? src_.stored() : QString()));
  if (!writable) edit_->moveCursor(QTextCursor::Start);
}

void infoTextPage::leave() {
  if (!src_.pending || !src_.pendingSet || edit_->isReadOnly()) return;
  *src_.pending = edit_->toPlainText();
  *src_.pendingSet = true;
}

statusCode infoTextPage::apply() {
  if (!src_.store || edit_->isReadOnly()) return stOk;
  const QString text = edit_->toPlainText();
  // Both sides use plain line breaks, so stored CR LF alone does not count as a change.
  if (text == plain(src_.stored ? src_.stored() : QString())) return stOk;
  return src_.store(text);
}

void infoTextPage::cancel() {
  if (src_.pending) src_.pending->clear();
  if (src_.pendingSet) *src_.pendingSet = false;
}
