// Drives the readers of the texts that come out of archives with hostile
// input: the input is a listing of 7-Zip (its cover, picture counts,
// prevalent format and metadata member), an EPUB package document (its
// metadata text with the date, and every cover candidate in turn) and the
// first bytes of a RAR archive, all at once. ASan and UBSan report any read
// outside the data. Seeds: fuzz/seeds/archiveTexts.
#include <cstdint>
#include <cstdlib>

#include "archives/rarArchive.h"
#include "archives/sevenZipEngine.h"
#include "quietLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  strBlock text = strFromUtf8(data, size);
  if (!text.data) text = strFromView(u"");

  uint32_t count = 0, format = 0;
  strBlock metadata = strFromView(u"");
  szePictureCounts kinds{};
  strBlock cover = szeParseListing(text, 0, &count, &format, &metadata, &kinds);
  memFreeDA(&cover);
  memFreeDA(&metadata);

  uint32_t date = 0;
  strBlock meta = szeEpubMetadataText(text, &date);
  memFreeDA(&meta);
  strBlock folder = strFromView(u"OPS/");
  uint32_t offered = 0;
  szeEpubCoverWalk(text, folder, [](const strBlock& member, void* c) {
    if (!strLength(member)) std::abort();  // every candidate names a member
    ++*static_cast<uint32_t*>(c);
    return false;
  }, &offered);
  memFreeDA(&folder);
  memFreeDA(&text);

  rarKindOfBytes(data, size);
  return 0;
}
