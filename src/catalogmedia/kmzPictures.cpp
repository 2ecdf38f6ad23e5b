// kmzPictures: the KMZ export's thumbnails and pictures from the image engine.
#include "catalogmedia/kmzPictures.h"

#include "database/dbHooks.h"
#include "imaging/graphicsEngine.h"
#include "catalogmedia/gpsKmz.h"

namespace {

constexpr uint8_t onlyWhenLarger = 2;  // scaling rule: shrink a picture that exceeds the edge

uint8_t* fileJpeg(const strBlock& path, uint16_t edge, uint64_t* length) {
  return gdiHooks().thumbBlobByType(path, onlyWhenLarger, static_cast<int16_t>(edge), length, nullptr);
}

uint8_t* previewJpeg(uint32_t catId, uint32_t itemId, uint16_t edge, uint64_t* length) {
  DA stored{};
  if (dbMediaReaders().photoPreview(catId, itemId, &stored) != stOk || !memDAHasElements(&stored)) {
    memFreeDA(&stored);
    return nullptr;
  }
  uint8_t* bytes = gdiThumbFromBytes(stored.data, stored.count * stored.elementSize, onlyWhenLarger,
                                     static_cast<int16_t>(edge), length, nullptr);
  memFreeDA(&stored);
  return bytes;
}

}  // namespace

void gdiRegisterKmzPictures() {
  static const gpsKmzPictures pictures{fileJpeg, previewJpeg};
  setGpsKmzPictures(&pictures);
}
