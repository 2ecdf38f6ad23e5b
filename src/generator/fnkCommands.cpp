// Fennick: the dispatcher of the host's commands and the task-set routines.
#include <chrono>
#include <cstring>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringList.h"
#include "generator/fennick.h"
#include "generator/fnkOptions.h"
#include "generator/miRawPreview.h"
#include "generator/qtPreview.h"
#include "generator/xmpWriter.h"
#include "prefs/optionIds.h"
#include "prefs/scanSwitches.h"
#include "readers/image/gpsEarth.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// Answers one command that the host has put in the shared block. fnkDoCommand fetches the record,
// refuses it unless its size, guards and generator id fit, and then handles it itself or hands it
// by code to readFile, geView or xmpEdit. These change the same record in place and send it back
// through answer, after which fnkDoCommand frees what the record holds. The task set and the read
// counter live in the process state. fnkApplyTasks copies a task set's switches into the options,
// and fnkTasksForCapabilities reads some of those options, so it has to run second.
unsigned long ul(uint64_t v) { return static_cast<unsigned long>(v); }

// The hierarchical keyword list's entry in the answer of command 08.
constexpr uint32_t fdaHierarchicalKeywords = 2138;

// The text of the command's text array (UTF-16 in the preview array).
strBlock textOf(const DA& a) {
  // An array without data or without a count is caught first, so no null pointer is read. The
  // count is in bytes and a UTF-16 unit takes two, so 10 bytes give 5 units and an odd last byte
  // is dropped.
  if (!a.data || !a.count) return strFromView(u"");
  return strFromWide(reinterpret_cast<const char16_t*>(a.data), a.count / 2);
}

// Replaces the command's text array by the string (consumed).
void setText(DA* a, strBlock s) {
  // The old array must be freed before the assignment overwrites its pointer. Afterwards the
  // record owns s, and the caller must not free it.
  memFreeDA(a);
  *a = s;
  a->cacheIndex = 0;
}

void answer(fnkState& p, smdCommandRecord& r) { smdPutCommandData(p.blockId, r); }

// The number of entries of a store.
uint32_t entriesOf(const FDA& f) {
  if (!f.data) return 0;
  uint32_t n = 0;
  // Steps from entry header to entry header. off cannot pass f.used, so the unsigned subtraction
  // does not wrap. Two whole entries of 10 and 20 bytes count as 2; if the second one's length
  // reached beyond the used bytes, the loop would stop with 1.
  for (uint64_t off = 0; f.used - off >= fdaHeaderSize; ++n) {
    fdaEntry e;
    std::memcpy(&e, f.data + off, sizeof e);
    if (e.length > f.used - off - fdaHeaderSize) break;
    off += fdaHeaderSize + e.length;
  }
  return n;
}

bool havePath(const smdCommandRecord& r) { return strLength(r.result.path) > 0; }

// 03: read a file, with a task set of its own for this command when one
// is attached.
statusCode readFile(fnkState& p, smdCommandRecord& r) {
  const bool attached = r.hasTasks != 0;
  // The current set is kept by value, because an attached one replaces it for this command alone
  // and the end of the function puts it back.
  const smdTasks kept = p.tasks;
  if (attached) {
    p.tasks = r.tasks;
    fnkApplyTasks(p.tasks);
    // Runs after fnkApplyTasks, which has just tested FFmpeg afresh and set the option that is
    // read here.
    p.tasks = fnkTasksForCapabilities(p.tasks);
    logMsg(logDetail, "using attached smdTasks for this operation...", 0, 0, LOGSRC, __LINE__);
    smdLogTasks(p.tasks);
  }
  statusCode st = stOk;
  if (!havePath(r)) {
    st = stNotFound;
  } else if (strView(r.result.path).starts_with(u"hlvFennickTERMINATE")) {
    // This path is a request to stop, not a file. Like an empty path it gets no answer, but it
    // still passes through the restore of the task set below.
    st = stGenTerminate;
  } else {
    const uint64_t size = r.result.item.size;
    logMsgStr(logNormal, r.result.path, ":-------- ", r.result.fileType, static_cast<int64_t>(size),
              p.readCounter + 1, LOGSRC, __LINE__);
    const auto start = std::chrono::steady_clock::now();
    smdResult got = smdReadInProcess(r.result.path, p.tasks, r.result.fileType);
    uint32_t sheetMs = 0;
    if (p.tasks.scnMovieContacts) {
      logMsg(logDetail, "obtaining movie thumbnails for contact sheet...", r.result.callerValue, p.mainWindow,
             LOGSRC, __LINE__);
      qtMovieFacts facts{};
      // The contact sheet takes the place of the preview store that the read returned, so that
      // store is freed before its pointer is overwritten.
      memFreeFDA(&got.second);
      got.second = gdiMoviePreviews(r.result.path, p.tasks.contactFrameSize,
                                    static_cast<uint32_t>(p.tasks.contactFrameCount > 0 ? p.tasks.contactFrameCount : 0),
                                    &facts);
      // The number of frames made is counted from the store itself, so fewer frames than asked for
      // show up as contactFramesMade below contactFramesAsked, and an empty store clears
      // gotContent.
      const uint32_t entries = entriesOf(got.second);
      got.facts.gotContent = entries > 0;
      got.facts.width = facts.width;
      got.facts.height = facts.height;
      got.facts.previewWidth = static_cast<int16_t>(facts.previewWidth);
      got.facts.previewHeight = static_cast<int16_t>(facts.previewHeight);
      got.facts.contactFramesAsked = static_cast<uint16_t>(p.tasks.contactFrameCount);
      got.facts.contactFramesMade = static_cast<uint16_t>(entries);
      sheetMs = msSince(start);
      logMsg(logNormal, "created movie thumbnails for contact sheet.", entries, sheetMs, LOGSRC, __LINE__);
    }
    // Counted from the same start as sheetMs, so it covers the read and the contact sheet
    // together.
    const uint32_t readMs = msSince(start);
    got.facts.timeSpent = readMs;
    smdLogResults(got.facts, 0, 0, 0, readMs, sheetMs);
    // The path, the item facts, the caller value and the wait limit go back as
    // they came.
    std::swap(got.path, r.result.path);
    got.item = r.result.item;
    got.callerValue = r.result.callerValue;
    got.waitLimit = r.result.waitLimit;
    // The host's type code stays in force when the read did not find one.
    if (!got.fileType) got.fileType = r.result.fileType;
    // After the swap this frees the path that came with got, along with the host's other arrays.
    // The next line then moves got into the record by plain assignment, so got must not be freed
    // as well; fnkDoCommand frees it through the record.
    smdFreeResult(&r.result);
    r.result = got;
    r.done = 1;
    answer(p, r);
    ++p.readCounter;
  }
  if (attached) {
    // The options have to be set back together with the task set, or the next command would run
    // with the switches of this one.
    p.tasks = kept;
    fnkApplyTasks(p.tasks);
    logMsg(logDetail, "reset to initial smdTasks...", 0, 0, LOGSRC, __LINE__);
  }
  return st;
}

// 04 and 05: the Google Earth view.
statusCode geView(fnkState& p, smdCommandRecord& r, bool set) {
  geoPosition view{};
  statusCode st;
  if (set) {
    // The main program shows places itself through the desktop's KML
    // viewer; there is no globe for a background process to steer.
    std::memcpy(&view, r.result.facts.geoView, sizeof view);
    // Setting a view ends in the failure branch below, so the host still gets an answer, with done
    // at 0 and an error code.
    st = stFail;
  } else {
    st = gpsGetGoogleEarthView(&view);
  }
  if (st == stOk) {
    logFmt(logNormal, LOGSRC, __LINE__,
           set ? "remotely set GoogleEarth coordinate via COM - %f / %f, %f, %d, %d"
               : "remotely obtained GoogleEarth coordinate via COM - %f / %f, %f, %d, %d",
           view.latitude, view.longitude, view.altitude, static_cast<int>(view.range), static_cast<int>(view.heading));
    if (!set) std::memcpy(r.result.facts.geoView, &view, sizeof view);
    r.done = 1;
  } else {
    logMsg(logNormal,
           set ? "remotely setting GoogleEarth coordinate via COM failed!"
               : "remotely obtaining GoogleEarth coordinate via COM failed!",
           st, 0, LOGSRC, __LINE__);
    // A negative status goes into the unsigned field as its 32-bit pattern: -1 becomes 0xFFFFFFFF,
    // and the host gets it back by reading the field as signed.
    r.errorCode = static_cast<uint32_t>(static_cast<int32_t>(st));
    r.done = 0;
  }
  answer(p, r);
  return st;
}

// 06 to 0A: the XMP writers.
statusCode xmpEdit(fnkState& p, smdCommandRecord& r) {
  // Leaves before anything is allocated and without an answer; the status alone tells the command
  // loop.
  if (!havePath(r)) return stNotFound;
  const auto start = std::chrono::steady_clock::now();
  // The XMP commands carry their two parameters in the task-set part of the record: the byte says
  // how to treat the sidecar, the word is the selector, whose meaning depends on the command.
  const uint8_t sidecar = r.tasks.paramByte;
  const int16_t selector = r.tasks.paramWord;
  statusCode st = stFail;
  strBlock text = textOf(r.result.preview);
  switch (r.code) {
    case smdCmdSetRating: {
      logMsgStr(logNormal, r.result.path, "XMP rating: ", 0, r.result.facts.rating, sidecar, LOGSRC, __LINE__);
      st = xmpWSetRating(r.result.path, r.result.facts.rating, sidecar != 0);
      if (st == stOk)
        logFmt(logNormal, LOGSRC, __LINE__, "XMP rating (%lu) set in %lums", ul(uint16_t(r.result.facts.rating)),
               ul(msSince(start)));
      else
        logMsg(logNormal, "XMP set rating failed.", st, 0, LOGSRC, __LINE__);
      break;
    }
    case smdCmdSetXmpString: {
      logMsgStr(logNormal, r.result.path, "XMP string: ", 0, selector, sidecar, LOGSRC, __LINE__);
      st = xmpWSetFileXMPString(r.result.path, static_cast<uint32_t>(static_cast<int32_t>(selector)), text, sidecar);
      logMsgStr(logNormal, text, st == stOk ? "XMP set string: " : "XMP set string failed. ", 0, st, 0, LOGSRC,
                __LINE__);
      break;
    }
    default: {  // 08, 09, 0A
      // A type sent by the host is kept; the path is looked at just when the field is 0.
      if (!r.result.fileType) ftTypeCodeOfPath(r.result.path, &r.result.fileType);
      logMsgStr(logDetail, r.result.path, "Fennick: obtained filePath from shared memory, editing XMP string now: ",
                0, 0, 0, LOGSRC, __LINE__);
      logMsgStr(logNormal, r.result.path, "XMP edit: ", 0, selector, sidecar, LOGSRC, __LINE__);
      strBlock newText{};
      if (r.code == smdCmdEditAnnotations) {
        int16_t status = stFail;
        newText = xmpWSetAnnotations(r.result.path, text, sidecar, &status);
        st = status;
      } else {
        // Keywords and people arrive as one text with an entry per line. The writer gets them as a
        // list and fills result, which goes back joined by CR.
        strList list = strSplitLines(text, false);
        strList result{}, hierarchical{};
        if (r.code == smdCmdEditKeywords)
          st = xmpWSetKeywords(r.result.path, list, static_cast<uint16_t>(selector), sidecar, &result, &hierarchical);
        else
          st = xmpWSetPeople(r.result.path, list, static_cast<uint16_t>(selector), sidecar, &result);
        if (st == stOk) {
          newText = strJoinList(&result, strJoinCR, false, false);
          // Filled by the keyword writer alone, so for people the list stays empty and no entry is
          // added. The text goes into the metadata store as UTF-8 with its length in bytes, while
          // the plain list goes back as UTF-16.
          if (hierarchical.count) {
            strBlock h = strJoinList(&hierarchical, strJoinCR, false, false);
            DA utf8 = strToUtf8(h);
            memAFDae(&r.result.metadata, 0, fdaHierarchicalKeywords, static_cast<uint32_t>(utf8.count), utf8.data);
            memFreeDA(&utf8);
            memFreeDA(&h);
          }
        }
        strListFree(&list);
        strListFree(&result);
        strListFree(&hierarchical);
      }
      if (st == stOk) {
        // A successful edit may leave no values at all; the host then gets an empty text in place
        // of the one it sent.
        if (!newText.data) newText = strFromView(u"");
        logMsgStr(logNormal, newText, "XMP edited values: ", 0, 0, 0, LOGSRC, __LINE__);
        // Hands newText over to the record, which is why just the failure branch frees it.
        setText(&r.result.preview, newText);
      } else {
        logMsgStr(logNormal, text, "XMP edit values failed. ", 0, st, 0, LOGSRC, __LINE__);
        memFreeDA(&newText);
      }
      break;
    }
  }
  // Freed this late because the log lines of the branches above still read it.
  memFreeDA(&text);
  if (st == stOk) r.done = 1;
  else r.errorCode = static_cast<uint32_t>(static_cast<int32_t>(st));
  r.result.facts.timeSpent = msSince(start);
  answer(p, r);
  return st;
}

}  // namespace

statusCode fnkApplyTasks(const smdTasks& t) {
// Turns the rows of the switch table into code: a row names an option and a field of t, and
// fnkOptSetBool copies the one into the other. A switch added to the table therefore needs no line
// here.
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(FENNICK, travel, fnkOptSetBool(t.name, setting);)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  // FFmpeg is usable when its switch is on and ffmpeg is found, tested afresh.
  fnkOptSetBool(t.scnFFmpegReadThumbnail && fnkTools().ffeAvailable(true, false, true), rtFFmpegFound);
  // Without an options record the threshold is skipped, and the function still returns 0.
  if (fnkOptionsRecord* r = fnkOptions())
    r->prfThumbnailsHqThreshold = static_cast<uint32_t>(static_cast<int32_t>(t.hqThreshold));
  return stOk;
}

smdTasks fnkTasksForCapabilities(const smdTasks& t) {
  smdTasks out = t;
  // This switch is overwritten in both directions: a set that has it at 0 comes back with 1 when
  // LibRaw is usable. The PDF and FFmpeg switches below can just be cleared.
  out.scnImgRaws = rawLoadLibRaw(true) ? 1 : 0;
  if (!fnkOptGetBool(rtXpdfFound)) out.scnXpdfReadContent = out.scnXpdfReadThumbnail = 0;
  if (!fnkOptGetBool(rtFFmpegFound)) out.scnFFmpegReadThumbnail = 0;
  return out;
}

statusCode fnkDoCommand() {
  fnkState& p = fnkProcess();
  smdCommandRecord r = smdGetCommandData(p.blockId);
  // Checked before any other field is used, since a damaged record could hold any code or id.
  if (r.size != sizeof(smdCommandRecord) || r.guard1 != smdGuard || r.guard2 != smdGuard) {
    smdFreeResult(&r.result);
    return stInvalid;
  }
  // The id must be the one this generator got when it attached. A record for another id means that
  // the block now serves someone else, so the program ends without writing to it.
  if (r.generatorId != p.generatorId) {
    logMsg(logDetail, "encountered foreign commandData. thus we're probably rogue and will self-destruct!",
           r.generatorId, p.generatorId, LOGSRC, __LINE__);
    smdFreeResult(&r.result);
    return stGenTerminate;
  }
  statusCode st = stOk;
  switch (r.code) {
    case smdCmdCapabilities: {
      smdCapabilities c;
      // The host's record is read in, changed and copied back, so fields that are not set here
      // return as they came.
      std::memcpy(&c, r.answer01, sizeof c);
      c.reserved4 = p.readCounter;
      c.movieLayer = qtAvailable(true) ? 1 : 0;
      c.libRaw = rawLoadLibRaw(true) ? 1 : 0;
      c.ffmpeg = fnkOptGetBool(rtFFmpegFound) ? 1 : 0;
      c.xpdf = fnkOptGetBool(rtXpdfFound) ? 1 : 0;
      std::memcpy(r.answer01, &c, sizeof c);
      r.done = 1;
      answer(p, r);
      break;
    }
    case smdCmdSetTasks:
      fnkApplyTasks(r.tasks);
      logMsg(logDetail, "switching Fennick to attached new smdTasks...", 0, 0, LOGSRC, __LINE__);
      // This set stays for the commands that follow, unlike one attached to a read, which lasts
      // for that read.
      p.tasks = r.tasks;
      smdLogTasks(p.tasks);
      r.done = 1;
      answer(p, r);
      break;
    case smdCmdReadFile: st = readFile(p, r); break;
    case smdCmdGetGeView: st = geView(p, r, false); break;
    case smdCmdSetGeView: st = geView(p, r, true); break;
    case smdCmdSetRating:
    case smdCmdSetXmpString:
    case smdCmdEditKeywords:
    case smdCmdEditPeople:
    case smdCmdEditAnnotations: st = xmpEdit(p, r); break;
    case smdCmdTerminate: st = stGenTerminate; break;
    default: break;  // not a command: no answer
  }
  // Reached by every command that passed the checks, after any answer was written. For a file read
  // it frees the new result, since readFile has already freed the host's.
  smdFreeResult(&r.result);
  return st;
}
