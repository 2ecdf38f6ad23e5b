/*
 * Keeps a flat list of tokens as a Qt table model, one row per token and one column per column
 * entry. Rows carry ascending keys, and that order is what lets a key be turned into a position by
 * binary search. An index from token to key is built at the first search and kept up by later
 * insertions and removals, while a new fill, a clear or a reordering drops it. A second array,
 * parallel to the rows, remembers the size each row added to the totals, so every change to the
 * rows has to be made to both. Cell texts, tooltips and label colours are worked out when a view
 * asks for them.
 */
#include "views/token/models/tokenRowModel.h"

#include <QByteArray>
#include <QMimeData>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "database/database.h"
#include "database/dbCatNames.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "scan/driveEngine.h"
#include "uiservices/clipFormats.h"
#include "uiservices/qtStrings.h"
#include "views/token/models/tokenMime.h"
#include "views/token/models/tokenViewTexts.h"

namespace {

// Rows that may still be stored on this thread before storing is refused; a negative value means
// no limit.
thread_local int64_t g_rowsBeforeFailure = -1;

// The sizes of a fill are read a slice of tokens at a time.
constexpr uint64_t kSizeSlice = 4096;

}  // namespace

void tokenRowModel::failRowsAfter(int64_t n) { g_rowsBeforeFailure = n; }

tokenRowModel::tokenRowModel(QObject* parent) : QAbstractTableModel(parent) {}

// The entries are copied, so the caller's array need not outlive the call. A reset is announced
// because the number of columns may change.
void tokenRowModel::setColumns(const columnEntry* entries, uint64_t n) {
  beginResetModel();
  columns_.assign(entries, entries + n);
  endResetModel();
}

// Says how many of n rows may be stored and uses up that much of the allowance. With 5 left, a
// request for 8 gets 5 and later requests get 0 until the allowance is set again.
uint64_t tokenRowModel::storable(uint64_t n) {
  if (g_rowsBeforeFailure < 0) return n;
  const uint64_t take = std::min(n, uint64_t(g_rowsBeforeFailure));
  g_rowsBeforeFailure -= int64_t(take);
  return take;
}

// Each row's size is field 105, 0 where the token has none, read for a
// slice of tokens at once (one hold of a catalog's lock for a run of its
// items).
void tokenRowModel::store(const Token* tokens, uint64_t n) {
  int64_t sizes[kSizeSlice];
  for (uint64_t from = 0; from < n; from += kSizeSlice) {
    const uint64_t count = std::min(kSizeSlice, n - from);
    tokenValues64(tokens + from, count, tlvFieldSize, sizes);
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t size = sizes[i] < 0 ? 0 : uint64_t(sizes[i]);
      // Keys are handed out in rising order and rows are appended, which keeps rows_ sorted by key
      // as positionOfKey needs.
      rows_.push_back(tlvRow{nextKey_, tokens[from + i], -1});
      added_.push_back(size);
      // An index that has not been built is left alone; buildIndex will take in these rows when a
      // search first needs them.
      if (indexed_) index_.add(tokens[from + i], nextKey_);
      ++nextKey_;
      totals_.size += size;
    }
  }
  totals_.rows += n;
}

// Replaces the rows or appends to them. stNoMemory means that fewer than n rows were let in; the
// ones that were stay in the list.
statusCode tokenRowModel::fill(const Token* tokens, uint64_t n, bool append) {
  if (!append) {
    beginResetModel();
    rows_.clear();
    added_.clear();
    dropIndex();
    totals_ = tlvTotals{};
    uint64_t count = 0;
    try {
      rows_.reserve(n);
      added_.reserve(n);
      count = storable(n);
      store(tokens, count);
    } catch (const std::bad_alloc&) {
    }
    // Stands after the catch so that the views get the end of the reset also when reserving fails.
    // In that case count is still 0, and any n above 0 gives stNoMemory.
    endResetModel();
    return count < n ? stNoMemory : stOk;
  }
  // Appending: room for the rows first, so that the insertion announces
  // exactly the rows then stored.
  try {
    // Room grows by doubling: a list filled by many appends copies its rows
    // a logarithmic number of times, not at every append.
    const size_t want = rows_.size() + n;
    // With 1,000 rows in a capacity of 1,000, appending one row reserves 2,000; appending 5,000
    // reserves the 6,000 wanted.
    if (want > rows_.capacity()) rows_.reserve(std::max(want, rows_.capacity() * 2));
    added_.reserve(rows_.capacity());
    if (indexed_) index_.reserve(want);
  } catch (const std::bad_alloc&) {
    // Nothing has been announced or stored yet, so the list is as it was before the call.
    return stNoMemory;
  }
  const uint64_t count = storable(n);
  // Qt takes the last row inclusively: 3 rows appended to 10 are announced as 10 to 12. For no
  // rows the last would lie before the first, hence the test.
  if (count) {
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
    store(tokens, count);
    endInsertRows();
  }
  return count < n ? stNoMemory : stOk;
}

// Only a refusal of duplicates searches, and so builds the index; without it the same token can
// stand in several rows.
statusCode tokenRowModel::add(const Token& t, bool refuseDuplicates) {
  if (refuseDuplicates && findRow(t) >= 0) return stInvalid;
  return fill(&t, 1, true);
}

// Takes one row out of the rows, the sizes, the index and the totals together. The index holds
// keys rather than positions, so the rows that move up need no change there.
void tokenRowModel::dropRowAt(uint64_t position) {
  const tlvRow& r = rows_[position];
  const int at = static_cast<int>(position);
  beginRemoveRows(QModelIndex(), at, at);
  // Has to come before the erase, since r refers into rows_ and would then be another row or none.
  if (indexed_) index_.remove(r.token, r.key);
  totals_.rows -= 1;
  // The row takes off what it added, whatever its size has become since.
  totals_.size -= std::min(totals_.size, added_[position]);
  // Both arrays lose the same position, or later rows would take off the wrong sizes.
  rows_.erase(rows_.begin() + static_cast<ptrdiff_t>(position));
  added_.erase(added_.begin() + static_cast<ptrdiff_t>(position));
  endRemoveRows();
}

statusCode tokenRowModel::remove(const Token& t) {
  const int64_t at = findRow(t);
  if (at < 0) return stFail;
  dropRowAt(static_cast<uint64_t>(at));
  return stOk;
}

// Looks each token up afresh because every removal shifts the rows after it. The result is that of
// the last token, and stFail for an empty list.
statusCode tokenRowModel::removeMany(const Token* tokens, uint64_t n) {
  statusCode st = stFail;
  for (uint64_t i = 0; i < n; ++i) st = remove(tokens[i]);
  return st;
}

// Gives the memory back too, unlike a replacing fill, which keeps the capacity for the new rows.
// The key counter goes on, so keys from before the clear do not match later rows.
void tokenRowModel::clear() {
  beginResetModel();
  rows_.clear();
  rows_.shrink_to_fit();
  added_.clear();
  added_.shrink_to_fit();
  dropIndex();
  totals_ = tlvTotals{};
  endResetModel();
}

std::vector<Token> tokenRowModel::tokens() const {
  std::vector<Token> out;
  out.reserve(rows_.size());
  for (const tlvRow& r : rows_) out.push_back(r.token);
  return out;
}

// Binary search over the ascending keys; -1 when the row has been removed or was given a new key
// by reorder.
int64_t tokenRowModel::positionOfKey(uint32_t key) const {
  auto i = std::lower_bound(rows_.begin(), rows_.end(), key, [](const tlvRow& r, uint32_t k) { return r.key < k; });
  return i != rows_.end() && i->key == key ? i - rows_.begin() : -1;
}

// The index proposes keys, and each is accepted only if its row still exists and its token
// compares equal. The position is then found from the accepted key; both results are -1 when there
// is none.
int64_t tokenRowModel::findRow(const Token& t, int64_t* key) const {
  int64_t at = -1;
  uint32_t k = 0;
  buildIndex();
  const bool found = index_.find(
      t,
      [&](uint32_t candidate) {
        const int64_t p = positionOfKey(candidate);
        return p >= 0 && tokenCompare(rows_[static_cast<uint64_t>(p)].token, t) == 0;
      },
      &k);
  if (found) at = positionOfKey(k);
  if (key) *key = found ? int64_t{k} : -1;
  return at;
}

Token tokenRowModel::tokenByKey(uint32_t key, int32_t* picture) const {
  const int64_t at = positionOfKey(key);
  if (picture) *picture = at < 0 ? -1 : rows_[static_cast<uint64_t>(at)].picture;
  return at < 0 ? Token{} : rows_[static_cast<uint64_t>(at)].token;
}

Token tokenRowModel::tokenAt(int64_t position, const Token& fallback) const {
  return position >= 0 && static_cast<uint64_t>(position) < rows_.size() ? rows_[static_cast<uint64_t>(position)].token
                                                                         : fallback;
}

// Stores the picture without telling the views. Tokens outside the kind range are ignored, as are
// catalogs and items whose catalog is not found, and this is settled before the row search.
void tokenRowModel::setRowPicture(const Token& t, int32_t picture) {
  if (t.kind < tokenKindCatFolder || t.kind > tokenKindFoundItem) return;
  if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && !dbFindCatPtr(t.id2)) return;
  const int64_t at = findRow(t);
  if (at >= 0) rows_[static_cast<uint64_t>(at)].picture = picture;
}

// Sets the picture back to -1 and has the whole row repainted; refreshAll repaints too but keeps
// the pictures.
statusCode tokenRowModel::refresh(const Token& t) {
  const int64_t at = findRow(t);
  if (at < 0) return stNotFound;
  rows_[static_cast<uint64_t>(at)].picture = -1;
  const int r = static_cast<int>(at);
  emit dataChanged(index(r, 0), index(r, std::max(0, columnCount() - 1)));
  return stOk;
}

void tokenRowModel::refreshAll() {
  if (rows_.empty()) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, std::max(0, columnCount() - 1)));
}

void tokenRowModel::dropIndex() {
  index_.clear();
  indexed_ = false;
}

void tokenRowModel::buildIndex() const {
  if (indexed_) return;
  index_.reserve(rows_.size());
  for (const tlvRow& r : rows_) index_.add(r.token, r.key);
  indexed_ = true;
}

// order[i] is the present position of the row that goes to position i, and must name each position
// once; a list of another length changes nothing. For {2, 0, 1} the third row comes first, and
// newRowOf becomes {1, 2, 0}. The totals stay, as the same rows remain.
void tokenRowModel::reorder(const std::vector<uint64_t>& order) {
  if (order.size() != rows_.size()) return;
  emit layoutAboutToBeChanged();
  // Read after the signal, because views may make persistent indexes in answer to it, and those
  // must be moved as well.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> newRowOf(rows_.size());
  std::vector<tlvRow> sorted;
  std::vector<uint64_t> sizes;
  sorted.reserve(rows_.size());
  sizes.reserve(rows_.size());
  for (uint64_t i = 0; i < order.size(); ++i) {
    newRowOf[order[i]] = static_cast<int>(i);
    sorted.push_back(rows_[order[i]]);
    // The old keys would no longer ascend in the new order, so each row gets a fresh one. Keys
    // kept from before the reordering find no row afterwards.
    sorted.back().key = nextKey_++;
    sizes.push_back(added_[order[i]]);
  }
  rows_.swap(sorted);
  added_.swap(sizes);
  dropIndex();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& i : before) after.push_back(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
  // Needs both lists in the same order, entry by entry, so that selections and the current row
  // follow their tokens.
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

// index() and flags() as the table model gives them, without its calls back
// into rowCount() and columnCount(): a tree view asks both of every row each
// time rows are added.
QModelIndex tokenRowModel::index(int row, int column, const QModelIndex& parent) const {
  // At least one column counts as present even when none are set, in step with columnCount, so
  // that the icon modes have an index to show.
  if (parent.isValid() || row < 0 || column < 0 || size_t(row) >= rows_.size() ||
      size_t(column) >= std::max<size_t>(columns_.size(), 1))
    return {};
  return createIndex(row, column);
}

Qt::ItemFlags tokenRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  if (fileDrags_) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList tokenRowModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QString::fromLatin1(clipTokenMime), QString::fromLatin1(clipTokenListMime)};
}

// The dragged rows, in the order other programs read them: the catalog's
// name as text, the tokens (one, or several by value), and the files they
// stand for, so that a file manager takes the drop too: one catalog folder
// or item by its access path (which may ask for the medium), a catalog by
// its stored path (field 61), several of those kinds by their access paths;
// rows of other kinds have no file and are left out of the file list.
QMimeData* tokenRowModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid() && i.row() >= 0 && static_cast<size_t>(i.row()) < rows_.size()) rows.push_back(i.row());
  // A selected row arrives as one index per column, so the rows are sorted and repeated ones
  // dropped; the tokens then go out in list order, not in the order of selection.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return nullptr;
  std::vector<Token> tokens;
  tokens.reserve(rows.size());
  for (int r : rows) tokens.push_back(rows_[static_cast<size_t>(r)].token);
  auto m = std::make_unique<QMimeData>();
  Token first = tokens.front();
  Token normal = tokenNormalize(first, true);
  // Falls back to the token itself when normalizing gives no kind.
  if (!normal.kind) normal = first;
  const uint16_t kind = normal.kind;
  const bool withCatalog = kind == tokenKindCatalog || kind == tokenKindItem;
  strBlock name = withCatalog ? dbCatText(normal.id2, 1) : tokenGetText(first, 1);
  if (strLength(name)) m->setText(qtText(name));
  memFreeDA(&name);
  clipPutTokens(m.get(), tokens);
  strBlock files{};
  if (tokens.size() == 1 && kind == tokenKindCatalog) {
    files = tokenGetText(normal, 61);
  } else if (tokens.size() == 1 && (kind == tokenKindCatFolder || kind == tokenKindItem)) {
    files = drveGtlfp(&normal, true, false, 0, nullptr, nullptr, false, false);
  } else if (kind == tokenKindCatFolder || kind == tokenKindCatalog || kind == tokenKindItem) {
    // Two or more tokens get here, as the branches above have taken a single one of these kinds.
    // If the list cannot be made, files stays empty and the drag still carries its text and
    // tokens.
    DA list{};
    if (memInitDA(&list, tokenByteSize, rows.size(), false) == stOk) {
      uint8_t bytes[tokenByteSize];
      for (const Token& t : tokens) {
        tokenToBytes(t, bytes);
        memAppendDA(&list, bytes);
      }
      files = drvGtllfp(&list, optGetBool(prfDndExcludeLongPaths));
      memFreeDA(&list);
    }
  }
  const std::string uris = drveMakeDropFiles(files);
  memFreeDA(&files);
  if (!uris.empty())
    m->setData(QStringLiteral("text/uri-list"), QByteArray(uris.data(), static_cast<qsizetype>(uris.size())));
  // The caller takes ownership, as Qt expects of mimeData.
  return m.release();
}

int tokenRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int tokenRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(std::max<size_t>(columns_.size(), 1));
}

namespace {
// Title ids of the five user-named fields ("Status" to "Keywords").
constexpr uint16_t kFirstUserNamed = 8487;
Qt::Alignment alignmentOf(uint16_t align) {
  switch (align) {
    case 1:
      return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}
}  // namespace

QVariant tokenRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.row() < 0 ||
      static_cast<size_t>(index.row()) >= rows_.size())
    return {};
  const tlvRow& r = rows_[static_cast<size_t>(index.row())];
  const size_t c = static_cast<size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
      // Without columns (the icon modes of a list made without any) the row
      // shows its name; a live resize paints only the first three columns.
      if (c >= columns_.size()) return c == 0 ? viewTokenText(r.token, 1, 0) : QVariant();
      if (c > 2 && liveResize_ && liveResize_()) return {};
      // The column's current width comes from the hook when one is set, otherwise from the column
      // entry.
      return tlvCellText(r.token, columns_[c].fieldId,
                         columnWidth_ ? columnWidth_(static_cast<int>(c)) : int32_t(columns_[c].width));
    case Qt::TextAlignmentRole:
      return c < columns_.size() ? QVariant(int(alignmentOf(columns_[c].align))) : QVariant();
    case tokenRole:
      // A copy of the token's raw bytes, so it stays valid after the row is gone; a reader copies
      // sizeof(Token) bytes back.
      return QByteArray(reinterpret_cast<const char*>(&r.token), sizeof(Token));
    case pictureRole:
      return r.picture;
    case Qt::ToolTipRole: {
      if (!optGetBool(prfShowToolTips)) return {};
      strBlock tip = tokenDescription(r.token, containerKind_);
      const QString text = qtText(tip);
      memFreeDA(&tip);
      return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case labelColourRole: {
      if (!labelColours_ || !optGetBool(prfUseColoredLabels)) return {};
      const uint32_t colour = tokenLabelColor(r.token);
      return colour == dbNoValue32 ? QVariant() : QVariant(colour);
    }
    default:
      return {};
  }
}

// Takes only a row's picture, whatever the column, and sends no dataChanged; a caller that wants a
// repaint has to ask for it.
bool tokenRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != pictureRole || !index.isValid() || index.parent().isValid() || index.row() < 0 ||
      static_cast<size_t>(index.row()) >= rows_.size())
    return false;
  rows_[static_cast<size_t>(index.row())].picture = value.toInt();
  return true;
}

// Finds the next row whose text (field 101) starts with the typed text, ignoring case. The search
// includes the starting row and wraps round: from 3 in 5 rows it tries 3, 4, 0, 1, 2. A start
// outside the list counts as 0.
int64_t tokenRowModel::findTyped(int64_t from, const QString& text) const {
  const int64_t n = static_cast<int64_t>(rows_.size());
  if (text.isEmpty() || n == 0) return -1;
  if (from < 0 || from >= n) from = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t row = (from + k) % n;
    if (viewTokenText(rows_[static_cast<size_t>(row)].token, 101, 0).startsWith(text, Qt::CaseInsensitive))
      return row;
  }
  return -1;
}

void tokenRowModel::clearPictures() {
  for (tlvRow& r : rows_) r.picture = -1;
}

QVariant tokenRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || static_cast<size_t>(section) >= columns_.size()) return {};
  const columnEntry& c = columns_[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) {
    // The five user-named fields carry the user's name for them.
    if (c.titleId >= kFirstUserNamed && c.titleId < kFirstUserNamed + 5) {
      // Entries count from 0, so title 8489 reads entry 2. An empty name falls through to the
      // title from the resources.
      strBlock named = optGetTextEntry(c.titleId - kFirstUserNamed);
      const QString title = qtText(named);
      memFreeDA(&named);
      if (!title.isEmpty()) return title.left(30);
    }
    return qtResource(c.titleId);
  }
  if (role == Qt::TextAlignmentRole) return int(alignmentOf(c.align));
  return {};
}
