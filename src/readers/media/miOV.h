// The reader of the video kinds without a reader of their own (Windows
// Media, Matroska, VOB, transport streams, DV, DivX, 3GP, MXF, WebM, RED,
// Blackmagic RAW, Canon RAW movies, 360-degree clips, GIFV, NEV). It reads
// nothing of the file itself: the preview comes from the movie tools (ffmpeg,
// the movie layer, the desktop where the kind allows it) or a thumbnail
// exiftool finds, the facts from ffmpeg's movie information, gaps from
// exiftool, EXIF, IPTC and tags from exiftool where the kind allows it; the
// file's XMP follows (readers/media/xmpHooks.h).
//
// Record: the movie record of readers/media/miMovieFrame.h with the kind's
// media type (or the kind exiftool names); a file with neither a size nor a
// running time gets a record of the type alone.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/media/miReadOptions.h"

// One row of the kind table.
struct miOVKindRow {
  uint32_t typeCode;
  uint16_t mediaType;
  bool shell;     // the desktop's preview may be asked
  bool exiftool;  // exiftool's metadata is read
};
// The 17 rows (".TS", ".MTS", "M2TS" and ".VOB" apply unless the request
// ignores them).
extern const miOVKindRow miOVKinds[17];

// The media type of the kind (0: not one of this reader's), with its two
// switches; a type code of 0 is the path's. ffmpeg may take part for every
// kind (*ffmpeg is always set).
uint16_t miOVKind(uint32_t typeCode, const strBlock& path, const miReadOptions& request, bool* shell,
                  bool* exiftool, bool* ffmpeg = nullptr);

// The reader: false when the file is none of its kinds (nothing is done).
uint8_t miOV(const strBlock& path, uint32_t typeCode, FDA* itemData, DA* preview, miReadOptions* request);
// The reader entry (miReader) over miOV with the path's type code.
uint8_t miOVReader(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
