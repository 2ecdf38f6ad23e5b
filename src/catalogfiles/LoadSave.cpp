// LoadSave: opening catalog files by catalog id and reading their headers.
#include "catalogfiles/LoadSave.h"

#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

constexpr uint8_t kMagic64[8] = {'2', 'Y', 'E', 'L', 'S', 'N', 'A', 'T'};

std::string utf8(const strBlock& s) { return strViewToUtf8(strView(s)); }

// A date of the header as the log lines show it (the catalog's dates are local times).
std::string dateText(uint32_t t, uint32_t code) {
  strBlock s = strFromRwTime(t, code, false);
  std::string r = utf8(s);
  memFreeDA(&s);
  return r;
}

void replaceFirst(std::string& s, const char* what, const std::string& by) {
  size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, std::strlen(what), by);
}

statusCode openCatalog(uint32_t catId, pf::fileHandle* out, bool write) {
  if (!out) return stFail;
  *out = pf::noFile;
  strBlock path = lsCatalogFilePath(catId);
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

// The fields of the 32-bit header, little-endian (kind 2) or big-endian (kind 3).
void fill32(CatHeader& c, const uint8_t* b, bool be) {
  auto u32 = [&](int o) { return get32(b + o, be); };
  c.format = be ? catFormat32BE : catFormat32;
  c.fileCount = u32(8);
  c.folderCount = u32(12);
  c.capacity = get64(b + 16, be);
  c.freeBytes = get64(b + 24, be);
  c.itemCount = u32(32);
  c.volumeCreated = u32(36);
  c.volumeModified = u32(40);
  c.created = u32(44);
  c.modified = u32(48);
  c.mediumKind = u32(52);
  c.fileSystem = u32(56);
  c.headerSize = u32(64);
  c.ceSize = u32(68);
  c.itemInfoSize = u32(72);
  c.inSize = u32(76);
  c.blobZoneSize = u32(80);
  c.flags = u32(100);
  c.createdBy = u32(104);
  c.modifiedBy = u32(108);
  c.catOptions = u32(112);
  c.fileWord2 = u32(116);
  c.formatRevision = u32(120);
  c.fileWord3 = u32(124);
}

// The fields of the 64-bit header (kind 4, little-endian).
void fill64(CatHeader& c, const uint8_t* b) {
  c.format = catFormat64;
  // A 64-bit field; a revision beyond 32 bits is newer than any.
  uint64_t revision = getLE64(b + 8);
  c.formatRevision = revision > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(revision);
  c.fileCount = getLE64(b + 16);
  c.folderCount = getLE64(b + 24);
  c.capacity = getLE64(b + 32);
  c.freeBytes = getLE64(b + 40);
  c.mediumKind = getLE32(b + 48);
  c.fileSystem = getLE32(b + 52);
  c.itemCount = getLE64(b + 56);
  c.volumeCreated = getLE32(b + 64);
  c.volumeModified = getLE32(b + 68);
  c.created = getLE32(b + 72);
  c.modified = getLE32(b + 76);
  c.headerSize = getLE32(b + 84);
  c.ceSize = getLE32(b + 88);
  c.itemInfoSize = getLE32(b + 92);
  c.inSize = getLE64(b + 96);
  c.blobZoneSize = getLE64(b + 104);
  c.flags = getLE32(b + 128) | catFlagUtf8Texts;
  c.createdBy = getLE32(b + 132);
  c.modifiedBy = getLE32(b + 136);
  c.catOptions = getLE32(b + 140);
  c.fileWord2 = getLE32(b + 144);
  c.fileWord3 = getLE32(b + 148);
  c.updated = getLE32(b + 152);
  c.updatedBy = getLE32(b + 156);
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

// header + extras + items x item size + item data + BLOB zone; false on overflow.
bool expectedSize(const CatHeader& c, uint64_t* out) {
  uint64_t table, sum;
  return !__builtin_mul_overflow(c.itemCount, uint64_t(c.itemInfoSize), &table) &&
         !__builtin_add_overflow(uint64_t(c.headerSize) + c.ceSize, table, &sum) &&
         !__builtin_add_overflow(sum, c.inSize, &sum) && !__builtin_add_overflow(sum, c.blobZoneSize, out);
}

// Step 6 of the reader: the file's size against the header's.
void checkSize(CatHeader& c, uint64_t actual, bool quiet, const strBlock* path) {
  uint64_t expected = 0;
  const bool known = expectedSize(c, &expected);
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
      replaceFirst(line, "@@", dateText(c.created, 2899));
      replaceFirst(line, "@@", dateText(c.modified, 2899));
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
  if (c.format != catFormat64) return;
  uint64_t before = 0;
  if (__builtin_mul_overflow(c.itemCount, uint64_t(c.itemInfoSize), &before) ||
      __builtin_add_overflow(before, uint64_t(c.headerSize) + c.ceSize, &before) ||
      __builtin_add_overflow(before, c.inSize, &before) || before > actual)
    return;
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
  line += dateText(cnvWinFileTime2RwTime(feGetFileTime(fd, none, feTimeModification), true), cnvDateShortTime);
  if (hint64) line += ", probably disallowed 64bitCat.";
  uint64_t records = uint64_t(getBE32(legacy + 1704)) + getBE32(legacy + 1708);
  logMsg(logDetail, line.c_str(), static_cast<int64_t>(lsLegacyHeaderSize + lsLegacyRecordSize * records),
         static_cast<int64_t>(size), LOGSRC, __LINE__);
}

}  // namespace

strBlock lsCatalogFilePath(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return strBlock{};
  if (h->viaShortcut) return dbCatText(catId, ceShortcutTarget);
  strBlock name = dbCatText(catId, ceFileName);
  if (strLength(name) == 0) return name;
  strBlock path = optGetString(RootCatFolder, false);
  if (strLength(path) && strView(path).back() != u'/') strAppendView(&path, u"/");
  strAppend(&path, name, true);
  return path;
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
  auto magic = [&](int at, const char* m) { return std::memcmp(b + at, m, 4) == 0; };
  if (hint64 && getLE32(b + 80) == lsGuard) {
    fill64(c, b);
  } else if (getLE32(b + 60) == lsGuard && (magic(0, "LSNT") || magic(0, "TNSL")) &&
             (magic(4, "PVXO") || magic(4, "VPOX"))) {
    // The 144 bytes of the 32-bit header are already read.
    fill32(c, b, magic(4, "VPOX"));
    uint64_t expected = 0;
    if (small32 && (!expectedSize(c, &expected) || expected != actual)) return stFail;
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
  uint64_t offset = 0;
  if (!__builtin_mul_overflow(c.itemCount, uint64_t(c.itemInfoSize), &offset) &&
      !__builtin_add_overflow(offset, uint64_t(c.headerSize), &offset) &&
      !__builtin_add_overflow(offset, c.inSize, &offset))
    c.blobZoneOffset = offset;
  c.fileAccess = c.formatRevision > 2 ? uint16_t{catAccessNewer}
                 : writable                ? uint16_t{catAccessWritable}
                                           : uint16_t{catAccessReadOnly};
  c.catFileSize = actual;
  *out = c;
  return stOk;
}
