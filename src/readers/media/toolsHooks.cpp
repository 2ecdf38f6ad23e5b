// The readers' hooks into the outside media tools, with their defaults.
#include "readers/media/toolsHooks.h"

#include <cstring>

#include "core/serviceTable.h"

namespace {

// Fallback answers for the tool hooks, held in one replaceable table that the readers reach
// through miTools.
void defExiftoolThumbnail(DA* out, const strBlock&, uint16_t, imgSizeReport*, int32_t, strBlock*, bool) {
  // Overwrites the block without freeing it, so it must own no memory on entry.
  if (out) std::memset(out, 0, sizeof *out);
}

statusCode defExiftoolReadMetadata(const strBlock&, bool, bool, FDA*, uint8_t*, uint8_t*, uint8_t*, strBlock*,
                                   TLVBuffer*) {
  return stFail;
}

strBlock defExiftoolReadXml(const strBlock&, bool) { return strBlock{}; }

void defExiftoolReadXmlAhead(const strBlock&) {}

// Constant initialisation puts the defaults in place before dynamic initialisers run, so a
// registration at start-up is not overwritten.
constinit serviceTable<miToolsHooks> g_tools{
    {defExiftoolThumbnail, defExiftoolReadMetadata, defExiftoolReadXml, defExiftoolReadXmlAhead}};

}  // namespace

const miToolsHooks& miTools() { return g_tools.get(); }
void setMiToolsHooks(const miToolsHooks* t) { g_tools.set(t); }
