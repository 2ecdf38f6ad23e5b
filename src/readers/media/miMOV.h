// The QuickTime and MP4 movie reader (".MOV", ".MP4", ".M4V", ".QT", and FLV
// names over MP4 data): it parses nothing itself. The movie's technical facts
// and a frame come from ffmpeg (the movie layer's frame when ffmpeg made
// none), the camera keys from ffprobe's QuickTime keys, and, only when the
// request prefers cover art, the descriptive tags and the cover from
// exiftool. It stores for item 0: the media-info record (entry 0x10002, at
// most once: a second write replaces the first), the tagged values (entry
// 0x10008: frame rate 1 when fractional, lens 2, running time 3 above
// 65,535 s, bit rate 8, with the tools' own values), the IPTC (0x10005) and
// EXIF (0x10006) records and the audio tag record (0x10001); the preview is
// the frame or the cover.
//
// Media-info record of a movie (type 2001, or exiftool's video kind in the
// completing write), big-endian: 2 seconds (0xFFFF above 65,535, the seconds
// then in tagged value 3), 4 width, 6 height, 8 whole frames per second, 12
// the video codec's four characters in their order.
//
// The tools sit above the readers: they register their routines in the
// table below at start-up (tools/ffmpegEngine.h, ffeRegisterHooks); until
// then each finds nothing, and the reader stores the bare record.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/movieCamera.h"
#include "readers/media/movieInfo.h"
#include "readers/media/mp3tags.h"

struct miMovieTools {
  // ffmpeg's frame (or cover-art picture) as a JPEG preview block; the
  // record gets the movie's facts. Default: an empty block.
  void (*thumbnail)(DA* out, const strBlock& path, int16_t percent, double seconds, uint16_t size,
                    movieInfoRecord* info, bool retry, bool verbose, movieCameraRecord* camera, bool coverArt,
                    TLVBuffer* values, uint32_t minimumTimeoutMs);
  // ffprobe's movie facts. Default: a zero record with error -1.
  movieInfoRecord (*movieInfo)(const strBlock& path, movieCameraRecord* camera, TLVBuffer* values);
  // Whether the camera record holds anything. Default: false.
  bool (*hasCameraData)(const movieCameraRecord& camera);
  // The movie layer's frame as a JPEG preview block. Default: an empty block.
  void (*layerFrame)(DA* out, const strBlock& path, int16_t edge, int16_t percent, movieInfoRecord* info);
  // exiftool's embedded picture as a JPEG preview block (the XML document
  // kept in the holder, the duration in the slot). Default: an empty block.
  void (*embeddedPicture)(DA* out, const strBlock& path, uint16_t edge, imgSizeReport* size, bool verbose,
                          int32_t mode, strBlock* xmlHolder, bool noRotation, double* duration);
  // exiftool's movie tags into the records. Default: -1, nothing changed.
  statusCode (*movieTags)(const strBlock& path, audioTagHolder* holder, exifInfoRecord* exif, iptcStrings* iptc,
                          TLVBuffer* values, strBlock* document, movieInfoRecord* info);
  // The EXIF record from exiftool's XML. Default: -1.
  statusCode (*exifFromXml)(const strBlock& xml, exifInfoRecord* record, bool overwrite);
  // The video kind (2001 to 2015) that exiftool's XML names, 0 for none.
  // Default: 0.
  uint16_t (*videoKind)(const strBlock& xml, uint32_t fileTypeCode);

  static constexpr auto members() {
    return std::tuple{&miMovieTools::thumbnail,       &miMovieTools::movieInfo,  &miMovieTools::hasCameraData,
                      &miMovieTools::layerFrame,      &miMovieTools::embeddedPicture, &miMovieTools::movieTags,
                      &miMovieTools::exifFromXml,     &miMovieTools::videoKind};
  }
};
const miMovieTools& miMovieToolTable();
// Registers a table; null members keep their defaults, nullptr restores all.
void setMiMovieTools(const miMovieTools* t);

// exiftool's picture mode that takes a movie's cover art first.
constexpr int32_t miCoverArtFirst = 4;
constexpr uint16_t mtMovie = 2001;

// The reader entry (miReader). With movie information wanted it returns 1
// whatever was found; otherwise whether a preview was made.
uint8_t miMOV(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
