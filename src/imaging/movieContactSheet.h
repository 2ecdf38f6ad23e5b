// The movie contact sheet of the image engine: one white picture with a
// caption band of 72 pixels at the top (file name, size, running time and
// frame size or the video text, and the creator line) over a grid of the
// movie's frames, row by row, each with its time in its lower left corner
// when timestamps are on.
//
// The frames come from the caller (a frame set of JPEG entries whose ids are
// their times in seconds, as movieFrames makes them) or are grabbed here by
// gdiMovieFrames. The cell size is the preview size of the movie record;
// borders add a margin of 10 pixels round the sheet, cell borders 8 pixels
// between neighbouring frames, and shadows (only with cell borders) a drop
// shadow under each frame. Cells beyond the frames stay white, as does a
// cell whose frame does not decode.
//
// The stored layout (prfMovieContactSheetCfg, 23 bytes, little-endian):
// u16 frame size, u16 columns, u16 rows, u8 borders, u8 cell borders,
// u8 shadows, u8 timestamps, u64 file size, u32 progress window, u8 reserved.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"

struct movieInfoRecord;

constexpr uint32_t gdiContactSheetLayoutSize = 23;
constexpr int32_t gdiSheetCaptionHeight = 72;
constexpr int32_t gdiSheetMargin = 10;
constexpr int32_t gdiSheetCellGap = 8;

struct contactSheetParams {
  int16_t edge;      // the longest side of each frame
  int16_t columns;
  int16_t rows;
  uint8_t borders;
  uint8_t cellBorders;
  uint8_t shadows;
  uint8_t timestamps;
  int64_t fileSize;  // 0: read from the file here (-1 when it cannot be)
  int32_t progressWindow;
};

// The parameters of the stored layout bytes.
contactSheetParams gdiContactSheetParams(const uint8_t layout[gdiContactSheetLayoutSize]);

// {width, height} of the sheet for frames of w × h pixels.
gdiRect gdiContactSheetSize(const contactSheetParams& p, int32_t w, int32_t h);
// The top left corner of the frame of w × h pixels in column c and row r
// (both from 1).
gdiPoint gdiContactSheetCell(const contactSheetParams& p, int32_t w, int32_t h, int32_t c, int32_t r);

// A new picture of the sheet, or null when there are no frames (none given
// and none could be grabbed) or the sheet cannot be allocated. frames, info
// and videoText may be null; frames given stay the caller's. frameCount is
// columns × rows as a rule. A file size of 0 in the parameters is filled in.
gdiPicture* gdiMovieContactSheet(const strBlock& path, contactSheetParams* params, const FDA* frames,
                                 const movieInfoRecord* info, const strBlock* videoText, uint32_t frameCount);

// The statistics graph: a new white picture of 500 × 500 pixels with one
// red pie sector of the 400 × 400 circle at (1, 1), a third of it (120°)
// ending at the top of the circle (start 150°, clockwise). Null when the
// picture cannot be allocated.
gdiPicture* gdiStatisticsGraph();
