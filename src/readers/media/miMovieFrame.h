// The steps the movie readers share (MOV, AVI, FLV, MPEG and the other
// video kinds): the preview stage over the movie tools (ffmpeg's frame, the
// movie layer's frame, the desktop's own preview where allowed), the
// media-info record of a movie, its tagged values and the request's movie
// fields.
//
// Movie record (big-endian): 0 the media type, 2 seconds (0xFFFF above
// 65,535, the seconds then in tagged value 3), 4 width, 6 height, 8 whole
// frames per second, 12 the video codec's four characters in their order.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/movieInfo.h"

inline bool miHasBytes(const DA& b) { return b.capacity && b.count; }
// A frame rate with a fraction (29.97, not 25).
bool miFractionalRate(float rate);
// Whole seconds of a duration (0 for none or a negative one).
uint32_t miWholeSeconds(double duration);

// The record of the movie facts (a frame rate above the field's range is 0).
mediaInfoRecord miMovieRecord(const movieInfoRecord& m, uint16_t type);
// Frame rate (key 1, only when fractional), running time (key 3, above what
// the record's field holds) and, with withBitrate, bit rate (key 8), each once.
void miSetMovieValues(TLVBuffer* values, const movieInfoRecord& m, bool withBitrate);
// The values as item 0's entry 0x10008 (replacing it), gotTaggedValues.
void miStoreMovieValues(FDA* itemData, const TLVBuffer& values, miReadOptions* request);
// The request's movie fields from the facts: sizes, frame rate, preview
// size, running time, bit rate, the codec (codecCode in memory order), the
// stream counts and pixels; gotMediaInfo and the media type.
void miReportMovie(const movieInfoRecord& m, miReadOptions* request, uint16_t type);

// The preview stage of a movie reader, only with scnMoviePreviews, a movie
// preview edge and a preview buffer that holds nothing yet: ffmpeg's frame
// (scnFFmpegReadThumbnail), else the movie layer's frame, else with shell
// and the request's shellThumbsAllowed the desktop's preview. The facts the
// sources report go into *m, ffmpeg's tagged values into *values. Logs
// "<prefix>: thumbnail read via ffmpeg. " (DS, Shell) with the type code.
// 1 when a preview was made.
uint8_t miMoviePreviewStage(const strBlock& path, DA* preview, miReadOptions* request, movieInfoRecord* m,
                            TLVBuffer* values, const char* prefix, uint32_t typeCode, bool shell);
