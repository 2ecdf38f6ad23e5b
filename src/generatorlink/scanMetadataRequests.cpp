// Scan metadata: the requests the host sends to its generators, their wait
// limits, and the single-file run of the generator program.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringStores.h"
#include "generatorlink/scanMetadata.h"
#include "platform/waitable.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/utilityPrc.h"

namespace smdHost {
bool closing();
void markRestartFirst(uint32_t id);
}  // namespace smdHost

namespace {

// The log formats use %lu, and a variadic call does not convert its arguments, so each number has
// to be passed as an unsigned long.
unsigned long ul(uint64_t v) { return static_cast<unsigned long>(v); }

// 0 means no cap. The value is atomic because a test may set it while another thread is in a
// request.
std::atomic<uint32_t> g_limitForTest{0};

// The cap can only shorten a wait: with a cap of 200, 12000 becomes 200 and 100 stays 100. It
// applies to the wait in roundTrip only, while the command and the log lines keep the full limit.
uint32_t limited(uint32_t ms) {
  const uint32_t cap = g_limitForTest.load();
  return cap && ms > cap ? cap : ms;
}

bool codeIn(uint32_t code, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds)
    if (ftCode(k) == code) return true;
  return false;
}

// The result is in milliseconds and the bounds are inclusive: 15000000 bytes give 12000, one byte
// more gives 16000. An unknown size, all bits set, gets the shortest limit, although as a number
// it would be the largest.
uint32_t baseLimit(uint64_t size) {
  if (size == ~uint64_t{0} || size <= 15000000) return 12000;
  if (size <= 30000000) return 16000;
  if (size <= 60000000) return 22000;
  if (size <= 300000000) return 32000;
  if (size <= 800000000) return 44000;
  if (size <= 1600000000) return 56000;
  if (size <= 9600000000ull) return 72000;
  return 98000;
}

// Makes sure the instance's generator runs (and is not busy with a request
// that was given up) before a command goes out: the start's status.
statusCode ensureRunning(uint32_t id) {
  smdInstance r;
  if (!smdInstanceRecord(id, &r)) return stFail;
  // The running generator is kept only if all three hold: there is a process, it is not marked for
  // a restart, and it is alive. The mark matters after a cancelled request, when the process may
  // be alive but still working on the old file.
  if (r.process && !r.restartFirst && smdGeneratorAlive(id)) return stOk;
  if (r.process) {
    // The old process is stopped and given half a second before a new one starts. An instance that
    // has no process skips this and starts at once.
    smdStopGenerator(id, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return smdStartGenerator(id, nullptr, nullptr);
}

// After a request got no answer: a fresh generator for the next one.
void restartAfterFailure(uint32_t id) {
  // While the program is closing, a restart would bring up a generator that nothing needs any
  // more.
  if (smdHost::closing()) return;
  logMsg(logDetail, "restarting metadata generator.", id, 0, LOGSRC, __LINE__);
  smdRestartGenerator(id, nullptr);
}

// The two failures are kept apart because they are handled differently. After none the caller
// restarts the generator at once; after cancelled the restart is left to the next request.
enum class reply { answered, cancelled, none };

// Sends the command and waits for its answer; the answer is read into *out.
reply roundTrip(uint32_t id, const smdCommandRecord& cmd, uint32_t limitMs, uHandle cancel, smdCommandRecord* out) {
  smdInstance r;
  // An instance without a shared block has nowhere to put the command, so the request ends as
  // unanswered.
  if (!smdInstanceRecord(id, &r) || !r.blockId) return reply::none;
  // The block's lock guards copies only. A generator that keeps it past the
  // stop wait is stopped in the middle of one (or hung): the request then
  // gets no answer, and the generator is restarted, as after a time-out,
  // instead of the request waiting on the lock for good. The lock is taken
  // again by the copy itself at once.
  if (!smeLockWithin(r.blockId, smdStopWaitMs)) return reply::none;
  // The result is looked at only after the unlock, so a failed copy does not leave the block
  // locked.
  const statusCode put = smdPutCommandData(r.blockId, cmd);
  smeUnlock(r.blockId);
  if (put != stOk) return reply::none;
  // The order matters. A signal left from an earlier answer would end the wait at once and the old
  // record would be read. Resetting after the generator is woken could instead wipe out the signal
  // of the new answer.
  pf::eventReset(r.outputEvent);
  pf::eventSet(r.inputEvent);
  uHandle handles[3] = {r.outputEvent, r.process, cancel};
  unsigned n = 0;
  uHandle list[3];
  // Absent handles are left out, so the index returned by the wait refers to list, not to handles.
  // Without a cancel handle, for example, list holds the output event and the process and n is 2.
  for (uHandle h : handles)
    if (h) list[n++] = h;
  unsigned which = 0;
  // The process handle is waited on too, so a generator that ends ends the wait at once instead of
  // letting it run to the limit. That case and a time-out both fall through to none.
  const pf::waitResult w = pf::waitAny(list, n, limited(limitMs), &which);
  if (w == pf::waitResult::signalled && list[which] == r.outputEvent) {
    pf::eventReset(r.outputEvent);
    // The answer is copied out under the lock as well. If the lock cannot be had in time, the
    // request counts as unanswered although the event came.
    if (!smeLockWithin(r.blockId, smdStopWaitMs)) return reply::none;
    *out = smdGetCommandData(r.blockId);
    smeUnlock(r.blockId);
    return reply::answered;
  }
  if (w == pf::waitResult::signalled && cancel && list[which] == cancel) {
    // The generator is still busy with the request that was given up. It is only marked here, so
    // the user does not wait for a restart; ensureRunning replaces it before the next command.
    smdHost::markRestartFirst(id);
    return reply::cancelled;
  }
  return reply::none;
}

// The instance for a request of the calling thread, its generator running.
uint32_t requestInstance(statusCode* st) {
  // Two things can go wrong, so callers check both: no instance at all, or an instance whose
  // generator did not start, which returns a valid number with a failed status.
  const uint32_t id = smdInstanceForThread();
  if (id == smdNoInstance) {
    *st = stFail;
    return id;
  }
  *st = ensureRunning(id);
  return id;
}

// An answer that is not done and carries no error code becomes stFail, so a missing code is not
// mistaken for success. The cast through int32_t keeps negative codes negative.
statusCode answerOf(const smdCommandRecord& a) {
  if (a.done) return stOk;
  const int32_t e = static_cast<int32_t>(a.errorCode);
  return e ? static_cast<statusCode>(e) : stFail;
}

// The text of the reply's text array.
strBlock replyText(const DA& a) {
  if (!a.data || !a.count) return strFromView(u"");
  // The array counts bytes and the text is UTF-16, hence the half: 10 bytes are 5 units.
  return strFromWide(reinterpret_cast<const char16_t*>(a.data), a.count / 2);
}

// The instance for an XMP edit and its command: the path, the instance's
// tasks with the sidecar switch in the parameter byte. 0 and *id; the
// request's failure otherwise.
statusCode xmpCommand(uint32_t code, const strBlock& path, uint8_t sidecar, uint32_t* id, smdCommandRecord* cmd) {
  // The path is duplicated only after the last check that can fail. On a failure return the
  // command therefore owns nothing, and callers may leave without freeing it.
  statusCode st;
  *id = requestInstance(&st);
  if (*id == smdNoInstance) return stFail;
  if (st != stOk) return st;
  smdInstance r;
  smdInstanceRecord(*id, &r);
  *cmd = smdCommandStart(code, r.generatorId);
  // The command gets its own copy, so a caller can release the whole command with smdFreeResult
  // and its own path is untouched.
  cmd->result.path = strDuplicate(path);
  cmd->hasTasks = 1;
  cmd->tasks = r.tasks;
  // This must follow the assignment of the tasks, which would overwrite the byte.
  cmd->tasks.paramByte = sidecar;
  return stOk;
}

// One XMP edit: the command, its wait and the answer's text.
statusCode xmpEdit(uint32_t code, const strBlock& path, const strBlock* text, int16_t param, uint8_t sidecar,
                   uint32_t limitMs, smdCommandRecord* answer) {
  uint32_t id = 0;
  smdCommandRecord cmd;
  if (const statusCode st = xmpCommand(code, path, sidecar, &id, &cmd); st != stOk) return st;
  // Only the string edit sends the file's type; the other edits leave the field as the command
  // started.
  if (code == smdCmdSetXmpString) ftTypeCodeOfPath(path, &cmd.result.fileType);
  if (text) {
    // The text to be written travels in the preview field, the same field the answer's text is
    // read from. It is a copy because the command is freed below.
    cmd.result.preview = strDuplicate(*text);
    cmd.result.preview.cacheIndex = 0;
  }
  // Set after xmpCommand has filled in the instance's tasks, otherwise the parameter would be
  // overwritten.
  cmd.tasks.paramWord = param;
  cmd.result.waitLimit = limitMs;
  const reply got = roundTrip(id, cmd, limitMs, 0, answer);
  // The command is freed before the outcome is examined, so every return below is covered.
  smdFreeResult(&cmd.result);
  // No cancel handle was passed, so anything but answered means that no answer came, and the
  // generator is replaced.
  if (got != reply::answered) {
    logMsgStr(logNormal, path, "fnk: XMP edit failed: ", 0, code & 0xFF, limitMs, LOGSRC, __LINE__);
    restartAfterFailure(id);
    return stGenNoAnswer;
  }
  // The answer stays filled even when the edit failed. It belongs to the caller, who has to free
  // it in both cases.
  const statusCode result = answerOf(*answer);
  if (result != stOk)
    logFmt(logNormal, LOGSRC, __LINE__, "smd: XMP edit %lu via fnk(%lu) failed - err: %lu", ul(code & 0xFF), ul(id),
           ul(answer->errorCode));
  return result;
}

}  // namespace

void smdSetWaitLimitForTest(uint32_t ms) { g_limitForTest.store(ms); }

// Decides whether a file of this type is worth a request with these tasks and how long to wait for
// it. The return value and the limit are separate: a listed type whose task is off returns false
// but still reports its limit, while an unlisted type reports 0.
bool smdTimeout(uint32_t typeCode, const smdTasks& t, uint64_t fileSize, uint32_t* limitMs, uint32_t frameWidth) {
  if (limitMs) *limitMs = 0;
  // An unknown type and an empty file are refused here with a limit of 0, so no generator is
  // started for them.
  if (typeCode == 0xFFFFFFFFu || fileSize == 0) return false;
  uint32_t base = baseLimit(fileSize);
  // Files above 1000000000 bytes get more time per frame; an unknown size is treated like a small
  // one. The value is used only for contact sheets.
  uint32_t perFrame = fileSize != ~uint64_t{0} && fileSize > 1000000000 ? 12000 : 4000;
  if (t.scnMovieContacts) {
    base *= 2;
    if (frameWidth >= 8192) perFrame = 32000;
    else if (frameWidth >= 4096) perFrame = 24000;
    else if (frameWidth >= 1920) perFrame = 16000;
    const int32_t wait = prefsUp().getInt(prfCtShtFrameWaitMs);
    // The preference can only lengthen the frame wait: over 16000, a setting of 20000 is used and
    // 10000 is ignored. The test for -1 is needed because the cast would turn it into a huge wait.
    if (wait != 0 && wait != -1 && static_cast<uint32_t>(wait) > perFrame) perFrame = static_cast<uint32_t>(wait);
  }
  // The comparison is made in 64-bit signed numbers, since the edge is unsigned and the threshold
  // may be negative.
  const bool biggerThanHq = static_cast<int64_t>(t.imgPreviewSize) > t.hqThreshold;
  uint32_t limit = 0;
  bool answer = false;
  // The first matching list decides. The general test for RAW types comes last, so a type named in
  // a list, such as .NEV or .GPR, follows that list's tasks.
  if (codeIn(typeCode, {".3DM", ".FBX", ".MAT", ".MAX", ".MTL", ".OBJ", "LEND"})) {
    limit = base;
    answer = t.scnImgPreviews;
  } else if (codeIn(typeCode, {".3GP", ".AVI", ".CRM", ".DV", ".FLV", ".M2V", ".M4V", ".MKV", ".MOV", ".MP4",
                               ".MPG", ".MPV", ".MTS", ".MXF", ".NEV", ".QT", ".R3D", ".TS", ".VOB", ".WMV", "BRAW",
                               "DIVX", "GIFV", "INSV", "M2TS", "MOOV", "MPEG", "WEBM"})) {
    limit = base;
    // With a base of 12000, reading XMP from a movie gives 36000. With XMP ignored, preferring the
    // cover art gives 24000 for types that pass the media test, and otherwise the limit stays
    // 12000.
    if (!t.scnIgnoreXMPinMOV) limit = base * 3;
    else if (ftIsAvMedia(typeCode) && t.scnPreferMP4coverArt) limit = base * 2;
    if (t.scnMovieContacts) {
      const uint32_t frames = t.contactFrameCount > 0 ? static_cast<uint32_t>(t.contactFrameCount) : 0;
      // For a 20000000-byte movie 1920 wide, base is 16000 and doubled to 32000 for contacts. If
      // XMP is ignored, cover art is not preferred and no longer frame wait is set, ten frames add
      // 10 * 16000, giving 192000 ms.
      limit += perFrame * frames;
      logFmt(logNormal, LOGSRC, __LINE__,
             "commencing contactSheet for %lu frames \341 %lu px, %lus. max expected runtime...[%lupxw]", ul(frames),
             ul(static_cast<uint16_t>(t.contactFrameSize)), ul(limit / 1000), ul(frameWidth));
    }
    answer = t.scnMovieInfos || t.scnMoviePreviews || t.scnMovieContacts;
  } else if (codeIn(typeCode, {".AAC", ".AIF", ".BWF", ".DSF", ".M4A", ".M4B", ".M4P", ".MP3", ".OGA", ".OGG",
                               ".SPX", ".WAV", ".WMA", "AIFF", "OPUS"})) {
    limit = base;
    answer = t.scnMp3Tags;
  } else if (codeIn(typeCode, {".AI", ".AMB", ".BMP", ".COF", ".DCM", ".EPS", ".EXR", ".FPA", ".GIF", ".GPR",
                               ".HIF", ".J2K", ".JP2", ".JPF", ".JPG", ".JPM", ".JPS", ".JPX", ".JXL", ".MPO",
                               ".PNG", ".PSB", ".PSD", ".REB", ".SVG", ".TIF", ".WMF", "AFDE", "AFPH", "AFPU",
                               "AVIF", "HEIC", "HEIF", "INDD", "INSP", "JPEG", "PPTX", "TIFF", "WEBP"})) {
    limit = biggerThanHq ? base * 2 : base;
    answer = t.scnImgInfos || t.scnImgPreviews;
  } else if (codeIn(typeCode, {".C", ".CPP", ".DIZ", ".DOC", ".EIT", ".GPX", ".H", ".HPP", ".LOG", ".MD", ".ME",
                               ".NFO", ".RC", ".RMD", ".RTF", ".SHS", ".TXT", ".URL", ".XML", "BLOC", "DOCX", "HTML",
                               "TEXT"})) {
    limit = base;
    answer = t.scnTxtPreviews;
  } else if (codeIn(typeCode, {".CB7", ".CBR", ".CBZ", "EPUB", ".PDF"})) {
    limit = biggerThanHq ? base * 2 : base;
    // Large previews double the wait once more, but only while it is still short. A base of 12000
    // above the threshold becomes 24000 and then 48000, while a limit of 32000 stays.
    if (t.imgPreviewSize > 999 && limit < 30000) limit *= 2;
    // Comics and EPUB files are read whatever the tasks say; a PDF needs at least one of the three
    // picture tasks.
    answer = typeCode == ftCode(".PDF") ? (t.scnImgInfos || t.scnImgPreviews || t.scnXpdfReadThumbnail) : true;
  } else if (typeCode == ftCode(".ICO")) {
    limit = base;
    answer = t.scnImgIcons && (t.scnImgInfos || t.scnImgPreviews);
  } else if (typeCode == ftCode("FLAC")) {
    limit = base;
    answer = t.scnMp3Tags && !t.prfDisarmFLAC;
  } else if (ftIsRaw(typeCode)) {
    limit = base;
    answer = t.scnImgRaws && !t.prfDisarmRAW;
  }
  if (limitMs) *limitMs = limit;
  return answer;
}

statusCode smdGetMetadata(uint32_t instanceId, const strBlock& path, uint32_t typeCode, uint64_t fileSize,
                          smdResult* r, const smdTasks* given, uHandle cancel) {
  // The clock starts before the generator is checked, so the time reported after a failure
  // includes a restart.
  const auto start = std::chrono::steady_clock::now();
  if (!r) return stFail;
  // The tasks given for this one file replace the instance's own, both for the wait limit here and
  // in the command below.
  const smdTasks t = given ? *given : smdInstanceTasks(instanceId);
  uint32_t limit = 0;
  // Files that need no reading are turned away before ensureRunning, so they do not cost a
  // generator start. The width passed as the frame width is whatever the caller already put into
  // the facts.
  if (typeCode == 0 || !smdTimeout(typeCode, t, fileSize, &limit, r->facts.width)) return stNotFound;
  const statusCode running = ensureRunning(instanceId);
  if (running != stOk) return running;
  smdInstance inst;
  if (!smdInstanceRecord(instanceId, &inst)) return stFail;

  smdCommandRecord cmd = smdCommandStart(smdCmdReadFile, inst.generatorId);
  cmd.result.path = strDuplicate(path);
  cmd.result.fileType = typeCode;
  cmd.result.item = r->item;
  // The first eight bytes of the item carry the file size. The copy has to follow the assignment
  // of the whole item, which would overwrite it.
  std::memcpy(&cmd.result.item, &fileSize, sizeof fileSize);
  cmd.result.callerValue = r->callerValue;
  cmd.result.waitLimit = limit;
  if (given) {
    cmd.hasTasks = 1;
    cmd.tasks = *given;
  }
  smdCommandRecord answer{};
  const reply got = roundTrip(instanceId, cmd, limit, cancel, &answer);
  smdFreeResult(&cmd.result);
  if (got == reply::answered) {
    // The caller's old blocks are released before the record is overwritten. The blocks of the
    // answer then belong to *r, so the answer itself must not be freed.
    smdFreeResult(r);
    *r = answer.result;
    const mediaFacts& f = r->facts;
    // A flag alone is not enough: the metadata or the preview must really hold bytes. The second
    // store does not count, so an answer with nothing else is a failure.
    const bool data = (r->metadata.data && r->metadata.used) || (r->preview.data && r->preview.count);
    if ((f.gotMediaInfo || f.gotMetadata || f.gotPreview) && data) return stOk;
    logMsgStr(logNormal, path, "no metadata found for file: ", typeCode, r->metadata.data ? r->metadata.used : 0,
              static_cast<int64_t>(fileSize), LOGSRC, __LINE__);
    // The blocks are released, but the facts stay in the result for the caller to look at.
    memFreeFDA(&r->metadata);
    memFreeDA(&r->preview);
    memFreeFDA(&r->second);
    return stFail;
  }
  r->facts.timeSpent = msSince(start);
  // No restart happens here, because roundTrip has already marked the instance for one.
  if (got == reply::cancelled) {
    logMsg(logDetail, "smd: wait for Fennick canceled due to user request!", instanceId, 0, LOGSRC, __LINE__);
    return stCancelled;
  }
  logMsgStr(logNormal, path, "fnk: metadata generation failed: ", typeCode, limit, static_cast<int64_t>(fileSize),
            LOGSRC, __LINE__);
  restartAfterFailure(instanceId);
  return stGenNoAnswer;
}

statusCode smdFileMetadata(const strBlock& path, uint32_t typeCode, smdResult* r, uint32_t instanceId,
                           const smdTasks* t) {
  if (!r || !strLength(path)) return stFail;
  // A file that cannot be opened or measured is not an error here. The -1 becomes all bits set
  // below, which the wait limits take as an unknown size.
  int64_t size = -1;
  fileHandle h = pf::noFile;
  if (feOpen(path, &h, false, 0, false) == stOk) {
    if (feHandleSize(h, &size) != stOk) size = -1;
    feClose(h);
  }
  // Both 0 and all bits set mean that the caller does not know the type, so it is worked out from
  // the path.
  if (typeCode == 0 || typeCode == 0xFFFFFFFFu) ftTypeCodeOfPath(path, &typeCode);
  const uint64_t fileSize = size < 0 ? ~uint64_t{0} : static_cast<uint64_t>(size);
  std::memcpy(&r->item, &fileSize, sizeof fileSize);

  uint32_t id = instanceId;
  // smdNoInstance asks for a new instance, 0 for the one of the calling thread, and any other
  // number is used as it is. The tasks also go to the request below, so they apply to an existing
  // instance too.
  if (id == smdNoInstance) id = smdStartInstance(t ? *t : smdOptionsFromPrefs(), 0);
  else if (id == 0) id = smdInstanceForThread();
  if (id == smdNoInstance) return stFail;
  const statusCode st = smdGetMetadata(id, path, typeCode, fileSize, r, t, 0);
  // The flags are set whatever the status. After a failure the facts may still say that something
  // was found, whereas the preview flag looks at the block itself and stays off once that was
  // freed.
  const mediaFacts& f = r->facts;
  if (f.gotMediaInfo) r->item.flags |= smdItemMediaInfo;
  if (f.gotComment) r->item.flags |= smdItemComment;
  if (f.gotContent) r->item.flags |= smdItemContent;
  if (r->preview.data && r->preview.count) r->item.flags |= smdItemPreview;
  return st;
}

DA smdGetPreview(const strBlock& path, uint32_t size, mediaFacts* facts, uint8_t coverArt) {
  DA none{};
  // Without bit 0 in the answer there is no generator to ask, and the empty array is returned
  // before anything is started.
  if (!(smdLocateGenerator(nullptr) & 1)) return none;
  smdTasks t = smdOptionsFromPrefs();
  t.scnImgPreviews = t.scnMoviePreviews = 1;
  t.imgPreviewSize = t.moviePreviewSize = size;
  // Any value above 1 leaves the preference as it was read.
  if (coverArt <= 1) t.scnPreferMP4coverArt = coverArt;
  smdResult r{};
  const statusCode st = smdFileMetadata(path, 0, &r, 0, &t);
  if (st == stOk && r.facts.gotPreview) {
    logMsg(logDetail, "obtained preview from generator...", r.facts.width, r.facts.previewWidth, LOGSRC, __LINE__);
    // Everything but the preview is released here. The preview block passes to the caller, who has
    // to free it.
    memFreeFDA(&r.metadata);
    memFreeFDA(&r.second);
    memFreeDA(&r.path);
    if (facts) *facts = r.facts;
    return r.preview;
  }
  logMsgStr(logNormal, path, "preview generation via Fennick failed...", 0, st, 0, LOGSRC, __LINE__);
  smdFreeResult(&r);
  return none;
}

statusCode smdTextPreview(const strBlock& path, uint32_t typeCode, const smdTasks& tasks, smdResult* r) {
  if (!r) return stFail;
  if (!(smdLocateGenerator(nullptr) & 1)) return stNotFound;
  // Only the text: no pictures, infos or tags are asked for.
  smdTasks t = tasks;
  t.scnMp3Tags = t.scnImgInfos = t.scnImgRaws = t.scnImgIcons = t.scnImgPreviews = 0;
  t.scnMovieInfos = t.scnMoviePreviews = t.scnMD5 = t.scnMovieContacts = 0;
  t.scnXpdfReadThumbnail = t.scnFFmpegReadThumbnail = 0;
  t.scnTxtPreviews = 1;
  // Instance 0 selects the one of the calling thread. The reduced tasks go along with the command,
  // so the instance's own settings are not changed.
  return smdFileMetadata(path, typeCode, r, 0, &t);
}

namespace {

// Serves both directions: for a set, view is only read; for a get, it is written only after a
// successful answer, so a failure leaves the caller's position unchanged.
statusCode geoView(uint32_t code, geoPosition* view) {
  if (!(smdLocateGenerator(nullptr) & 1)) return stFail;
  statusCode st;
  const uint32_t id = requestInstance(&st);
  if (id == smdNoInstance) return stFail;
  if (st != stOk) return st;
  smdInstance inst;
  smdInstanceRecord(id, &inst);
  smdCommandRecord cmd = smdCommandStart(code, inst.generatorId);
  if (code == smdCmdSetGeView) std::memcpy(cmd.result.facts.geoView, view, sizeof *view);
  smdCommandRecord answer{};
  // No text was duplicated into this command, so unlike the XMP edits it is not freed afterwards.
  const reply got = roundTrip(id, cmd, smdGeoWaitMs, 0, &answer);
  if (got != reply::answered) {
    logMsg(logNormal, code == smdCmdGetGeView ? "fnk: getGEcoords failed: " : "fnk: setGEcoords failed: ",
           smdGeoWaitMs, 0, LOGSRC, __LINE__);
    restartAfterFailure(id);
    return stGenNoAnswer;
  }
  const statusCode result = answerOf(answer);
  if (result == stOk && code == smdCmdGetGeView) std::memcpy(view, answer.result.facts.geoView, sizeof *view);
  if (result != stOk)
    logFmt(logNormal, LOGSRC, __LINE__,
           code == smdCmdGetGeView ? "smd: obtaining GoogleEarth coordinate via fnk(%lu) failed - err: %lu"
                                   : "smd: setting GoogleEarth coordinate via fnk(%lu) failed - err: %lu",
           ul(id), ul(answer.errorCode));
  smdFreeResult(&answer.result);
  return result;
}

}  // namespace

statusCode smdGetGeoCoords(geoPosition* view) { return view ? geoView(smdCmdGetGeView, view) : stFail; }

statusCode smdSetGeoCoords(const geoPosition& view) {
  // The shared function takes a writable pointer, so it is given a copy of the caller's constant
  // position.
  geoPosition v = view;
  return geoView(smdCmdSetGeView, &v);
}

statusCode smdSetXmpRating(const strBlock& path, int16_t rating, uint8_t sidecar, uint32_t limitMs) {
  // The caller can lengthen the designed wait but not shorten it; 0 simply means the designed one.
  const uint32_t limit = std::max(limitMs, smdXmpWaitMs);
  smdCommandRecord a{};
  // The rating travels in the facts; the generic edit carries no text.
  uint32_t id = 0;
  smdCommandRecord cmd;
  statusCode st = xmpCommand(smdCmdSetRating, path, sidecar, &id, &cmd);
  if (st != stOk) return st;
  cmd.result.facts.rating = rating;
  cmd.result.waitLimit = limit;
  const reply got = roundTrip(id, cmd, limit, 0, &a);
  smdFreeResult(&cmd.result);
  // Without an answer nothing was written into the reply record, so only the command, released
  // above, had anything to free.
  if (got != reply::answered) {
    logMsg(logNormal, "fnk: set XMP rating failed: ", limit, 0, LOGSRC, __LINE__);
    restartAfterFailure(id);
    return stGenNoAnswer;
  }
  st = answerOf(a);
  if (st == stOk) logFmt(logNormal, LOGSRC, __LINE__, "smd: set XMP rating via fnk(%lu) - %d, %d", ul(id), rating, sidecar);
  smdFreeResult(&a.result);
  return st;
}

statusCode smdSetXmpString(const strBlock& path, int16_t selector, const strBlock& text, uint8_t sidecar,
                           uint32_t limitMs) {
  smdCommandRecord a{};
  // Selector 444 has its own designed wait. As with the other edits, a shorter limit from the
  // caller is raised to the designed one.
  const uint32_t designed = selector == 444 ? smdXmpRecordWaitMs : smdXmpWaitMs;
  const statusCode st =
      xmpEdit(smdCmdSetXmpString, path, &text, selector, sidecar, std::max(limitMs, designed), &a);
  smdFreeResult(&a.result);
  return st;
}

statusCode smdEditXmpKeyword(const strBlock& path, const strBlock& text, int16_t mode, uint8_t sidecar, strBlock* out,
                             strBlock* hierarchical, uint32_t limitMs) {
  smdCommandRecord a{};
  const statusCode st =
      xmpEdit(smdCmdEditKeywords, path, &text, mode, sidecar, std::max(limitMs, smdXmpWaitMs), &a);
  // The outputs are written only on success, so on failure the caller's strings keep their values.
  // The texts are taken before the answer is freed below.
  if (st == stOk) {
    if (out) *out = replyText(a.result.preview);
    if (hierarchical) *hierarchical = fdaGetString(&a.result.metadata, 0, 2138);
  }
  smdFreeResult(&a.result);
  return st;
}

statusCode smdEditXmpPeople(const strBlock& path, const strBlock& text, int16_t mode, uint8_t sidecar, strBlock* out,
                            uint32_t limitMs) {
  smdCommandRecord a{};
  const statusCode st = xmpEdit(smdCmdEditPeople, path, &text, mode, sidecar, std::max(limitMs, smdXmpWaitMs), &a);
  if (st == stOk && out) *out = replyText(a.result.preview);
  smdFreeResult(&a.result);
  return st;
}

statusCode smdEditXmpAnnotations(const strBlock& path, const strBlock& text, uint8_t sidecar, strBlock* out,
                                 uint32_t limitMs) {
  smdCommandRecord a{};
  const statusCode st =
      xmpEdit(smdCmdEditAnnotations, path, &text, 2137, sidecar, std::max(limitMs, smdXmpWaitMs), &a);
  if (st == stOk && out) *out = replyText(a.result.preview);
  smdFreeResult(&a.result);
  return st;
}

statusCode smdRunSingleFile(const strBlock& path, strBlock* out) {
  strBlock program = smdGeneratorPath();
  if (!strLength(program)) {
    memFreeDA(&program);
    return stFail;
  }
  std::u16string folder(strView(program));
  // Keeps the path up to and including its last slash: "/opt/app/gen" becomes "/opt/app/". Without
  // a slash, rfind returns npos, adding 1 wraps to 0, and the folder becomes empty.
  folder.erase(folder.rfind(u'/') + 1);
  strBlock work = strFromView(folder);
  // The path is duplicated so that every argument is owned by the list and the loop below can free
  // them all alike.
  std::vector<strBlock> args = {strFromView(u"/fs"), strDuplicate(path)};
  strBlock text{};
  const statusCode st = uPrc(program, args, work, &text, smdSingleFileWaitMs, uPrcPipe, 1);
  for (strBlock& a : args) memFreeDA(&a);
  memFreeDA(&work);
  memFreeDA(&program);
  // The program's output goes to the caller whatever the status is, so the caller has to free it
  // after a failure too.
  if (out) *out = text;
  else memFreeDA(&text);
  return st;
}
