// The readers' XMP hook with its default, and the readers' one XMP reading.
#include "readers/media/xmpHooks.h"

#include "core/serviceTable.h"

namespace {

int32_t defReadFile(const strBlock&, iptcStrings*, exifInfoRecord*, DA*, xmpReadResult*, TLVBuffer*, FDA*, uint32_t,
                    uint8_t, uint8_t) {
  return -1;
}

constinit serviceTable<miXmpHooks> g_xmp{{defReadFile}};

}  // namespace

const miXmpHooks& miXmp() { return g_xmp.get(); }
void setMiXmpHooks(const miXmpHooks* t) { g_xmp.set(t); }

int32_t miReadXmp(const strBlock& path, miReadOptions* request, iptcStrings* iptc, exifInfoRecord* exif,
                  DA* preview, uint8_t* previewMade, TLVBuffer* tags, FDA* itemData, uint32_t previewSize,
                  uint8_t open) {
  if (!request || request->prfDisarmXMP) return -1;
  xmpReadResult result{};
  FDA texts{};
  const int32_t rc = miXmp().readFile(path, iptc, exif, preview, &result, tags, itemData ? &texts : nullptr,
                                      previewSize, request->prfPreferXMP, open);
  if (previewMade && preview && result.preview && preview->capacity && preview->count) *previewMade = 1;
  // A successful append takes the entries over and frees the list.
  if (texts.capacity && texts.used && memAppendFDA(&texts, itemData, false) == stOk) request->gotXmp = 1;
  else memFreeFDA(&texts);
  return rc;
}
