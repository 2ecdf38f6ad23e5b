#include "views/token/tokenListWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QBrush>
#include <QIcon>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <numeric>

#include "frame/imageListSet.h"
#include "frame/tokenIcons.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"

namespace {

// Beyond this many added pictures the set is made anew (the rows then ask
// again for the pictures they show).
constexpr int32_t kPicturesKept = 600;

}  // namespace

// Paints the rows of both modes from the model's roles: the picture of the
// first column from the row's picture index, the colour label as the
// background.
class rowLookDelegate final : public QStyledItemDelegate {
 public:
  explicit rowLookDelegate(tokenListWidget* list) : QStyledItemDelegate(list), list_(list) {}
  QStyleOptionViewItem lookOf(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    option.initFrom(list_->current());
    option.decorationSize = list_->current()->iconSize();
    initStyleOption(&option, index);
    return option;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant colour = index.data(tokenRowModel::labelColourRole);
    if (colour.isValid()) {
      const QVariant background = tlvLabelLook(colour.toUInt(), Qt::BackgroundRole);
      const QVariant text = tlvLabelLook(colour.toUInt(), Qt::ForegroundRole);
      option->backgroundBrush = background.value<QBrush>();
      if (text.isValid()) option->palette.setBrush(QPalette::Text, text.value<QBrush>());
    }
    // The drop target's row shows as selected while something is dragged over it.
    if (index.row() == list_->dropRow_) option->state |= QStyle::State_Selected;
    if (index.column() != 0) return;
    const int32_t cached = index.data(tokenRowModel::pictureRole).toInt();
    int32_t picture = cached;
    const QPixmap pixmap = list_->rowPicture(list_->model_->tokenAt(index.row(), Token{}), picture);
    if (picture != cached) list_->model_->setData(index, picture, tokenRowModel::pictureRole);
    if (pixmap.isNull()) return;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon(pixmap);
    option->decorationSize = pixmap.deviceIndependentSize().toSize();
  }

 private:
  tokenListWidget* list_;
};

// Type-ahead in both modes: the typed letters (those typed within the
// keyboard interval of each other) find the first row from the current one
// whose name starts with them, wrapping to the first row; the row found
// becomes the selection as a click would make it.
template <class View>
class typeAheadView final : public View {
 public:
  typeAheadView(tokenRowModel* rows, QWidget* parent) : View(parent), rows_(rows) {}
  void keyboardSearch(const QString& search) override {
    if (search.isEmpty()) return;
    if (!typing_.isValid() || typing_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
    typing_.start();
    typed_ += search;
    const int64_t row = rows_->findTyped(std::max(0, this->currentIndex().row()), typed_);
    if (row < 0) return;
    const QModelIndex index = rows_->index(static_cast<int>(row), 0);
    this->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    this->scrollTo(index);
  }
  // The rows' drag is the list's own (tlvDnD).
  void startDrag(Qt::DropActions) override {
    if (auto* list = qobject_cast<tokenListWidget*>(this->parentWidget())) emit list->dragWanted();
  }

 private:
  tokenRowModel* rows_;
  QString typed_;
  QElapsedTimer typing_;
};

tokenListWidget::tokenListWidget(uint32_t listId, tokenRowModel* model, bool singleSelection, QWidget* parent)
    : QStackedWidget(parent),
      listId_(listId),
      details_(new typeAheadView<QTreeView>(model, this)),
      icons_(new typeAheadView<QListView>(model, this)),
      model_(model),
      set_(std::make_unique<dspImageListSet>()),
      look_(new rowLookDelegate(this)) {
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
  details_->setItemDelegate(look_);

  icons_->setObjectName("tlvIcons");
  icons_->setViewMode(QListView::IconMode);
  icons_->setUniformItemSizes(true);
  icons_->setLayoutMode(QListView::Batched);
  icons_->setBatchSize(500);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setMovement(QListView::Static);
  icons_->setSelectionMode(mode);
  // Whole rows, as in the details mode: the list's selection is its rows.
  icons_->setSelectionBehavior(QAbstractItemView::SelectRows);
  icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  icons_->setModel(model);
  icons_->setItemDelegate(look_);
  // One selection for both modes: the icon view takes the details view's.
  QItemSelectionModel* own = icons_->selectionModel();
  icons_->setSelectionModel(details_->selectionModel());
  delete own;

  addWidget(details_);
  addWidget(icons_);
  dspLoadImageList(set_.get());
  connect(details_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &tokenListWidget::selectionChanged);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)})
    connect(v, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
      if (index.isValid()) emit tokenActivated(model_->tokenAt(index.row(), Token{}));
    });
  connect(model, &QAbstractItemModel::rowsInserted, this, &tokenListWidget::contentsChanged);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &tokenListWidget::contentsChanged);
  connect(model, &QAbstractItemModel::modelReset, this, &tokenListWidget::contentsChanged);
  connect(model, &QAbstractItemModel::layoutChanged, this, &tokenListWidget::contentsChanged);
}

tokenListWidget::~tokenListWidget() = default;

QStyleOptionViewItem tokenListWidget::cellLook(const QModelIndex& index) const { return look_->lookOf(index); }

QPixmap tokenListWidget::rowPicture(const Token& t, int32_t& picture) {
  if (set_->count() == 0) return {};
  const bool thumbnails = mode_ == tlvModeThumbnails;
  if (picture < 0) {
    if (set_->count() - iconFixedImages > kPicturesKept) {
      dspLoadImageList(set_.get());
      model_->clearPictures();
    }
    picture = dspTokenIconIndex(t, set_.get(), thumbnails, false, set_->bigSize);
  }
  return set_->picture(picture, thumbnails ? set_->bigSize : mode_ == tlvModeLargeIcons ? 32 : 16);
}

void tokenListWidget::allowFileDrags() {
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
    v->setDragEnabled(true);
    v->setDefaultDropAction(Qt::CopyAction);
  }
}

void tokenListWidget::setDropRow(int row) {
  if (row == dropRow_) return;
  dropRow_ = row;
  current()->viewport()->update();
}

QItemSelectionModel* tokenListWidget::selection() const { return details_->selectionModel(); }

void tokenListWidget::resetPictures() {
  dspLoadImageList(set_.get());
  model_->clearPictures();
  current()->viewport()->update();
}

void tokenListWidget::showMode(uint32_t viewMode) {
  const uint32_t before = mode_;
  mode_ = viewMode == tlvModeLargeIcons || viewMode == tlvModeThumbnails ? viewMode : tlvModeDetails;
  // Previews come only in the thumbnail mode: a change in or out of it asks
  // the rows again.
  if ((before == tlvModeThumbnails) != (mode_ == tlvModeThumbnails)) model_->clearPictures();
  if (mode_ == tlvModeDetails) {
    details_->setIconSize(QSize(16, 16));
    setCurrentWidget(details_);
    return;
  }
  const int side = mode_ == tlvModeThumbnails ? set_->bigSize : 32;
  icons_->setIconSize(QSize(side, side));
  icons_->setGridSize(QSize(std::max(side + 24, 96), side + 40));
  icons_->setWordWrap(true);
  setCurrentWidget(icons_);
  icons_->doItemsLayout();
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
