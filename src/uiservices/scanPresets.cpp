// The scan options dialog's presets.
#include "uiservices/scanPresets.h"

#include <initializer_list>

#include "database/dbCatNames.h"
#include "database/database.h"
#include "database/dbScanSettings.h"
#include "database/tokenEngine.h"

namespace {

using flag = uint8_t ScanSettings::*;

// A preset over the live settings: the switches it turns on and off, and
// its preview sizes (keep: the live sizes; wide: 2048 with the extended
// catalog format, else 640).
enum class sizes { keep, good, factory, none, wide };
// The on list is applied before the off list, so a switch named in both would end off, and a
// switch named in neither keeps its live value. The arrays behind the two lists live as long as
// kPresets; a row filled elsewhere from a short-lived list would be left pointing at dead storage.
struct presetRow {
  uint32_t id;
  std::initializer_list<flag> on, off;
  sizes previewSizes;
};

// Rows are found by id, so their order is free, but an id must appear once: the search does not
// stop at a match, and a second row would start again from the live settings and undo the first.
// scanPresetStored has no row, as its values come from the catalog. The EPUB and comic book
// switches are named in the last two rows alone; the other presets leave them at their live
// values.
const presetRow kPresets[] = {
    {scanPresetDefaults, {}, {}, sizes::keep},
    {scanPresetFull,
     {&ScanSettings::prfScanVersionInfo, &ScanSettings::prfScnImgInfos, &ScanSettings::prfScnImgPreviews,
      &ScanSettings::prfScnMovieInfos, &ScanSettings::prfScnMoviePreviews, &ScanSettings::prfScnTextPreviews,
      &ScanSettings::prfScnMD5, &ScanSettings::prfScnMp3, &ScanSettings::prfScanArcZip, &ScanSettings::prfScanArcCab,
      &ScanSettings::prfScanArcTar, &ScanSettings::prfScanArcRar, &ScanSettings::prfScnUse7zip,
      &ScanSettings::prfScnXpdfReadContent, &ScanSettings::prfScnXpdfReadThumbnail, &ScanSettings::prfScnReadCDTEXT,
      &ScanSettings::prfScnReadISRC, &ScanSettings::prfQueryMusicBrainz},
     {},
     sizes::wide},
    {scanPresetGood,
     {&ScanSettings::prfScnImgInfos, &ScanSettings::prfScnImgPreviews, &ScanSettings::prfScnMovieInfos,
      &ScanSettings::prfScnMoviePreviews, &ScanSettings::prfScnTextPreviews, &ScanSettings::prfScnMp3,
      &ScanSettings::prfScanArcZip, &ScanSettings::prfScanArcCab, &ScanSettings::prfScanArcTar,
      &ScanSettings::prfScanArcRar, &ScanSettings::prfScnUse7zip, &ScanSettings::prfScnXpdfReadContent,
      &ScanSettings::prfScnXpdfReadThumbnail, &ScanSettings::prfScnReadCDTEXT, &ScanSettings::prfScnReadISRC,
      &ScanSettings::prfQueryMusicBrainz},
     {&ScanSettings::prfScnMD5, &ScanSettings::prfScanVersionInfo},
     sizes::good},
    {scanPresetFactory,
     {&ScanSettings::prfScnImgInfos, &ScanSettings::prfScnImgPreviews, &ScanSettings::prfScnMovieInfos,
      &ScanSettings::prfScnMoviePreviews, &ScanSettings::prfScnTextPreviews, &ScanSettings::prfScnMp3,
      &ScanSettings::prfScanArcZip, &ScanSettings::prfScanArcCab, &ScanSettings::prfScanArcTar,
      &ScanSettings::prfScanArcRar, &ScanSettings::prfScnReadCDTEXT, &ScanSettings::prfScnReadISRC,
      &ScanSettings::prfQueryMusicBrainz},
     {&ScanSettings::prfScnIgnoreInvisible, &ScanSettings::prfScnUse7zip, &ScanSettings::prfScnXpdfReadContent,
      &ScanSettings::prfScnXpdfReadThumbnail, &ScanSettings::prfScnMD5, &ScanSettings::prfScanVersionInfo},
     sizes::factory},
    {scanPresetArchivesOnly,
     {&ScanSettings::prfScanArcZip, &ScanSettings::prfScanArcCab, &ScanSettings::prfScanArcTar,
      &ScanSettings::prfScanArcRar, &ScanSettings::prfScnUse7zip},
     {&ScanSettings::prfScnImgInfos, &ScanSettings::prfScnImgPreviews, &ScanSettings::prfScnMovieInfos,
      &ScanSettings::prfScnMoviePreviews, &ScanSettings::prfScnTextPreviews, &ScanSettings::prfScnMp3,
      &ScanSettings::prfScnReadBooksEPUB, &ScanSettings::prfScnReadBooksComix, &ScanSettings::prfScnReadCDTEXT,
      &ScanSettings::prfScnReadISRC, &ScanSettings::prfQueryMusicBrainz, &ScanSettings::prfScnXpdfReadContent,
      &ScanSettings::prfScnXpdfReadThumbnail, &ScanSettings::prfScnMD5, &ScanSettings::prfScanVersionInfo},
     sizes::none},
    {scanPresetNoMetadata,
     {},
     {&ScanSettings::prfScnImgInfos, &ScanSettings::prfScnImgPreviews, &ScanSettings::prfScnMovieInfos,
      &ScanSettings::prfScnMoviePreviews, &ScanSettings::prfScnTextPreviews, &ScanSettings::prfScnMp3,
      &ScanSettings::prfScnReadBooksEPUB, &ScanSettings::prfScnReadBooksComix, &ScanSettings::prfScnReadCDTEXT,
      &ScanSettings::prfScnReadISRC, &ScanSettings::prfQueryMusicBrainz, &ScanSettings::prfScnXpdfReadContent,
      &ScanSettings::prfScnXpdfReadThumbnail, &ScanSettings::prfScnMD5, &ScanSettings::prfScanVersionInfo,
      &ScanSettings::prfScanArcZip, &ScanSettings::prfScanArcCab, &ScanSettings::prfScanArcTar,
      &ScanSettings::prfScanArcRar, &ScanSettings::prfScnUse7zip},
     sizes::none},
};

// tokenValid is tested first, so the id of an empty token is not looked up.
bool holdsStored(const scanDialogRecord& d) { return d.tokenValid && dbCatHasEntry37(d.token.id2); }

// Image and video sizes differ for factory alone (256 and 320). A size of 0 is in no size list of
// the form, which then shows nothing selected and leaves the 0 in place when it is read back.
void setSizes(ScanSettings* s, sizes which, bool extended) {
  switch (which) {
    case sizes::keep: return;
    case sizes::good: s->prfScnImgPrvSize = s->prfScnMoviePrvSize = 640; return;
    case sizes::factory:
      s->prfScnImgPrvSize = 256;
      s->prfScnMoviePrvSize = 320;
      return;
    case sizes::none: s->prfScnImgPrvSize = s->prfScnMoviePrvSize = 0; return;
    case sizes::wide: s->prfScnImgPrvSize = s->prfScnMoviePrvSize = extended ? 2048 : 640; return;
  }
}

}  // namespace

bool scanPresetOffersStored(const scanDialogRecord& d) { return d.kind != uiScanNewCatalog && holdsStored(d); }

scanDialogRecord scanDialogRecordFor(const uiScanOptionsRequest& request) {
  scanDialogRecord d;
  d.options = *optRecord();
  d.kind = request.kind;
  // 0xFFFFFFFF stands for no catalog. The record then keeps its empty token with tokenValid false,
  // as it also does for a token of an invalid kind.
  if (request.catId != 0xFFFFFFFFu) {
    const Token t = dbCatToken(request.catId);
    if (tokenIsValidKind(t)) {
      d.token = t;
      d.tokenValid = true;
    }
  }
  // Later tests override earlier ones. startWithStored picks the stored preset without asking
  // whether the catalog holds settings. Just the id is chosen here: options.scan stays the live
  // copy until optApplyScanPreset runs.
  d.preset = scanPresetDefaults;
  if (request.startWithStored && request.kind != uiScanNewCatalog) d.preset = scanPresetStored;
  if (request.kind == uiScanStoredSettings && holdsStored(d)) d.preset = scanPresetStored;
  return d;
}

// Overwrites the whole scan block for a known preset, so edits made since, the folder depth
// included, are lost. d->preset is not updated here.
void optApplyScanPreset(scanDialogRecord* d, uint32_t preset) {
  if (!d) return;
  ScanSettings& s = d->options.scan;
  if (preset == scanPresetStored) {
    // For the stored settings' own opening the switches a catalog does not
    // keep start off, and a catalog without stored settings gives zeros.
    const bool own = d->kind == uiScanStoredSettings;
    bool found = false;
    s = d->tokenValid ? optCatalogScanSettings(d->token.id2, !own, &found) : optRecord()->scan;
  } else {
    for (const presetRow& row : kPresets) {
      if (row.id != preset) continue;
      // Starting afresh keeps presets from piling up: after no metadata, full would otherwise
      // leave the EPUB switch off, because its row does not name it.
      s = optRecord()->scan;
      for (flag f : row.on) s.*f = 1;
      for (flag f : row.off) s.*f = 0;
      // The format flag comes from the live record, not from the copy in d. With it set, full
      // gives 2048 for both sizes.
      setSizes(&s, row.previewSizes, optRecord()->prfWriteExtendedCatalogs != 0);
    }
  }
  // These two rules come last so that they win over rows and stored settings: full turns 7-Zip on,
  // yet the switch ends at 0 where 7-Zip is not usable.
  if (!optRecord()->sevenZipUsable) s.prfScnUse7zip = 0;
  if (!optGetBool(rtXpdfFound)) s.prfScnXpdfReadContent = s.prfScnXpdfReadThumbnail = 0;
}
