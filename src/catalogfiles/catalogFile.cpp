// catalogFile: opening catalog files by catalog id and reading their headers.
#include "catalogfiles/catalogFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "database/dbCatFile.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "database/dbCodes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

constexpr uint8_t kMagic64[8] = {'2', 'Y', 'E', 'L', 'S', 'N', 'A', 'T'};

std::string utf8(const strBlock& s) { return strViewToUtf8(strView(s)); }

// A date of the header as the log lines show it (the catalog's dates are local times).
void replaceFirst(std::string& s, const char* what, const std::string& by) {
  size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, std::strlen(what), by);
}

statusCode openCatalog(uint32_t catId, pf::fileHandle* out, bool write) {
  if (!out) return stFail;
  *out = pf::noFile;
  strBlock path = dbCatFilePath(catId);
  if (strLength(path) == 0) {
    memFreeDA(&path);
    return stFail;
  }
  statusCode st = feOpen(path, out, write, 0, false);
  if (st != stOk)
    logMsgStr(logDetail, path, "catalog file could not be opened: ", lsTypeCatalog7, st, catId, LOGSRC, __LINE__);
  memFreeDA(&path);
  return st;
}

// The numbers of the legacy header (kind 1); its texts are read by lsLoadLegacyCatNames.
void fillLegacy(CatHeader& c, const uint8_t* b) {
  auto mac = [&](int o) {
    uint32_t raw;
    std::memcpy(&raw, b + o, 4);
    return cnvMacTime2RwTime(raw);
  };
  c.format = catFormatOldest;
  c.capacity = uint64_t(getBE32(b + 112)) * 1024;
  c.freeBytes = uint64_t(getBE32(b + 116)) * 1024;
  c.created = mac(108);
  c.volumeCreated = mac(120);
  c.volumeModified = mac(124);
  c.fileSystem = getBE16(b + 132);
  c.fileCount = getBE32(b + 1704);
  c.folderCount = getBE32(b + 1708);
  // Records 1 to n - 1 are items; a file without records has none.
  uint64_t n = c.fileCount + c.folderCount;
  c.itemCount = n ? n - 1 : 0;
  c.createdBy = lsLegacyStamp;
  c.modifiedBy = lsLegacyStamp;
}

// Step 6 of the reader: the file's size against the header's.
void checkSize(CatHeader& c, uint64_t actual, bool quiet, const strBlock* path) {
  catBlocks blocks{};
  const bool known = dbCatBlocks(c, &blocks);
  const uint64_t expected = known ? blocks.end : 0;
  if (known && expected == actual) {
    c.fileShort = 0;
    return;
  }
  if (!quiet) {
    if (logLevelWritten(logNormal)) {
      std::string line = "damaged catalog; (ID:" + std::to_string(c.catalogId) + ") modBy:";
      char stamp[16];
      std::snprintf(stamp, sizeof stamp, "%#010x", c.modifiedBy);
      line += stamp;
      line += " cr:@@ mod:@@";
      replaceFirst(line, "@@", strRwTimeUtf8(c.created, cnvDateDigitsDmyhm));
      replaceFirst(line, "@@", strRwTimeUtf8(c.modified, cnvDateDigitsDmyhm));
      if (c.format == catFormat64) line += " (xcf)";
      logMsg(logNormal, line.c_str(), static_cast<int64_t>(actual), static_cast<int64_t>(expected), LOGSRC, __LINE__);
    }
    if (optGetBool(prfShowDebugMenu))
      logFmt(logDetail, LOGSRC, __LINE__, "ls: lch - corrupt catalog; (ID:%lu) modBy:%#010lx nitems:%llu %llu/%llu/%lu",
             c.catalogId, c.modifiedBy, c.itemCount, c.inSize, c.blobZoneSize, c.ceSize);
  }
  if (!known || actual < expected) {
    // Sizes that overflow cannot be trusted any more than a short file.
    if (!quiet)
      logFmt(logNormal, LOGSRC, __LINE__, "ls: lch catFileSizeMismatch detected; (ID:%lu) size:%llu expected:%llu",
             c.catalogId, actual, expected);
    c.fileShort = 1;
    if (known && expected - actual < c.ceSize) c.ceSize -= static_cast<uint32_t>(expected - actual);
    return;
  }
  // Longer than expected. A 64-bit catalog whose BLOB zone outgrew 4 GiB may
  // carry its size cut to 32 bits: what lies between the item data and the
  // extras is then the zone.
  const uint64_t before = blocks.blobs + c.ceSize;  // no overflow: below blocks.end
  if (c.format != catFormat64 || before > actual) return;
  uint64_t R = actual - before;
  if (R > UINT32_MAX && (R & UINT32_MAX) == c.blobZoneSize) {
    if (!quiet) {
      if (path && strLength(*path))
        logMsgStr(logNormal, *path, "ls: lch attempting to correct BZsize to salvage catalog...", lsTypeCatalog7,
                  static_cast<int64_t>(c.blobZoneSize), static_cast<int64_t>(R), LOGSRC, __LINE__);
      else
        logMsg(logNormal, "ls: lch attempting to correct BZsize to salvage catalog...",
               static_cast<int64_t>(c.blobZoneSize), static_cast<int64_t>(R), LOGSRC, __LINE__);
    }
    c.blobZoneSize = R;
  }
}

// Step 5: the line of a file of no known kind.
void logUnknown(pf::fileHandle fd, const uint8_t* legacy, uint64_t size, bool hint64, const strBlock* path) {
  if (logLine::loggingLevel() < logDetail) return;
  std::string line = "ls lch: loadCatHeader failed. ";
  if (path && strLength(*path)) line += utf8(*path) + ", ";
  strBlock sizeText = strFromSize(size, 4);
  line += utf8(sizeText);
  memFreeDA(&sizeText);
  line += " file, last modified ";
  strBlock none{};
  line += strRwTimeUtf8(cnvWinFileTime2RwTime(feGetFileTime(fd, none, feTimeModification), true), cnvDateShortTime);
  if (hint64) line += ", probably disallowed 64bitCat.";
  uint64_t records = uint64_t(getBE32(legacy + 1704)) + getBE32(legacy + 1708);
  logMsg(logDetail, line.c_str(), static_cast<int64_t>(lsLegacyHeaderSize + lsLegacyRecordSize * records),
         static_cast<int64_t>(size), LOGSRC, __LINE__);
}

}  // namespace

const char* lsCatalogDamage(pf::fileHandle fd, std::u16string_view name, statusCode st, bool textsFailed) {
  strBlock n16 = strFromView(name);
  const bool catalogName = strEndsWithWide(n16, u".hlv") || strEndsWithWide(n16, u".orvisto7") ||
                           strEndsWithWide(n16, u".kestrune7");
  memFreeDA(&n16);
  int64_t size = 0;
  if (feHandleSize(fd, &size) != stOk) size = 0;
  uint8_t b[lsHeader64Size] = {};
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), lsHeader64Size);
  const bool read = n && readFile(fd, 0, static_cast<uint32_t>(n), b, true) == stOk;
  const bool magic = read && (dbCatFileForm(b, n) != catFormatNew || (n >= 8 && std::memcmp(b, kMagic64, 8) == 0));
  if (!magic && !catalogName) return nullptr;
  if (size == 0) return "the file is empty";
  if (!magic) return static_cast<uint64_t>(size) < lsHeader32Size ? "the file is shorter than a header"
                                                                  : "its header is not that of a catalog";
  if (st == stCatUnknown64) return "its header is of no known kind";
  const bool form64 = dbCatFileForm(b, n) == catFormat64 || std::memcmp(b, kMagic64, 8) == 0;
  if (n < (form64 ? lsHeader64Size : lsHeader32Size)) return "the file is shorter than its header";
  CatHeader c = lsEmptyHeader();
  catBlocks blocks{};
  if (dbParseHeaderBlock(b, n, &c) != stOk) return "its header is damaged";
  if (!dbCatBlocks(c, &blocks)) return "its header's sizes are impossible";
  if (blocks.end > static_cast<uint64_t>(size)) return "the file is shorter than its header says";
  if (textsFailed) return "its catalog texts are damaged";
  if (blocks.end != static_cast<uint64_t>(size)) return "the file's size does not match its header";
  return "its header is damaged";
}

statusCode lsOpenCatalogRead(uint32_t catId, pf::fileHandle* out) { return openCatalog(catId, out, false); }
statusCode lsOpenCatalogWrite(uint32_t catId, pf::fileHandle* out) { return openCatalog(catId, out, true); }

CatHeader lsEmptyHeader() {
  CatHeader c{};
  memInitDA(&c.itemTable, 0, 0, false);
  memInitFDA(&c.itemData, 0, false);
  c.onlineState = -1;
  c.onlineTick = 0xFFFFFFFFu;
  return c;
}

statusCode loadCatHeader(pf::fileHandle fd, bool writable, CatHeader* out, bool quiet, const strBlock* path) {
  if (!out) return stFail;
  uint8_t b[lsLegacyHeaderSize];
  int64_t fileSize = 0;
  const uint64_t actual = feHandleSize(fd, &fileSize) == stOk ? static_cast<uint64_t>(fileSize) : 0;
  // The 200 bytes of the longest header. A 32-bit catalog with few texts can
  // be shorter: such a file counts when it is exactly as long as its header says.
  const bool small32 = actual >= lsHeader32Size && actual < lsHeader64Size;
  if (readFile(fd, 0, small32 ? lsHeader32Size : lsHeader64Size, b, quiet) != stOk) return stFail;
  CatHeader c = lsEmptyHeader();
  c.catalogId = dbLastCatalogId() + 1;

  const bool hint64 = !small32 && std::memcmp(b, kMagic64, 8) == 0;
  const uint32_t form = dbCatFileForm(b, small32 ? lsHeader32Size : lsHeader64Size);
  if (form != catFormatNew && !(small32 && form == catFormat64)) {
    dbParseHeaderBlock(b, small32 ? lsHeader32Size : lsHeader64Size, &c);
    catBlocks blocks{};
    if (small32 && (!dbCatBlocks(c, &blocks) || blocks.end != actual)) return stFail;
  } else if (small32) {
    return stFail;
  } else {
    if (readFile(fd, 0, lsLegacyHeaderSize, b, quiet) != stOk) return stFail;
    const uint64_t records = uint64_t(getBE32(b + 1704)) + getBE32(b + 1708);
    // 2,252 + 60 x records cannot overflow 64 bits from two 32-bit counts.
    if (getBE32(b) == 1 && actual == lsLegacyHeaderSize + lsLegacyRecordSize * (records + 1)) {
      fillLegacy(c, b);
      c.catFileSize = actual;
      c.fileAccess = writable ? 0 : 1;
      *out = c;
      return stOk;
    }
    if (!quiet) logUnknown(fd, b, actual, hint64, path);
    return hint64 ? statusCode{stCatUnknown64} : statusCode{stFail};
  }

  checkSize(c, actual, quiet, path);
  // Two versions kept the BLOB zone's size at offset 84 of the 32-bit
  // header. In the 64-bit header that word is the header size: never taken.
  if (c.format != catFormat64 && (c.createdBy == lsOldBlobStamp1 || c.createdBy == lsOldBlobStamp2) &&
      c.blobZoneSize == 0) {
    uint32_t old = get32(b + 84, c.format == catFormat32BE);
    if (old) c.blobZoneSize = old;
  }
  catBlocks blocks{};
  if (dbCatBlocks(c, &blocks)) c.blobZoneOffset = blocks.blobs;
  c.fileAccess = c.formatRevision > 2 ? uint16_t{catAccessNewer}
                 : writable                ? uint16_t{catAccessWritable}
                                           : uint16_t{catAccessReadOnly};
  c.catFileSize = actual;
  *out = c;
  return stOk;
}
