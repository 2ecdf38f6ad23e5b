// What one reader call leaves, for the readers' tests: the fresh item data
// store and the preview buffer it was handed, the request, and the entries
// of item 0 read back.
#pragma once
#include <cstring>
#include <string>

#include "core/memoryEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"

struct readerResult {
  readerResult() { memInitFDA(&store, 256, false); }
  ~readerResult() {
    memFreeFDA(&store);
    memFreeDA(&preview);
  }
  readerResult(const readerResult&) = delete;
  readerResult& operator=(const readerResult&) = delete;

  // The bytes of entry (0, type); empty when there is none.
  std::string entry(uint32_t type) {
    uint32_t n = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&store, 0, type, &n, &d) != stOk) return std::string();
    return std::string(reinterpret_cast<char*>(d), n);
  }
  bool has(uint32_t type) {
    int64_t at = 0;
    return memFindFDA(&store, 0, type, &at) == stOk;
  }
  // The media-info record; all zeros when none of 16 bytes was stored.
  mediaInfoRecord record() {
    mediaInfoRecord r{};
    const std::string e = entry(fdaMediaInfo);
    if (e.size() == miRecordSize) std::memcpy(r.bytes, e.data(), miRecordSize);
    return r;
  }
  // The data of the tagged value of the key; empty when there is none.
  std::string tagged(uint16_t key) {
    const std::string list = entry(fdaTaggedValues);
    const uint8_t* d = nullptr;
    uint16_t n = 0;
    if (memFindTLV(list.data(), list.size(), key, &d, &n) != stOk) return std::string();
    return std::string(reinterpret_cast<const char*>(d), n);
  }
  // The request of a picture scan: information, previews and icons, at the edge.
  void wantPictures(uint32_t edge) {
    req.scnImgInfos = 1;
    req.scnImgPreviews = 1;
    req.scnImgIcons = 1;
    req.imgPreviewSize = edge;
  }
  bool hasPreview() const { return preview.capacity && preview.count; }
  std::string previewBytes() const {
    return hasPreview() ? std::string(reinterpret_cast<char*>(preview.data), preview.count) : "";
  }

  miReadOptions req{};
  FDA store{};
  DA preview{};
};
