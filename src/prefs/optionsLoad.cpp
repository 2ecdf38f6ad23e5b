// Options load: fills the record from the settings store.
#include "prefs/optionsLoad.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "platform/process.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsFields.h"
#include "prefs/optionsGeo.h"
#include "prefs/optionsHelpers.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"
#include "system/utilityRegistry.h"

namespace {

using ft = optFieldType;

// A stored temp folder must be shorter than this: 1899 characters pass, 1900 do not.
constexpr uint32_t kCustomTempPathLimit = 1900;
// Upper limit for image and movie previews unless extended catalogs or the debug menu are switched
// on.
constexpr uint32_t kMaxImagePreview = 640;
constexpr int32_t kMinAutoSyncDelay = 500;
// Bytes in one server record. A list with another element size is not accepted, nor an imported
// block that is not a whole number of these.
constexpr uint32_t kCddbRecordSize = 197;
constexpr uint32_t kLogTypeCode = 0x2E4C4F47;  // ".LOG"

// Statuses are dropped, so one setting that cannot be read does not hold up those after it. This
// relies on options() having put the defaults in place first.
void readAll(optionsRecord* r, std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids) optLoadStored(r, id);
}

bool isEmpty(const strBlock& s) { return strLength(s) == 0; }

// Takes over the value: the caller must not free it afterwards. The old block is freed first, so
// the value must not be the field's own block.
void setString(strBlock* field, strBlock value) {
  memFreeDA(field);
  *field = value;
}

// The folder (with its trailing '/') where PATH finds the program; empty
// when it does not.
strBlock pathFolder(const char* program) {
  std::string p = pf::findProgram(program);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? strFromView(std::u16string_view()) : strFromFileName(p.substr(0, slash + 1));
}

// The block of a fixed record: accepted only at its own size and when the
// content check agrees; otherwise its group's defaults go over it.
void loadBlock(optionsRecord* r, uint32_t id, uint8_t* field, uint32_t size, bool (*check)(const uint8_t*),
               uint32_t group) {
  // Asks for the size alone first. When nothing is stored the field keeps what it has, which in
  // options() is the default.
  uint32_t stored = 0;
  if (optRegRead(id, nullptr, &stored) != stOk) return;
  bool ok = stored == size;
  if (ok) {
    uint32_t n = size;
    // The content check runs on the record's own field, so a refused block has already overwritten
    // it. That is why the group's defaults have to be put back below.
    ok = optRegRead(id, field, &n) == stOk && n == size && check(field);
  }
  if (!ok) optDefaults(r, group);
}

bool contactSheetValid(const uint8_t* c) {
  // Copied out instead of read through a cast, since a byte block need not be aligned for 16 bits.
  // Bytes 8 and 9 are switches and may hold only 0 or 1.
  uint16_t first;
  std::memcpy(&first, c, 2);
  return first != 0 && c[8] <= 1 && c[9] <= 1;
}
bool exportValid(const uint8_t* e) { return prefsExport().exportSettingsValid(e); }
bool filterSetValid(const uint8_t* f) { return optCheckFilterSet(f); }

// A column layout: the stored one when it reads and keeps a column after the
// check, else the default of its list kind.
void loadColumns(DA* list, uint32_t id, uint32_t kind, const char* refused) {
  DA stored{};
  // The order of the tests matters: the element size is compared before optCol gets the list,
  // because entries of another size could not be read as columnEntry.
  bool ok = optListFromRegistry(id, &stored, nullptr) == stOk && stored.elementSize == sizeof(columnEntry) &&
            optCol(&stored) == stOk;
  // For the found items alone, a layout whose widths add up to 0 is refused as well, as it would
  // show nothing.
  if (id == prfLvColsFind && ok) {
    int32_t widths = 0;
    for (uint64_t i = 0; i < stored.count; ++i)
      widths += static_cast<int16_t>(static_cast<columnEntry*>(memAtDA(&stored, i))->width);
    ok = widths != 0;
  }
  if (ok) {
    // The stored list moves into the record here, so it must not be freed on this path.
    memFreeDA(list);
    *list = stored;
    return;
  }
  memFreeDA(&stored);
  optDefaultColumns(list, kind);
  logMsg(logNormal, refused, 0, 0, LOGSRC, __LINE__);
}

// A position and a size stored as pairs, as a rectangle; false when the size
// is not stored.
bool rectFromPairs(uint32_t posId, uint32_t sizeId, optRect* out) {
  // A missing position counts as 0,0, but without a size the rectangle is left untouched. Position
  // 100,50 with size 800,600 gives the corners 100,50 and 900,650.
  uint32_t pos[2] = {0, 0}, size[2] = {0, 0};
  if (optRegRead(posId, pos, nullptr) != stOk) pos[0] = pos[1] = 0;
  if (optRegRead(sizeId, size, nullptr) != stOk) return false;
  *out = optRect{int32_t(pos[0]), int32_t(pos[1]), int32_t(pos[0] + size[0]), int32_t(pos[1] + size[1])};
  return true;
}

void checkCustomTempPath(optionsRecord* r) {
  strBlock custom{};
  // With nothing stored, or only an empty text, the record keeps the path it has and nothing is
  // logged.
  if (optRegReadText(prfCustomTempPath, &custom) != stOk || isEmpty(custom)) {
    memFreeDA(&custom);
    return;
  }
  // The cheap length test comes first, and the folder test precedes the last one. A usable text
  // passes into the record; an unusable one is logged before it is freed, and the field becomes
  // empty.
  const bool usable = strLength(custom) < kCustomTempPathLimit && feIsFolder(custom) && fIFW(custom);
  if (usable) {
    logMsgStr(logNormal, custom, "customTempFilePath found and instated: ", 0, 0, 0, LOGSRC, __LINE__);
    setString(&r->prfCustomTempPath, custom);
  } else {
    logMsgStr(logNormal, custom, "customTempFilePath unusable and ignored: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&custom);
    setString(&r->prfCustomTempPath, strFromView(std::u16string_view()));
  }
}

void checkLogPath(optionsRecord* r) {
  strBlock stored{};
  if (optRegReadText(prfLogFilePath, &stored) != stOk || isEmpty(stored)) {
    memFreeDA(&stored);
    return;
  }
  // The path already in use needs no test and no message.
  if (strView(stored) == strView(r->prfLogFilePath)) {
    memFreeDA(&stored);
    return;
  }
  bool usable;
  // An existing target must be a file that can be written. Otherwise the folder decides: for
  // "/var/log/a.log" that is "/var/log". A name without a slash has no folder and is refused.
  if (feExists(stored)) {
    usable = !feIsFolder(stored) && feCanWrite(stored, false);
  } else {
    std::u16string_view p = strView(stored);
    size_t slash = p.rfind(u'/');
    strBlock folder = strFromView(slash == std::u16string_view::npos ? std::u16string_view() : p.substr(0, slash));
    usable = strLength(folder) && feIsFolder(folder) && fIFW(folder);
    memFreeDA(&folder);
  }
  if (usable) {
    setString(&r->prfLogFilePath, stored);
    return;
  }
  // Unlike the temp path, a refused log path does not empty the field: the default stays in it and
  // logging goes on there.
  logMsgStr(logNormal, stored, "stored (custom?) LogFilePath unusable and ignored: ", kLogTypeCode, 0, 0, LOGSRC,
            __LINE__);
  logMsgStr(logNormal, r->prfLogFilePath, "logging continues using the default logFilePath: ", 0, 0, 0, LOGSRC,
            __LINE__);
  memFreeDA(&stored);
}

// The PDF tools, ffmpeg, 7-Zip and the generator; the missing ones' bits.
uint16_t checkHelpers(optionsRecord* r) {
  const prefsHelperHooks& helpers = prefsHelpers();
  uint16_t missing = 0;

  // The two switches and the path have to be read before the check, because with both switches off
  // the tools are not looked for at all.
  readAll(r, {prfScnXpdfReadContent, prfScnXpdfReadThumbnail, prfScnXpdfPath});
  const bool text = r->scan.prfScnXpdfReadContent, render = r->scan.prfScnXpdfReadThumbnail;
  if (text || render) {
    // A configured folder is taken as it is; PATH is asked only when there is none. If thumbnails
    // are wanted, pdftoppm is the program looked for, even when text is wanted too.
    if (isEmpty(r->prfScnXpdfPath)) setString(&r->prfScnXpdfPath, pathFolder(render ? "pdftoppm" : "pdftotext"));
    const uint32_t bits = helpers.xpdfToolBits(r->prfScnXpdfPath, text, render);
    // Bit 1 stands for the text tool and bit 2 for the renderer. When both are wanted, the
    // renderer alone decides whether the tools count as found.
    r->xpdfFound = render ? (bits & 2) != 0 : (bits & 1) != 0;
    if (!r->xpdfFound) {
      missing |= helperXpdf;
      logMsgStr(logNormal, r->prfScnXpdfPath, "helper Xpdf was not found where configured!! Xpdf switched off! ", 0,
                render, missing, LOGSRC, __LINE__, true);
      // Emptied only after the message above has logged the folder that failed.
      setString(&r->prfScnXpdfPath, strFromView(std::u16string_view()));
    }
  }

  readAll(r, {prfScnFFmpegReadThumbnail, prfScnFFmpegPath});
  // Looked for only when thumbnails are wanted; otherwise ffmpegFound keeps its value and no bit
  // is reported.
  if (r->scan.prfScnFFmpegReadThumbnail) {
    if (isEmpty(r->prfScnFFmpegPath)) setString(&r->prfScnFFmpegPath, pathFolder("ffmpeg"));
    r->ffmpegFound = helpers.ffmpegAvailable(true);
    if (!r->ffmpegFound) {
      missing |= helperFFmpeg;
      logMsgStr(logNormal, r->prfScnFFmpegPath, "helper ffmpeg was not found where configured!! ffmpeg switched off! ",
                0, r->scan.prfScnFFmpegReadThumbnail, missing, LOGSRC, __LINE__, true);
      setString(&r->prfScnFFmpegPath, strFromView(std::u16string_view()));
    }
  }

  readAll(r, {prfScnFFmpegFFFF, prfScnUse7zip});
  if (!r->sevenZipUsable && isEmpty(r->prfSevenZipPath)) {
    // optFind7Zip clears the switch when it finds nothing usable. The user's wish is put back
    // afterwards, because the test below could not otherwise tell a missing 7-Zip from one that is
    // switched off.
    const uint8_t wanted = r->scan.prfScnUse7zip;
    optFind7Zip(r, true);
    r->scan.prfScnUse7zip = wanted;
  }
  if (r->scan.prfScnUse7zip && !r->sevenZipUsable) {
    missing |= helperSevenZip;
    logMsgStr(logNormal, r->prfSevenZipPath,
              "helper 7zip was not found where previously configured!! 7zip switched off! ", 0,
              0, missing, LOGSRC, __LINE__, true);
  }
  // Only now is the wish given up if the tool is not usable, after the missing bit has been set.
  r->scan.prfScnUse7zip = r->scan.prfScnUse7zip && r->sevenZipUsable;
  if (r->sevenZipUsable) readAll(r, {prfScnReadBooksEPUB, prfScnReadBooksComix});

  bool sameBuild = false;
  // A generator that is found but belongs to another build counts as missing too.
  if (!helpers.locateGenerator(&sameBuild) || !sameBuild) missing |= helperGenerator;
  return missing;
}

// The earlier installation's store, read as it lay in memory, kept only when
// it is a whole store. The stored byte size only bounds the bytes read: the
// store is made as large as what was read, never from the size alone.
bool importStore(uint32_t sizeId, uint32_t id, FDA* target) {
  uint32_t size = 0;
  if (optRegRead(sizeId, &size, nullptr, true) != stOk || size == 0) return false;
  uint32_t stored = 0;
  // The recorded size is only an upper bound: 900 bytes under a size of 1200 are read as 900,
  // while 1500 bytes under 1200 are refused.
  if (optRegRead(id, nullptr, &stored, true) != stOk || stored == 0 || stored > size) return false;
  std::vector<uint8_t> bytes(stored);
  uint32_t n = stored;
  if (optRegRead(id, bytes.data(), &n, true) != stOk) return false;
  return optStoreFromBytes(bytes.data(), n, n, target) == stOk;
}

// No list and no chosen site belong together, so both are reset in one place; -1 stands for no
// choice.
void noServers(optionsRecord* r) {
  memFreeDA(&r->prfFreedbSites);
  r->prfFreedbPrefSiteID = -1;
}

// Brings values of older versions up to date. It does nothing when no version was read (0) or when
// the store is already current. The version tests overlap, so one old store can pass through
// several steps in a single run.
void upgrade(optionsRecord* r) {
  const uint32_t v = r->storedPrefsVersion;
  if (v == 0 || v >= cnvOwnVersionStamp) return;
  // The configuration is archived before the steps below delete anything from the store.
  if (v < optVersion740) prefsConfig().archiveConfig(1);
  // Older versions kept a position and a size instead of a rectangle. If the size is missing, the
  // rectangle already in the record stays.
  if (v <= optVersion561) rectFromPairs(prfMainWndPos, prfMainWndWidth, &r->prfMainWndRect);
  if (v == optVersion550) {
    r->scan.prfScnImgPrvSize = 256;
    r->prfDspImgThumbnailSize = 192;
    r->prfExportKmzThumbSize = 320;
    r->prfLoggingLevel = 0;
    r->prfLastUsedGPSunit = 0;
  }
  if (v < optVersion550) {
    rectFromPairs(prfFindWndPos, prfFindWndWidth, &r->prfFindWinRect);
    // The old pair is removed once it has been carried over.
    optRegDelete(prfFindWndPos);
    optRegDelete(prfFindWndWidth);
  }
  if (v <= optVersion500) {
    // The old choice is discarded, and whether pictures can be decoded decides instead.
    optRegDelete(prfShowListIcons);
    r->showListIcons = prefsImaging().picturesDecodable();
  }
}

}  // namespace

// Reads one setting into its field, in the way the field's type asks for. The field table gives
// type, size and place, so a new setting needs no code here unless it brings a new type. An id
// without a stored field, or a null record, gives stInvalid; earlier makes it read the previous
// installation's settings.
statusCode optLoadStored(optionsRecord* r, uint32_t id, bool earlier) {
  const optField* f = optStoredField(id);
  if (!r || !f) return stInvalid;
  uint8_t* at = optFieldAt(r, *f);
  switch (f->type) {
    case ft::u8: case ft::u32: case ft::s32: case ft::u64: case ft::rect:
      return optRegRead(id, at, nullptr, earlier);
    case ft::u16: {
      // Read into 32 bits and then cut to the low half. Reading straight into the field could
      // write four bytes over a two-byte member and damage its neighbour.
      uint32_t v = 0;
      statusCode st = optRegRead(id, &v, nullptr, earlier);
      if (st == stOk) {
        uint16_t low = static_cast<uint16_t>(v);
        std::memcpy(at, &low, 2);
      }
      return st;
    }
    case ft::str: {
      strBlock s{};
      statusCode st = optRegReadText(id, &s, earlier);
      // On success the field takes over the new text and the old one is freed. On failure the
      // field keeps its text and whatever was read is dropped.
      if (st == stOk) setString(reinterpret_cast<strBlock*>(at), s);
      else memFreeDA(&s);
      return st;
    }
    case ft::ansi: {
      // The buffer starts as zeros, so a value shorter than the field is padded when the whole
      // field is copied. A failed read does not touch the field.
      std::vector<char> buf(f->size, 0);
      uint32_t n = f->size;
      statusCode st = optRegRead(id, buf.data(), &n, earlier);
      if (st == stOk) std::memcpy(at, buf.data(), f->size);
      return st;
    }
    // A list and a store share one reader; the pointer that is not null tells it which of the two
    // to fill.
    case ft::list: return optListFromRegistry(id, reinterpret_cast<DA*>(at), nullptr, earlier);
    case ft::store: return optListFromRegistry(id, nullptr, reinterpret_cast<FDA*>(at), earlier);
    case ft::block: {
      uint32_t stored = 0;
      // The size is compared before any byte is read, so a block of another length gives stInvalid
      // and leaves the field alone.
      statusCode st = optRegRead(id, nullptr, &stored, earlier);
      if (st != stOk) return st;
      if (stored != f->size) return stInvalid;
      uint32_t n = f->size;
      return optRegRead(id, at, &n, earlier);
    }
    default:
      return stInvalid;
  }
}

uint16_t optCheckQuickFindMode(uint32_t mode) {
  // The valid range has gaps: 45506 and 45520 are kept, while 45508, 45515 and 45522 fall back to
  // 45501, as does any number outside the range.
  const bool offered = mode >= 45501 && mode <= 45529 && !(mode >= 45507 && mode <= 45509) &&
                       !(mode >= 45513 && mode <= 45519) && mode != 45522;
  return offered ? static_cast<uint16_t>(mode) : 45501;
}

namespace {

void loadFirstStartTime(optionsRecord* r) {
  uint32_t first = 0;
  uint32_t size = sizeof first;
  // A stored 0 counts as no start time, so the present time is taken instead.
  if (uRegRead(0, strFromView(optFirstStartName, true), optKindDword, &first, &size) == stOk && first) {
    r->firstStartTime = first;
    return;
  }
  // The first save keeps it (a run that saves nothing leaves the store alone).
  r->firstStartTime = cnvNowRwTime(true);
}

}  // namespace

// Fills the current record in a fixed order: version, defaults, an import on the first run, the
// stored values with their checks, and the upgrade last. Only a missing record makes it fail;
// settings that are absent or refused end as defaults and the result is still 0.
statusCode options() {
  logMsg(logDetail, "options: retrieve Options from Registry", 0, 0, LOGSRC, __LINE__);
  optionsRecord* r = optCurrentRecord();
  if (!r) {
    logMsg(logDetail, "options: retrieving the options failed !", 0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  uint32_t version = 0;
  const statusCode versionRead = optRegRead(spPrfVersion, &version, nullptr);
  if (versionRead != stOk) logErr(versionRead, LOGSRC, __LINE__);
  // An unreadable version becomes 0, which later makes upgrade() return at once.
  r->storedPrefsVersion = versionRead == stOk ? version : 0;
  loadFirstStartTime(r);
  // The defaults must come before the import and before every read below. Failed reads rely on
  // them, and putting them in later would wipe out what had been loaded.
  optDefaults(r, optGroupAll);
  // A first run imports the earlier installation's settings and then takes
  // the same steps as every run, so that nothing derived is left out.
  const bool firstRun = versionRead != stOk;
  if (firstRun) optImportPrevious();

  if (optLoadStored(r, prfLastUpdateCheck) != stOk) r->prfLastUpdateCheck = 0;
  if (optLoadStored(r, prfCheckUpdatesAuto) != stOk) r->prfCheckUpdatesAuto = 1;
  readAll(r, {prfVersionToSkip, prfLoggingLevel, prfShowDebugMenu, prfFindDisplayPerformance, prfUseDecimalBytes,
              prfUseSIbyteUnits});
  checkCustomTempPath(r);
  checkLogPath(r);

  readAll(r, {prfWriteExtendedCatalogs, spExtFmtWasWarned, prfScanVersionInfo, prfScanArcZip, prfScanArcCab,
              prfScanArcTar, prfScanArcRar, prfQryFreedb, prfQueryMusicBrainz, prfScnReadCDTEXT, prfScnReadISRC,
              prfScnMp3, prfScnUseQuickUpdate, prfScnThoroughQkUpd, prfScnDiscoverSequences, prfScnIgnoreInvisible,
              prfScnIgnoreMacBundles, prfScnIgnoreIcons, prfScnMD5, prfScnMaxNumParallel, prfScnImgInfos,
              prfScnImgPreviews, prfScnImgPrvSize});
  // Needs both switches, which were read just above and before the path checks. With both off, a
  // stored preview size of 1024 becomes 640; with either one on, it stays.
  const bool bigPreviews = r->prfWriteExtendedCatalogs || r->prfShowDebugMenu;
  if (!bigPreviews && static_cast<int32_t>(r->scan.prfScnImgPrvSize) > int32_t(kMaxImagePreview))
    r->scan.prfScnImgPrvSize = kMaxImagePreview;
  readAll(r, {prfDspImgThumbnailSize, prfThumbnailsHqThreshold, prfScnMovieInfos, prfScnMoviePreviews,
              prfScnMoviePrvSize});
  if (!bigPreviews && static_cast<int32_t>(r->scan.prfScnMoviePrvSize) > int32_t(kMaxImagePreview))
    r->scan.prfScnMoviePrvSize = kMaxImagePreview;
  readAll(r, {prfScnMoviePrvPrcnt, prfScnMaxFileSize, prfScnTextPreviews, prfScnTextPrvSize,
              prfUseQuickTimeOverride, prfPreferXMP, prfDisarmXMP, prfDisarmRAW, prfDisarmQT, prfDisarmFLAC,
              prfDisarmDS, prfDisarmXFT, prfDisarmIFW, prfScnIgnoreVOB, prfScnIgnoreMTS, prfScnIgnoreTS,
              prfScnIgnoreCode, prfScnIgnoreXML, prfScnIgnorePDFparser, prfScnIgnoreWord, prfScnIgnoreRTF,
              prfScnIgnoreMOVmetadata, prfScnIgnoreXMPinMOV, prfScnIgnoreEbookArchives, prfScnIgnoreEXIForientation,
              prfScnPreferMP4coverArt, prfScnAskShellThumbs, prfScnReadZipWith7zip, prfScnReadRAWwithXFT,
              prfScnReadBooksEPUB, prfScnReadBooksComix});

  // Added to the bits already set, not put in their place.
  r->missingHelpers |= checkHelpers(r);

  readAll(r, {prfScnShowPerformanceStats, prfConfirmScanOpts, prfAskForPartialCatalogs, prfScnIdentifyBContent,
              prfScnAucdReadCoverArt, prfScnAucdReadCoverArtA, prfWriteExtendedCatalogs, prfScnStoreFailedIDs,
              prfScnQupdCheckXMPsidecars, prfScnFileNotFoundIsScanError, prfScnQupdIgnoreCreationDates,
              prfScnXFTdisarmLargeFileSupport, prfShowListIcons, prfUseContentSpecificLvView, prfMainListViewStyle,
              prfMainListViewCatFldStyle, prfMainWndDisplayMode, prfMainWndTvDisplayMode, prfFindListViewStyle,
              prfFindWndDisplayMode, prfShowToolTips, prfSortTreeView, prfSortSimulateExplorer, prfSortTags,
              prfConfirmDeletion, prfEnableFileDelete, prfAlwaysRenameLinkedFiles, prfConfirmMultiItemEdits,
              prfInspectorShowTooltips, prfInspectorShowTooltipsEdit, prfPreserveModificationDate,
              prfInspectorVisibleElements, prfFndItemDblClkShowInCatalog, prfFindDefaultToDetailsView,
              prfHideSatellitesOnDeactivate, prfUseOldFileDialogs, prfUseVolumeIDs, prfPlaySound});

  r->reservedSwitch = 0;
  readAll(r, {prfScnUseAspi, prfUseQlc});
  r->noQlcStore = !r->prfUseQlc;
  readAll(r, {prfUseAutoSync, prfAutoSyncDelay});
  // Compared as a signed number: a delay of 200 is raised to 500, and so is a stored value with
  // its top bit set, which reads as negative.
  if (static_cast<int32_t>(r->prfAutoSyncDelay) < kMinAutoSyncDelay) r->prfAutoSyncDelay = kMinAutoSyncDelay;
  readAll(r, {prfLogAutoSync, prfLogKeepArchives, prfLogRemoveOldArchives, prfDoAutoUpdate, prfDoAutoUpdateSerialized,
              prfDoAutoUpdateSerializedAll, prfDoAutoUpdateStoredSettings, prfAupdExtensiveLogging,
              prfPreferStoredSettings, prfKeepCatsLoaded, prfMemUsage, prfLastUsedGPSdistance, prfLastUsedGPSunit,
              prfLastUsedMapMode, prfLastUsedMapInspMapMode, prfExportKmzThumbSize, prfExportKmzMetadata,
              prfExportKmzTime, prfPiCnvFormat, prfPiCnvSize, prfPiCnvQuality, prfPiCnvMetaData, prfPiCnvStoredPvw,
              prfPiCnvKeepDates, prfAllowEditIPTC, prfSaveIPTCinFiles, prfIsOffline, prfCtShtFrameWaitMs});

  optLoadGeoData(r);

  readAll(r, {RootCatFolder, prfRecentRCFs});
  // Added after the stored recent folders have been read, and only when there is a folder to add.
  if (!isEmpty(r->RootCatFolder)) prefsFrame().recentListAdd(r->RootCatFolder, prefsRecentCatalogFolders);
  r->catFolderFromCmdLine = r->noSave = 0;

  readAll(r, {prfScanLastPathScanned, prfMainWndRect, prfMainWndLeftBarPos, prfMainWndLeftHrzBarPos,
              prfMainWndRightBarPos, prfMainWndRightHrzBarPos, prfMainWndBB, prfMainWndBBM, prfMainWndMax});

  loadColumns(&r->prfLvColsCF, prfLvColsCF, 1, "could not load column layout for CatFld. using defaults.");
  loadColumns(&r->prfLvColsCat, prfLvColsCat, 2, "could not load column layout for CatItems. using defaults.");
  // The audio list gets its default layout on each load; no stored one is read for it.
  optDefaultColumns(&r->prfLvColsAudio, 3);
  loadColumns(&r->prfLvColsAupd, prfLvColsAupd, 5, "could not load column layout for AutoUpdate. using defaults.");
  readAll(r, {prfFindIsOpen, prfFindIsDocked, prfFindWinRect});
  loadColumns(&r->prfLvColsFind, prfLvColsFind, 4, "could not load column layout for FoundItems. using defaults.");

  readAll(r, {prfDisplayFilterIsOpen, prfInspectorIsOpen, prfInspectorIsDocked, prfInspectorWinRect,
              prfMapInspectorIsOpen, prfRorOdovedIsOpen, prfRorOdovedKeepOnTop, prfRorOdovedWinRect,
              prfAutoUpdateIsOpen, prfAutoUpdateDlgRect, prfKeywordsIsOpen, prfKeywordsKeepOnTop, prfKeywordsDlgRect,
              prfKeywordsInspTgt, prfKeywordsItemsTgt, prfKeywordsStgAreaTgt, prfKeywordsAutoAdd, prfPeopleIsOpen,
              prfPeopleDlgRect, prfPeopleKeepOnTop, prfPeopleAutoAdd, prfPresetsIsOpen, prfPresetsKeepOnTop,
              prfPresetsDlgRect, prfStorePresetsLocally, prfAnnotationsIsOpen, prfAnnotationsKeepOnTop,
              prfAnnotationsDlgRect, prfAnnotationsAutoAdd, prfDndExcludeLongPaths, prfSearchSmallCatsFirst,
              prfCollectionsIsOpen});

  optMakeMenuBitmaps(r);

  // What a first run imported stays when nothing of it is stored here.
  DA servers{};
  // Read into a local list first. If it is missing, empty or of another record size, the servers a
  // first run has just imported are still in the record.
  if (optListFromRegistry(prfFreedbSites, &servers, nullptr) == stOk && servers.count &&
      servers.elementSize == kCddbRecordSize) {
    memFreeDA(&r->prfFreedbSites);
    r->prfFreedbSites = servers;
    // The chosen site is kept with the list.
    if (optLoadStored(r, prfFreedbPrefSiteID) != stOk) r->prfFreedbPrefSiteID = 0;
  } else {
    memFreeDA(&servers);
    // On later runs an unusable list means there are no servers.
    if (!firstRun) noServers(r);
  }
  if (statusCode st = optLoadStored(r, prfFreedbUserMail); st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    // A failed read leaves an empty address.
    std::memset(r->prfFreedbUserMail, 0, sizeof r->prfFreedbUserMail);
  }
  // Default names are used when none can be read or the store has no entries, except on a first
  // run that already has labels from optImportPrevious. The text entries below follow the same
  // rule.
  if ((optLoadStored(r, prfLabels) != stOk || !r->labels.used) && !(firstRun && r->labels.used))
    optDefaultLabels(&r->labels);
  readAll(r, {prfUseColoredLabels, prfLabelColors});
  if ((optLoadStored(r, prfCstFlds) != stOk || !r->textEntries.used) && !(firstRun && r->textEntries.used))
    optDefaultTextEntries(&r->textEntries);

  loadBlock(r, prfExport, r->prfExport, optExportSize, exportValid, optGroupExport);
  loadBlock(r, prfMovieContactSheetCfg, r->prfMovieContactSheetCfg, optContactSheetSize, contactSheetValid,
            optGroupContactSheet);
  loadBlock(r, prfDspCustomFilterSet, r->prfDspCustomFilterSet, optFilterSetSize, filterSetValid, optGroupFilterSet);

  readAll(r, {prfDspCstFilterDlgRect, prfKeepRecentQuickFinds, prfRecentQuickFinds, prfQuickFindMode});
  // Checked right after reading, so a mode that is no longer offered does not stay in the record.
  r->prfQuickFindMode = optCheckQuickFindMode(r->prfQuickFindMode);
  readAll(r, {prfQuickFindInSelection, prfSlideShowViewer});
  // Comes after prfSlideShowViewer has been read, because optFindViewers fills in a viewer only
  // while that is 0. The search is skipped when viewers were found before.
  if (r->viewersFound == 0) optFindViewers(r);

  // Last, because it overwrites values loaded above, such as window rectangles and preview sizes.
  upgrade(r);
  return stOk;
}

// Takes the catalog folder, labels, text entries and server list from the earlier installation.
// The parts do not depend on each other: one that cannot be read gets its default or is emptied,
// and the next is still tried. It needs a record already filled with defaults.
statusCode optImportPrevious() {
  optionsRecord* r = optCurrentRecord();
  if (!r) return stFail;
  logMsg(logDetail, "attempting to import settings from an existing previous installation...", 0, 0, LOGSRC, __LINE__);
  bool imported = false;

  char folder[2048] = {0};
  uint32_t size = sizeof folder;
  statusCode st = optRegRead(RootCatFolderAnsi, folder, &size, true);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    setString(&r->RootCatFolder, strFromView(std::u16string_view()));
  } else {
    setString(&r->RootCatFolder, strFromAnsi(folder, sizeof folder));
    logMsgStr(logNormal, r->RootCatFolder, "using old (Holmvane) database folder:", 0, 0, 0, LOGSRC, __LINE__);
    prefsFrame().recentListAdd(r->RootCatFolder, prefsRecentCatalogFolders);
    imported = true;
  }

  // The labels end up either imported or as the defaults. Only an import sets the flag for the
  // closing message.
  if (importStore(prfLabelsSize, prfLabels, &r->labels)) imported = true;
  else optDefaultLabels(&r->labels);
  if (importStore(prfCstFldSize, prfCstFlds, &r->textEntries)) imported = true;
  else optDefaultTextEntries(&r->textEntries);

  uint32_t count = 0;
  if (optRegRead(prfFreedbNumSites, &count, nullptr, true) != stOk) {
    noServers(r);
  } else if (count == 0) {
    logErr(stNotFound, LOGSRC, __LINE__);
    return stNotFound;
  } else {
    // The records must be exactly the stored number of them.
    const uint64_t bytes = uint64_t{count} * kCddbRecordSize;
    // Three sites need exactly 591 bytes. The product is made in 64 bits, so a huge count cannot
    // wrap round to a size that happens to match.
    uint32_t stored = 0;
    bool ok = optRegRead(prfFreedbSites, nullptr, &stored, true) == stOk && stored == bytes;
    // Sized by what is really stored, and empty if the sizes disagree, so a wrong count does not
    // lead to a large allocation.
    std::vector<uint8_t> records(ok ? stored : 0);
    uint32_t n = stored;
    ok = ok && optRegRead(prfFreedbSites, records.data(), &n, true) == stOk && n == bytes;
    DA sites{};
    ok = ok && memInitDA(&sites, kCddbRecordSize, count, false) == stOk &&
         memInsertDAn(&sites, 0, count, records.data()) == stOk;
    if (ok) {
      // The old list is given up only after the new one is complete. If any step fails, the
      // partial list is freed and no servers remain.
      memFreeDA(&r->prfFreedbSites);
      r->prfFreedbSites = sites;
      if (optRegRead(prfFreedbPrefSiteID, &r->prfFreedbPrefSiteID, nullptr, true) != stOk) r->prfFreedbPrefSiteID = 0;
    } else {
      memFreeDA(&sites);
      noServers(r);
    }
  }

  // The status logged is that of the folder read, so it may show an error although labels or text
  // entries were imported. Servers alone do not cause this message.
  if (imported)
    logMsg(logNormal, "imported settings from an existing previous installation...", st, 0, LOGSRC, __LINE__);
  return stOk;
}
