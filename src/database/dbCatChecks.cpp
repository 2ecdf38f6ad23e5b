// Module dbCatChecks: the items an update carries over, the sizes below a folder, the preview check.
#include "database/dbCatChecks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbWalks.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "system/fileTypeEngine.h"

namespace {

// The collecting walk: an item of a media-typed name waits as the pending
// item until its next item shows it does not lie in an archive it opens.
// The ids are collected as they come and sorted once at the end.
struct gatherContext {
  CatHeader* header;
  std::vector<uint32_t>* set;
  bool mediaTyped, metadata;
  uint32_t pending, lastAdded;
  bool hasPending;
  uint64_t m, v, pl, ft;
};

void addId(std::vector<uint32_t>* set, uint32_t id) { set->push_back(id); }

bool inArchive(CatHeader* h, uint32_t id) {
  void* rec = nullptr;
  if (memGetDAByKey(&h->itemTable, id, &rec) != stOk || !rec) return false;
  return static_cast<const itemInfo*>(rec)->flags & itemFlagInArchive;
}

void addAtOnce(gatherContext& c, uint32_t id, uint64_t& count) {
  addId(c.set, id);
  c.lastAdded = id;
  if (c.hasPending && c.pending == id) c.hasPending = false;
  ++count;
}

bool isMetadataEntry(uint32_t type) {
  switch (type) {
    case ieVersion1: case ieDocText: case ieIsrc: case ieAudioTags: case ieMediaInfo: case ieIptc: case ieExif:
    case ieMd5:
      return true;
    default:
      return false;
  }
}

bool gatherEntry(uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  auto& c = *static_cast<gatherContext*>(ctx);
  if (c.hasPending && id != c.pending) {
    if (id == 0 || id == dbNoItem || !inArchive(c.header, id)) {
      addId(c.set, c.pending);
      c.lastAdded = c.pending;
      ++c.ft;
    }
    c.hasPending = false;
  }
  if (id == c.lastAdded) return true;
  if (type == ieName) {
    if (c.mediaTyped && length) {
      uint32_t code = 0;
      ftTypeCodeOfName(reinterpret_cast<const char*>(data), &code, length);
      if (ftIsMediaOrDocument(code)) {
        c.pending = id;
        c.hasPending = true;
      }
    }
  } else if (type == ieComment || type == ieOriginalName || type == ieTags) {
    addAtOnce(c, id, c.v);
  } else if (c.metadata && isMetadataEntry(type)) {
    addAtOnce(c, id, c.m);
  }
  return true;
}

}  // namespace

dbGatheredItems* dbCmdi(dbGatheredItems* out, uint32_t catId, bool mediaTyped, bool metadata) {
  *out = dbGatheredItems{catId, {}};
  const uint32_t started = dbTick();
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  if (const statusCode st = dbCatItemsShared(catId, itemsLock, &h); st != stOk) {
    itemsLock.release();
    logErr(st, LOGSRC, __LINE__, catId);
    return out;
  }
  std::vector<uint32_t> ids;
  gatherContext c{h, &ids, mediaTyped, metadata, 0, dbNoItem, false, 0, 0, 0, 0};
  // Marked over both walks: an unload meanwhile would free the table too.
  dbCatUseMark mark(catId, catUseItemStore);
  // Both walks take the lock per chunk and give it back between chunks.
  itemsLock.release();
  dbWalkStore(catId, gatherEntry, &c, [](void* ctx) {
    auto* g = static_cast<gatherContext*>(ctx);
    if (CatHeader* now = dbFindCatPtr(g->header->catalogId)) g->header = now;
  });
  itemsLock.take(catId);
  if (!(h = dbFindCatPtr(catId))) return out;
  // The walk makes no call after the last entry: a pending last item is
  // added here, as no item of an archive follows it.
  if (c.hasPending) {
    addId(c.set, c.pending);
    ++c.ft;
  }
  const uint32_t wanted = itemFlagLabelMask | (metadata ? itemFlagPreview : 0u);
  for (uint64_t i = 0; i < h->itemTable.count; ++i) {
    if (i && i % dbLockChunk == 0 && itemsLock.yield() && !(h = dbFindCatPtr(catId))) break;
    if (i >= h->itemTable.count) break;
    const auto* r = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
    if (r->flags & wanted) {
      addId(c.set, r->itemId);
      ++c.pl;
    }
  }
  mark.release();
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // The array is the caller's from here on; nobody else sees it while it is filled.
  if (memInitDA(&out->items, sizeof(uint32_t), std::max<size_t>(ids.size(), 1), true) == stOk && !ids.empty()) {
    std::memcpy(out->items.data, ids.data(), ids.size() * sizeof(uint32_t));
    out->items.count = ids.size();
  }
  logFmt(logNormal, LOGSRC, __LINE__,
         "dbCmdi: gathered catID %lu %s items... %llu of %llu items [m%lu|v%lu|pl%lu|ft%lu](%lums)",
         catId, metadata ? "metaData" : "varData", static_cast<uint64_t>(out->items.count),
         static_cast<uint64_t>(h->itemCount), c.m, c.v,
         c.pl, c.ft, dbTick() - started);
  return out;
}

statusCode dbCheckFolderSizes(const Token* t, dbFolderSizes* out) {
  Token item = *t;
  if (item.kind == tokenKindFoundItem) {
    if (const statusCode st = dbFind().hitRef(t->id2, t->id3, &item); st != stOk) return st;
  }
  if (item.kind != tokenKindItem) return -1;
  const uint32_t started = dbTick();
  const uint32_t catId = item.id2, folderId = item.id3;
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  if (const statusCode st = dbCatItemsShared(catId, itemsLock, &h); st != stOk) return st;
  dbCatUseMark mark(catId, catUseItemStore);
  uint32_t from = 0;
  if (folderId != 0) {
    if (const statusCode st = ciifID(catId, folderId, &from); st != stOk) return st;
  }
  // The folders below, sorted; the answer for the last parent asked is kept,
  // since the items of a folder mostly lie together.
  std::vector<uint32_t> set{folderId};
  uint32_t lastParent = dbNoItem;
  bool lastInSet = false;
  auto inSet = [&](uint32_t id) {
    if (id != lastParent) {
      lastParent = id;
      lastInSet = std::binary_search(set.begin(), set.end(), id);
    }
    return lastInSet;
  };
  auto addFolder = [&](uint32_t id) {
    const auto it = std::lower_bound(set.begin(), set.end(), id);
    if (it == set.end() || *it != id) set.insert(it, id);
    lastParent = dbNoItem;
  };
  const uint64_t n = h->itemTable.count;
  auto at = [h](uint64_t i) { return static_cast<const itemInfo*>(memAtDA(&h->itemTable, i)); };
  // Parents are stored before their children: one pass finds every folder below.
  for (uint64_t i = from; i < n; ++i)
    if ((at(i)->flags & itemFlagFolder) && at(i)->itemId != folderId && inSet(at(i)->parentId))
      addFolder(at(i)->itemId);
  dbFolderSizes r{catId, folderId, 0, static_cast<uint32_t>(set.size() - 1), 0};
  for (uint64_t i = from; i < n; ++i)
    if (!(at(i)->flags & itemFlagFolder) && inSet(at(i)->parentId)) {
      ++r.files;
      r.bytes += at(i)->size;
    }
  if (prefsUp().getInt(prfLoggingLevel) > 2 || prefsUp().getBool(prfScnShowPerformanceStats)) {
    char size[cnvSizeBufferSize];
    cnvBytesToText(r.bytes, size, 4, sizeof size);
    std::string line = "checked folderID %lu, found %lu items, %lu folders with @@ in size in %lu ms.";
    line.replace(line.find("@@"), 2, size);
    logFmt(logDetail, LOGSRC, __LINE__, line.c_str(), folderId, r.files, r.subFolders, dbTick() - started);
  }
  if (out) *out = r;
  return stOk;
}

namespace {

std::string sizeText(uint64_t bytes) {
  char buf[cnvSizeBufferSize];
  cnvBytesToText(bytes, buf, 4, sizeof buf);
  return buf;
}

void replaceOnce(std::string& s, const char* mark, const std::string& by) {
  if (const size_t at = s.find(mark); at != std::string::npos) s.replace(at, std::strlen(mark), by);
}

// A media-info record's type and size (big-endian words at 0, 4 and 6);
// false when the entry is too short to hold them.
bool mediaInfoSize(uint32_t catId, uint32_t itemId, uint32_t* type, uint32_t* width, uint32_t* height) {
  uint32_t length = 0;
  const uint8_t* d = nullptr;
  dbCatReadLock lock(catId);
  if (dbItemMediaInfoRef(catId, itemId, &length, &d) != stOk || !d || length < 8) return false;
  *type = uint32_t{d[0]} << 8 | d[1];
  *width = uint32_t{d[4]} << 8 | d[5];
  *height = uint32_t{d[6]} << 8 | d[7];
  return true;
}

struct blobCounts {
  uint64_t archived = 0, previews = 0, checked = 0, falseFlags = 0, emptyDecoded = 0;
  uint64_t images = 0, audios = 0, emptyPreviews = 0, emptyAudios = 0, mismatches = 0;
  uint32_t minSide = 65535, maxSide = 0;
  uint64_t sumSide = 0;
  uint64_t minBytes = 0xFFFFFFFFu, maxBytes = 0, sumBytes = 0;
};

// A difference of more than 0.066 between the preview's and the media
// information's width/height ratios, except for a preview of media type
// 3001 turned by a quarter (the product of the ratios near 1).
bool aspectMismatch(double preview, double media, uint32_t type, double* product) {
  *product = preview * media;
  if (preview == 0 || media == 0) return false;
  if (preview - media <= 0.066 && media - preview <= 0.066) return false;
  return !(type == 3001 && *product >= 0.933 && *product <= 1.066);
}

void checkAspect(uint32_t catId, uint32_t itemId, uint32_t w, uint32_t h, blobCounts& c) {
  uint32_t type = 0, mw = 0, mh = 0;
  if (!h || !mediaInfoSize(catId, itemId, &type, &mw, &mh) || type < 1001 || type > 4000) return;
  const double preview = double(w) / h, media = mh ? double(mw) / mh : 0;
  double product = 0;
  if (!aspectMismatch(preview, media, type, &product)) return;
  logFmt(logDetail, LOGSRC, __LINE__,
         "found presumably wrongly matched preview: %lu.%lu; AR: %f vs %f (%lu; %lux%lu : %lux%lu; %f)",
         catId, itemId, preview, media, type, mw, mh, w, h, product);
  const Token t = tokenItem(catId, itemId);
  logToken("check token/file for preview:", &t, LOGSRC, __LINE__);
  ++c.mismatches;
}

std::string blobReport(uint32_t catId, uint64_t items, uint32_t ms, const blobCounts& c, bool aspectTested) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "checked cat BLOBs for catID %" PRIu32 " (%" PRIu64 " items in %" PRIu32 " ms, %" PRIu64
                " archived). found %" PRIu64 " previews (checked %" PRIu64 " [%" PRIu64 " false flags, %" PRIu64
                " empty prv]), ",
                catId, items, ms, c.archived, c.previews, c.checked, c.falseFlags, c.emptyDecoded);
  std::string r = buf;
  const uint64_t avgSide = c.checked ? c.sumSide / c.checked : 0, avgBytes = c.checked ? c.sumBytes / c.checked : 0;
  std::snprintf(buf, sizeof buf, "between %" PRIu32 " and %" PRIu32 " px in size (avg %" PRIu64 ")", c.minSide,
                c.maxSide, avgSide);
  r += buf;
  std::string sizes = " and @@-@1@ (avg @2@).";
  replaceOnce(sizes, "@@", sizeText(c.minBytes));
  replaceOnce(sizes, "@1@", sizeText(c.maxBytes));
  replaceOnce(sizes, "@2@", sizeText(avgBytes));
  r += sizes;
  std::snprintf(buf, sizeof buf,
                "\r\nfound %" PRIu64 " images and %" PRIu64 " audios in BLOBs (%" PRIu64 " empty previews and %" PRIu64
                " empty audios).",
                c.images, c.audios, c.emptyPreviews, c.emptyAudios);
  r += buf;
  if (aspectTested && c.mismatches) {
    std::snprintf(buf, sizeof buf, " Also found %" PRIu64 " possibly mismatched previews!", c.mismatches);
    r += buf;
  }
  return r;
}

}  // namespace

statusCode dbCheckCatBlobs(uint32_t catId, bool checkAll, uint32_t progressId, bool toMain) {
  const uint32_t started = dbTick();
  CatHeader* h = nullptr;
  if (const statusCode st = dbCatWithItems(catId, &h); st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    return stInvalid;
  }
  // The walk decodes previews and shows its progress: the catalog stays
  // loaded meanwhile (the memory quota's unload passes it by).
  dbCatUseMark mark(catId, catUseItemStore);
  const bool aspectTest = prefsUp().getBool(prfShowDebugMenu) || prefsUp().getBool(prfScnShowPerformanceStats);
  // The ids first, under the catalog's lock: the walk below reads each item
  // through the accessors, which take it per read, and asks and shows
  // progress between them.
  std::vector<uint32_t> ids;
  {
    dbCatReadLock lock(catId);
    ids.reserve(h->itemTable.count);
    for (uint64_t i = 0; i < h->itemTable.count; ++i)
      ids.push_back(static_cast<const itemInfo*>(memAtDA(&h->itemTable, i))->itemId);
  }
  const uint64_t n = ids.size();
  // Blocks of the sample; 0: every preview is decoded.
  const uint64_t block = checkAll || n < 1201 ? 0 : n >= 12000 ? n / 120 : n / 12;
  blobCounts c;
  uint64_t currentBlock = 0, decodedInBlock = 0;
  statusCode st = stOk;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t id = ids[i];
    if (dbItemIsType(catId, id, attrInArchive)) ++c.archived;
    uint32_t size = 0;
    if (dbReadBlob(catId, id, blobKindPreview, &size)) ++(size ? c.images : c.emptyPreviews);
    if (dbReadBlob(catId, id, blobKindAudio, &size)) ++(size ? c.audios : c.emptyAudios);
    if (dbItemIsType(catId, id, attrPhotoPreview)) {
      ++c.previews;
      if (block && i / block != currentBlock) {
        currentBlock = i / block;
        decodedInBlock = 0;
      }
      if (!block || decodedInBlock < 4) {
        ++decodedInBlock;
        uint32_t w = 0, ht = 0, bytes = 0;
        if (dbMediaReaders().photoPreviewImage(catId, id, &w, &ht, &bytes) != stOk) {
          ++c.falseFlags;
        } else {
          ++c.checked;
          const uint32_t side = std::max(w, ht);
          if (!side) ++c.emptyDecoded;
          c.minSide = std::min(c.minSide, side);
          c.maxSide = std::max(c.maxSide, side);
          c.sumSide += side;
          c.minBytes = std::min<uint64_t>(c.minBytes, bytes);
          c.maxBytes = std::max<uint64_t>(c.maxBytes, bytes);
          c.sumBytes += bytes;
          if (aspectTest) checkAspect(catId, id, w, ht, c);
        }
      }
    }
    if (progressId && i % 77 == 0) {
      uiProgressUp().countText(progressId, i);
      if ((st = uiProgressUp().barPosition(progressId, i)) == stCancelled) break;
    }
  }
  mark.release();
  const std::string text = blobReport(catId, n, dbTick() - started, c, aspectTest);
  strBlock report = strFromUtf8(text.data(), text.size());
  logStr(logNormal, report, st, progressId, LOGSRC, __LINE__);
  if (toMain) {
    shellUp().postMessage(appEventMessageText, &report, 0);
  } else {
    memFreeDA(&report);
    uiUp().beep(uiSoundInformation);
  }
  return st;
}
