// Module archives: the CAB lister.
#include "archives/cabLister.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archives/archiveMembers.h"
#include "core/byteOrder.h"
#include "core/log.h"
#include "system/rbReader.h"

namespace {

constexpr uint32_t cabWindowBytes = 65536;
constexpr uint16_t flagReserve = 4;
constexpr uint16_t reserveWarnBytes = 60000;
constexpr int64_t logValue = 223;

}  // namespace

// Walks the file records one after another, starting at the offset the header gives. A record has
// no length field, so the next one is found only by reading the name of the current one to its
// NUL, and a bad record therefore ends the listing.
statusCode cabListArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count,
                          uint64_t* total) {
  *count = 0;
  rbReader rb{};
  if (arcOpenReader(&rb, file, cabWindowBytes) != stOk) return stFail;
  uint8_t h[cabHeaderBytes] = {};
  if (rbRead(&rb, 0, cabHeaderBytes, h) != stOk || std::memcmp(h, "MSCF", 4) != 0) {
    rbClose(&rb);
    logMsg(logDetail, "CAB: invalid signature found in header", logValue, int64_t(getBE32(h)), LOGSRC, __LINE__);
    return stInvalid;
  }
  const uint8_t minor = h[24], major = h[25];
  // A newer version is only logged and the listing goes on: 1.4 and 2.0 warn, 1.3 doesn't.
  if (major > 1 || (major == 1 && minor > 3))
    logMsg(logDetail, "WARNING; cabinet format version > 1.3\n", logValue, 0, LOGSRC, __LINE__);
  const uint16_t flags = getLE16(h + 30);
  if (flags & flagReserve) {
    uint8_t reserve[4];
    const statusCode st = rbRead(&rb, cabHeaderBytes, 4, reserve);
    if (st != stOk) {
      rbClose(&rb);
      return st;
    }
    // The reserved size is used for this warning alone. Nothing has to be skipped, because the
    // records are reached through the offset at header byte 16.
    if (getLE16(reserve) > reserveWarnBytes)
      logMsg(logDetail, "WARNING; header reserved space > 60000\n", logValue, 0, LOGSRC, __LINE__);
  }

  arcListing l;
  statusCode result = arcBegin(&l, sink, archiveId, arcFormatCab, '\\');
  const uint16_t records = getLE16(h + 28);
  // Held in 64 bits so that adding record and name lengths to a 32-bit offset can't wrap.
  uint64_t at = getLE32(h + 16);
  for (uint32_t i = 0; result == stOk && i < records; ++i) {
    uint8_t rec[cabRecordBytes];
    statusCode st = rbRead(&rb, at, cabRecordBytes, rec);
    if (st != stOk) {
      logMsg(logDetail, "Error in readCache - perhaps corrupt cab-file", st, 0, LOGSRC, __LINE__);
      result = st;
      break;
    }
    const uint64_t size = getLE32(rec);
    *total += size;
    // A date that is no calendar date gives 0.
    const rwTime time = cnvDosTime2RwTime(getLE16(rec + 10), getLE16(rec + 12));
    const uint16_t attributes = getLE16(rec + 14);
    const uint64_t nameAt = at + cabRecordBytes;
    // Caps the read at the end of the file, as the last name may lie closer to it than 256 bytes.
    // With 10 bytes left room is 10; with none it is 0 and no read is tried.
    const uint32_t room = uint32_t(std::min<uint64_t>(cabMaxNameBytes, rb.fileSize > nameAt ? rb.fileSize - nameAt : 0));
    char raw[cabMaxNameBytes];
    st = room ? rbRead(&rb, nameAt, room, raw) : statusCode(stFail);
    const void* nul = st == stOk ? std::memchr(raw, 0, room) : nullptr;
    if (!nul) {
      logMsg(logDetail, "Error in readCache - perhaps corrupt cab-file", 0, 0, LOGSRC, __LINE__);
      result = st == stOk ? statusCode(stFail) : st;
      break;
    }
    const std::string_view bytes(raw, size_t(static_cast<const char*>(nul) - raw));
    const std::string name = (attributes & cabUtf8Name) ? std::string(bytes) : arcUtf8From1252(bytes);
    uint32_t type = 0, creator = 0;
    arcTypeOfName(name, &type, &creator);
    // The member holds only a view of name, so name must live until this call returns.
    result = arcAddMember(&l, {name, archiveId, size, type, creator, time, time});
    // Steps over the record, the name and its NUL: "a.txt" moves on by 16 + 5 + 1 = 22 bytes.
    at = nameAt + bytes.size() + 1;
  }
  // Also reached after a failure, so the folder cache is freed and the count of the members
  // already added is written.
  arcEnd(&l);
  *count = l.count;
  rbClose(&rb);
  return result;
}
