// The readers' XMP hook with its default, and the readers' one XMP reading.
#include "readers/media/xmpHooks.h"

#include "core/serviceTable.h"

namespace {

// Routes the readers' XMP reading through a replaceable table and turns what was found into the
// request's got flags. miReadXmp collects text entries in a temporary list and then hands them to
// the item, while miReadMediaXmp lets the hook store into the item directly.
int32_t defReadFile(const strBlock&, iptcStrings*, exifInfoRecord*, DA*, xmpReadResult*, TLVBuffer*, FDA*, uint32_t,
                    uint8_t, uint8_t) {
  return -1;
}

int32_t defReadMedia(const strBlock&, FDA*, DA*, xmpReadResult* result, uint32_t, uint8_t) {
  if (result) *result = xmpReadResult{};
  return 0;
}
int32_t defReadWave(const void*, uint64_t, FDA*, DA*, xmpReadResult* result) {
  if (result) *result = xmpReadResult{};
  return 0;
}
void defMovReadViaXmp(const strBlock&, iptcStrings*, exifInfoRecord*, DA*, TLVBuffer*, FDA*, miReadOptions*) {}

constinit serviceTable<miXmpHooks> g_xmp{{defReadFile, defReadMedia, defReadWave, defMovReadViaXmp}};

}  // namespace

const miXmpHooks& miXmp() { return g_xmp.get(); }
void setMiXmpHooks(const miXmpHooks* t) { g_xmp.set(t); }

int32_t miReadXmpApart(const strBlock& path, const miReadOptions* request, iptcStrings* iptc, exifInfoRecord* exif,
                       DA* preview, uint8_t* previewMade, TLVBuffer* tags, FDA* texts, uint32_t previewSize,
                       uint8_t open) {
  if (!request || request->prfDisarmXMP) return -1;
  xmpReadResult result{};
  const int32_t rc =
      miXmp().readFile(path, iptc, exif, preview, &result, tags, texts, previewSize, request->prfPreferXMP, open);
  // The flag alone is not enough: the block must also hold bytes. Otherwise previewMade keeps its
  // value, so a preview noted earlier stays noted.
  if (previewMade && preview && result.preview && preview->capacity && preview->count) *previewMade = 1;
  return rc;
}

// The list ends up either taken over or freed, so the caller must not free it again. Neither texts
// nor request may be null when there is an item to append to.
void miKeepXmpTexts(FDA* texts, FDA* itemData, miReadOptions* request) {
  // A successful append takes the entries over and frees the list.
  if (itemData && texts->capacity && texts->used && memAppendFDA(texts, itemData, false) == stOk) request->gotXmp = 1;
  else memFreeFDA(texts);
}

int32_t miReadXmp(const strBlock& path, miReadOptions* request, iptcStrings* iptc, exifInfoRecord* exif,
                  DA* preview, uint8_t* previewMade, TLVBuffer* tags, FDA* itemData, uint32_t previewSize,
                  uint8_t open) {
  if (!request || request->prfDisarmXMP) return -1;
  FDA texts{};
  const int32_t rc =
      miReadXmpApart(path, request, iptc, exif, preview, previewMade, tags, itemData ? &texts : nullptr, previewSize, open);
  // Runs whatever rc says, since entries left by a failed reading would otherwise leak.
  miKeepXmpTexts(&texts, itemData, request);
  return rc;
}

// Flags are only set here, not cleared, so results of several readings add up.
void miNoteXmpResult(const xmpReadResult& result, miReadOptions* request) {
  if (!request) return;
  if (result.iptcData) request->gotIptc = 1;
  if (result.exifData) request->gotExif = 1;
  if (result.taggedValues) request->gotTaggedValues = 1;
  if (result.texts) request->gotXmp = 1;
  if (result.preview) request->gotPreview = 1;
}

int32_t miReadMediaXmp(const strBlock& path, FDA* itemData, DA* preview, uint8_t* previewMade,
                       miReadOptions* request, uint8_t open) {
  if (!request || request->prfDisarmXMP || !itemData) return -1;
  // A block with capacity but a count of 0 still counts as empty, so a preview is wanted unless
  // previewMade is already 1.
  const bool wantPreview = preview && !(previewMade && *previewMade) && !(preview->capacity && preview->count);
  xmpReadResult result{};
  const int32_t rc =
      miXmp().readMedia(path, itemData, wantPreview ? preview : nullptr, &result, request->moviePreviewSize, open);
  // Must come before the flags are noted, or gotPreview could be set for a picture that was not
  // asked for.
  if (!wantPreview) result.preview = 0;
  if (result.preview && previewMade) *previewMade = 1;
  miNoteXmpResult(result, request);
  return rc;
}
