// Options save: writes the options kept between runs.
#include "prefs/optionsSave.h"

#include <cstring>

#include "core/conversion.h"
#include "prefs/optionsFields.h"
#include "prefs/optionsRegistry.h"
#include "system/debug.h"
#include "system/utilityRegistry.h"

namespace {

using ft = optFieldType;

// Equal edges already count as empty: left 10 and right 10 give true whatever the height, and so
// do edges in reverse order.
bool rectEmpty(const optRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The writes of one save. After a failed write the batch keeps nothing, so
// the rest is not tried.
class saver {
 public:
  explicit saver(const optionsRecord* r) : r_(r) {}
  // ok_ carries over from one call to the next, so a write that fails in the first list of optSave
  // also turns each later list into a no-op.
  void operator()(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids)
      if (ok_) ok_ = optSaveStored(r_, id) == stOk;
  }
  // The ids must name stored fields of rectangle type, because the offset is used directly and a
  // whole optRect is copied from there. An empty rectangle is passed over without touching ok_, so
  // it doesn't fail the batch.
  void rectsIfSet(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) {
      const optField* f = optStoredField(id);
      optRect v;
      std::memcpy(&v, reinterpret_cast<const uint8_t*>(r_) + f->offset, sizeof v);
      if (!rectEmpty(v)) (*this)({id});
    }
  }
  // For data that is no field of the record. It obeys the same ok_ flag, so it is skipped after an
  // earlier failure and its own failure counts as well.
  void value(uint32_t id, const void* data, uint32_t count) {
    if (ok_) ok_ = optRegWrite(id, data, count) == stOk;
  }
  bool ok() const { return ok_; }

 private:
  const optionsRecord* r_;
  bool ok_ = true;
};

}  // namespace

// Finds the field by its offset in the record and picks the write by the field's type. A null
// record, an id without a stored field and a type with no case here all give stInvalid.
statusCode optSaveStored(const optionsRecord* r, uint32_t id) {
  const optField* f = optStoredField(id);
  if (!r || !f) return stInvalid;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(r) + f->offset;
  switch (f->type) {
    case ft::u8: case ft::u32: case ft::s32: case ft::u64: case ft::rect: case ft::block:
      return optRegWrite(id, at, f->size);
    // Widened to 32 bits first, so 0x2345 is stored as the four bytes of 0x00002345. Writing four
    // bytes straight from the field would take in the two bytes of whatever follows it.
    case ft::u16: {
      uint16_t low;
      std::memcpy(&low, at, 2);
      const uint32_t v = low;
      return optRegWrite(id, &v, 4);
    }
    case ft::str: return optRegWriteString(id, *reinterpret_cast<const strBlock*>(at));
    // At most 255 bytes are copied into a zeroed buffer of 256, so strlen finds an end even if the
    // field is filled to its last byte. The count leaves out the terminator: "ansi" is written
    // with 4.
    case ft::ansi: {
      char text[256] = {0};
      std::memcpy(text, at, f->size < sizeof text - 1 ? f->size : sizeof text - 1);
      return optRegWrite(id, text, static_cast<uint32_t>(std::strlen(text)));
    }
    // The two list forms share one writer; the pointer that isn't null tells it which form it
    // gets.
    case ft::list: return optListWrite(id, reinterpret_cast<const DA*>(at), nullptr);
    case ft::store: return optListWrite(id, nullptr, reinterpret_cast<const FDA*>(at));
    default: return stInvalid;
  }
}

namespace {
void (*g_saveWatch)() = nullptr;
}

void optSetSaveWatch(void (*watch)()) { g_saveWatch = watch; }

statusCode optSave() {
  const optionsRecord* r = optCurrentRecord();
  // Tested before the missing record is reported, so a save that is switched off counts as
  // success. The watch runs after both tests and therefore isn't called for either case.
  if (r && r->noSave) return stOk;
  if (!r) return stFail;
  if (g_saveWatch) g_saveWatch();
  saver w(r);
  // Everything up to uRegEndBatch belongs to this batch. A return added in between would leave it
  // open.
  uRegBeginBatch();
  w({prfWriteExtendedCatalogs, spExtFmtWasWarned, prfScanVersionInfo, prfScanArcZip, prfScanArcCab, prfScanArcTar,
     prfScanArcRar, prfQryFreedb, prfQueryMusicBrainz, prfScnAucdReadCoverArt, prfScnReadCDTEXT, prfScnReadISRC,
     prfScnMp3, prfScnUseQuickUpdate, prfScnDiscoverSequences, prfScnIgnoreInvisible, prfScnMD5, prfScnImgInfos,
     prfScnImgPreviews, prfScnImgPrvSize, prfScnMovieInfos, prfScnMoviePreviews, prfScnMoviePrvSize,
     prfScnMoviePrvPrcnt, prfDspImgThumbnailSize, prfScnTextPreviews});
  // An outside program the load switched off keeps what is stored for it.
  if (strLength(r->prfScnXpdfPath)) w({prfScnXpdfReadThumbnail, prfScnXpdfReadContent, prfScnXpdfPath});
  if (strLength(r->prfScnFFmpegPath)) w({prfScnFFmpegReadThumbnail, prfScnFFmpegPath});
  w({prfScnUse7zip, prfScnReadBooksEPUB, prfScnReadBooksComix, prfScnPreferMP4coverArt, prfDisarmXFT, prfDisarmQT,
     prfConfirmScanOpts, prfMainListViewStyle});
  // While this switch is on, the style stored earlier stays as it is; the same goes for the find
  // window's style below.
  if (!r->prfUseContentSpecificLvView) w({prfMainListViewCatFldStyle});
  w({prfMainWndDisplayMode, prfMainWndTvDisplayMode});
  if (!r->prfFindDefaultToDetailsView) w({prfFindListViewStyle});
  w({prfFindWndDisplayMode, prfShowToolTips, prfSortTreeView, prfSortSimulateExplorer, prfConfirmDeletion,
     prfEnableFileDelete, prfAlwaysRenameLinkedFiles, prfConfirmMultiItemEdits, prfInspectorShowTooltips,
     prfInspectorShowTooltipsEdit, prfPreserveModificationDate, prfInspectorVisibleElements, prfPlaySound});
  // A folder given on the command line holds for this run only, so neither it nor the list of
  // recent folders replaces the stored ones.
  if (!r->catFolderFromCmdLine) w({RootCatFolder, prfRecentRCFs});
  w({prfScanLastPathScanned, prfScnUseAspi, prfUseQlc, prfUseAutoSync, prfAutoSyncDelay});
  if (!r->autoUpdateThisRun) w({prfDoAutoUpdate});
  w({prfDoAutoUpdateSerialized, prfDoAutoUpdateStoredSettings, prfPreferStoredSettings, prfKeepCatsLoaded,
     prfMemUsage, prfLastUsedGPSdistance, prfLastUsedGPSunit, prfLastUsedMapMode, prfLastUsedMapInspMapMode,
     prfExportKmzThumbSize, prfExportKmzMetadata, prfExportKmzTime, prfPiCnvFormat, prfPiCnvSize, prfPiCnvQuality,
     prfPiCnvMetaData, prfPiCnvStoredPvw, prfPiCnvKeepDates, prfAllowEditIPTC, prfIsOffline});
  w({prfMainWndRect, prfMainWndLeftBarPos, prfMainWndLeftHrzBarPos, prfMainWndRightBarPos, prfMainWndRightHrzBarPos,
     prfMainWndBB, prfMainWndBBM, prfMainWndMax, prfFindIsOpen, prfFindIsDocked, prfFindWinRect});
  w({prfLvColsCF, prfLvColsCat, prfLvColsFind, prfLvColsAupd});
  w({prfDisplayFilterIsOpen, prfInspectorIsOpen, prfInspectorIsDocked, prfInspectorWinRect, prfMapInspectorIsOpen,
     prfRorOdovedIsOpen, prfRorOdovedWinRect, prfRorOdovedKeepOnTop, prfAutoUpdateIsOpen});
  // A rectangle without area is skipped, so the position stored by an earlier run survives.
  w.rectsIfSet({prfAutoUpdateDlgRect});
  w({prfKeywordsIsOpen, prfKeywordsKeepOnTop});
  w.rectsIfSet({prfKeywordsDlgRect});
  w({prfKeywordsInspTgt, prfKeywordsItemsTgt, prfKeywordsStgAreaTgt, prfKeywordsAutoAdd, prfPeopleIsOpen,
     prfPeopleKeepOnTop});
  w.rectsIfSet({prfPeopleDlgRect});
  w({prfPeopleAutoAdd, prfPresetsIsOpen, prfPresetsKeepOnTop});
  w.rectsIfSet({prfPresetsDlgRect});
  w({prfStorePresetsLocally, prfAnnotationsIsOpen, prfAnnotationsKeepOnTop});
  w.rectsIfSet({prfAnnotationsDlgRect});
  w({prfAnnotationsAutoAdd, prfCollectionsIsOpen});
  w({prfFreedbSites, prfFreedbPrefSiteID, prfFreedbUserMail, prfLabels, prfUseColoredLabels, prfLabelColors, prfCstFlds, prfExport,
     prfMovieContactSheetCfg, prfDspCustomFilterSet});
  w.rectsIfSet({prfDspCstFilterDlgRect});
  w({prfKeepRecentQuickFinds});
  // The switch itself has just been written. When it is 0 the history is only left out; nothing
  // here deletes a list stored before.
  if (r->prfKeepRecentQuickFinds) w({prfRecentQuickFinds});
  w({prfQuickFindInSelection, prfSlideShowViewer, prfCheckUpdatesAuto, prfLastUpdateCheck, prfVersionToSkip,
     prfLoggingLevel, prfLogFilePath});
  const uint32_t version = cnvOwnVersionStamp;
  // Sent through the saver, so the version isn't written once an option has failed.
  w.value(spPrfVersion, &version, 4);
  // The very first start's time, the same at every save.
  if (r->firstStartTime &&
      uRegWrite(0, strFromView(optFirstStartName, true), optKindDword, &r->firstStartTime, 4) != stOk)
    logMsg(logNormal, "registry value could not be saved...", 0, 4, LOGSRC, __LINE__);
  // w.ok() goes in so that a failed write drops the batch, and is tested again so that the failure
  // is logged whatever status the end itself gives. The first start's time doesn't pass through w;
  // its failure is logged above and leaves the batch valid.
  const bool committed = uRegEndBatch(w.ok()) == stOk && w.ok();
  if (!committed) logMsg(logNormal, "options: the options could not be saved, the stored ones are kept.", 0, 0, LOGSRC,
                         __LINE__);
  // A failed batch gives stOk too; a caller learns of it from the log alone.
  return stOk;
}
