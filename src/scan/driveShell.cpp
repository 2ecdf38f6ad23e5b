// driveEngine: the desktop's side of the drive engine: eject and load,
// opening, revealing and running items, desktop thumbnails and drop lists.
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "platform/desktopBus.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/removableMedia.h"
#include "platform/sysError.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/shellThumbnail.h"
#include "system/uiServices.h"
#include "system/utilityPrc.h"

namespace {

// Reduces the answer of the media layer to stOk or stFail. The reason for a failure survives only
// in the log, which gets it at the normal level, while success is noted only in the detailed one.
statusCode mediaResult(const char* what, uint8_t drive, const pf::mediaOutcome& o) {
  if (o.answer == pf::mediaAnswer::done) {
    logMsg(logDetail, what, stOk, drive, LOGSRC, __LINE__);
    return stOk;
  }
  logFmt(logNormal, LOGSRC, __LINE__, "%s drive %u: %s (%s)", what, static_cast<unsigned>(drive),
         pf::mediaAnswerText(o.answer), o.detail);
  return stFail;
}

// The cursor is changed by a message to the shell, 1 for on and 0 for off, so each call with true
// needs one with false after it.
void busyCursor(bool on) { shellUp().postMessage(appEventBusyCursor, nullptr, on ? 1 : 0); }

}  // namespace

// ---- eject and load --------------------------------------------------------------------

statusCode drveEject(uint8_t drive) {
  // The entries are listed for each call, so the number is looked up among the drives as they are
  // at that time.
  return mediaResult("drveEject", drive, pf::ejectMedium(pf::listDriveEntries(true), drive));
}

statusCode drveLoadMedia(uint8_t drive) {
  return mediaResult("drveLoadMedia", drive, pf::loadMedium(pf::listDriveEntries(true), drive));
}

// ---- opening, revealing and running -------------------------------------------------------

statusCode drveShellOpenPath(const strBlock& path, bool reveal) {
  // An empty path gives stFail and a path that does not exist gives stPathNotMatched, both without
  // a message to the user. Only a path that exists but cannot be opened is reported through
  // openFailed.
  if (!strLength(path)) return stFail;
  const std::string local = strToFileName(path);
  if (!pf::pathExists(local.c_str())) {
    logMsgStr(logNormal, path, "drveShellOpenPath: no such path: ", 0, stPathNotMatched, reveal,
              LOGSRC, __LINE__);
    return stPathNotMatched;
  }
  // No return may come between the two cursor calls, or the busy cursor would stay on.
  busyCursor(true);
  const statusCode st = uShellOpenPath(path, reveal);
  busyCursor(false);
  if (st != stOk) uiMessagesUp().openFailed(path, reveal);
  return st;
}

// Finds a path for the token by its kind and hands it to drveShellOpenPath. The kinds are tried in
// order: a catalog folder, then a token with files, then a collection. A token that yields no path
// ends in stPathNotMatched.
statusCode drveOpenToken(const Token& token, bool reveal, bool ask, bool skip) {
  Token t = token;
  logToken("drveOpenToken: ", &t, LOGSRC, __LINE__);
  // Skipping all is offered only where a question can be asked at all, so both flags have to be
  // set.
  const uint16_t mode = ask && skip ? drvDialogSkipAll : 0;
  strBlock path{};
  if (t.kind == tokenKindCatFolder) {
    path = dbTokenPath(t, true);  // a folder of the database, on no volume
  } else if (tokenKindAllows(t, tokenCapHasFiles)) {
    statusCode st = stOk;
    path = drveGtlfp(&t, ask, false, mode, &st, nullptr, true, false);
    // These three outcomes end the call at once, and drveOpenTokens relies on getting them
    // unchanged. Other failures go on to the path test below.
    if (st == stCancelled || st == stSkipAll || st == stVolumeNotFound) {
      memFreeDA(&path);
      return st;
    }
  } else if (tokenKindAllows(t, tokenCapCollection)) {
    path = tokenCollections().tokenPath(&t);
  }
  statusCode result = stPathNotMatched;
  if (strLength(path)) {
    result = drveShellOpenPath(path, reveal);
    uint32_t type = 0;
    // The type code serves the log entry only; it has no influence on the opening.
    ftTypeCodeOfPath(path, &type);
    logMsgStr(logNormal, path, "drveOpenToken: ", type, result, reveal, LOGSRC, __LINE__);
  } else {
    logMsg(logNormal, "drveOpenToken: no path", result, t.kind, LOGSRC, __LINE__);
  }
  memFreeDA(&path);
  return result;
}

// Opens the tokens in turn and does not stop at a failure. The result is the last failure: stOk,
// stVolumeNotFound, stCancelled gives stVolumeNotFound. A cancelled token does not count as a
// failure, and a null or empty list gives stOk.
statusCode drveOpenTokens(const DA* tokens) {
  statusCode kept = stOk;
  bool ask = true;
  const uint64_t n = tokens ? memCountDA(tokens) : 0;
  for (uint64_t i = 0; i < n; ++i) {
    const Token t = tokenFromBytes(static_cast<const uint8_t*>(memAtDA(tokens, i)));
    const statusCode st = drveOpenToken(t, false, ask, true);
    if (st == stOk || st == stCancelled) continue;
    if (st == stSkipAll) {
      // The user's "skip all" holds for the rest of the list: later tokens are still tried, but
      // without questions.
      ask = false;
      continue;
    }
    kept = st;
  }
  return kept;
}

statusCode drveOpenWith(const Token& token) {
  Token t = token;
  Token normal = tokenNormalize(t, true);
  // A normalized token of kind 0 is no result, and the token as given is used instead. Anything
  // but an item is then passed over with stOk.
  if (normal.kind) t = normal;
  if (t.kind != tokenKindItem) return stOk;
  statusCode st = stOk;
  strBlock path = drveGtlfp(&t, true, false, 0, &st, nullptr, true, false);
  if (st != stOk || !strLength(path)) {
    memFreeDA(&path);
    return st;
  }
  st = drveOpenWithDialog(path);
  memFreeDA(&path);
  return st;
}

// Passes an open file to the desktop portal, so the file must be readable by this process. Only
// the request is judged here, not what the user picks.
statusCode drveOpenWithDialog(const strBlock& path) {
  const std::string local = strToFileName(path);
  pf::fileHandle fd = pf::noFile;
  if (local.empty() || pf::openFile(local.c_str(), pf::openRead, &fd) != pf::errSuccess) {
    logMsgStr(logNormal, path, "drveOpenWithDialog: the file cannot be opened: ", 0, stFail, 0, LOGSRC,
              __LINE__);
    return stFail;
  }
  const pf::busAnswer a = pf::openFileChooser(fd);
  // The descriptor belongs to this routine and is closed whatever the portal answered.
  pf::closeFile(fd);
  if (a.ok()) return stOk;
  // A desktop without a portal is logged but still reported as stOk; a portal that refuses gives
  // stFail.
  if (a.status == pf::busStatus::absent) {
    logFmt(logNormal, LOGSRC, __LINE__, "drveOpenWithDialog: no desktop portal to choose a program with (%s)",
           a.error);
    return stOk;
  }
  logFmt(logNormal, LOGSRC, __LINE__, "drveOpenWithDialog: the desktop portal refused: %s", a.error);
  return stFail;
}

// Starts the program and does not wait for it, so stOk says that it was started and nothing about
// its exit.
statusCode drveRunCommandLine(const strBlock& program, const std::vector<strBlock>& args) {
  std::string exe = strToFileName(program);
  // A bare name such as "tool" is searched for; a name with a slash is used as it is. If the
  // search gives an empty name, no start is attempted and the handle stays 0.
  if (exe.find('/') == std::string::npos) exe = pf::findProgram(exe);
  strBlock p = strFromFileName(exe);
  uHandle h = exe.empty() ? 0 : uStartProcess(p, args, strBlock{});
  if (!h) {
    logMsgStr(logNormal, program, "drveRunCommandLine: the program could not be started: ", 0, stFail,
              0, LOGSRC, __LINE__);
    memFreeDA(&p);
    return stFail;
  }
  pf::processClose(h);
  memFreeDA(&p);
  return stOk;
}

// ---- desktop thumbnails ---------------------------------------------------------------------

bool drveShellThumbnail(const strBlock& path, uint16_t width, uint16_t height, std::string* png) {
  return uShellThumbnail(path, width, height, png);
}

// Finds the catalog's volume first and then the item below it, also when leading folders of its
// path are gone. The output is cleared at the start, so a failure to find either one leaves no old
// picture behind.
bool drveItemShellThumbnail(uint32_t catId, const strBlock& itemPath, uint16_t width, uint16_t height,
                            std::string* png) {
  if (png) png->clear();
  strBlock root{};
  if (drveCatalogPath(catId, &root, nullptr, nullptr) != 1) {
    memFreeDA(&root);
    return false;
  }
  // The join replaces the block it is given, so it works on a copy and the caller's itemPath stays
  // whole.
  strBlock full = strDuplicate(itemPath);
  const bool found = drveJoinExisting(root, &full, true);
  const bool got = found && drveShellThumbnail(full, width, height, png);
  memFreeDA(&full);
  memFreeDA(&root);
  return got;
}

// ---- drop lists -------------------------------------------------------------------------------

std::string drveMakeDropFiles(const strBlock& list) {
  // The list holds names that each end with a zero, and an empty name ends it. The names "/a", "b"
  // and "/c" give two lines, for "/a" and "/c", since a name that is not absolute is left out.
  std::string out;
  std::u16string_view v = strView(list);
  while (!v.empty()) {
    const size_t end = v.find(u'\0');
    const std::u16string_view one = v.substr(0, end);
    if (one.empty()) break;  // the second zero ends the list
    const std::string bytes = strToFileName(one);
    if (bytes[0] == '/') {
      out += pf::fileUri(bytes);
      out += "\r\n";
    }
    // The last name may come without its zero; the list then ends with it.
    if (end == std::u16string_view::npos) break;
    v.remove_prefix(end + 1);
  }
  return out;
}
