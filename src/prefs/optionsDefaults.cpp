// Options defaults: the groups, default paths, colour schemes, labels, text entries, column layouts.
#include "prefs/optionsDefaults.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/stringStores.h"
#include "platform/folders.h"
#include "platform/xdgFolders.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsFields.h"
#include "prefs/optionsHelpers.h"
#include "prefs/optionsLabels.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"

namespace {

// Size of the data area for a store made by freshStore or by optSeedTextCounter; both must create
// the same kind of store.
constexpr uint32_t kStoreBytes = 1200;

// Group 10's switches.
constexpr uint32_t kOn[] = {
    prfScanArcZip, prfScanArcCab, prfScanArcTar, prfScanArcRar, prfScnReadCDTEXT, prfScnReadISRC,
    prfQueryMusicBrainz, prfScnMp3, prfScnUseQuickUpdate, prfScnImgPreviews, prfScnMovieInfos,
    prfScnMoviePreviews, prfScnTextPreviews, prfScnIgnoreXMPinMOV, prfScnReadRAWwithXFT, prfConfirmScanOpts,
    prfAskForPartialCatalogs, prfScnAucdReadCoverArt, prfWriteExtendedCatalogs, prfScnQupdCheckXMPsidecars,
    prfUseContentSpecificLvView, prfShowToolTips, prfSortTags, prfAllowEditIPTC, prfSaveIPTCinFiles,
    prfConfirmDeletion, prfEnableFileDelete, prfConfirmMultiItemEdits, prfInspectorShowTooltips,
    prfFindDefaultToDetailsView, prfHideSatellitesOnDeactivate, prfUseVolumeIDs, prfPlaySound, prfUseQlc,
    prfDoAutoUpdate, prfDndExcludeLongPaths, prfSearchSmallCatsFirst, prfPreferXMP, prfPiCnvMetaData,
    prfFindIsDocked, prfInspectorIsOpen, prfInspectorIsDocked, prfMapInspectorIsOpen, prfDisplayFilterIsOpen,
    prfCollectionsIsOpen, prfUseColoredLabels, prfExportKmzMetadata, prfExportKmzTime, prfCheckUpdatesAuto,
    prfKeepRecentQuickFinds,
};
// Written as zeros explicitly, because the defaults may be applied to a record already in use
// whose switches are on. A switch that stands in neither list keeps its value unless allDefaults
// sets it by name.
constexpr uint32_t kOff[] = {
    prfScanVersionInfo, prfQryFreedb, prfScnIgnoreInvisible, prfScnIgnoreMacBundles, prfScnIgnoreIcons,
    prfScnThoroughQkUpd, prfScnMD5, prfScnIgnoreVOB, prfScnIgnoreMTS, prfScnIgnoreTS, prfScnIgnoreCode,
    prfScnIgnoreXML, prfScnIgnorePDFparser, prfScnIgnoreWord, prfScnIgnoreRTF, prfScnIgnoreMOVmetadata,
    prfScnPreferMP4coverArt, prfScnIgnoreEXIForientation, prfScnShowPerformanceStats, prfScnIdentifyBContent,
    prfScnAucdReadCoverArtA, prfScnFileNotFoundIsScanError, prfScnXFTdisarmLargeFileSupport,
    prfUseQuickTimeOverride, prfSortTreeView, prfSortSimulateExplorer, prfAlwaysRenameLinkedFiles,
    prfInspectorShowTooltipsEdit, prfPreserveModificationDate, prfFndItemDblClkShowInCatalog, prfUseAutoSync,
    prfLogAutoSync, prfDoAutoUpdateSerialized, prfDoAutoUpdateSerializedAll, prfKeepCatsLoaded, prfIsOffline,
    prfDisarmXMP, prfDisarmRAW, prfDisarmFLAC, prfDisarmQT, prfDisarmDS, prfDisarmXFT, prfDisarmIFW,
    prfFindIsOpen, prfLogKeepArchives, prfLogRemoveOldArchives, prfShowDebugMenu, prfUseDecimalBytes,
    rtLogAudioFiles, rtCatFolderFromCmdLine, rtNoSave, rtNoQlcStore,
};

// The menu bitmaps and their icon resources; the defaults make the first
// seven, the load the rest. Option 33 is made afresh by the defaults.
struct bitmapIcon {
  uint32_t option;
  uint32_t icon;
};
// The order counts: the defaults take the first kDefaultMenuBitmaps rows, options 98 to 106, so a
// new row placed among them would push option 106 out of that group.
constexpr bitmapIcon kMenuBitmaps[] = {{98, 887},  {99, 882},  {102, 880}, {103, 881}, {104, 886},
                                       {105, 895}, {106, 896}, {117, 890}, {118, 891}, {119, 100},
                                       {120, 858}, {121, 859}, {122, 860}};
constexpr uint32_t kDefaultMenuBitmaps = 7;
constexpr uint32_t kBitmap33Icon = 846;

// Fills only slots that are still 0, so it can run again, or run for all rows after the defaults
// made the first seven, without losing a bitmap handle already held. A slot for which no bitmap
// came back stays 0 and is tried again at the next call.
void makeMenuBitmaps(optionsRecord* r, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // The lookup's result is dereferenced at once, so each option in the table has to be
    // registered as a handle field.
    auto* slot = reinterpret_cast<uint64_t*>(optFieldAt(r, *optFieldOf(kMenuBitmaps[i].option, optFieldType::handle)));
    if (!*slot) *slot = prefsImaging().smallIconBitmap(kMenuBitmaps[i].icon);
  }
}

// memcpy is used because the blocks are plain bytes with no promise of alignment; the value is
// stored in the byte order of the machine.
void setWord16(uint8_t* block, uint32_t offset, uint16_t v) { std::memcpy(block + offset, &v, 2); }
void setWord32(uint8_t* block, uint32_t offset, uint32_t v) { std::memcpy(block + offset, &v, 4); }

// Writes the export block by byte offset. The last word ends at byte 53, so the block must have at
// least 54 bytes. Offsets 11, 22, 24, 33, 41 and 49 are not written and keep what they held.
void exportDefaults(uint8_t* e) {
  setWord32(e, 0, 0);
  setWord32(e, 4, 0);
  e[8] = 1;
  e[9] = 0;
  e[10] = 0;
  setWord32(e, 12, 9999);
  setWord32(e, 16, 2894);
  e[20] = e[21] = e[23] = 1;
  for (uint32_t i = 25; i <= 32; ++i) e[i] = 1;
  for (uint32_t i = 34; i <= 40; ++i) e[i] = 1;
  setWord16(e, 42, 3);
  e[44] = 0;
  e[45] = 1;
  setWord16(e, 46, 256);
  e[48] = 1;
  setWord16(e, 50, 1024);
  setWord16(e, 52, 12);
}

}  // namespace

// Stands between two unnamed namespaces because the header declares it for other callers, while
// allDefaults and optDefaults use it too. The pointer is not checked and must not be null.
void optContactSheetDefaults(uint8_t* c) {
  setWord16(c, 0, 320);
  setWord16(c, 2, 3);
  setWord16(c, 4, 12);
  c[6] = 1;
  c[7] = 0;
  c[8] = 0;
  c[9] = 1;
}

namespace {

void columnDefaults(optionsRecord* r) {
  optDefaultColumns(&r->prfLvColsCF, 1);
  optDefaultColumns(&r->prfLvColsCat, 2);
  optDefaultColumns(&r->prfLvColsAudio, 3);
  optDefaultColumns(&r->prfLvColsFind, 4);
}

// Takes over the value, which the caller must not free. The value is already built when the old
// string is freed, so it must not share memory with the field.
void replaceString(strBlock* field, strBlock value) {
  memFreeDA(field);
  *field = value;
}

// Works on new records and on records in use, so whatever owns memory is freed or replaced rather
// than just overwritten. It also reaches outside the record: building the default log path makes
// its folder on disk.
void allDefaults(optionsRecord* r) {
  for (uint32_t id : kOn) *optFlagAt(r, id) = 1;
  for (uint32_t id : kOff) *optFlagAt(r, id) = 0;
  r->scan.qupdReuse = 1;

  // The largest 64-bit value, so no file size can exceed the limit.
  r->scan.prfScnMaxFileSize = ~uint64_t{0};
  r->scan.prfScnMaxNumParallel = 3;
  r->scan.prfScnImgPrvSize = 256;
  r->scan.prfScnMoviePrvSize = 320;
  r->scan.prfScnMoviePrvPrcnt = 22;
  r->scan.prfScnTextPrvSize = 1024;
  r->prfDspImgThumbnailSize = 192;
  r->prfThumbnailsHqThreshold = 300;
  r->prfExportKmzThumbSize = 320;
  r->prfMainListViewStyle = 4;
  r->prfMainListViewCatFldStyle = 4;
  r->prfMainWndDisplayMode = r->prfMainWndTvDisplayMode = r->prfFindWndDisplayMode = 6547;
  r->prfAutoSyncDelay = 8000;
  r->prfMemUsage = 40;
  r->prfLastUsedGPSdistance = 2000;
  r->prfLastUsedGPSunit = 0;
  r->prfLastUsedMapMode = 35468;
  r->prfLastUsedMapInspMapMode = 35469;
  r->prfQuickFindMode = 45501;
  r->prfPiCnvFormat = 9;
  r->prfPiCnvSize = 0;
  r->prfPiCnvQuality = 75;
  r->prfLastUpdateCheck = 0;
  r->prfLoggingLevel = 0;
  r->prfFindDisplayPerformance = 0xFFFFFFFFu;
  r->prfMainWndLeftBarPos = 208;
  r->prfMainWndRightBarPos = 716;
  r->prfMainWndLeftHrzBarPos = 380;
  r->prfMainWndRightHrzBarPos = 380;
  r->prfMainWndRect = optRect{22, 22, 1018, 682};
  r->prfFindWinRect = optRect{22, 442, 897, 742};
  r->prfInspectorWinRect = optRect{};
  r->quickFindHistory = 20;
  r->genReportsRaw = r->genReportsMovies = r->genReportsFFmpeg = 255;
  r->genNotStarted = 0;

  const bool decodable = prefsImaging().picturesDecodable();
  r->scan.prfScnImgInfos = decodable;
  r->showListIcons = decodable;
  r->scan.prfScnAskShellThumbs = uOsVersion() >= 9;
  r->prfScnUseAspi = 0;  // no ASPI interface here
  replaceString(&r->prfLogFilePath, optDefaultPath(optPathEventsLog));
  replaceString(&r->lastQueryPath, optDefaultPath(optPathLastQuery));
  // Entry 0 is set apart from the schemes; the call below fills entries 1 to 15 with scheme 0.
  r->prfLabelColors[0] = 0xFFFFFFFFu;
  optColorTable(r->prfLabelColors, 1, 0);

  const prefsImagingHooks& imaging = prefsImaging();
  // Unlike the other menu bitmaps this one is always replaced, so the old handle is deleted first
  // or it would be lost.
  if (r->menuBitmap33) imaging.deleteBitmap(r->menuBitmap33);
  r->menuBitmap33 = imaging.smallIconBitmap(kBitmap33Icon);
  makeMenuBitmaps(r, kDefaultMenuBitmaps);

  columnDefaults(r);
  memFreeDA(&r->prfFreedbSites);
  r->prfFreedbPrefSiteID = 0;
  std::memset(r->prfFreedbUserMail, 0, sizeof r->prfFreedbUserMail);
  optFind7Zip(r, false);
  optFindViewers(r);

  exportDefaults(r->prfExport);
  optContactSheetDefaults(r->prfMovieContactSheetCfg);
  optDefaultFilterSet(r->prfDspCustomFilterSet);
}

// The fixed colours of schemes 0 and 7 (entries 1 to 3 differ).
constexpr uint32_t kScheme0First[] = {0x0000FF, 0x0080FF, 0x00FFFF};
constexpr uint32_t kScheme7First[] = {0x767EF8, 0x5DBAF4, 0x6DE6F1};
// Entries 4 to 15 of both schemes: twelve colours which, after the three above, make up the
// fifteen labels.
constexpr uint32_t kSchemeRest[] = {0x008000, 0xFF0000, 0x82004B, 0xD30094, 0x585858, 0x4646FF,
                                    0x58A0FF, 0xA0FFFF, 0x00E400, 0xFF5050, 0xD2009B, 0xFB00BC};

// Packs red into the lowest byte, as 0x00BBGGRR. The masks keep a component above 255 from
// spilling into its neighbour; the formulas below stay under 256 for entries 1 to 15.
uint32_t colour(uint32_t r, uint32_t g, uint32_t b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }

// The entry i must be 1 to 15, since the fixed tables are indexed with i - 1 and i - 4. For
// example, scheme 1 with i = 1 gives red 51, green 91 and blue 255, which is 0xFF5B33.
uint32_t schemeColour(uint32_t scheme, uint32_t i) {
  switch (scheme) {
    case 1: return colour(11 * i + 40, 11 * i + 80, 255);
    case 2: return colour(13 * i + 20, 12 * i + 30, 185);
    case 3: return colour(15 * i + 10, 15 * i + 10, 15 * i + 10);
    case 4: return colour(16 * i, 16 * i, 16 * i);
    case 5: return colour(14 * i + 20, 14 * i + 20, 14 * i + 20);
    case 6: return colour(255, 15 * i, 2 * i);
    default:
      // Only scheme 7 has its own first three colours, so an unknown scheme ends up with those of
      // scheme 0.
      if (i <= 3) return (scheme == 7 ? kScheme7First : kScheme0First)[i - 1];
      return kSchemeRest[i - 4];
  }
}

// Makes the store anew, empty, with the data area of the defaults.
statusCode freshStore(FDA* f) {
  // The old content is released before the new area is requested, so after a failure the old
  // entries are gone as well.
  memFreeFDA(f);
  return memInitFDA(f, kStoreBytes, false) == stOk ? stOk : stFail;
}

// The path of a folder and a name, the folder made when missing (0700: it
// is the user's own).
strBlock inOwnFolder(const std::string& folder, const char* name) {
  // Without this check a missing base folder would turn into a path directly under the root.
  if (folder.empty()) return strFromView(std::u16string_view());
  pf::makeFolders(folder, 0700);
  return strFromFileName(folder + "/" + name);
}

}  // namespace

// The single groups call the same routines as the full set, so resetting one part gives the values
// a complete reset would. An unknown group still returns stOk.
statusCode optDefaults(optionsRecord* record, uint32_t group) {
  optionsRecord* r = record ? record : optCurrentRecord();
  if (!r) return stFail;
  switch (group) {
    case optGroupAll: allDefaults(r); break;
    case optGroupColumns: columnDefaults(r); break;
    case optGroupExport: exportDefaults(r->prfExport); break;
    case optGroupContactSheet: optContactSheetDefaults(r->prfMovieContactSheetCfg); break;
    case optGroupFilterSet: optDefaultFilterSet(r->prfDspCustomFilterSet); break;
    default: break;
  }
  return stOk;
}

void optMakeMenuBitmaps(optionsRecord* r) {
  // Covers all thirteen rows; those the defaults already made are skipped.
  if (r) makeMenuBitmaps(r, std::size(kMenuBitmaps));
}

statusCode optColorTable(uint32_t* table, uint32_t first, uint32_t scheme) {
  if (!table) return stOk;
  // Two bounds end the loop: the fifteen colours of a scheme and the end of the table. Colours are
  // counted from the scheme's first, not from the table index: with first = 4, table[4] gets
  // colour 1 and table[15] gets colour 12. A first of 16 or more writes nothing.
  for (uint32_t i = 1; i <= optLabelCount && first + i - 1 < optLabelColorCount; ++i)
    table[first + i - 1] = schemeColour(scheme, i);
  return stOk;
}

strBlock optDefaultPath(uint32_t code) {
  switch (code) {
    case optPathEventsLog: {
      const std::string state = pf::stateHome();
      // An empty state folder is passed on as it is; adding "/Orvisto" to it would name a folder
      // under the root.
      return inOwnFolder(state.empty() ? state : state + "/Orvisto", "OrvistoEvents.log");
    }
    case optPathLastQuery: {
      strBlock data{};
      if (feSpecialFolder(feFolderAppData, &data, true) != stOk) return strFromView(std::u16string_view());
      strAppendWide(&data, u"/HolmvaneLastUsed.query");
      return data;
    }
    case optPathCatalogFolder: {
      strBlock docs{};
      if (feSpecialFolder(feFolderDocuments, &docs, true) != stOk) return strFromView(std::u16string_view());
      // The folder name is two resource strings joined by a space, so it follows the resources and
      // is not fixed here.
      strAppendWChar(&docs, u'/');
      strAppendResource(&docs, 0);
      strAppendWChar(&docs, u' ');
      strAppendResource(&docs, 15199);
      return docs;
    }
    default:
      return strFromView(std::u16string_view());
  }
}

statusCode optDefaultLabels(FDA* labels) {
  if (!labels || freshStore(labels) != stOk) return stFail;
  // Names come from resources 8301 to 8315. An empty one is freed and not stored, but the others
  // keep their own number i, so a gap does not shift the labels after it.
  for (uint32_t i = 0; i < optLabelCount; ++i) {
    strBlock name = strFromResource(8301 + i);
    if (strLength(name)) fdaAppendString(name, labels, i, optLabelType, true);
    else memFreeDA(&name);
  }
  return stOk;
}

statusCode optDefaultTextEntries(FDA* entries) {
  if (!entries || freshStore(entries) != stOk) return stFail;
  for (uint32_t i = 0; i < 5; ++i) {
    strBlock title = strFromResource(8487 + i);
    if (strLength(title)) fdaAppendString(title, entries, i, optTextEntryType, true);
    else memFreeDA(&title);
  }
  // The five titles take numbers 0 to 4 from resources 8487 to 8491. The counter goes in last
  // because freshStore has just emptied the table, and its status becomes the result.
  return optSeedTextCounter(entries);
}

statusCode optSeedTextCounter(FDA* entries) {
  if (!entries) return stFail;
  // A table is made only when there is none, so seeding an existing one keeps its other entries.
  if (!entries->data && memInitFDA(entries, kStoreBytes, false) != stOk) return stFail;
  return fdaSetString(strFromView(u"1", true), entries, optTextSerialCounter, optTextEntryType, -1, 0, true);
}

// The order of ids in each array is the order of the columns on screen, as the loop below numbers
// the positions from it.
statusCode optDefaultColumns(DA* list, uint32_t kind) {
  static const uint16_t k1[] = {4276, 4277, 4279, 4281, 4290, 4284, 4286};
  static const uint16_t k2[] = {4276, 4277, 4289, 4279, 4290, 4281, 4284};
  static const uint16_t k3[] = {4276, 4289, 4349, 4290, 4284};
  static const uint16_t k4[] = {4276, 4277, 4279, 4293, 4294, 4289};
  static const uint16_t k5[] = {4276, 4318, 4322, 4323, 4319, 4321, 4320};
  static const uint16_t k6[] = {4276};
  struct layout {
    const uint16_t* ids;
    uint32_t count;
  };
  // Indexed by kind - 1, so the range check below must come first. Kinds 6 to 8 share the layout
  // with a single column.
  static const layout kinds[] = {{k1, std::size(k1)}, {k2, std::size(k2)}, {k3, std::size(k3)},
                                 {k4, std::size(k4)}, {k5, std::size(k5)}, {k6, 1}, {k6, 1}, {k6, 1}};
  if (!list || kind < 1 || kind > 8) return stOk;
  const layout& l = kinds[kind - 1];
  memFreeDA(list);
  memInitDA(list, sizeof(columnEntry), kind >= 6 ? 3 : 16, false);
  for (uint32_t i = 0; i < l.count; ++i) {
    columnEntry e = optColumnDef(l.ids[i]);
    e.position = static_cast<uint16_t>(i);
    // The column of field 1 gets a width of its own in these kinds, 180 in kind 5 and 362 where it
    // may stand alone; in kinds 1 to 4 it keeps the width from its definition.
    if (e.fieldId == 1 && kind == 5) e.width = 180;
    if (e.fieldId == 1 && kind >= 6) e.width = 362;
    memAppendDA(list, &e);
  }
  return stOk;
}
