// The camera side of a movie that the ffmpeg bridge reads from its QuickTime
// keys, and the audio stream entries of a movie's tagged values, beside the
// movie information record (readers/media/movieInfo.h). Declared here, below
// every layer that fills or reads them; neither is stored in a catalog.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"

// The camera side of a movie's QuickTime keys. Created zeroed by the caller,
// who owns (and frees) the three strings; a consumer that takes a string
// detaches it here.
struct movieCameraRecord {
  uint32_t creationDate;     // rwTime, 0 when none
  uint32_t orientation;      // EXIF orientation 3, 6 or 8; 0 when none
  float latitude, longitude, altitude;
  strBlock make, model, software;
};

// Tagged value 6 holds one of these per audio stream, in stream order, in
// native byte order (little-endian here).
struct movieAudioStreamEntry {
  uint32_t codec;       // four characters, blank-padded
  uint32_t language;    // three letters and a blank; 0 when none
  uint32_t channels;    // 1, 2, 6, 7 or 8; 0 when not recognised
  uint32_t sampleRate;  // Hz
};
static_assert(sizeof(movieAudioStreamEntry) == 16, "stored as 16 bytes");

// Keys of the tagged values the parse appends.
enum : uint16_t {
  tlvAudioStreams = 6,
  tlvSubtitleLanguages = 7,
  tlvChapterCount = 27,
  tlvChapterList = 28,
};
