// The window of a token tree view: a tree over the tree's node model whose
// signals tell whoever shows it what the user did with its nodes; the
// owner's notices among them carry a record the owner answers in
// (views/viewNotice.h). The tree's view id is its
// "ttvViewId" property.
#pragma once
#include <QPersistentModelIndex>
#include <QTreeView>

#include "core/token.h"
#include "views/viewNotice.h"
#include "views/window/windowManager.h"

class tokenTreeWidget final : public QTreeView, public wmView {
  Q_OBJECT
 public:
  tokenTreeWidget(uint32_t viewId, QWidget* parent);
  // Connects the signals to the model of the nodes (after setModel).
  void followModel();

  // What the window table asks of the tree (tokenTreeView.cpp): its end,
  // showing, placing, its selected token, a node added under its parent's
  // node, selected, let go, or made to drop its children; the expanded
  // state its catalog folders keep.
  statusCode closeView() override;
  statusCode showView(bool shown) override;
  statusCode moveView(const QRect& rect) override;
  statusCode selectionOf(tlvSelection* out) override;
  Token selectedToken() override;
  statusCode addToken(const Token& parent, const Token& token, bool select) override;
  statusCode selectToken(const Token& token) override;
  statusCode dropChildren(const Token& token) override;
  statusCode removeToken(const Token& token) override;
  // Stores the catalog folders' expanded state (ttvStoreExpansion).
  statusCode rememberExpanded() override;

 signals:
  // The current node changed: its token.
  void selectionChanged(const Token& current);
  // A node was opened (double click).
  void tokenActivated(const Token& t);
  // The context menu is wanted at a point of the viewport.
  void menuRequested(const QPoint& at);
  // Nodes came, went or were ordered anew.
  void contentsChanged();
  // The user's check marks changed: the checked nodes of the counted kind
  // (-1 without nodes).
  void checkedCount(int64_t count);
  // A left click pressed and let go on the node that was already the
  // current one (the point in the viewport).
  void currentClicked(const QPoint& at);

  // The owner's notices (views/viewNotice.h): the new selection, a node to
  // open, its children wanted, the context menu wanted and its choice,
  // something dragged over a node and let go there.
  void selectionNotice(const viewNotice& n);
  void openWanted(const viewNotice& n);
  void childrenWanted(viewNotice& n);
  void menuWanted(viewNotice& n);
  void menuChosen(viewNotice& n);
  void dropTested(viewNotice& n);
  void dropped(viewNotice& n);

 protected:
  // The nodes' drag is the tree's own (ttvDnD).
  void startDrag(Qt::DropActions) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  uint32_t viewId_;
  QPersistentModelIndex pressedCurrent_;  // the current node the button went down on
};
