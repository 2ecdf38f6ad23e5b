#include "views/token/tokenTreeWidget.h"

#include <QItemSelectionModel>

#include "views/token/models/tokenNodeModel.h"

tokenTreeWidget::tokenTreeWidget(uint32_t viewId, QWidget* parent) : QTreeView(parent), viewId_(viewId) {
  connect(this, &QWidget::customContextMenuRequested, this, &tokenTreeWidget::menuRequested);
}

void tokenTreeWidget::followModel() {
  auto* nodes = dynamic_cast<tokenNodeModel*>(model());
  if (!nodes) return;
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
