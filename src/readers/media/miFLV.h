// The FLV reader (".FLV", ".F4V"): a movie preview from the movie tools,
// whose facts suffice when they give a size and a running time; otherwise
// the file's tags: the "onMetaData" script tag (an AMF0 value) and the first
// video tags (Sorenson H.263 picture sizes, screen video sizes). A file
// whose bytes at 4 are "ftypmp42" is an MP4 file: the reader sets media type
// 2001 and reads nothing, and the dispatcher hands it to the MOV reader.
//
// FLV layout (big-endian): "FLV" at 0, the header size (u32) at 5; from
// there a previous tag size (u32) and a tag: type (u8: 8 audio, 9 video, 18
// script data), data size (u24), time stamp (u24 and a byte), stream id
// (u24), the data.
//
// The AMF0 values come from the file: every value is bounded by its tag's
// data, every count by the bytes left in it, and objects and arrays nest at
// most flvMaxDepth levels (a deeper value fails).
//
// Record (type 2003): the movie record of readers/media/miMovieFrame.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/media/miReadOptions.h"

struct rbReader;

constexpr uint16_t mtFlvMovie = 2003;
constexpr int flvMaxDepth = 16;

// The reader's working record.
struct flvMetaRecord {
  uint32_t seconds;
  uint32_t height, width;
  float frameRate;
  uint32_t bitRate;  // kbit/s
  uint32_t codec;    // four characters, the first most significant
};

// A string of the tag's data that ends at end: with withMarker first a
// marker that must be 2 or 12 (else an empty text, the offset unchanged);
// then the length (u16, u32 after marker 12) and the UTF-8 text, cut at end.
// The offset moves past what was read.
strBlock flvReadAmfString(rbReader* r, uint64_t* offset, bool withMarker, uint64_t end);
// Parses one AMF0 value at the offset (inside the tag's data, which ends at
// end) and stores it in the record when the key names a field ("duration",
// "width", "height", "framerate", "videocodecid"). limit bounds an ECMA
// array's pairs (bytes from its start), depth counts the nesting. 0, or -1
// when the value cannot be parsed.
int32_t flvParseAmfValue(rbReader* r, uint64_t* offset, std::u16string_view key, flvMetaRecord* meta,
                         uint64_t limit, uint64_t end, int depth = 0);
// The tag walk of an open file into the record: 1 metadata or an H.263 frame
// was found, 0 nothing, -1 no FLV file; mp4 (may be null) is set for an MP4
// file.
int32_t flvWalkTags(rbReader* r, flvMetaRecord* meta, bool* mp4);

// The reader entry (miReader).
uint8_t miGetFLVInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
