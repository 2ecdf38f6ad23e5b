// imaging/movieContactSheet: the contact sheet of a movie's frames.
#include "imaging/movieContactSheet.h"

#include <cstring>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "imaging/movieFrames.h"
#include "readers/media/movieInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

// Builds one white picture out of a movie's frames, with a caption band at the top and the grid
// below it. gdiMovieContactSheet takes the caller's frame set or grabs its own, lists the entries
// through collectFrame, settles the cell size, and only then allocates the sheet and draws into
// it. The sheet size and the cell positions are worked out separately from the same margin, gap
// and caption constants, so the two must change together. The list holds bare pointers to the
// frame data, which is why a grabbed set is freed last.
constexpr colorRef kWhite = 0xFFFFFF;
constexpr uint32_t kCreatorStamp = 0x57070807;
constexpr uint16_t kStrSize = 8192, kStrVideo = 8504, kStrDimensions = 8506;

struct frameRef {
  uint32_t seconds;
  const uint8_t* data;
  uint32_t length;
};

bool collectFrame(uint32_t id, uint32_t, uint32_t length, const uint8_t* data, void* ctx) {
  static_cast<std::vector<frameRef>*>(ctx)->push_back({id, data, length});
  return true;
}

// "<label> : <value>"
strBlock labelled(uint16_t label, strBlock value) {
  strBlock s = strFromResource(label, true);
  strAppendView(&s, u" ");
  strAppend(&s, value, true);
  return s;
}

void drawCaption(gdiPicture* sheet, const strBlock& path, const contactSheetParams& p, const movieInfoRecord& info,
                 const strBlock* videoText, int32_t b) {
  strBlock name = strFileNameOf(path, false, false);
  gdiDrawText(sheet, name, {b + 1, b + 1}, 14, true, nullptr, 0);
  memFreeDA(&name);

  // A size of -1 would become a huge number as uint64_t, so negative sizes are shown as 0.
  strBlock size = labelled(kStrSize, strFromSize(uint64_t(p.fileSize < 0 ? 0 : p.fileSize), 3));
  gdiDrawText(sheet, size, {b + 1, b + 21}, 11, false, nullptr, 0);
  memFreeDA(&size);

  strBlock data{};
  if (videoText && strLength(*videoText)) {
    data = labelled(kStrVideo, strFromView(strView(*videoText)));
  } else {
    // The record counts seconds and the formatter milliseconds: 10 becomes 10000.
    strBlock dims = strFromMilliseconds(uint32_t(info.duration > 0 ? info.duration * 1000 : 0), true);
    strAppendView(&dims, u", ");
    strAppend(&dims, strFromAnsi(strFormatAnsi("%lu x %lu", info.width, info.height).c_str()), true);
    data = labelled(kStrDimensions, dims);
  }
  gdiDrawText(sheet, data, {b + 1, b + 38}, 11, false, nullptr, 0);
  memFreeDA(&data);

  strBlock creator = strFromView(u"created by ");
  strAppend(&creator, strFromVersionStamp(kCreatorStamp, true), true);
  gdiDrawText(sheet, creator, {b + 1, b + 55}, 10, false, nullptr, 0);
  memFreeDA(&creator);
}

// One frame into its cell; a frame that does not decode leaves it white.
void drawFrame(gdiPicture* sheet, const frameRef& f, const contactSheetParams& p, int32_t c, int32_t r) {
  gdiPicture* picture = nullptr;
  // A picture that decodes to zero width is dropped too; deleting null does nothing, so one exit
  // serves all three cases.
  if (gdiDecodeFromMemory(f.data, f.length, &picture) != stOk || !picture || !picture->width()) {
    delete picture;
    return;
  }
  const bool shadowed = p.cellBorders && p.shadows;
  if (shadowed) {
    gdiPicture* canvas = nullptr;
    gdiPoint offsets{};
    if (gdiFitImage(picture, 0, false, true, kWhite, &canvas, &offsets) == stOk && canvas) {
      delete picture;
      picture = canvas;
    }
  }
  // Measured after the shadow step, which may have swapped the picture. This size also serves as
  // the cell size for the position, so frames line up only while they share one size.
  const int32_t pw = int32_t(picture->width()), ph = int32_t(picture->height());
  const gdiPoint at = gdiContactSheetCell(p, pw, ph, c, r);
  gdiDrawImageInto(sheet, picture, {0, 0}, {at.x, at.y, pw, ph}, 1.0f);
  delete picture;
  if (!p.timestamps) return;
  // Under a shadow the time moves up: its first text starts at ph - 24 instead of ph - 14.
  const int32_t lift = shadowed ? 10 : 0;
  static constexpr rgbBytes kTextWhite{255, 255, 255};
  strBlock time = strFromMilliseconds(f.seconds * 1000u, true);
  gdiDrawText(sheet, time, {at.x + 2, at.y + ph - 14 - lift}, 10, false, nullptr, 0);
  // The same text again in white, one pixel up and left, so that the first one shows as an edge
  // and the time can be read on bright and dark frames.
  gdiDrawText(sheet, time, {at.x + 1, at.y + ph - 15 - lift}, 10, false, &kTextWhite, 0);
  memFreeDA(&time);
}

}  // namespace

contactSheetParams gdiContactSheetParams(const uint8_t layout[gdiContactSheetLayoutSize]) {
  contactSheetParams p{};
  // Copied field by field because the stored bytes are packed: the file size starts at byte 10,
  // while the struct aligns it further on. Bytes 0x40 0x01 give an edge of 320. The last byte is
  // not read.
  std::memcpy(&p.edge, layout, 2);
  std::memcpy(&p.columns, layout + 2, 2);
  std::memcpy(&p.rows, layout + 4, 2);
  p.borders = layout[6];
  p.cellBorders = layout[7];
  p.shadows = layout[8];
  p.timestamps = layout[9];
  std::memcpy(&p.fileSize, layout + 10, 8);
  std::memcpy(&p.progressWindow, layout + 18, 4);
  return p;
}

gdiRect gdiContactSheetSize(const contactSheetParams& p, int32_t w, int32_t h) {
  // With both kinds of border, 4 × 3 cells of 160 × 90 give 640 + 20 + 24 = 684 by 270 + 72 + 20 +
  // 16 = 378.
  const int32_t margins = p.borders ? 2 * gdiSheetMargin : 0;
  const int32_t gap = p.cellBorders ? gdiSheetCellGap : 0;
  return {0, 0, p.columns * w + margins + (p.columns - 1) * gap,
          p.rows * h + gdiSheetCaptionHeight + margins + (p.rows - 1) * gap};
}

gdiPoint gdiContactSheetCell(const contactSheetParams& p, int32_t w, int32_t h, int32_t c, int32_t r) {
  // In that same sheet, column 3 of row 2 starts at x = 2 × 168 + 10 = 346 and y = 72 + 98 + 10 =
  // 180.
  const int32_t b = p.borders ? gdiSheetMargin : 0;
  const int32_t gap = p.cellBorders ? gdiSheetCellGap : 0;
  return {(c - 1) * (w + gap) + b, gdiSheetCaptionHeight + (r - 1) * (h + gap) + b};
}

gdiPicture* gdiMovieContactSheet(const strBlock& path, contactSheetParams* params, const FDA* frames,
                                 const movieInfoRecord* info, const strBlock* videoText, uint32_t frameCount) {
  // Columns also divide the frame index below, so 0 must not get past here.
  if (!params || params->columns < 1 || params->rows < 1) return nullptr;
  contactSheetParams& p = *params;
  logMsgStr(logNormal, path, "creating movie contact sheet for ", 0, p.columns, p.rows, LOGSRC, __LINE__);

  movieInfoRecord record{};
  FDA grabbed{};
  const FDA* set = frames;
  // Frames that are given are used even when the set is empty; grabbing happens only for a null
  // pointer.
  if (set) {
    if (info) record = *info;
  } else {
    grabbed = gdiMovieFrames(path, p.edge, frameCount, &record);
    set = &grabbed;
  }
  std::vector<frameRef> list;
  if (set->data && set->used) memWalkFDA(const_cast<FDA*>(set), &list, collectFrame);

  gdiPicture* sheet = nullptr;
  int32_t w = record.previewWidth, h = record.previewHeight;
  if ((w <= 0 || h <= 0) && !list.empty()) {
    // A record without the frame size: the first frame's own.
    gdiRect first{};
    gdiImageSizeFromBytes(&first, list[0].data, list[0].length);
    w = first.width;
    h = first.height;
  }
  if (!list.empty() && w > 0 && h > 0) {
    const gdiRect size = gdiContactSheetSize(p, w, h);
    sheet = gdiFilledBitmap(size.width, size.height, kWhite);
  }
  if (sheet) {
    // Written back to the caller's parameters, so a second sheet made with them does not ask for
    // the size again.
    if (p.fileSize == 0) p.fileSize = feGetSize(0, path);
    drawCaption(sheet, path, p, record, videoText, p.borders ? gdiSheetMargin : 0);
    const size_t cells = size_t(p.columns) * size_t(p.rows);
    // Frames beyond the grid are ignored. With 4 columns, index 5 lands in column 2 of row 2.
    for (size_t i = 0; i < list.size() && i < cells; ++i)
      drawFrame(sheet, list[i], p, int32_t(i % size_t(p.columns)) + 1, int32_t(i / size_t(p.columns)) + 1);
  }
  if (!frames) memFreeFDA(&grabbed);
  return sheet;
}

gdiPicture* gdiStatisticsGraph() {
  logMsg(logNormal, "creating statistics graph!", 0, 0, LOGSRC, __LINE__);
  gdiPicture* graph = gdiFilledBitmap(500, 500, kWhite);
  if (!graph) return nullptr;
  const rgbBytes red{255, 0, 0};
  // Taking the start as 270° minus the sweep keeps the sector's end at the top for other shares
  // too.
  const float sweep = float(100000000.0 / 300000000.0 * 360.0);
  gdiDrawPie(graph, gdiPoint{1, 1}, &red, 270.0f - sweep, sweep);
  return graph;
}
