// Find in folder: the item menu's searches that collect every item of a kind
// below the chosen folders, without a query. The thread walks the item
// tables of the catalogs concerned and stores each match as a hit of the
// find, with the notices of a normal find.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatStats.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenLists.h"
#include "database/dbUnload.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "search/findHits.h"
#include "search/findKindCodes.h"
#include "system/fileTypeEngine.h"

namespace {

constexpr statusCode stCancelledWalk = 22036;
constexpr statusCode stNotRegistered = 22002;
constexpr uint32_t codeAudioCdTrack = 0x44437561;  // 'DCua'
constexpr uint32_t codePdf = 0x2E504446;           // ".PDF"
constexpr uint32_t codeEpub = 0x45505542;          // "EPUB"
constexpr uint32_t codeEps = 0x2E455053;           // ".EPS": a photo kind, not a picture here
constexpr uint16_t fieldFiles = 109;

template <size_t N>
bool inList(const uint32_t (&codes)[N], uint32_t code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

bool isPicture(uint32_t code) { return (code != codeEps && inList(fkPhotoCodes, code)) || ftIsRaw(code); }
bool isAudio(uint32_t code) { return inList(fkSongCodes, code); }

// The media kinds of "all media files": audio, pictures, RAW and video, and
// the documents the catalog's switches add.
bool isMedia(uint32_t code, uint32_t fileType, const fndeFolderSwitches& s) {
  if (fileType == codeAudioCdTrack) return true;
  if (code == 0) return false;
  if (isAudio(code) || isPicture(code) || ftIsVideo(code)) return true;
  if (s.pdf && code == codePdf) return true;
  return s.comic && (inList(fkComicCodes, code) || code == codeEpub);
}

// Whether the catalog is searched: its item table has records.
bool itemsInMemory(uint32_t catId) {
  DA table{};
  return dbCatItemTable(catId, &table) == stOk && table.data != nullptr;
}

// The cancel of the walk: the window's event, read once under the context's
// lock, and the run's own stop (fndeRunCancelled).
struct walkCancel {
  findContext probe{};
  bool set() const { return fndeRunCancelled(&probe); }
};

bool readCancel(uint32_t findId, walkCancel* out) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return false;
  out->probe.findId = findId;
  out->probe.windowId = c->windowId;
  out->probe.cancel = c->cancel;
  fndeReleaseFindCtx(c);
  return true;
}

// The children of every folder of one catalog, in table order: the table's
// indices sorted by parent id (a stable sort), so that a folder's children
// are one range however their ids lie (a folder moved below a later one
// keeps its lower id) and whatever number of children the folder records.
// Made once per catalog and walk thread; a changed table makes it again.
struct childIndex {
  uint32_t catId = tokenNoId;
  const void* table = nullptr;
  uint64_t count = 0;
  std::vector<uint32_t> byParent;  // table indices, ordered by their items' parent ids

  void build(uint32_t cat, const itemInfo* items, uint64_t n) {
    catId = cat;
    table = items;
    count = n;
    byParent.resize(n);
    for (uint64_t i = 0; i < n; ++i) byParent[i] = uint32_t(i);
    std::stable_sort(byParent.begin(), byParent.end(),
                     [items](uint32_t a, uint32_t b) { return items[a].parentId < items[b].parentId; });
  }
  bool fits(uint32_t cat, const itemInfo* items, uint64_t n) const { return cat == catId && items == table && n == count; }
  // The range of the folder's children.
  std::pair<uint64_t, uint64_t> childrenOf(const itemInfo* items, uint32_t folderId) const {
    const auto lo = std::lower_bound(byParent.begin(), byParent.end(), folderId,
                                     [items](uint32_t i, uint32_t id) { return items[i].parentId < id; });
    const auto hi = std::upper_bound(lo, byParent.end(), folderId,
                                     [items](uint32_t id, uint32_t i) { return id < items[i].parentId; });
    return {uint64_t(lo - byParent.begin()), uint64_t(hi - byParent.begin())};
  }
};
thread_local childIndex t_children;

// One folder being walked: its place in the table and the range of its
// children in the index still to be seen.
struct walkFrame {
  uint32_t index;
  uint64_t next, end;
};

}  // namespace

fndeFolderSwitches fndeFolderSwitchesOf(const catStats& info) {
  fndeFolderSwitches s;
  s.pdf = info.features[cfPdfPreview] != 0 || optGetBool(prfScnXpdfReadThumbnail);
  s.comic = info.features[cfComicPreview] != 0 || info.features[cfBookPreview] != 0;
  return s;
}

bool fndeFolderKindMatches(int64_t kind, const itemInfo& item, uint32_t code, const fndeFolderSwitches& s) {
  if (item.flags & itemFlagFolder) return false;
  switch (kind) {
    case folderFindFiles:
      return true;
    case folderFindVideos:
      return code != 0 && ftIsVideo(code);
    case folderFindPictures:
      return code != 0 && isPicture(code);
    case folderFindAudio:
      return item.typeCode == codeAudioCdTrack || (code != 0 && isAudio(code));
    case folderFindMedia:
      return isMedia(code, item.typeCode, s);
    case folderFindPreviews:
      return (item.flags & itemFlagPreview) != 0;
    case folderFindMediaWithoutPreview:
      return (item.flags & (itemFlagInArchive | itemFlagPreview)) == 0 && isMedia(code, item.typeCode, s);
    default:
      return false;
  }
}

bool fndeTokensSpanCatalogs(const DA& tokens) {
  const uint64_t n = tokens.data ? tokens.count : 0;
  for (uint64_t i = 1; i < n; ++i)
    if (static_cast<const Token*>(memAtDA(&tokens, i))->id2 != static_cast<const Token*>(memAtDA(&tokens, 0))->id2)
      return true;
  return false;
}

statusCode fndeFolderWalk(Token* folder, int64_t kind, uint32_t findId, uint32_t windowId, const catStats* info) {
  if (!folder) return stFail;
  walkCancel cancel;
  if (!readCancel(findId, &cancel)) return stNotRegistered;
  if (cancel.set()) return stCancelledWalk;
  const uint32_t catId = folder->id2;
  fndeFolderSwitches switches;
  if (info) {
    switches = fndeFolderSwitchesOf(*info);
  } else {
    catStats own{};
    if (dbCatInfo(catId, &own, false) == stOk) switches = fndeFolderSwitchesOf(own);
  }
  if (folder->kind == tokenKindCatalog) {
    uint32_t parent = 0;
    dbCatParentFolder(catId, &parent);
    *folder = Token{tokenKindItem, parent, catId, 0, 0};
  }
  if (folder->kind != tokenKindItem || folder->id3 == tokenNoId) return -1;
  const uint32_t parentFolder = folder->id1;

  // The matches in table order, gathered under the catalog's lock; their
  // hits are built and stored after it, one at a time.
  std::vector<uint32_t> matches;
  statusCode st = stOk;
  {
    dbCatReadLock lock;
    CatHeader* h = nullptr;
    if ((st = dbCatItemsShared(catId, lock, &h)) != stOk) return st;
    const uint64_t count = std::min<uint64_t>(h->itemTable.data ? h->itemTable.count : 0, h->itemCount);
    const auto* items = static_cast<const itemInfo*>(static_cast<const void*>(h->itemTable.data));
    const bool needsCode = kind != folderFindFiles && kind != folderFindPreviews;
    auto test = [&](const itemInfo& item) {
      const uint32_t code = needsCode ? dbItemTypeCode(catId, item.itemId) : 0;
      if (fndeFolderKindMatches(kind, item, code, switches)) matches.push_back(item.itemId);
    };
    if (folder->id3 == 0) {
      // The root's walk takes every file of the table in its order.
      for (uint64_t i = 0; i < count && st == stOk; ++i) {
        if (cancel.set()) st = stCancelledWalk;
        else if (!(items[i].flags & itemFlagFolder)) test(items[i]);
      }
    } else {
      uint32_t index = 0;
      if ((st = ciifID(catId, folder->id3, &index)) != stOk) {
        logErr(st, LOGSRC, __LINE__, catId, folder->id3);
        return st;
      }
      if (!t_children.fits(catId, items, count)) t_children.build(catId, items, count);
      // Depth first through the index, on a stack of its own (no nesting of
      // a catalog's folders can exhaust the thread's stack). A folder that is
      // already on the chain above (a damaged table that makes a folder its
      // own ancestor) is passed over, logged once per walk.
      std::vector<bool> onChain(count, false);
      std::vector<walkFrame> frames;
      auto enter = [&](uint32_t at) {
        const auto [from, to] = t_children.childrenOf(items, items[at].itemId);
        onChain[at] = true;
        frames.push_back({at, from, to});
      };
      enter(index);
      bool loopLogged = false;
      while (!frames.empty()) {
        walkFrame& f = frames.back();
        if (f.next == f.end) {
          onChain[f.index] = false;
          frames.pop_back();
          continue;
        }
        if (cancel.set()) {
          st = stCancelledWalk;
          break;
        }
        const uint32_t at = t_children.byParent[f.next++];
        const itemInfo& item = items[at];
        if (!(item.flags & itemFlagFolder)) {
          test(item);
          continue;
        }
        if (onChain[at]) {
          if (!loopLogged) logMsg(logNormal, "findInFolder: folder within itself", catId, item.itemId, LOGSRC, __LINE__);
          loopLogged = true;
          continue;
        }
        enter(at);
      }
    }
  }
  if (st == stCancelledWalk) return st;
  const statusCode walked = st;
  st = stOk;
  findContext notice{};
  notice.findId = findId;
  notice.windowId = windowId;
  for (uint32_t itemId : matches) {
    if (cancel.set()) return stCancelledWalk;
    st = fndeAddHit(findId, Token{tokenKindItem, parentFolder, catId, itemId, 0});
    if (st != stOk) continue;
    const uint32_t hits = fndeHitCount(findId);
    if (hits < 100 || hits % 77 == 0) fndeNotify(32801, notice, hits);
  }
  return walked != stOk ? walked : st;
}

statusCode fndeFindInFolder(uint32_t findId) {
  const auto start = std::chrono::steady_clock::now();
  const uint32_t startTick = dbTick();
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return 0;
  // 1. The context's folders, kind and window; the containers of the hits.
  DA folders{};
  if (c->selectedCatalogs.data && c->selectedCatalogs.elementSize == sizeof(Token))
    memCopyDA(&c->selectedCatalogs, &folders);
  const int64_t kind = c->folderKind;
  findContext run{};
  run.findId = findId;
  run.windowId = c->windowId;
  if (!c->hits) c->hits = new findHitStore();
  fndeReleaseFindCtx(c);

  // 2. and 3. The sync thread waits; the folders of one catalog lie together.
  lsSyncThreadPause();
  logMsg(logNormal, "findInFolder starting", findId, int64_t(startTick), LOGSRC, __LINE__);
  if (fndeTokensSpanCatalogs(folders)) dbSortTokens(&folders, sortById2, true);

  // 4. and 5. Each folder; each catalog loaded for its walk when it was not in memory.
  statusCode last = stOk;
  const uint64_t n = folders.data ? folders.count : 0;
  uint32_t infoOf = tokenNoId;
  catStats info{};
  std::unique_ptr<dbCatUseMark> searching;
  uint32_t loadedHere = tokenNoId;  // the catalog this walk loaded
  for (uint64_t i = 0; i < n; ++i) {
    Token t = *static_cast<const Token*>(memAtDA(&folders, i));
    const uint32_t catId = t.id2;
    if (!itemsInMemory(catId) && dbFindCatPtr(catId)) {
      if (dbCatFiles().loadCatData(catId, 1, 1) != stOk) logErr(stFail, LOGSRC, __LINE__, catId);
      if (dbCatIsLoaded(catId)) loadedHere = catId;
    }
    // The mark is held from the catalog's first folder to its last.
    if (!searching) searching = std::make_unique<dbCatUseMark>(catId, catUseSearched);
    fndeNotify(32799, run, dbCatValue(catId, fieldFiles), 0, 0, 1);
    if (catId != infoOf) {
      info = catStats{};
      dbCatInfo(catId, &info, false);
      infoOf = catId;
    }
    last = fndeFolderWalk(&t, kind, findId, run.windowId, &info);
    const bool catalogEnds = i + 1 == n || static_cast<const Token*>(memAtDA(&folders, i + 1))->id2 != catId;
    if (catalogEnds) {
      searching.reset();
      if (loadedHere == catId) dbUnloadCatalog(catId, true, true, nullptr);
      loadedHere = tokenNoId;
    }
  }
  // 6. and 7.
  memFreeDA(&folders);
  const uint32_t hits = fndeHitCount(findId);
  logMsg(logNormal, "findInFolder completed", findId, int64_t(dbTick()), LOGSRC, __LINE__);
  logMsg(logNormal, "elapsed time.. (in secs), nItems",
         std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count(), hits,
         LOGSRC, __LINE__);
  lsSyncThreadResume();

  // 8. The final counts. The found list keeps its index by hit id as hits are
  // added, so there is nothing to rebuild.
  bool finalLock = false;
  if (fndeGetFindCtx(findId, &c) == stOk) {
    finalLock = true;
    fndePostHitCounts(findId, c);
    memFreeDA(&c->searchList);
    fndeReleaseFindCtx(c);
  }
  // 9. The end notices, also after a cancel.
  fndeNotify(32803, run, 0, 1, 1);
  fndeNotify(32805, run, 0);
  fndeNotify(32804, run, 0, 1, 0xFFFF);
  if (finalLock && last == stOk && optGetBool(prfPlaySound)) shellUp().postMessage(32880, nullptr, 0);
  fndeNotify(32806, run, 0);
  return finalLock ? 1 : 0;
}
