// mp3tags: the MP3 reader: the frame search, the Xing header, the record and its description.
#include <cstring>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "readers/media/mp3tags.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

namespace {

constexpr uint32_t kSampleRates[4][3] = {
    {11025, 12000, 8000},   // MPEG 2.5
    {0, 0, 0},              // reserved
    {22050, 24000, 16000},  // MPEG-2
    {44100, 48000, 32000},  // MPEG-1
};
constexpr uint16_t kRatesV1L3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr uint16_t kRatesV1L2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr uint16_t kRatesV2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

constexpr uint8_t versionMpeg1 = 3, layerIII = 1, singleChannel = 3;

// The VBR header "Xing", or the same header as LAME writes it into CBR files
// ("Info"): the flags (bit 0: a frame count) and the count.
struct xingHeader {
  bool frames;
  bool cbr;  // "Info"
  uint32_t count;
};
xingHeader readXing(rbReader* r, uint64_t at) {
  uint8_t x[12];
  if (rbRead(r, at, sizeof x, x) != stOk) return {};
  const bool vbr = std::memcmp(x, "Xing", 4) == 0, cbr = std::memcmp(x, "Info", 4) == 0;
  if (!vbr && !cbr) return {};
  const uint32_t flags = uint32_t(x[4]) << 24 | uint32_t(x[5]) << 16 | uint32_t(x[6]) << 8 | x[7];
  const uint32_t count = uint32_t(x[8]) << 24 | uint32_t(x[9]) << 16 | uint32_t(x[10]) << 8 | x[11];
  return {(flags & 1) != 0, cbr, count};
}

// The bytes of the frame: 144,000 (72,000 for MPEG-2 and 2.5 Layer III) ×
// kbit/s ÷ sample rate, plus the padding byte.
uint32_t frameBytes(const mp3FrameHeader& f, uint32_t header) {
  const uint32_t factor = f.samplesPerFrame == 576 ? 72000 : 144000;
  return factor * f.bitrate / f.sampleRate + ((header >> 9) & 1);
}

bool hasDescriptiveText(const audioTagHolder& h) {
  return strLength(h.title) || strLength(h.artist) || strLength(h.album) || strLength(h.comment);
}

const char* tagKindText(uint16_t kind) {
  switch (kind) {
    case audioTagId3v1: return "ID3v1";
    case audioTagId3v22: return "ID3v2.2.0";
    case audioTagId3v23: return "ID3v2.3.0";
    case audioTagId3v24: return "ID3v2.4.0";
    default: return "";
  }
}

// What the reader's parse hands on to the entry.
struct mp3Context {
  bool hadPicture;
  uint16_t tagKind;
};

bool parseMp3(const strBlock& path, audioTagHolder* holder, mediaInfoRecord* record, void* context) {
  if (miFileBelow(path, mp3MinFileSize)) return false;
  if (!mp3IsMpegAudio(path) || !mp3Scan(path, holder)) return false;
  mp3FillRecord(*holder, record);
  auto* c = static_cast<mp3Context*>(context);
  c->hadPicture = holder->picture && holder->pictureLength;
  c->tagKind = holder->tagKind;
  return true;
}

}  // namespace

mp3FrameHeader mp3ParseHeader(uint32_t h) {
  mp3FrameHeader f{};
  if ((h & 0xFFE00000u) != 0xFFE00000u) return f;
  const uint8_t version = (h >> 19) & 3, layer = (h >> 17) & 3, rateIndex = (h >> 12) & 15, srIndex = (h >> 10) & 3;
  if (version == 1 || (layer != 1 && layer != 2) || rateIndex == 0 || rateIndex == 15 || srIndex == 3) return f;
  f.valid = true;
  f.version = version;
  f.layer = layer;
  f.protection = (h >> 16) & 1;
  f.channelMode = (h >> 6) & 3;
  f.sampleRate = kSampleRates[version][srIndex];
  const uint16_t* table = version != versionMpeg1 ? kRatesV2 : layer == layerIII ? kRatesV1L3 : kRatesV1L2;
  f.bitrate = table[rateIndex];
  f.samplesPerFrame = version != versionMpeg1 && layer == layerIII ? 576 : 1152;
  const bool mono = f.channelMode == singleChannel;
  f.xingOffset = version == versionMpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
  return f;
}

int64_t mp3FindFrame(rbReader* r, uint64_t from) {
  if (!r || !r->window) return -1;
  const uint64_t size = r->fileSize;
  uint64_t at = from;
  while (at + 4 <= size) {
    // The window from here on; a header never straddles its end unseen, as
    // the next window starts at the first position not looked at.
    if (at < r->windowOffset || at + 4 > r->windowOffset + r->windowFill) {
      if (rbFill(r, at) != stOk) return -1;
    }
    const uint8_t* w = r->window;
    const uint64_t base = r->windowOffset;
    const uint32_t fill = r->windowFill;
    if (fill < 4) return -1;
    const uint32_t last = fill - 3;  // positions with four bytes in the window
    // Only a 0xFF byte can start a header: memchr finds the candidates.
    for (uint32_t i = uint32_t(at - base); i < last;) {
      const auto* p = static_cast<const uint8_t*>(std::memchr(w + i, 0xFF, last - i));
      if (!p) break;
      i = uint32_t(p - w);
      const uint32_t h = uint32_t(w[i]) << 24 | uint32_t(w[i + 1]) << 16 | uint32_t(w[i + 2]) << 8 | w[i + 3];
      if (mp3ParseHeader(h).valid) return int64_t(base + i);
      ++i;
    }
    at = base + last;
  }
  return -1;
}

bool mp3IsMpegAudio(const strBlock& path) {
  uint32_t code = 0, type = 0, creator = 0;
  ftTypeCodeOfPath(path, &code);
  ftMacTypeOfExt(code, &type, &creator);
  if (type == ftCode("MPG3") || type == ftCode("MP3 ") || type == ftCode("MPEG")) return true;
  if (type == ftCode("MPG2") && creator == ftCode("SJAM")) return true;
  if (type == ftCode("PLAY") && creator == ftCode("mAmp")) return true;
  if (type == ftCode("Mp3 ") && (creator == ftCode("Audn") || creator == ftCode("TVOD"))) return true;
  if (code == ftCode(".MP4") || code == ftCode(".M4V")) return true;
  std::u16string_view v = strView(path);
  return v.size() >= 4 && strEqualView(v.substr(v.size() - 4), u".mp3", true);
}

bool mp3Scan(const strBlock& path, audioTagHolder* h) {
  if (!h) return false;
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return false;
  miTraceOpen(path, "MP3:");
  const uint64_t size = r.fileSize;
  uint64_t from = 0;
  uint8_t magic[4];
  bool v2Text = false;
  if (rbRead(&r, 0, 4, magic) == stOk && std::memcmp(magic, "ID3", 3) == 0) {
    id3ReadTag(h, &from, &r);
    v2Text = hasDescriptiveText(*h);
  }
  const int64_t at = mp3FindFrame(&r, from);
  if (at < 0) {
    rbClose(&r);
    return false;
  }
  uint32_t raw = 0;
  rbReadU32BE(&r, uint64_t(at), &raw);
  const mp3FrameHeader f = mp3ParseHeader(raw);
  h->mpegVersion = f.version;
  h->mpegLayer = f.layer;
  h->protection = f.protection;
  h->channelMode = f.channelMode;
  h->channels = f.channelMode == singleChannel ? 1 : 2;
  h->sampleRate = f.sampleRate;
  h->bitrate = f.bitrate;
  h->duration = uint32_t((size - uint64_t(at)) * 8 / 1000 / f.bitrate);
  h->vbr = 0;

  // A VBR header: the running time of its frames (the header frame itself is
  // not among them), the bit rate of the data behind it over that time,
  // rounded. LAME's CBR header gives the running time the same way; its own
  // frame may have a larger bit rate than the sound, which the next frame
  // tells.
  const uint64_t x = uint64_t(at) + f.xingOffset;
  const xingHeader xing = readXing(&r, x);
  if (xing.frames && xing.count && x < size) {
    const uint64_t samples = uint64_t(xing.count) * f.samplesPerFrame;
    h->duration = uint32_t(std::min<uint64_t>(samples / f.sampleRate, 0xFFFFFFFFu));
    if (xing.cbr) {
      uint32_t next = 0;
      const mp3FrameHeader n = rbReadU32BE(&r, uint64_t(at) + frameBytes(f, raw), &next) == stOk
                                   ? mp3ParseHeader(next)
                                   : mp3FrameHeader{};
      if (n.valid && n.sampleRate == f.sampleRate) h->bitrate = n.bitrate;
    } else {
      const uint64_t kbps = ((size - x) * 8 * f.sampleRate * 2 / (samples * 1000) + 1) / 2;
      h->bitrate = uint32_t(std::min<uint64_t>(kbps, 0xFFFFFFFFu));
      h->vbr = 1;
    }
  }
  if (!v2Text) id3ReadV1(h, &r);
  rbClose(&r);
  return true;
}

void mp3FillRecord(const audioTagHolder& h, mediaInfoRecord* record) {
  *record = miNewRecord(mtMP3);
  miRecordSeconds(record, h.duration);
  record->setWord4(h.bitrate);
  record->setWord8(h.sampleRate);
  record->setWord12(h.vbr ? mp3FlagVbr : 0);
}

statusCode mp3MediaInfoWrite(const audioTagHolder& h, FDA* itemData) {
  mediaInfoRecord r{};
  mp3FillRecord(h, &r);
  return memAFDae(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
}

strBlock mp3Description(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  strAppendView(&s, u"  MP3  ");
  strAppendSize(&s, r.word4(), 0);
  strBlock unit = strFromResource(r.word12() & mp3FlagVbr ? sidAudioKbpsVbr : sidAudioKbps);
  strAppend(&s, unit, true);
  strAppendView(&s, u", ");
  strAppendSize(&s, r.word8(), 1);
  strBlock hz = strFromResource(sidAudioHz);
  strAppend(&s, hz, true);
  return s;
}

uint8_t miGetMP3Info(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  mp3Context c{};
  miAudioFormat format{};
  format.parse = parseMp3;
  format.mediaType = mtMP3;
  format.durationAfterRecord = true;
  format.reportValues = true;
  if (!miReadAudioFile(path, itemData, preview, request, format, &c)) return 0;
  // A cover the picture decoder could not read: exiftool's picture of it.
  if (c.hadPicture && preview && !request->gotPreview && request->scnReadRAWwithXFT) {
    const uint32_t edge = request->imgPreviewSize ? request->imgPreviewSize : miCoverDefaultEdge;
    logMsgStr(logNormal, path, "ID3 thumbnail found but could not be read correctly. trying exiftool fallback...",
              ftCode(".MP3"), edge, 0, LOGSRC, __LINE__);
    imgSizeReport size{};
    DA made{};
    miMovieToolTable().embeddedPicture(&made, path, uint16_t(std::min<uint32_t>(edge, 0xFFFF)), &size, false, 0,
                                       nullptr, false, nullptr);
    miTakePreview(&made, size, preview, request);
  }
  strBlock kind = strFromUtf8(tagKindText(c.tagKind));
  strSetTempMark(&kind);
  logMsgStr(logDetail, kind, "mp3: found ID3 tags...: ", ftCode(".MP3"), c.tagKind, 0, LOGSRC, __LINE__);
  request->bitsPerPixel = c.tagKind;
  return 1;
}

void mp3InstallTexts() { miSetDescription(mtMP3, mtMP3, mp3Description); }
