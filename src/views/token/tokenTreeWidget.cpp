/*
 * Turns what happens in the tree's selection model, node model and mouse handling into the
 * widget's signals. followModel connects to the models in place when it is called, and the two
 * mouse handlers share pressedCurrent_ to recognise a click on the node that was already current.
 */
#include "views/token/tokenTreeWidget.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

#include "views/token/models/tokenNodeModel.h"
#include "views/token/tokenTreeView.h"

tokenTreeWidget::tokenTreeWidget(uint32_t viewId, QWidget* parent) : QTreeView(parent), viewId_(viewId) {
  connect(this, &QWidget::customContextMenuRequested, this, &tokenTreeWidget::menuRequested);
}

void tokenTreeWidget::followModel() {
  auto* nodes = dynamic_cast<tokenNodeModel*>(model());
  if (!nodes) return;
  // setModel gives the view a new selection model, so a connection made before it would listen to
  // the wrong one.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this, nodes](const QModelIndex& current) {
    emit selectionChanged(nodes->nodeToken(nodes->nodeOfIndex(current)));
  });
  connect(this, &QAbstractItemView::doubleClicked, this, [this, nodes](const QModelIndex& index) {
    const Token t = nodes->nodeToken(nodes->nodeOfIndex(index));
    if (t.kind) emit tokenActivated(t);
  });
  connect(nodes, &QAbstractItemModel::rowsInserted, this, &tokenTreeWidget::contentsChanged);
  connect(nodes, &QAbstractItemModel::rowsRemoved, this, &tokenTreeWidget::contentsChanged);
  connect(nodes, &QAbstractItemModel::modelReset, this, &tokenTreeWidget::contentsChanged);
  connect(nodes, &QAbstractItemModel::layoutChanged, this, &tokenTreeWidget::contentsChanged);
}

void tokenTreeWidget::startDrag(Qt::DropActions) { ttvDnD(viewId_); }

void tokenTreeWidget::mousePressEvent(QMouseEvent* e) {
  const QModelIndex at = indexAt(e->position().toPoint());
  // Compared before the base class handles the press, since that can make the pressed node
  // current; afterwards a first click would look like a repeat.
  pressedCurrent_ = e->button() == Qt::LeftButton && at.isValid() && at == currentIndex() ? at : QModelIndex();
  QTreeView::mousePressEvent(e);
}

void tokenTreeWidget::mouseReleaseEvent(QMouseEvent* e) {
  QTreeView::mouseReleaseEvent(e);
  const QPoint at = e->position().toPoint();
  const bool again = pressedCurrent_.isValid() && indexAt(at) == QModelIndex(pressedCurrent_);
  pressedCurrent_ = QModelIndex();
  if (again) emit currentClicked(at);
}
