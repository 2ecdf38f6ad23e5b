// Module archives: the ZIP lister.
#include "archives/zipLister.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "archives/archiveMembers.h"
#include "core/byteOrder.h"
#include "core/log.h"
#include "platform/sysInfo.h"
#include "system/uiServices.h"

namespace {

// Signatures as getLE32 reads them: the 'P' that comes first in the file is the lowest byte, 0x50.
constexpr uint32_t sigEnd = 0x06054B50;         // PK 5 6
constexpr uint32_t sigLocator = 0x07064B50;     // PK 6 7
constexpr uint32_t sigEnd64 = 0x06064B50;       // PK 6 6
constexpr uint32_t sigCentral = 0x02014B50;     // PK 1 2
// The fixed parts of the records. Behind the 46 bytes of a central header come its name, extra
// field and comment, whose lengths it states.
constexpr uint32_t locatorBytes = 20, end64Bytes = 56, centralBytes = 46;
constexpr uint16_t flagUtf8Names = 0x0800;
// In a 32-bit field this value means that the real number stands in the ZIP64 data.
constexpr uint32_t full32 = 0xFFFFFFFFu;

// The signature as the log shows it: its first byte most significant.
uint32_t shownSignature(const uint8_t* p) { return getBE32(p); }

struct endRecord {
  uint64_t offset = 0;  // of the record
  uint16_t entries = 0;
  uint32_t directoryBytes = 0, directoryOffset = 0;
  uint16_t commentBytes = 0;
};

// The end record: searched back from the end of the file over the format's
// range. A comment that reaches exactly to the end decides; else the record
// nearest the end whose comment fits. False when there is none (or the
// tail cannot be read: *st says so).
bool findEndRecord(rbReader* rb, endRecord* out, statusCode* st) {
  *st = stOk;
  const uint64_t size = rb->fileSize;
  if (size < zipEndRecordBytes) return false;
  // The comment's length is a 16-bit field, so the record cannot begin further from the end than
  // this; a smaller file is read whole.
  const uint64_t span = std::min<uint64_t>(size, zipEndRecordBytes + zipMaxCommentBytes);
  std::vector<uint8_t> tail(span);
  *st = rbRead(rb, size - span, uint32_t(span), tail.data());
  if (*st != stOk) return false;
  int64_t fits = -1, exact = -1;
  // Begins at the last place where a whole record fits. The index is signed so that the loop can
  // end below 0.
  for (int64_t i = int64_t(span) - zipEndRecordBytes; i >= 0; --i) {
    const uint8_t* p = tail.data() + i;
    if (p[0] != 'P' || getLE32(p) != sigEnd) continue;
    const uint64_t end = uint64_t(i) + zipEndRecordBytes + getLE16(p + 20);
    // With a tail of 100 bytes, a record at 70 with a comment of 8 ends at 70 + 22 + 8 = 100 and
    // decides at once. With a comment of 5 it ends at 97: it is remembered, but the search goes on
    // for an exact one.
    if (end == span) {
      exact = i;
      break;
    }
    // The search runs backwards, so the first one kept is the nearest to the end. A comment that
    // would pass the end rules the place out.
    if (end < span && fits < 0) fits = i;
  }
  const int64_t at = exact >= 0 ? exact : fits;
  if (at < 0) return false;
  const uint8_t* p = tail.data() + at;
  // From an index in the tail back to an offset in the file.
  out->offset = size - span + uint64_t(at);
  out->entries = getLE16(p + 8);
  out->directoryBytes = getLE32(p + 12);
  out->directoryOffset = getLE32(p + 16);
  out->commentBytes = getLE16(p + 20);
  return true;
}

// The archive comment as the archive item's comment, with its flag.
statusCode storeComment(arcSink* sink, rbReader* rb, const endRecord& e, uint32_t archiveId) {
  std::string bytes(e.commentBytes, '\0');
  // The comment directly follows the fixed part of the end record.
  statusCode st = rbRead(rb, e.offset + zipEndRecordBytes, e.commentBytes, bytes.data());
  if (st != stOk) return st;
  return sink->setComment(archiveId, arcUtf8OrAnsi(bytes));
}

bool startsMacFolder(std::string_view name) {
  // The slash belongs to the pattern, so a file whose name merely begins with these letters does
  // not match.
  constexpr std::string_view mac = "__macosx/";
  if (name.size() < mac.size()) return false;
  // Letter case is ignored. The cast matters because tolower is undefined for negative char
  // values, which bytes above 0x7F may be.
  for (size_t i = 0; i < mac.size(); ++i)
    if (char(std::tolower(uint8_t(name[i]))) != mac[i]) return false;
  return true;
}

}  // namespace

statusCode zipReadZip64(rbReader* rb, uint64_t offset, uint32_t length, zipMemberFacts* facts) {
  const uint64_t end = offset + length;
  uint64_t at = offset;
  // The extra field is a row of blocks, each with a 2-byte id, a 2-byte length and its data. A
  // rest too short for a block's head is passed over.
  while (at + 4 <= end) {
    uint8_t head[4];
    if (rbRead(rb, at, 4, head) != stOk) return stFail;
    const uint16_t id = getLE16(head), bytes = getLE16(head + 2);
    // A block that claims more than is left ends the walk; the facts found before it stay.
    if (at + 4 + bytes > end) break;
    if (id == 0x0001 && bytes >= 8) {
      uint8_t v[8];
      if (rbRead(rb, at + 4, 8, v) != stOk) return stFail;
      // The uncompressed size comes first in a ZIP64 block, but only if the header's own field
      // holds the marker. That is not known here, so the caller puts a plain size back.
      facts->size = getLE64(v);
    } else if (id == 0x2705 && bytes == 12) {
      // Type and creator are the second and third group of four bytes, copied as they are stored,
      // with no swap. They replace what the caller derived from the name.
      uint8_t v[12];
      if (rbRead(rb, at + 4, 12, v) != stOk) return stFail;
      std::memcpy(&facts->type, v + 4, 4);
      std::memcpy(&facts->creator, v + 8, 4);
    }
    // The length does not count the 4 bytes of the head: a block with 8 bytes of data moves on by
    // 12.
    at += 4 + uint64_t(bytes);
  }
  return stOk;
}

statusCode zipScanArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count,
                          uint64_t* total) {
  *count = 0;
  *total = 0;
  rbReader rb{};
  statusCode st = arcOpenReader(&rb, file, zipWindowBytes);
  // Unlike the TAR lister, this one reports an archive that cannot be opened.
  if (st != stOk) return st;
  arcListing l;
  st = arcBegin(&l, sink, archiveId, arcFormatZip, '/');
  if (st != stOk) {
    rbClose(&rb);
    return st;
  }
  // Every way out after arcBegin goes through here, so the listing is ended and the reader closed
  // once. The outputs are set on success alone; after an error they stay 0.
  auto finish = [&](statusCode result) {
    arcEnd(&l);
    rbClose(&rb);
    if (result == stOk && l.count) {
      *count = l.count;
      *total = l.total;
    }
    return result;
  };

  endRecord e;
  // Without an end record st is stOk, and the file counts as an archive with no members; after a
  // failed read it holds the error.
  if (!findEndRecord(&rb, &e, &st)) return finish(st);
  // Done ahead of the test for an empty archive, so that such an archive keeps its comment too.
  if (e.commentBytes) {
    st = storeComment(sink, &rb, e, archiveId);
    if (st != stOk) return finish(st);
  }

  // An archive without members lists nothing.
  if (e.entries == 0 && e.directoryBytes == 0) return finish(stOk);

  // The directory: by the ZIP64 records, else ending where the end record begins.
  uint64_t entries = UINT64_MAX, at = 0;
  uint8_t loc[locatorBytes];
  // The ZIP64 locator, if there is one, lies directly in front of the end record. The first test
  // keeps the subtraction from wrapping.
  if (e.offset >= locatorBytes && rbRead(&rb, e.offset - locatorBytes, locatorBytes, loc) == stOk &&
      getLE32(loc) == sigLocator) {
    const uint64_t end64 = getLE64(loc + 8);
    uint8_t rec[end64Bytes];
    // The ZIP64 end record must lie wholly in front of the locator. The order of the tests
    // matters: the first one makes the subtraction in the second valid.
    if (end64 <= e.offset - locatorBytes && e.offset - locatorBytes - end64 >= end64Bytes &&
        rbRead(&rb, end64, end64Bytes, rec) == stOk && getLE32(rec) == sigEnd64) {
      // Each number comes from the ZIP64 record only where the old field holds its marker, 0xFFFF
      // or full32.
      entries = e.entries == 0xFFFF ? getLE64(rec + 24) : e.entries;
      at = e.directoryOffset == full32 ? getLE64(rec + 48) : e.directoryOffset;
      logMsg(logDetail, "ZIP64 information found. adapting to read ZIP64 correctly.", int64_t(at), int64_t(entries),
             LOGSRC, __LINE__);
    } else {
      // A locator without its record: the loop below does not run, and nothing is listed.
      entries = 0;
    }
  } else {
    if (e.directoryBytes > e.offset) {
      logFmt(logDetail, LOGSRC, __LINE__, "zip: centralHeader not found. corrupted ZIP file? %llu|%#010lx",
             (unsigned long long)e.offset, 0u);
      return finish(stInvalid);
    }
    // Counted back from the end record, not taken from directoryOffset, so data put in front of
    // the archive does no harm: with the record at 1000 and a directory of 300 bytes, reading
    // starts at 700. The entry count stays UINT64_MAX here, so the loop runs until a signature
    // other than a central header's, and a 16-bit count sets no limit.
    at = e.offset - e.directoryBytes;
  }

  const uint32_t started = pf::tickCount();
  const bool skipMac = sink->ignoreInvisible() || sink->packagesAsFiles();
  uint64_t index = 0, skipped = 0;
  statusCode result = stOk;
  std::string raw;
  for (; index < entries; ++index) {
    // The signature first: the end record behind the directory is shorter than a header.
    uint8_t h[centralBytes];
    statusCode rd = rbRead(&rb, at, 4, h);
    if (rd == stOk && getLE32(h) == sigCentral) {
      rd = rbRead(&rb, at + 4, centralBytes - 4, h + 4);
    } else if (rd == stOk) {
      const uint32_t sig = getLE32(h);
      // At the first record this means that the directory is not where it was computed. Later on,
      // with members listed, another signature is the normal end of the directory, and the result
      // stays stOk.
      if (index == 0) {
        logFmt(logDetail, LOGSRC, __LINE__, "zip: centralHeader not found. corrupted ZIP file? %llu|%#010lx",
               (unsigned long long)at, shownSignature(h));
        result = stInvalid;
      } else if (l.count || sig == sigEnd64) {
        logFmt(logDetail, LOGSRC, __LINE__, "zip: unexpected endOfCentralDir... aborting. %llu|%#010lx",
               (unsigned long long)at, shownSignature(h));
      } else {
        logFmt(logDetail, LOGSRC, __LINE__, "zip: illegal centralDir. potential deadlock! %llu/%llu/%llu|%#010lx)",
               (unsigned long long)at, (unsigned long long)entries, (unsigned long long)index, shownSignature(h));
        result = stInvalid;
      }
      break;
    }
    // After a failed read the bytes of h are not set, so the lengths become 0 and the failure is
    // handled below.
    const uint16_t flags = rd == stOk ? getLE16(h + 8) : 0;
    const uint16_t n = rd == stOk ? getLE16(h + 28) : 0, m = rd == stOk ? getLE16(h + 30) : 0,
                   k = rd == stOk ? getLE16(h + 32) : 0;
    const uint64_t next = at + centralBytes + n + m + k;
    if (rd == stOk && next > rb.fileSize) rd = stFail;  // the record runs past the file
    raw.assign(n, '\0');
    if (rd == stOk && n) rd = rbRead(&rb, at + centralBytes, n, raw.data());
    if (rd != stOk) {
      // A cut directory counts as complete when it ends at the end record.
      result = l.count && at >= e.offset ? statusCode(stOk) : rd;
      break;
    }
    // What follows a NUL in the name is dropped, before the conversion and the tests for slashes.
    if (const size_t nul = raw.find('\0'); nul != std::string::npos) raw.resize(nul);
    const std::string name = (flags & flagUtf8Names) ? raw : arcUtf8From1252(raw);

    const uint16_t dosTime = getLE16(h + 12), dosDate = getLE16(h + 14);
    zipMemberFacts facts{getLE32(h + 24), 0, 0};
    // A first guess from the name, which a type and creator in the extra field may replace.
    arcTypeOfName(name, &facts.type, &facts.creator);
    // The extra field is read even if the size is plain, for the type and creator. A size given by
    // the marker starts at 0, which remains if no ZIP64 block supplies it; a plain size is
    // restored afterwards.
    if (m > 0 || facts.size == full32) {
      const uint64_t declared = facts.size;
      facts.size = declared == full32 ? 0 : declared;
      zipReadZip64(&rb, at + centralBytes + n, m, &facts);
      if (declared != full32) facts.size = declared;
    }
    // Moved on before the tests below, whose "continue" would otherwise read the same header
    // again.
    at = next;

    if (name.empty()) continue;
    if (skipMac && startsMacFolder(name)) {
      ++skipped;
      continue;
    }
    const rwTime modified = cnvDosTime2RwTime(dosDate, dosTime);
    // A trailing slash marks a folder entry. It goes to the sink without the slash and with its
    // own time, and not through arcAddMember.
    if (name.back() == '/') {
      uint32_t folder = 0;
      sink->folderForPath(std::string_view(name).substr(0, name.size() - 1), &folder, arcFormatZip, modified);
      continue;
    }
    // "a/b.txt" splits into the parent "a" and the name "b.txt"; without a slash the parent path
    // is empty.
    const size_t slash = name.rfind('/');
    const std::string_view parentPath = slash == std::string::npos ? std::string_view() : std::string_view(name).substr(0, slash);
    const uint32_t parent = arcParentFolder(&l, parentPath, modified);
    if (parent == arcNoFolder) uiUp().beep(uiSoundInformation);
    const arcMember member{slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1),
                           parent, facts.size, facts.type, facts.creator, 0, modified};
    if (member.name.empty()) continue;
    result = arcAddMember(&l, member);
    // A failed store ends the scan, and finish then leaves count and total at 0.
    if (result != stOk) break;
  }
  // The index counts the directory records passed, folders and skipped ones included, so it may
  // exceed the count of members.
  logMsg(logDetail, "ZIP: archive processed - items/ms ", int64_t(index), int64_t(pf::tickCount() - started), LOGSRC,
         __LINE__);
  if (skipped)
    logFmt(logDetail, LOGSRC, __LINE__, "ZIP: %lu items ignored/skipped - hidden/macBundle", (unsigned long)skipped);
  return finish(result);
}
