// A stand-in image engine for the tests of previews: bytes "P<w>x<h>" decode
// to a picture of that size, anything else to none. The mini preview records
// the badge it was asked for and counts the pictures it made.
#pragma once
#include <cstdio>
#include <string>

#include "readers/media/imagingHooks.h"

namespace previewtest {

inline uint16_t g_badge = 0xFFFF;
inline int g_pictures = 0;
inline gdiPicture* const kPicture = reinterpret_cast<gdiPicture*>(&g_pictures);

inline gdiPicture* fakeMini(const void* bytes, uint64_t n, int16_t edge, bool, uint16_t badge, uint32_t, bool,
                            imgSizeReport* report, bool, bool) {
  const std::string b(static_cast<const char*>(bytes), n);
  unsigned w = 0, h = 0;
  if (std::sscanf(b.c_str(), "P%ux%u", &w, &h) != 2) return nullptr;
  g_badge = badge;
  report->sourceWidth = w, report->sourceHeight = h;
  report->width = report->height = static_cast<uint16_t>(edge);
  ++g_pictures;
  return kPicture;
}

}  // namespace previewtest
