// The process runner of the utility layer: uPrc and uStartProcess on the
// platform's child processes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/stringEdit.h"
#include "platform/desktopBus.h"
#include "platform/files.h"
#include "platform/sysError.h"
#include "platform/tempFolder.h"
#include "platform/thisProcess.h"
#include "platform/utf8.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/utilityPrc.h"

namespace {

// The arguments as the bytes the child gets; temp-marked ones are freed.
std::vector<std::string> takeArgs(const std::vector<strBlock>& args) {
  std::vector<std::string> bytes;
  bytes.reserve(args.size());
  for (strBlock a : args) {
    bytes.push_back(strToFileName(a));
    strFreeIfTemp(&a);
  }
  return bytes;
}

// The file that captures a child's output, created new in the private temp
// folder: "hlvTempPrcOut-" with the local time as minutes since 1960, the
// milliseconds within the minute and the thread id, ".txt" when it is read
// back. 0 and the handle, or the status of the failed create; the path is
// given either way.
statusCode prcCreateCaptureFile(bool txt, std::string* path, pf::fileHandle* fd) {
  std::string folder = pf::privateTempFolder();
  *path = folder + feStampName("hlvTempPrcOut", txt ? ".txt" : "");
  uint32_t err = folder.empty() ? pf::errPathNotFound
                                : pf::openFile(path->c_str(), pf::openReadWrite | pf::openCreateNew, fd);
  // The statuses of the file layer's create; others pass as the platform's number.
  switch (err) {
    case pf::errSuccess: return stOk;
    case pf::errFileExists: case pf::errAlreadyExists: return stFileExists;
    case pf::errAccessDenied: case pf::errWriteProtect: return stAccessDenied;
    case pf::errDiskFull: return stDiskFull;
    default: return static_cast<statusCode>(err);
  }
}

// A block of n units filled by fill(buffer, first, count) in stretches, so
// that a large output is widened once into its block and never copied.
template <class Fill>
strBlock unitsBlock(uint64_t n, Fill fill) {
  strBlock s{};
  if (n == 0 || strInit(&s, n) != stOk) return s;
  char16_t buf[16384];
  for (uint64_t at = 0; at < n;) {
    const uint64_t k = std::min<uint64_t>(n - at, sizeof buf / sizeof buf[0]);
    fill(buf, at, k);
    strAppendView(&s, std::u16string_view(buf, k));
    at += k;
  }
  return s;
}

// Output of a tool as text: UTF-8, with bytes that are not UTF-8 kept
// losslessly (so a file name in a listing opens again). With detect, text
// behind a UTF-16LE byte-order mark reads as UTF-16LE and text that is not
// UTF-8 as ANSI.
strBlock prcDecode(std::string_view bytes, bool detect) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (detect && bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    return unitsBlock((bytes.size() - 2) / 2, [&](char16_t* out, uint64_t first, uint64_t k) {
      for (uint64_t i = 0; i < k; ++i) out[i] = static_cast<char16_t>(b[2 + 2 * (first + i)] | b[3 + 2 * (first + i)] << 8);
    });
  }
  if (detect && !pf::utf8Valid(bytes)) {
    return unitsBlock(bytes.size(), [&](char16_t* out, uint64_t first, uint64_t k) {
      for (uint64_t i = 0; i < k; ++i) out[i] = strAnsiToWideChar(b[first + i]);
    });
  }
  return strFromFileName(bytes);
}

// Puts the text into the output in place of what it held.
void replaceOutput(strBlock* output, strBlock text) {
  memFreeDA(output);
  *output = text;
}

// The captured file read back whole (at most the output cap).
std::string readCaptureFile(int fd, bool* cut) {
  std::string bytes;
  int64_t size = pf::fileSizeOf(fd);
  if (size <= 0) return bytes;
  uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), pf::runOutputCap);
  *cut = static_cast<uint64_t>(size) > n;
  bytes.resize(n);
  int64_t got = pf::readAt(fd, 0, bytes.data(), n);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

}  // namespace

statusCode uPrc(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                strBlock* output, uint32_t timeoutMs, uint8_t captureMode, uint8_t utf8, uint32_t tempRequest,
                uHandle cancel, bool stdoutOnly) {
  pf::runRequest req{.program = strToFileName(program), .args = takeArgs(args), .timeoutMs = timeoutMs,
                     .cancel = cancel, .workDir = strToFileName(workDir), .separateErr = stdoutOnly};
  if (req.program.empty()) return stFail;
  if (!output) req.outputCap = 0;  // drained and dropped

  const bool toFile = captureMode == uPrcTempFile;
  const bool readBack = tempRequest == uPrcReadBack;
  std::string tempPath;
  pf::fileHandle fd = pf::noFile;
  if (toFile) {
    if (statusCode st = prcCreateCaptureFile(readBack, &tempPath, &fd); st != stOk) {
      strBlock p = strFromFileName(tempPath);
      strSetTempMark(&p);
      logMsgStr(logNormal, p, "uPrc: failed to create temp file for prc output: ", 0x2E545854, st, st, LOGSRC, __LINE__);
      return stDiskFull;
    }
    req.outputFd = fd;
  }

  pf::runResult r = pf::run(req);
  if (r.status == pf::runStatus::startFailed) {
    // The program and the number of arguments, never the arguments: they
    // may hold names or secrets that do not belong in the log.
    strBlock what = strDuplicate(program);
    strAppendAnsi(&what, (" (" + std::to_string(req.args.size()) + " arguments)").c_str());
    strSetTempMark(&what);
    logMsgStr(logDetail, what, "uprp: could not create process! ", 0, timeoutMs, captureMode, LOGSRC, __LINE__);
    if (toFile) {
      pf::closeFile(fd);
      pf::deleteFile(tempPath.c_str());
    }
    return stFail;
  }
  if (r.status == pf::runStatus::cancelled) {
    logMsg(logDetail, "process canceled! ", r.elapsedMs, static_cast<int64_t>(cancel), LOGSRC, __LINE__, -1, true);
  }

  if (stdoutOnly && !r.err.empty()) {
    strBlock err = prcDecode(r.err, false);
    strSetTempMark(&err);
    logMsgStr(logDetail, err, "uPrc: standard error: ", 0, r.exitCode, static_cast<int64_t>(r.err.size()), LOGSRC,
              __LINE__);
  }
  bool cut = output && r.truncated;
  if (toFile) {
    if (output && readBack) replaceOutput(output, uPrcOutputText(readCaptureFile(fd, &cut), uPrcTempFile, utf8));
    else if (output) replaceOutput(output, strFromFileName(tempPath));
    pf::closeFile(fd);
    // Nobody else knows the name of a file that is not handed back.
    if (!output || readBack) pf::deleteFile(tempPath.c_str());
  } else if (output) {
    // Widened once, straight into the output; the bytes go at once.
    strAppendFileName(output, r.out);
    std::string().swap(r.out);
  }

  switch (r.status) {
    case pf::runStatus::failed:
      return stFail;
    case pf::runStatus::cancelled:
      return stCancelled;
    case pf::runStatus::timedOut:
      return stTimedOut;
    default:
      break;
  }
  if (cut) {
    logErr(stNoMemory, LOGSRC, __LINE__, static_cast<int64_t>(pf::runOutputCap));
    return stNoMemory;
  }
  return stOk;
}

strBlock uPrcOutputText(std::string_view bytes, uint8_t captureMode, uint8_t utf8) {
  return captureMode == uPrcTempFile ? prcDecode(bytes, !utf8) : strFromFileName(bytes);
}

uHandle uStartProcess(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                      uint32_t* pid, const std::vector<pf::fdPass>& handOver, std::vector<std::string> envAdd) {
  pf::runRequest req{.program = strToFileName(program), .args = takeArgs(args),
                     .workDir = strToFileName(workDir), .envAdd = std::move(envAdd), .handOver = handOver};
  if (req.program.empty()) return 0;
  pf::startedProcess p = pf::start(req);
  if (!p.process) {
    logErr(0, LOGSRC, __LINE__);
    return 0;
  }
  if (pid) *pid = static_cast<uint32_t>(p.pid);
  return p.process;
}

statusCode uRunProgram(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                       strBlock* output, uint32_t timeoutMs) {
  if (output) return uPrc(program, args, workDir, output, timeoutMs, uPrcPipe, 0, uPrcReadBack, 0);
  if (uHandle h = uStartProcess(program, args, workDir)) pf::processClose(h);
  return stOk;
}

statusCode uShellOpenPath(const strBlock& path, bool reveal) {
  if (!strLength(path)) return stFail;
  std::string target = strToFileName(path);
  if (reveal && target[0] == '/') {
    // The file manager shows the file selected; without one its folder opens.
    const pf::busAnswer shown = pf::showItems({pf::fileUri(target)});
    if (shown.ok()) return stOk;
    logFmt(logDetail, LOGSRC, __LINE__, "uShellOpenPath: no file manager shows items (%s): the folder is opened",
           shown.error);
    const size_t slash = target.find_last_of('/');
    target = slash == 0 ? std::string("/") : target.substr(0, slash);
  } else if (reveal) {
    return stFail;
  }
  const std::string opener = pf::findProgram("xdg-open");
  if (opener.empty()) {
    logMsgStr(logNormal, path, "uShellOpenPath: xdg-open is not installed: ", 0, stFail, reveal, LOGSRC, __LINE__);
    return stFail;
  }
  // One whole argument; an opener that ends at once tells why it could not.
  const pf::watchedStart w =
      pf::startWatched({.program = opener, .args = {pf::optionSafePath(target)}}, uShellOpenWaitMs);
  if (!w.started) {
    pf::setLastErrno(w.error);
    logMsgStr(logNormal, path, "uShellOpenPath: xdg-open could not be started: ", 0, stFail, w.error, LOGSRC,
              __LINE__);
    return stFail;
  }
  if (w.ended && w.exitCode != 0) {
    logMsgStr(logNormal, path, "uShellOpenPath: xdg-open failed: ", 0, w.exitCode, reveal, LOGSRC, __LINE__);
    return stFail;
  }
  return stOk;
}
