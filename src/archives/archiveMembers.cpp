// Module archives: adding an archive's members to the scan's catalog.
#include "archives/archiveMembers.h"

#include "core/log.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "platform/utf8.h"
#include "scan/scan.h"
#include "system/fileTypeEngine.h"

namespace {

void appendUtf8(std::string* out, char16_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

itemInfo* rowOf(DA* table, uint32_t id) {
  int64_t row = -1;
  if (memFindDA(table, id, &row) != stOk || row < 0) return nullptr;
  return reinterpret_cast<itemInfo*>(table->data) + row;
}

}  // namespace

statusCode arcOpenReader(rbReader* rb, pf::fileHandle file, uint32_t windowBytes) {
  const statusCode st = rbOpen(rb, file, windowBytes);
  if (st == stOk) return st;
  if (rb->handle == 0 || rb->handle == pf::noFile) pf::closeFile(file);  // not taken by the reader
  else rbClose(rb);
  return st;
}

statusCode arcBegin(arcListing* l, ScanRecord* r, uint32_t archiveId, uint32_t format, char separator) {
  l->r = r;
  l->archiveId = archiveId;
  l->format = format;
  l->count = 0;
  l->total = 0;
  return fcInit(&l->folders, archiveId, separator);
}

void arcEnd(arcListing* l) { fcFree(&l->folders); }

uint32_t arcParentFolder(arcListing* l, std::string_view parentPath, rwTime modified) {
  if (parentPath.empty()) return l->archiveId;
  uint32_t id = l->archiveId;
  if (fcFolderForPath(l->r, &l->folders, parentPath, &id, l->format, modified) != stOk) return l->archiveId;
  return id;
}

statusCode arcAddMember(arcListing* l, const arcMember& m) {
  ScanRecord* r = l->r;
  scanOwned& own = *r->own;
  const uint32_t id = r->itemCount + 1;
  statusCode st = memAFDae(&own.itemData, id, ieName, uint32_t(m.name.size()), m.name.data());
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, id);
    return st;
  }
  itemInfo item{};
  item.itemId = id;
  item.parentId = m.parentId;
  item.size = m.size;
  item.flags = arcMemberFlag | l->format;
  item.typeCode = m.type;
  item.creator = m.creator;
  item.created = m.created;
  item.modified = m.modified;
  st = memAppendDA(&own.itemTable, &item);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, id, r->itemCount);
    memDeleteFDA(&own.itemData, id, ieName);
    return st;
  }
  r->itemCount = id;
  ++l->count;
  l->total += m.size;

  // The folder counts its new child; the folders up to the archive item its size.
  uint32_t at = m.parentId;
  bool direct = true;
  while (at != l->archiveId) {
    itemInfo* folder = rowOf(&own.itemTable, at);
    if (!folder) break;
    if (direct) ++folder->typeCode;
    direct = false;
    folder->size += m.size;
    if (folder->parentId == at) break;
    at = folder->parentId;
  }
  return stOk;
}

void arcTypeOfName(std::string_view name, uint32_t* type, uint32_t* creator) {
  *type = *creator = 0;
  uint32_t code = 0;
  ftTypeCodeOfName(name.data(), &code, int64_t(name.size()));
  if (code) ftMacTypeOfExt(code, type, creator);
}

std::string arcUtf8From1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char ch : bytes) {
    const auto b = uint8_t(ch);
    if (b < 0x80) out.push_back(ch);
    else appendUtf8(&out, strAnsiToWideChar(b));
  }
  return out;
}

std::string arcUtf8OrAnsi(std::string_view bytes) {
  return pf::utf8Valid(bytes) ? std::string(bytes) : arcUtf8From1252(bytes);
}
