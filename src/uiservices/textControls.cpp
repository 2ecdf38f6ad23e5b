/*
 * Wraps a widget in a small adapter, so that text code written against textControl can read,
 * replace and scroll it without knowing Qt. uiTextControl picks the adapter by the widget's
 * runtime type: line edits and editable combo boxes share one, the two multi-line edits share a
 * template, and the rest are served by a pair of get and set lambdas. Adapters and lambdas hold
 * bare pointers, so the widget must outlive the adapter. Texts are converted at this border in
 * both directions, by own and qtText.
 */
#include "uiservices/textControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include "uiservices/qtStrings.h"

namespace {

std::u16string own(const QString& q) { return std::u16string(qtView(q)); }

class lineEditText final : public textControl {
 public:
  explicit lineEditText(QLineEdit* e) : e_(e) {}
  std::u16string text() const override { return own(e_->text()); }
  void setText(std::u16string_view t) override { e_->setText(qtText(t)); }
  void selection(uint32_t* start, uint32_t* end) const override {
    // Asked first because QLineEdit reports -1 for the start when nothing is selected, which would
    // turn into 4294967295 here. The cursor then stands for both ends.
    if (e_->hasSelectedText()) {
      *start = uint32_t(e_->selectionStart());
      *end = uint32_t(e_->selectionEnd());
    } else {
      *start = *end = uint32_t(e_->cursorPosition());
    }
  }
  void replaceSelection(std::u16string_view t) override { e_->insert(qtText(t)); }
  void scrollToEnd() override { e_->end(false); }

 private:
  QLineEdit* e_;
};

template <class Edit>
class richEditText final : public textControl {
 public:
  explicit richEditText(Edit* e) : e_(e) {}
  std::u16string text() const override { return own(e_->toPlainText()); }
  void setText(std::u16string_view t) override { e_->setPlainText(qtText(t)); }
  void selection(uint32_t* start, uint32_t* end) const override {
    const QTextCursor c = e_->textCursor();
    *start = uint32_t(c.selectionStart());
    *end = uint32_t(c.selectionEnd());
  }
  void replaceSelection(std::u16string_view t) override {
    // textCursor gives a copy: inserting through it changes the document, but the edit's own
    // cursor takes the copy's place only through setTextCursor.
    QTextCursor c = e_->textCursor();
    c.insertText(qtText(t));
    e_->setTextCursor(c);
  }
  void scrollToEnd() override {
    QScrollBar* bar = e_->verticalScrollBar();
    bar->setValue(bar->maximum());
  }

 private:
  Edit* e_;
};

// A control without a selection: labels, buttons, a fixed combo box's
// current item, a window's title.
template <class Get, class Set>
class plainText final : public textControl {
 public:
  plainText(Get get, Set set) : get_(get), set_(set) {}
  std::u16string text() const override { return own(get_()); }
  void setText(std::u16string_view t) override { set_(qtText(t)); }
  // Both ends are the text's length, so "ab" gives 2 and 2. This agrees with replaceSelection,
  // which appends.
  void selection(uint32_t* start, uint32_t* end) const override {
    *start = *end = uint32_t(get_().size());
  }
  void replaceSelection(std::u16string_view t) override { set_(get_() + qtText(t)); }
  void scrollToEnd() override {}

 private:
  Get get_;
  Set set_;
};

template <class Get, class Set>
std::unique_ptr<textControl> plain(Get get, Set set) {
  return std::make_unique<plainText<Get, Set>>(get, set);
}

}  // namespace

std::unique_ptr<textControl> uiTextControl(QWidget* w) {
  if (!w) return nullptr;
  if (auto* e = qobject_cast<QLineEdit*>(w)) return std::make_unique<lineEditText>(e);
  if (auto* e = qobject_cast<QTextEdit*>(w)) return std::make_unique<richEditText<QTextEdit>>(e);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return std::make_unique<richEditText<QPlainTextEdit>>(e);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Treated as its line edit, an editable box has a real selection and takes texts that are not
    // in its list.
    if (c->isEditable() && c->lineEdit()) return std::make_unique<lineEditText>(c->lineEdit());
    return plain([c] { return c->currentText(); },
                 [c](const QString& t) {
                   // MatchFixedString ignores case, so "TWO" selects the item "two". A text that
                   // no item has leaves the current item as it is.
                   const int at = c->findText(t, Qt::MatchFixedString);
                   if (at >= 0) c->setCurrentIndex(at);
                 });
  }
  if (auto* l = qobject_cast<QLabel*>(w))
    return plain([l] { return l->text(); }, [l](const QString& t) { l->setText(t); });
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    return plain([b] { return b->text(); }, [b](const QString& t) { b->setText(t); });
  return plain([w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
}
