/*
 * Runs drags of the selected rows and answers the messages of the drop targets on both views. In
 * each direction the owner is asked through a signal carrying a local notice, and its answer is
 * read from that notice right after the emit, so the receiver has to run within the emit. A
 * handler may end the list, so the record is looked up again by list id before it is used after a
 * signal.
 */
#include "views/token/tokenListDrag.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTreeView>
#include <QListView>

#include "core/log.h"
#include "database/tokenEngine.h"
#include "views/dragDrop/dragRun.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

bool same(const Token& a, const Token& b) {
  return a.kind == b.kind && a.id1 == b.id1 && a.id2 == b.id2 && a.id3 == b.id3 && a.id4 == b.id4;
}

// The row of a token in the list, -1 without one.
int rowOf(const tlvRecord& r, const Token& t) {
  // Kind 0 is the empty token, which no row should match.
  if (!t.kind) return -1;
  for (int i = 0; i < r.rows->rowCount(); ++i)
    if (same(r.rows->tokenAt(i, Token{}), t)) return i;
  return -1;
}

}  // namespace

void tlvConnectDragDrop(tlvRecord& r) {
  if (!r.acceptDrops) return;
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(r.window->details()),
                               static_cast<QAbstractItemView*>(r.window->icons())})
    dspRegisterDropTarget(v, nullptr, tlvDropCallback);
}

void tlvBeginDrag(uint32_t listId) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r || !r->allowDrag) return;
  // Called to renew r->selection, so it must run before the notice copies that summary.
  tlvGetSelection(listId, nullptr);
  viewNotice n{};
  n.viewId = listId;
  n.selection = r->selection;
  n.kind = r->listKind;
  n.token = r->parentToken;
  emit r->window->dragStarting(n);
  r = tlvRecordOf(listId);
  if (r) tlvDnD(*r, n.copyFlag == 1);
}

Qt::DropAction tlvDnD(tlvRecord& r, bool copyOnly) {
  const QModelIndexList rows = r.window->selection()->selectedRows();
  // Without selected rows, or when the model has nothing to drag, the data is null and no drag
  // starts.
  QMimeData* data = rows.isEmpty() ? nullptr : r.rows->mimeData(rows);
  if (!data) return Qt::IgnoreAction;
  logMsg(logDetail, "tlvDnD:", int64_t(rows.size()), data->data(QStringLiteral("text/uri-list")).size(), LOGSRC,
         __LINE__);
  dspSetDragEffects(data, copyOnly ? Qt::CopyAction : Qt::MoveAction);
  return dspRunDrag(r.window->current(), data);
}

uint8_t tlvDropCallback(QWidget* view, uint32_t message, QPoint point, dropPayload* payload) {
  const uint32_t listId = tlvListOfWidget(view);
  tlvRecord* r = tlvRecordOf(listId);
  auto* items = qobject_cast<QAbstractItemView*>(view);
  if (!r || !r->acceptDrops || !items) return 0;
  const QModelIndex at = items->indexAt(point);
  Token target = at.isValid() ? r->rows->tokenAt(at.row(), Token{}) : Token{};
  // Kind 0 means that the point is on no row.
  if (!target.kind) target = r->dropOnParent ? r->parentToken : Token{};
  else if (r->parentToken.kind == tokenKindAlbum) target = r->parentToken;
  viewNotice n{};
  n.viewId = listId;
  n.dropTarget = target;
  switch (message) {
    case dtHoverTest: {
      emit r->window->dropTested(n);
      if (!(r = tlvRecordOf(listId))) return 0;
      if (payload) payload->copyFlag = n.copyFlag;
      // The owner may have replaced the target, so its row is searched for again instead of taking
      // the one under the pointer. A refused drop or the list's parent gives -1, which shows no
      // drop row.
      const int row = n.answer == 1 && !same(n.dropTarget, r->parentToken) ? rowOf(*r, n.dropTarget) : -1;
      r->dropRow = row;
      r->window->setDropRow(row);
      return n.answer;
    }
    case dtHoverExpand:
      emit r->window->dropTested(n);
      return 0;
    case dtLeave:
      r->dropRow = -1;
      r->window->setDropRow(-1);
      return 0;
    case dtDrop: {
      r->dropRow = -1;
      r->window->setDropRow(-1);
      r->window->selection()->clearSelection();
      if (!payload) return 0;
      // Hands on the copy flag that the last hover test stored in the payload.
      n.copyFlag = payload->copyFlag;
      // The paths stay the drop target's: it frees them after the call.
      if (!dspDropNotice(*payload, n)) return 0;
      emit r->window->dropped(n);
      // Reads only the local notice, as the record may be gone after the signal.
      return n.answer;
    }
    default:
      return 0;
  }
}
