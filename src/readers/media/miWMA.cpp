// miWMA: the WMA reader over exiftool's XML text.
#include "readers/media/miWMA.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/stringMarkup.h"
#include "readers/media/miConventions.h"
#include "readers/media/toolsHooks.h"

namespace {

constexpr size_t kNumberBuffer = 255;

// The element's text (decoded or raw); an unallocated text when the element
// is missing or has no closing tag. *found tells whether it was there.
strBlock element(const strBlock& xml, const char16_t* tag, bool decode, bool* found = nullptr) {
  bool f = false;
  strBlock s = xmlElementText(xml, strFromView(tag, true), decode, 0, nullptr, true, &f, entityDecoding::plain);
  if (found) *found = f && s.data;
  return s;
}

// The first non-empty text of the two elements, decoded.
strBlock firstText(const strBlock& xml, const char16_t* first, const char16_t* second) {
  strBlock s = element(xml, first, true);
  if (second && strView(s).empty()) {
    memFreeDA(&s);
    s = element(xml, second, true);
  }
  return s;
}

// The digits at the start of a value, read as the reader's 255-byte number.
uint32_t leadingNumber(const strBlock& s) {
  char buf[kNumberBuffer + 1] = {};
  if (!s.data) return 0;
  strToAnsiBuffer(s, buf, kNumberBuffer);
  uint64_t v = 0;
  for (const char* p = buf; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(v);
}

uint32_t numberOf(const strBlock& xml, const char16_t* tag) {
  strBlock s = element(xml, tag, false);
  const uint32_t v = leadingNumber(s);
  memFreeDA(&s);
  return v;
}

// Seconds of "5.14", "1:23" or "0:01:23.5" (up to the first blank); -1 for
// a text without digits.
double clockSeconds(std::u16string_view t) {
  const size_t blank = t.find(u' ');
  if (blank != std::u16string_view::npos) t = t.substr(0, blank);
  double total = 0, part = 0, scale = 0;
  bool digits = false;
  for (char16_t c : t) {
    if (c >= u'0' && c <= u'9') {
      digits = true;
      if (scale) part += (c - u'0') * scale, scale /= 10;
      else part = part * 10 + (c - u'0');
      if (part > 1e9) return -1;
    } else if (c == u':') {
      total = (total + part) * 60, part = 0, scale = 0;
    } else if (c == u'.' && !scale) {
      scale = 0.1;
    } else {
      break;
    }
  }
  return digits ? total + part : -1;
}

bool parseTags(const strBlock& path, audioTagHolder* holder, mediaInfoRecord* record, void*) {
  return wmaReadTags(path, record, holder);
}

}  // namespace

uint32_t wmaSeconds(std::u16string_view duration, std::u16string_view preroll) {
  const double d = clockSeconds(duration);
  if (d <= 0) return 0;
  const double p = clockSeconds(preroll);
  const double rest = d - (p > 0 ? p / 1000 : 0);
  if (rest <= 0) return 0;
  return static_cast<uint32_t>(std::min(std::lround(rest), 0xFFFFFFFFl));
}

bool wmaTagsFromXml(const strBlock& xml, mediaInfoRecord* record, audioTagHolder* h) {
  if (record) {
    *record = miNewRecord(mtWMA);
  }
  h->title = firstText(xml, u"ASF:Title", nullptr);
  h->artist = firstText(xml, u"ASF:Author", u"ASF:AlbumArtist");
  h->album = firstText(xml, u"ASF:AlbumTitle", nullptr);
  h->genre = firstText(xml, u"ASF:Genre", nullptr);
  h->encoder = firstText(xml, u"ASF:EncodedBy", nullptr);
  h->composer = firstText(xml, u"ASF:Composer", nullptr);
  h->lyrics = firstText(xml, u"ASF:Lyrics", nullptr);
  h->comment = firstText(xml, u"ASF:Description", u"ASF:AudioCodecName");

  bool hasDuration = false;
  strBlock duration = element(xml, u"ASF:Duration", false, &hasDuration);
  strBlock preroll = element(xml, u"ASF:Preroll", false);
  h->duration = wmaSeconds(strView(duration), strView(preroll));
  memFreeDA(&duration);
  memFreeDA(&preroll);

  h->track = static_cast<uint16_t>(numberOf(xml, u"ASF:TrackNumber"));
  h->trackCount = 0;
  h->channels = static_cast<uint16_t>(numberOf(xml, u"ASF:AudioChannels"));
  h->sampleRate = numberOf(xml, u"ASF:AudioSampleRate");
  h->year = static_cast<uint16_t>(numberOf(xml, u"ASF:Year"));
  h->bitrate = numberOf(xml, u"ASF:MaxBitrate");
  h->channelMode = h->channels == 1 ? 3 : 0;

  if (record) {
    record->setWord2(static_cast<uint16_t>(h->duration));
    record->setWord4(h->bitrate);
    record->setWord8(h->sampleRate);
    record->setWord12(h->channels);
  }
  return hasDuration;
}

bool wmaReadTags(const strBlock& path, mediaInfoRecord* record, audioTagHolder* h) {
  strBlock xml = miTools().exiftoolReadXml(path, true);
  const bool read = wmaTagsFromXml(xml, record, h);
  if (read) {
    // The cover, taken out of the file by exiftool (the text read above
    // tells it where the picture is).
    DA cover{};
    imgSizeReport report{};
    miTools().exiftoolThumbnail(&cover, path, 0, &report, miXftPreviewAuto, &xml, true);
    if (cover.capacity && cover.count) {
      h->picture = static_cast<uint8_t*>(std::malloc(cover.count));
      if (h->picture) {
        std::memcpy(h->picture, cover.data, cover.count);
        h->pictureLength = static_cast<uint32_t>(cover.count);
        h->pictureKind = cover.count > 4 && std::memcmp(cover.data, "\x89PNG", 4) == 0 ? audioPicturePng
                                                                                        : audioPictureJpeg;
      }
    }
    memFreeDA(&cover);
  }
  memFreeDA(&xml);
  return read;
}

strBlock wmaDescription(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  strAppendView(&s, u" WMA");
  if (r.word12()) strAppendFormat(&s, u", %i channels", int32_t(r.word12()));
  if (r.word4()) strAppendFormat(&s, u", %i kbps", int32_t(r.word4()));
  if (r.word8()) strAppendFormat(&s, u", %i Hz", int32_t(r.word8()));
  return s;
}

uint8_t miGetWMAInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  static constexpr miAudioFormat kWma{parseTags, nullptr, mtWMA, false, true, true};
  const uint8_t read = miReadAudioFile(path, itemData, preview, request, kWma, nullptr);
  if (read) {
    int64_t at = 0;
    if (memFindFDA(itemData, 0, fdaMediaInfo, &at) == stOk) {
      mediaInfoRecord r{};
      std::memcpy(r.bytes, itemData->data + at + fdaHeaderSize, miRecordSize);
      request->audioSampleRate = static_cast<float>(r.word8());
    }
  }
  return read;
}

void wmaInstallTexts() { miSetDescription(mtWMA, mtWMA, wmaDescription); }
