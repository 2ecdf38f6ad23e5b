// miVideoTexts: the texts of a video's media-info record.
#include "readers/media/miVideoTexts.h"

#include <string>

#include "core/conversion.h"

namespace {

struct codecName {
  char code[5];
  const char16_t* name;
};

constexpr codecName kCodecs[] = {
    {"av1 ", u"AV1 VideoLan Codec"},
    {"avc1", u"H.264"},
    {"h263", u"H.263"},
    {"hevc", u"HEVC [H.265]"},
    {"ap4h", u"Apple ProRes 4444 (ap4h)"},
    {"apch", u"Apple ProRes 422 High Quality (apch)"},
    {"apcn", u"Apple ProRes 422 Standard Definition (apcn)"},
    {"apcs", u"Apple ProRes 422 LT (apcs)"},
    {"dvcp", u"DVC (PAL)"},
};

// Indexed by media type minus mtMP4, so the order must follow the media types: 2006 gives index 5,
// MKV. A new last type needs its name here and a new upper bound in miVideoContainerName and
// miVideoInstallTexts.
constexpr const char16_t* kContainers[] = {
    u"MOV", u"AVI",  u"FLV",  u"MPG",  u"WMV", u"MKV",  u"DV",  u"EyeTV",
    u"3GP", u"RED",  u"MXF",  u"WEBM", u"BRAW", u"CRM", u"NEV",
};

struct aspectName {
  double low, high;  // both belong to the row
  std::u16string_view name;
};

// The ranges do not overlap, so the order of the rows does not matter, and a ratio in a gap, such
// as 1.75, has no name. Each name starts with a blank because it is appended directly to the ratio
// text.
constexpr aspectName kAspects[] = {
    {1.24, 1.26, u" (5:4)"},    {1.33, 1.34, u" (4:3)"},    {1.59, 1.70, u" (16:10)"},
    {1.76, 1.809, u" (16:9)"},  {1.81, 1.91, u" (Cinema)"}, {2.31, 2.40, u" (Cinemascope)"},
};

strBlock empty() { return strFromView(u""); }

// The codec's display name, or its four characters (blanks kept; a zero
// byte ends them).
void appendCodecName(std::u16string& out, uint32_t code) {
  // The shifts take the most significant byte first whatever the machine's byte order: 0x61766331
  // becomes a, v, c, 1. The array has no terminating zero, hence the explicit length of 4 in the
  // comparison.
  const char c[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                     static_cast<char>(code)};
  for (const codecName& k : kCodecs)
    if (std::string_view(c, 4) == std::string_view(k.code, 4)) {
      out += k.name;
      return;
    }
  for (char ch : c) {
    if (!ch) break;
    out += strAnsiToWideChar(static_cast<uint8_t>(ch));
  }
}

// Collects the digits from the lowest up, then appends them in reverse: 1920 is stored as 0, 2, 9,
// 1. Ten places hold the largest 32-bit value, 4294967295, and the do loop writes one digit even
// for 0.
void appendNumber(std::u16string& out, uint32_t v) {
  char16_t digits[10];
  int n = 0;
  do digits[n++] = static_cast<char16_t>(u'0' + v % 10);
  while (v /= 10);
  while (n) out += digits[--n];
}

}  // namespace

const char16_t* miVideoContainerName(uint16_t mediaType) {
  // Keeps the index inside the array; callers have to handle the null.
  if (mediaType < mtMP4 || mediaType > mtNEV) return nullptr;
  return kContainers[mediaType - mtMP4];
}

std::u16string_view miVideoAspectName(double ratio) {
  for (const aspectName& a : kAspects)
    if (ratio >= a.low && ratio <= a.high) return a.name;
  return {};
}

strBlock miVideoCodecName(uint32_t code) {
  std::u16string out;
  appendCodecName(out, code);
  return strFromView(out);
}

strBlock miVideoSizeText(uint32_t code, const mediaInfoRecord& r) {
  // One non-zero side is enough here, whereas miVideoDescription wants both.
  const bool sized = r.width() || r.height();
  switch (code) {
    case mvtDuration:
    case maMovieTime:
      if (!r.word2()) return empty();
      return strFromDuration(r.word2(), false, false, false, false);
    case mvtSize:
    case maMovieSize:
      if (!sized) return empty();
      return strFormat(u"%li x %li", int32_t(r.width()), int32_t(r.height()));
    case mvtCodec:
    case maMovieCodec:
      if (!r.word12()) return empty();
      return miVideoCodecName(r.word12());
    case mvtFrameRate:
    case maMovieFrameRate:
      if (!r.word8()) return empty();
      return strFromSize(r.word8(), 0);
    case mvtContainer: {
      const char16_t* name = miVideoContainerName(r.type());
      return name ? strFromView(name) : empty();
    }
    case mvtAspect:
    case maMovieRatio: {
      const double ratio = miAspectRatio(r);
      if (ratio == 0) return empty();
      // The number is rounded to two decimals, but the name is chosen by the unrounded ratio:
      // 1.8095 prints as 1.81 yet falls between the 16:9 and Cinema rows and gets no name.
      strBlock s = strFromAnsi(strFormatAnsi("%1.2Lf:1", ratio).c_str());
      strAppendView(&s, miVideoAspectName(ratio));
      return s;
    }
    case maMovieWidth:
      return sized ? strFromSize(r.width(), 0) : empty();
    case maMovieHeight:
      return sized ? strFromSize(r.height(), 0) : empty();
    case maMovieResolution:
      return sized ? miResolutionText(r.width(), r.height(), false) : empty();
    default:
      return empty();
  }
}

strBlock miVideoDescription(const mediaInfoRecord& r, bool withAspect) {
  // Built in one buffer: lists ask for it row by row.
  std::u16string out;
  if (r.word2()) {
    char time[64];
    cnvSecondsToText(r.word2(), time, false, false, false, false);
    for (const char* p = time; *p; ++p) out += strAnsiToWideChar(static_cast<uint8_t>(*p));
    out += u",  ";
  }
  if (r.width() && r.height()) {
    appendNumber(out, r.width());
    out += u" x ";
    appendNumber(out, r.height());
    if (withAspect) {
      out += u" (";
      strBlock aspect = miVideoText(r, maMovieRatio);
      out += strView(aspect);
      // The block belongs to this function, so it is freed once its text has been appended.
      memFreeDA(&aspect);
      out += u')';
    }
    out += u", ";
  }
  // The container needs no separator of its own because the parts before it end with theirs; the
  // codec and the frame rate bring theirs in front.
  if (const char16_t* container = miVideoContainerName(r.type())) out += container;
  if (r.word12()) {
    out += u" (";
    appendCodecName(out, r.word12());
    out += u')';
  }
  if (r.word8()) {
    out += u", ";
    appendNumber(out, r.word8());
    out += u" Fps";
  }
  return strFromView(out);
}

void miVideoInstallTexts() {
  miSetDescription(mtMP4, mtNEV, miVideoDescription);
  // The registered routine receives the record first, so the lambda swaps the arguments.
  miSetVideoSizeText(mtMP4, mtNEV, [](const mediaInfoRecord& r, uint32_t code) { return miVideoSizeText(code, r); });
}
