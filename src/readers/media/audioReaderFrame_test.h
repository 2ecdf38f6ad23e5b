// Helpers of the audio readers' tests: a reader run over a file with a fake
// image engine (a picture that starts with the JPEG marker becomes a
// three-byte preview of the edge asked, anything else is refused), the
// entries it stored, and a tool's JSON.
#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "testEnv.h"

namespace audioTest {

// The image engine of the tests: a picture starting with the JPEG marker
// becomes three bytes of preview, anything else is refused.
inline void fakeThumb(DA* out, const void* bytes, uint64_t length, uint16_t edge, uint8_t, imgSizeReport* report) {
  *out = DA{};
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (length < 3 || b[0] != 0xFF || b[1] != 0xD8) return;
  memInitDA(out, 1, 9, false);
  for (uint8_t x : {0xFF, 0xD8, 0xFF}) memAppendDA(out, &x);
  report->sourceWidth = 64, report->sourceHeight = 64, report->width = edge, report->height = edge;
}

struct audioRead {
  FDA data{};
  DA preview{};
  miReadOptions o{};
  uint8_t result = 0;
  audioRead(miReader reader, const std::string& file, uint32_t edge) {
    miImagingHooks h{};
    h.thumbBlobFromBytes = fakeThumb;
    setMiImagingHooks(&h);
    memInitFDA(&data, 256, false);
    o.scnMp3Tags = 1;
    o.imgPreviewSize = edge;
    strBlock p = strFromFileName(file);
    result = reader(p, &data, &preview, &o);
    memFreeDA(&p);
    setMiImagingHooks(nullptr);
  }
  ~audioRead() {
    memFreeFDA(&data);
    memFreeDA(&preview);
  }
  std::span<const uint8_t> entry(uint32_t type) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (memGetFDA(&data, 0, type, &n, &d) != stOk) return {};
    return {d, n};
  }
  mediaInfoRecord record() {
    mediaInfoRecord r{};
    auto e = entry(fdaMediaInfo);
    if (e.size() >= miRecordSize) std::memcpy(r.bytes, e.data(), miRecordSize);
    return r;
  }
  std::string tag(uint32_t code) {
    strBlock t = audioTagText(entry(fdaAudioTagRecord), code);
    std::string s = strLength(t) ? strToFileName(t) : "";
    memFreeDA(&t);
    return s;
  }
  bool tagged(uint16_t key, uint32_t* v) {
    auto e = entry(fdaTaggedValues);
    const uint8_t* d = nullptr;
    uint16_t n = 0;
    if (memFindTLV(e.data(), e.size(), key, &d, &n) != stOk || n != 4) return false;
    std::memcpy(v, d, 4);
    return true;
  }
};

inline QJsonObject json(const std::vector<std::string>& argv) {
  std::string out;
  testenv::run(argv, &out);
  QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(out));
  return d.isArray() ? d.array()[0].toObject() : d.object();
}

inline std::string be16(uint16_t v) { return {char(v >> 8), char(v)}; }
inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string be64(uint64_t v) { return be32(uint32_t(v >> 32)) + be32(uint32_t(v)); }
inline std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string le64(uint64_t v) { return le32(uint32_t(v)) + le32(uint32_t(v >> 32)); }

// The ID3v2 tag in front of an MP3 that ffmpeg makes in dir with the title,
// the artist and, with cover set, a 64x64 JPEG as its attached picture.
inline std::string id3FromMp3(const std::string& dir, const std::string& title, const std::string& artist,
                              bool cover) {
  std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1"};
  if (cover) {
    testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=blue:size=64x64:duration=1",
                  "-frames:v", "1", dir + "/cover.jpg"});
    a.insert(a.end(), {"-i", dir + "/cover.jpg", "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v",
                       "attached_pic"});
  }
  a.insert(a.end(), {"-c:a", "libmp3lame", "-metadata", "title=" + title, "-metadata", "artist=" + artist,
                     dir + "/tag.mp3"});
  if (testenv::run(a) != 0) return {};
  const std::string mp3 = testenv::readFile(dir + "/tag.mp3");
  if (mp3.compare(0, 3, "ID3") != 0) return {};
  const uint32_t size = 10 + (uint32_t(uint8_t(mp3[6])) << 21 | uint32_t(uint8_t(mp3[7])) << 14 |
                              uint32_t(uint8_t(mp3[8])) << 7 | uint8_t(mp3[9]));
  return mp3.substr(0, size);
}

// ffprobe's reading of a file: its format and first audio stream.
struct probe {
  QJsonObject format, stream;
  explicit probe(const std::string& file) {
    QJsonObject p = json({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", file});
    format = p["format"].toObject();
    for (const auto& s : p["streams"].toArray())
      if (s.toObject()["codec_type"].toString() == "audio") {
        stream = s.toObject();
        break;
      }
  }
  double seconds() const { return format["duration"].toString().toDouble(); }
  uint32_t rate() const { return stream["sample_rate"].toString().toUInt(); }
  int channels() const { return stream["channels"].toInt(); }
};

// One file of each kind of the MP4, ADTS, FLAC, AIFF, Ogg (Vorbis, Opus,
// FLAC, Speex) and DSF readers in dir, 12 s of sound with the title and artist given (the DSF file, of 3 s
// of DSD64 stereo, is built here around the ID3 tag of an ffmpeg MP3); empty
// when ffmpeg failed.
inline std::vector<std::string> audioKinds(const std::string& dir, const std::string& title,
                                           const std::string& artist) {
  const std::vector<std::string> tags = {"-metadata", "title=" + title, "-metadata", "artist=" + artist};
  struct {
    const char* name;
    std::vector<std::string> args;
  } const kinds[] = {
      {"song.m4a", {"-c:a", "aac", "-b:a", "96k"}},
      {"song.aac", {"-c:a", "aac", "-b:a", "96k", "-f", "adts", "-write_id3v2", "1"}},
      {"song.flac", {"-c:a", "flac"}},
      {"song.aif", {"-c:a", "pcm_s16be", "-write_id3v2", "1", "-f", "aiff"}},
      {"song.ogg", {"-c:a", "libvorbis"}},
      {"song.opus", {"-c:a", "libopus"}},
      {"song.oga", {"-c:a", "flac", "-f", "oga"}},
      {"song.spx", {"-c:a", "libspeex", "-ar", "16000", "-ac", "1", "-f", "ogg"}},
  };
  std::vector<std::string> files;
  for (const auto& k : kinds) {
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=12"};
    a.insert(a.end(), k.args.begin(), k.args.end());
    if (std::find(a.begin(), a.end(), "-ac") == a.end()) a.insert(a.end(), {"-ac", "2"});
    a.insert(a.end(), tags.begin(), tags.end());
    a.push_back(dir + "/" + k.name);
    if (testenv::run(a) != 0) return {};
    files.push_back(dir + "/" + k.name);
  }
  const std::string tag = id3FromMp3(dir, title, artist, false);
  if (tag.empty()) return {};
  const std::string fmt = "fmt " + le64(52) + le32(1) + le32(0) + le32(2) + le32(2) + le32(2822400) + le32(1) +
                          le64(2822400ull * 3) + le32(4096) + le32(0);
  const std::string sound = "data" + le64(12 + 2116800) + std::string(2116800, 'i');
  const uint64_t metadata = 28 + fmt.size() + sound.size();
  files.push_back(testenv::writeFile(dir + "/song.dsf", "DSD " + le64(28) + le64(metadata + tag.size()) +
                                                            le64(metadata) + fmt + sound + tag));
  return files;
}

}  // namespace audioTest
