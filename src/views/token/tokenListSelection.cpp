// The list's selection summary: the selected tokens and what menus, the
// inspector and the owner windows decide by (kinds, pictures and movies,
// playing times, IPTC and XMP counts, online, read-only, data size).
#include <algorithm>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbFieldIds.h"
#include "database/dbItemTree.h"
#include "database/dbCodes.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "uiservices/appEventRecords.h"
#include "views/token/tokenListWidget.h"
#include "views/token/viewTable.h"
#include "views/window/windowManager.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace {

// Kind ids of an item's name (tokenKindId).
constexpr uint32_t kindIdAudioFirst = 131014, kindIdAudioLast = 131016, kindIdAudioOther = 132020;
constexpr uint32_t kindIdPicture = kindIdImage, kindIdMovie = 131018;
constexpr uint32_t fieldDataSize = 106, fieldPlayingTime = 2264;

bool isAudioKind(uint32_t kindId) {
  return (kindId >= kindIdAudioFirst && kindId <= kindIdAudioLast) || kindId == kindIdAudioOther;
}

int32_t clampedSeconds(int64_t v) { return v > 0 ? int32_t(std::min<int64_t>(v, INT32_MAX)) : 0; }

// The kinds bit of a normalised token; an item row is a folder item by the
// item's folder flag (a folder that is no archive), whatever picture its row
// was painted with.
int16_t kindBitOf(const Token& normal) {
  if (normal.kind == tokenKindItem || normal.kind == tokenKindFoundItem) {
    const bool folder = dbTokenIsFolder(normal, kindIdFolder) && !tokenTestFlag(normal, attrArchive);
    return folder ? tlvKindFolderItem : tlvKindFileItem;
  }
  return tlvKindBit(normal);
}

// Adds an audio CD's playing time.
void countCatalog(tlvSelection& s, const Token& t, bool) {
  ++s.sized;
  if (!dbCatIsAudioCD(t.id2, true)) return;
  const int32_t seconds = clampedSeconds(dbCatValue(t.id2, fieldCdDuration));
  s.audioPlayingTime += seconds;
  s.totalPlayingTime += seconds;
  ++s.withPlayingTime;
}

// Counts an item's pictures, movies, playing times and XMP files.
void countItem(tlvSelection& s, const Token& t, bool xmpEditable) {
  uint32_t typeCode = 0;
  const uint32_t kindId = tokenKindId(t, &typeCode);
  if (isAudioKind(kindId)) {
    ++s.sized;
    const int32_t seconds = clampedSeconds(tokenValue64(t, fieldPlayingTime));
    s.audioPlayingTime += seconds;
    s.totalPlayingTime += seconds;
    ++s.withPlayingTime;
  } else if (kindId == kindIdPicture) {
    ++s.pictures;
  } else if (kindId == kindIdMovie) {
    const int32_t seconds = clampedSeconds(tokenValue64(t, fieldPlayingTime));
    s.moviePlayingTime += seconds;
    s.totalPlayingTime += seconds;
    ++s.movies;
  }
  if (!typeCode) typeCode = tokenFileType(t, false);
  if (ftCanHaveXmp(typeCode)) {
    ++s.xmpCapable;
    if (xmpEditable) ++s.xmpEditable;
  }
}

// The views' count column of the kind table: what a selected token of the
// kind adds to the summary beyond what every token adds.
struct countColumn {
  void (*count)(tlvSelection& s, const Token& t, bool xmpEditable);
};
constexpr tokenKindColumns<countColumn> kCounts{
    {{tokenKindCatalog}, {countCatalog}},
    {{tokenKindItem}, {countItem}},
};

// Adds one selected token to the summary; catalog folders and folder items
// are counted apart, the summary's folders chosen from them at the end.
void addToken(tlvSelection& s, const Token& t, bool iptcEditAllowed, uint64_t folderCounts[2]) {
  s.tokens.push_back(t);
  if (s.tokens.size() == 1) s.first = t;
  Token copy = t;
  Token normal = tokenNormalize(copy, false);
  if (!normal.kind) normal = t;
  const int16_t bit = kindBitOf(normal);
  s.kinds = static_cast<int16_t>(s.kinds | bit);
  if (bit == tlvKindCatFolder) ++folderCounts[0];
  if (bit == tlvKindFolderItem) ++folderCounts[1];
  const bool catalogOrItem = normal.kind == tokenKindCatalog || normal.kind == tokenKindItem;
  const bool online = iptcEditAllowed && catalogOrItem && dbCatOnline(normal.id2, false);
  if (online) ++s.online;
  const bool readOnly = tokenIsReadOnly(t);
  const bool markedReadOnly = tokenTestFlag(t, attrShownReadOnly);
  if (readOnly)
    ++s.readOnly;
  else if (!markedReadOnly)
    ++s.writable;
  const int64_t size = tokenValue64(t, fieldDataSize);
  if (size > 0) s.dataSize += uint64_t(size);
  if (tokenTestFlag(t, attrGps)) ++s.withPosition;
  if (tokenTestFlag(t, catOptFileCheck)) ++s.fileCheck;
  if (tokenTestFlag(t, attrPhotoPreview)) ++s.flag13784;
  if (tokenTestFlag(t, attrIptc)) ++s.withIptc;

  const bool xmpEditable = iptcEditAllowed && online && !readOnly && !markedReadOnly;
  if (const auto count = kCounts.of(t).count) count(s, t, xmpEditable);
}

}  // namespace

bool tlvIptcEditAllowed(const tlvRecord& r) {
  if (!optGetBool(prfAllowEditIPTC)) return false;
  if (r.listKind == tlvKindFound) return true;
  const uint16_t k = r.parentToken.kind;
  return k == tokenKindCatalog || k == tokenKindItem || k == tokenKindAlbum;
}

void tlvComputeSelection(tlvRecord& r) {
  const uint32_t started = pf::tickCount();
  r.selection = tlvSelection{};
  r.firstSelected = -1;
  QModelIndexList rows = r.window->selection()->selectedRows();
  if (rows.isEmpty()) return;
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  tlvSelection& s = r.selection;
  s.tokens.reserve(static_cast<size_t>(rows.size()));
  uiUp().waitCursor(true);
  const bool iptc = tlvIptcEditAllowed(r);
  uint64_t folderCounts[2] = {0, 0};
  r.firstSelected = rows.front().row();
  for (const QModelIndex& i : rows) {
    if (i.row() < 0 || uint64_t(i.row()) >= r.rows->count()) break;
    addToken(s, r.rows->row(uint64_t(i.row())).token, iptc, folderCounts);
  }
  s.count = s.tokens.size();
  s.folders = (s.kinds & tlvKindCatFolder) ? folderCounts[0] : folderCounts[1];
  uiUp().waitCursor(false);
  logFmt(logDetail, LOGSRC, __LINE__, "%lu items selected, %lums/%lubytes [tlvID %lu]", s.count,
         uint64_t(pf::tickCount() - started), s.dataSize, uint64_t(r.listId));
}

// ---- selecting under program control and reporting ----

namespace {

void noFollow(const viewNotice&) {}
void noRefocus() {}
constinit serviceTable<tlvInspectorHooks> g_inspector{{noFollow, noRefocus}};

// Holds the list's busy flag while a program selection changes the rows'
// states, so the widget's change signals are not taken for the user's.
class busySelecting {
 public:
  explicit busySelecting(tlvRecord& r) : listId_(r.listId) { r.selectionBusy = 1; }
  ~busySelecting() {
    if (tlvRecord* r = tlvRecordOf(listId_)) r->selectionBusy = 0;
  }
  busySelecting(const busySelecting&) = delete;
  busySelecting& operator=(const busySelecting&) = delete;

 private:
  uint32_t listId_;
};

QModelIndex rowIndex(const tlvRecord& r, int64_t row) { return r.rows->index(static_cast<int>(row), 0); }

// Reports when asked and focuses when asked; the record may be gone after
// the report (an owner may end the list).
statusCode reportAndFocus(uint32_t listId, bool report, bool focus) {
  tlvRecord* r = tlvRecordOf(listId);
  if (report && r) tlvSelectionChanged(*r, focus);
  else if (focus && r) r->window->current()->setFocus();
  return stOk;
}

constexpr auto rowsFlags = QItemSelectionModel::Rows;

}  // namespace

const tlvInspectorHooks& tlvInspectorUp() { return g_inspector.get(); }
void setTlvInspectorHooks(const tlvInspectorHooks* t) { g_inspector.set(t); }

statusCode tlvSelectToken(uint32_t listId, const Token& t, bool edit, bool report) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return stNotFound;
  const int64_t row = r->rows->findRow(t);
  if (row < 0) return stFail;
  const QModelIndex index = rowIndex(*r, row);
  {
    busySelecting busy(*r);
    r->window->selection()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rowsFlags);
  }
  r->window->current()->scrollTo(index);
  reportAndFocus(listId, report, true);
  if (edit && tlvRecordOf(listId)) tlvEditLabel(listId, t, false);
  return stOk;
}

statusCode tlvSelectTokens(uint32_t listId, const DA* tokens, bool report, bool focus) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return stNotFound;
  uint64_t n = 0;
  const Token* list = viewTokensOf(tokens, &n);
  if (!n) return stFail;
  QItemSelection chosen;
  for (uint64_t i = 0; i < n; ++i) {
    const int64_t row = r->rows->findRow(list[i]);
    if (row >= 0) chosen.select(rowIndex(*r, row), rowIndex(*r, row));
  }
  {
    busySelecting busy(*r);
    r->window->selection()->select(chosen, QItemSelectionModel::ClearAndSelect | rowsFlags);
  }
  const int64_t first = r->rows->findRow(list[0]);
  if (first >= 0) r->window->current()->scrollTo(rowIndex(*r, first));
  return reportAndFocus(listId, report, focus);
}

statusCode tlvSelectAll(uint32_t listId, bool report, bool deselect, bool focus) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return stNotFound;
  {
    busySelecting busy(*r);
    if (deselect) {
      r->window->selection()->clearSelection();
    } else if (const uint64_t n = r->rows->count()) {
      const QItemSelection all(rowIndex(*r, 0), rowIndex(*r, int64_t(n) - 1));
      r->window->selection()->select(all, QItemSelectionModel::ClearAndSelect | rowsFlags);
    }
  }
  return reportAndFocus(listId, report, focus);
}

statusCode tlvSelectAdjacent(uint32_t listId, bool backwards) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return stNotFound;
  int64_t first = -1;
  for (const QModelIndex& i : r->window->selection()->selectedRows())
    if (first < 0 || i.row() < first) first = i.row();
  const int64_t next = backwards ? (first < 0 ? -1 : first - 1) : first + 1;
  if (next < 0 || uint64_t(next) >= r->rows->count()) return stFail;
  const QModelIndex index = rowIndex(*r, next);
  {
    busySelecting busy(*r);
    r->window->selection()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rowsFlags);
  }
  r->window->current()->scrollTo(index);
  reportAndFocus(listId, true, false);
  tlvInspectorUp().refocus();
  return stOk;
}

statusCode tlvSelectionChanged(tlvRecord& r, bool focus) {
  const uint32_t listId = r.listId;
  if (!tlvRecordOf(listId)) return stNotFound;
  tlvComputeSelection(r);
  const uint32_t viewId = r.listKind == tlvKindFound ? r.ownerId : listId;
  // The main window hears of it (its menus follow, this list becomes the
  // active view) when the list announces its selection.
  if (r.announceSelection) {
    wmSelChangeRecord announced;
    announced.first = r.selection.first;
    announced.count = r.selection.count;
    announced.kinds = r.selection.kinds;
    announced.viewId = viewId;
    shellUp().postMessage(appEventSelectionChanged, nullptr, int64_t(reinterpret_cast<uintptr_t>(&announced)));
  }
  viewNotice n{};
  n.viewId = listId;
  n.selection = r.selection;
  n.kind = r.listKind;
  n.token = r.parentToken;
  emit r.window->selectionNotice(n);
  tlvRecord* live = tlvRecordOf(listId);
  if (!live) return stNotFound;
  if (focus) live->window->current()->setFocus();
  if (n.answer == 1) return 1;
  tlvInspectorUp().follow(n);
  if ((live = tlvRecordOf(listId))) wmActivateView(viewId);
  return 1;
}
