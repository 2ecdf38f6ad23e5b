// The movie information record: the technical description of one movie that
// the ffprobe run, the frame grabs and the movie readers fill, the movie
// readers store as their media-info record and tagged values, and the image
// engine writes to the log and spaces contact-sheet frames by. It is declared
// here, below every layer that fills or reads it (movie readers, imaging,
// the outside media tools). It holds no pointers and is copied whole; it is
// never stored in a catalog.
#pragma once
#include <cstdint>

struct movieInfoRecord {
  double duration;            // seconds; 0 when no length was found (-1 counts like 0)
  float frameRate;            // frames per second of the main video stream
  uint32_t width;             // frame size of the main video stream in pixels
  uint32_t height;
  uint32_t videoCodec;        // four-character code, first character most significant
  uint32_t bitRate;           // overall bit rate in kbit/s
  uint16_t previewWidth;      // size of the picture a frame grab made
  uint16_t previewHeight;
  uint8_t previewIsCoverArt;  // the preview came from the cover-art stream
  uint8_t rotationPresent;    // the main video stream carries a rotation
  uint16_t rotated;
  uint8_t rotationPending;
  uint8_t nonSquarePixels;    // sample aspect ratio above 0 and outside 0.994 to 1.006
  float sampleAspect;         // pixel width / pixel height, 0 when unknown
  float displayAspect;        // display width / display height, 0 when unknown
  uint32_t videoStreams;      // attached pictures included
  uint32_t audioStreams;
  uint32_t subtitleStreams;
  uint32_t dataStreams;
  uint32_t chapters;
  uint32_t audioCodec;        // four-character code of the first audio stream, blank-padded
  int32_t coverArtStream;     // stream index of the cover art, -1 none
  uint8_t hasTags;            // the container holds descriptive tags
  uint8_t hasSynopsis;
  uint32_t grabMs;            // milliseconds the frame grabs spent, added up
  int16_t error;              // 0, or -1 when the probe produced no output
};

// The movie facts of the frames the movie layer takes (its one frame and its
// series of frames): zeroed, then filled whenever the movie opened.
struct qtMovieFacts {
  double duration;         // whole seconds
  float rate;              // frames per second
  uint32_t width, height;  // of the decoded frame
  uint32_t unused;
  uint16_t previewWidth, previewHeight;  // of the picture encoded
};

// What the walk over a QuickTime or MP4 file's atoms finds (64 bytes): all
// zero when nothing was found.
struct __attribute__((packed)) movAtomFacts {
  uint32_t kind;    // 2001 when filled
  uint8_t valid;    // 1 when filled
  uint32_t width;   // of the last track header with a size, whole pixels rounded up
  uint32_t height;
  float frameRate;  // of the first video track that gives one
  uint32_t codec;   // that track's sample format, first character most significant
  uint32_t duration;  // whole seconds of the movie header
  uint8_t unused[39];
};
static_assert(sizeof(movAtomFacts) == 64, "the atom facts are 64 bytes");

