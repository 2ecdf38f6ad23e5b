// The options record and its typed accessors.
//
// Every setting of the program lives in one record per process, reached
// only through the accessors below by option id (prefs/optionIds.h). Each
// accessor has its own set of ids; any other id gives its neutral answer
// (false, -1, an empty string, an empty list, a zero rectangle, 0) and a
// setter returns false. The accessors never fail.
//
// The record is created on the first accessor call, zero-filled, and loaded
// from the settings store by `options` (the load). Until then the logging
// level (46) and the log path (47) are answered straight from the store, so
// that the events log can write before anything else runs. Setters change
// memory only (except optSetString with its write-now flag); the record is
// written back by the save at exit unless run-time option 202 is set.
//
// The record takes no lock: it is created and loaded at start-up, before the
// workers run, and read by the workers afterwards. A thread that asks while
// another one is loading waits for the load to end.
//
// Strings and lists handed out by the getters are copies the caller owns;
// optGetAll hands out a flat copy whose strings and lists stay the record's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/optionIds.h"

// A window rectangle as stored (left, top, right, bottom).
struct optRect {
  int32_t left, top, right, bottom;
};
static_assert(sizeof(optRect) == 16, "optRect is 16 bytes");

// The scan switches and sizes; copied as one block between the record, the
// scan dialog, the scans and the catalogs' stored settings. Each field is the
// option of its name, except the two noted.
#pragma pack(push, 2)
struct ScanSettings {
  uint64_t prfScnMaxFileSize;
  uint8_t prfScanVersionInfo;
  uint8_t prfScanArcZip;
  uint8_t prfScanArcCab;
  uint8_t prfScanArcTar;
  uint8_t prfScanArcRar;
  uint8_t prfQryFreedb;
  uint8_t prfScnReadCDTEXT;
  uint8_t prfScnReadISRC;
  uint8_t prfQueryMusicBrainz;
  uint8_t prfScnMp3;
  uint8_t prfScnIgnoreInvisible;
  uint8_t prfScnIgnoreMacBundles;
  uint8_t prfScnIgnoreIcons;
  uint8_t prfScnDiscoverSequences;
  uint8_t prfScnUseQuickUpdate;
  uint8_t qupdReuse;  // QuickUpdate reuses every part; on by default, never stored
  uint8_t prfScnThoroughQkUpd;
  uint8_t prfScnMD5;
  uint32_t prfScnMaxNumParallel;
  uint16_t folderDepth;  // levels to include, 0 (all) to 99; never stored globally
  uint8_t prfScnImgInfos;
  uint8_t prfScnImgPreviews;
  uint32_t prfScnImgPrvSize;
  uint8_t prfScnMovieInfos;
  uint8_t prfScnMoviePreviews;
  uint32_t prfScnMoviePrvSize;
  uint32_t prfScnMoviePrvPrcnt;
  uint8_t prfScnTextPreviews;
  uint32_t prfScnTextPrvSize;
  uint8_t prfScnAskShellThumbs;
  uint8_t prfScnIgnoreVOB;
  uint8_t prfScnIgnoreMTS;
  uint8_t prfScnIgnoreTS;
  uint8_t prfScnIgnoreCode;
  uint8_t prfScnIgnoreXML;
  uint8_t prfScnIgnorePDFparser;
  uint8_t prfScnIgnoreWord;
  uint8_t prfScnIgnoreRTF;
  uint8_t prfScnIgnoreMOVmetadata;
  uint8_t prfScnIgnoreXMPinMOV;
  uint8_t prfScnIgnoreEbookArchives;
  uint8_t prfScnReadZipWith7zip;
  uint8_t prfScnPreferMP4coverArt;
  uint8_t prfScnIgnoreEXIForientation;
  uint8_t prfScnReadRAWwithXFT;
  uint8_t prfScnXpdfReadContent;
  uint8_t prfScnXpdfReadThumbnail;
  uint8_t prfScnShowPerformanceStats;
  uint8_t prfScnIdentifyBContent;
  uint8_t prfScnFFmpegReadThumbnail;
  uint8_t prfScnFFmpegFFFF;
  uint8_t prfScnUse7zip;
  uint8_t prfScnReadBooksEPUB;
  uint8_t prfScnReadBooksComix;
};
#pragma pack(pop)
static_assert(sizeof(ScanSettings) == 80, "ScanSettings is 80 bytes");

// The records of the run-time lists 49 (named places) and 50 (web map
// services); their strings belong to the list.
struct geoPlace {
  strBlock name;
  double longitude;
  double latitude;
  uint32_t distance;
};
struct gpsService {
  strBlock serviceName;
  strBlock serviceUrl;
};

// Sizes of the fixed records kept as byte blocks.
constexpr uint32_t optExportSize = 54;
constexpr uint32_t optContactSheetSize = 23;
constexpr uint32_t optFilterSetSize = 50;
constexpr uint32_t optLabelColorCount = 16;
constexpr uint32_t optFreedbMailSize = 256;  // 255 characters and the NUL
constexpr uint32_t optVersionToSkipSize = 16;

// The one record of all settings, in groups. Fields carry the names of their
// options; run-time options carry names of their own (prefs/optionIds.h).
struct optionsRecord {
  ScanSettings scan;

  // Scan dialog
  uint8_t prfConfirmScanOpts, prfAskForPartialCatalogs, prfScnAucdReadCoverArt, prfScnAucdReadCoverArtA;
  uint8_t scanDebug;  // 436
  strBlock prfScanLastPathScanned;

  // Further scan switches
  uint8_t prfWriteExtendedCatalogs, prfScnStoreFailedIDs, prfScnQupdCheckXMPsidecars,
      prfScnFileNotFoundIsScanError, prfScnQupdIgnoreCreationDates, prfScnXFTdisarmLargeFileSupport;

  // Lists and views
  uint8_t showListIcons;  // 3, stored as prfShowListIcons (311)
  uint8_t prfUseContentSpecificLvView;
  uint32_t prfMainListViewStyle, prfMainListViewCatFldStyle, prfMainWndDisplayMode, prfMainWndTvDisplayMode,
      prfFindWndDisplayMode, prfFindListViewStyle;
  uint8_t prfShowToolTips;
  uint32_t prfDspImgThumbnailSize, prfExportKmzThumbSize, prfThumbnailsHqThreshold;

  // Behaviour
  uint8_t prfUseQuickTimeOverride, prfSortTreeView, prfSortSimulateExplorer, prfSortTags, prfAllowEditIPTC,
      prfSaveIPTCinFiles, prfConfirmDeletion, prfEnableFileDelete, prfAlwaysRenameLinkedFiles,
      prfConfirmMultiItemEdits, prfInspectorShowTooltips, prfInspectorShowTooltipsEdit,
      prfPreserveModificationDate, prfFndItemDblClkShowInCatalog, prfFindDefaultToDetailsView,
      prfHideSatellitesOnDeactivate, prfUseVolumeIDs, prfUseOldFileDialogs, prfPlaySound;
  uint8_t logAudioFiles;    // 32
  uint8_t reservedSwitch;   // 9
  uint8_t prfScnUseAspi, prfUseQlc, prfUseAutoSync;

  // Sync and auto-update
  uint32_t prfAutoSyncDelay;  // milliseconds
  uint8_t prfLogAutoSync;
  uint8_t autoUpdateThisRun;  // 450
  uint8_t prfDoAutoUpdate, prfDoAutoUpdateSerialized, prfDoAutoUpdateSerializedAll, prfDoAutoUpdateStoredSettings,
      prfAupdExtensiveLogging, prfPreferStoredSettings;

  // Vocabularies
  uint32_t prfKeywordsInspTgt, prfKeywordsItemsTgt, prfKeywordsStgAreaTgt;
  uint8_t prfKeywordsAutoAdd, prfPeopleAutoAdd, prfAnnotationsAutoAdd, prfStorePresetsLocally,
      prfDndExcludeLongPaths, prfSearchSmallCatsFirst, prfKeepCatsLoaded;

  // Memory, map and QuickFind
  uint32_t prfMemUsage;
  uint64_t menuBitmap33;
  uint32_t prfLastUsedGPSdistance, prfLastUsedGPSunit, prfLastUsedMapMode, prfLastUsedMapInspMapMode;
  uint16_t prfQuickFindMode;

  // Catalog folder
  strBlock RootCatFolder;
  FDA prfRecentRCFs;

  // Run-time state
  uint8_t catFolderFromCmdLine;  // 201
  uint8_t noSave;                // 202
  uint8_t noQlcStore;            // 203
  uint8_t prfIsOffline;

  // Reader switches
  uint8_t prfPreferXMP, prfDisarmXMP, prfDisarmRAW, prfDisarmFLAC, prfDisarmQT, prfDisarmDS, prfDisarmXFT,
      prfDisarmIFW;

  // Picture conversion
  uint32_t prfPiCnvFormat, prfPiCnvSize, prfPiCnvQuality;
  uint8_t prfPiCnvMetaData, prfPiCnvStoredPvw, prfPiCnvKeepDates;

  // Inspector elements
  DA prfInspectorVisibleElements;

  // Main window
  optRect prfMainWndRect;
  uint32_t toolbarHeight;  // 43
  uint32_t prfMainWndLeftBarPos, prfMainWndRightBarPos, prfMainWndLeftHrzBarPos, prfMainWndRightHrzBarPos;
  optRect prfMainWndBB, prfMainWndBBM;
  uint8_t prfMainWndMax;
  uint32_t bottomBarHeight;  // 74

  // Column layouts
  DA prfLvColsCF, prfLvColsCat, prfLvColsAudio, prfLvColsAupd;

  // Tool windows
  uint8_t prfFindIsOpen, prfFindIsDocked;
  optRect prfFindWinRect;
  DA prfLvColsFind;
  uint8_t prfInspectorIsOpen, prfInspectorIsDocked;
  optRect prfInspectorWinRect;
  uint8_t prfMapInspectorIsOpen, prfRorOdovedIsOpen;
  optRect prfRorOdovedWinRect;
  uint8_t prfRorOdovedKeepOnTop, prfAutoUpdateIsOpen;
  optRect prfAutoUpdateDlgRect;

  // Menu bitmaps 98, 99, 102 to 106, 117 to 122
  uint64_t menuBitmaps[13];

  // Vocabulary windows
  uint8_t prfKeywordsIsOpen;
  optRect prfKeywordsDlgRect;
  uint8_t prfKeywordsKeepOnTop, prfDisplayFilterIsOpen, prfPeopleIsOpen;
  optRect prfPeopleDlgRect;
  uint8_t prfPeopleKeepOnTop, prfPresetsIsOpen, prfPresetsKeepOnTop;
  optRect prfPresetsDlgRect;
  uint8_t prfAnnotationsIsOpen, prfAnnotationsKeepOnTop;
  optRect prfAnnotationsDlgRect;
  uint8_t prfCollectionsIsOpen;

  // Audio-CD services
  char prfFreedbUserMail[optFreedbMailSize];
  DA prfFreedbSites;
  int32_t prfFreedbPrefSiteID;  // -1 none

  // Labels and records
  uint8_t prfUseColoredLabels;
  uint32_t prfLabelColors[optLabelColorCount];
  FDA labels;  // prfLabels
  uint8_t prfExport[optExportSize];
  uint8_t prfMovieContactSheetCfg[optContactSheetSize];
  uint8_t prfDspCustomFilterSet[optFilterSetSize];
  optRect prfDspCstFilterDlgRect;
  FDA textEntries;  // prfCstFlds

  // Photo service
  strBlock prfLocrUserName, prfLocrPasswd;
  uint32_t prfLocrPrivacy, prfLocrSize;

  // KMZ export
  uint8_t prfExportKmzMetadata, prfExportKmzTime;
  uint32_t prfCtShtFrameWaitMs;

  // Outside programs
  uint32_t viewersFound;  // 52
  strBlock irfanViewCommand, xnViewCommand;  // 37, 38
  uint32_t prfSlideShowViewer;
  uint8_t xpdfFound;  // 401
  strBlock prfScnXpdfPath;
  uint8_t ffmpegFound;  // 418
  strBlock prfScnFFmpegPath;
  uint8_t sevenZipUsable;
  strBlock prfSevenZipPath;

  // Clipboard formats 1100 to 1102
  uint32_t clipFormats[3];

  // Updates and logging
  uint32_t storedPrefsVersion;  // spPrfVersion as the load found it; 0 on a first run
  uint32_t firstStartTime;      // rwTime of the very first start (optFirstStartName), kept from then on
  uint8_t prfCheckUpdatesAuto;
  uint32_t prfLastUpdateCheck;
  char prfVersionToSkip[optVersionToSkipSize];
  uint32_t prfLoggingLevel;
  uint8_t prfLogKeepArchives, prfLogRemoveOldArchives, prfShowDebugMenu;
  uint32_t prfFindDisplayPerformance;
  strBlock prfCustomTempPath, prfLogFilePath;
  strBlock lastQueryPath;  // 70

  // Places
  DA geoPlaces;    // 49
  DA mapServices;  // 50

  // QuickFind
  uint8_t prfKeepRecentQuickFinds;
  FDA prfRecentQuickFinds;
  int16_t quickFindHistory;  // 404
  uint8_t prfQuickFindInSelection;

  // Units and generator
  uint8_t prfUseDecimalBytes, prfUseSIbyteUnits;
  uint8_t genReportsRaw, genReportsMovies, genReportsFFmpeg;  // 411, 412, 419
  uint8_t genNotStarted;                                       // 413
  uint8_t spExtFmtWasWarned;
  uint16_t missingHelpers;  // 1 generator, 2 ffmpeg, 4 PDF tools, 8 7-Zip
};

// The stored value that keeps the very first start's time: a load that
// finds it missing takes its own time, which the saves then keep; no reset
// of the options deletes it.
inline constexpr char16_t optFirstStartName[] = u"firstStartTime";

// Bits of missingHelpers.
enum : uint16_t {
  helperGenerator = 1,
  helperFFmpeg = 2,
  helperXpdf = 4,
  helperSevenZip = 8,
};

// ---- the accessors ---------------------------------------------------------------------
//
// In the generator, which has no options record of its own, the getters
// below (optGetBool, optGetInt, optGetString) answer through the preferences
// upcalls (core/upcalls.h), which the generator's options answer, once
// optAnswerThroughUpcalls(true) has run; the record is then never loaded.
// Never together with optRegisterUpcalls, whose answers are these getters.
void optAnswerThroughUpcalls(bool on);

// Byte of a boolean option; 0 for other ids.
uint8_t optGetBool(uint32_t id);
// Stores the byte (any value); false for an id the setter does not know.
bool optSetBool(uint32_t id, uint8_t value);
// 32-bit value; 0xFFFFFFFF for other ids. 96 is 16 bits (zero-extended), 404
// signed 16 bits (sign-extended), 72 the low half of a 64-bit field; 314 and
// 1000 are one field.
uint32_t optGetInt(uint32_t id);
// Caps the logging level (prfLoggingLevel) that optGetInt answers for the
// rest of this run, below the stored value, which stays and is what the save
// writes (a scan whose temp drive fills up logs less); 0xFFFFFFFF lifts the cap.
void optLimitLoggingLevelForRun(uint32_t level);
// 72 stores the value zero-extended, 96 its low 16 bits.
bool optSetInt(uint32_t id, uint32_t value);
// A new string with the option's text (temp marks it); an empty one for
// other ids. 42 is converted from the ANSI code page; 471 is the folder of
// the log path up to and including its last '/' (empty without one).
strBlock optGetString(uint32_t id, bool temp);
// Stores a copy of the value (42: at most 15 ANSI bytes). With writeNow 1
// the value also goes to the store at once, unless run-time option 202 is
// set or it is the catalog folder (34) given on the command line (201).
bool optSetString(uint32_t id, const strBlock& value, uint8_t writeNow);
// Initialises out as an empty DA and, for a known id, fills it with a copy
// of the list (a flat copy: records that hold strings share them).
DA* optGetList(DA* out, uint32_t id);
// Frees the option's list and stores a copy of the value.
bool optSetList(uint32_t id, const DA& value);
optRect optGetRect(uint32_t id);
bool optSetRect(uint32_t id, const optRect& value);
// A bitmap handle (33, 98, 99, 102 to 106, 117 to 122); 0 for other ids.
uint64_t optGetChar64(uint32_t id);

// A flat copy of the whole record into out (when given); 0. A failing load
// is logged.
statusCode optGetAll(optionsRecord* out);
// The 54-byte export settings block.
void optGetExportSettings(uint8_t out[optExportSize]);
void optSetExportSettings(const uint8_t in[optExportSize]);
// The 23-byte movie contact-sheet layout (option 461).
void optGetContactSheet(uint8_t out[optContactSheetSize]);
void optSetContactSheet(const uint8_t in[optContactSheetSize]);
bool optHasCustomTempPath();
// The catalog folder's path kind as the drive engine tells it: 0 local,
// stNetOrCdPath network drive, stSharePath network share, stVolumeRootPath too short, -1 empty.
statusCode optCatFolderPathKind();

// The record, created and loaded when it does not exist yet. For the
// modules that read or change fields in place (the preferences pages, the
// window layout, the export dialog), as designed.
optionsRecord* optRecord();
// True once the record has been created (loading or loaded).
bool optRecordExists();

// Frees everything the record owns and forgets it, so that the next accessor
// creates and loads a new one. The very end of shutdown; tests.
void optReleaseRecord();

// The load: defaults, stored values, checks and upgrades. 0, or -1 without a
// record. Run by the first accessor call and by the start-up reset.
statusCode options();
// The record's strings, lists and bitmaps are released, and run-time option
// 202 is set so that no later save writes anything.
void optFree();

// Registers the preferences answers of the foundation (core/upcalls.h):
// integers, switches and texts by option id (46 and 47 even before the record
// exists) and the configuration files of the log turnover. The main
// program's start-up; tests that want real options.
void optRegisterUpcalls();
