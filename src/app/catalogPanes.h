// The main window's two panes in their least form: the catalog tree (the
// catalog folders, their catalogs and the folders inside the catalogs) and
// the item list (the contents of the tree's current token, with names,
// sizes and dates). The tree fills a node's children when it is first
// expanded; the list shows the contents of the token selected in the tree,
// which is the current token of the commands.
#pragma once
#include <QObject>
#include <QStandardItemModel>

#include "core/token.h"

class QTreeView;

// The view ids under which the window table knows the two least views.
constexpr uint32_t leastTreeViewId = 22031970;
constexpr uint32_t leastListViewId = 2231970;
class QWidget;
class QStandardItem;

class catalogPanes : public QObject {
 public:
  explicit catalogPanes(QWidget* parent);

  QTreeView* tree() const { return tree_; }
  QTreeView* list() const { return list_; }
  // The token the commands act on: the tree's selection (the root before one).
  Token currentToken() const;
  // The catalog folder a new catalog of the current token goes into: the
  // folder's own for a catalog folder, its holder's for a catalog or item,
  // else the root.
  uint32_t currentCatalogFolder() const;

  // A catalog or catalog folder came into the tree (app events 32786 and
  // 32788): its node is added under its folder when that node was filled,
  // and the list shows it when it shows that folder.
  void tokenAdded(const Token& t);
  // The database was read anew: the tree starts again from its root.
  void reset();
  // Shows the token's contents in the list.
  void showContents(const Token& t);

 private:
  QStandardItem* makeNode(const Token& t);
  void fillChildren(QStandardItem* node);
  QStandardItem* findNode(QStandardItem* under, const Token& t) const;

  QTreeView* tree_;
  QTreeView* list_;
  QStandardItemModel treeModel_;
  QStandardItemModel listModel_;
  Token listed_{};
};
