// Builds small TIFF structures for the walker's tests, in either byte order:
// directories laid out one after the other behind the header, each followed
// by the values of its entries that do not fit the value field.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "readers/image/exifReader.h"

class tiffBuilder {
 public:
  explicit tiffBuilder(bool bigEndian) : be_(bigEndian) {}

  // A new directory; its index.
  int dir() {
    dirs_.push_back({});
    return int(dirs_.size()) - 1;
  }
  // An entry with its value bytes (already in the builder's order: use the
  // encoders below); count 0 takes the number of values from the bytes.
  void add(int d, uint16_t tag, uint16_t type, std::string value, uint32_t count = 0) {
    if (!count) count = uint32_t(value.size() / typeSize(type));
    dirs_[d].entries.push_back({tag, type, count, std::move(value), -1, false, 0});
  }
  // An entry whose value field is the raw number given (an offset, a count
  // of bytes that are not there).
  void addRaw(int d, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    dirs_[d].entries.push_back({tag, type, count, {}, -1, true, value});
  }
  // An entry whose value is the offset of another directory.
  void addPointer(int d, uint16_t tag, int target) { dirs_[d].entries.push_back({tag, tiffLong, 1, {}, target, false, 0}); }
  void next(int d, int target) { dirs_[d].next = target; }
  void nextRaw(int d, uint32_t offset) { dirs_[d].nextRaw = offset, dirs_[d].hasNextRaw = true; }

  // The structure, behind prefix bytes of filler (the base offset).
  std::string build(size_t prefix = 0) {
    std::vector<uint32_t> at(dirs_.size());
    uint32_t o = 8;
    for (size_t i = 0; i < dirs_.size(); ++i) {
      at[i] = o;
      o += 2 + 12 * uint32_t(dirs_[i].entries.size()) + 4;
      for (auto& e : dirs_[i].entries)
        if (e.value.size() > 4) o += uint32_t(e.value.size() + (e.value.size() & 1));
    }
    offsets_ = at;
    std::string s(prefix, '\x55');
    s += be_ ? "MM" : "II";
    s += u16(42);
    s += u32(dirs_.empty() ? 0 : at[0]);
    for (size_t i = 0; i < dirs_.size(); ++i) {
      auto& d = dirs_[i];
      std::string data;
      uint32_t dataAt = at[i] + 2 + 12 * uint32_t(d.entries.size()) + 4;
      s += u16(uint16_t(d.entries.size()));
      for (auto& e : d.entries) {
        s += u16(e.tag) + u16(e.type) + u32(e.count);
        if (e.target >= 0) {
          s += u32(at[e.target]);
        } else if (e.raw) {
          s += u32(e.rawValue);
        } else if (e.value.size() <= 4) {
          s += e.value + std::string(4 - e.value.size(), '\0');
        } else {
          s += u32(dataAt + uint32_t(data.size()));
          data += e.value;
          if (e.value.size() & 1) data += '\0';
        }
      }
      s += d.hasNextRaw ? u32(d.nextRaw) : u32(d.next >= 0 ? at[d.next] : 0);
      s += data;
    }
    return s;
  }
  // Offset of a directory in the last build.
  uint32_t offsetOf(int d) const { return offsets_[d]; }

  // Encoders in the builder's byte order.
  std::string u16(uint16_t v) const {
    char b[2] = {char(be_ ? v >> 8 : v), char(be_ ? v : v >> 8)};
    return std::string(b, 2);
  }
  std::string u32(uint32_t v) const { return be_ ? u16(uint16_t(v >> 16)) + u16(uint16_t(v)) : u16(uint16_t(v)) + u16(uint16_t(v >> 16)); }
  std::string rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> values) const {
    std::string s;
    for (auto [n, d] : values) s += u32(n) + u32(d);
    return s;
  }
  std::string shorts(std::initializer_list<uint16_t> values) const {
    std::string s;
    for (auto v : values) s += u16(v);
    return s;
  }
  static std::string ascii(const std::string& text) { return text + std::string(1, '\0'); }

 private:
  static size_t typeSize(uint16_t type) {
    switch (type) {
      case tiffShort: return 2;
      case tiffLong: return 4;
      case tiffRational:
      case tiffSRational: return 8;
      default: return 1;
    }
  }
  struct entry {
    uint16_t tag, type;
    uint32_t count;
    std::string value;
    int target;
    bool raw;
    uint32_t rawValue;
  };
  struct directory {
    std::vector<entry> entries;
    int next = -1;
    uint32_t nextRaw = 0;
    bool hasNextRaw = false;
  };
  bool be_;
  std::vector<directory> dirs_;
  std::vector<uint32_t> offsets_;
};
