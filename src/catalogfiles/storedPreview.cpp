// storedPreview: the stored photo previews of catalogued items.
#include "catalogfiles/storedPreview.h"

#include <cstdlib>

#include "catalogfiles/blobSection.h"
#include "core/log.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"

namespace {

// Looks up an item's preview through its catalog's BLOB index and hands it out as raw bytes, as a
// size or as a decoded picture. Each request first has its reference normalized and its kind
// checked, then is read under the catalog's preview mark. The picture function and both database
// hooks build on storedPreviewGet, so the malloc block it returns has to be freed on their paths.
constexpr uint32_t noPreviewSize = 0xFFFFFFFFu;

// The catalog and item of a reference; false for other kinds.
bool itemOf(const Token& ref, Token* out) {
  // Normalizing a copy leaves the caller's token as it was. *out is written even when the result
  // is false.
  Token copy = ref;
  *out = tokenNormalize(copy, false);
  return out->kind == tokenKindItem || out->kind == tokenKindCatalog;
}

// Reads the preview of the item, or of its recorded preview item, from the
// catalog's BLOB index (with buffer also its bytes from the file), holding
// the catalog's preview mark meanwhile.
statusCode readPreview(const Token& t, uint8_t** buffer, uint32_t* size) {
  const uint32_t catId = t.id2;
  // Cleared at the single exit below; an early return added in between would leave the catalog
  // marked as in use.
  dbCatSetUse(catId, true, catUsePreview);
  blobIndex index{};
  statusCode st = dbBlobIndex(catId, &index);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
  } else if ((st = blobReadKate(&index, catId, t.id3, buffer, size)) != stOk) {
    logErr(st, LOGSRC, __LINE__, catId, t.id3);
    // Any failed read leads here. If item 12 records item 40, then 40 is read and its status
    // replaces the first one; if it records 12 itself or dbNoItem, the first failure stands.
    const uint32_t recorded = dbTokenSubInt20(&t);
    if (recorded != t.id3 && recorded != dbNoItem) st = blobReadKate(&index, catId, recorded, buffer, size);
  }
  dbCatSetUse(catId, false, catUsePreview);
  return st;
}

}  // namespace

uint8_t* storedPreviewGet(const Token& ref, uint32_t* size) {
  Token t{};
  if (!itemOf(ref, &t)) return nullptr;
  uint8_t* bytes = nullptr;
  uint32_t n = 0;
  if (readPreview(t, &bytes, &n) != stOk) {
    // Covers a read that fails after allocating; freeing null does nothing.
    std::free(bytes);
    return nullptr;
  }
  if (size) *size = n;
  return bytes;
}

uint32_t storedPreviewSize(const Token& ref) {
  Token t{};
  if (!itemOf(ref, &t)) return 0;
  uint32_t n = 0;
  return readPreview(t, nullptr, &n) == stOk ? n : noPreviewSize;
}

gdiPicture* storedPreviewImage(const Token& ref, int16_t edge, bool square, uint32_t background, bool shadow,
                               photoPreviewInfo* info) {
  uint32_t n = 0;
  uint8_t* bytes = storedPreviewGet(ref, &n);
  if (!bytes) return nullptr;
  // An empty preview never reaches the decoder and gives no picture, though its block is still
  // freed below.
  gdiPicture* picture = n ? dbMediaReaders().previewPicture(bytes, n, edge, square, background, shadow, info)
                          : nullptr;
  std::free(bytes);
  return picture;
}

void storedPreviewInstallDbHooks() {
  dbMediaReaderHooks m{};
  m.photoPreview = [](uint32_t catId, uint32_t itemId, DA* out) -> statusCode {
    uint32_t n = 0;
    uint8_t* bytes = storedPreviewGet(tokenItem(catId, itemId), &n);
    if (!bytes) return stFail;
    // The block is freed right after this whatever the status, so out must not go on pointing into
    // it.
    const statusCode st = memInitDAWith(out, 1, n, bytes, n);
    std::free(bytes);
    return st;
  };
  m.photoPreviewImage = [](uint32_t catId, uint32_t itemId, uint32_t* width, uint32_t* height,
                           uint32_t* bytes) -> statusCode {
    photoPreviewInfo info{};
    // The picture is made just to have info filled in, with edge 0 so no scaling is asked for, and
    // is deleted before the numbers are handed out.
    gdiPicture* picture = storedPreviewImage(tokenItem(catId, itemId), 0, false, 0, false, &info);
    if (!picture) return stFail;
    dbMediaReaders().deletePicture(picture);
    if (width) *width = info.fullWidth;
    if (height) *height = info.fullHeight;
    if (bytes) *bytes = info.blobSize;
    return stOk;
  };
  dbMergeMediaReaderHooks(m);
}
