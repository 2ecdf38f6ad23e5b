/*
 * Keeps the program's token lists: each list pairs a record in one shared table with a widget
 * whose two views, details and icons, show the rows of one model. Views, header and widget send
 * their events with only the list id to one handler, which looks the record up and sorts, opens
 * menus or asks the owner to open a token. Program-wide signals about added, removed and moved
 * objects change the rows through the same functions that outside callers use. A record has to be
 * in the table before such an event can reach it, and a pointer to it holds only until the list is
 * destroyed.
 */
#include "views/token/tokenListView.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "catalogmedia/itemPositions.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbFieldIds.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbRename.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "resources/commandIds.h"
#include "resources/menuTables.h"
#include "scan/driveEngine.h"
#include "uiservices/actions.h"
#include "uiservices/appSignals.h"
#include "uiservices/clipboard.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/messageTexts.h"
#include "frame/filter/dspFilterManager.h"
#include "frame/iconPictures.h"
#include "frame/menus/columnEditMenus.h"
#include "readers/image/gpsInfos.h"
#include "system/fileTypeEngine.h"
#include "views/token/contextSubmenus.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListLook.h"
#include "views/token/tokenListSort.h"
#include "views/token/tokenListDrag.h"
#include "views/token/tokenListWidget.h"
#include "views/token/viewTable.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

// The list table: live records in ascending list id.
using listTable = viewTable<tlvRecord, &tlvRecord::listId>;
// The table is built on the first call, so it does not depend on the order in which static objects
// of other files are set up. Ids are handed out from tlvFirstListId on.
listTable& table() {
  static listTable t(tlvFirstListId);
  return t;
}

// The pointer stays good only while the record is in the table. Code that emits a signal, runs a
// menu or calls the window manager looks the record up again afterwards.
tlvRecord* recordOf(uint32_t id) { return table().find(id); }
// Moves ownership to the caller. From then on recordOf no longer finds the id, which is how
// tlvDestroy and the window's destroyed handler avoid freeing the same record twice.
std::unique_ptr<tlvRecord> takeRecord(uint32_t id) { return table().take(id); }

// The list's column entries copied out of their byte store.
std::vector<columnEntry> columnsOf(const DA& columns) {
  // A store without data counts as no columns, whatever its count says. The copy takes whole
  // columnEntry values, so the store's elements must have exactly that size.
  std::vector<columnEntry> out(columns.data ? columns.count : 0);
  if (!out.empty()) std::memcpy(out.data(), columns.data, out.size() * sizeof(columnEntry));
  return out;
}
void setRowColumns(tlvRecord& r) {
  const std::vector<columnEntry> entries = columnsOf(r.columns);
  r.rows->setColumns(entries.data(), entries.size());
}

}  // namespace

// Filling and refilling a list re-sort through this pointer, so it must never be null.
// tlvApplyColumns and tlvColumnCommand call tlvSort directly instead.
void (*tlvSortColumn)(tlvRecord& r) = tlvResortRecord;

tlvRecord* tlvRecordOf(uint32_t listId) { return recordOf(listId); }

// Red sits in the lowest byte. For 0x00C86432 red is 50, green 100 and blue 200; the mean is 116,
// so the background takes that colour and the text turns white. An empty variant means no label, a
// light label's text or a role not handled here.
QVariant tlvLabelLook(uint32_t colour, int role) {
  if (colour == dbNoValue32) return {};
  const int red = int(colour & 0xFF), green = int((colour >> 8) & 0xFF), blue = int((colour >> 16) & 0xFF);
  if (role == Qt::BackgroundRole) return QBrush(QColor(red, green, blue));
  // Dark label colours (a mean of red, green and blue below 140) carry white text.
  if (role == Qt::ForegroundRole && (red + green + blue) / 3 < 140) return QBrush(Qt::white);
  return {};
}

// Climbs from the widget through its parents, so a view, a header or an editor inside a list leads
// to that list's id. 0 means that no ancestor carries the property.
uint32_t tlvListOfWidget(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(tokenListWidget::listIdProperty);
    if (v.isValid()) return v.toUInt();
  }
  return 0;
}

// ---- creation -------------------------------------------------------------------------

statusCode tlvCreate(tlvRecord* creator) {
  // The creator's record only describes the wanted list. The live record is a separate object that
  // the table owns, and the id, window, row model and chosen modes are written back to the
  // creator.
  if (!creator) return stFail;
  tlvRegisterCommands();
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
  r->labelColours = creator->labelColours;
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
  // Columns are copied only when the creator's elements have the expected size; otherwise the list
  // starts without columns.
  if (creator->columns.data && creator->columns.elementSize == sizeof(columnEntry))
    for (uint64_t i = 0; i < creator->columns.count; ++i) memAppendDA(&r->columns, memAtDA(&creator->columns, i));

  r->rows = new tokenRowModel();
  setRowColumns(*r);
  r->window = new tokenListWidget(r->listId, r->rows, r->singleSelection, r->parentWindow);
  // The window becomes the model's owner, so the model is deleted with it and tlvDestroy must not
  // delete it separately.
  r->rows->setParent(r->window);
  // Rows show their colour label while the setting asks for label colours.
  r->rows->setLabelColours(r->labelColours);
  // A cell's text follows its column's width in the details header; a live
  // resize of the window or a splitter paints the first columns only.
  QHeaderView* widths = r->window->details()->header();
  r->rows->setCellContext([widths](int column) { return int32_t(widths->sectionSize(column)); }, wmSplitterDragging);
  r->window->applyColumns(r->rows->columns());
  if (r->allowDrag) {
    r->rows->setFileDrags(true);
    r->window->allowFileDrags();
  }
  tlvConnectDragDrop(*r);
  // A null rectangle leaves the widget's geometry as it is.
  if (!r->rect.isNull()) r->window->setGeometry(r->rect);
  r->window->showMode(r->viewMode);
  // A window that goes before tlvDestroy takes its record with it.
  const uint32_t listId = r->listId;
  // The views' events go to the list's one handler.
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(r->window->details()),
                               static_cast<QAbstractItemView*>(r->window->icons())}) {
    // The handlers capture the list id and not the record. An event that arrives after the record
    // has gone then finds nothing in tlvNotify and does no harm.
    QObject::connect(v, &QAbstractItemView::activated, r->window, [listId, v](const QModelIndex& index) {
      tlvNotify(listId, tlvNotification::doubleClick, tlvNotifyArgs{v, index, {}, -1});
    });
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(v, &QWidget::customContextMenuRequested, r->window, [listId, v](const QPoint& pos) {
      tlvNotify(listId, tlvNotification::rightClick, tlvNotifyArgs{v, {}, pos, -1});
    });
  }
  // A change of the selection the user made is reported once for a burst
  // (a range selected row by row), a zero-time timer later; a program
  // selection holds the busy flag and reports itself when it asks to.
  auto* selected = new QTimer(r->window);
  // tlvNotify finds the timer by this object name, so both strings must stay the same.
  selected->setObjectName(QStringLiteral("selectionReport"));
  selected->setSingleShot(true);
  // Starting a running timer restarts it, so a range of 200 rows that signals 200 changes in one
  // go still gives one report once the event loop runs again.
  selected->setInterval(0);
  QObject::connect(selected, &QTimer::timeout, r->window, [listId] {
    if (tlvRecord* rec = recordOf(listId)) tlvSelectionChanged(*rec, false);
  });
  QObject::connect(r->window, &tokenListWidget::selectionChanged, selected,
                   [listId] { tlvNotify(listId, tlvNotification::selectionChanged, {}); });
  QHeaderView* header = r->window->details()->header();
  header->setSectionsClickable(true);
  QObject::connect(header, &QHeaderView::sectionClicked, header, [listId](int section) {
    tlvNotify(listId, tlvNotification::columnClick, tlvNotifyArgs{nullptr, {}, {}, section});
  });
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(header, &QWidget::customContextMenuRequested, header,
                   [listId](const QPoint&) { tlvNotify(listId, tlvNotification::headerMenu, {}); });
  QObject::connect(r->window, &tokenListWidget::dragWanted, r->window,
                   [listId] { tlvNotify(listId, tlvNotification::beginDrag, {}); });
  // By the time destroyed is emitted the list widget's own part is already gone, so the handler
  // touches only the record. After tlvDestroy the table has no record left, and the columns are
  // not freed a second time.
  QObject::connect(r->window, &QObject::destroyed, [listId] {
    std::unique_ptr<tlvRecord> gone = takeRecord(listId);
    if (gone) memFreeDA(&gone->columns);
  });
  creator->window = r->window;
  creator->rows = r->rows;
  creator->viewMode = r->viewMode;
  creator->displayMode = r->displayMode;
  // Read before the record moves into the table, because r is empty afterwards.
  const uint32_t look = r->displayMode;
  // Until this point the connected events find no record and do nothing. The two calls that follow
  // take the id, so the record has to be in the table first.
  t.add(std::move(r));
  tlvFollowAppEvents(listId);
  // The colours of the look the creator chose.
  tlvSetDisplayMode(listId, look);
  return stOk;
}

// Each code reads only its own arguments: the column for a column click, view and point for a
// right click, the index for a double click. 1 means that a menu was shown or that the owner
// answered the open request with 1; an unknown list gives 0.
uint8_t tlvNotify(uint32_t listId, tlvNotification code, const tlvNotifyArgs& a) {
  tlvRecord* r = recordOf(listId);
  if (!r) return 0;
  switch (code) {
    case tlvNotification::selectionChanged:
      if (!r->selectionBusy)
        if (auto* timer = r->window->findChild<QTimer*>(QStringLiteral("selectionReport"))) timer->start();
      return 0;
    case tlvNotification::columnClick:
      // Shift on the sort column orders by none.
      tlvColumnClick(listId, a.column, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
      return 0;
    case tlvNotification::headerMenu: {
      // The column menu, to order the rows.
      std::unique_ptr<QMenu> menu(tlvColumnMenu(listId));
      if (!menu) return 0;
      // A result of 0 means that nothing was chosen. The command goes on with the list id, so the
      // record is looked up anew after the menu has closed.
      if (const uint32_t command = uiPopupMenu(menu.get(), QCursor::pos())) tlvColumnCommand(listId, command);
      return 1;
    }
    case tlvNotification::beginDrag:
      tlvBeginDrag(listId);
      return 0;
    case tlvNotification::rightClick: {
      // The context menu for the selection; the token under the cursor (the
      // parent token on empty space) is the one its commands act on.
      if (!a.view) return 0;
      // Qt reports the point of a scroll area's context menu in viewport coordinates, which is
      // what indexAt expects and why the mapping to the screen starts at the viewport.
      const QModelIndex i = a.view->indexAt(a.point);
      const Token under = i.isValid() ? r->rows->tokenAt(i.row(), Token{}) : r->parentToken;
      const QPoint at = a.view->viewport()->mapToGlobal(a.point);
      emit r->window->menuRequested(r->window->mapFromGlobal(at));
      // Whoever receives menuRequested may close the list, and the popup runs other events as
      // well. The record is therefore looked up again after both, while the token under the cursor
      // was copied beforehand.
      if (!(r = recordOf(listId))) return 0;
      // The guarded pointer turns null if the menu is deleted while it is open, and the delete
      // below then does nothing.
      QPointer<QMenu> menu = tlvContextMenu(*r);
      if (!menu) return 0;
      const uint32_t command = uiPopupMenu(menu, at);
      delete menu.data();
      if ((r = recordOf(listId))) tlvCommand(*r, under, command);
      return 1;
    }
    case tlvNotification::doubleClick: {
      // A row (a double click or Return) asks the owner to open its token;
      // empty space asks nothing, and the list itself opens nothing.
      if (!a.index.isValid()) return 0;
      wmActivateView(listId);
      // Activating the view runs window manager code, so the earlier pointer is not used past it.
      if (!(r = recordOf(listId))) return 0;
      // The notice describes a selection of exactly one token, the activated row, whatever else is
      // selected in the list. Its token field names the container shown, not the row.
      viewNotice n{};
      n.viewId = listId;
      n.selection.first = r->rows->tokenAt(a.index.row(), Token{});
      if (!n.selection.first.kind) return 0;
      n.selection.count = 1;
      n.selection.tokens.push_back(n.selection.first);
      n.selection.kinds = tlvKindBit(n.selection.first);
      n.kind = r->listKind;
      n.token = r->parentToken;
      emit r->window->openWanted(n);
      // The answer is read right after the emit, so a receiver has to fill it in during the
      // signal; a queued connection would come too late.
      return n.answer == 1 ? 1 : 0;
    }
  }
  return 0;
}

// ---- what the program's changes do to the rows -----------------------------------------

namespace {

bool sameToken(const Token& a, const Token& b) { return tokenCompare(a, b) == 0; }

// 32769: a new object under the shown container gets one row.
void listObjectAdded(uint32_t listId, const Token& t) {
  tlvRecord* r = recordOf(listId);
  // Only direct children count: the new object's own parent must be the shown container. A list
  // whose parent token has no valid kind ignores added objects.
  if (!r || !tokenIsValidKind(r->parentToken) || !sameToken(tokenParent(t), r->parentToken)) return;
  // Duplicates are refused, so an object that already has its row does not get a second one.
  tlvAddToken(listId, t, true);
}

// 32770: the shown container gone empties the list; the row of a gone
// object goes (the display filter told).
void listObjectRemoved(uint32_t listId, const Token* t) {
  tlvRecord* r = recordOf(listId);
  if (!r || !t || !t->kind) return;
  if (tokenIsValidKind(r->parentToken) && sameToken(*t, r->parentToken)) {
    // Counted before the clear, because tlvClear leaves no rows and does not tell the filter
    // itself. With 3 rows the filter is told 3 times.
    const uint64_t rows = r->rows->count();
    tlvClear(listId, false, false, -1);
    for (uint64_t i = 0; i < rows; ++i) dspFilterRowRemoved(listId);
    return;
  }
  // tlvRemoveToken tells the display filter, so nothing more is needed here.
  if (r->rows->findRow(*t) >= 0) tlvRemoveToken(listId, *t);
}

// 32789: every moved object of the record leaves the list unless it was
// copied, and each one moved into the shown container gets its row (or its
// row is shown anew); the selection then is none.
void listObjectsMoved(uint32_t listId, const wmMoveRecord& move) {
  tlvRecord* r = recordOf(listId);
  if (!r) return;
  // The dragged token and the further ones are treated alike; those without a valid kind are
  // skipped in the loop.
  std::vector<Token> moved{move.dragged};
  moved.insert(moved.end(), move.further.begin(), move.further.end());
  const bool intoShown = tokenIsValidKind(r->parentToken) && sameToken(move.target, r->parentToken);
  bool changed = false;
  for (const Token& d : moved) {
    if (!tokenIsValidKind(d)) continue;
    // A move within the shown container takes no row away; the code below refreshes the row or
    // adds it. With keep set, the source list keeps its rows too.
    if (!move.keep && !intoShown && r->rows->findRow(d) >= 0) {
      tlvRemoveToken(listId, d);
      changed = true;
    }
    if (!intoShown) continue;
    // The drop can give the object a different token under its new parent. A result of kind 0
    // means there is none, and the moved token itself is used.
    Token now = tokenAfterDrop(d, move.target, d, move.target.kind);
    if (!now.kind) now = d;
    if (r->rows->findRow(now) >= 0)
      r->rows->refresh(now);
    else if (tlvAddToken(listId, now, true) == stOk)
      changed = true;
    if (!(r = recordOf(listId))) return;
  }
  // Runs only when a row was added or taken out. A move that merely refreshed rows leaves the
  // selection alone.
  if (changed) tlvSelectAll(listId, false, true, false);
}

}  // namespace

// The window is the context of each connection, so Qt cuts them when it is deleted. Call this once
// per list, after its record is in the table: a second call would connect everything twice.
void tlvFollowAppEvents(uint32_t listId) {
  tlvRecord* r = recordOf(listId);
  if (!r) return;
  appSignals& hub = appSignals::hub();
  QObject* w = r->window;
  QObject::connect(&hub, &appSignals::objectAdded, w, [listId](const Token& t) { listObjectAdded(listId, t); });
  QObject::connect(&hub, &appSignals::objectRemoved, w, [listId](const Token* t) { listObjectRemoved(listId, t); });
  QObject::connect(&hub, &appSignals::objectsMoved, w,
                   [listId](const wmMoveRecord& m) { listObjectsMoved(listId, m); });
}

// The record leaves the table first, so events raised by clearing the rows or deleting the window
// no longer find it. A second call for the same id returns stNotFound.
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
  // A null parent keeps the current one. A given parent is stored before the tokens are looked at,
  // so it takes effect even when there are none.
  if (parent) {
    r->parentToken = *parent;
    r->rows->setContainerKind(parent->kind);
  }
  if (tokens && tokens->count == ~uint64_t{0}) return stFail;
  uint64_t n = 0;
  const Token* list = viewTokensOf(tokens, &n);
  // An empty set leaves rows and selection as they are, even without append; emptying a list is
  // the task of tlvClear.
  if (n == 0) return stOk;
  if (!append) r->selection = tlvSelection{};
  const statusCode st = r->rows->fill(list, n, append);
  if (st != stOk) return st;
  // Sorting needs a sort column; at -1 the rows stay in the order in which the model took them.
  if (reSort && r->sortColumn >= 0) tlvSortColumn(*r);
  return stOk;
}

// The model alone adds the row and judges duplicates. Nothing is sorted here, so a caller that
// needs the sort order has to ask for it.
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
  // The filter is told once for each row that really went: 10 rows before and 7 after give 3
  // calls, whatever status removeMany returns. The min keeps the unsigned difference at 0 should
  // the count have grown.
  const uint64_t before = r->rows->count();
  const statusCode st = r->rows->removeMany(list, n);
  for (uint64_t gone = before - std::min(before, r->rows->count()); gone; --gone) dspFilterRowRemoved(listId);
  return st;
}

statusCode tlvClear(uint32_t listId, bool refill, bool resetPictures, int32_t pictureSize) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  // The tokens are copied out before the model is cleared, since the refill has no other source
  // for them. Without refill the list ends up empty.
  std::vector<Token> keep;
  if (refill) keep = r->rows->tokens();
  r->rows->clear();
  r->selection = tlvSelection{};
  // The size is kept in 16 bits. A negative one, such as the -1 passed when a container goes,
  // keeps the old size.
  if (resetPictures && pictureSize >= 0) r->pictureSize = static_cast<uint16_t>(pictureSize);
  if (refill && !keep.empty()) {
    const statusCode st = r->rows->fill(keep.data(), keep.size(), false);
    if (st != stOk) return st;
    if (r->sortColumn >= 0) tlvSortColumn(*r);
  }
  return stOk;
}

DA tlvCopyTokens(uint32_t listId) {
  // The caller owns the returned store and frees it with memFreeDA. An unknown or empty list gives
  // a store with no elements, though room for one is asked for.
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
  // Checked before anything is cleared, so a refused call leaves the old columns in place. The
  // argument must not be the list's own store, which is emptied before the copy.
  if (!columns || !columns->data || columns->elementSize != sizeof(columnEntry) || columns->count == 0) return stFail;
  memClearDA(&r->columns);
  for (uint64_t i = 0; i < columns->count; ++i) memAppendDA(&r->columns, memAtDA(columns, i));
  return tlvApplyColumns(listId);
}

statusCode tlvApplyColumns(uint32_t listId) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  setRowColumns(*r);
  r->window->applyColumns(r->rows->columns());
  // The sort state starts from none and is then taken from the entries alone, so a column set
  // without a direction leaves the list unsorted.
  r->sortColumn = -1;
  r->sortDirection = 0;
  r->arrowColumn = 999;
  int32_t sortColumn = -1, direction = 0;
  for (uint64_t i = 0; i < r->columns.count; ++i) {
    tlvColumn c;
    std::memcpy(&c, memAtDA(&r->columns, i), sizeof c);
    // The last entry with a direction wins, and only its sign counts: directions 0, 1 and -5 sort
    // by column 2 with direction -1.
    if (c.sortDirection) {
      sortColumn = int32_t(i);
      direction = c.sortDirection < 0 ? -1 : 1;
    }
  }
  return sortColumn >= 0 ? tlvSort(*r, sortColumn, direction, false) : statusCode{stOk};
}

// The live header is read into the entries first, so the caller gets the widths and order the user
// sees now. Each output may be null.
statusCode tlvGetColumns(uint32_t listId, DA* out, int32_t* sortColumn, int32_t* sortDirection) {
  const statusCode st = tlvReadColumns(listId);
  if (st != stOk) return st;
  const tlvRecord* r = recordOf(listId);
  if (out) {
    // What out held is freed before it is set up again, so it must be a properly initialised DA
    // and not raw memory.
    memFreeDA(out);
    if (memInitDA(out, sizeof(tlvColumn), std::max<uint64_t>(r->columns.count, 1), false) != stOk) return stNoMemory;
    for (uint64_t i = 0; i < r->columns.count; ++i) memAppendDA(out, memAtDA(&r->columns, i));
  }
  if (sortColumn) *sortColumn = r->sortColumn;
  if (sortDirection) *sortDirection = r->sortDirection;
  return stOk;
}

// Writes the header's state back into the stored entries. Entries stay in model order and only
// position tells where a column is shown: when the third column is dragged to the front, entry 2
// stays third and gets position 0.
statusCode tlvReadColumns(uint32_t listId) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  const QHeaderView* h = r->window->details()->header();
  // A hidden section has size 0 and keeps its stored width. Larger widths are cut at 65535, since
  // the field holds 16 bits.
  const bool details = r->window->current() == r->window->details();
  // Taking the smaller of the two counts keeps the loop inside both the entries and the header.
  const uint64_t n = std::min<uint64_t>(r->columns.count, static_cast<uint64_t>(h->count()));
  for (uint64_t i = 0; i < n; ++i) {
    const int section = static_cast<int>(i);
    tlvColumn e;
    std::memcpy(&e, memAtDA(&r->columns, i), sizeof e);
    // Widths only from the details mode: the header of a hidden view may
    // have other sizes than the user left.
    if (details && h->sectionSize(section) > 0) e.width = static_cast<uint16_t>(std::min(h->sectionSize(section), 0xFFFF));
    e.position = static_cast<uint16_t>(h->visualIndex(section));
    // Only the sort column carries a direction, which is what lets tlvApplyColumns find the sort
    // again when the same entries are set later.
    e.sortDirection = int32_t(i) == r->sortColumn ? int8_t(r->sortDirection) : int8_t{0};
    e.reserved = 0;
    std::memcpy(memAtDA(&r->columns, i), &e, sizeof e);
  }
  return stOk;
}

// The columns are read first so that the menu matches the header as it is now. The caller owns the
// menu; tlvNotify deletes it after the popup.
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
  if (command == dspCmdColumnNone) return tlvSort(*r, -1, 0, false);
  // The offset from dspCmdColumnFirst is the column, so first + 2 orders by column 2. A direction
  // already in use is kept; an unsorted list starts with 1.
  if (command >= dspCmdColumnFirst && command < dspCmdColumnNone) {
    const uint32_t column = command - dspCmdColumnFirst;
    if (column >= r->columns.count) return stInvalid;
    return tlvSort(*r, int32_t(column), r->sortDirection ? r->sortDirection : 1, false);
  }
  // Commands outside the column range belong to the program's actions and are triggered there.
  uiCommandAction(command)->trigger();
  return stOk;
}

statusCode tlvSetViewMode(uint32_t listId, uint32_t viewMode) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  if (viewMode != tlvModeLargeIcons && viewMode != tlvModeDetails && viewMode != tlvModeThumbnails) return stFail;
  // The widths the user left in the details mode, before it is left.
  if (r->window->current() == r->window->details() && viewMode != tlvModeDetails) tlvReadColumns(listId);
  // Switching comes after the widths are read, because tlvReadColumns takes widths only while the
  // details view is the current one.
  r->viewMode = viewMode;
  r->window->showMode(viewMode);
  return stOk;
}

uint32_t tlvGetViewMode(uint32_t listId) {
  const tlvRecord* r = recordOf(listId);
  return r ? r->viewMode : 0;
}

statusCode tlvResetPictures(uint32_t listId) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  r->window->resetPictures();
  return stOk;
}

// The spacing value is ignored; the answer only tells whether the list exists.
statusCode tlvSetIconSpacing(uint32_t listId, uint32_t) { return recordOf(listId) ? statusCode{stOk} : statusCode{stNotFound}; }

// Changes what the list counts as its container without touching the rows. The token decides which
// added and moved objects get a row, and it is the target of a right click on empty space.
statusCode tlvSetParentToken(uint32_t listId, const Token& t) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  r->parentToken = t;
  r->rows->setContainerKind(t.kind);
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

// Unlike its neighbours this answers stFail for an unknown list.
statusCode tlvRefreshToken(uint32_t listId, const Token& t) {
  tlvRecord* r = recordOf(listId);
  return r ? r->rows->refresh(t) : statusCode{stFail};
}

statusCode tlvRefreshTokens(uint32_t listId, const DA* tokens) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  uint64_t n = 0;
  const Token* list = viewTokensOf(tokens, &n);
  // The result is that of the last token only; earlier failures do not show. An empty set gives
  // stFail.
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
  // The given rectangle is in the parent's coordinates, while the record keeps screen coordinates.
  // With the parent's area at (100, 50), a list moved to (10, 20) is recorded at (110, 70).
  r->window->setGeometry(rect);
  r->rect = screenRect(r->window);
  return stOk;
}

// With client set, the result covers only the current view's viewport, so header and scroll bars
// are left out. Both forms are relative to the parent; without one, the client area is relative to
// the list window itself.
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

// The widget itself must carry the id, since parents are not searched, and the list must be live.
// An id of -1 accepts any list; other negative ids turn into huge unsigned values that match no
// 32-bit id.
bool tlvIsList(const QWidget* window, int64_t listId) {
  if (!window) return false;
  const QVariant v = window->property(tokenListWidget::listIdProperty);
  if (!v.isValid() || !recordOf(v.toUInt())) return false;
  return listId == -1 || v.toUInt() == static_cast<uint64_t>(listId);
}

// ---- look-ups -------------------------------------------------------------------------------

int64_t tlvFindRowKey(const tlvRecord& r, const Token& t, int64_t* position) {
  // The key starts at -1, which stays the answer unless the model's search writes one.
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
  // Only the current view is asked. A cursor on empty space gives an invalid index and so a
  // default Token.
  const QModelIndex i = v->indexAt(v->viewport()->mapFromGlobal(at));
  return i.isValid() ? r.rows->tokenAt(i.row(), Token{}) : Token{};
}

void tlvSetRowPicture(tlvRecord& r, const Token& t, int32_t picture) { r.rows->setRowPicture(t, picture); }

// ---- the selection summary --------------------------------------------------------

int16_t tlvKindBit(const Token& t) {
  // The selection kinds are the menu rules' (tlvKind* = tokenMenu*).
  static_assert(int(tlvKindFolderItem) == int(tokenMenuFolder) && int(tlvKindGroup) == int(tokenMenuGroup));
  return static_cast<int16_t>(tokenMenuKind(t));
}

statusCode tlvGetSelection(uint32_t listId, tlvSelection* out) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  // The summary is worked out anew on each call, so the record's copy is brought up to date even
  // when out is null.
  tlvComputeSelection(*r);
  if (out) *out = r->selection;
  return stOk;
}

// ---- renaming in place ------------------------------------------------------------------

namespace {

// The field over a row's name: Enter or leaving it stores, Escape drops.
class labelEditor : public QLineEdit {
 public:
  labelEditor(QWidget* parent, uint32_t listId, const Token& t) : QLineEdit(parent), listId_(listId), token_(t) {
    setObjectName(QStringLiteral("tlvLabelEdit"));
    // Qt also emits this signal when the field loses the focus, which is how leaving the field
    // stores the name.
    connect(this, &QLineEdit::editingFinished, this, [this] { finish(true); });
  }

 protected:
  // The keys that end the editor are its own: Return and Enter store and
  // close it without reaching the list, which would open the row.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      e->accept();
      finish(e->key() != Qt::Key_Escape);
      return;
    }
    QLineEdit::keyPressEvent(e);
  }

 private:
  void finish(bool store) {
    if (done_) return;
    // Set before anything else, because moving the focus or hiding the field can emit
    // editingFinished again. Without it, Escape would end in a second call that stores the text it
    // was meant to drop.
    done_ = true;
    if (store) commit();
    // Cleared only after the commit, which reads the mode to decide what gets renamed.
    if (tlvRecord* r = recordOf(listId_)) r->renameMode = 0;
    // The list (the viewport's view) takes the keys again.
    QWidget* view = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    if (view && window()->focusWidget() == this) view->setFocus();
    hide();
    // The field is still inside its own event or signal here, so it must not be deleted at once.
    deleteLater();
  }
  void commit() {
    const QString name = text();
    const tlvRecord* r = recordOf(listId_);
    // An empty name, a list that has gone or a token that is now read-only drops the edit without
    // a message.
    if (name.isEmpty() || !r || tokenIsReadOnly(token_)) return;
    // In rename mode an item's file name is what the user edits, else its
    // display name; the comparison minds the case, so a change of case
    // alone renames.
    const bool fileName = r->renameMode && (token_.kind == tokenKindItem || token_.kind == tokenKindFoundItem);
    strBlock before = tokenGetText(token_, fileName ? fieldFileName : 101, 0);
    const bool same = qtText(before) == name;
    memFreeDA(&before);
    if (same) {
      // The label shows what the object holds again.
      tlvRefreshToken(listId_, token_);
      return;
    }
    strBlock s = strFromQt(name);
    statusCode st;
    // Three ways to store: outside rename mode the token's text is set; in rename mode an item's
    // file is renamed, and any other kind has its name field set. That field is looked up by kind
    // - 1, so kind 1 asks for entry 0, and a kind outside 1 to 77 uses field 0.
    if (!r->renameMode)
      st = tokenSetText(token_, 1, s);
    else if (fileName)
      st = dbRenameItemFile(token_, fieldFileName, s, false);
    else
      st = tokenSetText(token_, token_.kind >= 1 && token_.kind <= 77 ? tokenNameField(token_.kind - 1u) : 0, s);
    memFreeDA(&s);
    // A refused name costs a log entry and a beep, and the row shows its old text again. The field
    // closes all the same.
    if (st != stOk) {
      logMsg(logNormal, "list label edit refused", st, token_.kind, LOGSRC, __LINE__);
      uiUp().beep(1);
      tlvRefreshToken(listId_, token_);
      return;
    }
    Token changed = token_;
    shellUp().postMessage(appEventObjectChanged, &changed, 1);
    tlvRefreshToken(listId_, token_);
  }
  uint32_t listId_;
  // A copy, because the field lives on after tlvEditLabel has returned and its caller's token may
  // be gone.
  Token token_;
  bool done_ = false;
};

// Being renamable is not enough: the kind must also be able to hold files or be a collection.
bool hasEditableName(const Token& t) {
  return tokenKindAllows(t, tokenCapRename) &&
         (tokenKindAllows(t, tokenCapHasFiles) || tokenKindAllows(t, tokenCapCollection));
}

}  // namespace

// stOk means that the field is open, not that a name was stored. Storing happens later in the
// field's finish, and a failure there does not reach this caller.
statusCode tlvEditLabel(uint32_t listId, const Token& t, bool withFile) {
  tlvRecord* r = recordOf(listId);
  if (!r) return stNotFound;
  const int64_t row = r->rows->findRow(t);
  if (row < 0) return stNotFound;
  // Read-only tokens and the items inside an archive keep their names.
  if (!hasEditableName(t) || dbTokenIsReadOnly(t) || tokenIsReadOnly(t) || tokenTestFlag(t, attrContainerItems))
    return stFail;
  if (withFile && t.kind != tokenKindItem && t.kind != tokenKindFoundItem) return stFail;
  QAbstractItemView* v = r->window->current();
  const QModelIndex index = r->rows->index(static_cast<int>(row), 0);
  // Scrolled into view first, so that the rectangle asked for next lies in the visible part of the
  // viewport.
  v->scrollTo(index);
  QRect place = v->visualRect(index);
  // Leaves before rename mode is set, since without a field nothing would clear the mode again.
  if (place.isEmpty()) return stFail;
  // Rename mode renames an item's file: asked for (40128), or always
  // with option 449 unless the token is shown read-only.
  r->renameMode = withFile || (optGetBool(prfAlwaysRenameLinkedFiles) && !tokenTestFlag(t, attrShownReadOnly));
  // Low rows get a taller field: with a font height of 16 and a row of 18 the field is 22 high,
  // while a row of 30 keeps its 30.
  place.setHeight(std::max(place.height(), v->fontMetrics().height() + 6));
  // The viewport must be the parent: visualRect gives viewport coordinates, and finish reaches the
  // view as the parent's parent. The field deletes itself when it ends.
  auto* editor = new labelEditor(v->viewport(), listId, t);
  strBlock text = tokenGetText(t, 101, 0);
  editor->setText(qtText(text));
  memFreeDA(&text);
  editor->setGeometry(place);
  editor->selectAll();
  editor->show();
  editor->setFocus();
  return stOk;
}

// ---- the window table's operations -----------------------------------------------------

namespace {
statusCode selectRow(uint32_t listId, const Token& t) {
  tlvRecord* r = recordOf(listId);
  // An unknown list and a token without a row both end as -1 and give stFail, with the selection
  // unchanged.
  const int64_t at = r ? r->rows->findRow(t) : -1;
  if (at < 0) return stFail;
  QAbstractItemView* v = r->window->current();
  const QModelIndex index = r->rows->index(static_cast<int>(at), 0);
  // Replaces the whole selection with this one row and makes it current, so keyboard moves start
  // from it.
  v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  v->scrollTo(index);
  return stOk;
}
}  // namespace

// ---- what the window table asks of a list -----------------------------------------------

statusCode tokenListWidget::closeView() { return tlvDestroy(listId_); }
statusCode tokenListWidget::showView(bool shown) {
  if (!recordOf(listId_)) return stNotFound;
  setVisible(shown);
  return stOk;
}
statusCode tokenListWidget::moveView(const QRect& rect) { return tlvMove(listId_, rect, 0); }
statusCode tokenListWidget::selectionOf(tlvSelection* out) { return tlvGetSelection(listId_, out); }
// The first token is not used. The call fails only when the add is refused and the token has no
// row either; a token already listed counts as added.
statusCode tokenListWidget::addToken(const Token&, const Token& t, bool select) {
  // A row the list made already (a new object under the shown container) is selected all the same.
  tlvRecord* r = recordOf(listId_);
  if (!r || (tlvAddToken(listId_, t, true) != stOk && tlvFindRowIndex(*r, t, nullptr) < 0)) return stFail;
  if (select) selectRow(listId_, t);
  return stOk;
}
statusCode tokenListWidget::selectToken(const Token& t) { return selectRow(listId_, t); }
// Goes through tlvRemoveToken and not straight to the model, so that the display filter's total
// follows.
statusCode tokenListWidget::removeToken(const Token& t) { return tlvRemoveToken(listId_, t); }
