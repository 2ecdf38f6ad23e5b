/*
 * Drives a lazily filled tree of catalog folders, catalogs and item folders beside a list with the
 * contents of one container. Each node keeps its token as raw bytes in an item role, and that
 * token is what later database queries start from. Expanding a node reads its child folders once;
 * changing the tree's current node refills the list. The container last listed is remembered in
 * listed_, so that an added token refreshes the list only when it belongs there.
 */
#include "app/catalogPanes.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include <cstring>

#include "core/memoryEngine.h"
#include "database/dbFieldIds.h"
#include "database/dbItemTree.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr int kTokenRole = Qt::UserRole + 1;
constexpr int kFilledRole = Qt::UserRole + 2;

// The size check in tokenOf makes a null item, or one without a stored token such as the
// placeholder child, read as a zeroed token.
QByteArray tokenBytes(const Token& t) { return QByteArray(reinterpret_cast<const char*>(&t), sizeof t); }
Token tokenOf(const QStandardItem* item) {
  Token t{};
  const QByteArray b = item ? item->data(kTokenRole).toByteArray() : QByteArray();
  if (b.size() == int(sizeof t)) std::memcpy(&t, b.constData(), sizeof t);
  return t;
}
// The same node: kind and the three ids (a folder token's fourth id, its
// parent, is not always filled in).
bool same(const Token& a, const Token& b) { return a.kind == b.kind && a.id1 == b.id1 && a.id2 == b.id2 && a.id3 == b.id3; }

QString fieldText(const Token& t, uint32_t field) {
  strBlock s = dbTokenText(t, field, 0, -1);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

bool isContainer(const Token& t) {
  if (t.kind == tokenKindCatFolder || t.kind == tokenKindCatalog) return true;
  return t.kind == tokenKindItem && dbTokenIsFolder(t, kindIdFolder);
}

// The tokens below a container: for the tree only the folders, for the list
// everything.
DA childTokens(const Token& t, bool foldersOnly) {
  // The caller owns the returned array and must release it with memFreeDA; a token of another kind
  // gives an empty one.
  DA out{};
  if (t.kind == tokenKindCatFolder) {
    dbListFolderTokens(t.id1, &out, false);
  } else if (t.kind == tokenKindCatalog) {
    dbListItemChildren(t.id2, 0, &out, foldersOnly ? childrenFolders : childrenAll);
  } else if (t.kind == tokenKindItem) {
    dbListItemChildren(t.id2, t.id3, &out, foldersOnly ? childrenFolders : childrenAll);
  }
  return out;
}

template <class F>
void eachToken(const DA& list, F f) {
  const uint64_t n = memCountDA(&list);
  for (uint64_t i = 0; i < n; ++i) {
    Token t{};
    std::memcpy(&t, memAtDA(&list, i), sizeof t);
    f(t);
  }
}

}  // namespace

catalogPanes::catalogPanes(QWidget* parent) : QObject(parent), tree_(new QTreeView(parent)), list_(new QTreeView(parent)) {
  tree_->setObjectName(QStringLiteral("catalogTree"));
  tree_->setHeaderHidden(true);
  tree_->setModel(&treeModel_);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setObjectName(QStringLiteral("itemList"));
  list_->setRootIsDecorated(false);
  list_->setModel(&listModel_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listModel_.setHorizontalHeaderLabels({tr("Name"), tr("Size"), tr("Modified")});
  list_->header()->setStretchLastSection(true);
  list_->header()->resizeSection(0, 320);

  connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    fillChildren(treeModel_.itemFromIndex(index));
  });
  // Must follow setModel, because the view gets a new selection model with each model set.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    showContents(tokenOf(treeModel_.itemFromIndex(index)));
  });
  connect(list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    // Only the first column carries the token, so a double click on the size or date has to go
    // back to it.
    const Token t = tokenOf(listModel_.itemFromIndex(index.siblingAtColumn(0)));
    if (isContainer(t)) showContents(t);
  });
  reset();
}

QStandardItem* catalogPanes::makeNode(const Token& t) {
  auto* node = new QStandardItem(fieldText(t, fieldName));
  node->setData(tokenBytes(t), kTokenRole);
  node->setData(false, kFilledRole);
  // A placeholder child gives the node its expander until it is filled.
  if (isContainer(t)) node->appendRow(new QStandardItem());
  return node;
}

void catalogPanes::reset() {
  treeModel_.clear();
  // Removing rows keeps the column headers, which clear() would drop as well.
  listModel_.removeRows(0, listModel_.rowCount());
  listed_ = Token{};
  QStandardItem* root = makeNode(tokenCatFolder(0));
  treeModel_.appendRow(root);
}

void catalogPanes::fillChildren(QStandardItem* node) {
  // A filled node is not read again on later expansions; tokenAdded appends to it instead.
  if (!node || node->data(kFilledRole).toBool()) return;
  node->setData(true, kFilledRole);
  // Takes out the placeholder, so a container without child folders loses its expander here.
  node->removeRows(0, node->rowCount());
  DA children = childTokens(tokenOf(node), true);
  eachToken(children, [&](const Token& t) {
    if (t.kind == tokenKindCatFolder || t.kind == tokenKindCatalog || dbTokenIsFolder(t, kindIdFolder))
      node->appendRow(makeNode(t));
  });
  memFreeDA(&children);
}

void catalogPanes::showContents(const Token& t) {
  listModel_.removeRows(0, listModel_.rowCount());
  // Set before the container test, so listed_ also follows a token that leaves the list empty.
  listed_ = t;
  if (!isContainer(t)) return;
  DA children = childTokens(t, false);
  eachToken(children, [&](const Token& c) {
    auto* name = new QStandardItem(fieldText(c, fieldName));
    name->setData(tokenBytes(c), kTokenRole);
    const uint32_t sizeField = c.kind == tokenKindCatalog ? fieldCatFileSize : 106;
    auto* size = new QStandardItem(fieldText(c, sizeField));
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* modified = new QStandardItem(fieldText(c, fieldModified));
    listModel_.appendRow({name, size, modified});
  });
  memFreeDA(&children);
}

Token catalogPanes::currentToken() const {
  const QModelIndex index = tree_->currentIndex();
  if (!index.isValid()) return tokenCatFolder(0);
  return tokenOf(treeModel_.itemFromIndex(index));
}

// Id1 is the catalog folder in all three kinds; anything else falls back to 0, the root folder.
uint32_t catalogPanes::currentCatalogFolder() const {
  const Token t = currentToken();
  switch (t.kind) {
    case tokenKindCatFolder:
    case tokenKindCatalog:
    case tokenKindItem:
      return t.id1;
    default:
      return 0;
  }
}

// Depth first over the nodes already loaded; a token below an unexpanded node gives null.
QStandardItem* catalogPanes::findNode(QStandardItem* under, const Token& t) const {
  if (!under) return nullptr;
  if (same(tokenOf(under), t)) return under;
  for (int i = 0; i < under->rowCount(); ++i)
    if (QStandardItem* hit = findNode(under->child(i), t)) return hit;
  return nullptr;
}

void catalogPanes::tokenAdded(const Token& t) {
  // A new folder names its parent in id4, other tokens in id1: a folder with id1 7 and id4 5 goes
  // under folder 5, as does a catalog with id1 5.
  const Token folder = tokenCatFolder(t.kind == tokenKindCatFolder ? t.id4 : t.id1);
  QStandardItem* parent = findNode(treeModel_.item(0), folder);
  // An unfilled parent is left alone, since its first expansion reads the new token from the
  // database; the search below the parent prevents a duplicate node.
  if (parent && parent->data(kFilledRole).toBool() && !findNode(parent, t)) parent->appendRow(makeNode(t));
  if (same(listed_, folder)) showContents(folder);
}
