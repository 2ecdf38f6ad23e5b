/*
 * Runs a modal dialog whose tabs build their pages on demand. makers_, pages_ and the tab widget
 * share one index: addPage grows all three, and showPage calls the maker where pages_ still holds
 * null. Tab changes and run both lead to showPage; accept and reject then walk the pages made so
 * far.
 */
#include "frame/infoSheets/infoSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "frame/infoSheets/infoPage.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/messageTexts.h"

infoSheet::infoSheet(const QString& name, QWidget* parent) : QDialog(parent) {
  setObjectName("infoSheet");
  setWindowTitle("Info: " + name);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tabs");
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("1");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("2");
  connect(buttons, &QDialogButtonBox::accepted, this, &infoSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &infoSheet::reject);
  layout->addWidget(buttons);
  connect(tabs_, &QTabWidget::currentChanged, this, &infoSheet::showPage);
  resize(440, 480);
}

void infoSheet::addPage(const QString& title, pageMaker make) {
  // Both lists grow before addTab: the first tab of an empty QTabWidget becomes current and emits
  // currentChanged, so showPage(0) already runs inside addTab and needs the maker and the holder's
  // layout.
  makers_.push_back(std::move(make));
  pages_.push_back(nullptr);
  // A place holder until the page is first shown.
  auto* holder = new QWidget;
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, 0);
  tabs_->addTab(holder, title);
}

infoPage* infoSheet::page(int index) const {
  return index >= 0 && size_t(index) < pages_.size() ? pages_[size_t(index)] : nullptr;
}

void infoSheet::showPage(int index) {
  if (index == shown_ || index < 0 || size_t(index) >= pages_.size()) return;
  if (infoPage* old = page(shown_)) old->leave();
  shown_ = index;
  if (!pages_[size_t(index)]) {
    infoPage* p = makers_[size_t(index)]();
    pages_[size_t(index)] = p;
    tabs_->widget(index)->layout()->addWidget(p);
    p->show();
  }
  pages_[size_t(index)]->fill();
}

int infoSheet::run() {
  if (tabs_->count() == 0) return -1;
  showPage(0);
  return exec();
}

void infoSheet::accept() {
  // Earlier pages were left when the tab changed; the shown one has to keep its texts now, before
  // apply.
  if (infoPage* p = page(shown_)) p->leave();
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (!pages_[i]) continue;
    const statusCode st = pages_[i]->apply();
    if (st == stOk) continue;
    // The could-not-save message with the refusal's status (22100 a name taken,
    // 22102 no write access).
    dspErrCouldNotSaveMsg(dspMsgCouldNotSave, false, int16_t(st), nullptr);
    // If page i is already current, no signal comes and its controls stay as they are; otherwise
    // showPage leaves the old page and fills this one.
    tabs_->setCurrentIndex(int(i));
    return;
  }
  QDialog::accept();
}

void infoSheet::reject() {
  for (infoPage* p : pages_)
    if (p) p->cancel();
  QDialog::reject();
}
