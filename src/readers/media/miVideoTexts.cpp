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

constexpr const char16_t* kContainers[] = {
    u"MOV", u"AVI",  u"FLV",  u"MPG",  u"WMV", u"MKV",  u"DV",  u"EyeTV",
    u"3GP", u"RED",  u"MXF",  u"WEBM", u"BRAW", u"CRM", u"NEV",
};

struct aspectName {
  double low, high;  // both belong to the row
  std::u16string_view name;
};

constexpr aspectName kAspects[] = {
    {1.24, 1.26, u" (5:4)"},    {1.33, 1.34, u" (4:3)"},    {1.59, 1.70, u" (16:10)"},
    {1.76, 1.809, u" (16:9)"},  {1.81, 1.91, u" (Cinema)"}, {2.31, 2.40, u" (Cinemascope)"},
};

strBlock empty() { return strFromView(u""); }

}  // namespace

const char16_t* miVideoContainerName(uint16_t mediaType) {
  if (mediaType < mtMP4 || mediaType > mtNEV) return nullptr;
  return kContainers[mediaType - mtMP4];
}

std::u16string_view miVideoAspectName(double ratio) {
  for (const aspectName& a : kAspects)
    if (ratio >= a.low && ratio <= a.high) return a.name;
  return {};
}

strBlock miVideoCodecName(uint32_t code) {
  const char c[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                     static_cast<char>(code)};
  for (const codecName& k : kCodecs)
    if (std::string_view(c, 4) == std::string_view(k.code, 4))
      return strFromView(k.name);
  // Any other code as its four characters, blanks kept; a zero byte ends it.
  std::u16string out;
  for (char ch : c) {
    if (!ch) break;
    out += strAnsiToWideChar(static_cast<uint8_t>(ch));
  }
  return strFromView(out);
}

strBlock miVideoSizeText(uint32_t code, const mediaInfoRecord& r) {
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
  strBlock s = miVideoSizeText(mvtDuration, r);
  if (strView(s).size()) strAppendView(&s, u",  ");
  if (r.width() && r.height()) {
    strAppendFormat(&s, u"%lu x %lu", uint32_t(r.width()), uint32_t(r.height()));
    if (withAspect) {
      strAppendView(&s, u" (");
      strAppend(&s, miVideoText(r, maMovieRatio), true);
      strAppendView(&s, u")");
    }
    strAppendView(&s, u", ");
  }
  strAppend(&s, miVideoSizeText(mvtContainer, r), true);
  if (r.word12()) {
    strAppendView(&s, u" (");
    strAppend(&s, miVideoCodecName(r.word12()), true);
    strAppendView(&s, u")");
  }
  if (r.word8()) strAppendFormat(&s, u", %lu Fps", r.word8());
  return s;
}

void miVideoInstallTexts() {
  miSetDescription(mtMP4, mtNEV, miVideoDescription);
  miSetVideoSizeText(mtMP4, mtNEV, [](const mediaInfoRecord& r, uint32_t code) { return miVideoSizeText(code, r); });
}
