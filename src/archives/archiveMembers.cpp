// Module archives: handing an archive's members to the catalog being built.
#include "archives/archiveMembers.h"

#include "core/stringEngine.h"
#include "platform/utf8.h"
#include "system/fileTypeEngine.h"

statusCode arcOpenReader(rbReader* rb, pf::fileHandle file, uint32_t windowBytes) {
  const statusCode st = rbOpen(rb, file, windowBytes);
  if (st == stOk) return st;
  // The handle field tells who owns the file after a failure: 0 is what a zeroed rbReader still
  // holds when nothing was stored in it. Just one of the two closes runs.
  if (rb->handle == 0 || rb->handle == pf::noFile) pf::closeFile(file);  // not taken by the reader
  else rbClose(rb);
  return st;
}

statusCode arcBegin(arcListing* l, arcSink* sink, uint32_t archiveId, uint32_t format, char separator) {
  l->sink = sink;
  l->archiveId = archiveId;
  l->format = format;
  l->count = 0;
  l->total = 0;
  return sink->beginFolders(archiveId, separator);
}

void arcEnd(arcListing* l) { l->sink->endFolders(); }

uint32_t arcParentFolder(arcListing* l, std::string_view parentPath, rwTime modified) {
  if (parentPath.empty()) return l->archiveId;
  uint32_t id = l->archiveId;
  // Returns the archive's id rather than id, which a failed call may have changed. The member is
  // then listed directly below the archive instead of being lost.
  if (l->sink->folderForPath(parentPath, &id, l->format, modified) != stOk) return l->archiveId;
  return id;
}

statusCode arcAddMember(arcListing* l, const arcMember& m) {
  const statusCode st = l->sink->addMember(l->archiveId, l->format, m);
  if (st != stOk) return st;
  // Counted only once the sink has stored the member: if the third of three fails, count stays 2
  // and total holds two sizes.
  ++l->count;
  l->total += m.size;
  return stOk;
}

void arcTypeOfName(std::string_view name, uint32_t* type, uint32_t* creator) {
  *type = *creator = 0;
  uint32_t code = 0;
  ftTypeCodeOfName(name.data(), &code, int64_t(name.size()));
  if (code) ftMacTypeOfExt(code, type, creator);
}

std::string arcUtf8From1252(std::string_view bytes) {
  // Each Windows-1252 byte becomes one UTF-16 unit, so the byte count sizes the buffer: 0xE9
  // becomes U+00E9, then C3 A9.
  std::u16string wide(bytes.size(), u'\0');
  strWidenAnsi(bytes.data(), bytes.size(), wide.data());
  return strViewToUtf8(wide);
}

std::string arcUtf8OrAnsi(std::string_view bytes) {
  return pf::utf8Valid(bytes) ? std::string(bytes) : arcUtf8From1252(bytes);
}
