// Drives the audio-CD readers over hostile drive answers: the input is at
// once the raw CD-TEXT answer (walked directly and through the drive) and
// the table-of-contents answers of a drive table that reads them from the
// same bytes: bytes 0-3 the last session's start, 4 and 5 the first and the
// last track, then 4 bytes a track number from 0 on (control, minute,
// second, frame), the lead-out's at track 100; a track whose bytes are
// missing fails its request. Both forms and both disc ids are made of every
// table that is accepted. ASan reports any access outside the buffers.
#include <cstdint>
#include <cstring>

#include "core/upcalls.h"
#include "core/log.h"
#include "prefs/options.h"
#include "readers/media/audioCd.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

bool byteAt(size_t at, uint8_t* out) {
  if (at >= g_size) return false;
  *out = g_data[at];
  return true;
}

pf::cdDevice* open(const char*) { return reinterpret_cast<pf::cdDevice*>(&g_data); }
void close(pf::cdDevice*) {}
bool header(pf::cdDevice*, pf::cdTocHeader* out) { return byteAt(4, &out->firstTrack) && byteAt(5, &out->lastTrack); }
bool entry(pf::cdDevice*, uint8_t track, pf::cdTocDescriptor* out) {
  const size_t at = 6 + 4 * size_t(track == pf::cdLeadOutTrack ? 100 : track);
  uint8_t c;
  if (!byteAt(at, &c) || !byteAt(at + 1, &out->minute) || !byteAt(at + 2, &out->second) ||
      !byteAt(at + 3, &out->frame))
    return false;
  out->track = track;
  out->adr = c >> 4;
  out->control = c & 15;
  return true;
}
bool session(pf::cdDevice*, pf::cdSession* out) {
  if (g_size < 4) return false;
  out->lastSessionLba = uint32_t(g_data[0]) | uint32_t(g_data[1]) << 8 | uint32_t(g_data[2]) << 16 |
                        uint32_t(g_data[3]) << 24;
  out->xaFlag = 0;
  return true;
}
bool mcn(pf::cdDevice*, uint8_t out[14]) {
  std::memset(out, 0, 14);
  std::memcpy(out, g_data, g_size < 14 ? g_size : 14);
  return true;
}
bool isrc(pf::cdDevice*, uint8_t track, uint8_t out[13]) {
  if (track >= g_size) return false;
  std::memset(out, 0, 13);
  const size_t n = g_size - track < 13 ? g_size - track : 13;
  std::memcpy(out, g_data + track, n);
  return true;
}
bool cdText(pf::cdDevice*, uint8_t* buf, size_t size, size_t* got) {
  *got = g_size < size ? g_size : size;
  std::memcpy(buf, g_data, *got);
  return g_size > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    static prefsUpcalls p{};
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
    setPrefsUpcalls(&p);
    optAnswerThroughUpcalls(true);
    logSetTap([](const char*, size_t) {});
    static const pf::cdDriveTable t{open, close, header, entry, session, mcn, isrc, cdText};
    pf::setCdDriveTable(&t);
    return true;
  }();
  (void)once;
  g_data = data;
  g_size = size;

  FDA texts{};
  if (memInitFDA(&texts, 256, false) == stOk) {
    cdTextWalk(data, size, &texts);
    memFreeFDA(&texts);
  }
  strBlock name = strFromFileName("/dev/sr0");
  FDA drive = drveReadCdText(name);
  memFreeFDA(&drive);
  FDA isrcs = drveReadIsrc(name);
  memFreeFDA(&isrcs);
  strBlock number = drveReadMcn(name);
  memFreeDA(&number);

  pf::cdDevice* d = open(nullptr);
  cdTocAnswers a;
  if (cdReadAnswers(d, &a, name) == stOk) {
    cdTocRecord positions;
    cdPositionForm(a, &positions);
    cdTocRecord r;
    if (cdDriveForm(a, &r, name) == stOk) {
      strBlock mb = drveMbDiscId(r);
      strBlock freedb = drveFreedbId(r);
      memFreeDA(&mb);
      memFreeDA(&freedb);
    }
  }
  memFreeDA(&name);
  return 0;
}
