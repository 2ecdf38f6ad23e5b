// Module scan: the listing of one folder into items of the catalog being built.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "core/conversion.h"
#include "core/log.h"
#include "database/dbSettings.h"
#include "platform/folders.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "scan/scanEntries.h"
#include "scan/scanGuards.h"
#include "scan/scanHooks.h"
#include "scan/scanInFlight.h"
#include "scan/scanQuickUpdate.h"
#include "scan/scanRead.h"
#include "scan/scanWalk.h"
#include "system/debug.h"
#include "system/fileDigest.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

using view = std::u16string_view;

// Types under which an item's entries are kept in the item data. entryFileName is written only for
// an image sequence, whose shown name differs from its name on disk; for other items entryName
// holds the name on disk.
constexpr uint32_t entryName = 1, entryFileName = 4, entryDetails = 5, entryVersion = 7, entryMd5 = 0x10007;
// Milliseconds, except perfLineMinWidth, which is a width of the statistics field: a new line at
// most every 4.3 s, a slow file's path held for 11.1 s, debug relief after 22 minutes.
constexpr uint32_t perfLineMs = 4327, perfLineMinWidth = 380, noticeHoldMs = 11112, debugReliefMs = 1320000;
constexpr uint32_t longTimeMs = 7320000;

void appendText(std::string& s, const strBlock& b) {
  s += strViewToUtf8(strView(b));
}

std::string grouped(uint64_t v) {
  strBlock b = strFromSize(v, 1);
  std::string t = strViewToUtf8(strView(b));
  memFreeDA(&b);
  return t;
}

// The entry's time as the catalog keeps it: local wall-clock minutes.
uint32_t localTime(const timespec& t) {
  // A time at or before the start of 1970 is kept as 0, the same as no time.
  return t.tv_sec > 0 ? cnvWinFileTime2RwTime(cnvUnixTime2LocalFileTime(t.tv_sec), false) : 0;
}

// The settings whose work can put a file's path in the progress window; fileItem restores the
// folder's path only when one of them is on.
bool previewsOrDigests(const scanForm& f) {
  return f.imgPreviews || f.moviePreviews || f.scnXpdfReadThumbnail || f.scnMD5 || f.versionInfo;
}

void setFolderText(const ScanRecord& r, const strBlock& text) { uiProgressUp().folderText(r.progressId, text); }

// The progress window's statistics line.
void performanceLine(ScanRecord* r) {
  const uint32_t now = pf::tickCount();
  if (!optGetBool(prfScnShowPerformanceStats) && !optGetBool(prfShowDebugMenu)) return;
  // The tick is tested first, so the width is asked for only when a line is due. perfLineTick
  // moves only when a line is written, so a window made wider gets its line at the next entry.
  if (now - r->perfLineTick <= perfLineMs || uiProgressUp().statsWidth(r->progressId) <= int32_t(perfLineMinWidth))
    return;
  r->perfLineTick = now;
  const uint32_t ms = now - r->scanStartTick;
  std::string line;
  // Past 122 minutes (7320000 ms) the second argument turns true and the time is written in the
  // other form.
  strBlock t = strFromMilliseconds(ms, ms > longTimeMs);
  appendText(line, t);
  memFreeDA(&t);
  line += ", " + grouped(r->counters.metadataRead) + ", ";
  if (r->isUpdate) line += grouped(r->counters.quickUpdateReused) + ", ";
  const blobWriter* w = r->own ? r->own->previewWriter : nullptr;
  line += grouped(w && w->index.data ? w->index.count : 0) + "/";
  strBlock s = strFromSize(w ? blobSectionSize(w) : 0, 4);
  appendText(line, s);
  memFreeDA(&s);
  line += " | ";
  // Three digits of 0 or 1 for relief, size guard and stop, then 4 or 2 for the format and an r
  // for a relieved old catalog. With relief active in the extended format and nothing else set
  // this reads "1004.".
  line += char('0' + (r->reliefActive ? 1 : 0));
  line += char('0' + (r->sizeGuardDone ? 1 : 0));
  line += char('0' + (r->stopScan ? 1 : 0));
  line += r->extendedFormat ? '4' : '2';
  if (r->oldContentMarks[scnMarkRelieved]) line += 'r';
  line += '.';
  strBlock letters = optHelperLetters(r->useGenerator != 0);
  appendText(line, letters);
  memFreeDA(&letters);
  line += '.';
  const scanForm& f = r->form;
  line += std::to_string(f.imgPreviews ? f.imgPreviewSize : 0);
  // The sign compares the size set in the form with the threshold, even when previews are off and
  // 0 is printed before it. Size 256, threshold 200 and no movie previews give "256+0".
  line += f.imgPreviewSize > optGetInt(prfThumbnailsHqThreshold) ? '+' : '-';
  line += std::to_string(f.moviePreviews ? f.moviePreviewSize : 0);
  strBlock b = strFromUtf8(line);
  uiProgressUp().statsText(r->progressId, b);
  memFreeDA(&b);
}

// Brings relief on early for debugging, and does nothing once relief is active or when debugRelief
// is off. A new catalog gets it by time; an update, or a scan still within the time, by bytes
// read.
void debugRelief(ScanRecord* r) {
  if (!r->debugRelief || r->reliefActive) return;
  if (!r->isUpdate && pf::tickCount() - r->scanStartTick > debugReliefMs) {
    // Dividing before multiplying keeps the product from overflowing, at the price of rounding
    // down: a limit of 10 gives 10 / 4 * 3 = 6, so relief starts at the 7th byte.
    scnBlobRelief(r, scnReliefDebug);
  } else if (r->debugReliefBytes && r->scannedBytes > r->debugReliefBytes / 4 * 3) {
    scnBlobRelief(r, scnReliefDebug);
  }
}

// The caller frees the result. The slash is added only where it is missing, so "/" and "a" give
// "/a". The view f points into p and must not be used after the first append, which may move the
// text.
strBlock joinPath(const strBlock& folder, view name) {
  strBlock p = strDuplicate(folder);
  const view f = strView(p);
  if (f.empty() || f.back() != u'/') strAppendView(&p, u"/");
  strAppendView(&p, name);
  return p;
}

// Copies entries of the old item to the new one; true when every one was there.
bool copyOldEntries(ScanRecord* r, const itemInfo& item, view name, bool birthTime, std::initializer_list<uint32_t> types) {
  scanOwned& own = *r->own;
  uint32_t oldId = 0;
  itemInfo old{};
  // oldId is the number of the matching item in the old catalog; its entries lie in oldData under
  // that number, while the copies go under the new item's own.
  if (scnQuMatch(item, r, name, birthTime, &oldId, &old) != stOk) return false;
  for (uint32_t t : types) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (memGetFDA(&own.oldData, oldId, t, &n, &d) != stOk) return false;
    // The old store may move when the new one grows into the same pages: copy first.
    std::string bytes(reinterpret_cast<char*>(d), n);
    if (memAFDae(&own.itemData, item.itemId, t, n, bytes.data()) != stOk) return false;
  }
  return true;
}

void versionTexts(ScanRecord* r, itemInfo* item, const strBlock& path, view name, uint32_t code, bool birthTime) {
  // The old texts are taken only when the old catalog is marked as holding them. If no old item
  // matches, or it lacks one of the two entries, the file itself is read below.
  if (r->isUpdate && r->form.useQuickUpdate && r->oldContentMarks[scnMarkVersion] &&
      copyOldEntries(r, *item, name, birthTime, {entryDetails, entryVersion})) {
    item->flags |= itemFlagVersion;
    return;
  }
  scnVersionTexts v{};
  // A file that yields no version information gets neither entries nor the flag, and nothing is
  // logged.
  if (scnVersionInfo(path, code, &v) != stOk) return;
  FDA& data = r->own->itemData;
  statusCode st = memAFDae(&data, item->itemId, entryDetails, uint32_t(std::strlen(v.details)), v.details);
  if (st == stOk) st = memAFDae(&data, item->itemId, entryVersion, uint32_t(std::strlen(v.version)), v.version);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, item->itemId);
  item->flags |= itemFlagVersion;
}

// In a quick update against a catalog with digests, the digest comes from the old item alone: the
// file is not read here, even when no old item matches. Otherwise it is computed, if the form asks
// for it.
void digest(ScanRecord* r, itemInfo* item, const strBlock& path, view name, bool* noticeShown) {
  if (r->isUpdate && r->form.useQuickUpdate && r->oldHasFileCheck) {
    if (copyOldEntries(r, *item, name, false, {entryMd5})) ++r->counters.md5Stored;
    return;
  }
  if (!r->form.scnMD5) return;
  // Reading a large file takes long, so its path is shown first, unless the slow file notice has
  // already done so. Setting noticeTick is what lets fileItem put the folder's path back later.
  if (item->size > scnMd5NoticeBytes && !*noticeShown) {
    setFolderText(*r, path);
    *noticeShown = true;
    r->noticeTick = pf::tickCount();
  }
  uint8_t md5[16];
  if (cnvFileMD5(path, md5, r->cancelEvent) != stOk) return;
  statusCode st = memAFDae(&r->own->itemData, item->itemId, entryMd5, 16, md5);
  if (st != stOk)
    logErr(st, LOGSRC, __LINE__, item->itemId);
  else
    ++r->counters.md5Stored;
}

// Names are stored as UTF-16 without a terminator, two bytes a unit: "ab.zip" takes 12 bytes.
bool nameInStore(FDA* names, uint32_t itemId, view name) {
  return memAFDae(names, itemId, scnNameStoreType, uint32_t(name.size() * 2), name.data()) == stOk;
}

}  // namespace

// Gives the archive flags for a type code, or 0 for a file not to be treated as an archive. The
// caller ORs the value into the item's flags. Comics and e-books also give 0 when the option or
// the form's 7z setting excludes them: with scn7zComix set, .CBZ gives 0 while .ZIP still gives
// scnArcZip.
uint32_t scnArchiveKind(uint32_t code, const scanForm& f) {
  const bool books = optGetBool(prfScnIgnoreEbookArchives);
  if (ftCodeIn(code, {ftCode(".ZIP"), ftCode(".JAR")})) return scnArcZip;
  if (code == ftCode(".CBZ")) return books || f.scn7zComix ? 0u : uint32_t(scnArcZip);
  if (code == ftCode("EPUB")) return books || f.scn7zEPUB ? 0u : uint32_t(scnArcZip);
  if (code == ftCode(".ARJ")) return scnArcArj;
  if (ftCodeIn(code, {ftCode(".LZH"), ftCode(".LHA")})) return scnArcLzh;
  if (code == ftCode(".CAB")) return scnArcCab;
  if (code == ftCode(".TAR")) return scnArcTar;
  if (ftCodeIn(code, {ftCode(".ISO"), ftCode(".DMG"), ftCode(".TOA"), ftCode(".CDR")})) return scnArcImage;
  if (code == ftCode(".RAR")) return scnArcRar;
  if (code == ftCode(".CBR")) return books || f.scn7zComix ? 0u : uint32_t(scnArcRar);
  if (code == ftCode(".7Z")) return scnArc7z;
  if (code == ftCode(".CB7")) return books || f.scn7zComix ? 0u : uint32_t(scnArc7z);
  if (code == ftCode(".GZ")) return scnArcGz;
  return 0;
}

// Shows the path of a file that will take long under the current settings. The groups below are
// alternatives: the first that matches decides, and the later ones are not asked. True means the
// path is on display, so a caller that got false may ask again.
bool scnSlowFileNotice(ScanRecord* r, const strBlock& path, uint32_t code) {
  const scanForm& f = r->form;
  bool slow = false;
  if (f.imgPreviews || f.moviePreviews || f.movieInfos)
    slow = ftCodeIn(code, {ftCode(".PSD"), ftCode(".TIF"), ftCode(".MOV"), ftCode(".MP4"), ftCode(".M4V")}) ||
           (ftIsRaw(code) && f.imagesWanted && optGetBool(rtGenReportsRaw) == 1) ||
           (ftIsVideo(code) && f.scnFFmpegReadThumbnail);
  if (!slow && (f.scnXpdfReadContent || f.scnXpdfReadThumbnail || f.imgInfos)) slow = code == ftCode(".PDF");
  if (!slow && f.imgPreviews && r->viewerUsable)
    slow = ftCodeIn(code, {ftCode(".SVG"), ftCode("HEIC"), ftCode("HEIF"), ftCode("WEBP"), ftCode("AVIF"),
                           ftCode(".PSD"), ftCode(".GPR"), ftCode(".HIF"), ftCode(".DCM"), ftCode(".EPS"),
                           ftCode(".EXR")});
  if (!slow && (f.scn7zEPUB || f.scn7zComix) && scnArchivesUp().sevenZipAvailable())
    slow = ftCodeIn(code, {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ"), ftCode(".PDF"), ftCode("EPUB")});
  if (!slow && f.versionInfo)
    slow = ftCodeIn(code, {ftCode(".COM"), ftCode(".DLL"), ftCode(".EXE"), ftCode(".SYS")});
  if (!slow) return false;
  // noticeTick is set only when the window took the text; otherwise fileItem would later restore a
  // folder path that was never replaced.
  if (uiProgressUp().folderText(r->progressId, path) != stOk) return false;
  r->noticeTick = pf::tickCount();
  return true;
}

namespace {

// One folder's entries as a scan catalogs them: each an item of the scan's
// table with its name in the item data, a regular file's metadata read on
// the way. entry() gives false when the listing stops (result says why).
class folderListing {
 public:
  // The listing keeps references into the record, its currentFolder and the settings, so all of
  // them must outlive it and currentFolder must not change meanwhile. Whether forced extensions
  // exist is worked out once here, which spares the lookup for every file.
  folderListing(uint32_t id, ScanRecord* record, FDA* store, uint32_t* folders, const dbsSnapshot& s)
      : folderId(id), r(record), own(*record->own), folder(record->own->currentFolder), names(store),
        folderCount(folders), settings(s), forced(dbsHasForcedExtensions(s)) {}
  bool entry(const pf::folderEntry& e);

  const uint32_t folderId;
  ScanRecord* const r;
  scanOwned& own;
  const strBlock& folder;
  // Receives the names of archives and of folders on the root's file system, under their item
  // numbers.
  FDA* const names;
  uint32_t* const folderCount;
  const dbsSnapshot& settings;
  const bool forced;
  // Bytes of this folder's files so far, an image sequence counting with its total; scanLsf adds
  // it to scannedBytes at the end.
  uint64_t folderSum = 0;
  // Entries that were not skipped; the progress, size guard and free space checks run at multiples
  // of it.
  uint32_t counted = 0;
  statusCode result = stOk;

 private:
  // A regular file: its type, size, digest and metadata; false when the scan stops.
  bool fileItem(const pf::folderEntry& e, view name, const sequenceRecord* seq, itemInfo& item, std::u16string& display,
                bool& inStore, statusCode& st);
};

// Settles the type code first, because the notice, version texts, counters, archive flags and
// metadata all depend on it. Of the statuses met on the way, one that stops the scan goes to
// result with a return of false, stNoMemory stays in st for entry(), and the rest are dropped at
// the end.
bool folderListing::fileItem(const pf::folderEntry& e, view name, const sequenceRecord* seq, itemInfo& item,
                             std::u16string& display, bool& inStore, statusCode& st) {
  item.size = e.info.size;
  folderSum += item.size;
  strBlock path = joinPath(folder, name);
  // The name as the other lines write names: its bytes that are not UTF-8 never reach the log.
  if (logLevelWritten(logDetail)) {
    strBlock shown = strFromFileName(e.name);
    strSetTempMark(&shown);
    logMsgStr(logDetail, shown, "", 0, item.itemId, int64_t(item.size), LOGSRC, __LINE__);
  }
  uint32_t code = scnFileTypeCode(path, item.size, r->form.identifyByContent);
  uint32_t type = 0, creator = 0;
  if (ftMacTypeOfExt(code, &type, &creator)) item.typeCode = type, item.creator = creator;
  // A forced extension applies only to files not recognized as images; a recognized image keeps
  // its own code.
  if ((code == 0 || code == ftNoCode || !ftIsImage(code, nullptr, true)) && forced) {
    const uint32_t f = dbsForcedTypeCode(settings, strView(path));
    if (f && f != code) {
      code = f;
      logMsg(logDetail, ("forced an extension for file: " + strViewToUtf8(strView(path))).c_str(), code, 0, LOGSRC,
             __LINE__);
    }
  }
  // This entry stands for a whole image sequence, so its own size is swapped for the total before
  // item.size changes: with 60 in the sum, a file of 10 and a total of 300, 60 - 10 + 300 = 350.
  // The path and code stay those of the single file, which is what gets read.
  if (seq) {
    folderSum = folderSum - item.size + seq->totalBytes;
    item.size = seq->totalBytes;
    item.typeCode = item.creator = ftCode("META");
    display = scnSequenceItemName(name, *seq);
    item.flags |= scnFlagSequence;
  }
  // A new scan shows the path now, since version texts and digest already read the file. An update
  // waits until it is known that the old item cannot be reused.
  bool notice = !r->isUpdate && scnSlowFileNotice(r, path, code);
  if (code == ftCode(".LNK")) item.flags |= itemFlagShortcut;
  if (r->form.versionInfo) versionTexts(r, &item, path, name, code, e.info.hasBirthTime);
  scnCountKind(r, code, item.size);
  // A limit of 0 means none. A file exactly at the limit is already too large: with 1000, a file
  // of 999 bytes is read and one of 1000 is not.
  const bool belowMax = r->form.maxFileSize == 0 || item.size < r->form.maxFileSize;
  if ((r->form.scnMD5 || r->oldHasFileCheck) && belowMax) digest(r, &item, path, name, &notice);
  if (const uint32_t kind = scnArchiveKind(code, r->form)) {
    item.flags |= itemFlagArchive | kind;
    inStore = true;
  }
  // Track files mark the catalog as an audio CD only when they lie in the root, folder number 0.
  if (code == ftCode(".CDA") && folderId == 0) r->audioCdMark = 1;
  const bool skip = scnSkipMetadata(settings, name, item.size, code) || !belowMax;
  bool reused = false;
  // Reuse is tried for files to be skipped as well, with skip passed along; a reused item is not
  // read again below.
  if (r->isUpdate) reused = scnQuickUpdateReuse(&item, r, path, name, code, skip, e.info.hasBirthTime, &st);
  // A skipped file is still catalogued with its name, size and dates; it only goes without
  // metadata.
  if (skip) {
    logMsg(logNormal, ("file/metadata ignored/skipped: " + strViewToUtf8(strView(path))).c_str(),
           int64_t(item.size), int64_t(r->form.maxFileSize), LOGSRC, __LINE__);
    ++r->counters.noMetadata;
  } else {
    if (r->statsOn) scnCountExpected(r, code);
    if (!reused && !scnStopStatus(st, *r)) {
      if (!notice) notice = scnSlowFileNotice(r, path, code);
      st = scnReadFile(r, &item, path, code);
    }
    if (scnStopStatus(st, *r)) {
      // Gives back the number entry() took, because this item will not reach the item table.
      --r->itemCount;
      memFreeDA(&path);
      result = st;
      return false;
    }
  }
  // Only regular files come this far, so the guard runs when the 100th, 200th and so on counted
  // entry is one.
  if (counted % 100 == 0 && scnSizeGuard(r) == stNoMemory) st = stNoMemory;
  // The folder's path comes back right after a .PSD, .MOV, .MP4 or .M4V, otherwise with the first
  // file that ends once the notice has stood long enough: set at tick 5000, it goes at 16112 or
  // later. A noticeTick of 0 means no notice is waiting.
  if (r->noticeTick && previewsOrDigests(r->form) &&
      (ftCodeIn(code, {ftCode(".PSD"), ftCode(".MOV"), ftCode(".MP4"), ftCode(".M4V")}) ||
       pf::tickCount() - r->noticeTick >= noticeHoldMs)) {
    setFolderText(*r, folder);
    r->noticeTick = 0;
  }
  memFreeDA(&path);
  // Statuses of the metadata step that do not stop the scan are its own.
  if (st != stNoMemory) st = stOk;
  return true;
}

// Catalogs one entry. The item's number is taken before the work on its kind, because version
// texts, digest and metadata are stored under it; the row is appended last, when its flags and
// sizes are final.
bool folderListing::entry(const pf::folderEntry& e) {
  strBlock nameBlock = strFromFileName(e.name);
  const view name = strView(nameBlock);
  const uint32_t attributes = scnAttributes(e);
  const sequenceRecord* seq = nullptr;
  // A skipped entry takes no number and is not counted. For one that stands for an image sequence,
  // seq points to its record, which lives until scanLsf frees the sequences.
  if (scnSkipEntry(name, attributes, r, folderId, &seq)) {
    memFreeDA(&nameBlock);
    return true;
  }
  ++counted;
  statusCode st = stOk;
  // A cancel from the progress bar is noticed here, at every third counted entry. This comes
  // before the item gets its number, so there is nothing to take back.
  if (counted % 3 == 0) {
    uiProgressUp().countText(r->progressId, r->itemCount + 1);
    if (uiProgressUp().barPosition(r->progressId, r->scannedBytes + folderSum) == stCancelled) {
      memFreeDA(&nameBlock);
      result = stCancelled;
      return false;
    }
  }
  performanceLine(r);
  debugRelief(r);

  itemInfo item{};
  // Numbers start at 1 in a new catalog, since 0 is the root's number as a parent.
  item.itemId = ++r->itemCount;
  item.parentId = folderId;
  item.created = localTime(e.info.created);
  // Most files were last written in the second they were made: one conversion.
  item.modified = e.info.modified.tv_sec == e.info.created.tv_sec ? item.created : localTime(e.info.modified);
  if (e.isFolder) item.flags |= itemFlagFolder;
  if (attributes & scnAttrCompressed) item.flags |= itemFlagCompressed;
  if (attributes & scnAttrHidden) item.flags |= itemFlagHidden;
  if (attributes & scnAttrReadOnly) item.flags |= itemFlagReadOnly;
  if (attributes & (scnAttrSystem | scnAttrTemporary)) item.flags |= itemFlagSystem;
  std::u16string display;
  bool inStore = false;

  // Each folder is counted, also one on another file system, but only those on the root's device
  // have their names put in the store.
  if (e.isFolder) {
    ++*folderCount;
    if (name == u"VIDEO_TS") r->dvdVideoMark = 1;
    if (e.info.device != own.rootDevice) {
      // Another file system mounted here: its folder item stays empty.
      strBlock p = joinPath(folder, name);
      scnLogPath(logNormal, "folder skipped on another file system - ", p, 0, 0);
      memFreeDA(&p);
    } else {
      inStore = true;
    }
  } else if (e.isLink) {
    // A symbolic link is a shortcut of its own size: never followed or read.
    item.size = e.info.size;
    item.flags |= itemFlagShortcut;
    item.typeCode = ftCode(".LNK");
    uint32_t type = 0, creator = 0;
    if (ftMacTypeOfExt(item.typeCode, &type, &creator)) item.typeCode = type, item.creator = creator;
    folderSum += item.size;
  } else if (!S_ISREG(e.info.mode)) {
    // A FIFO, socket or device: an item of size 0, never opened.
  } else if (!fileItem(e, name, seq, item, display, inStore, st)) {
    memFreeDA(&nameBlock);
    return false;
  }

  statusCode put = memAppendDA(&own.itemTable, &item);
  if (put != stOk) {
    logErr(put, LOGSRC, __LINE__, item.itemId);
    st = put;
  } else {
    // Only fileItem fills display, and only for a sequence, so seq is not null here. Such an item
    // gets the shown name, the name on disk and the image count; failing to store the count is
    // just logged, while failing to store a name stops the listing.
    if (!display.empty()) {
      const uint32_t images = seq->imageCount;
      statusCode t = memSetFDATLV(&own.itemData, item.itemId, fdaTaggedValues, scnSequenceImagesTag, 4, &images);
      if (t != stOk) logErr(t, LOGSRC, __LINE__, item.itemId);
      const std::string shown = strViewToUtf8(display);
      t = memAFDae(&own.itemData, item.itemId, entryName, uint32_t(shown.size()), shown.data());
      if (t == stOk) t = memAFDae(&own.itemData, item.itemId, entryFileName, uint32_t(e.name.size()), e.name.data());
      if (t != stOk) logErr(st = t, LOGSRC, __LINE__, item.itemId);
    } else {
      // The name's bytes as the file system gave them: UTF-8, and a name
      // that is not stays the name under which the file opens.
      statusCode t = memAFDae(&own.itemData, item.itemId, entryName, uint32_t(e.name.size()), e.name.data());
      if (t != stOk) logErr(st = t, LOGSRC, __LINE__, item.itemId);
    }
    // The store gets the entry's own name, not the shown name of a sequence.
    if (inStore && !nameInStore(names, item.itemId, name)) st = stNoMemory;
  }
  memFreeDA(&nameBlock);
  if (counted % 200 == 0) {
    const statusCode fs = scnCheckFreeSpace(r);
    if (fs != stOk) st = fs;
  }
  scanRecordPut(*r);
  if (st != stOk) {
    result = st;
    return false;
  }
  return true;
}

}  // namespace

// Lists the record's current folder into items whose parent is folderId. The three results start
// at 0 and stay so when the folder cannot be opened; after a listing that stopped midway they
// cover what was catalogued until then.
statusCode scanLsf(uint32_t folderId, uint32_t* itemCount, uint32_t* folderCount, uint64_t* bytes, ScanRecord* r,
                   FDA* names) {
  *itemCount = *folderCount = 0;
  *bytes = 0;
  if (!r || !r->own) return stFail;
  scanOwned& own = *r->own;
  const strBlock& folder = own.currentFolder;
  const std::string folderBytes = strToFileName(folder);
  if (folderBytes.find("iPod_Control/Music/F00") != std::string::npos) r->ipodMark = 1;

  pf::fileInfo fi;
  if (pf::infoOfPath(folderBytes.c_str(), &fi) != pf::errSuccess || !fi.isFolder) {
    const uint32_t e = pf::lastError();
    // A chain deeper than a path may be is named as such, not as missing.
    scnLogPath(logNormal, e == pf::errFilenameExcedRange ? "lscnf: folder path too long! " : "lscnf: folder not found! ",
               folder, int64_t(e), 0);
    return stFileNotFound;
  }
  // entry() compares each subfolder with this device, so the root must be listed before any other
  // folder.
  if (folderId == 0) own.rootDevice = fi.device;

  int fd = -1;
  if (pf::openFolderFd(-1, folderBytes.c_str(), &fd) != pf::errSuccess) {
    const uint32_t e = pf::lastError();
    // A folder that vanished since the check above is reported as not found. One that exists but
    // cannot be opened, for instance for lack of permission, is logged and counts as an empty
    // folder, so the scan goes on.
    if (e == pf::errFileNotFound || e == pf::errPathNotFound || e == pf::errDirectory) {
      scnLogPath(logNormal, "scanLsf: unexpected pnf-hSearch error ", folder, 3, -1, true);
      return stFileNotFound;
    }
    scnLogPath(logNormal, "scanLsf: unexpected fff-hSearch error ", folder, int64_t(e), -1, true);
    return stOk;
  }
  std::vector<pf::folderEntry> entries;
  uint32_t listed = pf::errSuccess;
  // The root as the scan's start listed it, else listed now.
  if (folderId != 0 || !scnFlightRootListing(r, folder, &entries)) {
    listed = pf::listFolderFd(fd, &entries, true);
    // DOS attributes take a further call for each entry, made only on a FAT volume.
    if (pf::folderIsFat(fd))
      for (pf::folderEntry& e : entries) pf::dosAttributesAt(fd, e.name.c_str(), &e.info);
  }
  pf::closeFolderFd(fd);
  statusCode result = stOk;
  // Entries read before the error are still catalogued below, and the status stays stFileNotFound
  // unless the listing stops for another reason.
  if (listed != pf::errSuccess) {
    scnLogPath(logNormal, "scanLsf: unexpected fnf-hSearch error ", folder, int64_t(listed), int64_t(fd), true);
    result = stFileNotFound;
  }
  // Must come before the loop, where scnSkipEntry looks the sequences up for each entry.
  if (r->form.discoverSequences) scnSequencesOf(entries, r, folderId);

  dbsSnapshotPtr hold;
  // The listing keeps a reference to these settings, so hold has to live until the loop is done.
  const dbsSnapshot& settings = scnSettings(*r, &hold);
  const uint32_t startCount = r->itemCount;
  // Made with the first folder listed; later folders append to the same table and data.
  if (!own.itemData.data) memInitFDA(&own.itemData, 64 * 1024, false);
  if (!own.itemTable.data) memInitDA(&own.itemTable, sizeof(itemInfo), 1024, false);

  folderListing listing(folderId, r, names, folderCount, settings);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Called before each entry with its position, so that helpers can read files further on while
    // entry() works on this one.
    scnFlightAhead(r, entries, i);
    if (!listing.entry(entries[i])) {
      result = listing.result;
      break;
    }
  }
  // Runs after a stopped listing too, while the entries handed to scnFlightAhead still exist.
  scnFlightLeave(r);
  // A folder deleted while its entries were catalogued: they stay, and the
  // log names the folder as it names one missing when the walk came to it.
  if (result == stOk && (pf::infoOfPath(folderBytes.c_str(), &fi) != pf::errSuccess || !fi.isFolder)) {
    scnLogPath(logNormal, "lscnf: folder not found! ", folder, int64_t(pf::lastError()), 0);
    result = stFileNotFound;
  }
  const uint64_t folderSum = listing.folderSum;
  scnFreeSequences(&own);
  *itemCount = r->itemCount - startCount;
  *bytes = folderSum;
  // Added also when the listing stopped or the folder was deleted, since its items stay in the
  // catalog.
  r->scannedBytes += folderSum;
  return result;
}
