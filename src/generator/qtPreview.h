// The generator's movie paths, under their QuickTime names: previews of
// picture files, single frames and series of frames of movies, a movie's
// metadata items (title, description, date, location, camera make and model,
// cover art) and the walk over the atoms of a QuickTime or MP4 file for its
// basic facts.
//
// They run on the movie layer over FFmpeg's libraries (imaging/movieFrames.h,
// platform/movieDecoder.h). The layer counts as installed unless
// "prfDisarmQT" (7236) is on; its version is FFmpeg's avformat_version(),
// and every version gate of these paths means "the layer is usable". When
// it is not, every routine returns at once and finds nothing, so the
// callers' fall-backs run.
//
// Movie time runs in the layer's units of qtTimeScale a second.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/movieInfo.h"
#include "system/rbReader.h"

constexpr uint64_t qtTimeScale = 1000;
// The window of the atom walk's reader.
constexpr uint32_t qtAtomWindow = 64 * 1024;
// The codec of time-code tracks, which never give the frame rate.
constexpr uint32_t qtTimeCodeFormat = 0x746D6364;  // 'tmcd'

// The generator's start of the image engine: readies the movie layer, reads
// its version (logged once at level 1) unless the switch is on, then
// gdiStart.
void qtStartup();
// Whether the layer is usable: with obeySwitch, false when "prfDisarmQT" is
// on.
bool qtAvailable(bool obeySwitch);
// The layer's version when it is usable and the switch is off, else 0.
uint32_t qtVersion();

// A JPEG preview of a picture file the layer decodes (preview mode 21466):
// fitted to the largest side when fit is set and a side exceeds it. The
// natural size goes out when asked. The bytes (malloc, freed by the caller)
// and their count, or null.
uint8_t* qtImagePreview(const strBlock& path, bool fit, int16_t largest, uint64_t* length, uint16_t* naturalWidth,
                        uint16_t* naturalHeight);

// The time of a frame at the position (per cent) of a movie of duration
// time units: (duration / 100) × position, with 0 at 0.4 %, 100 at 99.6 %
// and anything outside 0 to 100 at 22 %.
uint64_t qtFrameTime(uint64_t duration, int32_t percent);

// One frame at the position as JPEG 50, scaled down when both sides exceed
// the largest side; the movie's first decodable frame when none is there.
// The facts go out whenever the movie opened and the frame was encoded.
uint8_t* qtMovieFrame(qtMovieFacts* facts, const strBlock& path, int16_t largest, int32_t percent,
                      uint64_t* length);

// A series of count frames (1 to 999; an empty set otherwise) at the step
// duration / count (one second when that is 0) from step / 2 on, each entry
// with id = its time in seconds and type "kate".
FDA qtMoviePreview(const strBlock& path, int16_t largest, uint32_t count, qtMovieFacts* facts);

// The generator's series of movie previews: ffmpeg, then the movie layer
// once (this layer's series when it is usable, the readers' grabber's
// otherwise), then ffmpeg again.
FDA gdiMoviePreviews(const strBlock& path, int16_t largest, uint32_t count, qtMovieFacts* facts);

// ---- the atom walk ------------------------------------------------------------------------

// The facts of a QuickTime or MP4 file from its atoms (all zero when the
// layer is not usable or nothing was found).
movAtomFacts qtReadMovieInfo(const strBlock& path);
// The walk itself over an open reader: the top-level 'moov' atom, its movie
// header and its tracks. Every atom is checked against its parent and the
// file; a size of 0 or below 8 ends its level, a size of 1 reads the 64-bit
// size, and no read goes past the end of the file.
movAtomFacts qtWalkMovieAtoms(rbReader* r, const strBlock& path);

// ---- metadata ------------------------------------------------------------------------------

// The movie's metadata items into the records: title into the object name
// and description into the caption of the IPTC record, the date, the
// location (ISO 6709), the camera make and model into the EXIF record, and
// the attached cover picture into the cover buffer when one is given (scaled
// to the options' movie preview size when options are given). Only what was
// found is set; the rest of the records stays as the caller filled it.
void miMovReadViaQt(imgBlob* cover, exifInfoRecord* exif, const strBlock& path, iptcStrings* iptc,
                    const miReadOptions* options);
