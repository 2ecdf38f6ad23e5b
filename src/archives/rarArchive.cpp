// rarArchive: the kind test of RAR archives.
#include "archives/rarArchive.h"

#include <algorithm>
#include <cstring>

#include "core/byteOrder.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

constexpr uint8_t kRar5[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
constexpr uint8_t kRar4[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

}  // namespace

uint16_t rarKindOfBytes(const uint8_t* bytes, uint64_t length) {
  if (!bytes) return rarKindNone;
  if (length >= sizeof kRar5 && std::memcmp(bytes, kRar5, sizeof kRar5) == 0) return rarKind5;
  if (length >= sizeof kRar4 && std::memcmp(bytes, kRar4, sizeof kRar4) == 0) return rarKind4;
  return rarKindNone;
}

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
  const uint64_t n = st == stOk ? std::min<uint64_t>(uint64_t(std::max<int64_t>(size, 0)), rarKindWindow) : 0;
  if (st == stOk && n) st = readFile(h, 0, n, head, true);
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
