// The readers of stored catalog-name entries: the audio-CD disc record (15),
// the stored scan settings (37) and the used-size record (570), as a catalog
// file from another computer may hold them, and the scan settings read from
// the pairs. The input is split into the
// three entries: one byte of length each for 15 and 570, the rest is 37.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbScanSettings.h"
#include "database/database.h"

namespace {

bool g_ready = [] {
  // The options record reads a settings store of its own, never the user's.
  char folder[] = "/tmp/fuzzDbCatEntriesXXXXXX";
  if (mkdtemp(folder)) setenv("XDG_CONFIG_HOME", folder, 1);
  dbInitCatList();
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t kind = data[0] & 1 ? mkAudioCd : mkExtendedAudioCd;
  size_t discLen = data[1] % 40, usedLen = data[2] % 24;
  const uint8_t* p = data + 3;
  size_t left = size - 3;
  discLen = discLen < left ? discLen : left;
  std::string disc(reinterpret_cast<const char*>(p), discLen);
  p += discLen, left -= discLen;
  usedLen = usedLen < left ? usedLen : left;
  std::string used(reinterpret_cast<const char*>(p), usedLen);
  p += usedLen, left -= usedLen;
  std::string settings(reinterpret_cast<const char*>(p), left);

  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.mediumKind = kind;
  h.createdBy = data[0] & 2 ? 0x57010500u : 0x57070807u;
  h.flags = catFlagFolderCatalog | catFlagUtf8Texts;
  h.onlineState = -1;
  FDA texts{};
  memInitFDA(&texts, 64, false);
  memAFDae(&texts, h.catalogId, ceDiscRecord, static_cast<uint32_t>(disc.size()), disc.data());
  memAFDae(&texts, h.catalogId, ceScanSettings, static_cast<uint32_t>(settings.size()), settings.data());
  memAFDae(&texts, h.catalogId, ceUsedSize, static_cast<uint32_t>(used.size()), used.data());
  if (dbAddCatalog(h, &texts) != stOk) return 0;

  volatile uint32_t sink = dbCatAudioCdMode(h.catalogId);
  sink = sink + dbCatAudioCdDuration(h.catalogId) + dbCatTrackCount(h.catalogId);
  sink = sink + static_cast<uint32_t>(dbCatUsedSize(h.catalogId));
  DA pairs{};
  if (dbCatStoredSettings(h.catalogId, &pairs) == stOk && pairs.data) {
    for (uint64_t i = 0; i < pairs.count; ++i) sink = sink + *static_cast<uint32_t*>(memAtDA(&pairs, i));
    memFreeDA(&pairs);
  }
  bool found = false;
  sink = sink + optCatalogScanSettings(h.catalogId, data[0] & 4, &found).folderDepth;
  (void)sink;
  // Keep the store small: every input is a catalog of its own.
  dbInitCatList();
  return 0;
}
