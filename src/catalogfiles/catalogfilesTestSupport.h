// Helpers of the catalog files tests: files opened through the file layer,
// catalogs in the catalog list whose file lies at a given path, and reading
// a file's bytes back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/stringEngine.h"
#include "database/dbCatNames.h"
#include "database/database.h"
#include "dbCatalogs.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace cftest {

// An open handle of the file layer, closed at the end of its scope.
class openFile {
 public:
  explicit openFile(const std::string& path, bool write = true) {
    strBlock p = strFromFileName(path);
    status = feOpen(p, &fd, write, 0, false);
    memFreeDA(&p);
  }
  ~openFile() { feClose(fd); }
  openFile(const openFile&) = delete;
  openFile& operator=(const openFile&) = delete;
  pf::fileHandle fd = pf::noFile;
  statusCode status = stFail;
};

// Writes the bytes as a new file in a fresh folder; its path.
inline std::string fileWith(const std::string& bytes, const std::string& name = "catalog.orvisto7") {
  return testenv::writeFile(testenv::freshDir("cf") + "/" + name, bytes);
}

// Adds the header under a new id as a catalog whose file is the path
// (reached as through a catalog shortcut: entry 41 holds it); its id.
inline uint32_t catalogAt(const std::string& path, CatHeader h = dbTestHeader()) {
  h.catalogId = dbNextCatalogId();
  h.viaShortcut = 1;
  return dbTestAdd(h, {{ceShortcutTarget, path}, {ceFileName, path.substr(path.rfind('/') + 1)}});
}

inline std::string bytesOf(const uint8_t* p, uint64_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

}  // namespace cftest
