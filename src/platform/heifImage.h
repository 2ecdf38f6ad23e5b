// HEIF pictures (HEIC, HEIF, AVIF) through libheif: the primary picture's
// size, the primary picture itself and the thumbnails stored beside it,
// decoded to RGB. The thumbnails are small pictures of their own in the file
// (a few hundred pixels), so one of them decodes in a fraction of the time
// the primary picture takes. A primary picture made of tiles (as phones
// store them) decodes its tiles on several threads at once.
//
// Sizes and pixels are those shown: the file's rotation and mirroring
// (its "irot" and "imir" properties) are applied, as every HEIF reader
// applies them. The EXIF orientation inside the file is not applied here.
// A primary picture whose one transformation is a turn (as phones store
// upright pictures) is turned here while its pixels are copied out, read
// from the file's own boxes; every other case is left to libheif.
//
// A file is read by one thread at a time; different files may be read on
// any number of threads at once.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pf {

struct heifSize {
  uint32_t width = 0, height = 0;
};

// Decoded pixels: rows of width * 3 bytes (red, green, blue), top row first.
struct heifPixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The largest side of a thumbnail that is decoded; larger ones are refused
// (they are no thumbnails, and their pixels are not allocated).
constexpr uint32_t heifThumbnailMaxEdge = 4096;

class heifFile;
struct heifFileClose {
  void operator()(heifFile* f) const;
};
using heifFilePtr = std::unique_ptr<heifFile, heifFileClose>;

// Opens the file (path bytes) and finds its primary picture: null when it
// is no HEIF file libheif reads, or has no primary picture of a size.
heifFilePtr heifOpen(const std::string& path);
// The primary picture's size as shown.
heifSize heifPrimarySize(const heifFile* file);
// The sizes of the primary picture's thumbnails as shown, in the file's
// order; those with a side of 0 or above heifThumbnailMaxEdge are left out.
const std::vector<heifSize>& heifThumbnailSizes(const heifFile* file);
// Decodes the thumbnail of that place in heifThumbnailSizes: false (and out
// left empty) when it cannot be decoded or its pixels differ from the size
// it stated.
bool heifDecodeThumbnail(heifFile* file, size_t index, heifPixels* out);
// Decodes the primary picture as shown: false (and out left empty) when it
// cannot be decoded, or when its pixels at four bytes each would take more
// than maxBytes (then nothing is decoded or allocated). With atLeast, it
// comes reduced by the largest whole factor that keeps both its sides at
// least as large, each pixel the mean of its block (a preview is then made
// from far fewer pixels); without, at its full size. A picture reduced by
// 2 or more is decoded as a preview: without HEVC's in-loop filters
// (deblocking and sample-adaptive offset), about a sixth less work, its
// pixels within about a unit of the full decode's before the reduction;
// the file's later decodes are then preview decodes too.
bool heifDecodePrimary(heifFile* file, uint64_t maxBytes, heifPixels* out, heifSize atLeast = {});

// The primary picture's turn read from the first bytes of a HEIF file (its
// meta box must lie within them): quarters counterclockwise (0 to 3) when a
// turn is its only transformation, 0 when it has none, -1 for a crop or a
// mirror, more than one turn, or boxes that cannot be read. Every length is
// checked against the bytes given.
int heifPrimaryTurn(const uint8_t* head, size_t size);

}  // namespace pf
