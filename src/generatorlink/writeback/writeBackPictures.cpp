// The write-back of pictures: rotating and flipping originals through their
// EXIF orientation, replacing and pasting an item's stored preview, and
// reading an item's metadata and preview again from its file.
//
// A stored preview is overwritten in place, inside the slot its BLOB
// occupies in the catalog file: a new preview is shrunk until it fits, and
// an item without a stored preview gets none here.
#include <algorithm>
#include <cstring>

#include "catalogfiles/storedPreview.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItems.h"
#include "database/dbScanSettings.h"
#include "database/tokenEngine.h"
#include "generatorlink/scanMetadata.h"
#include "generatorlink/writeback/writeBack.h"
#include "imaging/graphicsEngine.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileDigest.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "tools/exiftoolEngine.h"

namespace {

// ---- orientations ---------------------------------------------------------------------

// The transformation from the stored pixels to the shown picture of each
// orientation, as the matrix {a, b, c, d}: shown x = a x + b y, shown y = c x
// + d y (y pointing down).
struct mat {
  int a, b, c, d;
  bool operator==(const mat&) const = default;
};
constexpr mat kOrientation[9] = {
    {1, 0, 0, 1},    // (none: upright)
    {1, 0, 0, 1},    // 1 upright
    {-1, 0, 0, 1},   // 2 mirrored horizontally
    {-1, 0, 0, -1},  // 3 turned 180°
    {1, 0, 0, -1},   // 4 mirrored vertically
    {0, 1, 1, 0},    // 5 transposed
    {0, -1, 1, 0},   // 6 turned 90° clockwise
    {0, -1, -1, 0},  // 7 transversed
    {0, 1, -1, 0},   // 8 turned 90° counter-clockwise
};
constexpr mat times(const mat& l, const mat& r) {
  return {l.a * r.a + l.b * r.c, l.a * r.b + l.b * r.d, l.c * r.a + l.d * r.c, l.c * r.b + l.d * r.d};
}

// ---- small helpers --------------------------------------------------------------------

bool codeIn(uint32_t code, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds)
    if (ftCode(k) == code) return true;
  return false;
}

void post(const Token& t) {
  Token notice = t;
  shellUp().postMessage(appEventObjectChanged, &notice, 0);
}


// The size of the item's stored preview: 0 when it has none.
uint32_t slotOf(const Token& item) {
  const uint32_t size = storedPreviewSize(item);
  return size == 0xFFFFFFFFu ? 0 : size;
}

// The longer side of the stored preview (0 when it does not decode).
int32_t storedSide(const Token& item) {
  uint32_t w = 0, h = 0, bytes = 0;
  if (dbMediaReaders().photoPreviewImage(item.id2, item.id3, &w, &h, &bytes) != stOk) return 0;
  return static_cast<int32_t>(std::min<uint32_t>(std::max(w, h), 0x7FFF));
}

// The catalog's scan settings, when it keeps some.
bool catalogSettings(uint32_t catId, ScanSettings* out) {
  if (!dbCatHasEntry37(catId)) return false;
  bool found = false;
  *out = optCatalogScanSettings(catId, false, &found);
  return found;
}

// The task set of the item's catalog, or of the global settings.
smdTasks tasksOf(uint32_t catId) {
  ScanSettings s{};
  return catalogSettings(catId, &s) ? smdTasksFromSettings(&s) : smdOptionsFromPrefs();
}

// The side a new preview of the kind is fitted with under the task set: the
// image size for pictures, audio and documents, the movie size for videos,
// else (or for 0) the stored preview's.
int32_t taskSide(const smdTasks& t, uint32_t kind, const Token& item) {
  uint32_t side = 0;
  if (ftIsVideo(kind)) side = t.moviePreviewSize;
  else if (ftIsRaw(kind) || ftIsDocument(kind) || amKindTakesXmpRecord(kind) ||
           codeIn(kind, {".AAC", ".AIF", ".BWF", ".CDA", ".DFF", ".DSF", ".DSS", ".M4A", ".M4B", ".M4P", ".MP3",
                         ".OGG", ".WAV", ".WMA", "AIFF", "FLAC"}))
    side = t.imgPreviewSize;
  if (side == 0) return storedSide(item);
  return static_cast<int32_t>(std::min<uint32_t>(side, 0x7FFF));
}

// The generator's preview size, when it gave both sides.
int32_t generatorSide(const mediaFacts& f, int32_t side) {
  if (f.previewWidth > 0 && f.previewHeight > 0) return std::max<int32_t>(f.previewWidth, f.previewHeight);
  return side;
}

// Fits the image into the item's slot and writes it: the write's status;
// stInvalid when no image small enough could be made (nothing written).
statusCode storeFitted(const Token& item, DA* image, uint32_t slot, int32_t side) {
  if (!amFitPreview(image, slot, side)) return stInvalid;
  const statusCode st = dbWriteItemBlob(item.id2, item.id3, static_cast<uint32_t>(image->count), image->data,
                                        blobTargetPreviewItem);
  memFreeDA(image);
  return st;
}

// The width and height as big-endian 16-bit values in a media-info record
// of at least 8 bytes.
void putSize(uint8_t* record, uint32_t width, uint32_t height) {
  const uint16_t w = static_cast<uint16_t>(std::min<uint32_t>(width, 0xFFFF));
  const uint16_t h = static_cast<uint16_t>(std::min<uint32_t>(height, 0xFFFF));
  record[4] = static_cast<uint8_t>(w >> 8);
  record[5] = static_cast<uint8_t>(w);
  record[6] = static_cast<uint8_t>(h >> 8);
  record[7] = static_cast<uint8_t>(h);
}

// The item's media-info record with the new size, stored as changed item
// data (a save keeps it): 0, stNotFound without a record of 8 bytes, or the
// store's status.
statusCode storeSize(const Token& item, uint32_t width, uint32_t height) {
  uint8_t* record = nullptr;
  uint32_t length = 0;
  if (dbItemData(item.id2, item.id3, ieMediaInfo, &record, &length) != stOk) return stNotFound;
  statusCode st = stNotFound;
  if (record && length >= 8) {
    putSize(record, width, height);
    FDA one{};
    st = memInitFDA(&one, uint64_t{length} + 64, false);
    if (st == stOk) st = memAFDae(&one, item.id3, ieMediaInfo, length, record);
    if (st == stOk) st = dbReplaceItemData(item.id2, item.id3, &one);
    memFreeFDA(&one);
  }
  std::free(record);
  return st;
}

// The same in a found item's own copy of the record.
void storeHitSize(const Token& hit, uint32_t width, uint32_t height) {
  uint8_t* record = nullptr;
  uint32_t length = 0;
  if (dbFind().hitData(hit.id2, hit.id3, ieMediaInfo, &record, &length) != stOk) return;
  if (record && length >= 8) {
    putSize(record, width, height);
    if (dbFind().setHitData(hit.id2, hit.id3, ieMediaInfo, record, length) == stOk) post(hit);
  }
  std::free(record);
}

// The token's catalog item: a found item as the item it stands for; the
// empty token when it stands for none.
Token itemOf(const Token& t) {
  Token c = t;
  Token n = tokenNormalize(c, false);
  return n.kind == tokenKindItem && n.id3 != 0 && n.id3 != tokenNoId ? n : Token{};
}

// The file of the item on this computer, when it exists and is no link.
strBlock fileOf(const Token& item) {
  strBlock path = wbFilePath(item);
  if (strLength(path) && feExists(path) && !wbNamesLink(path)) return path;
  memFreeDA(&path);
  return strBlock{};
}

}  // namespace

int16_t amNewOrientation(int16_t current, uint32_t command) {
  mat by{};
  switch (command) {
    case amRotateRight: by = kOrientation[6]; break;
    case amRotateLeft: by = kOrientation[8]; break;
    case amRotate180: by = kOrientation[3]; break;
    case amFlipHorizontal: by = kOrientation[2]; break;
    case amFlipVertical: by = kOrientation[4]; break;
    case amResetRotation: return 1;
    default: return 0;
  }
  const mat now = kOrientation[current >= 1 && current <= 8 ? current : 1];
  const mat next = times(by, now);
  for (int16_t o = 1; o <= 8; ++o)
    if (kOrientation[o] == next) return o;
  return 1;
}

bool amFitPreview(DA* image, uint64_t slotSize, int32_t side) {
  if (!image) return false;
  uint32_t quality = 45;
  side = std::min<int32_t>(side, 0x7FFF);
  while (image->data && image->count && image->count > slotSize) {
    --side;
    if (side < 2) break;
    imgBlob source{}, result{};
    static_cast<DA&>(source) = *image;
    gdiResizeBlob(&result, &source, static_cast<int16_t>(side), quality);
    if (!imgBlobHasData(result) || result.count <= slotSize) {
      memFreeDA(image);
      *image = result;
      continue;
    }
    quality = 8 * quality / 9;
    if (quality < 18) {
      quality = 18;
      --side;
    }
    const uint64_t excess = result.count - slotSize;
    if (excess > 200000 && side > 1200) side -= 200;
    else if (excess > 100000 && side > 1000) side -= 100;
    else if (excess > 50000 && side > 500) side -= 50;
    memFreeDA(&result);
  }
  if (image->data && image->count && image->count <= slotSize) return true;
  memFreeDA(image);
  *image = DA{};
  return false;
}

// ---- rotation ------------------------------------------------------------------------------

statusCode amRotateImages(const DA* list, uint32_t command) {
  if (!list || !list->data || list->count == 0 || list->count >= 0xFFFFFFFFull) return stFail;
  if (amNewOrientation(1, command) == 0) return stFail;
  statusCode last = stOk;
  for (uint64_t i = 0; i < list->count; ++i) {
    const Token t = wbTokenAt(list, i);
    if (!tokenIsValidKind(t)) continue;
    const uint32_t kind = tokenFileType(t, false);
    if (!amKindCanRotate(kind)) continue;
    const bool video = ftIsVideo(kind);
    if (video && (command == amFlipHorizontal || command == amFlipVertical)) continue;
    // The original is rewritten and a preview written into the catalog:
    // neither may be where the token is read-only.
    if (tokenIsReadOnly(t)) continue;
    const Token item = itemOf(t);
    if (item.kind != tokenKindItem) continue;
    strBlock path = fileOf(item);
    if (!strLength(path)) continue;
    uint32_t typeCode = 0;
    ftTypeCodeOfPath(path, &typeCode);

    statusCode read = stFail;
    const int16_t current = xftGetOrientation(path, &read);
    const int16_t next = amNewOrientation(current, command);
    // A read that did not complete says nothing of the orientation: turning
    // from upright would write a wrong one.
    statusCode st = read == stOk ? xftSetOrientation(path, next) : read;
    if (st != stOk) {
      logMsgStr(logNormal, path, "image file could not be rotated! ", typeCode, command, next, LOGSRC, __LINE__);
      last = st;
      memFreeDA(&path);
      continue;
    }

    const uint32_t slot = slotOf(item);
    if (slot) {
      int32_t side = 0;
      ScanSettings s{};
      if (catalogSettings(item.id2, &s)) side = static_cast<int32_t>(video ? s.prfScnMoviePrvSize : s.prfScnImgPrvSize);
      if (side <= 0) side = storedSide(item);
      side = std::min<int32_t>(side, 0x7FFF);
      mediaFacts facts{};
      DA preview = smdGetPreview(path, static_cast<uint32_t>(std::max(side, 0)), &facts);
      side = generatorSide(facts, side);
      if (preview.data && preview.count) {
        st = storeFitted(item, &preview, slot, side);
        if (st == stOk && facts.width && facts.height) {
          st = storeSize(item, facts.width, facts.height);
          if (st == stOk) post(item);
          if (t.kind == tokenKindFoundItem) storeHitSize(t, facts.width, facts.height);
        }
        if (st != stOk) last = st;
      }
      memFreeDA(&preview);
    }
    memFreeDA(&path);
  }
  return last;
}

// ---- replacing the stored preview ------------------------------------------------------

statusCode amReplaceThumbnail(const Token& t, DA* image) {
  DA own{};
  if (image) {
    own = *image;
    *image = DA{};
  }
  const Token item = itemOf(t);
  const uint32_t slot = item.kind == tokenKindItem ? slotOf(item) : 0;
  if (!slot) {
    memFreeDA(&own);
    return stOk;
  }
  const smdTasks tasks = tasksOf(item.id2);
  const uint32_t kind = tokenFileType(item, false);
  if (kind == 0 || !smdTimeout(kind, tasks, ~uint64_t{0}, nullptr)) {
    memFreeDA(&own);
    return stFail;
  }
  const int32_t side = taskSide(tasks, kind, item);
  if (!own.data || !own.count) {
    memFreeDA(&own);
    return stOk;
  }
  const statusCode st = storeFitted(item, &own, slot, side);
  logMsg(logDetail, "replaced thumbnail for item...", kind, side, LOGSRC, __LINE__);
  if (st == stOk) post(t);
  memFreeDA(&own);
  return st;
}

statusCode amPasteThumbnail(const Token& t) {
  DA png{};
  if (uiUp().clipboardPicture(&png) != stOk || !png.data || !png.count) {
    memFreeDA(&png);
    return stInvalid;
  }
  gdiPicture* picture = nullptr;
  const statusCode decoded = gdiDecodeFromMemory(png.data, png.count, &picture);
  memFreeDA(&png);
  imgBlob jpeg{};
  if (decoded == stOk && picture) gdiEncodeBlob(&jpeg, picture, picJpeg, jpegPreviewQuality);
  delete picture;
  if (!imgBlobHasData(jpeg)) {
    memFreeDA(&jpeg);
    return stInvalid;
  }
  return amReplaceThumbnail(t, &jpeg);
}

// ---- metadata read again -----------------------------------------------------------------

namespace {

constexpr uint32_t itemReadOnlyFlag = 0x2000000;
constexpr uint32_t itemTaggedFlag = 0x400000;

// The entry (0, 9) of text content in a result's store.
bool hasContent(FDA* store) {
  int64_t at = 0;
  return store->data && store->used && memFindFDA(store, 0, ieDocText, &at) == stOk;
}

// Tagged value 30 of the old entry kept in the new one when it lacks it: the
// preview is found through it.
void keepPreviewLink(const Token& item, FDA* store) {
  uint8_t* link = nullptr;
  uint16_t length = 0;
  if (dbItemSubValue(item.id2, item.id3, tvPreviewItem, &link, &length) != stOk || !link || length != 4) {
    std::free(link);
    return;
  }
  uint8_t* tagged = nullptr;
  uint32_t taggedLength = 0;
  const uint8_t* found = nullptr;
  uint16_t foundLength = 0;
  const bool has = memGetFDA(store, item.id3, ieTagged, &taggedLength, &tagged) == stOk &&
                   memFindTLV(tagged, taggedLength, tvPreviewItem, &found, &foundLength) == stOk;
  if (!has) memSetFDATLV(store, item.id3, ieTagged, tvPreviewItem, length, link);
  std::free(link);
}

struct updateRun {
  uint32_t instance = smdNoInstance;
  statusCode last = stOk;
};

// One item read again and replaced: 0, or the failing step's status.
statusCode updateItem(updateRun& run, const Token& t, bool turnByExif) {
  const Token item = itemOf(t);
  if (item.kind != tokenKindItem) return stOk;
  strBlock path = fileOf(item);
  if (!strLength(path)) return stOk;
  const smdTasks tasks = tasksOf(item.id2);
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  const int64_t size = feGetSize(0, path);
  if (code == 0 || !smdTimeout(code, tasks, size < 0 ? ~uint64_t{0} : static_cast<uint64_t>(size), nullptr)) {
    memFreeDA(&path);
    return stOk;
  }
  logMsgStr(logDetail, path, "replacing metadata for item...", code, item.id2, item.id3, LOGSRC, __LINE__);
  smdResult r{};
  statusCode st = smdFileMetadata(path, code, &r, run.instance, &tasks);
  const bool textKind = smdReaderTable().textPreviewKind(code, path);
  const bool pdfText = code == ftCode(".PDF") && tasks.scnXpdfReadContent;
  statusCode failed = stOk;
  if (st != stOk) {
    logMsgStr(logNormal, path, "preview/metadata generation via Fennick failed...", code, st, 0, LOGSRC, __LINE__);
    failed = st;
    if (!tasks.scnMD5 && !(tasks.scnTxtPreviews && textKind) && !pdfText) {
      smdFreeResult(&r);
      memFreeDA(&path);
      return st;
    }
  }
  logMsgStr(logDetail, path, "obtained metadata from generator...", code, r.facts.gotMetadata, r.facts.gotPreview,
            LOGSRC, __LINE__);
  dbItemLocalPath(item, &path, false);
  const uint32_t flags = dbItemFlags(item.id2, item.id3);
  dbSetItemFlags(item.id2, item.id3,
                 feIsReadOnly(path) ? flags | itemReadOnlyFlag : flags & ~itemReadOnlyFlag);

  if (!r.metadata.data) memInitFDA(&r.metadata, 4096, false);
  bool md5 = false;
  if (tasks.scnMD5) {
    uint8_t digest[16] = {};
    const statusCode d = cnvFileMD5(path, digest, 0);
    if (d == stOk) md5 = memChFDA(&r.metadata, 0, ieMd5, 16, digest) == stOk;
    else logErr(d, LOGSRC, __LINE__, item.id3);
  }
  if ((tasks.scnTxtPreviews || pdfText) && textKind) {
    if (const statusCode c = smdTextPreviewInProcess(path, code, &r, tasks, nullptr); c != stOk)
      logErr(c, LOGSRC, __LINE__, item.id3);
  }

  const mediaFacts& f = r.facts;
  const bool content = f.gotContent || hasContent(&r.metadata);
  const bool previewFound = f.gotPreview != 0;
  statusCode replaced = stNotFound;
  if (f.gotMediaInfo || f.gotMetadata || previewFound || content || md5) {
    memSetFDAId(&r.metadata, item.id3);
    keepPreviewLink(item, &r.metadata);
    replaced = dbReplaceItemData(item.id2, item.id3, &r.metadata);
    itemSummary s{};
    if (replaced == stOk) replaced = dbItemRecord(item.id2, item.id3, &s);
    if (replaced == stOk) {
      if (r.item.size) s.size = r.item.size;
      if (r.item.created) s.created = r.item.created;
      if (r.item.modified) s.modified = r.item.modified;
      if (f.gotMediaInfo) s.flags |= smdItemMediaInfo;
      else s.flags &= ~smdItemMediaInfo;
      if (f.gotComment) s.flags |= smdItemComment;
      if (f.gotTaggedValues) s.flags |= itemTaggedFlag;
      if (content) s.flags |= smdItemContent;
      if (previewFound) {
        if (r.preview.data && r.preview.count) s.flags |= smdItemPreview;
        else s.flags &= ~smdItemPreview;
      } else if (s.flags & smdItemPreview) {
        logMsg(logDetail, "keeping existing preview, apparently no new thubnail found!...", item.id2, item.id3,
               LOGSRC, __LINE__);
      }
      replaced = dbSetItemRecord(s);
    }
    if (replaced == stOk) logMsg(logDetail, "replaced metadata for item...", item.id2, item.id3, LOGSRC, __LINE__);
    else failed = replaced;
  }

  const uint32_t slot = slotOf(item);
  if (replaced == stOk && previewFound && r.preview.data && r.preview.count && slot) {
    int32_t side = generatorSide(f, taskSide(tasks, code, item));
    DA preview = r.preview;
    r.preview = DA{};
    statusCode orientationRead = stFail;
    const int16_t o = turnByExif ? xftGetOrientation(path, &orientationRead) : 0;
    if (turnByExif && orientationRead == stOk && o > 0) {
      logMsg(logDetail, "forced (additional) EXIF rotation:", o, side, LOGSRC, __LINE__);
      imgBlob source{}, turned{};
      static_cast<DA&>(source) = preview;
      gdiRotateBlob(&turned, &source, gdiOrientationToRotateFlip(static_cast<uint16_t>(o)), nullptr);
      preview = turned;
    }
    const statusCode w = storeFitted(item, &preview, slot, side);
    memFreeDA(&preview);
    if (w == stOk) logMsg(logDetail, "replaced thumbnail for item...", code, side, LOGSRC, __LINE__);
    else failed = w;
  }
  const uint32_t summary = (content ? 0x10000u : 0) + (previewFound ? 0x1000u : 0) + (f.gotMetadata ? 0x100u : 0) +
                           (f.gotMediaInfo ? 0x10u : 0) + (md5 ? 1u : 0);
  smdFreeResult(&r);
  post(t);
  logMsgStr(logNormal, path, "preview and/or metadata generated and replaced...", code, previewFound, summary, LOGSRC,
            __LINE__, true);
  memFreeDA(&path);
  return failed;
}

}  // namespace

statusCode amUpdateItemMetadata(const DA* list, bool turnByExif) {
  if (!(smdLocateGenerator(nullptr) & 1)) return stFail;
  if (!list || !list->data || list->count == 0 || list->count >= 0xFFFFFFFFull) return stFail;
  updateRun run;
  statusCode started = stOk;
  uint32_t kept = smdNoInstance;
  run.instance = smdStartInstance(smdOptionsFromPrefs(), 0, &started, &kept);
  if (run.instance == smdNoInstance) {
    if (kept != smdNoInstance && kept != 0) smdStopGenerator(kept, true);
    return started != stOk ? started : stFail;
  }
  for (uint64_t i = 0; i < list->count; ++i) {
    const Token t = wbTokenAt(list, i);
    // The file's data replace the catalog's: not where the token is read-only.
    if (!tokenIsValidKind(t) || tokenIsReadOnly(t)) continue;
    if (const statusCode st = updateItem(run, t, turnByExif); st != stOk) run.last = st;
  }
  smdStopGenerator(run.instance, true);
  return run.last;
}
