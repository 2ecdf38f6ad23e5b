// Drives every routine of the media-info record with hostile entries: the
// first input byte picks an entry length of 0 to 20 bytes, the next bytes are
// the entry, read by every routine with every attribute code, both directly
// and as the stored entry of a catalogued item. Text routines of the readers
// are registered for every type, so that the dispatch to them runs too: the
// readers' own for WMA, RAW, movies and documents, stand-ins for the rest.
// ASan and UBSan report any read outside the entry.
#include <cstdint>
#include <cstring>
#include <vector>

#include "catalogmedia/mediaInfoItems.h"
#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "database/database.h"
#include "quietLog.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miDocTexts.h"
#include "readers/media/miPhotoPreview.h"
#include "readers/media/miVideoTexts.h"
#include "readers/media/miWMA.h"

namespace {

// Stand-ins of the readers: each reads the record it is given.
strBlock kindText(const mediaInfoRecord& r) { return strFromFourCC(r.word12(), false); }
strBlock description(const mediaInfoRecord& r, bool movie) {
  return strFormat(u"%u %u %u", r.word4(), r.word8(), movie ? 1u : 0u);
}
strBlock sizeText(const mediaInfoRecord& r, uint32_t code) { return strFormat(u"%u %u", r.word4(), code); }

constexpr uint32_t kCodes[] = {0,   15,  17,  119, 120, 121, 122, 123, 124, 125, 126, 219, 220, 221, 222, 223,
                               224, 225, 226, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330};

void drop(strBlock s) { memFreeDA(&s); }

uint32_t g_catalog = 0;

}  // namespace

// The catalog made before the runs hangs on pointers inside the packed header,
// which the leak checker cannot follow: it is no leak of a run.
extern "C" const char* __lsan_default_suppressions() { return "leak:LLVMFuzzerInitialize\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  miSetKindText(1, 4000, kindText);
  miSetKindText(3612, 3612, kindText);
  miSetDescription(1, 4000, description);
  miSetVideoSizeText(1, 4000, sizeText);
  wmaInstallTexts();
  miPhotoPreviewInstallTexts();
  miVideoInstallTexts();
  miDocInstallTexts();
  dbInitCatList();
  CatHeader h{};
  h.catalogId = g_catalog = dbNextCatalogId();
  h.format = 4;
  memInitDA(&h.itemTable, sizeof(itemInfo), 2, false);
  FDA texts{};
  memInitFDA(&texts, 64, false);
  dbAddCatalog(h, &texts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t length = std::min<size_t>(data[0] % 21, size - 1);
  // The entry in a buffer of its own length, so that a read past it is seen.
  std::vector<uint8_t> entry(data + 1, data + 1 + length);
  const miEntry e(entry.data(), entry.size());

  (void)(miIsAudio(e) + miIsImage(e) + miIsVideo(e) + miIsDocument(e));
  miAspectRatio(e);
  for (uint32_t code : kCodes) {
    uint32_t v = 0;
    miAudioValue(e, code, &v);
    miImageValue(e, code);
    miVideoValue(e, code);
    drop(miImageText(e, code));
    drop(miAudioText(e, code));
    drop(miVideoText(e, code));
  }
  drop(miDocumentText(e));
  drop(miSD2Text(e));
  drop(miDescription(e, false));
  drop(miDescription(e, true));
  if (const mediaInfoRecord* r = e.record()) {
    for (uint32_t code : kCodes) drop(miVideoSizeText(code, *r));
    for (uint32_t code = 13; code <= 18; ++code) drop(miVideoSizeText(code, *r));
    drop(miVideoCodecName(r->word12()));
    drop(miDocKindText(*r));
    drop(miOtherDocKindText(*r));
    drop(wmaDescription(*r, false));
    drop(miRawSizeText(*r));
  }
  if (length >= 4) {
    uint32_t code = uint32_t(entry[0]) << 24 | uint32_t(entry[1]) << 16 | uint32_t(entry[2]) << 8 | entry[3];
    drop(miAudioCodecName(code));
    miMediaTypeOfFile(code, nullptr);
    drop(miResolutionText(code >> 16, code & 0xFFFF, entry[0] & 1));
  }

  // The same bytes as item 1's stored entry.
  CatHeader* h = dbGetCatPtr(g_catalog);
  memInitFDA(&h->itemData, 64, false);
  memAFDae(&h->itemData, 1, fdaMediaInfo, static_cast<uint32_t>(length), entry.data());
  drop(miItemDescription(g_catalog, 1, length & 1));
  memFreeFDA(&h->itemData);
  return 0;
}
