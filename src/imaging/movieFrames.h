// Movie frames of the image engine: single frames and evenly spaced series
// of frames out of movie files as JPEG bytes of quality 50, taken either by
// ffmpeg (through the outside media tools, which register their routines
// here) or by the movie layer over FFmpeg's libraries (platform/
// movieDecoder.h), which stands in for the in-process frame grabber; cover
// pictures as preview buffers, and the picture format of encoded bytes.
//
// The frame position rule: a percentage below 0 or above 100 means 22 %, 0
// means 0.4 % and 100 means 99.6 %, so the very first and very last instants
// are never taken. A series of n frames (1 to 999) takes its frames at
// step / 2, then every step (step = running time / n) while the time is
// within the running time; each frame is one entry of the frame set with id
// = its time in whole seconds, type "kate" and the JPEG bytes as data.
//
// Frames are scaled down to the edge only when both their sides exceed it
// (an edge of 0 or -1 keeps the full size). JPEG bytes handed out come from
// malloc and are freed by the caller; frame sets are freed with memFreeFDA.
// Every routine works on its own movie, so any thread may call them at once.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"
#include "platform/movieDecoder.h"
#include "readers/media/movieInfo.h"

// The entry type of a frame ("kate", the kind code of a photo preview).
constexpr uint32_t gdiFrameEntryType = 0x6B617465;
// Frame counts of a series run from 1 to this.
constexpr uint32_t gdiMaxSeriesFrames = 999;
// Bytes reserved in a frame set per frame asked.
constexpr uint64_t gdiFrameReserve = 5000;

// The percentage that the position rule makes of a given one.
double gdiFramePercent(int32_t percent);

// The picture format of encoded bytes by their first bytes: picJpeg, picPng,
// picTiff (big-endian TIFF), picBmp; 0 for anything else.
uint32_t gdiFormatOfBytes(const void* bytes, uint64_t length);

// A cover picture as a preview buffer: JPEG bytes copied as they are unless
// a resize is asked; anything else decoded, scaled to the edge when a resize
// is asked and encoded as JPEG 50. Bytes that do not decode give an empty
// buffer.
void gdiCoverArtBlob(imgBlob* out, const void* bytes, uint64_t length, bool resize, int16_t edge);

// ---- frames of an open movie --------------------------------------------------------------

struct gdiFrameSizes {
  uint32_t width, height;                // the decoded frame
  uint16_t previewWidth, previewHeight;  // the picture encoded
};

// The readers' movie record of a movie's facts and the sizes of its frame:
// running time, frame rate, frame and preview sizes, the video codec and
// the number of audio streams.
movieInfoRecord gdiMovieInfoOf(const pf::movieFacts& facts, const gdiFrameSizes& sizes);

// One frame of the movie at the time (seconds) as JPEG 50, or, when none is
// there and firstFrameFallback is set, its first decodable frame: the bytes
// with their count and sizes, or null.
uint8_t* gdiMovieFrameJpeg(pf::movieSource* movie, double seconds, int16_t edge, bool firstFrameFallback,
                           uint64_t* length, gdiFrameSizes* sizes);

// The series of count frames of the movie whose running time is durationMs
// milliseconds, appended to the frame set (created here with its lock and
// count × 5,000 bytes): a step of 0 becomes one second; the series stops at
// the first frame that cannot be had and keeps the frames made. The number
// of frames made; sizes are those of the last frame.
uint32_t gdiMovieSeries(pf::movieSource* movie, int16_t edge, uint32_t count, uint64_t durationMs, FDA* out,
                        gdiFrameSizes* sizes);

// ---- the movie readers' frame grabber ---------------------------------------------------------

// One frame by the position rule through the movie layer: JPEG bytes and
// their count, or null. Nothing when prfDisarmDS is set. The record, when
// given, receives the running time, frame rate, frame and preview sizes,
// and only when bytes were made.
uint8_t* gdiMovieFrameDS(const strBlock& path, int16_t edge, int16_t percent, uint64_t* length,
                         movieInfoRecord* info);
// A series through the movie layer (an empty set when prfDisarmDS is set or
// the count is not 1 to 999); the record as above.
FDA gdiMovieFramesDS(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info);

// ffmpeg's frames, which the outside media tools register. Defaults: none.
struct gdiMovieToolHooks {
  // One frame by the position rule: JPEG bytes and their count, or null.
  uint8_t* (*frameFFmpeg)(const strBlock& path, int16_t edge, int16_t percent, uint64_t* length);
  // A series (an empty set for none).
  FDA (*framesFFmpeg)(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info);

  static constexpr auto members() {
    return std::tuple{&gdiMovieToolHooks::frameFFmpeg, &gdiMovieToolHooks::framesFFmpeg};
  }
};
const gdiMovieToolHooks& gdiMovieTools();
// Registers a table; null members keep their defaults, nullptr restores them.
void setGdiMovieToolHooks(const gdiMovieToolHooks* t);

// A movie's thumbnail: ffmpeg's frame, else the movie layer's (without a
// record), as a preview buffer; empty when neither gave one.
void gdiMovieThumbBlob(imgBlob* out, const strBlock& path, int16_t edge, int16_t percent);

// A series with its fall-backs: ffmpeg, then the layer's series (the movie
// layer's by default), then ffmpeg once more; the first that gives frames.
// Logs "preview images generated" or "generating previews failed!".
using gdiSeriesFn = FDA (*)(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info);
FDA gdiMovieFrames(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info,
                   gdiSeriesFn layer = gdiMovieFramesDS);

// Starts the movie layer: FFmpeg's warnings and errors go into the events log
// at level 2 ("movie layer: "). Called by gdiStart.
void gdiMovieLayerStart();
