// The movie description that the ffmpeg and exiftool bridges fill and the
// movie readers, the imaging layer and the contact sheets read: the
// technical record of one movie, the camera side of its QuickTime keys, and
// the audio stream entries of its tagged values. Declared here, below every
// folder that uses them; the ffmpeg bridge (tools/ffmpegEngine) fills them.
// Neither record is stored in a catalog.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"

// The technical description of one movie. Plain data, copied whole.
struct movieInfoRecord {
  double duration;           // seconds; 0 when none was found
  float frameRate;           // main video stream
  uint32_t width, height;    // main video stream
  uint32_t videoCodec;       // four characters, first most significant; a three-letter name ends in 0
  uint32_t bitrate;          // overall, kb/s
  uint16_t previewWidth, previewHeight;  // set by the frame grab
  uint8_t previewIsCoverArt;
  uint8_t rotationPresent;   // the main video stream carries a rotation
  uint16_t rotated;          // not set here
  uint8_t rotationPending;
  uint8_t nonSquarePixels;
  float sampleAspect;        // pixel width / pixel height, 0 when not stated
  float displayAspect;       // 0 when not stated
  uint32_t videoStreams;     // attached pictures included
  uint32_t audioStreams, subtitleStreams, dataStreams;
  uint32_t chapters;
  uint32_t audioCodec;       // first audio stream, blank-padded
  int32_t coverArtStream;    // stream index, -1 when none
  uint8_t hasTags;           // the container holds descriptive tags
  uint8_t hasSynopsis;
  uint32_t grabTime;         // ms spent by frame grabs
  int16_t error;             // -1 when the probe printed nothing
};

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
