/*
 * Shows the inexact matches of a CD lookup in a list and hands the picked row back to the thread
 * that asked. qtChooseCddbMatch builds and runs the dialog on the user-interface thread and reads
 * the answer after exec returns. The handlers set answer_ before they end the dialog, and it
 * starts at -1, so closing the window in another way also counts as no choice.
 */
#include "uiservices/cddbMatchDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t msgInexactMatch = 8282;  // "freedb returned inexact match(es) for the CD (ID:"

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QString cddbMatchLine(const cddbMatch& m) {
  return fromUtf8(m.title) + QStringLiteral("  ,   ") + fromUtf8(m.category) + QStringLiteral("  (") +
         fromUtf8(m.discId) + QStringLiteral(")");
}

cddbMatchDialog::cddbMatchDialog(const cddbMatchList& list, QWidget* owner) : QDialog(owner) {
  setObjectName("cddbMatch");
  setWindowTitle(QStringLiteral("Found Inexact Match"));
  auto* layout = new QVBoxLayout(this);
  // The resource text stops after "(ID:", so the space, the disc id and the closing bracket are
  // added here.
  auto* text = new QLabel(qtResource(msgInexactMatch) + " " + fromUtf8(list.discId) + ")", this);
  text->setObjectName("text");
  layout->addWidget(text);
  matches_ = new QListWidget(this);
  matches_->setObjectName("matches");
  // Bounded by the count and by cddbMaxMatches, so a larger count reads no further. Lines are
  // added in array order and not sorted, so a row number is also the index into list.matches.
  for (int32_t i = 0; i < list.count && i < int32_t(cddbMaxMatches); ++i) matches_->addItem(cddbMatchLine(list.matches[i]));
  layout->addWidget(matches_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  ok_->setObjectName("ok");
  ok_->setEnabled(false);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("cancel");
  layout->addWidget(buttons);
  // Qt reports row -1 when no line is current, which disables OK again.
  connect(matches_, &QListWidget::currentRowChanged, this, [this](int row) { ok_->setEnabled(row >= 0); });
  connect(matches_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    answer_ = matches_->row(item);
    accept();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    answer_ = matches_->currentRow();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    answer_ = -1;
    reject();
  });
}

int32_t qtChooseCddbMatch(const cddbMatchList& list) {
  int32_t answer = -1;
  // The lambda uses list and answer by reference, so the call must not return before the lambda
  // has finished.
  uiRunOnUiThread([&] {
    cddbMatchDialog d(list, mainWnd());
    uiUp().beep(uiSoundInformation);
    d.exec();
    answer = d.answer();
  });
  return answer;
}
