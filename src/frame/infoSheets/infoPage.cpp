/*
 * Lays out the grid the info pages share: the icon in column 0, labels right-aligned in column 1
 * and values across columns 2 and 3, with column 2 taking the spare width.
 */
#include "frame/infoSheets/infoPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

infoPage::infoPage(const QIcon& icon, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 12);
  grid_ = new QGridLayout;
  grid_->setColumnStretch(2, 1);
  grid_->setColumnMinimumWidth(0, 40);
  auto* pic = new QLabel(this);
  pic->setObjectName("icon");
  pic->setPixmap(icon.pixmap(32, 32));
  pic->setFixedSize(32, 32);
  grid_->addWidget(pic, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  outer->addLayout(grid_);
  outer->addStretch(1);
}

QLineEdit* infoPage::addHeader(int32_t id) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::number(id));
  grid_->addWidget(e, 0, 1, 1, 3);
  return e;
}

// The icon already occupies row 0, so a fresh page has a row count of 1 and the first addRow lands
// in row 1, below the header's row, whether or not addHeader was called.
int infoPage::nextRow() const { return grid_->rowCount(); }

QLabel* infoPage::addRow(const QString& label, int32_t valueId, int32_t labelId) {
  const int row = nextRow();
  auto* l = new QLabel(label, this);
  if (labelId) l->setObjectName("label" + QString::number(labelId));
  auto* v = new QLabel(this);
  if (valueId) v->setObjectName(QString::number(valueId));
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid_->addWidget(l, row, 1, Qt::AlignRight);
  grid_->addWidget(v, row, 2, 1, 2);
  return v;
}
