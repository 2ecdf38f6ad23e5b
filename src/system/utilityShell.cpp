// Data protection of stored secrets and the registration of the program as
// the desktop's handler of its URL schemes and document types.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/xdgFolders.h"
#include "platform/thisProcess.h"
#include "platform/protect.h"
#include "platform/sysError.h"
#include "system/debug.h"
#include "system/utilityShell.h"

namespace {

// Bound to every protected value as associated data, so that a blob made for
// this purpose opens only here. It is no secret: the secret is the key.
// The Windows-1252 text (0xE4 is 'ä'), without its terminator.
const char kEntropy[] = "wemtulorkaspfeydrix\xE4lobgemcstuvin\xE4kelpuz#6150392km";
static_assert(sizeof kEntropy - 1 == 50, "the associated data is 50 bytes");

DA blockOf(const std::vector<uint8_t>& bytes) {
  DA d{};
  d.elementSize = 1;
  d.cacheKey = daNoKey;
  d.cacheIndex = -1;
  if (bytes.empty()) return d;
  d.data = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (!d.data) return d;
  std::memcpy(d.data, bytes.data(), bytes.size());
  d.count = d.capacity = bytes.size();
  return d;
}

const char* const kSchemes[] = {"orvisto", "kestrune", "holmvane", "brontal"};

struct docType {
  const char* mimeType;
  const char* description;
  const char* glob;
};
const docType kDocTypes[] = {
    {"application/x-holmvane-catalog", "Holmvane Catalog File", "*.hlv"},
    {"application/x-holmvane-smart-folder", "Holmvane Smart Folder", "*.query"},
    {"application/x-holmvane-album", "Holmvane Album", "*.album"},
    {"application/x-orvisto-catalog", "Orvisto Extended Catalog File", "*.orvisto7"},
    {"application/x-kestrune-catalog", "Kestrune Extended Catalog File", "*.kestrune7"},
};

}  // namespace

DA uProtect(const void* data, uint32_t length) {
  std::vector<uint8_t> blob;
  if (!pf::protectData(pf::protectKeyPath(), data, length, kEntropy, sizeof kEntropy - 1, &blob)) {
    logErr(pf::lastError(), LOGSRC, __LINE__);
    return blockOf({});
  }
  return blockOf(blob);
}

DA uUnprotect(const void* data, uint32_t length) {
  std::vector<uint8_t> plain;
  pf::unprotectData(pf::protectKeyPath(), data, length, kEntropy, sizeof kEntropy - 1, &plain);
  DA d = blockOf(plain);
  if (!plain.empty()) std::memset(plain.data(), 0, plain.size());
  return d;
}

void uFreeProtected(DA* block) {
  if (!block) return;
  std::free(block->data);
  block->data = nullptr;
  block->count = block->capacity = 0;
}

void uRegisterUrlSchemes() {
  const std::string program = pf::programFilePath();
  if (program.empty()) return;
  pf::desktopEntry e;
  e.name = "Orvisto";
  e.comment = "URL:Holmvane Protocol Handler";
  e.exec = {program, "/cmd"};
  e.fieldCode = "%u";
  for (const char* s : kSchemes) e.mimeTypes.push_back(std::string("x-scheme-handler/") + s);
  pf::desktopInstall({{"orvisto-url.desktop", e}}, {}, {});
}

void uRegisterFileTypes() {
  const std::string program = pf::programFilePath();
  if (program.empty()) return;
  pf::desktopEntry e;
  e.name = "Orvisto";
  e.exec = {program, "/files"};
  e.fieldCode = "%f";
  std::vector<pf::mimeTypeDef> types;
  for (const docType& t : kDocTypes) {
    e.mimeTypes.push_back(t.mimeType);
    types.push_back({t.mimeType, t.description, t.glob});
  }
  pf::desktopInstall({{"orvisto.desktop", e}}, "orvisto.xml", types);
}
