// miOGG: the Ogg reader and its page reader.
#include "readers/media/miOGG.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/itemEntries.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "readers/media/movieInfo.h"
#include "readers/media/toolsHooks.h"
#include "system/debug.h"

namespace {

// The fixed part of an Ogg page, which ends with the segment count at byte 26. The segment table
// follows with one length byte per segment, so a page's body starts at 27 + p[26].
constexpr uint32_t kPageHeader = 27;
// Covers the longest prefix oggIdentify asks for, the 52 bytes of a Speex header.
constexpr uint32_t kIdentifyRead = 64;

// The caller must have at least four readable bytes at p.
bool isPage(const uint8_t* p) { return std::memcmp(p, "OggS", 4) == 0; }

// ---- exiftool's values -------------------------------------------------------------

// The text of the element; plain XML, as exiftool writes it. Empty when missing.
strBlock element(const strBlock& xml, const char16_t* name, bool decode) {
  strBlock v = xmlElementText(xml, strFromView(name, true), decode, 0, nullptr, true, nullptr, entityDecoding::plain);
  if (!strLength(v)) memFreeDA(&v);
  return v;
}

// The digits of the value's start (at most 255 bytes of it); 0 without any.
uint32_t number(const strBlock& xml, const char16_t* name) {
  strBlock v = element(xml, name, false);
  char buf[256] = {};
  if (strLength(v)) strToAnsiBuffer(v, buf, sizeof buf);
  memFreeDA(&v);
  uint64_t n = 0;
  // Stops at the first character that is no digit, so "2004-05-17" gives 2004. Capping at each
  // step keeps n within 32 bits, and the next multiplication by 10 cannot overflow the 64-bit sum.
  for (const char* c = buf; *c >= '0' && *c <= '9'; ++c) n = std::min<uint64_t>(n * 10 + uint64_t(*c - '0'), 0xFFFFFFFFu);
  return uint32_t(n);
}

// The value up to its first blank.
strBlock firstWord(const strBlock& xml, const char16_t* name) {
  strBlock v = element(xml, name, false);
  std::u16string_view s = strView(v);
  const size_t blank = s.find(u' ');
  if (blank != std::u16string_view::npos) {
    // For "160 kbps" this keeps "160". The view s points into v, so the cut is made before v is
    // freed.
    strBlock cut = strFromView(s.substr(0, blank));
    memFreeDA(&v);
    return cut;
  }
  return v;
}

// Releases the field's earlier value first, which lets readXmlTags fill the same field twice, as
// it does for the comment.
void text(const strBlock& xml, const char16_t* name, strBlock* field) {
  memFreeDA(field);
  *field = element(xml, name, true);
}

// The tag table in its order.
void readXmlTags(const strBlock& xml, audioTagHolder* h, uint32_t* xmlSeconds) {
  text(xml, u"Vorbis:Title", &h->title);
  text(xml, u"Vorbis:Artist", &h->artist);
  text(xml, u"Vorbis:Album", &h->album);
  text(xml, u"Vorbis:Genre", &h->genre);
  text(xml, u"Vorbis:EncodedBy", &h->encoder);
  text(xml, u"Vorbis:Composer", &h->composer);
  text(xml, u"Vorbis:Comment", &h->comment);
  // ffmpeg writes a "comment" as DESCRIPTION.
  if (!strLength(h->comment)) text(xml, u"Vorbis:Description", &h->comment);
  // "2.35 s (approx)" below 30 s, a clock text above: whole seconds.
  strBlock d = element(xml, u"Composite:Duration", false);
  const double seconds = miExiftoolSeconds(strView(d));
  *xmlSeconds = seconds > 0 && seconds < 4294967296.0 ? uint32_t(seconds) : 0;
  memFreeDA(&d);
  h->track = uint16_t(number(xml, u"Vorbis:TrackNumber"));
  h->trackCount = uint16_t(number(xml, u"Vorbis:Totaltracks"));
  h->channels = uint16_t(number(xml, u"Vorbis:AudioChannels"));
  h->sampleRate = number(xml, u"Vorbis:SampleRate");
  h->year = uint16_t(number(xml, u"Vorbis:Date"));
  strBlock rate = firstWord(xml, u"Vorbis:NominalBitrate");
  // In kbit/s, and from exiftool's text alone: the nominal rate that oggIdentify finds is in bits
  // per second and is not copied to the holder.
  h->bitrate = strLength(rate) ? strToUInt(rate, false) : 0;
  memFreeDA(&rate);
  strBlock lyrics = element(xml, u"Vorbis:Lyrics-eng", false);
  // exiftool names an ffmpeg "lyrics" comment without the language.
  if (!strLength(lyrics)) {
    memFreeDA(&lyrics);
    lyrics = element(xml, u"Vorbis:Lyrics", false);
  }
  if (strLength(lyrics)) {
    // The lyrics were fetched undecoded, so this is their one decoding: "&amp;amp;" in the XML
    // becomes "&amp;" and stays that way.
    strDecodeEntities(&lyrics, entityDecoding::plain);
    strNewlinesToLF(&lyrics);
  }
  memFreeDA(&h->lyrics);
  h->lyrics = lyrics;
}

// The cover through exiftool, else, when exiftool names a picture size,
// through ffmpeg's cover-art picture.
void readCover(const strBlock& path, strBlock* xml, audioTagHolder* h) {
  DA picture{};
  miTools().exiftoolThumbnail(&picture, path, 0, nullptr, miXftPreviewAuto, xml, true);
  // ffmpeg is started only when exiftool gave no bytes although its XML names a picture size; a
  // file without a cover does not cost an ffmpeg run.
  if (!(picture.data && picture.count) && strFindView(strView(*xml), u"Composite:ImageSize", 0, false) >= 0) {
    memFreeDA(&picture);
    logMsg(logDetail, "xft cover art failed - suspecting more and trying ffmpeg fallback...", 0, 0, LOGSRC,
           __LINE__);
    movieInfoRecord info{};
    miMovieToolTable().thumbnail(&picture, path, 0, 0.0, 0, &info, true, false, nullptr, true, nullptr, 6000);
  }
  if (picture.data && picture.count) {
    // The holder's picture is released with free, so it gets its own malloc block and the DA can
    // be freed below. If the allocation fails, the holder keeps what it had.
    auto* bytes = static_cast<uint8_t*>(std::malloc(picture.count));
    if (bytes) {
      std::memcpy(bytes, picture.data, picture.count);
      std::free(h->picture);
      h->picture = bytes;
      h->pictureLength = uint32_t(picture.count);
    }
  }
  memFreeDA(&picture);
}

}  // namespace

bool oggIdentify(const uint8_t* p, uint32_t n, oggStreamValues* v) {
  // The length test covers all fields read here: channels at 11, the rate at 12 and the nominal
  // bit rate at 20 to 23.
  if (n >= 28 && std::memcmp(p, "\x01vorbis", 7) == 0) {
    v->codec = oggCodec::vorbis;
    v->channels = p[11];
    v->sampleRate = getLE32(p + 12);
    v->nominalBitrate = getLE32(p + 20);
    return true;
  }
  if (n >= 19 && std::memcmp(p, "OpusHead", 8) == 0) {
    v->codec = oggCodec::opus;
    v->channels = p[9];
    v->preSkip = getLE16(p + 10);
    // Opus granules count at 48 kHz whatever input rate the header names, so that rate is not read
    // from the packet.
    v->sampleRate = oggOpusRate;
    return true;
  }
  if (n >= 35 && std::memcmp(p, "\x7F" "FLAC", 5) == 0 && std::memcmp(p + 9, "fLaC", 4) == 0) {
    // In these 32 bits the top 20 are the sample rate and the next 3 the channel count less one.
    // For 44,100 Hz stereo, b >> 12 is 44,100 and the three bits hold 1, which gives 2 channels.
    const uint32_t b = getBE32(p + 27);
    v->codec = oggCodec::flac;
    v->sampleRate = b >> 12;
    v->channels = uint16_t(((b >> 9) & 7) + 1);
    return true;
  }
  if (n >= 52 && std::memcmp(p, "Speex   ", 8) == 0) {
    v->codec = oggCodec::speex;
    v->sampleRate = getLE32(p + 36);
    v->channels = uint16_t(std::min<uint32_t>(getLE32(p + 48), 0xFFFF));
    return true;
  }
  return false;
}

bool oggReadStreamValues(rbReader* r, oggStreamValues* v) {
  *v = oggStreamValues{};
  const uint64_t size = r->fileSize;
  uint8_t h[kPageHeader + 255];
  if (rbRead(r, 0, kPageHeader, h) != stOk || !isPage(h)) return false;
  const uint32_t segments = h[26];
  // The count is one byte, so the table has at most 255 entries and fits behind the fixed header
  // in h.
  if (rbRead(r, kPageHeader, segments, h + kPageHeader) != stOk) return false;
  v->serial = getLE32(h + 14);
  // The first packet: its segments up to the first one below 255.
  uint32_t packet = 0;
  for (uint32_t i = 0; i < segments; ++i) {
    // A length of 255 means that the packet goes on: lengths 255, 255, 10 make a packet of 520
    // bytes.
    packet += h[kPageHeader + i];
    if (h[kPageHeader + i] < 255) break;
  }
  uint8_t id[kIdentifyRead] = {};
  const uint64_t body = kPageHeader + segments;
  // Takes the least of the packet's length, the 64-byte buffer and what the file still holds. The
  // inner min keeps the subtraction from wrapping when the segment table already ends at or past
  // the file's end.
  const uint32_t n = uint32_t(std::min<uint64_t>({packet, kIdentifyRead, size - std::min(body, size)}));
  if (!n || rbRead(r, body, n, id) != stOk || !oggIdentify(id, n, v)) return false;

  // The last whole page of this stream with a granule, in the last 64 KiB:
  // a page cut by the file's end holds no packet whose end its granule
  // tells.
  const uint64_t from = size > oggLastPageWindow ? size - oggLastPageWindow : 0;
  std::vector<uint8_t> w(size - from);
  // From here on the result is true whatever happens, since the header's values stand; a failed
  // search only leaves the running time unknown.
  if (w.size() < kPageHeader || rbRead(r, from, uint32_t(w.size()), w.data()) != stOk) return true;
  // Walks backwards one byte at a time. The decrement in the test makes the first index w.size() -
  // 27, the last place where a fixed header fits, and index 0 is still visited.
  for (size_t i = w.size() - kPageHeader + 1; i-- > 0;) {
    const uint8_t* p = &w[i];
    // The order matters: the fixed header is inside the window by the loop's start, and the
    // segment table must be proved inside it before its lengths are summed below.
    if (!isPage(p) || i + kPageHeader + p[26] > w.size() || getLE32(p + 14) != v->serial) continue;
    uint64_t end = i + kPageHeader + p[26];
    for (uint32_t k = 0; k < p[26]; ++k) end += p[kPageHeader + k];
    if (end > w.size()) continue;
    const uint64_t granule = getLE64(p + 6);
    if (granule == ~0ull) continue;
    v->haveGranule = true;
    v->lastGranule = granule;
    break;
  }
  // Granule 0 is that of the header pages: no sound lies behind it, and the
  // running time is not known from the pages.
  if (v->haveGranule && v->lastGranule && v->sampleRate) {
    // The pre-skip samples are decoded but not played: 480,312 - 312 leaves 480,000 samples, or 10
    // s. A granule no larger than the pre-skip gives 0 instead of wrapping.
    const uint64_t samples = v->codec == oggCodec::opus ? (v->lastGranule > v->preSkip ? v->lastGranule - v->preSkip : 0)
                                                        : v->lastGranule;
    const uint64_t seconds = samples / v->sampleRate;
    // 2^40 samples at 8 Hz would be 2^37 seconds, so haveTime stays false. A result of 0 does
    // count as known: 30,000 samples at 44,100 Hz give 0 with haveTime set.
    if (seconds <= 0xFFFFFFFFu) {
      v->seconds = uint32_t(seconds);
      v->haveTime = true;
    }
  }
  return true;
}

bool oggReadTags(const strBlock& path, mediaInfoRecord* record, audioTagHolder* h) {
  if (record) *record = miNewRecord(mtOGG);
  oggStreamValues v{};
  bool pages = false;
  rbReader r{};
  if (miOpenReader(path, &r) == stOk) {
    pages = oggReadStreamValues(&r, &v);
    rbClose(&r);
  }
  strBlock xml = miTools().exiftoolReadXml(path, true);
  const bool answered = strLength(xml) > 0;
  uint32_t xmlSeconds = 0;
  if (answered) {
    readXmlTags(xml, h, &xmlSeconds);
    readCover(path, &xml, h);
  }
  memFreeDA(&xml);
  // The stream's own values first; exiftool's where the pages give none.
  h->duration = v.haveTime ? v.seconds : xmlSeconds;
  // A header may be recognised and still carry a rate or channel count of 0; exiftool's value is
  // then kept.
  if (pages && v.sampleRate) h->sampleRate = v.sampleRate;
  if (pages && v.channels) h->channels = v.channels;
  h->channelMode = h->channels == 1 ? 3 : 0;
  if (record) {
    record->setWord2(uint16_t(h->duration));
    record->setWord4(h->bitrate);
    record->setWord8(h->sampleRate);
    record->setWord12(h->channels);
  }
  return answered || v.haveTime;
}

// Gathers everything through oggReadTags first, so that a file which yields nothing returns 0
// before the item is touched. After that the media-info record, the cover preview and the tag
// record are stored in turn, and the request's fields are filled last.
uint8_t miGetOGGInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request || !itemData || !request->scnMp3Tags) return 0;
  audioTagHolder holder{};
  mediaInfoRecord record{};
  if (!oggReadTags(path, &record, &holder)) {
    audioTagHolderFree(&holder);
    return 0;
  }
  // oggReadTags puts only the low 16 bits of the seconds into the record (70,000 becomes 4,464),
  // so they are set again from the holder's full value before the record is stored.
  miRecordSeconds(&record, holder.duration);
  miStoreDuration(record, holder.duration, itemData, request);
  // Only a record that is in the store is reported.
  const bool stored = memAFDae(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes) == stOk;
  request->gotMediaInfo = stored;
  if (stored) miCoverPreview(holder.picture, holder.pictureLength, preview, request);
  if (request->gotPreview) request->gotCoverArt = 1;
  // Taken before audioTagRecordWrite gets the holder, so the request's fields do not depend on
  // what that call leaves in it.
  const uint32_t bitRate = holder.bitrate, duration = holder.duration, channels = holder.channels;
  const uint32_t rate = holder.sampleRate;
  uint32_t textBytes = 0;
  audioTagRecordWrite(&holder, 0, itemData, &textBytes, true);
  request->gotTags = 1;
  request->mediaType = mtOGG;
  request->hasTagTexts = textBytes > 0;
  request->bitRate = bitRate;
  request->duration = duration;
  request->channels = channels;
  request->audioSampleRate = float(rate);
  audioTagHolderFree(&holder);
  return 1;
}

// Works from the record alone, so a longer running time is shown as the 65,535 seconds the field
// can hold.
strBlock oggDescription(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  strAppendView(&s, u" OGG");
  if (r.word12()) strAppendFormat(&s, u", %i, channels", int32_t(r.word12()));
  if (r.word4()) strAppendFormat(&s, u", %i, kbps", int32_t(r.word4()));
  if (r.word8()) strAppendFormat(&s, u", %i, Hz", int32_t(r.word8()));
  return s;
}
