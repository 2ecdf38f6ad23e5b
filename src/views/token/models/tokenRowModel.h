// The row store of a token list view as a Qt table model: the store is the
// only copy of the list (the views keep no items of their own), one row per
// token in store order, which is the order the views show. A row keeps its
// key, its token and its cached picture index; beside the rows, by position,
// the size each added to the list's total (kept apart, so that a row takes
// 28 bytes, not 40).
//
// Row keys come from a counter that only grows; the store is always in
// ascending key order (a reorder gives the rows fresh keys in their new
// order), so a key is found by binary search and a token through the key
// index (tokenKeyIndex) without walking the rows. The index is made in one
// pass over the rows at the first look-up after a fill or a reorder and kept
// up to date from then on, so a fill (and a find's results arriving in
// slices) stores its rows and nothing else.
//
// Changes reach the views as the model's own signals: a replacing fill is
// one reset, an appending fill one insertion, a removal a row removal (which
// keeps every view's selection in step), a refresh a data change. A fill
// that fails part way still ends its reset or inserts exactly the rows it
// stored, so the views and the store always agree.
//
// Cells are texts of the column's field asked of the token when a view
// paints them (viewTokenText); nothing else is cached. Only the
// user-interface thread uses a model.
#pragma once
#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/status.h"
#include "core/token.h"
#include "prefs/optionsColumns.h"
#include "views/token/models/tokenKeyIndex.h"

struct tlvRow {
  uint32_t key;
  Token token;
  int32_t picture;  // cached picture index, -1 none yet
};

// The list's totals: size of all rows, row count, two further totals that
// nothing sets (kept at 0).
struct tlvTotals {
  uint64_t size;
  uint64_t rows;
  uint64_t further[2];
};

enum : uint32_t { tlvFieldSize = 105 };

class tokenRowModel : public QAbstractTableModel {
 public:
  explicit tokenRowModel(QObject* parent = nullptr);

  // The header sections, in display order (a private copy).
  void setColumns(const columnEntry* entries, uint64_t n);
  const std::vector<columnEntry>& columns() const { return columns_; }

  // Replaces the rows by the tokens (one reset) or appends them (one
  // insertion); tokens are stored in order. 0, or the store's failure, which
  // leaves the rows stored before it.
  statusCode fill(const Token* tokens, uint64_t n, bool append);
  // One row at the end; stInvalid when refusing duplicates and the token has a
  // row.
  statusCode add(const Token& t, bool refuseDuplicates);
  // Removes the token's first row; -1 when it has none.
  statusCode remove(const Token& t);
  // Removes the first row of each token; the result of the last removal,
  // -1 for none.
  statusCode removeMany(const Token* tokens, uint64_t n);
  // Empties the store (one reset); the key counter goes on.
  void clear();

  uint64_t count() const { return rows_.size(); }
  const tlvRow& row(uint64_t position) const { return rows_[position]; }
  std::vector<Token> tokens() const;
  tlvTotals totals() const { return totals_; }

  // The first row of the token: its store position, or -1; its key into
  // *key when given (-1 when absent).
  int64_t findRow(const Token& t, int64_t* key = nullptr) const;
  // The store position of the key, or -1.
  int64_t positionOfKey(uint32_t key) const;
  // The token and cached picture of the key's row; the empty token and -1
  // when absent.
  Token tokenByKey(uint32_t key, int32_t* picture = nullptr) const;
  // The token at the position, or the default when out of range.
  Token tokenAt(int64_t position, const Token& fallback) const;
  // Stores the picture index in the token's first row (only for kinds 1 to
  // 5; kinds 2 and 3 only when their catalog is in the catalog list).
  void setRowPicture(const Token& t, int32_t picture);
  // Forgets the row's cached picture and repaints it; stNotFound when the token
  // has no row.
  statusCode refresh(const Token& t);
  // Repaints every row, cached pictures kept.
  void refreshAll();
  // Puts the rows into the order of the positions given (a permutation of
  // the store positions, as a sort makes it): the rows get fresh keys in
  // their new order and the index is rebuilt; one layout change.
  void reorder(const std::vector<uint64_t>& order);

  // For tests: the store refuses every row after the next n (-1: never).
  static void failRowsAfter(int64_t n);

  // Rows may be dragged out as files: their access paths as "text/uri-list"
  // (catalog folders, catalogs and items; without a path nothing is dragged).
  void setFileDrags(bool on) { fileDrags_ = on; }
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Only pictureRole may be set: the row's cached picture index, which is no
  // change of the row's data (no signal).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // Forgets every row's cached picture index.
  void clearPictures();
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // What data() gives beside the texts; the views turn the picture index and
  // the label colour into what they paint.
  enum roles : int {
    tokenRole = Qt::UserRole + 1,  // the row's token as its 18 bytes
    pictureRole,                   // the row's cached picture index (int; -1 none yet)
    labelColourRole,               // the colour of the row's label (0x00BBGGRR) while the rows show labels
  };
  // The rows show their colour label (labelColourRole) while option 405
  // asks for label colours; a row without a label gives nothing.
  void setLabelColours(bool on) { labelColours_ = on; }
  // What a cell's text depends on beside its token (tlvCellText): the
  // width of a column in pixels as the details view shows it, and whether
  // the window is being resized live, when only columns 0 to 2 get texts.
  // Without them a column is as wide as its entry and nothing is live.
  void setCellContext(std::function<int32_t(int)> columnWidth, bool (*liveResize)()) {
    columnWidth_ = std::move(columnWidth);
    liveResize_ = liveResize;
  }
  // The kind of the container the rows are shown in, for their info tips
  // (Qt::ToolTipRole: the token's description, only with option 15).
  void setContainerKind(uint16_t kind) { containerKind_ = kind; }
  // Type-ahead: the first row from the row from on (wrapping to row 0) whose
  // field 101 starts with the text, case ignored; -1 when none does.
  int64_t findTyped(int64_t from, const QString& text) const;

 private:
  // How many of n new rows the store takes: all of them, but in a test that
  // makes it fail.
  static uint64_t storable(uint64_t n);
  // Appends the tokens' rows (indexed when the store is) into room reserved.
  void store(const Token* tokens, uint64_t n);
  void dropRowAt(uint64_t position);
  void dropIndex();
  void buildIndex() const;

  std::vector<columnEntry> columns_;
  std::vector<tlvRow> rows_;
  std::vector<uint64_t> added_;  // the field-105 value each row added to the total size
  mutable tokenKeyIndex index_;  // of every row once indexed_
  mutable bool indexed_ = false;
  uint32_t nextKey_ = 0;
  tlvTotals totals_{};
  bool fileDrags_ = false;
  bool labelColours_ = false;
  uint16_t containerKind_ = 0;
  std::function<int32_t(int)> columnWidth_;
  bool (*liveResize_)() = nullptr;
};
