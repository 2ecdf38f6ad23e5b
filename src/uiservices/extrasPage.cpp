// The Extras page of the Preferences sheet.
#include "uiservices/extrasPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/stringStores.h"
#include "prefs/optionsLabels.h"
#include "prefs/optionsSave.h"
#include "uiservices/display.h"
#include "uiservices/qtStrings.h"

namespace {

// The object name of an edit is this number plus the index of its text entry: 7900 to 7904 are the
// field names, 7905 the prefix, 7906 the next number and 7907 the suffix.
constexpr uint32_t kFirstEdit = 7900;
constexpr uint32_t kFieldNames = 5;

// The text of entry n of the copy's list; empty when missing.
QString entryOf(FDA* list, uint32_t n) {
  strBlock s = list->data ? fdaGetString(list, n, optTextEntryType) : strBlock{};
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

// Takes the digits 0 to 9 only, so a sign, a space or "x7" is refused; the length is not limited.
bool isUnsignedDecimal(const QString& t) {
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

extrasPage::extrasPage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  auto edit = [this](QWidget* owner, uint32_t n) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::number(kFirstEdit + n));
    edits_[n] = e;
    return e;
  };
  auto* fields = new QGroupBox(QStringLiteral("Names of the custom fields for catalogs:"), this);
  auto* g = new QGridLayout(fields);
  for (uint32_t n = 0; n < kFieldNames; ++n) {
    g->addWidget(new QLabel(QString::number(n + 1), fields), int(n), 0);
    g->addWidget(edit(fields, n), int(n), 1);
  }
  v->addWidget(fields);
  auto* serial = new QGroupBox(QStringLiteral("Automatic serial number for new catalogs:"), this);
  auto* s = new QGridLayout(serial);
  const char* texts[] = {"Prefix: (optional)", "Next Number:", "Suffix: (optional)"};
  for (uint32_t n = kFieldNames; n < 8; ++n) {
    s->addWidget(new QLabel(QString::fromLatin1(texts[n - kFieldNames]), serial), int(n - kFieldNames), 0);
    s->addWidget(edit(serial, n), int(n - kFieldNames), 1);
  }
  v->addWidget(serial);
  v->addStretch(1);
}

// Fills the edits from the sheet's copy, not from the live options, so that what readEdits took on
// leaving the page shows again on return.
void extrasPage::setActive() {
  for (uint32_t n = 0; n < 8; ++n) edits_[n]->setText(entryOf(&copy_->textEntries, n));
}

// Carries the edits into the copy; the live options stay untouched until apply.
void extrasPage::readEdits() {
  bool refused = false;
  for (uint32_t n = 0; n < 8; ++n) {
    const QString t = edits_[n]->text();
    const bool mayBeEmpty = n == optTextSerialPrefix || n == optTextSerialSuffix;
    if (t.isEmpty() && !mayBeEmpty) continue;
    if (n == optTextSerialCounter && !isUnsignedDecimal(t)) {
      refused = true;
      edits_[n]->setText(entryOf(&copy_->textEntries, n));
      continue;
    }
    // The comparison minds letter case, so "Status" changed to "status" counts. Without this line,
    // just leaving the page would set changed_ and make OK save.
    if (t == entryOf(&copy_->textEntries, n)) continue;
    fdaSetString(strFromQt(t), &copy_->textEntries, n, optTextEntryType, -1, 0, true);
    changed_ = true;
  }
  if (refused) dspBeep(dspSoundFailure);
}

bool extrasPage::killActive() {
  readEdits();
  return true;
}

// Reads the edits again because OK may come while this page is showing. changed_ may also stem
// from an earlier killActive, and it is cleared so that a second apply without new edits saves
// nothing.
bool extrasPage::apply() {
  readEdits();
  if (!changed_) return true;
  optReplaceTextEntries(&copy_->textEntries);
  optSave();
  changed_ = false;
  return true;
}
