// The smaller pictures a JPEG file carries beside its own: the thumbnail
// (the JPEG that IFD1 of the APP1 "Exif" segment points to, or that an APP0
// "JFXX" extension holds) and
// the large thumbnails of an APP2 "MPF" segment (the camera's previews,
// MP types 0x010001 and 0x010002; disparity, panorama and undefined
// pictures such as gain maps are left out).
//
// The parser reads only the bytes it is given: every offset and count comes
// from the file and is checked against them before it is used, and nothing
// is allocated from a length the file states beyond the list it returns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct gdiEmbeddedJpeg {
  uint64_t offset = 0;  // from the start of the file
  uint64_t length = 0;
};

// At most this many pictures are listed for one file.
constexpr size_t gdiEmbeddedJpegMax = 16;

// The embedded pictures of a JPEG file from its first headLength bytes
// (the segments before the first scan that lie wholly in them), each lying
// wholly within the file's fileLength bytes; the thumbnail first, then
// the MPF pictures in their order. Empty for bytes that are no JPEG file.
std::vector<gdiEmbeddedJpeg> gdiJpegEmbeddedPictures(const uint8_t* head, size_t headLength, uint64_t fileLength);
