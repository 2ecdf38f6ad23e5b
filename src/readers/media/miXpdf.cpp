// The PDF tools: finding them, the process-wide state, the text, pdfinfo's
// output and its record, and the preview of the first page.
#include "readers/media/miXpdf.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/utf8.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/utilityPrc.h"

namespace {

constexpr uint32_t kInfoTimeoutMs = 3000, kTextTimeoutMs = 3000;
// Rendering starts with 6 s. An edge above kLargeEdge gets 18 s, and a file above kLargeFile gets
// 28 s when the edge or the resolution is large as well.
constexpr uint32_t kRenderTimeoutMs = 6000, kLargeEdgeTimeoutMs = 18000, kLargeFileTimeoutMs = 28000;
constexpr uint32_t kDefaultEdge = 640, kLargeEdge = 1000, kRetryEdge = 2048;
constexpr uint32_t kTextPagesLimit = 1000;  // characters up to which only pages 1 to 10 are converted
constexpr uint64_t kLargeFile = 30000000;
constexpr int16_t kMinDpi = 72, kLowDpi = 100, kMaxDpi = 600, kLargeDpi = 220;

// ---- the state of the process ----

struct xpdfState {
  // Guards folder, on and temp. pdfinfoFound is atomic instead, because it is read and written
  // without the lock.
  std::mutex lock;
  std::u16string folder;  // empty until the first run
  bool on = false;
  std::u16string temp;
  std::atomic<bool> pdfinfoFound{false};
};
// A local static, built on the first call, and safely so when several threads arrive at once.
xpdfState& state() {
  static xpdfState s;
  return s;
}

// What one run needs of the state, copied under its lock.
struct runState {
  bool on;
  std::u16string folder, temp;
};

// Options are read only while the folder is empty. Once the tools are on, folder and temp stay as
// they are until xpdfRelease; while they are off, every call asks the options again, so tools
// found later are picked up without a restart.
runState firstUse() {
  xpdfState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.folder.empty()) {
    s.on = optGetBool(rtXpdfFound) != 0;
    if (s.on) {
      strBlock folder = optGetString(prfScnXpdfPath, false);
      // Copied into the state's own string before the block is freed, as the view points into the
      // block.
      s.folder = strView(folder);
      memFreeDA(&folder);
    }
  }
  if (s.temp.empty()) {
    strBlock temp = feGtp(false);
    s.temp = strView(temp);
    memFreeDA(&temp);
    // tempName appends the file name directly, so the separator has to be there already.
    if (!s.temp.empty() && s.temp.back() != u'/') s.temp += u'/';
  }
  // An empty folder counts as off: toolPath would otherwise yield the bare tool name without a
  // directory.
  return {s.on && !s.folder.empty(), s.folder, s.temp};
}

// The folder, a '/' when it is not empty and has none, and the name.
std::u16string toolPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string p(folder);
  if (!p.empty() && p.back() != u'/') p += u'/';
  return p + std::u16string(name);
}

bool toolExists(std::u16string_view folder, std::u16string_view name) {
  strBlock p = strFromView(toolPath(folder, name));
  bool found = feExists(p);
  memFreeDA(&p);
  return found;
}

// The argument vector of a run (the blocks are freed by uPrc's caller).
struct args {
  std::vector<strBlock> v;
  ~args() {
    for (strBlock& s : v) memFreeDA(&s);
  }
  args& operator<<(std::u16string_view s) {
    v.push_back(strFromView(s));
    return *this;
  }
  args& operator<<(const char* s) {
    v.push_back(strFromAnsi(s));
    return *this;
  }
  // A path as a tool takes it: never read as an option.
  args& path(const strBlock& p) {
    v.push_back(strFromFileName(pf::optionSafePath(strToFileName(p))));
    return *this;
  }
};

// Runs a tool of the folder; its status (logged as an error line when not
// 0 and asked for).
statusCode runTool(const runState& run, std::u16string_view tool, const args& a, strBlock* output, uint32_t timeout,
                   uint8_t mode, bool logFailure) {
  // Output may be null, as for the tools that write their result to a file. The status is returned
  // in either case; logFailure only decides whether the timeout and status reach the log.
  strBlock program = strFromView(toolPath(run.folder, tool));
  statusCode st = uPrc(program, a.v, strBlock{}, output, timeout, mode, 1);
  memFreeDA(&program);
  if (st != stOk && logFailure) logErr(st, LOGSRC, __LINE__, timeout);
  return st;
}

std::u16string tempName(const runState& run, const char* prefix, const char* suffix) {
  std::string name = feStampName(prefix, suffix);
  // Widens the name byte by byte, which is right only for ASCII, so prefix and suffix must be
  // ASCII.
  return run.temp + std::u16string(name.begin(), name.end());
}

// ---- reading pdfinfo's output ----

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Returns a part of the same text, without a copy, so the text must outlive the result. A value of
// blanks only comes back empty.
std::u16string_view trimmed(std::u16string_view v) {
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && (blank(v.back()) || v.back() == u'\r')) v.remove_suffix(1);
  return v;
}

// The value behind the key up to its line's end (LF, with or without CR
// before it), trimmed; false when the key or the line end is missing.
bool lineValue(std::u16string_view t, std::u16string_view key, std::u16string_view* value, size_t* at = nullptr) {
  // For "Pages:          12" with CR LF behind it the value is "12". On false, *value is left
  // untouched.
  size_t k = t.find(key);
  if (k == std::u16string_view::npos) return false;
  size_t start = k + key.size(), end = t.find(u'\n', start);
  if (end == std::u16string_view::npos) return false;
  *value = trimmed(t.substr(start, end - start));
  if (at) *at = start;
  return true;
}

// Numbers of the C locale: the digits or the decimal fraction at the start.
std::string ascii(std::u16string_view v) {
  std::string s;
  // Any other character becomes '?', which ends a number just as a blank or a unit does.
  for (char16_t c : v) s.push_back(c < 0x80 ? char(c) : '?');
  return s;
}
// Does not skip leading blanks, so callers pass text that starts with the number: "12345 bytes"
// gives 12345. With no digits in front, or a number too large for 64 bits, from_chars leaves n
// alone and the result is 0.
uint64_t unsignedOf(std::u16string_view v) {
  std::string s = ascii(v);
  uint64_t n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}
// from_chars takes '.' as the decimal point whatever the locale of the process, so "1.4" is 1.4 on
// every system.
double doubleOf(std::u16string_view v) {
  std::string s = ascii(v);
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

}  // namespace

// ---- the tools ----

uint32_t xpdfFindTools(const strBlock& folder, bool text, bool picture) {
  // The result has bit 1 for pdftotext and bit 2 for pdftoppm, each only when asked for. pdfinfo
  // is looked up on every call and kept in the state instead of the bits, and xpdfInfoText gives
  // nothing until a call here has found it.
  std::u16string_view f = strView(folder);
  uint32_t bits = 0;
  if (text && toolExists(f, u"pdftotext")) bits |= 1;
  if (picture && toolExists(f, u"pdftoppm")) bits |= 2;
  state().pdfinfoFound = toolExists(f, u"pdfinfo");
  return bits;
}

bool xpdfToolsUsable(bool text, bool picture) {
  strBlock folder = optGetString(prfScnXpdfPath, false);
  uint32_t bits = xpdfFindTools(folder, text, picture);
  memFreeDA(&folder);
  // When a picture is asked for, pdftoppm alone decides; pdftotext counts only for a request
  // without a picture.
  return picture ? (bits & 2) != 0 : text && (bits & 1) != 0;
}

void xpdfRegisterHooks() {
  prefsHelperHooks h{};
  h.xpdfToolBits = xpdfFindTools;
  setPrefsHelperHooks(&h);
}

statusCode xpdfRelease() {
  xpdfState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // The folder is filled only while the tools are on, so there is nothing to clear otherwise. The
  // emptied folder makes the next firstUse read the options again. Runs under way keep their own
  // copies and are not disturbed.
  if (s.on) {
    s.folder.clear();
    s.temp.clear();
  }
  s.on = false;
  return stOk;
}

// ---- text ----

strBlock xpdfText(const strBlock& path, uint32_t maxChars) {
  // pdftotext writes to a temporary file, which is read back, cut to maxChars and deleted. With
  // the tools off the result is an empty block; otherwise the caller frees it.
  runState run = firstUse();
  if (!run.on) return strBlock{};
  std::u16string out = tempName(run, "hlvTempText", ".txt");
  strBlock outPath = strFromView(out);
  args a;
  if (maxChars <= kTextPagesLimit) a << "-f" << "1" << "-l" << "10";
  a << "-q" << "-enc" << "UTF-8" << "--";
  a.path(path).path(outPath);
  // The status is not used: the file decides. A run that left no file ends in an empty text, and
  // one that was stopped early still gives what it had written.
  runTool(run, u"pdftotext", a, nullptr, kTextTimeoutMs, uPrcPipe, false);

  // The UTF-8 text up to the maximum, cut at a character.
  strBlock text{};
  fileHandle fd = pf::noFile;
  int64_t size = 0;
  if (feOpen(outPath, &fd, false, 0, false) == stOk) {
    if (feHandleSize(fd, &size) == stOk && size > 0) {
      // A character takes at most 4 bytes in UTF-8, so 1000 characters never need more than 4000
      // bytes of a long file. The product is taken in 64 bits, as it can exceed 32.
      uint64_t want = std::min<uint64_t>(uint64_t(size), uint64_t(maxChars) * 4);
      std::string bytes(want, '\0');
      if (readFile(fd, 0, want, bytes.data(), true) == stOk) {
        bytes.resize(pf::utf8CutPoint(bytes, want));
        text = strFromUtf8(bytes);
        uint64_t units = strLength(text);
        // Needed because plain ASCII fills those 4000 bytes with 4000 characters, four times the
        // maximum.
        if (units > maxChars) {
          uint64_t cut = maxChars;
          if (cut > 0 && (strChars(text)[cut - 1] & 0xFC00) == 0xD800) --cut;  // not half a pair
          // count is in bytes, two for each UTF-16 unit.
          text.count = cut * 2;
        }
      }
    }
    feClose(fd);
  }
  // Outside the branch above, so that it also runs when opening or reading failed, and after the
  // handle is closed.
  feDelete(outPath, false);
  memFreeDA(&outPath);
  return text;
}

// ---- pdfinfo ----

strBlock xpdfInfoText(const strBlock& path) {
  if (!state().pdfinfoFound) return strBlock{};
  runState run = firstUse();
  if (!run.on) return strBlock{};
  args a;
  // "-box" adds the box lines; xpdfParseInfo looks for MediaBox as the mark that the rotation text
  // stands before.
  a << "-box" << "--";
  a.path(path);
  strBlock text{};
  runTool(run, u"pdfinfo", a, &text, kInfoTimeoutMs, uPrcTempFile, true);
  return text;
}

// Each value is looked up on its own, so the order of the lines does not matter for the
// single-line keys. A key that is missing leaves its field at 0, and callers take a version or
// size of 0 as "not known".
xpdfFileInfo xpdfParseInfo(std::u16string_view t) {
  xpdfFileInfo info{};
  std::u16string_view v;
  if (lineValue(t, u"Pages:", &v)) info.pages = uint32_t(unsignedOf(v));
  // Only a value that says "no" (Xpdf writes "yes (print:yes copy:no …)"
  // for an encrypted file).
  size_t k = t.find(u"Encrypted:");
  if (k != std::u16string_view::npos) {
    // 10 is the length of "Encrypted:". With no line end behind it the count becomes huge, and
    // substr limits it to the rest of the text.
    std::u16string_view value = trimmed(t.substr(k + 10, t.find(u'\n', k) - (k + 10)));
    // Setting bit 0x20 turns capital letters into small ones, so "No" and "no" both count. Without
    // the line the field stays false.
    info.notEncrypted = value.size() >= 2 && (value[0] | 0x20) == u'n' && (value[1] | 0x20) == u'o';
  }
  k = t.find(u"Page size:");
  if (k != std::u16string_view::npos) {
    // From "595.28 x 841.89 pts (A4)" the width is what stands before the x and the height what
    // stands between the x and the unit.
    size_t start = k + 10, x = t.find(u'x', start);
    if (x != std::u16string_view::npos) {
      info.width = float(doubleOf(trimmed(t.substr(start, x - start))));
      size_t pts = t.find(u"pts", x + 1);
      if (pts != std::u16string_view::npos) {
        info.height = float(doubleOf(trimmed(t.substr(x + 1, pts - x - 1))));
        // The rotation: Xpdf writes "(rotated 90 degrees)" behind the unit,
        // before the box lines; poppler a line "Page rot:".
        uint64_t rotation = 0;
        size_t p = pts + 1, box = t.find(u"MediaBox", p), rotated = t.find(u"rotated ", p);
        if (box != std::u16string_view::npos && box > p + 8 && rotated != std::u16string_view::npos) {
          size_t degrees = t.find(u" degrees", rotated + 8);
          // Starts right behind "rotated " (8 characters), so the digits come first, as unsignedOf
          // needs.
          if (degrees != std::u16string_view::npos) rotation = unsignedOf(t.substr(rotated + 8, degrees - rotated - 8));
        }
        // Read second, so this line wins when a text has both forms.
        if (lineValue(t, u"Page rot:", &v)) rotation = unsignedOf(v);
        // A quarter turn exchanges the sides: 595 x 842 with 90 degrees becomes 842 x 595. Full
        // turns are taken off first, so 450 counts as 90. This has to come before the inches and
        // millimetres are derived below.
        if (rotation % 360 == 90 || rotation % 360 == 270) std::swap(info.width, info.height);
      }
    }
  }
  if (lineValue(t, u"File size:", &v)) info.fileSize = unsignedOf(v);
  if (lineValue(t, u"PDF version:", &v)) info.version = float(doubleOf(v));
  // A point is 1/72 inch: 595.28 gives 8.27 inches.
  info.widthInches = float(double(info.width) / 72);
  info.heightInches = float(double(info.height) / 72);
  // 0.352778 mm to the point: 595.28 x 841.89 gives 210 x 297. The limits are applied before the
  // cast, because converting a double outside the range of int16_t is undefined.
  info.widthMm = int16_t(std::clamp(std::trunc(double(info.width) * 0.352778), -32768.0, 32767.0));
  info.heightMm = int16_t(std::clamp(std::trunc(double(info.height) * 0.352778), -32768.0, 32767.0));
  return info;
}

xpdfFileInfo xpdfGetFileInfo(const strBlock& path) {
  if (!state().pdfinfoFound) return xpdfFileInfo{};
  strBlock text = xpdfInfoText(path);
  xpdfFileInfo info = strLength(text) ? xpdfParseInfo(strView(text)) : xpdfFileInfo{};
  memFreeDA(&text);
  return info;
}

// ---- the preview ----

int16_t xpdfResolution(uint32_t edge, const xpdfFileInfo& info) {
  // All sizes must be known, which also keeps the division below away from 0.
  if (info.version != 0 && info.widthInches != 0 && info.heightInches != 0 && state().pdfinfoFound) {
    float longer = std::max(info.widthInches, info.heightInches);
    // Twice the resolution the edge needs, so the page is rendered larger and then scaled down.
    // For 11 inches and an edge of 640 it is 116 dpi; an edge of 500 gives 90, raised to 100; 300
    // gives 54, raised to 72; 4096 gives 744, held at 600.
    float dpi = std::trunc(float(edge) / longer * 2.0f);
    if (dpi < kMinDpi) return kMinDpi;
    if (dpi < kLowDpi) return kLowDpi;
    return dpi > kMaxDpi ? kMaxDpi : int16_t(dpi);
  }
  // Without page sizes the edge alone decides: the default of 640 gives 100 dpi.
  return edge < 300 ? 44 : edge < 600 ? 72 : edge < 1200 ? 100 : 150;
}

DA XpdfThumbnail(const strBlock& path, uint32_t edge, imgSizeReport* report, int16_t resolution,
                 xpdfFileInfo* info) {
  uint32_t timeout = kRenderTimeoutMs;
  if (edge == 0) edge = kDefaultEdge;
  if (edge > kLargeEdge) timeout = kLargeEdgeTimeoutMs;
  if (report) report->status = stOk;

  // A resolution given by the caller skips all of this: pdfinfo is not run, *info is not touched
  // and the timeout follows the edge alone.
  if (resolution == 0) {
    xpdfFileInfo copy = info ? *info : xpdfFileInfo{};
    // Sizes the caller already has are used as they are, which saves a run of pdfinfo.
    if (copy.version == 0 || copy.widthInches == 0 || copy.heightInches == 0) copy = xpdfGetFileInfo(path);
    resolution = xpdfResolution(edge, copy);
    bool adapted = copy.version != 0 && copy.widthInches != 0 && copy.heightInches != 0 && state().pdfinfoFound;
    if (adapted) {
      logFmt(logDetail, LOGSRC, __LINE__,
             "xpdfFileInfo obtained. dpi adapted to %ddpi. (%.2fx%.2fpts/%.2fx%.2finch/%dx%dmm/%lu pages/PDF %.1f)",
             resolution, copy.width, copy.height, copy.widthInches, copy.heightInches, copy.widthMm, copy.heightMm,
             copy.pages, copy.version);
      copy.resolution = resolution;
      if (info) *info = copy;
      // Possible only here, as the file size comes from pdfinfo too.
      if ((edge > kLargeEdge || resolution > kLargeDpi) && copy.fileSize > kLargeFile) timeout = kLargeFileTimeoutMs;
    } else if (info) {
      info->resolution = resolution;
    }
  }

  DA blob{};
  runState run = firstUse();
  if (!run.on) return blob;
  std::u16string root = tempName(run, "hlvPDFthumb", "");
  // With -singlefile pdftoppm adds ".ppm" to the root it is given, without a page number, so the
  // picture's name is known in advance.
  strBlock rootPath = strFromView(root), picture = strFromView(root + u".ppm");
  args a;
  a << "-f" << "1" << "-l" << "1" << "-r" << std::to_string(resolution).c_str() << "-q" << "-singlefile" << "--";
  a.path(path).path(rootPath);
  runTool(run, u"pdftoppm", a, nullptr, timeout, uPrcPipe, true);

  // The picture's size only for the log.
  int64_t size = -1;
  if (optGetInt(prfLoggingLevel) != 0) {
    fileHandle fd = pf::noFile;
    if (feOpen(picture, &fd, false, 0, false) == stOk) {
      if (feHandleSize(fd, &size) != stOk) size = -1;
      feClose(fd);
    }
  }
  // The edge is held at 32767, the most an int16_t takes. No check of the run comes before it: a
  // missing picture shows as an empty blob and as the report's status.
  miImaging().previewBlob(&blob, picture, 1, int16_t(std::min<uint32_t>(edge, 0x7FFF)), report, prvByType);
  // Whole kilobytes, 1 at the least; an unknown size of -1 is shown as 1 as well.
  uint64_t kb = size > 1024 ? uint64_t(size) / 1024 : 1;
  bool made = blob.capacity && blob.count;
  if (made && report)
    logFmt(logDetail, LOGSRC, __LINE__, "preview loaded from ppm. %ddpi/%lluKB/%dx%d/%dx%d", resolution, kb,
           report->sourceWidth, report->sourceHeight, report->width, report->height);
  else if (made)
    logFmt(logDetail, LOGSRC, __LINE__, "preview loaded from ppm. %ddpi/%lluKB", resolution, kb);
  else if (report)
    logFmt(logNormal, LOGSRC, __LINE__, "loading preview from ppm failed. %ddpi/%lluKB | %d", resolution, kb,
           report->status);
  else
    logFmt(logNormal, LOGSRC, __LINE__, "loading preview from ppm failed. %ddpi/%lluKB", resolution, kb);
  // Removed before the retry below, which renders to a new name of its own.
  feDelete(picture, false);
  memFreeDA(&picture);
  memFreeDA(&rootPath);

  // Tries again with half the edge, and needs the report because the reason for the failure stands
  // there. The halving ends by itself: 4096 leads to 2048 and then 1024, which is below
  // kRetryEdge.
  if (report && edge >= kRetryEdge && !made && (report->status == stNoMemory || report->status == stFileNotFound)) {
    logMsg(logNormal, "adapting requested thumbnailsize, attempting XpdfThumbnail again!", edge / 2, report->status,
           LOGSRC, __LINE__);
    memFreeDA(&blob);
    // Resolution 0 has it worked out anew for the smaller edge; sizes already stored in *info are
    // reused.
    return XpdfThumbnail(path, edge / 2, report, 0, info);
  }
  return blob;
}
