#include "views/token/tokenListWidget.h"

#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <numeric>

#include "views/token/models/tokenRowModel.h"

tokenListWidget::tokenListWidget(uint32_t listId, tokenRowModel* model, bool singleSelection, QWidget* parent)
    : QStackedWidget(parent), details_(new QTreeView(this)), icons_(new QListView(this)) {
  setObjectName("hlvTokenListView");
  setProperty(listIdProperty, listId);
  const auto mode = singleSelection ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;

  details_->setObjectName("tlvDetails");
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true);
  details_->setItemsExpandable(false);
  details_->setAllColumnsShowFocus(true);
  details_->setSelectionBehavior(QAbstractItemView::SelectRows);
  details_->setSelectionMode(mode);
  details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  details_->header()->setSectionsMovable(true);
  details_->header()->setStretchLastSection(false);
  details_->setModel(model);

  icons_->setObjectName("tlvIcons");
  icons_->setViewMode(QListView::IconMode);
  icons_->setUniformItemSizes(true);
  icons_->setLayoutMode(QListView::Batched);
  icons_->setBatchSize(500);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setMovement(QListView::Static);
  icons_->setSelectionMode(mode);
  icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  icons_->setModel(model);
  // One selection for both modes: the icon view takes the details view's.
  QItemSelectionModel* own = icons_->selectionModel();
  icons_->setSelectionModel(details_->selectionModel());
  delete own;

  addWidget(details_);
  addWidget(icons_);
}

void tokenListWidget::allowFileDrags() {
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
    v->setDragEnabled(true);
    v->setDefaultDropAction(Qt::CopyAction);
  }
}

QItemSelectionModel* tokenListWidget::selection() const { return details_->selectionModel(); }

void tokenListWidget::showMode(uint32_t viewMode) {
  // The icon modes draw the rows' pictures; until the list has its pictures
  // every mode is shown as details (the list keeps the mode it was given).
  (void)viewMode;
  setCurrentWidget(details_);
}

QAbstractItemView* tokenListWidget::current() const {
  return currentWidget() == details_ ? static_cast<QAbstractItemView*>(details_) : icons_;
}

void tokenListWidget::applyColumns(const std::vector<columnEntry>& columns) {
  QHeaderView* h = details_->header();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].width) h->resizeSection(static_cast<int>(i), columns[i].width);
  // The entries' positions give the visual order.
  std::vector<size_t> order(columns.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return columns[a].position < columns[b].position; });
  for (size_t visual = 0; visual < order.size(); ++visual) {
    const int from = h->visualIndex(static_cast<int>(order[visual]));
    if (from != static_cast<int>(visual)) h->moveSection(from, static_cast<int>(visual));
  }
}
