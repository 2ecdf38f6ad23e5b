// exiftoolEngine: the readers' calls into exiftool.
#include "readers/media/toolsHooks.h"
#include "tools/exiftoolEngine.h"

namespace {

void readerThumbnail(DA* out, const strBlock& path, uint16_t edge, imgSizeReport* report, int32_t mode,
                     strBlock* xmlHolder, bool noRotation) {
  imgBlob b = xftThumbnail(path, edge, report, false, mode, xmlHolder, noRotation, nullptr);
  // The blob's memory passes to the caller through out; with a null out nobody else would free it,
  // so it is released here.
  if (out) *out = b;
  else memFreeDA(&b);
}

}  // namespace

void xftRegisterHooks() {
  // Static, so the address handed over stays valid after this function returns.
  static const miToolsHooks hooks{readerThumbnail, xftReadMetadata, xftReadXml, xftReadXmlAhead};
  setMiToolsHooks(&hooks);
}
