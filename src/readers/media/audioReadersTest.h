// Helpers of the audio readers' tests: a reader run over a file with a fake
// image engine (a picture that starts with the JPEG marker becomes a
// three-byte preview of the edge asked, anything else is refused), the
// entries it stored, and a tool's JSON.
#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "database/dbItemData.h"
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

}  // namespace audioTest
