// A BLOB engine for the tests and benchmarks of the catalog writer: writers
// that keep their previews in memory and write the BLOB section in its
// designed layout (32-byte header "DAED" "FEEB", a zero gap of 0x4000 bytes,
// the index header "TAEM" "FAOL" with 12-byte entries, then the data), and
// the reading and moving of a section's header that the writer needs.
// install() registers it in the database's BLOB table.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/memoryEngine.h"
#include "database/dbHooks.h"
#include "database/database.h"
#include "platform/files.h"

struct blobWriter {
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> blobs;  // item id, kind, data
  // Or so many previews of so many bytes each (items 1, 2 ...), made as they
  // are written, for sections too large to hold.
  uint32_t madeCount = 0, madeSize = 0;
  bool open = true;
  bool noLimit = false;
  uint32_t count() const { return madeCount ? madeCount : static_cast<uint32_t>(blobs.size()); }
  uint64_t total() const {
    uint64_t t = uint64_t(madeCount) * madeSize;
    for (const auto& b : blobs) t += std::get<2>(b).size();
    return t;
  }
};

namespace dbtestblobs {

// The data bytes past which a writer without noLimit takes no more BLOBs.
inline uint64_t& limit() {
  static uint64_t l = 0xE0000000ull;
  return l;
}

constexpr uint32_t kGap = 0x4000;

inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void put64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline std::string sectionHeader(uint32_t gap, uint32_t count, uint64_t total) {
  std::string h(32, '\0');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  std::memcpy(p, "DAEDFEEB", 8);
  put32(p + 8, 32);
  put32(p + 12, gap);
  put32(p + 16, count);
  put64(p + 20, total);
  std::memcpy(p + 28, "PVXO", 4);
  return h;
}

inline statusCode writeAt(pf::fileHandle fd, uint64_t off, const std::string& bytes) {
  return pf::writeAt(fd, off, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size()) ? stOk : stDiskFull;
}

inline void install() {
  dbBlobHooks h{};
  h.writerPresent = [](blobWriter* w) { return w && w->open; };
  h.sectionSize = [](blobWriter* w) -> uint64_t { return w && w->count() ? 16436 + 12ull * w->count() + w->total() : 0; };
  h.writeSection = [](blobWriter* w, pf::fileHandle fd, uint64_t s) -> statusCode {
    if (!w || !w->count()) return stOk;
    const uint32_t n = w->count();
    std::string index(20 + 12 * size_t{n}, '\0');
    auto* p = reinterpret_cast<uint8_t*>(index.data());
    std::memcpy(p, "TAEMFAOL", 8);
    put32(p + 8, 20);
    put32(p + 12, n);
    put32(p + 16, 12);
    for (uint32_t i = 0; i < n; ++i) {
      const bool made = w->madeCount != 0;
      put32(p + 20 + 12 * i, made ? i + 1 : std::get<0>(w->blobs[i]));
      put32(p + 24 + 12 * i, made ? 0x6B617465 : std::get<1>(w->blobs[i]));
      put32(p + 28 + 12 * i, made ? w->madeSize : static_cast<uint32_t>(std::get<2>(w->blobs[i]).size()));
    }
    statusCode st = writeAt(fd, s, sectionHeader(kGap, n, w->total()) + std::string(kGap, '\0') + index);
    uint64_t at = s + 32 + kGap + index.size();
    const std::string made(w->madeSize, 'p');
    for (uint32_t i = 0; st == stOk && i < n; ++i) {
      const std::string& bytes = w->madeCount ? made : std::get<2>(w->blobs[i]);
      st = writeAt(fd, at, bytes);
      at += bytes.size();
    }
    return st;
  };
  h.readIndex = [](blobIndex* index, uint64_t s, pf::fileHandle fd, uint64_t) -> statusCode {
    uint8_t head[32], ih[20];
    if (pf::readAt(fd, s, head, 32) != 32) return stFail;
    if (std::memcmp(head, "DAEDFEEB", 8) != 0) return -2;
    const uint32_t gap = get32(head + 12);
    if (pf::readAt(fd, s + 32 + gap, ih, 20) != 20 || std::memcmp(ih, "TAEMFAOL", 8) != 0) return -4;
    const uint32_t count = get32(ih + 12);
    memFreeDA(&index->entries);
    memInitDA(&index->entries, 20, count ? count : 1, true);
    index->entries.count = count;  // the entries themselves are not needed here
    index->gap = gap;
    std::memcpy(&index->total, head + 20, 8);
    index->dataStart = s + 32 + gap + 20 + 12ull * count;
    return stOk;
  };
  h.writeHeader = [](blobIndex* index, uint64_t oldS, uint64_t newS, pf::fileHandle fd) -> statusCode {
    const uint32_t gap = static_cast<uint32_t>(index->gap + oldS - newS);
    statusCode st = writeAt(fd, newS, sectionHeader(gap, static_cast<uint32_t>(index->entries.count), index->total));
    if (st == stOk) index->gap = gap;
    return st;
  };
  // Writers of their own (an export's), refusing appends past limit() unless
  // they may go beyond it.
  h.openWriter = [](bool noLimit) -> blobWriter* {
    auto* w = new blobWriter{};
    w->noLimit = noLimit;
    return w;
  };
  h.append = [](blobWriter* w, uint32_t item, uint32_t kind, uint32_t size, const void* data) -> statusCode {
    if (!w->noLimit && w->total() > limit()) return -108;
    w->blobs.emplace_back(item, kind, std::string(static_cast<const char*>(data), size));
    return stOk;
  };
  h.closeWriter = [](blobWriter* w) { delete w; };
  dbSetBlobHooks(&h);
}

}  // namespace dbtestblobs
