// A recorded optical drive for the audio-CD tests: a fake drive table that
// answers the table of contents, catalog number, ISRCs and CD-TEXT of one
// disc, and a drive list of two optical drives (sr0, sr1) holding audio
// discs. fakeCdDrives installs both for its lifetime.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/cdDrive.h"
#include "platform/sysError.h"
#include "platform/volumes.h"
#include "testEnv.h"

struct fakeDisc {
  std::string node = "/dev/sr0";
  uint8_t first = 1, last = 0;
  std::map<uint8_t, pf::cdTocDescriptor> entries;  // by track number, 0xAA the lead-out
  uint32_t sessionLba = 0;
  std::string mcn;                              // empty: all zeros
  std::map<uint8_t, std::string> isrcs;         // tracks without one answer empty
  uint8_t failingIsrc = 0;                      // that track's request fails
  std::vector<uint8_t> cdText;                  // empty: the request fails
  bool failSession = false, failHeader = false, failMcn = false;
  int opens = 0, closes = 0;
};
inline fakeDisc* g_disc = nullptr;

inline pf::cdDevice* fakeOpen(const char* node) {
  if (!g_disc || g_disc->node != node) {
    pf::setLastErrno(ENOMEDIUM);
    return nullptr;
  }
  ++g_disc->opens;
  return reinterpret_cast<pf::cdDevice*>(g_disc);
}
inline fakeDisc* discOf(pf::cdDevice* d) { return reinterpret_cast<fakeDisc*>(d); }
inline void fakeClose(pf::cdDevice* d) {
  if (d) ++discOf(d)->closes;
}
inline bool fakeHeader(pf::cdDevice* d, pf::cdTocHeader* out) {
  if (discOf(d)->failHeader) return false;
  *out = {discOf(d)->first, discOf(d)->last};
  return true;
}
inline bool fakeEntry(pf::cdDevice* d, uint8_t track, pf::cdTocDescriptor* out) {
  auto it = discOf(d)->entries.find(track);
  if (it == discOf(d)->entries.end()) return false;
  *out = it->second;
  return true;
}
inline bool fakeSession(pf::cdDevice* d, pf::cdSession* out) {
  if (discOf(d)->failSession) return false;
  *out = {discOf(d)->sessionLba, uint8_t(discOf(d)->sessionLba ? 1 : 0)};
  return true;
}
inline bool fakeMcn(pf::cdDevice* d, uint8_t out[14]) {
  if (discOf(d)->failMcn) return false;
  std::memset(out, 0, 14);
  std::memcpy(out, discOf(d)->mcn.data(), std::min<size_t>(13, discOf(d)->mcn.size()));
  return true;
}
inline bool fakeIsrc(pf::cdDevice* d, uint8_t track, uint8_t out[13]) {
  if (track == discOf(d)->failingIsrc) return false;
  std::memset(out, 0, 13);
  const std::string& s = discOf(d)->isrcs[track];
  std::memcpy(out, s.data(), std::min<size_t>(12, s.size()));
  return true;
}
inline bool fakeCdText(pf::cdDevice* d, uint8_t* buf, size_t size, size_t* got) {
  const std::vector<uint8_t>& t = discOf(d)->cdText;
  *got = 0;
  if (t.empty()) return false;
  *got = std::min(size, t.size());
  std::memcpy(buf, t.data(), *got);
  return true;
}

// The disc's time of a frame count as a descriptor.
inline pf::cdTocDescriptor at(uint8_t track, uint32_t frames, bool data = false) {
  return {track, 1, uint8_t(data ? 4 : 0), uint8_t(frames / 4500), uint8_t(frames / 75 % 60), uint8_t(frames % 75)};
}

// A disc of track starts (frames) from the first track on, data tracks by
// number, a lead-out and the last session's start (0: one session).
inline fakeDisc makeDisc(const std::vector<uint32_t>& starts, uint32_t leadOut, std::vector<int> data = {},
                  uint8_t first = 1, uint32_t sessionLba = 0) {
  fakeDisc d;
  d.first = first;
  d.last = uint8_t(first + starts.size() - 1);
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint8_t t = uint8_t(first + i);
    d.entries[t] = at(t, starts[i], std::find(data.begin(), data.end(), t) != data.end());
  }
  d.entries[pf::cdLeadOutTrack] = at(pf::cdLeadOutTrack, leadOut);
  d.sessionLba = sessionLba;
  return d;
}

// Ten audio tracks of 3 minutes from 00:02:00, lead-out 30:02:00.
inline std::vector<uint32_t> tenTracks() {
  std::vector<uint32_t> s;
  for (uint32_t i = 0; i < 10; ++i) s.push_back(150 + i * 13500 + i * 7);
  return s;
}
inline constexpr uint32_t kTenLeadOut = 150 + 10 * 13500 + 70;

// CRC-16 of the pack as the drive computes it (CCITT, inverted).
inline uint16_t packCrc(const uint8_t* p) {
  uint16_t crc = 0;
  for (int i = 0; i < 16; ++i) {
    crc ^= uint16_t(p[i] << 8);
    for (int b = 0; b < 8; ++b) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return uint16_t(~crc);
}

// CD-TEXT packs as a drive answers them: the 4-byte header, then 18-byte
// packs with their CRCs.
struct packs {
  std::vector<uint8_t> bytes{0, 2, 0, 0};
  uint8_t seq = 0;
  packs& add(uint8_t type, uint8_t track, uint8_t position, const std::string& text12, bool dbcs = false,
             uint8_t block = 0) {
    uint8_t p[18] = {type, track, seq++, uint8_t(position | block << 4 | (dbcs ? 0x80 : 0))};
    std::memcpy(p + 4, text12.data(), std::min<size_t>(12, text12.size()));
    const uint16_t crc = packCrc(p);
    p[16] = uint8_t(crc >> 8);
    p[17] = uint8_t(crc);
    bytes.insert(bytes.end(), p, p + 18);
    const size_t n = bytes.size() - 2;
    bytes[0] = uint8_t(n >> 8);
    bytes[1] = uint8_t(n);
    return *this;
  }
  // The first size-information pack of a block with its character code.
  packs& sizeInfo(uint8_t block, uint8_t code) { return add(0x8F, 0, 0, std::string(1, char(code)), false, block); }
};
inline std::string z(const std::string& s) { return s + std::string(12 - s.size(), '\0'); }

// The tables installed for its lifetime; use() puts a disc into sr0.
class fakeCdDrives {
 public:
  fakeCdDrives() {
    pf::cdDriveTable t{fakeOpen, fakeClose, fakeHeader, fakeEntry, fakeSession, fakeMcn, fakeIsrc, fakeCdText};
    pf::setCdDriveTable(&t);
    const std::string dir = testenv::freshDir("drives");
    testenv::writeFile(dir + "/mountinfo", "");
    testenv::writeFile(dir + "/sys/block/sr0/size", "0\n");
    testenv::writeFile(dir + "/sys/block/sr1/size", "0\n");
    pf::volumeSources s;
    s.mountTable = dir + "/mountinfo";
    s.sysRoot = dir + "/sys";
    s.devRoot = dir + "/dev";
    pf::setVolumeSources(&s);
    pf::volumeProbes p{};
    p.discStatus = [](const char*) { return int(pf::cdsAudio); };
    p.driveStatus = [](const char*) { return int(pf::cdsDiscOk); };
    pf::setVolumeProbes(&p);
  }
  ~fakeCdDrives() {
    g_disc = nullptr;
    pf::setCdDriveTable(nullptr);
    pf::setVolumeSources(nullptr);
    pf::setVolumeProbes(nullptr);
  }
  fakeCdDrives(const fakeCdDrives&) = delete;
  fakeCdDrives& operator=(const fakeCdDrives&) = delete;
  void use(fakeDisc& d) { g_disc = &d; }
};

