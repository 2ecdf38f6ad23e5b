// miDSF: the DSF reader (DSD stream files).
#include "readers/media/miDSF.h"

#include <algorithm>
#include <cstring>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "readers/media/miAIFF.h"
#include "readers/media/miConventions.h"
#include "system/debug.h"

namespace {

constexpr uint32_t kDsdChunk = 28;
// The last field used, the sample count, ends at byte 44, but a file that ends before all 52 bytes
// is refused.
constexpr uint32_t kFmtRead = 52;

bool parseDsf(const strBlock& path, audioTagHolder* h, mediaInfoRecord* record, void*) {
  return miParseChunks(path, "DSF:", dsfReadChunks, h, record);
}

}  // namespace

bool dsfReadChunks(rbReader* r, audioTagHolder* h, mediaInfoRecord* record) {
  uint8_t dsd[kDsdChunk];
  if (rbRead(r, 0, sizeof dsd, dsd) != stOk || std::memcmp(dsd, "DSD ", 4) != 0) return false;
  const uint64_t fmtAt = getLE64(dsd + 4), metadataAt = getLE64(dsd + 20);
  uint8_t f[kFmtRead];
  // rbRead refuses a range outside the file, so a hostile offset reads nothing.
  if (fmtAt > r->fileSize || rbRead(r, fmtAt, sizeof f, f) != stOk || std::memcmp(f, "fmt ", 4) != 0) return false;
  logMsg(logDetail, "DSF format identified...", getLE32(f + 12), getLE32(f + 16), LOGSRC, __LINE__);
  const uint32_t channels = getLE32(f + 24), frequency = getLE32(f + 28), bits = getLE32(f + 32);
  const uint64_t samples = getLE64(f + 36);
  // Whole seconds, rounded down: 846,720,000 samples at 2,822,400 Hz give 300. A frequency of 0
  // gives 0 instead of a division by zero.
  const uint64_t seconds = frequency ? samples / frequency : 0;
  // The tag is optional: an offset of 0, one outside the file or one without "ID3" skips it, and
  // the file still counts as read.
  if (metadataAt && metadataAt < r->fileSize) {
    uint8_t magic[3];
    if (rbRead(r, metadataAt, 3, magic) == stOk && std::memcmp(magic, "ID3", 3) == 0) {
      uint64_t at = metadataAt;
      id3ReadTag(h, &at, r);
    }
  }
  // Capped, because a 64-bit sample count over a small frequency can exceed 32 bits. The record's
  // own seconds are set later by miReadAudioFile.
  h->duration = uint32_t(std::min<uint64_t>(seconds, 0xFFFFFFFFu));
  record->setWord4(frequency);
  record->setWord8(channels);
  record->setWord12(bits);
  uint32_t count = 0;
  // Reads the count back from the record, so it has to follow setWord8. If the record gives none,
  // the holder's channels stay as they were.
  if (miAudioValue(*record, maChannels, &count) == stOk) h->channels = uint16_t(std::min<uint32_t>(count, 0xFFFF));
  return true;
}

uint8_t miGetDSFInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  // Zeroed first, so durationAfterRecord stays false and a long running time is stored before the
  // record.
  miAudioFormat format{};
  format.parse = parseDsf;
  format.complete = miCompleteRateRecord;
  format.mediaType = mtDSF;
  format.previewNeedsRecord = true;
  format.reportValues = true;
  return miReadAudioFile(path, itemData, preview, request, format, nullptr);
}

strBlock miDSFDescription(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  if (r.word8() == 1) {
    strAppendFormat(&s, u"  DSF mono %i bit ", int32_t(r.word12()));
  } else {
    // The label is the frequency as a multiple of 44,100 Hz: 2,822,400 / 44,100 = 64 gives
    // "DSF64".
    strAppendFormat(&s, u"  DSF%i, ", int32_t(r.word4() / 44100));
    strAppend(&s, miChannelsText(r.word8()), true);
    strAppendFormat(&s, u" channels %i bit ", int32_t(r.word12()));
  }
  strAppendSize(&s, r.word4(), 1);
  strAppend(&s, strFromResource(strIdHz), true);
  return s;
}

void dsfInstallTexts() { miSetDescription(mtDSF, mtDSF, miDSFDescription); }
