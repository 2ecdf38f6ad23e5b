// What the tests of the writers share: settings of a format, an output
// file opened as the workers open it (the byte-order mark first) and read
// back as text, and catalogs of named items in the catalog list.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "exchange/exportSettings.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace exptest {

inline exportSettings settingsOf(int32_t format, int32_t levels = 9999) {
  exportSettings s{};
  s.format = format;
  s.levels = levels;
  s.dateFormat = 2894;
  return s;
}

// A fresh options record over a fresh settings folder for the test's time.
class freshOptions {
 public:
  freshOptions() {
    optReleaseRecord();
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
  }
  ~freshOptions() { optReleaseRecord(); }
};

// An output file in a fresh folder, beginning with the byte-order mark.
class outputFile {
 public:
  explicit outputFile(const std::string& name) : dir_(testenv::freshDir("export")), path_(dir_ + "/" + name) {
    strBlock p = strFromUtf8(path_);
    EXPECT_EQ(feCreate(p, &fd_, false, false), stOk);
    memFreeDA(&p);
    const uint8_t bom[2] = {0xFF, 0xFE};
    feA2f(fd_, 2, bom);
  }
  ~outputFile() { close(); }
  outputFile(const outputFile&) = delete;
  outputFile& operator=(const outputFile&) = delete;

  pf::fileHandle fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }
  void close() {
    if (fd_ >= 0) feClose(fd_);
    fd_ = -1;
  }
  // The file's bytes.
  std::string bytes() const { return testenv::readFile(path_); }
  // The text after the byte-order mark.
  std::u16string text() const {
    const std::string b = bytes();
    EXPECT_EQ(b.substr(0, 2), "\xFF\xFE");
    std::u16string t;
    for (size_t i = 2; i + 1 < b.size(); i += 2) t += char16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
    return t;
  }
  std::string utf8() const { return strViewToUtf8(text()); }

 private:
  std::string dir_, path_;
  pf::fileHandle fd_ = -1;
};

// An item of a test catalog.
struct item {
  uint32_t id, parent;
  uint64_t size;
  bool folder;
  std::string name;   // empty: no name entry
  uint32_t flags = 0;  // further flags (a tagged value, a comment)
};

// Adds the catalog (id 0: the next one) to the catalog folder with its name
// and its items in memory, named by entries of type 1, with the further
// entries (in ascending item id, merged with the names); its id.
inline uint32_t catalogOf(uint32_t folder, const std::string& name, const std::vector<item>& items,
                          std::vector<dbTestEntry> entries = {}, uint32_t catId = 0) {
  CatHeader h = dbTestHeader(catId);
  h.parentFolderId = folder;
  const uint32_t id = dbTestAdd(h, {{ceName, name}});
  std::vector<itemInfo> records;
  for (const item& i : items) {
    itemInfo r{};
    r.itemId = i.id;
    r.parentId = i.parent;
    r.size = i.size;
    r.flags = (i.folder ? uint32_t(itemFlagFolder) : 0u) | i.flags;
    r.created = r.modified = 30000000 + i.id;
    records.push_back(r);
    if (!i.name.empty()) entries.push_back({i.id, ieName, i.name});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const dbTestEntry& a, const dbTestEntry& b) {
    return a.itemId != b.itemId ? a.itemId < b.itemId : a.type < b.type;
  });
  dbTestLoadItemsOf(id, records, entries);
  return id;
}

// Lines of a text, CR LF cut.
inline std::vector<std::u16string> linesOf(const std::u16string& t) {
  std::vector<std::u16string> out;
  for (size_t from = 0; from < t.size();) {
    const size_t e = t.find(u"\r\n", from);
    out.push_back(t.substr(from, e - from));
    if (e == std::u16string::npos) break;
    from = e + 2;
  }
  return out;
}

// The cells of a line by the cell rules: a cell that begins with a double
// quote runs to the next one (its own quotes became apostrophes).
inline size_t cellsOf(const std::u16string& line, char16_t sep) {
  size_t n = 1;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'"' && (i == 0 || line[i - 1] == sep)) {
      const size_t close = line.find(u'"', i + 1);
      if (close == std::u16string::npos) break;
      i = close;
    } else if (line[i] == sep) {
      ++n;
    }
  }
  return n;
}

}  // namespace exptest
