// catalogFile: the catalog texts and items of legacy catalog files.
#include <cstring>
#include <string>

#include "catalogfiles/catalogFile.h"
#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/memoryFiles.h"

namespace {

// Offsets and widths of the legacy header's texts and icons.
constexpr uint32_t kVolumeNameAt = 12, kVolumeNameMax = 63;
// The catalog name's field reaches to the creation date at 108.
constexpr uint32_t kCatalogNameAt = 76, kCatalogNameMax = 31;
constexpr uint32_t kCommentAt = 134, kCommentMax = 255;
constexpr uint32_t kIconFlagAt = 396, kIconAt = 397, kIconBytes = 256, kColourIconAt = 653, kColourIconBytes = 1024;
constexpr uint32_t kIconRecordBytes = 1 + kIconBytes + kColourIconBytes;
constexpr uint32_t kRecordNameAt = 8, kRecordNameMax = 31;
constexpr uint32_t kItemDataPerItem = 28;  // first room of the item data store per item
constexpr uint32_t kFolderBit = 0x80;

// The bytes of a length-prefixed Mac Roman text, as Windows-1252. A length of
// 0 or 128 and above counts as empty; no text reaches beyond its field.
std::string pascalText(const uint8_t* field, uint32_t max) {
  uint8_t n = field[0];
  if (n == 0 || n >= 128) return {};
  std::string s(reinterpret_cast<const char*>(field + 1), n < max ? n : max);
  cnvMacRomanTo1252(reinterpret_cast<uint8_t*>(s.data()), s.size());
  return s;
}

// Mac Roman bytes as UTF-8 text (by way of the ANSI code page, whose stand-ins
// the Mac Roman table keeps for the characters it lacks).
std::string macRomanToUtf8(const uint8_t* bytes, uint32_t n) {
  std::u16string wide(n, u'\0');
  for (uint32_t i = 0; i < n; ++i) wide[i] = strAnsiToWideChar(macRomanTo1252[bytes[i]]);
  return strViewToUtf8(wide);
}

statusCode appendText(FDA* f, uint32_t id, uint32_t type, const std::string& s) {
  statusCode st = memAFDae(f, id, type, static_cast<uint32_t>(s.size()), s.data());
  if (st != stOk) logErr(st, LOGSRC, __LINE__, id, type);
  return st;
}

uint32_t rawWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

statusCode lsLoadLegacyCatNames(pf::fileHandle fd, const CatHeader& header, FDA* out) {
  if (!out) return stFail;
  statusCode st = memInitFDA(out, 500, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  uint8_t b[lsLegacyHeaderSize];
  st = readFile(fd, 0, sizeof b, b, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  const uint32_t id = header.catalogId;
  const std::string volume = pascalText(b + kVolumeNameAt, kVolumeNameMax);
  const std::string name = pascalText(b + kCatalogNameAt, kCatalogNameMax);
  const std::string comment = pascalText(b + kCommentAt, kCommentMax);
  st = appendText(out, id, ceVolumeName, volume);
  if (st == stOk) st = appendText(out, id, ceName, name.empty() ? volume : name);
  if (st == stOk && !comment.empty()) st = appendText(out, id, ceComment, comment);
  if (st == stOk) {
    std::string icon(kIconRecordBytes, '\0');
    icon[0] = static_cast<char>(b[kIconFlagAt]);
    std::memcpy(icon.data() + 1, b + kIconAt, kIconBytes);
    if (b[kIconFlagAt] == 1) std::memcpy(icon.data() + 1 + kIconBytes, b + kColourIconAt, kColourIconBytes);
    st = appendText(out, id, ceVolumeIcon, icon);
  }
  return st;
}

statusCode lsLoadLegacyItems(uint32_t catId, CatHeader* header) {
  if (!header) return stFail;
  strBlock path = dbCatFilePath(catId);
  if (strLength(path) == 0) {
    memFreeDA(&path);
    logErr(stFileNotFound, LOGSRC, __LINE__, catId);
    return stFileNotFound;
  }
  pf::fileHandle fd = pf::noFile;
  statusCode st = feOpen(path, &fd, false, 0, false);
  if (st != stOk) {
    if (st != stFileNotFound && st != stAccessDenied) st = stFail;
    logMsgStr(logNormal, path, "lsLoadLegacyItems: catalog file could not be opened: ", lsTypeCatalog7, st, catId,
              LOGSRC, __LINE__);
    memFreeDA(&path);
    return st;
  }
  // The counts are those of the header in memory; the file may have changed
  // since, so they are held against its size once more.
  const uint64_t n = header->fileCount + header->folderCount;
  int64_t size = 0;
  feHandleSize(fd, &size);
  const uint64_t room = size > lsLegacyHeaderSize ? (static_cast<uint64_t>(size) - lsLegacyHeaderSize) / lsLegacyRecordSize : 0;
  DA records{};
  st = n > room ? statusCode{stFail} : memLoadDA(fd, lsLegacyHeaderSize, n, lsLegacyRecordSize, &records);
  feClose(fd);
  if (st != stOk) {
    logMsgStr(logNormal, path, "lsLoadLegacyItems: item records could not be read: ", lsTypeCatalog7,
              static_cast<int64_t>(n), static_cast<int64_t>(room), LOGSRC, __LINE__);
    memFreeDA(&path);
    return st;
  }

  DA items{};
  FDA data{};
  st = memInitDA(&items, sizeof(itemInfo), n, false);
  if (st == stOk) st = memInitFDA(&data, n * kItemDataPerItem, false);
  for (uint64_t r = 1; st == stOk && r < n; ++r) {
    const uint8_t* p = static_cast<const uint8_t*>(memAtDA(&records, r));
    const bool folder = p[0] & kFolderBit;
    itemInfo it{};
    it.itemId = static_cast<uint32_t>(r);
    it.parentId = getBE32(p + 4);
    it.size = folder ? getBE32(p + 48) : uint64_t(getBE32(p + 48)) * 1024;
    it.flags = folder ? 0x80000000u : 0;
    it.creator = rawWord(p + 52);
    it.typeCode = rawWord(p + 56);
    it.created = cnvMacTime2RwTime(rawWord(p + 40));
    it.modified = cnvMacTime2RwTime(rawWord(p + 44));
    st = memAppendDA(&items, &it);
    if (st != stOk) break;
    uint8_t len = p[kRecordNameAt];
    if (len == 0 || len >= 128) {
      logMsgStr(logNormal, path, "lsLoadLegacyItems: item record without name: ", lsTypeCatalog7,
                static_cast<int64_t>(r), len, LOGSRC, __LINE__);
      st = stFail;
      break;
    }
    if (len > kRecordNameMax) {
      // Longer than its field: the rest would be the record's dates.
      logMsg(logNormal, "lsLoadLegacyItems: item name longer than its field, cut", static_cast<int64_t>(r), len,
             LOGSRC, __LINE__);
      len = kRecordNameMax;
    }
    st = appendText(&data, it.itemId, 1, macRomanToUtf8(p + kRecordNameAt + 1, len));
  }
  memFreeDA(&records);
  if (st == stOk) st = memIndexFDA(&data, 0);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    memFreeDA(&items);
    memFreeFDA(&data);
    memFreeDA(&path);
    return st;
  }
  memFreeDA(&path);
  dbInstallCatData(header, items, data, blobIndex{});
  return stOk;
}
