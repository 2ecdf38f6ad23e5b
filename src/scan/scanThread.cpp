// Module scan: the scan form, the scan slots and the partial-save decision.
#include "scan/scanThread.h"

#include <algorithm>
#include <mutex>

#include "core/log.h"
#include "core/status.h"
#include "prefs/optionIds.h"

namespace {

// One hour in milliseconds.
constexpr uint32_t longWalkMs = 3600000;

std::mutex g_slotLock;  // the test and the update of the three counters as one step
int32_t g_running = 0, g_serialized = 0, g_unattended = 0;

}  // namespace

scanForm scnFormFromSettings(const ScanSettings& s) {
  scanForm f{};
// The switch table is expanded into one assignment per switch that travels to the form.
// scnSettingsFromForm expands the same table the other way round, so a switch added there is
// carried in both directions.
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(FORM, travel, f.name = s.setting;)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  f.constantOne = 1;
  f.qupdReuse = s.qupdReuse;
  f.folderDepth = int16_t(s.folderDepth);
  f.mp3Tags = s.prfScnMp3;
  f.imgInfos = s.prfScnImgInfos;
  // Derived from two settings, so scnSettingsFromForm does not write it back.
  f.imagesWanted = s.prfScnImgInfos || s.prfScnImgPreviews;
  // The setting says ignore and the form says wanted, so the value is inverted here and again on
  // the way back.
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
  f.identifyByContent = s.prfScnIdentifyBContent;
  return f;
}

ScanSettings scnSettingsFromForm(const scanForm& f, const ScanSettings& base) {
  // Starting from base keeps the settings that the form does not carry.
  ScanSettings s = base;
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(FORM, travel, s.setting = f.name;)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  s.qupdReuse = f.qupdReuse;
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
  s.prfScnIdentifyBContent = f.identifyByContent != 0;
  s.prfScnIgnoreIcons = !f.iconsWanted;
  return s;
}

void scnSettleForm(ScanRecord* r) {
  if (!r) return;
  // A size limit of 0 marks a form that was not filled in; it is then replaced as a whole, not
  // only in this field.
  if (r->form.maxFileSize == 0) r->form = scnFormFromSettings(optRecord()->scan);
  // Checked after the replacement, so a depth from the settings passes the same test: 99 stays,
  // 100 becomes 0.
  if (r->form.folderDepth < 0 || r->form.folderDepth > 99) {
    logMsg(logDetail, "INV fldDepth", r->form.folderDepth, 0, LOGSRC, __LINE__);
    r->form.folderDepth = 0;
  }
}

// A positive delta asks for a slot and a negative one gives it back. Returns the number of running
// scans, or -1 with unchanged counters when refused. The release must pass the same flags as the
// request, or the counters drift apart.
int32_t scnSlot(int32_t delta, bool serialized, bool unattended) {
  std::lock_guard<std::mutex> g(g_slotLock);
  const bool all = optGetBool(prfDoAutoUpdateSerializedAll);
  if (delta > 0) {
    // With the option on, a serialized scan needs an empty field and blocks all others while it
    // runs. With it off, only unattended scans hold each other up, and an attended one passes.
    const bool refused = all ? (serialized && g_running > 0) || g_serialized > 0
                             : (serialized && unattended && g_unattended > 0) || (unattended && g_serialized > 0);
    if (refused) return -1;
  }
  const bool countSerialized = all ? serialized : serialized && unattended;
  const int32_t before[3] = {g_running, g_serialized, g_unattended};
  // The floor at zero keeps a surplus release from letting in more scans later.
  auto add = [delta](int32_t& c) { c = std::max(0, c + delta); };
  add(g_running);
  if (countSerialized) add(g_serialized);
  if (unattended) add(g_unattended);
  // The limit is tested after counting. With a limit of 2 the third scan raises the count to 3,
  // and all three counters are put back.
  if (delta > 0 && g_running > int32_t(optGetInt(prfScnMaxNumParallel))) {
    g_running = before[0], g_serialized = before[1], g_unattended = before[2];
    return -1;
  }
  return g_running;
}

// Copies the three counters under the lock, so they belong to the same moment.
void scnSlotCounts(int32_t out[3]) {
  std::lock_guard<std::mutex> g(g_slotLock);
  out[0] = g_running, out[1] = g_serialized, out[2] = g_unattended;
}

bool scnPartialOffer(const scnPartialFacts& f) {
  if (f.unattended) return false;
  // The tests below apply to updates only.
  if (!f.isUpdate) return true;
  // Guards the unsigned subtraction: 5 previews with 8 discarded count as 0 instead of wrapping.
  const uint32_t oldPreviews = f.oldPreviewCount > f.oldDiscardedPreviews ? f.oldPreviewCount - f.oldDiscardedPreviews : 0;
  // One reason is enough. The margin is a tenth: against 100 old previews 110 are too few and 111
  // suffice. A long walk does not count after a cancel.
  bool offer = (f.status != stCancelled && f.walkMs > longWalkMs) ||
               double(f.previewSection) > 1.1 * double(f.oldFileSize) ||
               double(f.previewCount) > 1.1 * double(oldPreviews) ||
               ((f.metadataRead > 0 || f.previewsStored > 0) && f.itemCount > f.oldItemCount) ||
               (f.previewCount == 0 && f.itemCount > f.oldItemCount);
  // A relieved result is not offered in place of an old catalog that was not relieved, whatever
  // the reasons above say.
  if (f.relieved && !f.oldRelieved) return false;
  // The free space must exceed the preview section; an equal amount is refused.
  if (offer && f.freeBytes <= f.previewSection) {
    logMsg(logNormal, "scn: can not offer partial save, b/c not enough space on database drive/RCF.",
           int64_t(f.previewSection), int64_t(f.freeBytes), LOGSRC, __LINE__);
    offer = false;
  }
  return offer;
}
