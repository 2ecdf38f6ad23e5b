// Fennick options: the record, its table of ids, names and kinds, the
// getters and the switch setter, the reads from the settings store, the load
// with the discovery of the outside programs, and the upcalls it answers.
#include "generator/fnkOptions.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archives/sevenZipEngine.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "platform/jpegFast.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsHelpers.h"
#include "prefs/optionsRegistry.h"
#include "readers/media/miXpdf.h"
#include "system/debug.h"
#include "system/debugFiles.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"
#include "system/utilityRegistry.h"
#include "tools/ffmpegEngine.h"

namespace {

// ---- the table ----------------------------------------------------------------------------

enum class field : uint8_t { boolean, u32, u64, raw, path };
// Bits that combine in one row, each opening one way in, so an id can be in the table and still be
// refused by a getter. Without the named bit an option has no value name here and is not read from
// the store.
enum : uint8_t {
  named = 1,      // fnkOptionName knows it
  asInt = 2,      // fnkOptGetInt answers it
  asBool = 4,     // fnkOptGetBool answers it
  asPath = 8,     // fnkOptGetPath answers it
  settable = 16,  // fnkOptSetBool sets it
};

// The value name and kind of a named row are the main program's, from its
// option table (prefs/optionsRegistry.h).
struct optionRow {
  uint32_t id;
  // Decides how many bytes readPlain asks for and whether freePaths treats the field as an owned
  // string, so it must match the field's real type in the record.
  field type;
  size_t offset;     // of the field in the record
  uint8_t flags;
};

// A scan switch sits inside the nested ScanSettings, so its offset from the start of the record is
// the sum of two offsets.
#define SCAN(f) offsetof(fnkOptionsRecord, scan) + offsetof(ScanSettings, f)
#define REC(f) offsetof(fnkOptionsRecord, f)
// B marks a switch that is read from the store and can be asked for; BS marks one that can also be
// changed at run time.
constexpr uint8_t B = named | asBool, BS = named | asBool | settable;
// The row for prfScnMp3 has no flags: readPlain skips it, so it keeps the 1 given by defaults, and
// no getter or setter reaches it. Rows with asBool or settable must be one-byte booleans and rows
// with asInt must be u32, because the accessors touch the bytes without looking at the kind.
constexpr optionRow rows[] = {
    {prfScnMaxFileSize, field::u64, SCAN(prfScnMaxFileSize), named},
    {prfScnMp3, field::boolean, SCAN(prfScnMp3), 0},
    {prfScnIgnoreInvisible, field::boolean, SCAN(prfScnIgnoreInvisible), B},
    {prfScnIgnoreMacBundles, field::boolean, SCAN(prfScnIgnoreMacBundles), B},
    {prfScnIgnoreIcons, field::boolean, SCAN(prfScnIgnoreIcons), BS},
    {prfScnMD5, field::boolean, SCAN(prfScnMD5), B},
    {prfScnMaxNumParallel, field::u32, SCAN(prfScnMaxNumParallel), named | asInt},
    {prfScnImgInfos, field::boolean, SCAN(prfScnImgInfos), B},
    {prfScnImgPreviews, field::boolean, SCAN(prfScnImgPreviews), B},
    {prfScnImgPrvSize, field::u32, SCAN(prfScnImgPrvSize), named | asInt},
    {prfScnMovieInfos, field::boolean, SCAN(prfScnMovieInfos), named},
    {prfScnMoviePreviews, field::boolean, SCAN(prfScnMoviePreviews), B},
    {prfScnMoviePrvSize, field::u32, SCAN(prfScnMoviePrvSize), named | asInt},
    {prfScnMoviePrvPrcnt, field::u32, SCAN(prfScnMoviePrvPrcnt), named | asInt},
    {prfScnTextPreviews, field::boolean, SCAN(prfScnTextPreviews), B},
    {prfScnTextPrvSize, field::u32, SCAN(prfScnTextPrvSize), named | asInt},
    {prfScnAskShellThumbs, field::boolean, SCAN(prfScnAskShellThumbs), BS},
    {prfScnIgnoreVOB, field::boolean, SCAN(prfScnIgnoreVOB), named | settable},
    {prfScnIgnoreMTS, field::boolean, SCAN(prfScnIgnoreMTS), BS},
    {prfScnIgnoreTS, field::boolean, SCAN(prfScnIgnoreTS), BS},
    {prfScnIgnoreCode, field::boolean, SCAN(prfScnIgnoreCode), named | settable},
    {prfScnIgnoreXML, field::boolean, SCAN(prfScnIgnoreXML), named | settable},
    {prfScnIgnorePDFparser, field::boolean, SCAN(prfScnIgnorePDFparser), BS},
    {prfScnIgnoreWord, field::boolean, SCAN(prfScnIgnoreWord), BS},
    {prfScnIgnoreRTF, field::boolean, SCAN(prfScnIgnoreRTF), BS},
    {prfScnIgnoreMOVmetadata, field::boolean, SCAN(prfScnIgnoreMOVmetadata), BS},
    {prfScnIgnoreXMPinMOV, field::boolean, SCAN(prfScnIgnoreXMPinMOV), BS},
    {prfScnIgnoreEbookArchives, field::boolean, SCAN(prfScnIgnoreEbookArchives), BS},
    {prfScnReadZipWith7zip, field::boolean, SCAN(prfScnReadZipWith7zip), BS},
    {prfScnPreferMP4coverArt, field::boolean, SCAN(prfScnPreferMP4coverArt), BS},
    {prfScnIgnoreEXIForientation, field::boolean, SCAN(prfScnIgnoreEXIForientation), BS},
    {prfScnReadRAWwithXFT, field::boolean, SCAN(prfScnReadRAWwithXFT), BS},
    {prfScnXpdfReadContent, field::boolean, SCAN(prfScnXpdfReadContent), B},
    {prfScnXpdfReadThumbnail, field::boolean, SCAN(prfScnXpdfReadThumbnail), BS},
    {prfScnFFmpegReadThumbnail, field::boolean, SCAN(prfScnFFmpegReadThumbnail), BS},
    {prfScnFFmpegFFFF, field::boolean, SCAN(prfScnFFmpegFFFF), BS},
    {prfScnUse7zip, field::boolean, SCAN(prfScnUse7zip), named},
    {prfScnReadBooksEPUB, field::boolean, SCAN(prfScnReadBooksEPUB), BS},
    {prfScnReadBooksComix, field::boolean, SCAN(prfScnReadBooksComix), BS},
    {prfScnXFTdisarmLargeFileSupport, field::boolean, REC(prfScnXFTdisarmLargeFileSupport), BS},
    {prfDspImgThumbnailSize, field::u32, REC(prfDspImgThumbnailSize), named | asInt},
    {prfThumbnailsHqThreshold, field::u32, REC(prfThumbnailsHqThreshold), named | asInt},
    {prfUseQuickTimeOverride, field::boolean, REC(prfUseQuickTimeOverride), B},
    {prfAutoSyncDelay, field::u32, REC(option20), asInt},
    {prfMemUsage, field::u32, REC(option343), asInt},
    {prfPreferXMP, field::boolean, REC(prfPreferXMP), B},
    {prfDisarmXMP, field::boolean, REC(prfDisarmXMP), BS},
    {prfDisarmRAW, field::boolean, REC(prfDisarmRAW), BS},
    {prfDisarmFLAC, field::boolean, REC(prfDisarmFLAC), BS},
    {prfDisarmQT, field::boolean, REC(prfDisarmQT), BS},
    {prfDisarmDS, field::boolean, REC(prfDisarmDS), BS},
    {prfDisarmXFT, field::boolean, REC(prfDisarmXFT), BS},
    {prfDisarmIFW, field::boolean, REC(prfDisarmIFW), BS},
    {prfMovieContactSheetCfg, field::raw, REC(prfMovieContactSheetCfg), named},
    {prfCtShtFrameWaitMs, field::u32, REC(prfCtShtFrameWaitMs), named | asInt},
    {rtViewersFound, field::u32, REC(viewersFound), asInt},
    {rtIrfanViewCommand, field::path, REC(converterProgram), asPath},
    {rtXnViewCommand, field::path, REC(viewerProgram), asPath},
    {rtXpdfFound, field::boolean, REC(xpdfUsable), asBool},
    {prfScnXpdfPath, field::path, REC(prfScnXpdfPath), named | asPath},
    {rtFFmpegFound, field::boolean, REC(ffmpegUsable), asBool | settable},
    {prfScnFFmpegPath, field::path, REC(prfScnFFmpegPath), named | asPath},
    {prfSevenZipPath, field::path, REC(prfSevenZipPath), named | asPath},
    {prfLoggingLevel, field::u32, REC(prfLoggingLevel), named | asInt},
    {prfCustomTempPath, field::path, REC(prfCustomTempPath), named | asPath},
    {prfLogFilePath, field::path, REC(logFilePath), named | asPath},
};
#undef SCAN
#undef REC

// Null means either an unknown id or a row that lacks the asked flag; callers treat both alike.
// The search ends at the first row with the id, so a second row for the same id would never be
// seen.
const optionRow* rowOf(uint32_t id, uint8_t flag) {
  for (const optionRow& r : rows)
    if (r.id == id) return (r.flags & flag) ? &r : nullptr;
  return nullptr;
}

// ---- the record ---------------------------------------------------------------------------

fnkOptionsRecord* g_record = nullptr;

// Raw byte address of the field; the caller has to know its width from the row.
uint8_t* fieldOf(fnkOptionsRecord* r, const optionRow& row) { return reinterpret_cast<uint8_t*>(r) + row.offset; }
// Valid only for rows of kind path, since it reinterprets the bytes as a string handle.
strBlock* pathOf(fnkOptionsRecord* r, const optionRow& row) { return reinterpret_cast<strBlock*>(fieldOf(r, row)); }

// Takes over value: the record frees it later, so the caller must not free it. The old string is
// freed first, so value must not be the block the field already holds.
void setPath(strBlock* field, strBlock value) {
  memFreeDA(field);
  *field = value;
}

// Relies on the table: a path field added to the record without a row of kind path would leak
// here. Both callers wipe or free the record straight afterwards.
void freePaths(fnkOptionsRecord* r) {
  for (const optionRow& row : rows)
    if (row.type == field::path) memFreeDA(pathOf(r, row));
}

// Reads the stored value of a plain (not text) option into its field.
void readPlain(fnkOptionsRecord* r, uint32_t id) {
  // An id without a named row is silently skipped and keeps what defaults left.
  const optionRow* row = rowOf(id, named);
  if (!row) return;
  // Kinds raw and path would fall through to a size of 1, so those options must be read by their
  // own functions instead.
  uint32_t size = row->type == field::u64 ? 8 : row->type == field::u32 ? 4 : 1;
  // The status is dropped on purpose of the many optional values: a missing one is not an error.
  fnkOptRead(id, fieldOf(r, *row), &size);
}
// Lets the load pass a whole list of ids; the order within it does not matter, as each id fills
// its own field.
void readPlain(fnkOptionsRecord* r, std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids) readPlain(r, id);
}

// ---- defaults -----------------------------------------------------------------------------


// The generator's events log: beside the host's own log when that lies in
// another folder, else "FennickEvents.log" in the log folder.
void logFilePathDefault(fnkOptionsRecord* r) {
  // The record was wiped before defaults runs, so during a load the path is empty here and gets
  // the standard folder first.
  if (!strLength(r->logFilePath))
    setPath(&r->logFilePath, strFromFileName(logFiles::defaultFolder() + "/FennickEvents.log"));
  // Only the folder of the stored path is used; the file name always stays the generator's own.
  strBlock host = fnkOptReadString(prfLogFilePath);
  const std::string hostFolder = logFiles::folderOf(strToFileName(host));
  memFreeDA(&host);
  // No stored path, or one without a folder, leaves the default chosen above.
  if (hostFolder.empty()) return;
  // The closing slash makes the later prefix test match whole folder names: "/a/logs/" does not
  // match "/a/logs2/FennickEvents.log", while "/a/logs" would.
  strBlock folder = strFromFileName(hostFolder + "/");
  // Copied because strView only looks into folder, which is freed before the comparison.
  const std::u16string prefix(strView(folder));
  memFreeDA(&folder);
  if (!strStartsWithWide(r->logFilePath, prefix.c_str(), 0))
    setPath(&r->logFilePath, strFromFileName(hostFolder + "/FennickEvents.log"));
}

// The image converter and viewer (ImageMagick in place of the viewers).
void findViewers(fnkOptionsRecord* r) {
  struct viewer {
    uint32_t special;
    uint32_t bit;
    strBlock* program;
  };
  // Each entry ties a lookup id to its bit in viewersFound and to the record field that receives
  // the program path.
  for (const viewer& v : {viewer{regIdImageConverter, 0x200, &r->converterProgram},
                          viewer{regIdImageViewer, 0x100, &r->viewerProgram}}) {
    char command[regSpecialBuffer] = {};
    uint32_t size = sizeof command;
    // When the lookup fails, the bit stays clear and the path stays empty from the wipe.
    if (uRegRead(v.special, strBlock{}, 0, command, &size) != stOk) continue;
    strBlock text = strFromFileName(command);
    setPath(v.program, optViewerProgram(text, false));
    memFreeDA(&text);
    // The path is stored before it is checked, then emptied if nothing exists there. So a set bit
    // and a non-empty path go together: with both programs present viewersFound becomes 0x300.
    if (feExists(*v.program)) {
      r->viewersFound |= v.bit;
      if (v.bit == 0x200) logMsgStr(logDetail, *v.program, "init: IrfanView is available at ", 0, 0, 0, LOGSRC, __LINE__);
    } else {
      setPath(v.program, strFromView(u""));
    }
  }
}

// Expects a zeroed record and sets just the values that differ from zero. It must run before the
// stored values are read, or it would overwrite them.
void defaults(fnkOptionsRecord* r) {
  ScanSettings& s = r->scan;
  // All 64 bits set, the largest possible value, so no file size exceeds it.
  s.prfScnMaxFileSize = ~uint64_t{0};
  s.prfScnMp3 = s.prfScnImgInfos = s.prfScnImgPreviews = s.prfScnMovieInfos = s.prfScnMoviePreviews = 1;
  s.prfScnImgPrvSize = 256;
  s.prfScnMoviePrvSize = 320;
  s.prfScnMoviePrvPrcnt = 22;
  s.prfScnTextPreviews = 1;
  s.prfScnTextPrvSize = 1024;
  s.prfScnAskShellThumbs = uOsVersion() >= 9;
  s.prfScnIgnoreXMPinMOV = 1;
  s.prfScnPreferMP4coverArt = 1;
  s.prfScnReadRAWwithXFT = 1;
  r->prfDspImgThumbnailSize = 192;
  r->prfThumbnailsHqThreshold = 300;
  r->prfPreferXMP = 1;
  logFilePathDefault(r);
  optContactSheetDefaults(r->prfMovieContactSheetCfg);
  findViewers(r);
}

// ---- the loaded parts ---------------------------------------------------------------------

void customTempFolder(fnkOptionsRecord* r) {
  // The string read here is owned by this function until setPath takes it; the other ways out must
  // free it.
  strBlock path = fnkOptReadString(prfCustomTempPath);
  if (!strLength(path)) {
    memFreeDA(&path);
    return;
  }
  // The length must be strictly below the limit; a path of exactly fnkTempPathLimit units is
  // refused, and the field stays empty.
  if (feExists(path) && feIsFolder(path) && strLength(path) < fnkTempPathLimit) {
    setPath(&r->prfCustomTempPath, path);
    logMsgStr(logNormal, r->prfCustomTempPath, "customTempFilePath found and instated: ", 0, 0, 0, LOGSRC, __LINE__);
  } else {
    logMsgStr(logNormal, path, "customTempFilePath unusable and ignored: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&path);
  }
}

// Used only when it is 23 bytes long, its first value is not 0 and its
// ninth and tenth bytes are each 0 or 1; otherwise the defaults apply.
void contactSheet(fnkOptionsRecord* r) {
  strBlock name = fnkOptionName(prfMovieContactSheetCfg);
  uint32_t stored = 0;
  // The first read passes no buffer and only asks for the stored size, so a value of the wrong
  // length is rejected before any bytes are fetched.
  const statusCode st = uRegRead(0, name, regBinary, nullptr, &stored);
  uint8_t cfg[fnkContactSheetSize] = {};
  uint32_t size = sizeof cfg;
  // The size is checked again after the second read, since that call reports its own length.
  bool usable = st == stOk && stored == fnkContactSheetSize &&
                uRegRead(0, name, regBinary, cfg, &size) == stOk && size == fnkContactSheetSize;
  memFreeDA(&name);
  // The first value spans two bytes, hence the OR: bytes 0 and 3 pass, bytes 0 and 0 do not.
  usable = usable && (cfg[0] | cfg[1]) != 0 && cfg[8] <= 1 && cfg[9] <= 1;
  if (usable)
    std::memcpy(r->prfMovieContactSheetCfg, cfg, sizeof cfg);
  else
    optContactSheetDefaults(r->prfMovieContactSheetCfg);
}

// 7-Zip's folder: where 7-Zip is found on PATH, else the stored option.
void findSevenZip(fnkOptionsRecord* r) {
  // A program found this way wins over the stored folder, and its file name is cut off to leave
  // the folder.
  char program[regSpecialBuffer] = {};
  uint32_t size = sizeof program;
  if (uRegRead(regIdSevenZip, strBlock{}, 0, program, &size) == stOk)
    setPath(&r->prfSevenZipPath, strFromFileName(logFiles::folderOf(program)));
  else
    setPath(&r->prfSevenZipPath, fnkOptReadString(prfSevenZipPath));
  // The length test comes first, so szeCheckPath is not called with an empty folder.
  r->sevenZipFound = strLength(r->prfSevenZipPath) && szeCheckPath(r->prfSevenZipPath, true);
  // Emptying the path keeps the pair consistent: a non-empty folder after this point is one that
  // passed the check.
  if (!r->sevenZipFound) setPath(&r->prfSevenZipPath, strFromView(u""));
}

// ---- the presence checks ----------------------------------------------------------------------

// The folder of an option, or where PATH finds the program when it is empty.
std::string folderOrPath(uint32_t id, const char* program) {
  // Reads the folder from the record, not from the store, so the load has to put it there before
  // it calls a tool hook.
  strBlock option = fnkOptGetPath(id);
  std::string folder = strToFileName(option);
  memFreeDA(&option);
  return folder.empty() ? logFiles::folderOf(pf::findProgram(program)) : folder;
}

// The subsystems' own checks of a folder, on the generator's folders.
bool xpdfDefault(bool content, bool thumbnails) {
  // When both tasks are asked for, the thumbnail tool decides both the PATH search and the answer:
  // found bits of 1 give false, 2 or 3 give true.
  strBlock folder = strFromFileName(folderOrPath(prfScnXpdfPath, thumbnails ? "pdftoppm" : "pdftotext"));
  const uint32_t bits = strLength(folder) ? xpdfFindTools(folder, content, thumbnails) : 0;
  memFreeDA(&folder);
  return thumbnails ? (bits & 2) != 0 : content && (bits & 1) != 0;
}

// The ffprobe question takes precedence over the ffmpeg one. The third argument belongs to the
// hook's signature and has no effect here.
bool ffmpegDefault(bool ffmpeg, bool ffprobe, bool) {
  strBlock folder = strFromFileName(folderOrPath(prfScnFFmpegPath, ffprobe ? "ffprobe" : "ffmpeg"));
  const int32_t code = ffeFindTools(folder);
  memFreeDA(&folder);
  return ffprobe ? (code & ffeHasFFprobe) != 0 : ffmpeg && (code & ffeHasFFmpeg) != 0;
}

// Built at compile time, so the default checks are in place before any static object's constructor
// could ask for them.
constinit serviceTable<fnkToolHooks> g_tools{{xpdfDefault, ffmpegDefault}};

// The quick JPEG road's switch of the settings: on unless stored 0.
bool quickJpegRoadSetting() {
  strBlock name = strFromView(fnkJpegQuickRoadName);
  strSetTempMark(&name);  // freed by the registry layer
  uint8_t on = 1;
  uint32_t size = 1;
  return uRegRead(0, name, regBool, &on, &size) != stOk || on != 0;
}

// ---- the upcalls ------------------------------------------------------------------------------

int32_t upInt(uint32_t id) { return fnkOptGetInt(id); }
// This one id has no row in the table: it is read afresh on every call, and just a stored 1 counts
// as on. The rest are answered from the record.
bool upBool(uint32_t id) {
  if (id == prfLogMultiInstances) {
    uint8_t on = 0;
    uint32_t size = 1;
    return uRegRead(regIdLogMultiInstances, strBlock{}, 0, &on, &size) == stOk && on == 1;
  }
  return fnkOptGetBool(id);
}
// An id that is unknown or not a path still yields stOk with an empty string; only a null out
// fails. The result is a copy, and temp marks it as a temporary.
statusCode upString(strBlock* out, uint32_t id, bool temp) {
  if (!out) return stFail;
  *out = fnkOptGetPath(id);
  if (temp) strSetTempMark(out);
  return stOk;
}

}  // namespace

// ---- getters and setter ---------------------------------------------------------------------------

fnkOptionsRecord* fnkOptions() {
  if (!g_record) {
    // The record must be published before the load, because the load works on g_record and its
    // tool checks come back here through fnkOptGetPath. If the allocation fails, the load logs it,
    // null is returned and the next call tries again.
    g_record = static_cast<fnkOptionsRecord*>(std::calloc(1, sizeof(fnkOptionsRecord)));
    fnkOptionsLoad();
  }
  return g_record;
}

// Does nothing when no record exists. The next getter builds and loads a new record, so switches
// changed through fnkOptSetBool are lost.
void fnkOptionsRelease() {
  if (!g_record) return;
  freePaths(g_record);
  std::free(g_record);
  g_record = nullptr;
}

// Returns -1 for an id that is no integer option or when there is no record. A stored value of
// 0xFFFFFFFF also comes out as -1.
int32_t fnkOptGetInt(uint32_t id) {
  const optionRow* row = rowOf(id, asInt);
  fnkOptionsRecord* r = row ? fnkOptions() : nullptr;
  if (!r) return -1;
  uint32_t v;
  // Copying the bytes avoids reading a uint32_t through a uint8_t pointer.
  std::memcpy(&v, fieldOf(r, *row), sizeof v);
  return static_cast<int32_t>(v);
}

// An unknown id and a switch that is off look the same to the caller: both give false.
bool fnkOptGetBool(uint32_t id) {
  const optionRow* row = rowOf(id, asBool);
  fnkOptionsRecord* r = row ? fnkOptions() : nullptr;
  return r && *fieldOf(r, *row) != 0;
}

// Hands out a copy that the caller must free, so it stays valid when a later load frees the
// record's own strings.
strBlock fnkOptGetPath(uint32_t id) {
  const optionRow* row = rowOf(id, asPath);
  fnkOptionsRecord* r = row ? fnkOptions() : nullptr;
  if (!r || !strLength(*pathOf(r, *row))) return strFromView(u"");
  return strDuplicate(*pathOf(r, *row));
}

// Returned by value: the caller holds a snapshot that later loads or fnkOptSetBool calls do not
// change.
ScanSettings fnkOptGetScanSettings() {
  fnkOptionsRecord* r = fnkOptions();
  return r ? r->scan : ScanSettings{};
}

// Leaves out untouched if the record could not be allocated, so callers should fill it beforehand
// if they read it regardless.
void fnkOptGetContactSheet(uint8_t out[fnkContactSheetSize]) {
  fnkOptionsRecord* r = fnkOptions();
  if (r) std::memcpy(out, r->prfMovieContactSheetCfg, fnkContactSheetSize);
}

// Tells whether 7-Zip was found, not whether its use is switched on; that is prfScnUse7zip in the
// scan settings.
bool fnkOptSevenZipUsable() {
  fnkOptionsRecord* r = fnkOptions();
  return r && r->sevenZipFound;
}

// Changes the record in memory and not the store, so the next load undoes it. The value is
// narrowed to one byte; pass 0 or 1.
bool fnkOptSetBool(uint32_t value, uint32_t id) {
  const optionRow* row = rowOf(id, settable);
  fnkOptionsRecord* r = row ? fnkOptions() : nullptr;
  if (!r) return false;
  *fieldOf(r, *row) = static_cast<uint8_t>(value);
  return true;
}

// ---- stored values ----------------------------------------------------------------------------

strBlock fnkOptionName(uint32_t id, uint32_t* kind) {
  // An id without the named bit gets an empty name and optKindNone. The caller owns the returned
  // name, and kind may be null.
  optValueKind stored = optKindNone;
  strBlock name = rowOf(id, named) ? optRegNameOf(id, &stored) : strFromView(u"");
  if (kind) *kind = stored;
  return name;
}

statusCode fnkOptRead(uint32_t id, void* dest, uint32_t* size) {
  uint32_t kind = 0;
  strBlock name = fnkOptionName(id, &kind);
  // A kind of 0 means there is nothing to read. The name has not been marked as temporary yet, so
  // it is freed by hand on this way out.
  if (!kind) {
    memFreeDA(&name);
    return stInvalid;
  }
  strSetTempMark(&name);  // freed by the registry layer
  return uRegRead(0, name, kind, dest, size);
}

// Any failed read gives an empty string, so callers cannot tell a missing value from an empty one.
// The caller frees the result.
strBlock fnkOptReadString(uint32_t id) {
  constexpr uint32_t units = 2048;
  char16_t buffer[units] = {};
  // The size is in bytes, not characters: 2048 units of two bytes make 4096.
  uint32_t size = sizeof buffer;
  if (fnkOptRead(id, buffer, &size) != stOk) return strFromView(u"");
  // Guarantees an end mark even if the value filled the whole buffer, which limits the result to
  // 2047 units.
  buffer[units - 1] = 0;
  return strFromWide(buffer);
}

// ---- the load ---------------------------------------------------------------------------------

statusCode fnkOptionsLoad() {
  logMsg(logDetail, "options: retrieve Options from Registry", 0, 0, LOGSRC, __LINE__);
  // The load fills an existing record and does not create one; called before fnkOptions has made
  // it, it ends with stFail.
  fnkOptionsRecord* r = g_record;
  if (!r) {
    logMsg(logNormal, "options: retrieving the options failed !", 0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  // The strings must go before the wipe, which would otherwise erase the only handles to them.
  freePaths(r);
  std::memset(r, 0, sizeof *r);
  defaults(r);

  // These reads come after defaults, so a stored value replaces the built-in one. An id that has
  // no named row is passed over without a message.
  readPlain(r, {8,    71,   409,  29,   345,  7,    22,   23,   39,  388, 359, 59,  60,  61,
                72,   77,   78,   28,   7232, 7233, 7234, 7236, 7235, 7237, 7238, 7239, 386, 415,
                387,  393,  394,  395,  396,  446,  397,  435,  423,  464,  453,  414,  399, 400});

  // The PDF tools, only when a PDF task wants them.
  ScanSettings& s = r->scan;
  if (s.prfScnXpdfReadContent || s.prfScnXpdfReadThumbnail) {
    // Must precede the hook call, as the default check looks up this folder through fnkOptGetPath
    // and searches PATH only if it is empty.
    setPath(&r->prfScnXpdfPath, fnkOptReadString(prfScnXpdfPath));
    r->xpdfUsable = fnkTools().xpdfToolsUsable(s.prfScnXpdfReadContent, s.prfScnXpdfReadThumbnail);
    // With no usable tools the folder is cleared too, so later callers do not pick it up.
    if (!r->xpdfUsable) setPath(&r->prfScnXpdfPath, strFromView(u""));
  }

  readPlain(r, prfScnFFmpegReadThumbnail);
  setPath(&r->prfScnFFmpegPath, fnkOptReadString(prfScnFFmpegPath));
  // If no movie thumbnails are wanted, the check is skipped and ffmpegUsable stays 0 from the
  // wipe. The folder is kept either way, unlike the PDF one.
  if (s.prfScnFFmpegReadThumbnail) r->ffmpegUsable = fnkTools().ffeAvailable(true, false, true);

  readPlain(r, {424, 483});
  // Read directly instead of through readPlain because here a failure is to be logged.
  uint32_t size = sizeof r->prfLoggingLevel;
  const statusCode level = fnkOptRead(prfLoggingLevel, &r->prfLoggingLevel, &size);
  if (level != stOk) logErr(level, LOGSRC, __LINE__, r->prfLoggingLevel);

  readPlain(r, prfCtShtFrameWaitMs);
  customTempFolder(r);
  contactSheet(r);

  readPlain(r, prfScnUse7zip);
  // The search does not depend on prfScnUse7zip, so fnkOptSevenZipUsable is right even when the
  // switch is off.
  if (!r->sevenZipFound && !strLength(r->prfSevenZipPath)) findSevenZip(r);
  if (s.prfScnUse7zip && !r->sevenZipFound)
    logMsgStr(logNormal, r->prfSevenZipPath, "helper 7zip was not found where previously configured!! 7zip switched off! ",
              0, 0, 0, LOGSRC, __LINE__);
  // The switch survives only if the program was found: stored 1 and not found gives 0. This
  // affects the record alone, so the stored choice applies again once 7-Zip is present at a later
  // load.
  s.prfScnUse7zip = s.prfScnUse7zip && r->sevenZipFound;

  // Hands the setting on to the JPEG code at every load, since it is not kept in the record.
  pf::jpegFastSetEnabled(quickJpegRoadSetting());

  logMsg(logDetail, "options retrieved.", r->prfLoggingLevel, 0, LOGSRC, __LINE__);
  return stOk;
}

// Loads nothing itself; the first upcall that needs the record creates it through fnkOptions.
void fnkOptionsRegister() {
  prefsUpcalls p{};
  p.getInt = upInt;
  p.getBool = upBool;
  p.getString = upString;
  setPrefsUpcalls(&p);
}

// The load asks these hooks which tools are usable, so replacements have to be set before the
// first getter call or be followed by a new load.
const fnkToolHooks& fnkTools() { return g_tools.get(); }
void setFnkToolHooks(const fnkToolHooks* t) { g_tools.set(t); }
