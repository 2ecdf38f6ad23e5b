// Module brnXMPMedia: the XMP of movie, audio and WAVE files stored into an
// item's data, and the MOV reader's XMP pass.
//
// The readers of these kinds keep no IPTC or EXIF record of their own: a
// reading fills working records, which are packed and stored for item 0.
// The item must reach the host with one entry of each type, so the IPTC and
// EXIF records replace ones the item already holds, and the tagged values
// are merged into the reader's list key by key, so that the reader's own
// values (frame rate, running time, bit rate) stay beside the XMP ones.
// A flag of the result is set only when its store succeeded.
#include <cstdlib>

#include "core/log.h"
#include "generator/brnXMP.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"

namespace {

constexpr char logSource[] = "brnXMPMedia";

// The working records of one call, zeroed at the start and freed at the end.
struct workingRecords {
  iptcStrings iptc{};
  exifInfoRecord exif{};
  TLVBuffer tags{};
  FDA texts{};
  workingRecords() { memInitFDA(&texts, 256, false); }
  ~workingRecords() {
    iptcFreeParsed(&iptc);
    for (strBlock& s : iptc.texts) memFreeDA(&s);
    exifFreeInfo(&exif);
    std::free(tags.data);
    memFreeFDA(&texts);
  }
  workingRecords(const workingRecords&) = delete;
  workingRecords& operator=(const workingRecords&) = delete;
};

void logFound(const iptcStrings& iptc, const exifInfoRecord& exif) {
  const bool hasIptc = iptcHasContent(iptc), hasExif = exifHasData(exif);
  if (hasIptc || hasExif)
    logMsg(logDetail, "found IPTC/EXIF metadata via XMP...", hasIptc, hasExif, logSource, __LINE__);
}

// Steps 2 to 8 of both wrappers: the records into the item, the flags.
void storeRecords(workingRecords& w, FDA* itemData, imgBlob* preview, xmpReadResult* result) {
  logFound(w.iptc, w.exif);
  DA exif = exifPackRecord(w.exif);
  DA iptc = iptcBuildRecord(&w.iptc);
  xmpReadResult stored{};
  if (itemData) {
    if (iptc.count && iptc.count <= 0xFFFFFFFFu &&
        memChFDA(itemData, 0, iptcEntryType, uint32_t(iptc.count), iptc.data) == stOk)
      stored.iptcData = 1;
    if (exif.count && exif.count <= 0xFFFFFFFFu &&
        memChFDA(itemData, 0, exifEntryType, uint32_t(exif.count), exif.data) == stOk)
      stored.exifData = 1;
    if (w.texts.used && memSetFDAId(&w.texts, 0) == stOk && memMergeFDA(itemData, &w.texts, true) == stOk)
      stored.texts = 1;
    if (w.tags.used && w.tags.data && memMergeFDATLV(itemData, 0, fdaTaggedValues, &w.tags) == stOk)
      stored.taggedValues = 1;
  }
  memFreeDA(&iptc);
  memFreeDA(&exif);
  if (preview && imgBlobHasData(*preview)) {
    stored.preview = 1;
    logMsg(logDetail, "found an embedded preview (XMP)", 1, int64_t(preview->count), logSource, __LINE__);
  }
  if (result) {
    result->exifData = stored.exifData;
    result->iptcData = stored.iptcData;
    result->taggedValues = stored.taggedValues;
    result->texts = stored.texts;
    result->preview = stored.preview;
  }
}

}  // namespace

int32_t brnXMPReadMedia(const strBlock& path, FDA* itemData, imgBlob* preview, xmpReadResult* result,
                        uint32_t previewSize, uint8_t open) {
  workingRecords w;
  const int32_t answer =
      brnXMPReadFile(path, &w.iptc, &w.exif, preview, result, &w.tags, &w.texts, previewSize, 1, open);
  storeRecords(w, itemData, preview, result);
  return answer;
}

int32_t brnXMPReadWave(const void* bytes, uint64_t n, FDA* itemData, imgBlob* preview, xmpReadResult* result) {
  workingRecords w;
  int32_t answer = -1;
  if (fnkOptGetBool(prfDisarmXMP)) {
    if (result) *result = xmpReadResult{};
    return answer;
  }
  if (bytes && n && n <= miXmpMaxPacketBytes)
    answer = xmpProcessXMPDataFromPointer(bytes, n, &w.exif, &w.iptc, preview, result, &w.tags, &w.texts);
  storeRecords(w, itemData, preview, result);
  return answer;
}

void miMovReadViaXmp(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, imgBlob* preview,
                     TLVBuffer* tags, FDA* texts, miReadOptions* request) {
  if (!request) return;
  logMsg(logDetail, "read IPTC/EXIF metadata via XMP...", 0, 0, logSource, __LINE__);
  brnXMPReadFile(path, iptc, exif, preview, nullptr, tags, texts, request->moviePreviewSize, 0,
                 request->scnIgnoreXMPinMOV ? 0 : 1);
  if (iptc && exif) logFound(*iptc, *exif);
}
