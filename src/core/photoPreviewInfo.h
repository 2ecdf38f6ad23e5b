// What the decoding of a preview reports (the catalog's stored previews and
// the readers' bitmaps of preview bytes): the decoded preview's own size, the
// stored BLOB's byte size, and the size of the picture handed back.
#pragma once
#include <cstdint>

struct photoPreviewInfo {
  uint16_t fullWidth;
  uint16_t fullHeight;
  uint32_t blobSize;
  uint16_t width;
  uint16_t height;
};
