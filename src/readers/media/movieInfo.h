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
