// The quick launch cache from a hostile file: its header checks, the four
// blocks with their record order and the store checks of both text blocks,
// and (every other run) the whole load into the registries from the file:
// the folder dates refreshed along parent chains that may loop, and the
// catalogs that were kept loaded loaded again. Inputs that pass are written
// again and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogfiles/catalogFile.h"
#include "database/dbCatFolders.h"
#include "core/byteOrder.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "quietLog.h"

namespace {

std::string g_cache;
std::u16string g_rcf;

bool g_ready = [] {
  char folder[] = "/tmp/fuzzQlcXXXXXX";
  if (!mkdtemp(folder)) return false;
  const std::string base = folder;
  setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  std::filesystem::create_directories(base + "/data/Orvisto");
  std::filesystem::create_directories(base + "/Library/Sub");
  g_cache = base + "/data/Orvisto/" + lsQlcFileName;
  quietLog();
  lsSetArguments({"/db", base + "/Library"});
  lsInitRCF(false);
  optSetBool(prfUseQlc, 1);
  optSetBool(prfKeepCatsLoaded, 1);
  strBlock r = lsRcfPath();
  g_rcf = strTakeText(r);
  return true;
}();

// The path the bytes carry, so that the folder check lets the blocks be read.
std::u16string storedPath(const uint8_t* data, size_t size) {
  std::u16string p;
  for (size_t at = 60; at + 1 < size && at < lsQlcHeaderSize; at += 2) {
    const char16_t u = getLE16(data + at);
    if (!u) break;
    p.push_back(u);
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned run = 0;
  qlcContents c;
  if (lsQlcFromBytes(data, size, storedPath(data, size), &c) == stOk) {
    std::string again;
    if (!lsQlcToBytes(c, &again)) std::abort();
    qlcContents back;
    if (lsQlcFromBytes(reinterpret_cast<const uint8_t*>(again.data()), again.size(), c.rcfPath, &back) != stOk ||
        back.headers.size() != c.headers.size() || back.folderTexts != c.folderTexts)
      std::abort();
  }
  if (++run % 2 || size < lsQlcHeaderSize || g_rcf.size() >= lsQlcPathUnits) return 0;
  // The same bytes as the cache of the catalog folder in use.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i < lsQlcPathUnits; ++i)
    putLE16(reinterpret_cast<uint8_t*>(&bytes[60 + 2 * i]), i < g_rcf.size() ? g_rcf[i] : 0);
  FILE* f = std::fopen(g_cache.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  lsLoadQlc();
  dbFreeCatFldList();
  dbFreeCatList();
  return 0;
}
