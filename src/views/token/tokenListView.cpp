#include "views/token/tokenListView.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/log.h"
#include "database/dbTokenValues.h"
#include "frame/filter/dspFilterManager.h"
#include "frame/iconPictures.h"
#include "frame/menus/columnEditMenus.h"
#include "uiservices/menus.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListWidget.h"
#include "views/token/viewTable.h"
#include "views/window/windowManager.h"

namespace {

// The list table: live records in ascending list id.
using listTable = viewTable<tlvRecord, &tlvRecord::listId>;
listTable& table() {
  static listTable t(tlvFirstListId);
  return t;
}

tlvRecord* recordOf(uint32_t id) { return table().find(id); }
std::unique_ptr<tlvRecord> takeRecord(uint32_t id) { return table().take(id); }

void leaveOrder(tlvRecord&) {}

}  // namespace

void (*tlvSortColumn)(tlvRecord& r) = leaveOrder;

tlvRecord* tlvRecordOf(uint32_t listId) { return recordOf(listId); }

uint32_t tlvListOfWidget(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(tokenListWidget::listIdProperty);
    if (v.isValid()) return v.toUInt();
  }
  return 0;
}

// ---- creation -------------------------------------------------------------------------

statusCode tlvCreate(tlvRecord* creator) {
  if (!creator) return stFail;
  tlvRegisterViewOps();
  listTable& t = table();
  creator->listId = t.takeId();
  auto r = std::make_unique<tlvRecord>();
  r->listId = creator->listId;
  r->listKind = creator->listKind;
  r->ownerId = creator->ownerId;
  r->parentWindow = creator->parentWindow;
  r->fillTexts = creator->fillTexts;
  r->ownerData = 1;
  r->announceSelection = creator->announceSelection;
  r->pictureSize = creator->pictureSize;
  r->thumbnailFlag = creator->thumbnailFlag;
  r->singleSelection = creator->singleSelection;
  r->rect = creator->rect;
  r->ownerCallback = creator->ownerCallback;
  r->allowDrag = creator->allowDrag;
  r->acceptDrops = creator->acceptDrops;
  r->dropOnParent = creator->dropOnParent;
  r->viewMode = creator->viewMode ? creator->viewMode : tlvModeDetails;
  r->displayMode = creator->displayMode ? creator->displayMode : tlvDisplayStandard;
  r->customDraw = 1;
  r->sortColumn = -1;
  r->sortDirection = 0;
  r->arrowColumn = 999;
  r->firstSelected = -1;
  r->dropRow = -1;
  // A private copy of the creator's columns.
  if (memInitDA(&r->columns, sizeof(columnEntry), std::max<uint64_t>(creator->columns.count, 1), false) != stOk) {
    logErr(stNoMemory, LOGSRC, __LINE__, creator->listId);
    return stFail;
  }
  if (creator->columns.data && creator->columns.elementSize == sizeof(columnEntry))
    for (uint64_t i = 0; i < creator->columns.count; ++i) memAppendDA(&r->columns, memAtDA(&creator->columns, i));

  r->rows = new tokenRowModel();
  r->rows->setColumns(reinterpret_cast<const columnEntry*>(r->columns.data), r->columns.count);
  r->window = new tokenListWidget(r->listId, r->rows, r->singleSelection, r->parentWindow);
  r->rows->setParent(r->window);
  r->window->applyColumns(r->rows->columns());
  if (r->allowDrag) {
    r->rows->setFileDrags(true);
    r->window->allowFileDrags();
  }
  if (!r->rect.isNull()) r->window->setGeometry(r->rect);
  r->window->showMode(r->viewMode);
  // A window that goes before tlvDestroy takes its record with it.
  const uint32_t listId = r->listId;
  // A double-click (or Return) on a row asks the owner to open its token.
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(r->window->details()),
                               static_cast<QAbstractItemView*>(r->window->icons())})
    QObject::connect(v, &QAbstractItemView::activated, r->window, [listId](const QModelIndex& index) {
      tlvRecord* rec = recordOf(listId);
      if (!rec || !rec->ownerCallback || !index.isValid()) return;
      viewNotice n{};
      n.viewId = listId;
      n.selection.first = rec->rows->tokenAt(index.row(), Token{});
      n.selection.count = 1;
      n.selection.tokens.push_back(n.selection.first);
      n.selection.kinds = tlvKindBit(n.selection.first);
      n.kind = rec->listKind;
      n.token = rec->parentToken;
      rec->ownerCallback(listId, vnOpen, n);
    });
  // The details header's context menu: the column menu, to order the rows.
  QHeaderView* header = r->window->details()->header();
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(header, &QWidget::customContextMenuRequested, header, [listId](const QPoint&) {
    std::unique_ptr<QMenu> menu(tlvColumnMenu(listId));
    if (!menu) return;
    if (const uint32_t command = uiPopupMenu(menu.get(), QCursor::pos())) tlvColumnCommand(listId, command);
  });
  QObject::connect(r->window, &QObject::destroyed, [listId] {
    std::unique_ptr<tlvRecord> gone = takeRecord(listId);
    if (gone) memFreeDA(&gone->columns);
  });
  creator->window = r->window;
  creator->rows = r->rows;
  creator->viewMode = r->viewMode;
  creator->displayMode = r->displayMode;
  t.add(std::move(r));
  return stOk;
}

statusCode tlvDestroy(uint32_t listId) {
  std::unique_ptr<tlvRecord> r = takeRecord(listId);
  if (!r) return stNotFound;
  r->rows->clear();
  memFreeDA(&r->columns);
  r->selection = tlvSelection{};
  // The window goes with its parent; one without a parent goes now.
  if (r->window && !r->window->parentWidget()) delete r->window;
  return stOk;
}

// ---- the row store ----------------------------------------------------------------------

statusCode tlvSetItems(uint32_t listId, const DA* tokens, const Token* parent, bool append, bool reSort) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  if (parent) r->parentToken = *parent;
  if (tokens && tokens->count == ~uint64_t{0}) return stFail;
  uint64_t n = 0;
  const Token* list = viewTokensOf(tokens, &n);
  if (n == 0) return stOk;
  if (!append) r->selection = tlvSelection{};
  const statusCode st = r->rows->fill(list, n, append);
  if (st != stOk) return st;
  if (reSort && r->sortColumn >= 0) tlvSortColumn(*r);
  return stOk;
}

statusCode tlvAddToken(uint32_t listId, const Token& t, bool refuseDuplicates) {
  tlvRecord* r = recordOf(listId);
  return r ? r->rows->add(t, refuseDuplicates) : statusCode{stNotFound};
}

statusCode tlvRemoveToken(uint32_t listId, const Token& t) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  const statusCode st = r->rows->remove(t);
  // The display filter's total of this list counts the row no more.
  if (st == stOk) dspFilterRowRemoved(listId);
  return st;
}

statusCode tlvRemoveTokens(uint32_t listId, const DA* tokens) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  uint64_t n = 0;
  const Token* list = viewTokensOf(tokens, &n);
  if (!n) return stFail;
  const uint64_t before = r->rows->count();
  const statusCode st = r->rows->removeMany(list, n);
  for (uint64_t gone = before - std::min(before, r->rows->count()); gone; --gone) dspFilterRowRemoved(listId);
  return st;
}

statusCode tlvClear(uint32_t listId, bool refill, bool resetPictures, int32_t pictureSize) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  std::vector<Token> keep;
  if (refill) keep = r->rows->tokens();
  r->rows->clear();
  r->selection = tlvSelection{};
  if (resetPictures && pictureSize >= 0) r->pictureSize = static_cast<uint16_t>(pictureSize);
  if (refill && !keep.empty()) {
    const statusCode st = r->rows->fill(keep.data(), keep.size(), false);
    if (st != stOk) return st;
    if (r->sortColumn >= 0) tlvSortColumn(*r);
  }
  return stOk;
}

DA tlvCopyTokens(uint32_t listId) {
  DA out{};
  tlvRecord* r = recordOf(listId);
  const uint64_t n = r ? r->rows->count() : 0;
  memInitDA(&out, sizeof(Token), std::max<uint64_t>(n, 1), false);
  for (uint64_t i = 0; i < n; ++i) memAppendDA(&out, &r->rows->row(i).token);
  return out;
}

statusCode tlvSetColumns(uint32_t listId, const DA* columns) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  if (!columns || !columns->data || columns->elementSize != sizeof(columnEntry) || columns->count == 0) return stFail;
  memClearDA(&r->columns);
  for (uint64_t i = 0; i < columns->count; ++i) memAppendDA(&r->columns, memAtDA(columns, i));
  r->rows->setColumns(reinterpret_cast<const columnEntry*>(r->columns.data), r->columns.count);
  r->window->applyColumns(r->rows->columns());
  r->sortColumn = -1;
  r->sortDirection = 0;
  return stOk;
}

statusCode tlvReadColumns(uint32_t listId) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  const QHeaderView* h = r->window->details()->header();
  auto* entries = reinterpret_cast<columnEntry*>(r->columns.data);
  const uint64_t n = std::min<uint64_t>(r->columns.count, static_cast<uint64_t>(h->count()));
  for (uint64_t i = 0; i < n; ++i) {
    const int section = static_cast<int>(i);
    if (h->sectionSize(section) > 0) entries[i].width = static_cast<uint16_t>(std::min(h->sectionSize(section), 0xFFFF));
    entries[i].position = static_cast<uint16_t>(h->visualIndex(section));
  }
  return stOk;
}

QMenu* tlvColumnMenu(uint32_t listId) {
  if (tlvReadColumns(listId) != stOk) {
    logMsg(logNormal, "invalid columns list/tlvID encountered !", stNotFound, listId, LOGSRC, __LINE__);
    return nullptr;
  }
  const tlvRecord* r = recordOf(listId);
  return dspColumnMenu(&r->columns, r->sortColumn);
}

statusCode tlvColumnCommand(uint32_t listId, uint32_t command) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  const int32_t previous = r->arrowColumn;
  if (command == dspCmdColumnNone) {
    r->sortColumn = -1;
    r->sortDirection = 0;
    r->arrowColumn = 999;
  } else if (command >= dspCmdColumnFirst && command < dspCmdColumnNone) {
    const uint32_t column = command - dspCmdColumnFirst;
    if (column >= r->columns.count) return stInvalid;
    r->sortColumn = int32_t(column);
    if (r->sortDirection == 0) r->sortDirection = 1;
    r->arrowColumn = r->sortColumn;
    tlvSortColumn(*r);
  } else {
    uiCommandAction(command)->trigger();
    return stOk;
  }
  dspSetSortArrow(r->window->details()->header(), previous, r->arrowColumn, r->sortDirection >= 0);
  return stOk;
}

statusCode tlvSetViewMode(uint32_t listId, uint32_t viewMode) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  if (viewMode != tlvModeLargeIcons && viewMode != tlvModeDetails && viewMode != tlvModeThumbnails) return stFail;
  r->viewMode = viewMode;
  r->window->showMode(viewMode);
  return stOk;
}

statusCode tlvSetParentToken(uint32_t listId, const Token& t) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  r->parentToken = t;
  return stOk;
}

uint64_t tlvTokenCount(uint32_t listId) {
  tlvRecord* r = recordOf(listId);
  return r ? r->rows->count() : 0;
}

statusCode tlvGetTotals(uint32_t listId, uint64_t totals[4], Token* parent) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  const tlvTotals t = r->rows->totals();
  if (totals) {
    totals[0] = t.size;
    totals[1] = t.rows;
    totals[2] = t.further[0];
    totals[3] = t.further[1];
  }
  if (parent) *parent = r->parentToken;
  return stOk;
}

statusCode tlvRefreshToken(uint32_t listId, const Token& t) {
  tlvRecord* r = recordOf(listId);
  return r ? r->rows->refresh(t) : statusCode{stFail};
}

statusCode tlvRefreshTokens(uint32_t listId, const DA* tokens) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  uint64_t n = 0;
  const Token* list = viewTokensOf(tokens, &n);
  statusCode st = stFail;
  for (uint64_t i = 0; i < n; ++i) st = r->rows->refresh(list[i]);
  return st;
}

statusCode tlvRedrawAll(uint32_t listId) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  r->rows->refreshAll();
  return stOk;
}

// ---- the window ----------------------------------------------------------------------------

namespace {
QRect screenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
}  // namespace

statusCode tlvMove(uint32_t listId, const QRect& rect, uint32_t) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  r->window->setGeometry(rect);
  r->rect = screenRect(r->window);
  return stOk;
}

QRect tlvGetRect(uint32_t listId, bool client) {
  tlvRecord* r = recordOf(listId);
  if (!r) return {};
  r->rect = screenRect(r->window);
  const QWidget* w = r->window;
  if (!client) return w->geometry();
  const QWidget* area = r->window->current()->viewport();
  const QPoint at = w->parentWidget() ? area->mapTo(w->parentWidget(), QPoint(0, 0)) : area->mapTo(w, QPoint(0, 0));
  return QRect(at, area->size());
}

bool tlvIsList(const QWidget* window, int64_t listId) {
  if (!window) return false;
  const QVariant v = window->property(tokenListWidget::listIdProperty);
  if (!v.isValid() || !recordOf(v.toUInt())) return false;
  return listId == -1 || v.toUInt() == static_cast<uint64_t>(listId);
}

// ---- look-ups -------------------------------------------------------------------------------

int64_t tlvFindRowKey(const tlvRecord& r, const Token& t, int64_t* position) {
  int64_t key = -1;
  const int64_t at = r.rows->findRow(t, &key);
  if (position) *position = at;
  return key;
}

int64_t tlvFindRowIndex(const tlvRecord& r, const Token& t, int64_t* key) { return r.rows->findRow(t, key); }

Token tlvTokenByKey(const tlvRecord& r, uint32_t key, int32_t* picture) { return r.rows->tokenByKey(key, picture); }

Token tlvTokenByIndex(const tlvRecord& r, int64_t index, const Token& fallback) {
  return r.rows->tokenAt(index, fallback);
}

Token tlvTokenAtCursor(const tlvRecord& r, QPoint* screen) {
  const QPoint at = QCursor::pos();
  if (screen) *screen = at;
  const QAbstractItemView* v = r.window->current();
  const QModelIndex i = v->indexAt(v->viewport()->mapFromGlobal(at));
  return i.isValid() ? r.rows->tokenAt(i.row(), Token{}) : Token{};
}

void tlvSetRowPicture(tlvRecord& r, const Token& t, int32_t picture) { r.rows->setRowPicture(t, picture); }

// ---- the least selection summary --------------------------------------------------------

int16_t tlvKindBit(const Token& t) {
  switch (t.kind) {
    case tokenKindCatFolder:
      return tlvKindCatFolder;
    case tokenKindCatalog:
      return tlvKindCatalog;
    case tokenKindItem:
    case tokenKindFoundItem:
      return dbTokenIsFolder(t, kindIdFolder) ? tlvKindFolderItem : tlvKindFileItem;
    case tokenKindAlbum:
      return tlvKindAlbum;
    case tokenKindSmartFolder:
      return tlvKindSmartFolder;
    case tokenKindAlbumGroup:
    case tokenKindSmartGroup:
      return tlvKindGroup;
    default:
      return 0;
  }
}

statusCode tlvGetSelection(uint32_t listId, tlvSelection* out) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  tlvSelection s{};
  QModelIndexList rows = r->window->selection()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  s.tokens.reserve(static_cast<size_t>(rows.size()));
  for (const QModelIndex& i : rows) {
    const Token t = r->rows->tokenAt(i.row(), Token{});
    s.tokens.push_back(t);
    s.kinds = static_cast<int16_t>(s.kinds | tlvKindBit(t));
  }
  s.count = s.tokens.size();
  if (!s.tokens.empty()) s.first = s.tokens.front();
  r->firstSelected = rows.isEmpty() ? -1 : rows.front().row();
  r->selection = s;
  if (out) *out = std::move(s);
  return stOk;
}

// ---- the window table's operations -----------------------------------------------------

namespace {
statusCode opClose(const wmWinInfo& w) { return tlvDestroy(w.viewId); }
statusCode opShow(const wmWinInfo& w, bool shown) {
  tlvRecord* r = recordOf(w.viewId);
  if (!r) return stNotFound;
  r->window->setVisible(shown);
  return stOk;
}
statusCode opMove(const wmWinInfo& w, const QRect& rect) { return tlvMove(w.viewId, rect, 0); }
statusCode opSelectToken(const wmWinInfo& w, const Token& t) {
  tlvRecord* r = recordOf(w.viewId);
  const int64_t at = r ? r->rows->findRow(t) : -1;
  if (at < 0) return stFail;
  QAbstractItemView* v = r->window->current();
  const QModelIndex index = r->rows->index(static_cast<int>(at), 0);
  v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  v->scrollTo(index);
  return stOk;
}
statusCode opSelection(uint32_t viewId, tlvSelection* out) { return tlvGetSelection(viewId, out); }
statusCode opAddToken(const wmWinInfo& w, const Token&, const Token& t, bool select) {
  const statusCode st = tlvAddToken(w.viewId, t, true);
  if (st != stOk) return stFail;
  if (select) opSelectToken(w, t);
  return stOk;
}
}  // namespace

void tlvRegisterViewOps() {
  wmViewOps ops{};
  ops.close = opClose;
  ops.show = opShow;
  ops.move = opMove;
  ops.selection = opSelection;
  ops.addToken = opAddToken;
  ops.selectToken = opSelectToken;
  wmRegisterViewOps(vkTokenList, &ops);
}
