// The frame of the XML export.
#include "exchange/exportXml.h"

#include <string>

#include "core/conversion.h"
#include "exchange/exportFields.h"
#include "exchange/exportPictures.h"
#include "system/fileEngine.h"

namespace {

// std::to_string yields only ASCII digits (and a minus sign for negatives), so widening each char
// to char16_t gives the right UTF-16 text.
std::u16string decimal(uint32_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Owns the temporary block and frees it whatever the write returns. The job isn't checked here, so
// callers must have done it.
statusCode writeText(exportJob* job, const std::u16string& text) {
  strBlock t = strFromView(text);
  const statusCode st = expWriteText(job->file, t);
  memFreeDA(&t);
  return st;
}

}  // namespace

statusCode expXmlHeader(exportJob* job, uint32_t catalogs, uint32_t items) {
  if (!job || job->file < 0) return stFail;
  if (job->settings.thumbnails || job->settings.catalogBarcodes) {
    strBlock folder = expPictureFolder(job->outputPath);
    // The removal gets a copy of the path, so folder stays usable for the creation below.
    if (feIsFolder(folder)) feRemoveFolder(strDuplicate(folder), false, true, false);  // only when empty
    feCreateFolder(folder, false, nullptr);
    memFreeDA(&folder);
  }
  writeText(job, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
  const uint32_t v = cnvOwnVersionStamp;
  // Three bytes, high to low, bits above 24 ignored: a stamp of 0x00010203 gives "1.2.3".
  const std::u16string version = decimal((v >> 16) & 0xFF) + u"." + decimal((v >> 8) & 0xFF) + u"." + decimal(v & 0xFF);
  return writeText(job, u"<OrvistoExport version=\"" + version + u"\" catalogs=\"" + decimal(catalogs) +
                            u"\" items=\"" + decimal(items) + u"\" levels=\"" +
                            decimal(uint32_t(job->settings.levels)) + u"\">\n");
}

// Closes the element that expXmlHeader opened, so it belongs after the last catalog's output.
statusCode expXmlFooter(exportJob* job) {
  if (!job || job->file < 0) return stFail;
  return writeText(job, u"</OrvistoExport>\n");
}
