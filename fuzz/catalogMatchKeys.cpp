// Turns a catalog file made of the input into the keys AutoSync matches a
// catalog by: the header and the catalog texts read as a catalog found in a
// catalog folder (writable and not, quiet and not), then the name, the
// volume path of a folder catalog and the value of text 12, as short as the
// file has it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "database/dbCatNames.h"
#include "quietLog.h"

namespace {

std::string g_path;

bool g_ready = [] {
  // The options record reads a settings store of its own, never the user's.
  char folder[] = "/tmp/fuzzCatalogMatchKeysXXXXXX";
  if (mkdtemp(folder)) {
    setenv("XDG_CONFIG_HOME", folder, 1);
    g_path = std::string(folder) + "/catalog.hlv";
  }
  quietLog();
  dbInitCatList();
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = ::open(g_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  CatHeader h = lsEmptyHeader();
  FDA texts{};
  strBlock path = strFromFileName(g_path);
  if (loadCatalog(fd, path, size & 1, &h, &texts, nullptr, size & 2) == stOk && !h.fileShort) {
    catMatchKeys keys;
    if (lsCatMatchKeys(h, texts, &keys) && keys.name.empty()) std::abort();
  }
  memFreeFDA(&texts);
  memFreeDA(&path);
  ::close(fd);
  return 0;
}
