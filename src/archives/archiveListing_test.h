// A scan record for the tests of the archive listers: an archive item in an
// otherwise empty catalog, the lister run over a file, and the members and
// folders it made by their paths below the archive item.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "platform/files.h"
#include "platform/sysError.h"
#include "scan/scan.h"
#include "system/fileTypeEngine.h"

namespace listingtest {

constexpr uint32_t kArchiveId = 5;

using lister = statusCode (*)(ScanRecord*, pf::fileHandle, uint32_t, uint32_t*, uint64_t*);

struct listedScan {
  scanOwned own;
  ScanRecord r{};
  uint32_t count = 0;
  uint64_t total = 0;

  listedScan() {
    ftInitTypeTable();
    memInitDA(&own.itemTable, sizeof(itemInfo), 256, false);
    memInitFDA(&own.itemData, 4096, false);
    r.own = &own;
    itemInfo archive{};
    archive.itemId = kArchiveId;
    archive.flags = 0x20000000;
    memAppendDA(&own.itemTable, &archive);
    r.itemCount = kArchiveId;
  }
  ~listedScan() {
    scanOwnedFree(&own);
    ftRelease();
  }
  listedScan(const listedScan&) = delete;

  statusCode list(lister fn, const std::string& path) {
    pf::fileHandle fd = pf::noFile;
    EXPECT_EQ(pf::openFile(path.c_str(), pf::openRead, &fd), pf::errSuccess) << path;
    return fn(&r, fd, kArchiveId, &count, &total);
  }

  const itemInfo* items() const { return reinterpret_cast<const itemInfo*>(own.itemTable.data); }
  uint64_t itemRows() const { return own.itemTable.count; }
  const itemInfo* item(uint32_t id) {
    int64_t row = -1;
    if (memFindDA(&own.itemTable, id, &row) != stOk) return nullptr;
    return items() + row;
  }
  std::string text(uint32_t id, uint32_t type) {
    uint32_t len = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&own.itemData, id, type, &len, &d) != stOk) return "<none>";
    return std::string(reinterpret_cast<char*>(d), len);
  }
  // The path of an item below the archive item ('/' between the levels).
  std::string pathOf(uint32_t id) {
    if (names.empty()) {
      memWalkFDA(&own.itemData, &names, [](uint32_t id, uint32_t type, uint32_t len, const uint8_t* d, void* c) {
        if (type == ieName) (*static_cast<std::map<uint32_t, std::string>*>(c))[id].assign(reinterpret_cast<const char*>(d), len);
        return true;
      });
    }
    std::string p;
    for (int guard = 0; id != kArchiveId && guard < 100000; ++guard) {
      const itemInfo* it = item(id);
      if (!it) return "<lost>" + p;
      p = names[id] + (p.empty() ? "" : "/" + p);
      id = it->parentId;
    }
    return p;
  }
  std::map<uint32_t, std::string> names;  // filled on the first pathOf
  // Members (files) and folders made, by path.
  std::map<std::string, itemInfo> byPath(bool folders) {
    std::map<std::string, itemInfo> out;
    for (uint64_t i = 0; i < itemRows(); ++i) {
      const itemInfo& it = items()[i];
      if (it.itemId == kArchiveId) continue;
      if (bool(it.flags & 0x80000000u) != folders) continue;
      out[pathOf(it.itemId)] = it;
    }
    return out;
  }
  // Every folder counts its direct children and holds the sizes below it;
  // the outputs are the member count and the sum of their sizes.
  void expectSumsAddUp() {
    std::map<uint32_t, uint32_t> children;
    std::map<uint32_t, uint64_t> sizes;
    uint32_t files = 0;
    uint64_t bytes = 0;
    for (uint64_t i = 0; i < itemRows(); ++i) {
      const itemInfo& it = items()[i];
      if (it.itemId == kArchiveId) continue;
      ++children[it.parentId];
      if (it.flags & 0x80000000u) continue;
      ++files;
      bytes += it.size;
      for (uint32_t up = it.parentId; up != kArchiveId;) {
        sizes[up] += it.size;
        const itemInfo* p = item(up);
        if (!p) break;
        up = p->parentId;
      }
    }
    EXPECT_EQ(count, files);
    EXPECT_EQ(total, bytes);
    for (uint64_t i = 0; i < itemRows(); ++i) {
      const itemInfo& it = items()[i];
      if (it.itemId == kArchiveId || !(it.flags & 0x80000000u)) continue;
      EXPECT_EQ(it.typeCode, children[it.itemId]) << pathOf(it.itemId);
      EXPECT_EQ(it.size, sizes[it.itemId]) << pathOf(it.itemId);
    }
  }
};

// A member as the tools list it: its path, size and modification time.
struct listed {
  std::string name;
  uint64_t size;
  rwTime modified = 0;
  bool operator==(const listed&) const = default;
};

inline std::vector<listed> sorted(std::vector<listed> v) {
  std::sort(v.begin(), v.end(), [](const listed& a, const listed& b) { return a.name < b.name; });
  return v;
}

// The members (files) a lister made, by path.
inline std::vector<listed> membersOf(listedScan& s) {
  std::vector<listed> rows;
  for (const auto& [path, it] : s.byPath(false)) rows.push_back({path, it.size, it.modified});
  return rows;
}

// rwTime of a "yyyymmdd.hhmmss" text (the seconds are dropped, as in rwTime).
inline rwTime timeOfStamp(const std::string& s) {
  if (s.size() < 15) return 0;
  return cnvFields2RwTime(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)),
                          std::stoi(s.substr(9, 2)), std::stoi(s.substr(11, 2)), 0);
}

}  // namespace listingtest
