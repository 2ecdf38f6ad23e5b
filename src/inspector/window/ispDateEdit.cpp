#include "inspector/window/ispDateEdit.h"

#include <QHBoxLayout>

ispDateEdit::ispDateEdit(QWidget* parent) : QWidget(parent), check_(new QCheckBox(this)), edit_(new QDateEdit(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(check_);
  row->addWidget(edit_, 1);
  QFont f = font();
  f.setPixelSize(13);
  edit_->setFont(f);
  edit_->setMinimumDate(QDate(1960, 1, 1));
  edit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit_->setCalendarPopup(true);
  check_->setObjectName(QStringLiteral("noDate"));
  connect(check_, &QCheckBox::toggled, this, [this](bool on) {
    edit_->setEnabled(on);
    if (onDateState) onDateState(on);
  });
  edit_->setEnabled(false);
}

void ispDateEdit::setDate(bool has, const QDate& d) {
  const QSignalBlocker block(check_);
  check_->setChecked(has);
  edit_->setEnabled(has);
  edit_->setDate(has && d.isValid() ? d : QDate(1960, 1, 1));
}
