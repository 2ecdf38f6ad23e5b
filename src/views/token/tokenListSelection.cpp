// The list's selection summary: the selected tokens and what menus, the
// inspector and the owner windows decide by (kinds, pictures and movies,
// playing times, IPTC and XMP counts, online, read-only, data size).
#include <algorithm>

#include "core/log.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbFieldIds.h"
#include "database/dbItemTree.h"
#include "database/dbCodes.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/tokenIcons.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

#include <QItemSelectionModel>

namespace {

// Kind ids of an item's name (tokenKindId).
constexpr uint32_t kindIdAudioFirst = 131014, kindIdAudioLast = 131016, kindIdAudioOther = 132020;
constexpr uint32_t kindIdPicture = kindIdImage, kindIdMovie = 131018;
constexpr uint32_t fieldDataSize = 106, fieldPlayingTime = 2264;
constexpr int32_t folderPicture = iconImageOf(iconFolder);

bool isAudioKind(uint32_t kindId) {
  return (kindId >= kindIdAudioFirst && kindId <= kindIdAudioLast) || kindId == kindIdAudioOther;
}

int32_t clampedSeconds(int64_t v) { return v > 0 ? int32_t(std::min<int64_t>(v, INT32_MAX)) : 0; }

// The kinds bit of a normalised token; an item row is a folder item by its
// cached picture (the plain folder's), or, while its row has no picture yet,
// by its flags as the picture would be chosen: a folder that is no archive.
int16_t kindBitOf(const Token& normal, int32_t picture) {
  if (normal.kind == tokenKindItem || normal.kind == tokenKindFoundItem) {
    if (picture >= 0) return picture == folderPicture ? tlvKindFolderItem : tlvKindFileItem;
    const bool folder = dbTokenIsFolder(normal, kindIdFolder) && !tokenTestFlag(normal, attrArchive);
    return folder ? tlvKindFolderItem : tlvKindFileItem;
  }
  return tlvKindBit(normal);
}

// Adds an audio CD's playing time.
void countCatalog(tlvSelection& s, const Token& t, bool) {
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
void addToken(tlvSelection& s, const Token& t, int32_t picture, bool iptcEditAllowed, uint64_t folderCounts[2]) {
  s.tokens.push_back(t);
  if (s.tokens.size() == 1) s.first = t;
  Token copy = t;
  Token normal = tokenNormalize(copy, false);
  if (!normal.kind) normal = t;
  const int16_t bit = kindBitOf(normal, picture);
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
    const tlvRow& row = r.rows->row(uint64_t(i.row()));
    addToken(s, row.token, row.picture, iptc, folderCounts);
  }
  s.count = s.tokens.size();
  s.folders = (s.kinds & tlvKindCatFolder) ? folderCounts[0] : folderCounts[1];
  uiUp().waitCursor(false);
  logFmt(logDetail, LOGSRC, __LINE__, "%lu items selected, %lums/%lubytes [tlvID %lu]", s.count,
         uint64_t(pf::tickCount() - started), s.dataSize, uint64_t(r.listId));
}
