// rarArchive: the kind test of RAR archives and the lister of RAR 1.5-4.x members.
#include "archives/rarArchive.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archives/archiveMembers.h"
#include "core/byteOrder.h"
#include "platform/sysInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/rbReader.h"

namespace {

// Recognises RAR files by their first bytes and lists the members of the older format by going
// from block header to block header. rarOpenKind reads the start of a file and leaves the decision
// to rarKindOfBytes, then logs a find. rarScan checks the marker itself, through an rbReader, and
// hands file blocks to a listing that arcBegin opens and arcEnd closes. Packed data is stepped
// over by its size and not read, so the walk depends on the header size and the low and high
// packed sizes of each block.
constexpr uint8_t kRar5[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
// The first six bytes equal those of kRar5 and the seventh differs (0x00 against 0x01), so no
// input matches both signatures.
constexpr uint8_t kRar4[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

}  // namespace

// The length is tested before memcmp, so a buffer shorter than a signature is not read past its
// end; the first six bytes of kRar4 alone give rarKindNone.
uint16_t rarKindOfBytes(const uint8_t* bytes, uint64_t length) {
  if (!bytes) return rarKindNone;
  if (length >= sizeof kRar5 && std::memcmp(bytes, kRar5, sizeof kRar5) == 0) return rarKind5;
  if (length >= sizeof kRar4 && std::memcmp(bytes, kRar4, sizeof kRar4) == 0) return rarKind4;
  return rarKindNone;
}

// The kind is reset first, so the early returns leave rarKindNone behind. A handle passed in stays
// open; only one opened here, kept in own, is closed.
statusCode rarOpenKind(pf::fileHandle h, uint16_t* kind, const strBlock* path) {
  if (kind) *kind = rarKindNone;
  fileHandle own = pf::noFile;
  if (h == pf::noFile) {
    if (!path || feOpen(*path, &own, false, 0, false) != stOk) return stFail;
    h = own;
  }
  uint8_t head[rarKindWindow] = {};
  int64_t size = 0;
  statusCode st = feHandleSize(h, &size);
  // A negative size counts as 0 and a large one is cut to the window: 1000 bytes give n = 256, 5
  // bytes give 5. With n = 0 nothing is read, and an empty file ends as rarKindNone with stOk.
  const uint64_t n = st == stOk ? std::min<uint64_t>(uint64_t(std::max<int64_t>(size, 0)), rarKindWindow) : 0;
  if (st == stOk && n) st = readFile(h, 0, n, head, true);
  // Closing comes before the status test so that a failed read releases the handle too.
  if (own != pf::noFile) feClose(own);
  if (st != stOk) return st;

  const uint16_t found = rarKindOfBytes(head, n);
  if (found != rarKindNone) {
    strBlock text = path && strLength(*path) ? strDuplicate(*path) : strFromView(u"the file");
    strAppendWide(&text, found == rarKind5 ? u" is in RAR5 format (v 5.x+)!" : u" is in RAR4 format (v 1.5-4.x)!");
    logStr(logNormal, text, found, getBE32(head), LOGSRC, __LINE__, true);
    memFreeDA(&text);
  }
  if (kind) *kind = found;
  return stOk;
}

namespace {

constexpr uint8_t blockArchive = 0x73, blockFile = 0x74, blockOldSub = 0x77, blockSub = 0x7A, blockEnd = 0x7B;
constexpr uint16_t flagHasData = 0x8000, flagLarge = 0x0100, flagEncryptedHeaders = 0x0080;
// All three bits must be set for a directory, hence the comparison with the whole mask; smaller
// values in these bits belong to files.
constexpr uint16_t directoryBits = 0xE0;
// The fields start at 11, behind the 7 base bytes and the 4 bytes of the low packed size. Of the
// 29 bytes, the last 8 are the two high size words.
constexpr uint32_t baseBytes = 7, fileFieldsBytes = 29, fileFieldsAt = 11;

// offset + a + b + c, false when it wraps.
bool addChecked(uint64_t offset, uint64_t a, uint64_t b, uint64_t c, uint64_t* out) {
  // The builtins return true on overflow, and out is written only when all three sums fit in 64
  // bits.
  uint64_t v = 0;
  if (__builtin_add_overflow(offset, a, &v) || __builtin_add_overflow(v, b, &v) || __builtin_add_overflow(v, c, &v))
    return false;
  *out = v;
  return true;
}

}  // namespace

statusCode rarScan(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count, uint64_t* total) {
  *count = 0;
  *total = 0;
  rbReader rb{};
  if (arcOpenReader(&rb, file, rarWindowBytes) != stOk) return stOk;
  arcListing l;
  if (arcBegin(&l, sink, archiveId, arcFormatRar, '\\') != stOk) {
    // The common cleanup at the end is not reached from here, so the reader is closed on the spot.
    rbClose(&rb);
    return stOk;
  }
  const uint32_t started = pf::tickCount();
  const strBlock& where = sink->archivePath();
  logMsgStr(logDetail, where, "RAR: scanning archive ", ftCode(".RAR"), archiveId, sink->itemCount(), LOGSRC, __LINE__);

  statusCode result = stOk;
  uint8_t b[baseBytes];
  // Read as little-endian words, "Ra" is 0x6152 and "!\x1A" is 0x1A21; the bytes 07 01 of RAR 5
  // give 0x0107, where the older marker gives 0x0007. A file of fewer than 7 bytes fails the read
  // and ends as stFail.
  if (rbRead(&rb, 0, baseBytes, b) != stOk || getLE16(b) != 0x6152 || b[2] != 0x72) {
    result = stFail;
  } else if (getLE16(b + 3) == 0x1A21 && getLE16(b + 5) == 0x0107) {
    logMsg(logDetail, "found a RAR5 header marker. aborting attempt.", getLE16(b + 3), getLE16(b + 5), LOGSRC,
           __LINE__);
    result = stRarFormat5;
  } else {
    const uint64_t size = rb.fileSize;
    std::string raw;
    // The marker is as long as a base header, so the first block lies at offset 7. A failed read
    // ends the loop with result still stOk, which is how an archive without an end block keeps its
    // members.
    for (uint64_t at = baseBytes; rbRead(&rb, at, baseBytes, b) == stOk;) {
      const uint8_t type = b[2];
      const uint16_t flags = getLE16(b + 3), head = getLE16(b + 5);
      uint64_t data = 0;
      if (flags & flagHasData) {
        uint8_t d[4];
        if (rbRead(&rb, at + baseBytes, 4, d) != stOk) break;
        data = getLE32(d);
      }
      if (type == 0 && head == 0) {
        logMsg(logNormal, "rar: corrupt header found. discarding the rest of the file...", int64_t(at), 0, LOGSRC,
               __LINE__);
        break;
      }
      if (type == blockEnd) break;
      if (type == blockArchive && (flags & flagEncryptedHeaders)) {
        result = stRarEncryptedHeaders;
        break;
      }
      uint64_t high = 0;
      // Subblocks with flagLarge are read only for their high packed size, which the step to the
      // next block needs.
      if (type == blockFile || ((type == blockOldSub || type == blockSub) && (flags & flagLarge))) {
        // The fields within the header (the high sizes only with flag 0x0100).
        uint8_t f[fileFieldsBytes] = {};
        const uint32_t need = (flags & flagLarge) ? fileFieldsBytes : fileFieldsBytes - 8;
        // A header must hold its fixed fields: at least 32 bytes, or 40 with flagLarge.
        if (head < fileFieldsAt + need || rbRead(&rb, at + fileFieldsAt, need, f) != stOk) break;
        if (flags & flagLarge) high = uint64_t(getLE32(f + 21)) << 32;
        if (type == blockFile && (flags & directoryBits) != directoryBits) {
          // The name lies within the header, behind the fields.
          const uint32_t nameAt = fileFieldsAt + ((flags & flagLarge) ? 29u : 21u);
          const uint32_t room = head > nameAt ? head - nameAt : 0;
          // The stored name length is cut to what the header holds: with a header of 45 bytes and
          // the name at 32, a claimed 32767 becomes 13.
          const uint32_t n = std::min<uint32_t>(getLE16(f + 15), room);
          raw.assign(n, '\0');
          if (n && rbRead(&rb, at + nameAt, n, raw.data()) != stOk) break;
          if (const size_t nul = raw.find('\0'); nul != std::string::npos) raw.resize(nul);
          const std::string name = arcUtf8OrAnsi(raw);
          uint64_t unpacked = getLE32(f);
          if (flags & flagLarge) unpacked += uint64_t(getLE32(f + 25)) << 32;
          const rwTime time = cnvDosTime2RwTime(getLE16(f + 11), getLE16(f + 9));
          const size_t slash = name.rfind('\\');
          const std::string_view leaf =
              slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
          // A name that is empty or ends in a backslash has no leaf and adds no member.
          if (!leaf.empty()) {
            const uint32_t parent = arcParentFolder(
                &l, slash == std::string::npos ? std::string_view() : std::string_view(name).substr(0, slash), 0);
            uint32_t mac = 0, creator = 0;
            arcTypeOfName(leaf, &mac, &creator);
            // The one DOS time of the block serves as both the created and the modified time.
            arcAddMember(&l, {leaf, parent, unpacked, mac, creator, time, time});  // a failure is logged; go on
          }
        }
      }
      uint64_t next = 0;
      // A header size of 0 with a nonzero type still moves on by 7 bytes, so the loop cannot stand
      // still.
      if (head == 0) next = at + baseBytes;
      else if (!addChecked(at, head, data, high, &next)) break;
      // A next offset equal to the file size passes, and the following read ends the walk. A
      // member whose data runs past the end has already been added by now.
      if (next <= at || next > size) break;
      at = next;
    }
  }
  arcEnd(&l);
  rbClose(&rb);
  const uint32_t ms = pf::tickCount() - started;
  // Count and total are handed out only on stOk; with encrypted headers or RAR 5 they stay 0.
  if (result == stOk) {
    if (l.count) {
      *count = l.count;
      *total = l.total;
    }
    logMsgStr(logDetail, where, "RAR: scanned archive ", ftCode(".RAR"), l.count, ms, LOGSRC, __LINE__);
  } else {
    logMsgStr(logDetail, where, "RAR: couldn't scan archive ", ftCode(".RAR"), result, ms, LOGSRC, __LINE__);
  }
  return result;
}
