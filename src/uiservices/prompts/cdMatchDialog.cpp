/*
 * Asks the user which of several CD database matches to read and hands back its index.
 * dspInexactMatchProc builds the dialog on the user-interface thread and copies the answer out
 * before the dialog is destroyed. The constructor adds the matches in their given order, so a row
 * number in the list is also the index into list.matches.
 */
#include "uiservices/prompts/cdMatchDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t msgInexactMatch = 8282;  // "freedb returned inexact match(es) for the CD (ID:"
constexpr uint32_t msgCaption = 13932;      // "Found Inexact Match"
constexpr uint32_t msgOk = 13933;
constexpr uint32_t msgCancel = 13918;

// The length comes from the string itself, so no terminator is searched for.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QString cddbMatchLine(const cddbMatch& m) {
  return fromUtf8(m.title) + QStringLiteral("  ,   ") + fromUtf8(m.category) + QStringLiteral("  (") +
         fromUtf8(m.discId) + QStringLiteral(")");
}

cdMatchDialog::cdMatchDialog(const cddbMatchList& list, QWidget* owner) : QDialog(owner) {
  setObjectName("Dialog145");
  setWindowTitle(qtResource(msgCaption));
  auto* layout = new QVBoxLayout(this);
  // The resource text stops after "(ID:", so the space, the disc id and the bracket complete it:
  // "... (ID: 24025603)".
  auto* text = new QLabel(qtResource(msgInexactMatch) + " " + fromUtf8(list.discId) + ")", this);
  text->setObjectName("1014");
  layout->addWidget(text);
  matches_ = new QListWidget(this);
  matches_->setObjectName("1067");
  // The count is not taken on trust, since the array has a fixed size: 14 gives cddbMaxMatches
  // rows and -3 gives none.
  const int32_t n = std::clamp<int32_t>(list.count, 0, int32_t(cddbMaxMatches));
  for (int32_t i = 0; i < n; ++i) matches_->addItem(cddbMatchLine(list.matches[i]));
  layout->addWidget(matches_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qtResource(msgOk), QDialogButtonBox::AcceptRole);
  ok_->setObjectName("1");
  ok_->setEnabled(false);
  QPushButton* cancel = buttons->addButton(qtResource(msgCancel), QDialogButtonBox::RejectRole);
  cancel->setObjectName("2");
  layout->addWidget(buttons);
  // OK follows the user's choice, not the current row: the list makes its
  // first line current, unselected, when it takes the focus.
  connect(matches_, &QListWidget::itemSelectionChanged, this,
          [this] { ok_->setEnabled(!matches_->selectedItems().isEmpty()); });
  connect(matches_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // The clicked row is the answer here, whatever the selection or the state of OK.
    answer_ = matches_->row(item);
    accept();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    const QList<QListWidgetItem*> chosen = matches_->selectedItems();
    // An empty selection gives -1 even though the dialog ends as accepted.
    answer_ = chosen.isEmpty() ? -1 : matches_->row(chosen.first());
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    answer_ = -1;
    reject();
  });
}

int32_t dspInexactMatchProc(const cddbMatchList& list) {
  // Stays -1 if the dialog is never run; a dialog closed by Escape gives -1 too, as answer_ starts
  // there.
  int32_t answer = -1;
  uiRunOnUiThread([&] {
    cdMatchDialog d(list, mainWnd());
    uiUp().beep(uiSoundInformation);
    d.exec();
    answer = d.answer();
  });
  return answer;
}
