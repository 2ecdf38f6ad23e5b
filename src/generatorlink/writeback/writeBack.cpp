// The write-back frame: the flags, the capability tests, the per-file write
// sequence around a generator request and the list loop with its report.
#include "generatorlink/writeback/writeBack.h"

#include <algorithm>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbItemFiles.h"
#include "database/tokenEngine.h"
#include "platform/files.h"
#include "prefs/optionIds.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "tools/exiftoolEngine.h"

namespace {

void noRefresh(int32_t, int32_t, void*) {}
// Answering stNotFound makes wbWriteFile skip the scrolling while no inspector is registered.
statusCode noRow(uint32_t, uint32_t*) { return stNotFound; }
void noScroll(int32_t, bool) {}
bool tableHasXmp(uint32_t kind) { return ftCanHaveXmp(kind); }

// The defaults are matched by position, so they must stand in the order of the members of wbHooks.
// Being constant-initialized, the table is usable before any dynamic initializer runs.
constinit serviceTable<wbHooks> g_hooks{{noRefresh, noRow, noScroll, tableHasXmp}};

// The report lines print with %lu, which needs exactly this type in a variable argument list; a
// plain uint32_t would not match.
unsigned long ul(uint64_t v) { return static_cast<unsigned long>(v); }

bool codeIn(uint32_t code, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds)
    if (ftCode(k) == code) return true;
  return false;
}

// The image kinds that take a whole record (".PS" is its three characters
// and a zero byte).
bool recordImageKind(uint32_t kind) {
  return codeIn(kind, {".BMP", ".COF", ".DCM", ".EPS", ".EXR", ".GIF", ".GPR", ".HIF", ".ICO", ".J2K", ".JP2",
                       ".JPF", ".JPG", ".JPM", ".JPS", ".JPX", ".JXL", ".MPO", ".PCT", ".PNG", ".PPM", ".PS",
                       ".PSB", ".PSD", ".TGA", ".TIF", "AFDE", "AFPH", "AFPU", "AVIF", "HEIC", "HEIF", "INSP",
                       "JPEG", "PICT", "TIFF", "WEBP"});
}

bool noKind(uint32_t kind) { return kind == 0 || kind == 0xFFFFFFFFu; }

void cursor(bool wait) { uiUp().waitCursor(wait); }

int64_t sizeOrMinusOne(const strBlock& path) {
  fileHandle h = pf::noFile;
  // A file that cannot be opened or measured gives -1, which goes into the log line as it is.
  if (feOpen(path, &h, false, 0, false) != stOk) return -1;
  int64_t size = -1;
  if (feHandleSize(h, &size) != stOk) size = -1;
  feClose(h);
  return size;
}

}  // namespace

const wbHooks& wbUp() { return g_hooks.get(); }
void setWbHooks(const wbHooks* t) { g_hooks.set(t); }
void mergeWbHooks(const wbHooks& t) { g_hooks.merge(t); }

wbFlags wbResolveFlags(uint8_t sidecar, uint8_t keepDates, uint8_t notify) {
  wbFlags f{};
  // The setting says "save in files", the flag says "beside the file", hence the negation: 255
  // with the setting on gives 0, while any other non-zero argument gives 1 without asking the
  // settings.
  f.sidecar = sidecar == wbByOption ? !prefsUp().getBool(prfSaveIPTCinFiles) : sidecar != 0;
  f.keepDates = keepDates == wbByOption ? prefsUp().getBool(prfPreserveModificationDate) != 0 : keepDates != 0;
  f.notify = notify == 1;
  return f;
}

bool amKindTakesXmpRecord(uint32_t kind) {
  if (!noKind(kind) && (recordImageKind(kind) || ftIsRaw(kind))) return true;
  if (ftIsVideo(kind) && kind != ftCode("BRAW")) return true;
  return kind == ftCode(".PDF");
}

bool amKindCanRotate(uint32_t kind) {
  if (noKind(kind)) return false;
  return recordImageKind(kind) || ftIsRaw(kind) || codeIn(kind, {".M4V", ".MOV", ".MP4"});
}

bool wbKindHasXmp(uint32_t kind) { return wbUp().kindHasXmp(kind); }

// ---- the per-file write sequence ---------------------------------------------------------

bool wbNamesLink(const strBlock& path) {
  pf::fileInfo fi;
  // An empty path, or one that cannot be examined, counts as no link; wbWriteFile tests for the
  // empty path itself.
  const std::string p = strToFileName(path);
  return !p.empty() && pf::infoOfPath(p.c_str(), &fi, false) == pf::errSuccess && fi.isLink;
}

strBlock wbFilePath(const Token& token) {
  // The look-up takes a modifiable token, so it works on a copy. Its status is dropped: callers
  // recognise a failure by the empty string.
  Token t = token;
  statusCode st = stOk;
  return drveGtlfp(&t, true, false, 0, &st, nullptr, false, false);
}

uint32_t wbWriteWaitMs(const strBlock& path, uint32_t designedMs) {
  // With a designed wait of 22000, a write timeout of 60000 gives 60000 and one of 10000 gives
  // 22000.
  return std::max(designedMs, xftWriteTimeout(path));
}

statusCode wbWriteFile(const Token& token, const wbFileWrite& w, uint8_t sidecar, uint8_t keepDates, uint8_t notify) {
  const wbFlags f = wbResolveFlags(sidecar, keepDates, notify);
  cursor(true);
  strBlock path = wbFilePath(token);
  uint32_t typeCode = 0;
  ftTypeCodeOfPath(path, &typeCode);
  statusCode st = strLength(path) ? stOk : stFileNotFound;
  // The file tests need a path, so without one the status stays stFileNotFound. All refusals fall
  // before the request, while the file and the catalog are still unchanged.
  if (strLength(path) && (!feCanWrite(path, false) || wbNamesLink(path))) st = stAccessDenied;
  if (st != stOk) {
    logMsgStr(logNormal, path, w.pathProblem ? w.pathProblem : "write-back: could not modify original file. ",
              typeCode, st, w.logValue >= 0 ? w.logValue : sizeOrMinusOne(path), LOGSRC, __LINE__);
    memFreeDA(&path);
    cursor(false);
    return st;
  }

  // The times before the write: the creation time always, the modification
  // time only when it is to be kept.
  fileTime created = 0, modified = 0;
  const bool folder = feIsFolder(path);
  const statusCode got =
      folder ? feGetFolderTimes(path, &created, f.keepDates ? &modified : nullptr)
             : feGetFileTimes(0, path, &created, f.keepDates ? &modified : nullptr);
  if (got != stOk) {
    logErr(got, LOGSRC, __LINE__);
    // Unreadable times do not stop the write. With both at zero the steps that set them back are
    // skipped.
    created = modified = 0;
  }
  const uint32_t limit = wbWriteWaitMs(path, w.designedWaitMs);
  // A worker without a request ends with stInvalid and takes the failure path below.
  st = w.request ? w.request(path, f.sidecar, limit) : stInvalid;
  // Switched off before the status is looked at, so that success and failure both leave the normal
  // cursor.
  cursor(false);
  if (st != stOk) {
    // A generator stopped in the middle of the write leaves its new file
    // beside the old one, which stays whole.
    if (!folder) pf::removeStaleTempsBeside(strToFileName(path));
    logMsgStr(logNormal, path, w.requestFailed ? w.requestFailed : "write-back: failed to modify original file. ",
              typeCode, st, w.logValue >= 0 ? w.logValue : sizeOrMinusOne(path), LOGSRC, __LINE__);
    memFreeDA(&path);
    return st;
  }

  // Without keepDates modified is still 0, but a captured creation time is enough to enter this
  // branch; a folder needs modified. A failure in either branch is only logged: the metadata is
  // already written, so st stays stOk and the catalog update follows.
  if (!folder && (created || modified)) {
    fileHandle h = pf::noFile;
    uint32_t sysError = 0;
    statusCode set = feOpen(path, &h, true, 0, false);
    if (set == stOk) {
      set = feSetFileTimes(h, path, created, modified, false, &sysError);
      feClose(h);
    }
    if (set != stOk) logMsgStr(logNormal, path, "write-back: file times not set back: ", typeCode, set, sysError,
                               LOGSRC, __LINE__);
  } else if (folder && modified) {
    uint32_t sysError = 0;
    if (const statusCode set = feSetFileTimes(0, path, created, modified, false, &sysError); set != stOk)
      logMsgStr(logNormal, path, "write-back: folder times not set back: ", typeCode, set, sysError, LOGSRC,
                __LINE__);
  }

  // One of the two calls runs, before or after the update depending on listEdit. Both come after
  // the times are set back, so the catalog reads the file's final dates.
  if (!w.listEdit) dbItemLocalPath(token, &path, false);
  st = w.update ? w.update(token) : stOk;
  if (w.listEdit) dbItemLocalPath(token, &path, false);
  memFreeDA(&path);
  // After a failed update nothing is announced, although the file itself has been changed.
  if (st == stOk && f.notify) {
    Token notice = token;
    shellUp().postMessage(appEventObjectChanged, &notice, w.listEdit ? 0 : 1);
    uint32_t row = 0;
    // The tests run from left to right: a scrollKey of 0 ends them before the look-up, and row is
    // used only when the look-up succeeded.
    if (w.listEdit && w.scrollKey && wbUp().ispFindField(w.scrollKey, &row) == stOk)
      wbUp().ispScrollTo(static_cast<int32_t>(row), true);
  }
  return st;
}

// ---- the list loop -------------------------------------------------------------------------

namespace {

// The placeholders of each line must match what report() passes: three counts, a fourth with
// countsMissing, then the extras. setFileDate has 4 + 2 = 6. The first row also answers for an
// operation that has no row.
constexpr wbOpRow kOps[] = {
    {wbOp::setFileDate, wbTest::none,
     "amSetFileDate: Not all files (%lu of %lu, %lu incapable, %lu missing srcDate) could be updated with the given "
     "file date. (%lu|%lu)",
     true, 2},
    {wbOp::setDateXmp, wbTest::hasXmp,
     "amSetDateXMP: Not all files (%lu of %lu, %lu incapable) could be updated with the given IPTC date.", false, 0},
    {wbOp::setDateXmpMc, wbTest::hasXmp,
     "amSetDateXMPmc: Not all files (%lu of %lu, %lu incapable, %lu missing srcDate) could be updated with the "
     "given IPTC date. (%lu)",
     true, 1},
    {wbOp::setXmp, wbTest::hasXmp,
     "amSetXMP: Not all files (%lu of %lu, %lu incapable) could be updated with the given IPTC/XMP value/string "
     "(%lu).",
     false, 1},
    {wbOp::editXmpPeople, wbTest::hasXmp,
     "amEditXMPpeople: Not all files (%lu of %lu, %lu incapable) could be updated with the given IPTC/XMP "
     "value/string.",
     false, 0},
    {wbOp::setXmpXml, wbTest::xmpRecord,
     "amSetXMPxml: Not all files (%lu of %lu, %lu incapable) could be updated with the given IPTC/XMP record.", false,
     0},
    {wbOp::wrBkXmpXml, wbTest::xmpRecord,
     "amWrBkXMPxml: Not all files (%lu of %lu, %lu incapable, %lu empty) could be updated with their stored "
     "IPTC/XMP record.",
     true, 0, true},
    {wbOp::repair, wbTest::jpeg, "amRfM: Not all files (%lu of %lu, %lu incapable) could be repaired.", false, 0},
    {wbOp::silentXmp, wbTest::hasXmp, nullptr, false, 0},
};

void report(const wbOpRow& row, const wbCounts& c, uint32_t e1, uint32_t e2) {
  if (!row.report) return;
  const unsigned long d = ul(c.done), n = ul(c.total), i = ul(c.incapable), m = ul(c.missing);
  // There is no branch for two extras without a missing count; such a row would fall through to
  // the last call and print three values only. No row of kOps has that form.
  if (row.countsMissing && row.extras == 2) logFmt(logNormal, LOGSRC, __LINE__, row.report, d, n, i, m, ul(e1), ul(e2));
  else if (row.countsMissing && row.extras == 1) logFmt(logNormal, LOGSRC, __LINE__, row.report, d, n, i, m, ul(e1));
  else if (row.countsMissing) logFmt(logNormal, LOGSRC, __LINE__, row.report, d, n, i, m);
  else if (row.extras == 1) logFmt(logNormal, LOGSRC, __LINE__, row.report, d, n, i, ul(e1));
  else logFmt(logNormal, LOGSRC, __LINE__, row.report, d, n, i);
}

}  // namespace

const wbOpRow& wbOpOf(wbOp op) {
  for (const wbOpRow& r : kOps)
    if (r.op == op) return r;
  return kOps[0];
}

bool wbPasses(wbTest test, uint32_t kind) {
  switch (test) {
    case wbTest::none: return true;
    case wbTest::hasXmp: return wbKindHasXmp(kind);
    case wbTest::xmpRecord: return amKindTakesXmpRecord(kind);
    case wbTest::jpeg: return kind == ftCode("JPEG") || kind == ftCode(".JPG");
  }
  return false;
}

Token wbTokenAt(const DA* list, uint64_t index) {
  Token t{};
  if (!list || !list->data || list->elementSize != sizeof(Token) || index >= list->count) return t;
  // The elements lie packed, 18 bytes each: index 2 reads the bytes 36 to 53.
  t = tokenFromBytes(list->data + index * sizeof(Token));
  return t;
}

statusCode wbListLoop(wbOp op, const DA* list, const std::function<statusCode(const Token&, wbCounts&)>& worker,
                      bool refresh, wbCounts* out, uint32_t extra1, uint32_t extra2, const wbListRun* run) {
  wbCounts c{};
  // An all-ones count or more is turned away because the counters have 32 bits; the cast to
  // c.total below therefore loses nothing. The caller's counts are still reset.
  if (!list || !list->data || list->count == 0 || list->count >= 0xFFFFFFFFull) {
    if (out) *out = c;
    return stFail;
  }
  const wbOpRow& row = wbOpOf(op);
  c.total = static_cast<uint32_t>(list->count);
  for (uint64_t i = 0; i < list->count; ++i) {
    const Token t = wbTokenAt(list, i);
    const bool valid = tokenIsValidKind(t);
    // An invalid token raises no counter but stays in the total. Of five tokens with one invalid,
    // one read-only and three written, the report says 3 of 5, 1 incapable.
    if (valid && (tokenIsReadOnly(t) || !wbPasses(row.test, tokenFileType(t, false)))) {
      ++c.incapable;
    } else if (valid) {
      const statusCode st = worker(t, c);
      if (st == stOk) ++c.done;
      else if (!(row.missingIsNoFailure && st == stInvalid)) c.last = st;
    }
    // Asked between two tokens, not after the last one. A stop after the third of ten sets the
    // total to 3, so the tokens not reached do not appear as failures.
    if (run && run->step && i + 1 < list->count && !run->step(run->context, i + 1)) {
      c.total = static_cast<uint32_t>(i + 1);
      break;
    }
  }
  // The last token's step is told here, where there is nothing left to stop and the answer is
  // ignored. After an early stop the total is below the list's count and the call is skipped.
  if (run && run->step && c.total == list->count) run->step(run->context, c.total);
  // For wrBkXmpXml, 7 done, 1 incapable and 2 empty of 10 make 10, which is no failure: the report
  // line is written, but no box shows. For the other rows a single incapable token is enough for
  // the box.
  const bool failed = row.missingIsNoFailure ? c.done + c.incapable + c.missing < c.total : c.done != c.total;
  if (row.report && c.done != c.total) report(row, c, extra1, extra2);
  if (row.report && failed) {
    // c.last is still 0 here when tokens were only incapable or invalid and no worker failed.
    uiMessagesUp().couldNotSave(stNotAllWritten, c.last, nullptr);
  }
  // Incapable tokens do not prevent the refresh, since they leave c.last at 0; a worker's recorded
  // failure does.
  if (refresh && c.last == stOk && !run) wbUp().ispRefresh(1, 0, nullptr);
  if (out) *out = c;
  return c.last;
}
