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

bool parseTags(const strBlock& path, audioTagHolder* holder, mediaInfoRecord* record, void*) {
  return wmaReadTags(path, record, holder);
}

}  // namespace

uint32_t wmaSeconds(std::u16string_view duration, std::u16string_view preroll) {
  const double d = miExiftoolSeconds(duration);
  if (d <= 0) return 0;
  const double p = miExiftoolSeconds(preroll);
  const double rest = d - (p > 0 ? p / 1000 : 0);
  if (rest <= 0) return 0;
  // exiftool writes a running time below 30 s in seconds with hundredths
  // ("5.16 s"): cut to whole seconds; a longer one as a clock text whose
  // seconds it rounded already: the nearest whole second.
  const bool clock = duration.find(u':') != std::u16string_view::npos;
  const double whole = clock ? std::floor(rest + 0.5) : std::floor(rest);
  return whole < 4294967296.0 ? static_cast<uint32_t>(whole) : 0xFFFFFFFFu;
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
