// The window of a token list view: the details mode, a tree view without
// root decoration over the row store's model, and the large-icons and
// thumbnails modes, a list view in icon mode over the same model with the
// same selection model, in one stacked widget that shows the mode the list
// record chose. The list id is the widget's "tlvListId" property, by which
// tlvIsList finds the list from a widget. Its signals tell whoever shows the
// list what the user did with it; the owner's notices among them carry a
// record the owner answers in.
#pragma once
#include <QStackedWidget>
#include <cstdint>
#include <memory>

#include "core/token.h"
#include "prefs/optionsColumns.h"
#include "views/viewNotice.h"
#include "views/window/windowManager.h"

class QAbstractItemView;
class QStyleOptionViewItem;
class rowLookDelegate;
class QItemSelectionModel;
class QListView;
class QTreeView;
class tokenRowModel;
class dspImageListSet;
class QPixmap;

enum : uint32_t {
  tlvModeLargeIcons = 1,
  tlvModeDetails = 2,
  tlvModeThumbnails = 4,
};

class tokenListWidget : public QStackedWidget, public wmView {
  Q_OBJECT
 public:
  static constexpr const char* listIdProperty = "tlvListId";

  tokenListWidget(uint32_t listId, tokenRowModel* model, bool singleSelection, QWidget* parent);

  QTreeView* details() const { return details_; }
  QListView* icons() const { return icons_; }
  QItemSelectionModel* selection() const;
  // The view of the mode: 2 details, 1 large icons (32 pixels), 4
  // thumbnails (the thumbnail size, with the items' previews).
  void showMode(uint32_t viewMode);
  ~tokenListWidget() override;
  QAbstractItemView* current() const;
  // The pictures made anew: the set reloaded, every row's picture asked
  // again when it is next painted.
  void resetPictures();
  // Sizes and orders the header sections as the column entries say.
  void applyColumns(const std::vector<columnEntry>& columns);
  // Selected rows may be dragged out (as the model's files), copied.
  void allowFileDrags();
  // The row shown as the drop target (-1 none).
  void setDropRow(int row);
  int dropRow() const { return dropRow_; }
  // What a row's cell is painted with in the mode shown: the model's
  // texts, the row's picture in the first column (made once per row and
  // kept as the row's picture index), its label colour as background with
  // white text on a dark colour.
  QStyleOptionViewItem cellLook(const QModelIndex& index) const;

  // What the window table asks of the list (tokenListView.cpp): its end,
  // showing, placing, its selection summary, a row added or selected, a row
  // let go.
  statusCode closeView() override;
  statusCode showView(bool shown) override;
  statusCode moveView(const QRect& rect) override;
  statusCode selectionOf(tlvSelection* out) override;
  statusCode addToken(const Token& parent, const Token& token, bool select) override;
  statusCode selectToken(const Token& token) override;
  statusCode removeToken(const Token& token) override;

 signals:
  // The selected rows changed.
  void selectionChanged();
  // A row was opened (double click or Return).
  void tokenActivated(const Token& t);
  // The context menu is wanted at a point of the widget.
  void menuRequested(const QPoint& at);
  // Rows came, went or were ordered anew.
  void contentsChanged();

  // The owner's notices (views/viewNotice.h): the selection summary once a
  // burst of changes (answer 1: the owner took it, the inspector is not
  // told), a row to open, the context menu wanted and its choice.
  void selectionNotice(viewNotice& n);
  void openWanted(const viewNotice& n);
  void menuWanted(viewNotice& n);
  void menuChosen(viewNotice& n);
  // Dragging and dropping (tokenListDrag.h): a drag begins (copyFlag 1
  // out: the drag copies only), something dragged over a row or the empty
  // space (answer 1 may drop there; dropTarget and copyFlag out), the drop.
  void dragStarting(viewNotice& n);
  void dropTested(viewNotice& n);
  void dropped(viewNotice& n);

  // A view of the list wants to drag its selected rows.
  void dragWanted();

 private:
  friend class rowLookDelegate;
  // The picture of a row in the mode shown: an index of the list's set,
  // made once per row (previews in the thumbnail mode).
  QPixmap rowPicture(const Token& t, int32_t& picture);

  uint32_t listId_;
  int dropRow_ = -1;
  QTreeView* details_;
  QListView* icons_;
  tokenRowModel* model_;
  uint32_t mode_ = tlvModeDetails;
  std::unique_ptr<dspImageListSet> set_;
  rowLookDelegate* look_;
};
