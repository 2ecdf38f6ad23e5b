// The movie decoder of the platform layer, over FFmpeg's libraries
// (libavformat, libavcodec, libswscale, loaded at the first open rather than
// with the program, whose start they would slow): opening a movie or picture file,
// its facts (running time, frame size, frame rate, codec), its metadata
// texts, its attached cover picture, and decoded frames at a time as 24-bit
// RGB rows.
//
// Files are read through a descriptor of the file layer (share lock
// included), never by name through FFmpeg: a name such as "concat:a|b" or
// "http://…" is only ever a file name, and no container may open further
// files or addresses (playlists, references to other movies). Every call on
// a source runs under a deadline (movieDeadlineMs), after which FFmpeg gives
// up, so a hostile file cannot hold a reader for long. Frames whose pixels
// would need more than the caller's byte limit are refused.
//
// A source is used by one thread at a time; different sources may be used
// on any number of threads at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

// Milliseconds one call on a source may take.
constexpr uint32_t movieDeadlineMs = 20000;

struct movieFacts {
  double duration;      // seconds, 0 when unknown
  uint32_t width;       // of the main video stream, 0 without one
  uint32_t height;
  float frameRate;      // frames per second, 0 when unknown
  uint32_t codec;       // four characters, first character most significant; 0 unknown
  uint32_t videoStreams;  // attached pictures not counted
  uint32_t audioStreams;
  bool hasCover;        // an attached picture (cover art) is present
};

// One decoded frame: height rows of width × 3 bytes (red, green, blue), no
// padding.
struct movieFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  double seconds = 0;  // the frame's presentation time
  std::vector<uint8_t> rgb;
};

class movieSource;

// Opens the file (path bytes) and reads its stream facts: null when it
// cannot be opened, FFmpeg recognises no container in it or its libraries
// cannot be loaded; the reason goes to *error when given.
movieSource* movieOpen(const std::string& path, std::string* error = nullptr);
void movieClose(movieSource* m);

movieFacts movieFactsOf(const movieSource* m);

// The container's metadata texts, then those of the main video stream, as
// FFmpeg names them ("title", "location", "com.apple.quicktime.make" …),
// each value UTF-8. Keys are lower case.
std::vector<std::pair<std::string, std::string>> movieTags(const movieSource* m);

// The encoded bytes of the first attached picture; empty without one.
std::vector<uint8_t> movieCoverBytes(const movieSource* m);

// The first frame shown at or after the time (seconds from the start) of the
// main video stream, or, when the stream ends before it, its last frame;
// with firstFrame the first decodable frame of the stream. False when no
// frame could be decoded, the frame exceeds maxBytes or the deadline passed.
bool movieFrameAt(movieSource* m, double seconds, bool firstFrame, uint64_t maxBytes, movieFrame* out);

// The libavformat version (avformat_version()): major << 16 | minor << 8 |
// micro; before the first open, that of the headers built against (the
// loaded library's major is the same), so asking loads nothing.
uint32_t movieLibraryVersion();

// Where FFmpeg's own messages (warnings and errors) go: each one line
// without its line end. Null: they are dropped. Set once at start-up.
using movieLogSink = void (*)(const char* line);
void movieSetLogSink(movieLogSink sink);

}  // namespace pf
