// Drives the ID3 reader and the audio tag record over hostile bytes. Input:
// one control byte, then the bytes. They are read as a stored record by every
// reading operation, then as a file by the ID3v2 and ID3v1 readers (through
// a large or a small window, so that refills are crossed), and what the
// holder then has is written as a record and read back, which must keep the
// record's invariants. ASan reports any access outside the buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "readers/media/mp3tags.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-mp3tags-" + std::to_string(getpid());
  }();
  return path;
}

constexpr uint32_t codes[] = {atArtist, atAlbum,   atTitle,      atComment,    atGenre,       atEncoder,
                              atComposer, atLyrics, atYear,      atDuration,   atTrack,       atBitrate,
                              atSampleRate, atChannelMode, atMpegKind, atTextBytes, 0, 9, 74};

void readRecord(std::span<const uint8_t> rec) {
  for (uint32_t code : codes) {
    strBlock t = audioTagText(rec, code);
    memFreeDA(&t);
    audioTagNumber(rec, code);
  }
  strBlock s = audioTagSummary(rec);
  memFreeDA(&s);
  audioTagInfo info;
  audioTagHeader(rec, &info);
  audioTagIsUtf8(rec);
}

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;
  readRecord({bytes, n});

  {
    std::ofstream f(scratchPath(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes), std::streamsize(n));
  }
  pf::fileHandle fd;
  if (pf::openFile(scratchPath().c_str(), pf::openRead, &fd) != 0) return 0;
  rbReader r{};
  if (rbOpen(&r, fd, control & 1 ? 65536 : 64) != stOk) {
    if (!r.handle) pf::closeFile(fd);
    else rbClose(&r);
    return 0;
  }
  audioTagHolder h{};
  uint64_t offset = (control >> 1) & 7;
  id3ReadTag(&h, &offset, &r);
  id3ReadV1(&h, &r);
  if (control & 0x10) id3ReadFrameText(&r, 0, uint32_t(n), &h.comment);
  if (control & 0x20) id3ReadPicture(&h, 0, uint32_t(n), &r);
  rbClose(&r);

  FDA store;
  memInitFDA(&store, 0, false);
  uint32_t total = 0;
  audioTagRecordWrite(&h, 0, &store, &total, control & 0x40);
  uint32_t len = 0;
  uint8_t* rec = nullptr;
  if (memGetFDA(&store, 0, fdaAudioTagRecord, &len, &rec) == stOk) {
    // The lengths add up to the total, and the total to the entry.
    uint32_t sum = 0;
    for (int i = 0; i < 8; ++i) sum += be16(rec + 24 + 2 * i);
    if (len < audioTagHeaderSize || sum != be16(rec + 2) || len != audioTagHeaderSize + sum || sum != total) std::abort();
    readRecord({rec, len});
  }
  memFreeFDA(&store);
  return 0;
}
