// Options record: the fields of every option, the accessors by id, the
// record's creation on first use and its release, the foundation's upcalls.
#include "prefs/options.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "core/upcalls.h"
#include "prefs/optionsConfig.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsFields.h"
#include "prefs/optionsGeo.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/utilityRegistry.h"

namespace {

using ft = optFieldType;

// ---- the fields ---------------------------------------------------------------------------

constexpr bool isRunTimeId(uint32_t id) {
  // Ids listed here get stored = false in their row, so optStoredField never returns them. A new
  // run-time id left out of this list counts as a stored option, without any compile error.
  switch (id) {
    case rtShowListIcons: case rtReservedSwitch: case rtLogAudioFiles: case rtMenuBitmap33:
    case rtMenuBitmap98: case rtMenuBitmap99: case rtMenuBitmap102: case rtMenuBitmap103: case rtMenuBitmap104:
    case rtMenuBitmap105: case rtMenuBitmap106: case rtMenuBitmap117: case rtMenuBitmap118: case rtMenuBitmap119:
    case rtMenuBitmap120: case rtMenuBitmap121: case rtMenuBitmap122: case rtIrfanViewCommand:
    case rtXnViewCommand: case rtToolbarHeight: case rtGeoPlaces: case rtMapServices: case rtViewersFound:
    case rtLastQueryPath: case rtBottomBarHeight: case rtCatFolderFromCmdLine: case rtNoSave: case rtNoQlcStore:
    case rtXpdfFound: case rtQuickFindHistory: case rtGenReportsRaw: case rtGenReportsMovies:
    case rtGenNotStarted: case rtFFmpegFound: case rtGenReportsFFmpeg: case rtScanDebug:
    case rtAutoUpdateThisRun: case rtClipToken: case rtClipTokenList: case rtClipGpsLocation:
      return true;
    default:
      return false;
  }
}

constexpr optField field(uint32_t id, size_t offset, ft type, uint8_t access, size_t size) {
  // Offset and size are narrowed to 16 bits without a check here; the static_assert after the
  // table guards the cast. An offset of 0x10004 would otherwise become 4, and the accessors would
  // touch the wrong field.
  return optField{id, static_cast<uint16_t>(offset), type, access, static_cast<uint16_t>(size), !isRunTimeId(id)};
}

// Offsets and sizes come from the struct, so a field may move without an edit in the table. The
// type in its row must be kept in step by hand, because the number accessors choose the width by
// type and not by size.
#define OFS(m) offsetof(optionsRecord, m)
#define SZ(m) sizeof(optionsRecord::m)
// A field named after its option, in the record or in the scan settings.
#define F(m, type, access) field(m, OFS(m), type, access, SZ(m))
// The offset runs through the nested scan member, so a scan option is addressed from the start of
// optionsRecord like any other field and needs no second base pointer.
#define S(m, type, access) field(m, OFS(scan.m), type, access, sizeof(ScanSettings::m))
// A field under an id of its own.
#define R(id, m, type, access) field(id, OFS(m), type, access, SZ(m))
// Handle i of the array, 8 bytes each: index 3 lies 24 bytes past the start of menuBitmaps. The
// index follows the array and not the id, whose numbers have gaps.
#define BMP(id, i) field(id, OFS(menuBitmaps) + 8 * (i), ft::handle, optAccessGet, 8)

// The rights decide which accessors know an id. With N neither getter nor setter finds it, and the
// field is reached through its descriptor or the record itself.
constexpr uint8_t G = optAccessGet, W = optAccessSet, B = optAccessBoth, N = optAccessNone;

// One row per id, not per field, so two ids may share a field. The accessors reach showListIcons
// as rtShowListIcons, while the stored row is prfShowListIcons, which has no rights;
// prfMainWndVBarPos and prfMainWndLeftBarPos read and write the same position. A field that owns
// memory or a handle must have a single row, since optFree releases row by row. The slot maps are
// computed from this table, so a moved row needs no edit there.
constexpr optField kFields[] = {
    // Scan settings
    S(prfScnMaxFileSize, ft::u64, B),
    S(prfScanVersionInfo, ft::u8, B),
    S(prfScanArcZip, ft::u8, B),
    S(prfScanArcCab, ft::u8, B),
    S(prfScanArcTar, ft::u8, B),
    S(prfScanArcRar, ft::u8, N),
    S(prfQryFreedb, ft::u8, B),
    S(prfScnReadCDTEXT, ft::u8, W),
    S(prfScnReadISRC, ft::u8, W),
    S(prfQueryMusicBrainz, ft::u8, W),
    S(prfScnMp3, ft::u8, B),
    S(prfScnIgnoreInvisible, ft::u8, B),
    S(prfScnIgnoreMacBundles, ft::u8, B),
    S(prfScnIgnoreIcons, ft::u8, B),
    S(prfScnDiscoverSequences, ft::u8, B),
    S(prfScnUseQuickUpdate, ft::u8, B),
    S(prfScnThoroughQkUpd, ft::u8, B),
    S(prfScnMD5, ft::u8, B),
    S(prfScnMaxNumParallel, ft::u32, G),
    S(prfScnImgInfos, ft::u8, B),
    S(prfScnImgPreviews, ft::u8, G),
    S(prfScnImgPrvSize, ft::u32, B),
    S(prfScnMovieInfos, ft::u8, N),
    S(prfScnMoviePreviews, ft::u8, G),
    S(prfScnMoviePrvSize, ft::u32, G),
    S(prfScnMoviePrvPrcnt, ft::u32, B),
    S(prfScnTextPreviews, ft::u8, B),
    S(prfScnTextPrvSize, ft::u32, B),
    S(prfScnAskShellThumbs, ft::u8, B),
    S(prfScnIgnoreVOB, ft::u8, B),
    S(prfScnIgnoreMTS, ft::u8, B),
    S(prfScnIgnoreTS, ft::u8, B),
    S(prfScnIgnoreCode, ft::u8, W),
    S(prfScnIgnoreXML, ft::u8, W),
    S(prfScnIgnorePDFparser, ft::u8, B),
    S(prfScnIgnoreWord, ft::u8, B),
    S(prfScnIgnoreRTF, ft::u8, B),
    S(prfScnIgnoreMOVmetadata, ft::u8, B),
    S(prfScnIgnoreXMPinMOV, ft::u8, B),
    S(prfScnIgnoreEbookArchives, ft::u8, B),
    S(prfScnReadZipWith7zip, ft::u8, B),
    S(prfScnPreferMP4coverArt, ft::u8, B),
    S(prfScnIgnoreEXIForientation, ft::u8, B),
    S(prfScnReadRAWwithXFT, ft::u8, B),
    S(prfScnXpdfReadContent, ft::u8, B),
    S(prfScnXpdfReadThumbnail, ft::u8, B),
    S(prfScnShowPerformanceStats, ft::u8, B),
    S(prfScnIdentifyBContent, ft::u8, B),
    S(prfScnFFmpegReadThumbnail, ft::u8, B),
    S(prfScnFFmpegFFFF, ft::u8, B),
    S(prfScnUse7zip, ft::u8, G),
    S(prfScnReadBooksEPUB, ft::u8, B),
    S(prfScnReadBooksComix, ft::u8, B),

    // Scan dialog and further scan switches
    F(prfConfirmScanOpts, ft::u8, B),
    F(prfAskForPartialCatalogs, ft::u8, B),
    F(prfScnAucdReadCoverArt, ft::u8, B),
    F(prfScnAucdReadCoverArtA, ft::u8, B),
    R(rtScanDebug, scanDebug, ft::u8, B),
    F(prfScanLastPathScanned, ft::str, B),
    F(prfWriteExtendedCatalogs, ft::u8, B),
    F(prfScnStoreFailedIDs, ft::u8, B),
    F(prfScnQupdCheckXMPsidecars, ft::u8, B),
    F(prfScnFileNotFoundIsScanError, ft::u8, B),
    F(prfScnQupdIgnoreCreationDates, ft::u8, B),
    F(prfScnXFTdisarmLargeFileSupport, ft::u8, B),

    // Lists and views
    R(rtShowListIcons, showListIcons, ft::u8, B),
    R(prfShowListIcons, showListIcons, ft::u8, N),
    F(prfUseContentSpecificLvView, ft::u8, B),
    F(prfMainListViewStyle, ft::u32, B),
    F(prfMainListViewCatFldStyle, ft::u32, B),
    F(prfMainWndDisplayMode, ft::u32, B),
    F(prfMainWndTvDisplayMode, ft::u32, B),
    F(prfFindWndDisplayMode, ft::u32, B),
    F(prfFindListViewStyle, ft::u32, B),
    F(prfShowToolTips, ft::u8, B),
    F(prfDspImgThumbnailSize, ft::u32, B),
    F(prfExportKmzThumbSize, ft::u32, B),
    F(prfThumbnailsHqThreshold, ft::u32, B),

    // Behaviour
    F(prfUseQuickTimeOverride, ft::u8, G),
    F(prfSortTreeView, ft::u8, B),
    F(prfSortSimulateExplorer, ft::u8, B),
    F(prfSortTags, ft::u8, B),
    F(prfAllowEditIPTC, ft::u8, B),
    F(prfSaveIPTCinFiles, ft::u8, B),
    F(prfConfirmDeletion, ft::u8, B),
    F(prfEnableFileDelete, ft::u8, B),
    F(prfAlwaysRenameLinkedFiles, ft::u8, B),
    F(prfConfirmMultiItemEdits, ft::u8, B),
    F(prfInspectorShowTooltips, ft::u8, B),
    F(prfInspectorShowTooltipsEdit, ft::u8, B),
    F(prfPreserveModificationDate, ft::u8, B),
    F(prfFndItemDblClkShowInCatalog, ft::u8, B),
    F(prfFindDefaultToDetailsView, ft::u8, B),
    F(prfHideSatellitesOnDeactivate, ft::u8, B),
    F(prfUseVolumeIDs, ft::u8, B),
    F(prfUseOldFileDialogs, ft::u8, B),
    F(prfPlaySound, ft::u8, B),
    R(rtLogAudioFiles, logAudioFiles, ft::u8, G),
    R(rtReservedSwitch, reservedSwitch, ft::u8, B),
    F(prfScnUseAspi, ft::u8, B),
    F(prfUseQlc, ft::u8, B),
    F(prfUseAutoSync, ft::u8, B),

    // Sync and auto-update
    F(prfAutoSyncDelay, ft::u32, B),
    F(prfLogAutoSync, ft::u8, B),
    R(rtAutoUpdateThisRun, autoUpdateThisRun, ft::u8, B),
    F(prfDoAutoUpdate, ft::u8, B),
    F(prfDoAutoUpdateSerialized, ft::u8, B),
    F(prfDoAutoUpdateSerializedAll, ft::u8, B),
    F(prfDoAutoUpdateStoredSettings, ft::u8, B),
    F(prfAupdExtensiveLogging, ft::u8, B),
    F(prfPreferStoredSettings, ft::u8, B),

    // Vocabularies
    F(prfKeywordsInspTgt, ft::u32, B),
    F(prfKeywordsItemsTgt, ft::u32, B),
    F(prfKeywordsStgAreaTgt, ft::u32, B),
    F(prfKeywordsAutoAdd, ft::u8, B),
    F(prfPeopleAutoAdd, ft::u8, B),
    F(prfAnnotationsAutoAdd, ft::u8, B),
    F(prfStorePresetsLocally, ft::u8, B),
    F(prfDndExcludeLongPaths, ft::u8, B),
    F(prfSearchSmallCatsFirst, ft::u8, B),
    F(prfKeepCatsLoaded, ft::u8, B),

    // Memory, map and QuickFind
    F(prfMemUsage, ft::u32, B),
    R(rtMenuBitmap33, menuBitmap33, ft::handle, G),
    F(prfLastUsedGPSdistance, ft::u32, B),
    F(prfLastUsedGPSunit, ft::u32, B),
    F(prfLastUsedMapMode, ft::u32, B),
    F(prfLastUsedMapInspMapMode, ft::u32, B),
    F(prfQuickFindMode, ft::u16, B),

    // Catalog folder
    F(RootCatFolder, ft::str, B),
    F(prfRecentRCFs, ft::store, N),

    // Run-time state
    R(rtCatFolderFromCmdLine, catFolderFromCmdLine, ft::u8, B),
    R(rtNoSave, noSave, ft::u8, B),
    R(rtNoQlcStore, noQlcStore, ft::u8, B),
    F(prfIsOffline, ft::u8, B),

    // Reader switches
    F(prfPreferXMP, ft::u8, B),
    F(prfDisarmXMP, ft::u8, B),
    F(prfDisarmRAW, ft::u8, B),
    F(prfDisarmFLAC, ft::u8, B),
    F(prfDisarmQT, ft::u8, B),
    F(prfDisarmDS, ft::u8, B),
    F(prfDisarmXFT, ft::u8, B),
    F(prfDisarmIFW, ft::u8, B),

    // Picture conversion
    F(prfPiCnvFormat, ft::u32, B),
    F(prfPiCnvSize, ft::u32, B),
    F(prfPiCnvQuality, ft::u32, B),
    F(prfPiCnvMetaData, ft::u8, B),
    F(prfPiCnvStoredPvw, ft::u8, B),
    F(prfPiCnvKeepDates, ft::u8, B),

    F(prfInspectorVisibleElements, ft::list, B),

    // Main window
    F(prfMainWndRect, ft::rect, B),
    R(rtToolbarHeight, toolbarHeight, ft::u32, B),
    F(prfMainWndLeftBarPos, ft::u32, B),
    R(prfMainWndVBarPos, prfMainWndLeftBarPos, ft::u32, B),
    F(prfMainWndRightBarPos, ft::u32, B),
    F(prfMainWndLeftHrzBarPos, ft::u32, B),
    F(prfMainWndRightHrzBarPos, ft::u32, B),
    F(prfMainWndBB, ft::rect, B),
    F(prfMainWndBBM, ft::rect, B),
    F(prfMainWndMax, ft::u8, B),
    R(rtBottomBarHeight, bottomBarHeight, ft::u32, B),

    // Column layouts
    F(prfLvColsCF, ft::list, B),
    F(prfLvColsCat, ft::list, B),
    F(prfLvColsAudio, ft::list, B),
    F(prfLvColsAupd, ft::list, B),

    // Tool windows
    F(prfFindIsOpen, ft::u8, B),
    F(prfFindIsDocked, ft::u8, B),
    F(prfFindWinRect, ft::rect, B),
    F(prfLvColsFind, ft::list, B),
    F(prfInspectorIsOpen, ft::u8, B),
    F(prfInspectorIsDocked, ft::u8, B),
    F(prfInspectorWinRect, ft::rect, B),
    F(prfMapInspectorIsOpen, ft::u8, B),
    F(prfRorOdovedIsOpen, ft::u8, B),
    F(prfRorOdovedWinRect, ft::rect, B),
    F(prfRorOdovedKeepOnTop, ft::u8, B),
    F(prfAutoUpdateIsOpen, ft::u8, B),
    F(prfAutoUpdateDlgRect, ft::rect, B),

    // Menu bitmaps
    BMP(rtMenuBitmap98, 0),
    BMP(rtMenuBitmap99, 1),
    BMP(rtMenuBitmap102, 2),
    BMP(rtMenuBitmap103, 3),
    BMP(rtMenuBitmap104, 4),
    BMP(rtMenuBitmap105, 5),
    BMP(rtMenuBitmap106, 6),
    BMP(rtMenuBitmap117, 7),
    BMP(rtMenuBitmap118, 8),
    BMP(rtMenuBitmap119, 9),
    BMP(rtMenuBitmap120, 10),
    BMP(rtMenuBitmap121, 11),
    BMP(rtMenuBitmap122, 12),

    // Vocabulary windows
    F(prfKeywordsIsOpen, ft::u8, B),
    F(prfKeywordsDlgRect, ft::rect, B),
    F(prfKeywordsKeepOnTop, ft::u8, B),
    F(prfDisplayFilterIsOpen, ft::u8, B),
    F(prfPeopleIsOpen, ft::u8, B),
    F(prfPeopleDlgRect, ft::rect, B),
    F(prfPeopleKeepOnTop, ft::u8, B),
    F(prfPresetsIsOpen, ft::u8, B),
    F(prfPresetsKeepOnTop, ft::u8, B),
    F(prfPresetsDlgRect, ft::rect, B),
    F(prfAnnotationsIsOpen, ft::u8, B),
    F(prfAnnotationsKeepOnTop, ft::u8, B),
    F(prfAnnotationsDlgRect, ft::rect, B),
    F(prfCollectionsIsOpen, ft::u8, B),

    // Audio-CD services
    F(prfFreedbUserMail, ft::ansi, N),
    F(prfFreedbSites, ft::list, W),
    F(prfFreedbPrefSiteID, ft::s32, N),

    // Labels and records
    F(prfUseColoredLabels, ft::u8, B),
    F(prfLabelColors, ft::block, N),
    R(prfLabels, labels, ft::store, N),
    F(prfExport, ft::block, N),
    F(prfMovieContactSheetCfg, ft::block, N),
    F(prfDspCustomFilterSet, ft::block, N),
    F(prfDspCstFilterDlgRect, ft::rect, B),
    R(prfCstFlds, textEntries, ft::store, N),

    // Photo service
    F(prfLocrUserName, ft::str, B),
    F(prfLocrPasswd, ft::str, B),
    F(prfLocrPrivacy, ft::u32, B),
    F(prfLocrSize, ft::u32, B),

    // KMZ export
    F(prfExportKmzMetadata, ft::u8, B),
    F(prfExportKmzTime, ft::u8, B),
    F(prfCtShtFrameWaitMs, ft::u32, B),

    // Outside programs
    R(rtViewersFound, viewersFound, ft::u32, G),
    R(rtIrfanViewCommand, irfanViewCommand, ft::str, G),
    R(rtXnViewCommand, xnViewCommand, ft::str, G),
    F(prfSlideShowViewer, ft::u32, B),
    R(rtXpdfFound, xpdfFound, ft::u8, B),
    F(prfScnXpdfPath, ft::str, G),
    R(rtFFmpegFound, ffmpegFound, ft::u8, B),
    F(prfScnFFmpegPath, ft::str, G),
    F(prfSevenZipPath, ft::str, G),

    // Clipboard formats
    field(rtClipToken, OFS(clipFormats), ft::u32, B, 4),
    field(rtClipTokenList, OFS(clipFormats) + 4, ft::u32, B, 4),
    field(rtClipGpsLocation, OFS(clipFormats) + 8, ft::u32, B, 4),

    // Updates and logging
    F(prfCheckUpdatesAuto, ft::u8, B),
    F(prfLastUpdateCheck, ft::u32, B),
    F(prfVersionToSkip, ft::ansi, B),
    F(prfLoggingLevel, ft::u32, B),
    F(prfLogKeepArchives, ft::u8, B),
    F(prfLogRemoveOldArchives, ft::u8, B),
    F(prfShowDebugMenu, ft::u8, B),
    F(prfFindDisplayPerformance, ft::u32, B),
    F(prfCustomTempPath, ft::str, B),
    F(prfLogFilePath, ft::str, B),
    R(rtLastQueryPath, lastQueryPath, ft::str, G),

    // Places
    R(rtGeoPlaces, geoPlaces, ft::list, G),
    R(rtMapServices, mapServices, ft::list, G),

    // QuickFind
    F(prfKeepRecentQuickFinds, ft::u8, B),
    F(prfRecentQuickFinds, ft::store, N),
    R(rtQuickFindHistory, quickFindHistory, ft::s16, G),
    F(prfQuickFindInSelection, ft::u8, B),

    // Units and generator
    F(prfUseDecimalBytes, ft::u8, B),
    F(prfUseSIbyteUnits, ft::u8, B),
    R(rtGenReportsRaw, genReportsRaw, ft::u8, B),
    R(rtGenReportsMovies, genReportsMovies, ft::u8, B),
    R(rtGenReportsFFmpeg, genReportsFFmpeg, ft::u8, B),
    R(rtGenNotStarted, genNotStarted, ft::u8, B),
    F(spExtFmtWasWarned, ft::u8, B),
};

#undef OFS
#undef SZ
#undef F
#undef S
#undef R
#undef BMP

static_assert(sizeof(optionsRecord) < 0x10000, "field offsets fit 16 bits");

// ---- the accessors' id sets ------------------------------------------------------------
//
// One slot per id: 0 to 1103, then 7232 to 7239. Each family of accessors
// has its own map from slot to field (index + 1; 0 for an id it does not
// know), built at compile time from the field list.

constexpr uint32_t kLowIds = 1104;
constexpr uint32_t kReaderIds = 7232;
// The 8 is the number of ids in the second range and appears again in slotOf; a wider range means
// changing both.
constexpr uint32_t kSlots = kLowIds + 8;

constexpr uint32_t slotOf(uint32_t id) {
  // The subtraction is unsigned, so an id between the two ranges wraps to a huge number and fails
  // the test. Id 7235 gives slot 1107, while 1200 gives kSlots, the mark for an id without a slot.
  return id < kLowIds ? id : (id - kReaderIds < 8 ? kLowIds + (id - kReaderIds) : kSlots);
}

enum class family : uint8_t { flag, number, text, list, rect, handle };

// Field types of several widths share a family, so one getter serves them all; optGetInt and
// optSetInt then choose the width by the row's type.
constexpr family familyOf(ft t) {
  switch (t) {
    case ft::u8: return family::flag;
    case ft::u16: case ft::s16: case ft::u32: case ft::s32: case ft::u64: return family::number;
    case ft::str: case ft::ansi: return family::text;
    case ft::list: return family::list;
    case ft::rect: return family::rect;
    case ft::handle: return family::handle;
    default: return family::flag;  // stores and blocks have no accessor
  }
}

struct slotMap {
  uint16_t field[kSlots];
};

// Row i is entered as i + 1, because the fresh map is filled with 0 and 0 has to mean unknown: the
// first row appears as 1. If two rows of a family had the same id and right, the later one would
// win.
constexpr slotMap makeMap(family fam, uint8_t accessBit) {
  slotMap m{};
  for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) {
    const optField& f = kFields[i];
    // These must drop out before familyOf is asked, since it would count them as flags.
    if (f.type == ft::store || f.type == ft::block) continue;
    if (familyOf(f.type) != fam || !(f.access & accessBit)) continue;
    uint32_t s = slotOf(f.id);
    // A row whose id lies outside both ranges is dropped here without a compile error, and the
    // accessors then treat the id as unknown. Extend slotOf before adding such an id.
    if (s < kSlots) m.field[s] = static_cast<uint16_t>(i + 1);
  }
  return m;
}

// Separate maps for reading and writing are what enforces the rights. A row with W, such as
// prfScnReadCDTEXT, is absent from kBoolGet, so reading it from the record through optGetBool
// gives 0 even after optSetBool has stored 1.
constexpr slotMap kBoolGet = makeMap(family::flag, optAccessGet);
constexpr slotMap kBoolSet = makeMap(family::flag, optAccessSet);
constexpr slotMap kIntGet = makeMap(family::number, optAccessGet);
constexpr slotMap kIntSet = makeMap(family::number, optAccessSet);
constexpr slotMap kStrGet = makeMap(family::text, optAccessGet);
constexpr slotMap kStrSet = makeMap(family::text, optAccessSet);
constexpr slotMap kListGet = makeMap(family::list, optAccessGet);
constexpr slotMap kListSet = makeMap(family::list, optAccessSet);
constexpr slotMap kRectMap = makeMap(family::rect, optAccessBoth);
constexpr slotMap kHandleMap = makeMap(family::handle, optAccessGet);

// The field of the id in the map, or null.
inline const optField* lookup(const slotMap& m, uint32_t id) {
  // Null means the same for an id out of range, an id of another family and an id without the
  // right; callers turn it into their default answer or false.
  uint32_t s = slotOf(id);
  if (s >= kSlots) return nullptr;
  uint16_t i = m.field[s];
  return i ? &kFields[i - 1] : nullptr;
}

// ---- the record's life -------------------------------------------------------------------

optionsRecord g_storage;                      // the record, zero-filled until created
std::atomic<optionsRecord*> g_record{nullptr}; // published once loaded
std::mutex g_create;                          // one creation at a time
// Set only on the thread that is running options(), so that accessors called by the loading code
// work on the unfinished record while other threads still find none.
thread_local optionsRecord* t_loading = nullptr;
// Result of the last load, written before the record is published and logged by optGetAll.
statusCode g_loadStatus = stOk;

optionsRecord* createRecord() {
  // This test has to come before the lock. An accessor called during options() comes back here on
  // the same thread, which already holds g_create, and that mutex is not recursive.
  if (t_loading) return t_loading;
  std::lock_guard<std::mutex> g(g_create);
  // A thread that waited for the lock finds the record loaded by the one before it and must not
  // load it again.
  if (optionsRecord* r = g_record.load(std::memory_order_acquire)) return r;
  optionsRecord* r = &g_storage;
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  t_loading = r;
  g_loadStatus = options();
  t_loading = nullptr;
  // The release store pairs with the acquire loads of g_record: a thread that sees the pointer
  // also sees the loaded fields.
  g_record.store(r, std::memory_order_release);
  // What the record holds is released at the latest when the process ends
  // (the record itself stays, so a late reader finds empty values).
  static const bool releasedAtExit = std::atexit([] { optFree(); }) == 0;
  (void)releasedAtExit;
  return r;
}

// Costs one atomic load once the record is published. During a load g_record is still null, so the
// loading thread goes through createRecord each time and gets t_loading back.
inline optionsRecord* rec() {
  optionsRecord* r = g_record.load(std::memory_order_acquire);
  return r ? r : createRecord();
}

template <typename T>
T readAt(const optionsRecord* r, const optField& f) {
  // Copying bytes needs neither alignment nor a matching declared type. The count is that of T and
  // not f.size, so the caller must choose T by the row's type.
  T v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(r) + f.offset, sizeof v);
  return v;
}
template <typename T>
void writeAt(optionsRecord* r, const optField& f, T v) {
  std::memcpy(reinterpret_cast<uint8_t*>(r) + f.offset, &v, sizeof v);
}

strBlock& strAt(optionsRecord* r, const optField& f) { return *reinterpret_cast<strBlock*>(optFieldAt(r, f)); }
DA& listAt(optionsRecord* r, const optField& f) { return *reinterpret_cast<DA*>(optFieldAt(r, f)); }

strBlock emptyString(bool temp) { return strFromView(std::u16string_view(), temp); }

// A copy of the text (an allocated empty block for none).
strBlock copyOf(const strBlock& s, bool temp) {
  strBlock c = strLength(s) ? strDuplicate(s) : emptyString(false);
  if (temp) strSetTempMark(&c);
  return c;
}

// The folder of a path up to and including its last '/'; empty without one.
strBlock folderPart(const strBlock& path, bool temp) {
  // For example /home/me/events.log gives /home/me/, and /events.log gives a single slash.
  std::u16string_view p = strView(path);
  size_t slash = p.rfind(u'/');
  return slash == std::u16string_view::npos ? emptyString(temp) : strFromView(p.substr(0, slash + 1), temp);
}

}  // namespace

// ---- descriptors -----------------------------------------------------------------------

const optField* optFields(uint32_t* count) {
  if (count) *count = sizeof kFields / sizeof kFields[0];
  return kFields;
}

// Walks the table instead of using a slot map, because the maps leave out rows without accessor
// rights, such as prfLabels, which is marked as stored all the same.
const optField* optStoredField(uint32_t id) {
  for (const optField& f : kFields)
    if (f.id == id && f.stored) return &f;
  return nullptr;
}

// Ignores access rights and the stored mark, so it also finds rows that the accessors refuse. The
// type must match exactly: prfQuickFindMode is a u16 and is not found when asked for as u32.
const optField* optFieldOf(uint32_t id, optFieldType type) {
  for (const optField& f : kFields)
    if (f.id == id && f.type == type) return &f;
  return nullptr;
}

// Never creates the record, unlike optRecord. During a load the loading thread gets the unfinished
// record, and other threads get null until it is published.
optionsRecord* optCurrentRecord() {
  if (t_loading) return t_loading;
  return g_record.load(std::memory_order_acquire);
}

optionsRecord* optRecord() { return rec(); }
bool optRecordExists() { return optCurrentRecord() != nullptr; }

// ---- typed accessors ---------------------------------------------------------------------

namespace {
// Consulted by optGetBool, optGetInt and optGetString alone; the setters, lists, rectangles and
// handles use the record whatever it says.
std::atomic<bool> g_throughUpcalls{false};
}  // namespace

// While this is on, the upcalls in force must not be those of optRegisterUpcalls: they call these
// same getters, which would ask the upcalls again without end.
void optAnswerThroughUpcalls(bool on) { g_throughUpcalls.store(on, std::memory_order_release); }

// An unknown id and an option that is off both give 0. An upcall's answer is brought to 0 or 1,
// but the record's byte is returned as it was stored, so test for non-zero rather than for 1.
uint8_t optGetBool(uint32_t id) {
  if (g_throughUpcalls.load(std::memory_order_acquire)) return prefsUp().getBool(id) ? 1 : 0;
  const optionsRecord* r = rec();
  const optField* f = lookup(kBoolGet, id);
  return f ? reinterpret_cast<const uint8_t*>(r)[f->offset] : 0;
}

bool optSetBool(uint32_t id, uint8_t value) {
  optionsRecord* r = rec();
  const optField* f = lookup(kBoolSet, id);
  if (!f) return false;
  reinterpret_cast<uint8_t*>(r)[f->offset] = value;
  return true;
}

namespace {

// All bits set means no limit, because the smaller of level and limit counts. The value lives
// outside the record, so neither a load nor optReleaseRecord resets it.
std::atomic<uint32_t> g_runLoggingLimit{0xFFFFFFFFu};

}  // namespace

void optLimitLoggingLevelForRun(uint32_t level) { g_runLoggingLimit.store(level, std::memory_order_relaxed); }

// Answers in 32 bits whatever the field's width. An s16 is sign-extended, so -1 comes out as
// 0xFFFFFFFF, which is also the answer for an unknown id. A u64 loses its upper half: 0x100000005
// gives 5.
uint32_t optGetInt(uint32_t id) {
  if (g_throughUpcalls.load(std::memory_order_acquire)) return static_cast<uint32_t>(prefsUp().getInt(id));
  if (id == prfLoggingLevel) {
    // The log asks for every line, also before the record exists.
    uint32_t level = 0;
    // optCurrentRecord is used rather than rec(), so that asking for the level neither starts a
    // load nor waits for one on another thread.
    if (const optionsRecord* r = optCurrentRecord()) level = r->prfLoggingLevel;
    else if (optRegRead(prfLoggingLevel, &level, nullptr) != stOk) level = 0;
    // Level 3 with a limit of 1 gives 1, and with a limit of 5 it stays 3. The option in the
    // record is not changed.
    return std::min(level, g_runLoggingLimit.load(std::memory_order_relaxed));
  }
  const optionsRecord* r = rec();
  const optField* f = lookup(kIntGet, id);
  if (!f) return 0xFFFFFFFFu;
  switch (f->type) {
    case ft::u16: return readAt<uint16_t>(r, *f);
    case ft::s16: return static_cast<uint32_t>(static_cast<int32_t>(readAt<int16_t>(r, *f)));
    case ft::u64: return static_cast<uint32_t>(readAt<uint64_t>(r, *f));
    default: return readAt<uint32_t>(r, *f);
  }
}

// The row's type decides what is kept: 65537 set into a u16 is stored as 1, and a u64 gets its
// upper half cleared, so values from 2^32 up cannot be set this way.
bool optSetInt(uint32_t id, uint32_t value) {
  optionsRecord* r = rec();
  const optField* f = lookup(kIntSet, id);
  if (!f) return false;
  switch (f->type) {
    case ft::u16: writeAt<uint16_t>(r, *f, static_cast<uint16_t>(value)); break;
    case ft::u64: writeAt<uint64_t>(r, *f, value); break;
    // Writes four bytes, which fits because the settable rows that come here are u32. An s16 row
    // given the W right would need a case of its own, or the write would run into the bytes after
    // it.
    default: writeAt<uint32_t>(r, *f, value); break;
  }
  return true;
}

strBlock optGetString(uint32_t id, bool temp) {
  if (g_throughUpcalls.load(std::memory_order_acquire)) {
    strBlock s{};
    // A failed upcall, or one that returns no data, is answered with an empty text.
    if (prefsUp().getString(&s, id, temp) != stOk || !s.data) s = strFromView(u"", temp);
    return s;
  }
  if (id == prfLogFilePath && !optCurrentRecord()) {
    // The log opens its file before anything else has run.
    strBlock s = optRegReadString(prfLogFilePath);
    // Without a stored path the default events log is used. The empty block is freed first, since
    // the assignment that follows would lose it.
    if (!strLength(s)) {
      memFreeDA(&s);
      s = optDefaultPath(optPathEventsLog);
    }
    if (temp) strSetTempMark(&s);
    return s;
  }
  optionsRecord* r = rec();
  // rtLogFolder has no row in the table. Its text is cut from prfLogFilePath at each call, so it
  // follows a change of that path at once.
  if (id == rtLogFolder) return folderPart(r->prfLogFilePath, temp);
  const optField* f = lookup(kStrGet, id);
  if (!f) return emptyString(temp);
  if (f->type == ft::ansi) {
    const char* text = reinterpret_cast<const char*>(optFieldAt(r, *f));
    // strnlen stops at the field's size, so the text in the fixed buffer need not end in a zero.
    strBlock s = strnlen(text, f->size) ? strFromAnsi(text, f->size) : emptyString(false);
    if (temp) strSetTempMark(&s);
    return s;
  }
  return copyOf(strAt(r, *f), temp);
}

// Changes the record first and then, on request, the registry. True means that the id was settable
// and the record was changed; the outcome of the registry write is not passed on.
bool optSetString(uint32_t id, const strBlock& value, uint8_t writeNow) {
  optionsRecord* r = rec();
  const optField* f = lookup(kStrSet, id);
  if (!f) return false;
  if (f->type == ft::ansi) {
    strToAnsiBuffer(value, reinterpret_cast<char*>(optFieldAt(r, *f)), f->size);
  } else {
    strBlock& s = strAt(r, *f);
    memFreeDA(&s);
    s = copyOf(value, false);
  }
  // Only the value 1 asks for the write. It is left out while noSave is set, and for RootCatFolder
  // when the folder came from the command line, so that a folder given for one run does not
  // replace the stored one.
  if (writeNow == 1 && !r->noSave && !(r->catFolderFromCmdLine && id == RootCatFolder))
    optRegWriteString(id, value);
  return true;
}

DA* optGetList(DA* out, uint32_t id) {
  if (!out) return out;
  // out is zeroed without being freed, so it must not own memory on entry. An unknown id leaves it
  // zeroed, with no sign of an error.
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  optionsRecord* r = rec();
  if (const optField* f = lookup(kListGet, id)) memCopyDA(&listAt(r, *f), out);
  return out;
}

bool optSetList(uint32_t id, const DA& value) {
  optionsRecord* r = rec();
  const optField* f = lookup(kListSet, id);
  if (!f) return false;
  DA& list = listAt(r, *f);
  memFreeDA(&list);
  memCopyDA(&value, &list);
  return true;
}

// An unknown id gives a default optRect{}; there is no separate sign of failure, whereas
// optSetRect returns false for such an id.
optRect optGetRect(uint32_t id) {
  const optionsRecord* r = rec();
  const optField* f = lookup(kRectMap, id);
  return f ? readAt<optRect>(r, *f) : optRect{};
}

bool optSetRect(uint32_t id, const optRect& value) {
  optionsRecord* r = rec();
  const optField* f = lookup(kRectMap, id);
  if (!f) return false;
  writeAt(r, *f, value);
  return true;
}

// Serves the bitmap handles. The record keeps ownership and optFree deletes them, so a caller must
// not delete the handle it gets; 0 means no bitmap or an unknown id.
uint64_t optGetChar64(uint32_t id) {
  const optionsRecord* r = rec();
  const optField* f = lookup(kHandleMap, id);
  return f ? readAt<uint64_t>(r, *f) : 0;
}

// Returns stOk even when loading failed; the load's status is only logged, again at each call. out
// may be null, and the record is still created then.
statusCode optGetAll(optionsRecord* out) {
  optionsRecord* r = rec();
  if (g_loadStatus != stOk) logErr(g_loadStatus, LOGSRC, __LINE__);
  // A bitwise copy: its strings, lists and handles are the record's own, so they must not be freed
  // through the copy and are good only until the record releases or replaces them.
  if (out) std::memcpy(static_cast<void*>(out), r, sizeof *out);
  return stOk;
}

// Export and contact sheet settings have no accessor rights in the table and travel as whole
// blocks. The language does not enforce the array bounds in these parameters, so the caller must
// supply the full size.
void optGetExportSettings(uint8_t out[optExportSize]) { std::memcpy(out, rec()->prfExport, optExportSize); }
void optSetExportSettings(const uint8_t in[optExportSize]) { std::memcpy(rec()->prfExport, in, optExportSize); }
void optGetContactSheet(uint8_t out[optContactSheetSize]) {
  std::memcpy(out, rec()->prfMovieContactSheetCfg, optContactSheetSize);
}
void optSetContactSheet(const uint8_t in[optContactSheetSize]) {
  std::memcpy(rec()->prfMovieContactSheetCfg, in, optContactSheetSize);
}

bool optHasCustomTempPath() { return strLength(rec()->prfCustomTempPath) > 0; }

statusCode optCatFolderPathKind() { return prefsDrive().isNetPath(rec()->RootCatFolder); }

// ---- release ---------------------------------------------------------------------------

void optFree() {
  // Releases what owns memory or a handle and leaves the record published, with its numbers and
  // switches, apart from noSave, as they were. The table drives the release, so a new owning field
  // needs a row or a call of its own after the loop.
  optionsRecord* r = optCurrentRecord();
  if (!r) return;
  for (const optField& f : kFields) {
    uint8_t* at = optFieldAt(r, f);
    switch (f.type) {
      case ft::str: memFreeDA(reinterpret_cast<strBlock*>(at)); break;
      case ft::list:
        // These two lists are left to their own release functions after the loop.
        if (f.id != rtGeoPlaces && f.id != rtMapServices) memFreeDA(reinterpret_cast<DA*>(at));
        break;
      case ft::store: memFreeFDA(reinterpret_cast<FDA*>(at)); break;
      case ft::handle: {
        uint64_t bitmap;
        std::memcpy(&bitmap, at, sizeof bitmap);
        if (bitmap) prefsImaging().deleteBitmap(bitmap);
        // Clearing the handle keeps a later optFree, such as the one at process end, from deleting
        // the same bitmap twice.
        std::memset(at, 0, sizeof bitmap);
        break;
      }
      default: break;
    }
  }
  optFreePlaceList(&r->geoPlaces);
  optFreeServiceList(&r->mapServices);
  // With noSave set, optSetString no longer writes to the registry, so values set after the
  // release do not reach the stored options.
  r->noSave = 1;
}

// Returns to the state before first use; the next accessor that needs the record loads it anew
// into the same storage. It must not be called from within options(), where the thread already
// holds g_create. A pointer kept from optRecord still points into that storage and would show
// zeros, then the newly loaded values.
void optReleaseRecord() {
  std::lock_guard<std::mutex> g(g_create);
  optionsRecord* r = g_record.load(std::memory_order_acquire);
  if (!r) return;
  // Has to run while g_record is still set, because optFree finds the record through it.
  optFree();
  g_record.store(nullptr, std::memory_order_release);
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  g_loadStatus = stOk;
}

// ---- the foundation's questions ------------------------------------------------------------

namespace {

// The cast turns 0xFFFFFFFF, the answer for an unknown id, into -1.
int32_t upGetInt(uint32_t id) { return static_cast<int32_t>(optGetInt(id)); }
bool upGetBool(uint32_t id) {
  // A registry value of its own, not a field of the record: one events log
  // per generator process.
  if (id == prfLogMultiInstances) {
    uint8_t on = 0;
    uint32_t size = 1;
    // Only a successful read of exactly 1 counts as on; a failed read or any other value means
    // off.
    return uRegRead(regIdLogMultiInstances, strBlock{}, 0, &on, &size) == stOk && on == 1;
  }
  return optGetBool(id) != 0;
}
statusCode upGetString(strBlock* out, uint32_t id, bool temp) {
  // A null out is the only failure reported here. An unknown id still gives stOk, with an empty
  // text.
  if (!out) return stFail;
  *out = optGetString(id, temp);
  return stOk;
}

}  // namespace

// The three getters go in through wrappers because the upcalls have other signatures: a signed
// number, a bool, and a status with the text passed through a pointer. optConfigFileNames is
// entered as it is.
void optRegisterUpcalls() {
  prefsUpcalls t{};
  t.getInt = upGetInt;
  t.getBool = upGetBool;
  t.getString = upGetString;
  t.configFileNames = optConfigFileNames;
  setPrefsUpcalls(&t);
}
