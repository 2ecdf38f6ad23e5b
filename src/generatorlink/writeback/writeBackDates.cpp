// The file dates: an item's file or folder gets one of the dates the catalog
// holds for it as its modification time, set directly on the file system,
// and the catalog's date follows. No generator is involved.
#include <atomic>

#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "platform/files.h"
#include "platform/sysError.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

// A failure the next handle-based time setting reports instead of setting
// (tests); 0: none.
std::atomic<uint32_t> g_fault{0};


bool noDate(uint32_t d) { return d == 0 || d == 0xFFFFFFFFu; }

// The date into the catalog: the token's own field and, for a found item,
// the field of the catalog item it stands for; the catalog is marked
// changed so that a save keeps it.
statusCode storeDate(const Token& t, uint32_t field, rwTime date) {
  statusCode st = dbSetTokenInt(t, field, date);
  if (st != stOk) return st;
  Token c = t;
  const Token item = t.kind == tokenKindFoundItem ? tokenNormalize(c, false) : t;
  if (item.kind != tokenKindItem) return stOk;
  if (t.kind == tokenKindFoundItem) st = dbSetTokenInt(item, field, date);
  if (st == stOk) dbCatMarkChanged(item.id2, catChangedItems);
  return st;
}

}  // namespace

void amSetFileTimeFaultForTests(uint32_t sysError) { g_fault = sysError; }

uint32_t amFileDateSource(uint32_t command) {
  if (command >= 40960 && command <= 40964) command -= 10;
  switch (command) {
    case 40950: return amFieldCreated;
    case 40951: return amFieldModified;
    case 40952: return 3106;
    case 40953: return 3105;
    case 40954: return 2117;
    default: return 0;
  }
}

statusCode amSetFileDateItem(const Token& token, uint32_t targetField, uint32_t command, rwTime* newDate) {
  // Linux keeps no settable creation time: setting one would change nothing
  // and the catalog would then disagree with the file.
  if (targetField == amFieldCreated) return pf::errNotSupported;
  if (targetField != amFieldModified) return stFail;
  const uint32_t source = amFileDateSource(command);
  if (!source) return stInvalid;
  const uint32_t local = tokenGetInt(token, source);
  if (noDate(local)) return stInvalid;
  // The zone rule of that date, not today's offset.
  const rwTime utc = cnvRwTimeLocal2Utc(local);
  if (!utc) return stInvalid;
  const fileTime when = feRwTimeToFileTime(utc);

  statusCode st = stOk;
  strBlock path = wbFilePath(token);
  if (!strLength(path)) {
    memFreeDA(&path);
    return stFileNotFound;
  }
  uint32_t typeCode = 0;
  ftTypeCodeOfPath(path, &typeCode);
  logMsgStr(logDetail, path, "insp: setFileTime: ", typeCode, command, utc, LOGSRC, __LINE__);
  // Through a link the target's times would change; a file without a write
  // bit keeps its times, also for root.
  if (!feExists(path)) st = stFileNotFound;
  else if (wbNamesLink(path) || (!feIsFolder(path) && feIsReadOnly(path))) st = stAccessDenied;
  if (st != stOk) {
    logMsgStr(logNormal, path, "insp: setTime failed. ", typeCode, targetField, st, LOGSRC, __LINE__);
    memFreeDA(&path);
    return st;
  }

  // A folder opens as its descriptor (O_DIRECTORY).
  fileHandle h = pf::noFile;
  st = feOpen(path, &h, true, 0, false);
  if (st == stOk && h == pf::noFile) st = stFail;
  uint32_t sysError = 0;
  if (st == stOk) {
    if (const uint32_t fault = g_fault.exchange(0); fault) {
      sysError = fault;
      st = stFail;
    } else {
      st = feSetFileTimes(h, path, 0, when, false, &sysError);
    }
    feClose(h);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, sysError);
      const uint16_t answer = uiAskRetry(sysError, verbModifying, path);
      if (answer == uiAnswerTryAgain) {
        sysError = 0;
        st = feSetFileTime(0, path, rwTimeNone, utc, false, true, &sysError);
      } else if (answer == uiAnswerCancel) {
        st = stRetryCancelled;
      } else {
        st = sysError ? static_cast<statusCode>(sysError) : st;
      }
    }
  }
  if (st != stOk) {
    logMsgStr(logNormal, path, "insp: setTime failed. ", typeCode, targetField, st, LOGSRC, __LINE__);
    memFreeDA(&path);
    return st;
  }
  memFreeDA(&path);

  const rwTime back = cnvWinFileTime2RwTime(when, true);
  st = storeDate(token, targetField, back);
  if (st == stOk && newDate) *newDate = back;
  return st;
}

statusCode amSetFileDate(const DA* list, uint32_t targetField, uint32_t command) {
  wbCounts c{};
  const statusCode st = wbListLoop(
      wbOp::setFileDate, list,
      [&](const Token& t, wbCounts& counts) {
        const statusCode s = amSetFileDateItem(t, targetField, command, nullptr);
        if (s == stInvalid) ++counts.missing;
        return s;
      },
      false, &c, targetField, command);
  if (list && c.total && c.done == c.total && prefsUp().getBool(prfPlaySound)) uiUp().beep(0);
  return st;
}
