// Module scan: the scan form, the scan slots and the partial-save decision.
#include "scan/scanThread.h"

#include <algorithm>
#include <mutex>

#include "core/log.h"
#include "core/status.h"
#include "prefs/optionIds.h"

namespace {

constexpr uint32_t longWalkMs = 3600000;

std::mutex g_slotLock;  // the test and the update of the three counters as one step
int32_t g_running = 0, g_serialized = 0, g_unattended = 0;

}  // namespace

scanForm scnFormFromSettings(const ScanSettings& s) {
  scanForm f{};
  f.versionInfo = s.prfScanVersionInfo;
  f.arcZip = s.prfScanArcZip;
  f.arcCab = s.prfScanArcCab;
  f.arcTar = s.prfScanArcTar;
  f.arcRar = s.prfScanArcRar;
  f.constantOne = 1;
  f.ignoreInvisible = s.prfScnIgnoreInvisible;
  f.packagesAsFiles = s.prfScnIgnoreMacBundles;
  f.discoverSequences = s.prfScnDiscoverSequences;
  f.useQuickUpdate = s.prfScnUseQuickUpdate;
  f.qupdReuse = s.qupdReuse;
  f.thoroughQuickUpdate = s.prfScnThoroughQkUpd;
  f.md5 = s.prfScnMD5;
  f.folderDepth = int16_t(s.folderDepth);
  f.mp3Tags = s.prfScnMp3;
  f.imgInfos = s.prfScnImgInfos;
  f.imagesWanted = s.prfScnImgInfos || s.prfScnImgPreviews;
  f.iconsWanted = !s.prfScnIgnoreIcons;
  f.imgPreviews = s.prfScnImgPreviews;
  f.imgPreviewSize = uint16_t(s.prfScnImgPrvSize);
  f.movieInfos = s.prfScnMovieInfos;
  f.moviePreviews = s.prfScnMoviePreviews;
  f.moviePreviewSize = uint16_t(s.prfScnMoviePrvSize);
  f.moviePreviewPosition = uint16_t(s.prfScnMoviePrvPrcnt);
  f.textPreviews = s.prfScnTextPreviews;
  f.textPreviewSize = s.prfScnTextPrvSize;
  f.maxFileSize = s.prfScnMaxFileSize;
  f.readCDTEXT = s.prfScnReadCDTEXT;
  f.readISRC = s.prfScnReadISRC;
  f.queryMusicBrainz = s.prfQueryMusicBrainz;
  f.queryFreedb = s.prfQryFreedb;
  f.askShellThumbs = s.prfScnAskShellThumbs;
  f.ignoreVOB = s.prfScnIgnoreVOB;
  f.ignoreMTS = s.prfScnIgnoreMTS;
  f.ignoreTS = s.prfScnIgnoreTS;
  f.ignoreCode = s.prfScnIgnoreCode;
  f.ignoreXML = s.prfScnIgnoreXML;
  f.ignorePDFparser = s.prfScnIgnorePDFparser;
  f.ignoreWord = s.prfScnIgnoreWord;
  f.ignoreRTF = s.prfScnIgnoreRTF;
  f.ignoreMOVmetadata = s.prfScnIgnoreMOVmetadata;
  f.ignoreXMPinMOV = s.prfScnIgnoreXMPinMOV;
  f.ignoreEXIForientation = s.prfScnIgnoreEXIForientation;
  f.xpdfReadContent = s.prfScnXpdfReadContent;
  f.xpdfReadThumbnail = s.prfScnXpdfReadThumbnail;
  f.preferMP4coverArt = s.prfScnPreferMP4coverArt;
  f.ffmpegReadThumbnail = s.prfScnFFmpegReadThumbnail;
  f.ffmpegFFFF = s.prfScnFFmpegFFFF;
  f.use7zip = s.prfScnUse7zip;
  f.readZipWith7zip = s.prfScnReadZipWith7zip;
  f.readBooksEPUB = s.prfScnReadBooksEPUB;
  f.readBooksComix = s.prfScnReadBooksComix;
  f.readRAWwithXFT = s.prfScnReadRAWwithXFT;
  f.identifyByContent = s.prfScnIdentifyBContent;
  return f;
}

ScanSettings scnSettingsFromForm(const scanForm& f, const ScanSettings& base) {
  ScanSettings s = base;
  s.prfScanVersionInfo = f.versionInfo;
  s.prfScanArcZip = f.arcZip;
  s.prfScanArcCab = f.arcCab;
  s.prfScanArcTar = f.arcTar;
  s.prfScanArcRar = f.arcRar;
  s.prfScnIgnoreInvisible = f.ignoreInvisible;
  s.prfScnIgnoreMacBundles = f.packagesAsFiles;
  s.prfScnDiscoverSequences = f.discoverSequences;
  s.prfScnUseQuickUpdate = f.useQuickUpdate;
  s.qupdReuse = f.qupdReuse;
  s.prfScnThoroughQkUpd = f.thoroughQuickUpdate;
  s.prfScnMD5 = f.md5;
  s.folderDepth = f.folderDepth;
  s.prfScnMp3 = f.mp3Tags;
  s.prfScnImgInfos = f.imgInfos;
  s.prfScnImgPreviews = f.imgPreviews;
  s.prfScnImgPrvSize = f.imgPreviewSize;
  s.prfScnMovieInfos = f.movieInfos;
  s.prfScnMoviePreviews = f.moviePreviews;
  s.prfScnMoviePrvSize = f.moviePreviewSize;
  s.prfScnMoviePrvPrcnt = f.moviePreviewPosition;
  s.prfScnTextPreviews = f.textPreviews;
  s.prfScnTextPrvSize = f.textPreviewSize;
  s.prfScnMaxFileSize = f.maxFileSize;
  s.prfScnReadCDTEXT = f.readCDTEXT;
  s.prfScnReadISRC = f.readISRC;
  s.prfQueryMusicBrainz = f.queryMusicBrainz;
  s.prfQryFreedb = f.queryFreedb;
  s.prfScnAskShellThumbs = f.askShellThumbs;
  s.prfScnIgnoreVOB = f.ignoreVOB;
  s.prfScnIgnoreMTS = f.ignoreMTS;
  s.prfScnIgnoreTS = f.ignoreTS;
  s.prfScnIgnoreCode = f.ignoreCode;
  s.prfScnIgnoreXML = f.ignoreXML;
  s.prfScnIgnorePDFparser = f.ignorePDFparser;
  s.prfScnIgnoreWord = f.ignoreWord;
  s.prfScnIgnoreRTF = f.ignoreRTF;
  s.prfScnIgnoreMOVmetadata = f.ignoreMOVmetadata;
  s.prfScnIgnoreXMPinMOV = f.ignoreXMPinMOV;
  s.prfScnIgnoreEXIForientation = f.ignoreEXIForientation;
  s.prfScnXpdfReadContent = f.xpdfReadContent;
  s.prfScnXpdfReadThumbnail = f.xpdfReadThumbnail;
  s.prfScnPreferMP4coverArt = f.preferMP4coverArt;
  s.prfScnFFmpegReadThumbnail = f.ffmpegReadThumbnail;
  s.prfScnFFmpegFFFF = f.ffmpegFFFF;
  s.prfScnUse7zip = f.use7zip;
  s.prfScnReadZipWith7zip = f.readZipWith7zip;
  s.prfScnReadBooksEPUB = f.readBooksEPUB;
  s.prfScnReadBooksComix = f.readBooksComix;
  s.prfScnReadRAWwithXFT = f.readRAWwithXFT;
  s.prfScnIdentifyBContent = f.identifyByContent != 0;
  s.prfScnIgnoreIcons = !f.iconsWanted;
  return s;
}

void scnSettleForm(ScanRecord* r) {
  if (!r) return;
  if (r->form.maxFileSize == 0) r->form = scnFormFromSettings(optRecord()->scan);
  if (r->form.folderDepth < 0 || r->form.folderDepth > 99) {
    logMsg(logDetail, "INV fldDepth", r->form.folderDepth, 0, LOGSRC, __LINE__);
    r->form.folderDepth = 0;
  }
}

int32_t scnSlot(int32_t delta, bool serialized, bool unattended) {
  std::lock_guard<std::mutex> g(g_slotLock);
  const bool all = optGetBool(prfDoAutoUpdateSerializedAll);
  if (delta > 0) {
    const bool refused = all ? (serialized && g_running > 0) || g_serialized > 0
                             : (serialized && unattended && g_unattended > 0) || (unattended && g_serialized > 0);
    if (refused) return -1;
  }
  const bool countSerialized = all ? serialized : serialized && unattended;
  const int32_t before[3] = {g_running, g_serialized, g_unattended};
  auto add = [delta](int32_t& c) { c = std::max(0, c + delta); };
  add(g_running);
  if (countSerialized) add(g_serialized);
  if (unattended) add(g_unattended);
  if (delta > 0 && g_running > int32_t(optGetInt(prfScnMaxNumParallel))) {
    g_running = before[0], g_serialized = before[1], g_unattended = before[2];
    return -1;
  }
  return g_running;
}

void scnSlotCounts(int32_t out[3]) {
  std::lock_guard<std::mutex> g(g_slotLock);
  out[0] = g_running, out[1] = g_serialized, out[2] = g_unattended;
}

bool scnPartialOffer(const scnPartialFacts& f) {
  if (f.unattended) return false;
  if (!f.isUpdate) return true;
  const uint32_t oldPreviews = f.oldPreviewCount > f.oldDiscardedPreviews ? f.oldPreviewCount - f.oldDiscardedPreviews : 0;
  bool offer = (f.status != stCancelled && f.walkMs > longWalkMs) ||
               double(f.previewSection) > 1.1 * double(f.oldFileSize) ||
               double(f.previewCount) > 1.1 * double(oldPreviews) ||
               ((f.metadataRead > 0 || f.previewsStored > 0) && f.itemCount > f.oldItemCount) ||
               (f.previewCount == 0 && f.itemCount > f.oldItemCount);
  if (f.relieved && !f.oldRelieved) return false;
  if (offer && f.freeBytes <= f.previewSection) {
    logMsg(logNormal, "scn: can not offer partial save, b/c not enough space on database drive/RCF.",
           int64_t(f.previewSection), int64_t(f.freeBytes), LOGSRC, __LINE__);
    offer = false;
  }
  return offer;
}
