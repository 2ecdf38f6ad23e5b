// ffmpegEngine: locating ffmpeg and ffprobe, the ffprobe run, the parse of its
// output and the movie information of one file.
#include "tools/ffmpegEngine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/stringSearch.h"
#include "imaging/graphicsEngine.h"
#include "imaging/movieFrames.h"
#include "readers/media/miMOV.h"
#include "tools/exiftoolEngine.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "readers/image/gpsInfos.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"
#include "system/utilityPrc.h"

namespace {

using view = std::u16string_view;
constexpr size_t npos = view::npos;

// Limit handed to uPrc for one run. probeSlowMs is a lower mark for the log: a probe that succeeds
// after 4500 ms is reported there, yet its output is still returned.
constexpr uint32_t probeTimeoutMs = 6000;
constexpr uint32_t probeSlowMs = 4000;

// ---- shared state ----------------------------------------------------------------------

std::atomic<int32_t> toolCode{ffeNotChecked};
// Set by ffeCheckOutput when a tool rejects the option, after which ffeProbe leaves it out of its
// command lines. Nothing here sets it back to false.
std::atomic<bool> hideBannerRefused{false};

// A folder text replaced under its own lock and handed out as copies.
struct lockedFolder {
  // Guards text and set together. assign, copy and clear lock it themselves, and std::mutex is not
  // recursive, so code that already holds it must touch the fields directly, as ffeTempFolder
  // does.
  std::mutex lock;
  std::u16string text;
  bool set = false;

  void assign(view v) {
    std::lock_guard<std::mutex> g(lock);
    text.assign(v);
    set = true;
  }
  // The caller owns the returned block and frees it, so a later assign in another thread cannot
  // change the text it is working with.
  strBlock copy() {
    std::lock_guard<std::mutex> g(lock);
    return strFromView(text);
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock);
    text.clear();
    text.shrink_to_fit();
    // Tells a cleared folder from one that was assigned an empty text; after this, ffeTempFolder
    // asks for the folder again.
    set = false;
  }
};
// A function-local static is built at the first call, and C++ makes that thread-safe, so callers
// need not care about the order of static initialisation.
lockedFolder& toolFolder() {
  static lockedFolder f;
  return f;
}
lockedFolder& tempFolder() {
  static lockedFolder f;
  return f;
}

// The configured folder: option 416, or where PATH finds ffmpeg (else
// ffprobe) when the option is empty.
std::u16string configuredFolder() {
  strBlock opt = optGetString(prfScnFFmpegPath, false);
  std::u16string folder(strView(opt));
  memFreeDA(&opt);
  // A configured folder wins over PATH even when it holds neither tool; whether the programs are
  // there is decided later by ffeFindTools.
  if (!folder.empty()) return folder;
  std::string found = pf::findProgram("ffmpeg");
  if (found.empty()) found = pf::findProgram("ffprobe");
  if (found.empty()) return folder;
  // Keeps the slash: "/usr/bin/ffmpeg" becomes "/usr/bin/". programIn sees that slash and adds no
  // second one. Without a slash, npos + 1 is 0 and the whole text goes.
  found.erase(found.find_last_of('/') + 1);
  strBlock f = strFromFileName(found);
  folder.assign(strView(f));
  memFreeDA(&f);
  return folder;
}

// The folder with '/' behind it and the program's name.
strBlock programIn(view folder, bool ffprobe) {
  strBlock p = strFromView(folder);
  // An empty folder gets no slash, since "/ffmpeg" would point at the root directory; the result
  // is then the bare program name.
  if (!folder.empty() && folder.back() != u'/') strAppendWChar(&p, u'/');
  strAppendWide(&p, ffprobe ? u"ffprobe" : u"ffmpeg");
  return p;
}

int32_t checkFolder(view folder) {
  strBlock f = strFromView(folder);
  int32_t code = ffeFindTools(f);
  memFreeDA(&f);
  return code;
}

// ---- text helpers of the parse ----------------------------------------------------------

// Position of the literal in t at or after from, before end (npos: none).
size_t findIn(view t, view lit, size_t from, size_t end = npos) {
  // Cutting the text instead of comparing positions means a literal that starts before end but
  // reaches past it does not match.
  if (end < t.size()) t = t.substr(0, end);
  if (from > t.size()) return npos;
  return t.find(lit, from);
}

bool contains(view t, view lit) { return t.find(lit) != npos; }

bool containsNoCase(view t, view lit) { return strFindView(t, lit, 0, true) >= 0; }

// The first CR or LF at or after from.
size_t lineEnd(view t, size_t from) {
  if (from >= t.size()) return npos;
  return t.find_first_of(u"\r\n", from);
}

// The text from from to the end of its line; false when the line has no end.
bool lineValue(view t, size_t from, view* value) {
  size_t e = lineEnd(t, from);
  // A last line without CR or LF may be cut short, so it is refused and *value stays as it was.
  if (e == npos) return false;
  *value = t.substr(from, e - from);
  return true;
}

// A codec name as a four-character code: up to four characters, ending at a
// comma or a blank (and, with pad, filled with blanks).
uint32_t codecCode(view t, bool endAtBlank, bool pad) {
  // Counts the characters to take. "h264 (High)" gives "h264". For audio the blank is kept, so
  // "aac (LC)" and "aac, 48000 Hz" both end up as "aac " once padding is on.
  size_t n = 0;
  while (n < 4 && n < t.size() && t[n] != u',' && !(endAtBlank && t[n] == u' ')) ++n;
  return strViewToFourCC(t.substr(0, n), pad);
}

// The four characters of a code (first one most significant) for the log.
std::u16string codeText(uint32_t code) {
  std::u16string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    uint8_t b = static_cast<uint8_t>(code >> shift);
    // A zero byte ends the name, so shorter codes print without filler. 0x68323634 yields 68, 32,
    // 36, 34, which is "h264".
    if (!b) break;
    s.push_back(strAnsiToWideChar(b));
  }
  return s;
}

// Two numbers separated by ':' at the start of t ("4:3"): the first divided by
// the second, 0 when either is missing or the second is 0.
float ratioAt(view t) {
  size_t colon = t.find(u':');
  if (colon == npos) return 0;
  uint32_t a = strViewToUInt(t.substr(0, colon));
  // The rest of the text stays attached, as in "1 DAR 16:9]" for "1:1 DAR 16:9]", so this counts
  // on strViewToUInt reading just the leading digits.
  uint32_t b = strViewToUInt(t.substr(colon + 1));
  return b ? static_cast<float>(double(a) / double(b)) : 0.0f;
}

// The text of a number between the ", " before pos and pos.
view itemBefore(view t, size_t pos) {
  // With pos at the "fps" of "1205 kb/s, 25 fps, 25 tbr", the last ", " before it stands ahead of
  // "25", so the result is "25 " with its trailing blank.
  size_t c = t.rfind(u", ", pos);
  if (c == npos) return view();
  return t.substr(c + 2, pos - (c + 2));
}

// EXIF orientation of a rotate tag (clockwise degrees).
uint32_t orientationOfRotateTag(uint32_t degrees) {
  switch (degrees) {
    case 90: return 6;
    case 180: return 3;
    case 270: return 8;
    default: return 0;
  }
}

// EXIF orientation of a display matrix (counter-clockwise degrees).
uint32_t orientationOfDisplayMatrix(double degrees) {
  // Rounding lets a printed "-90.00" or a value such as -89.99 match the whole-degree cases. The
  // sign runs against the rotate tag: -90 here and 90 there both give 6.
  long d = std::lround(degrees);
  if (d == -90 || d == 270) return 6;
  if (d == 90 || d == -270) return 8;
  if (d == 180 || d == -180) return 3;
  return 0;
}

// The UTF-8 form of a list, cut at its last whole line when it exceeds what
// one tagged value holds.
std::string tlvText(const std::u16string& list, view separator) {
  std::string u = strViewToUtf8(list);
  if (u.size() <= tlvMaxLength) return u;
  std::string sep = strViewToUtf8(separator);
  // The search starts far enough back that the separator itself lies within the limit. Cutting at
  // a separator also keeps a multi-byte UTF-8 character from being split.
  size_t cut = u.rfind(sep, tlvMaxLength - sep.size());
  // A single entry longer than the limit has no separator to cut at and leaves an empty text,
  // which finish does not store.
  u.resize(cut == std::string::npos ? 0 : cut);
  return u;
}

// ---- the parse -----------------------------------------------------------------------

constexpr view descriptiveTags[] = {
    u"synopsis        :", u"description     :", u"title           :", u"date            :",
    u"iTunMOVI",          u"<key>cast</key>",   u"<key>studio</key>", u"comment         :",
    u"category        :", u"director        :", u"keywords        :", u"genre           :",
    u"copyright       :", u"album           :", u"artist          :",
};

// Holds one parse. t is a view into the caller's text, which must outlive the parser, and camera
// may be null. run fills r and the lists, and finish turns the lists into tagged values.
struct parser {
  parser(view text, movieCameraRecord* cam) : t(text), camera(cam) {}
  view t;
  movieCameraRecord* camera;
  movieInfoRecord r{};
  bool haveMain = false;
  std::u16string subtitles;
  std::u16string chapterList;
  std::vector<movieAudioStreamEntry> audio;

  void setText(strBlock* slot, view value) {
    // The old text is released first, so the slot must hold either an empty block or one this
    // record owns, never uninitialised memory.
    memFreeDA(slot);
    *slot = strFromView(value);
  }

  // The container's metadata block: from behind its "Metadata:" to
  // "Duration: ". A "Metadata:" behind the first "Duration: " belongs to a
  // program, stream or chapter.
  view containerBlock(size_t durationPos) {
    size_t meta = t.find(u"Metadata:");
    if (meta == npos || (durationPos != npos && meta > durationPos)) return view();
    // Skips the 9 characters of "Metadata:" and the line break behind them; min keeps the start
    // inside the text when the output ends right there.
    size_t b = std::min(meta + 10, t.size());
    size_t e = durationPos == npos ? t.size() : durationPos;
    return e > b ? t.substr(b, e - b) : view();
  }

  // Each key on its own within the block: files store them in any order.
  void cameraKeys(view block) {
    view v;
    size_t k = block.find(u"com.apple.quicktime.location.ISO6709: ");
    if (k != npos) {
      size_t vs = k + 38;
      size_t slash = block.find(u'/', vs);
      // The slash closes the coordinate only when it is near. "+48.8577+002.2950/" has it 17
      // characters in and is cut there; with "+035.000" added it lies 25 in, so the rest of the
      // line is taken instead.
      bool ended = slash != npos && slash - vs <= 20;
      if (ended) v = block.substr(vs, slash - vs);
      if (ended || lineValue(block, vs, &v)) {
        strBlock text = strFromView(v, true);
        geoPosition p = gpsParseIso6709(text);
        camera->latitude = static_cast<float>(p.latitude);
        camera->longitude = static_cast<float>(p.longitude);
        camera->altitude = static_cast<float>(p.altitude);
      }
    }
    struct key {
      view name;
      strBlock* slot;
    };
    const key texts[] = {{u"com.apple.quicktime.make: ", &camera->make},
                         {u"com.apple.quicktime.model: ", &camera->model},
                         {u"com.apple.quicktime.software: ", &camera->software}};
    // A key that is absent, or whose line has no end, leaves the field of the record untouched.
    for (const key& k2 : texts) {
      size_t p = block.find(k2.name);
      if (p != npos && lineValue(block, p + k2.name.size(), &v)) setText(k2.slot, v);
    }
    constexpr view date = u"com.apple.quicktime.creationdate: ";
    size_t p = block.find(date);
    if (p != npos && lineValue(block, p + date.size(), &v)) camera->creationDate = cnvDateText2RwTime(strFromView(v, true));
  }

  void descriptive(view block) {
    if (block.empty()) return;
    for (view tag : descriptiveTags) {
      if (!containsNoCase(block, tag)) continue;
      r.hasTags = 1;
      // Compares with the first table entry, so the synopsis tag has to stay at the head of
      // descriptiveTags.
      if (tag == descriptiveTags[0]) r.hasSynopsis = 1;
    }
    if (r.hasTags) logMsg(logDetail, "ffmpeg: found embedded metadata.", r.hasTags, r.hasSynopsis, LOGSRC, __LINE__);
  }

  // Duration and bitrate; returns where the chapters are looked for.
  size_t durationAndBitrate(size_t durationPos) {
    // Without a duration line the chapter search simply starts at the top of the text.
    if (durationPos == npos) return 0;
    size_t vs = durationPos + 10;
    size_t eol = lineEnd(t, vs);
    // All searches below stop at this line's end; otherwise a " kb/s" from a stream line could be
    // read as the bitrate of the whole file.
    size_t lineStop = eol == npos ? t.size() : eol;
    size_t comma = findIn(t, u", ", vs, lineStop);
    // For "00:01:30.50, start: 0.000000, bitrate: 1205 kb/s" the part up to the first comma gives
    // 90.5 seconds, and the bitrate further on becomes 1205.
    r.duration = strViewTimeCodeToSeconds(t.substr(vs, (comma == npos ? lineStop : comma) - vs));
    size_t from = comma == npos ? vs : comma;
    size_t b = findIn(t, u"bitrate: ", from, lineStop);
    if (b == npos) return from;
    size_t bs = b + 9;
    size_t kb = findIn(t, u" kb/s", bs, lineStop);
    // "bitrate: N/A" ends here: bitRate keeps its zero and the search goes on behind the label.
    if (kb == npos) return bs;
    r.bitRate = strViewToUInt(t.substr(bs, kb - bs));
    return kb;
  }

  // The chapter section; returns where the streams are looked for.
  size_t chapters(size_t from) {
    size_t head = t.find(u"Chapters:", from);
    if (head == npos) return from;
    size_t sectionStart = head + 9;
    size_t sectionEnd = t.find(u"Stream #", sectionStart);
    if (sectionEnd == npos) return sectionStart;
    // Cut at the end but not at the start, so that positions in section are also positions in t.
    view section = t.substr(0, sectionEnd);
    size_t c = section.find(u"Chapter #", sectionStart);
    while (c != npos) {
      size_t next = section.find(u"Chapter #", c + 1);
      size_t stop = next == npos ? sectionEnd : next;
      size_t s = findIn(section, u": start ", c, stop);
      size_t e = s == npos ? npos : findIn(section, u", end", s, stop);
      // A chapter always adds at least the tab below, so the list is non-empty from the second
      // chapter on and this test puts a break between any two.
      if (!chapterList.empty()) chapterList += u"\r\n";
      if (e != npos) chapterList += section.substr(s + 8, e - (s + 8));
      // A line is the start time, a tab and the title: "0.000000", tab, "Intro". A chapter without
      // a start or title still gets its line, which keeps the number of lines equal to r.chapters.
      chapterList += u'\t';
      constexpr view title = u"title           : ";
      size_t tp = e == npos ? npos : findIn(section, title, e, stop);
      view v;
      // The cut at stop keeps a title at the very end of one chapter from running on into the
      // next.
      if (tp != npos && lineValue(section.substr(0, stop), tp + title.size(), &v)) chapterList += v;
      ++r.chapters;
      c = next;
    }
    // The first "Stream #" behind this point is the one that closed the section, so streams starts
    // with it.
    return sectionStart;
  }

  void streams(size_t from) {
    size_t s = t.find(u"Stream #", from);
    while (s != npos) {
      size_t next = t.find(u"Stream #", s + 1);
      size_t blockEnd = next == npos ? t.size() : next;
      view block = t.substr(s, blockEnd - s);
      size_t meta = block.find(u"Metadata:");
      // The part before the stream's metadata. Kinds and numbers are looked for here alone, so a
      // tag value containing "Audio: " cannot change what the stream is taken for; rotation needs
      // the whole block.
      view text = block.substr(0, meta);
      stream(block, text);
      s = next;
    }
  }

  // The number after "Stream #<input>:".
  static uint32_t streamIndex(view text) {
    // Position 8 is just behind "Stream #". In "Stream #0:1(eng): Audio" the colon after the input
    // number 0 is found and the 1 is read.
    size_t colon = text.find(u':', 8);
    return colon == npos ? 0 : strViewToUInt(text.substr(colon + 1));
  }

  void stream(view block, view text) {
    size_t k;
    if ((k = text.find(u"Video: ")) != npos) return video(block, text, k + 7);
    if ((k = text.find(u"Audio: ")) != npos) return audioStream(text, k);
    if (containsNoCase(text, u"Subtitle: ")) {
      if ((k = text.find(u"Subtitle: ")) != npos) subtitle(text, k);
      return;
    }
    if (containsNoCase(text, u"Data: ") && contains(text, u"Data: ")) ++r.dataStreams;
  }

  void video(view block, view text, size_t codecPos) {
    ++r.videoStreams;
    const bool isDefault = contains(text, u"(default)");
    const uint32_t index = streamIndex(text);
    uint32_t codec = codecCode(text.substr(codecPos), true, false);

    size_t firstComma = text.find(u", ", codecPos);
    size_t slash = text.find(u" / ", codecPos);
    if (slash != npos && (firstComma == npos || slash < firstComma)) {
      size_t paren = text.rfind(u'(', slash);
      // ProRes variants share the codec name, so the tag in parentheses tells them apart: "prores
      // (Standard) (apcn / 0x6E637061)" becomes "apcn". Other codecs keep their name, as in "h264
      // (High) (avc1 / ...)".
      if (paren != npos && paren >= codecPos && codec == 0x70726F72 /* pror */)
        codec = strViewToFourCC(text.substr(paren + 1, slash - paren - 1), false);
    }

    uint32_t width = 0, height = 0;
    if (firstComma != npos) {
      // The frame size is the third item. In "h264, yuv420p(tv, bt709), 1920x1080 [SAR 1:1" the
      // next ", " falls inside the parentheses, so the code below moves second to the comma behind
      // them and reads 1920 and 1080.
      size_t second = text.find(u", ", firstComma + 1);
      if (second != npos) {
        // A pixel format with a parenthesised part that holds ", " is
        // passed over whole.
        size_t paren = text.find(u'(', firstComma);
        if (paren != npos && paren < second) {
          size_t close = text.find(u"), ", paren);
          second = close == npos ? npos : close + 1;
        }
      }
      if (second != npos) {
        size_t start = second + 2;
        size_t x = text.find(u'x', start);
        if (x != npos) {
          size_t end = text.find(u' ', x);
          view size = text.substr(start, (end == npos ? text.size() : end) - start);
          while (!size.empty() && (size.front() == u',' || size.front() == u' ')) size.remove_prefix(1);
          size_t sx = size.find(u'x');
          if (sx != npos) {
            width = strViewToUInt(size.substr(0, sx));
            height = strViewToUInt(size.substr(sx + 1));
          }
        }
      }
    }

    float fps = 0;
    bool hasFps = false;
    if (size_t f = text.find(u"fps, "); f != npos) {
      fps = static_cast<float>(strViewToDouble(itemBefore(text, f)));
      // Kept apart from the value, because a missing rate and a rate of 0 differ for the cover art
      // test further down.
      hasFps = true;
    }
    uint32_t kbps = 0;
    bool hasKbps = false;
    if (size_t kb = text.find(u"kb/s, "); kb != npos) {
      kbps = strViewToUInt(itemBefore(text, kb));
      hasKbps = true;
    }

    float sar = 0, dar = 0;
    size_t a = text.find(u"[SAR ");
    if (a == npos) a = text.find(u"[PAR ");
    // The ratio may also stand without brackets. All three labels are 5 characters long, which the
    // offset below depends on.
    if (a == npos) a = text.find(u" SAR ");
    if (a != npos) {
      size_t end = text.find(u']', a);
      if (end == npos) end = text.find(u',', a);
      view seg = text.substr(a, end == npos ? npos : end - a + 1);
      // "[SAR 64:45 DAR 16:9]" gives 64 / 45 = 1.422 here and 1.778 for the display ratio, so the
      // pixels count as non-square.
      sar = ratioAt(seg.substr(std::min<size_t>(5, seg.size())));
      if (size_t d = seg.find(u"DAR "); d != npos) dar = ratioAt(seg.substr(d + 4));
    }
    // Ratios within about 0.6 percent of 1 count as square, and so does an unknown ratio, which is
    // 0.
    const bool nonSquare = sar > 0 && (sar >= 1.006f || sar <= 0.994f);
    const bool attached = contains(text, u"(attached pic)");

    constexpr view rotateTag = u"rotate          : ";
    constexpr view displayMatrix = u"displaymatrix: rotation";
    size_t rt = block.find(rotateTag);
    size_t dm = block.find(displayMatrix);
    const bool rotation = rt != npos || dm != npos;
    if (camera && rotation) {
      view v;
      // The rotate tag takes precedence; the display matrix is read when that tag is absent.
      // Without a camera record the orientation is dropped, but r still notes that a rotation
      // exists.
      if (rt != npos) {
        if (lineValue(block, rt + rotateTag.size(), &v)) camera->orientation = orientationOfRotateTag(strViewToUInt(v));
      } else {
        constexpr view of = u"displaymatrix: rotation of ";
        if (block.substr(dm).starts_with(of) && lineValue(block, dm + of.size(), &v))
          camera->orientation = orientationOfDisplayMatrix(strViewToDouble(v));
      }
    }

    if (logLevelWritten(logNormal)) {
      std::u16string c = codeText(codec);
      strBlock line = strFormat(u"ffmpeg: [%i] videoTrackInfo:  %s, %ix%i, %ikbps, %ffps%s%s", index, c.c_str(),
                                width, height, kbps, double(fps), nonSquare ? u", SAR" : u"", attached ? u", pic" : u"");
      strSetTempMark(&line);
      logStr(logNormal, line, index, 0, LOGSRC, __LINE__);
    }

    // The first video stream fills the main results so that there are some without any default
    // mark; a later stream marked default replaces them all.
    if (isDefault || !haveMain) {
      haveMain = true;
      r.frameRate = fps;
      r.width = width;
      r.height = height;
      r.videoCodec = codec;
      r.sampleAspect = sar;
      r.displayAspect = dar;
      r.nonSquarePixels = nonSquare;
      r.rotationPresent = rotation;
      r.rotationPending = rotation;
      logMsg(logDetail, "ffmpeg: using this stream as default video stream and its infos for the main results.", index,
             1, LOGSRC, __LINE__);
    }
    // An attached picture, or a stream with neither frame rate nor bitrate, is taken as cover art.
    // The first one found stays, and a default stream is not considered.
    if (!isDefault && (attached || (!hasFps && !hasKbps)) && r.coverArtStream == -1) {
      r.coverArtStream = static_cast<int32_t>(index);
      logMsg(logDetail, "ffmpeg: determined this stream to be (potential) coverArt, and using it thusly if requested.",
             index, attached, LOGSRC, __LINE__);
    }
  }

  static uint32_t channelsOf(view part) {
    // The order matters little for plain layouts, but "stereo" must match the whole part while the
    // others may be followed by more text, such as "5.1(side)". An unknown layout gives 0.
    if (strEqualView(part, u"stereo", true) || containsNoCase(part, u"2 channel")) return 2;
    if (containsNoCase(part, u"mono")) return 1;
    if (containsNoCase(part, u"5.1") || containsNoCase(part, u"6 channel")) return 6;
    if (containsNoCase(part, u"6.1")) return 7;
    if (containsNoCase(part, u"7.1")) return 8;
    if (containsNoCase(part, u"1 channel")) return 1;
    return 0;
  }

  void audioStream(view text, size_t literal) {
    ++r.audioStreams;
    view at = text.substr(literal + 7);
    movieAudioStreamEntry e{};
    e.codec = codecCode(at, false, true);
    // The first audio stream with a codec sets the main one; later streams go into the list alone.
    if (!r.audioCodec) r.audioCodec = e.codec;

    // The parts between ", " (empty ones skipped): codec, rate, channels ...
    view parts[3];
    size_t n = 0;
    // For "aac (LC), 48000 Hz, stereo, fltp" the three parts yield a rate of 48000 and 2 channels.
    // The loop may run with p equal to the size, where substr still returns an empty view.
    for (size_t p = 0; p <= at.size() && n < 3;) {
      size_t c = at.find(u", ", p);
      view part = at.substr(p, c == npos ? npos : c - p);
      if (!part.empty()) parts[n++] = part;
      if (c == npos) break;
      p = c + 2;
    }
    if (n > 2) e.channels = channelsOf(parts[2]);
    if (n > 1) e.sampleRate = strViewToUInt(parts[1]);

    size_t paren = text.find(u'(');
    // A parenthesis before the kind holds the language, as in "#0:1(eng): Audio: "; one behind it
    // belongs to the codec and leaves the language at 0.
    if (paren != npos && paren < literal) e.language = strViewToFourCC(text.substr(paren + 1, 3), true);
    const uint32_t index = streamIndex(text);

    if (logLevelWritten(logNormal)) {
      std::u16string c = codeText(e.codec), l = codeText(e.language);
      strBlock line = strFormat(u"ffmpeg: [%i] audioTrackInfo: %s, %ich, %i Hz (%s)", index, c.c_str(), e.channels,
                                e.sampleRate, l.c_str());
      strSetTempMark(&line);
      logStr(logNormal, line, e.channels, e.sampleRate, LOGSRC, __LINE__);
    }
    audio.push_back(e);
  }

  void subtitle(view text, size_t literal) {
    ++r.subtitleStreams;
    // The language stands in parentheses before the kind; a parenthesis
    // behind it belongs to the codec.
    size_t paren = text.find(u'(');
    if (!subtitles.empty()) subtitles += u'\n';
    if (paren != npos && paren < literal) subtitles += text.substr(paren + 1, 3);
    else subtitles += u"unk";
  }

  void finish(TLVBuffer* values) {
    if (!subtitles.empty()) {
      if (values) {
        std::string u = tlvText(subtitles, u"\n");
        if (!u.empty()) memAppendTLV(values, tlvSubtitleLanguages, static_cast<uint32_t>(u.size()), u.data());
      }
      std::u16string shown = subtitles;
      // Steps 2 past the replaced break, the length of ", ", to go on behind the inserted text.
      for (size_t p = shown.find(u'\n'); p != npos; p = shown.find(u'\n', p + 2)) shown.replace(p, 1, u", ");
      logMsgStr(logDetail, strFromView(shown, true), "ffmpeg: found subtitle tracks: ", 0, r.subtitleStreams, 0, LOGSRC,
                __LINE__);
    }
    if (r.chapters) {
      if (values) {
        memAppendTLV(values, tlvChapterCount, sizeof r.chapters, &r.chapters);
        std::string u = tlvText(chapterList, u"\r\n");
        if (!u.empty()) memAppendTLV(values, tlvChapterList, static_cast<uint32_t>(u.size()), u.data());
      }
      logMsgStr(logDetail, strFromView(chapterList, true), "ffmpeg: found chapters: ", 0, r.chapters, 0, LOGSRC,
                __LINE__);
    }
    if (values && !audio.empty()) {
      // Rounds down to whole entries, so a reader never meets half a record; surplus streams are
      // left out here but still counted in r.audioStreams.
      size_t n = std::min<size_t>(audio.size(), tlvMaxLength / sizeof(movieAudioStreamEntry));
      memAppendTLV(values, tlvAudioStreams, static_cast<uint32_t>(n * sizeof(movieAudioStreamEntry)), audio.data());
    }
  }

  void run(TLVBuffer* values) {
    // Must come before streams: 0 is a valid stream index, and video takes a stream as cover art
    // only while this is -1.
    r.coverArtStream = -1;
    size_t durationPos = t.find(u"Duration: ");
    view block = containerBlock(durationPos);
    if (camera) cameraKeys(block);
    descriptive(block);
    size_t from = durationAndBitrate(durationPos);
    // chapters has to run first because its result is the start position of the stream search;
    // finish needs the lists of both.
    streams(chapters(from));
    finish(values);
  }
};

// Uses the steady clock, so setting the system time during a run does not distort the figure.
uint32_t elapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

// ---- locating the tools ---------------------------------------------------------------

int32_t ffeFindTools(const strBlock& folder, int32_t) {
  view f = strView(folder);
  if (f.empty()) return 0;
  int32_t code = 0;
  for (bool probe : {false, true}) {
    strBlock p = programIn(f, probe);
    if (feExists(p)) code |= probe ? ffeHasFFprobe : ffeHasFFmpeg;
    memFreeDA(&p);
  }
  return code;
}

int32_t ffeToolCode() { return toolCode.load(); }

bool ffeAvailable(bool askFFmpeg, bool askFFprobe, bool recheck) {
  const int32_t known = toolCode.load();
  // A known result is reused without touching the disk; recheck forces a new look, for instance
  // after the configured folder changed.
  const bool check = known == ffeNotChecked || recheck;
  std::u16string folder;
  int32_t code = known;
  if (check) {
    folder = configuredFolder();
    code = checkFolder(folder);
  }
  // askFFprobe decides when both are requested, and asking for neither answers false.
  bool answer = askFFprobe ? (code & ffeHasFFprobe) != 0 : askFFmpeg ? (code & ffeHasFFmpeg) != 0 : false;
  if (!check) return answer;
  // The folder goes in before the code is published, so a thread that reads the new code after a
  // positive answer already finds the folder to go with it.
  if (answer) toolFolder().assign(folder);
  toolCode.store(code);
  return answer;
}

bool ffeReady() {
  int32_t code = toolCode.load();
  if (code == ffeNotChecked) {
    std::u16string folder = configuredFolder();
    code = checkFolder(folder);
    // Same order as in ffeAvailable: folder first, then the code that other threads test.
    if (code & ffeHasFFmpeg) toolFolder().assign(folder);
    toolCode.store(code);
  }
  return (code & ffeHasFFmpeg) != 0;
}

strBlock ffeToolFolder() { return toolFolder().copy(); }

strBlock ffeToolPath(bool ffprobe) {
  strBlock folder = toolFolder().copy();
  strBlock p = programIn(strView(folder), ffprobe);
  memFreeDA(&folder);
  return p;
}

strBlock ffeTempFolder() {
  lockedFolder& f = tempFolder();
  {
    std::lock_guard<std::mutex> g(f.lock);
    // Built from f.text directly, because copy() would lock the same mutex again and hang.
    if (f.set) return strFromView(f.text);
  }
  strBlock gtp = feGtp(false);
  {
    std::lock_guard<std::mutex> g(f.lock);
    // The lock was released while feGtp ran, so another thread may have stored a folder meanwhile;
    // the first one stored is kept.
    if (!f.set) {
      f.text.assign(strView(gtp));
      f.set = true;
    }
  }
  memFreeDA(&gtp);
  return f.copy();
}

void ffeRegisterHooks() {
  prefsHelperHooks h{};
  h.ffmpegAvailable = [](bool recheck) { return ffeAvailable(true, false, recheck); };
  setPrefsHelperHooks(&h);
  // Static, because its address is handed over and has to stay valid after this function returns.
  static const gdiMovieToolHooks frames{gdiMovieFrameFFmpeg, gdiMovieFramesFFmpeg};
  setGdiMovieToolHooks(&frames);
  // The movie reader's tools: ffmpeg, exiftool and the movie layer.
  miMovieTools movie{};
  movie.thumbnail = [](DA* out, const strBlock& path, int16_t percent, double seconds, uint16_t size,
                       movieInfoRecord* info, bool retry, bool verbose, movieCameraRecord* camera, bool coverArt,
                       TLVBuffer* values, uint32_t minimumMs) {
    *out = ffeThumbnail(path, percent, seconds, size, info, retry, verbose, camera, coverArt, values, minimumMs);
  };
  movie.movieInfo = ffeMovieInfo;
  movie.hasCameraData = ffeHasMovieInfo;
  movie.layerFrame = [](DA* out, const strBlock& path, int16_t edge, int16_t percent, movieInfoRecord* info) {
    *out = DA{};
    uint64_t length = 0;
    if (uint8_t* bytes = gdiMovieFrameDS(path, edge, percent, &length, info)) {
      imgBlob b{};
      gdiBlobFromBytes(&b, bytes, length);
      // The bytes from gdiMovieFrameDS are owned here and released with std::free, after the blob
      // has been made from them. A null result leaves *out empty.
      std::free(bytes);
      *out = b;
    }
  };
  movie.embeddedPicture = [](DA* out, const strBlock& path, uint16_t edge, imgSizeReport* size, bool verbose,
                             int32_t mode, strBlock* xml, bool noRotation, double* duration) {
    *out = xftThumbnail(path, edge, size, verbose, mode, xml, noRotation, duration);
  };
  movie.movieTags = xftMovieInfo;
  movie.exifFromXml = xftExifFromXml;
  movie.videoKind = xftVideoKind;
  setMiMovieTools(&movie);
}

statusCode ffeRelease() {
  if (toolCode.load() == 0) return stOk;
  toolFolder().clear();
  tempFolder().clear();
  return stOk;
}

// ---- movie records ---------------------------------------------------------------------

bool ffeHasMovieInfo(const movieCameraRecord& c) {
  // A NaN compares unequal to 0, so it counts.
  return c.creationDate != 0 || c.latitude != 0 || c.longitude != 0 || c.altitude != 0 || strLength(c.make) > 0 ||
         strLength(c.model) > 0 || strLength(c.software) > 0;
}

// Releases the three texts but not the record, which stays with the caller; null is accepted.
void ffeFreeCameraRecord(movieCameraRecord* c) {
  if (!c) return;
  memFreeDA(&c->make);
  memFreeDA(&c->model);
  memFreeDA(&c->software);
}

// ---- ffprobe -----------------------------------------------------------------------

bool ffeHideBannerRefused() { return hideBannerRefused.load(); }

statusCode ffeCheckOutput(const strBlock& output) {
  view t = strView(output);
  // Remembered as a side effect and not returned as an error, so the tests below still decide the
  // status.
  if (contains(t, u"Unrecognized option 'hide_banner'")) hideBannerRefused.store(true);
  if (contains(t, u"No such file or directory")) return stFileNotFound;
  if (contains(t, u"already exists. Exiting.")) return stFileExists;
  if (contains(t, u"Output file is empty, nothing was encoded")) return stToolNoResult;
  return stOk;
}

strBlock ffeProbe(const strBlock& path, bool showChapters, bool useFFmpeg, bool verbose) {
  if (!ffeReady()) return strBlock{};
  // ffprobe is preferred. ffmpeg steps in when asked for or when ffprobe is missing; ffeReady has
  // already made sure that ffmpeg exists.
  const bool ffmpeg = useFFmpeg || !(toolCode.load() & ffeHasFFprobe);
  strBlock program = ffeToolPath(!ffmpeg);

  // One argument each; the path whole and absolute, so that no name can read
  // as an option or a protocol.
  std::vector<std::u16string> words;
  if (!hideBannerRefused.load() && uOsVersion() > 6) words.push_back(u"-hide_banner");
  // Given an input and no output, ffmpeg prints the stream information and stops, which is the
  // text the parser reads. showChapters has no effect on this path.
  if (ffmpeg) words.push_back(u"-i");
  else if (showChapters) words.push_back(u"-show_chapters");
  std::u16string file = ffeAbsolutePath(path);
  words.push_back(file);

  std::vector<strBlock> args;
  // Joined for the log alone; the process receives the separate arguments, so blanks in a file
  // name need no quoting.
  std::u16string argText;
  for (const std::u16string& w : words) {
    args.push_back(strFromView(w, true));
    if (!argText.empty()) argText += u' ';
    argText += w;
  }

  strBlock out{};
  auto started = std::chrono::steady_clock::now();
  statusCode st = uPrc(program, args, strBlock{}, &out, probeTimeoutMs, uPrcTempFile, 1, uPrcReadBack, 0);
  uint32_t ms = elapsedMs(started);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  if (st != stOk || ms > probeSlowMs) {
    uint32_t type = 0;
    ftTypeCodeOfPath(path, &type);
    logMsgStr(logNormal, path, "ffmpeg/ffprobe: obtaining metadata failed. ", type, probeTimeoutMs, ms, LOGSRC,
              __LINE__);
    // With verbose on, the command line is logged further down, so it is left out here.
    if (!verbose) logMsgStr(logNormal, strFromView(argText, true), "ffmpeg command used: ", 0, st, ms, LOGSRC,
                            __LINE__);
    // The log gets a temp-marked copy because out itself is still returned to the caller.
    strBlock shown = strDuplicate(out);
    strSetTempMark(&shown);
    logStr(logNormal, shown, st, ms, LOGSRC, __LINE__);
  }
  if (verbose) {
    strBlock line = strDuplicate(program);
    strAppendWChar(&line, u' ');
    strAppendView(&line, argText);
    strSetTempMark(&line);
    logStr(logNormal, line, st, static_cast<int64_t>(strLength(out)), LOGSRC, __LINE__);
  }
  memFreeDA(&program);
  if (verbose && optGetBool(prfShowDebugMenu)) ffeDebugPreview(path);
  return out;
}

movieInfoRecord ffeParseProbeOutput(strBlock output, movieCameraRecord* camera, TLVBuffer* values) {
  movieInfoRecord r{};
  if (strLength(output) == 0) {
    strFreeIfTemp(&output);
    return r;
  }
  // The status is dropped; the call is made to notice a refused -hide_banner.
  ffeCheckOutput(output);
  parser p(strView(output), camera);
  p.run(values);
  // Copied out before the text is released, since the parser's view points into it.
  r = p.r;
  strFreeIfTemp(&output);
  return r;
}

movieInfoRecord ffeMovieInfo(const strBlock& path, movieCameraRecord* camera, TLVBuffer* values) {
  movieInfoRecord r{};
  // Missing tools leave error untouched, whereas a probe without any output sets it to -1, so a
  // caller can tell the two apart.
  if (!ffeReady()) return r;
  strBlock out = ffeProbe(path, false, false, false);
  if (strLength(out) == 0) {
    memFreeDA(&out);
    r.error = -1;
    return r;
  }
  r = ffeParseProbeOutput(out, camera, values);
  // A file without a usable duration still passes when it has a cover stream. Otherwise the output
  // is logged, and the record is returned as parsed without setting error.
  if ((r.duration == 0 || r.duration == -1) && r.coverArtStream == -1) {
    logMsgStr(logNormal, out, "ffmpeg: no valid movie metadata found... errors ? ", 0, 0, -1, LOGSRC, __LINE__, true);
  } else {
    if (logLevelWritten(logDetail)) gdiMovieInfoText(r);
    logFmt(logNormal, LOGSRC, __LINE__,
           "ffmpeg: found %lu video, %lu audio, %lu subtitle and %lu data streams in video file! (eCA:#%lu)",
           r.videoStreams, r.audioStreams, r.subtitleStreams, r.dataStreams, r.coverArtStream);
  }
  // The parse frees its argument only if it is temp-marked, so an unmarked out is still valid for
  // the log above and is released here.
  memFreeDA(&out);
  return r;
}
