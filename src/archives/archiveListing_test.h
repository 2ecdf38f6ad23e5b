// A recording sink for the tests of the archive listers: an archive item in
// an otherwise empty catalog, the lister run over a file, and the members and
// folders it made by their paths below the archive item. The sink keeps the
// items as the scan's catalog does (the folder items of the paths made once,
// each counting its direct children, the members' sizes summed up to the
// archive item); the scan's own sink is tested with whole scans.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archives/archiveMembers.h"
#include "core/conversion.h"
#include "core/itemEntries.h"
#include "database/database.h"
#include "database/dbItems.h"
#include "platform/files.h"
#include "platform/sysError.h"
#include "system/fileTypeEngine.h"

namespace listingtest {

constexpr uint32_t kArchiveId = 5;

using lister = statusCode (*)(arcSink*, pf::fileHandle, uint32_t, uint32_t*, uint64_t*);

struct listedScan : arcSink {
  struct tables {
    DA itemTable{};
    FDA itemData{};
  } own;
  uint32_t lastId = kArchiveId;
  strBlock path{};
  bool invisibleIgnored = false, packages = false;
  char separator = '/';
  std::map<std::string, uint32_t> folderIds;  // the folder path cache
  uint32_t count = 0;
  uint64_t total = 0;

  listedScan() {
    ftInitTypeTable();
    memInitDA(&own.itemTable, sizeof(itemInfo), 256, false);
    memInitFDA(&own.itemData, 4096, false);
    itemInfo archive{};
    archive.itemId = kArchiveId;
    archive.flags = 0x20000000;
    memAppendDA(&own.itemTable, &archive);
  }
  ~listedScan() override {
    memFreeDA(&own.itemTable);
    memFreeFDA(&own.itemData);
    memFreeDA(&path);
    ftRelease();
  }
  listedScan(const listedScan&) = delete;

  statusCode list(lister fn, const std::string& file) {
    pf::fileHandle fd = pf::noFile;
    EXPECT_EQ(pf::openFile(file.c_str(), pf::openRead, &fd), pf::errSuccess) << file;
    memFreeDA(&path);
    path = strFromFileName(file);
    return fn(this, fd, kArchiveId, &count, &total);
  }

  // ---- the sink ----
  const strBlock& archivePath() const override { return path; }
  bool ignoreInvisible() const override { return invisibleIgnored; }
  bool packagesAsFiles() const override { return packages; }
  uint32_t itemCount() const override { return lastId; }
  statusCode beginFolders(uint32_t, char sep) override {
    separator = sep;
    folderIds.clear();
    return stOk;
  }
  void endFolders() override { folderIds.clear(); }
  statusCode folderForPath(std::string_view p, uint32_t* id, uint32_t flags, rwTime date) override {
    std::vector<std::string> parts;
    std::string part;
    for (char c : p) {
      if (c == '/' || c == separator) {
        if (!part.empty()) parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    if (!part.empty()) parts.push_back(part);
    uint32_t parent = kArchiveId;
    std::string sofar;
    for (size_t i = 0; i < parts.size(); ++i) {
      sofar += (sofar.empty() ? "" : "/") + parts[i];
      auto it = folderIds.find(sofar);
      if (it != folderIds.end()) {
        parent = it->second;
        continue;
      }
      itemInfo f{};
      f.itemId = ++lastId;
      f.parentId = parent;
      f.flags = 0x90000000u | flags;
      f.modified = i + 1 == parts.size() ? date : 0;
      memAFDae(&own.itemData, f.itemId, ieName, uint32_t(parts[i].size()), parts[i].data());
      memAppendDA(&own.itemTable, &f);
      if (itemInfo* up = mutableItem(parent); up && parent != kArchiveId) ++up->typeCode;
      folderIds[sofar] = f.itemId;
      parent = f.itemId;
    }
    *id = parent;
    return stOk;
  }
  statusCode addMember(uint32_t archiveId, uint32_t format, const arcMember& m) override {
    itemInfo it{};
    it.itemId = ++lastId;
    it.parentId = m.parentId;
    it.size = m.size;
    it.flags = arcMemberFlag | format;
    it.typeCode = m.type;
    it.creator = m.creator;
    it.created = m.created;
    it.modified = m.modified;
    memAFDae(&own.itemData, it.itemId, ieName, uint32_t(m.name.size()), m.name.data());
    memAppendDA(&own.itemTable, &it);
    bool direct = true;
    for (uint32_t at = m.parentId; at != archiveId;) {
      itemInfo* f = mutableItem(at);
      if (!f) break;
      if (direct) ++f->typeCode;
      direct = false;
      f->size += m.size;
      at = f->parentId;
    }
    return stOk;
  }
  statusCode setComment(uint32_t archiveId, std::string_view text) override {
    const statusCode st = memChFDA(&own.itemData, archiveId, ieComment, uint32_t(text.size()), text.data());
    if (itemInfo* archive = mutableItem(archiveId); archive && st == stOk) archive->flags |= itemFlagComment;
    return st;
  }

  itemInfo* mutableItem(uint32_t id) {
    int64_t row = -1;
    if (memFindDA(&own.itemTable, id, &row) != stOk || row < 0) return nullptr;
    return reinterpret_cast<itemInfo*>(own.itemTable.data) + row;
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
