// Barcode pictures through zint.
#include "imaging/barcodeEngine.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/graphicsFiles.h"
#include "platform/process.h"
#include "platform/thisProcess.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"

namespace {

// 255 not checked yet, 0 absent, 1 present.
constexpr uint8_t kUnchecked = 255;

// Guards the three values below. barcodeMakePng copies what it needs while holding it and lets go
// before the tool runs, so a slow run doesn't block the other threads.
std::mutex g_lock;
uint8_t g_available = kUnchecked;
std::string g_toolFolder;  // where zint was found, with a trailing '/'
std::string g_tempFolder;  // taken on the first barcode

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool executableIn(const std::string& folder) {
  // Without this return an empty folder would test plain "zint", relative to the current
  // directory.
  if (folder.empty()) return false;
  const std::string file = withSlash(folder) + "zint";
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

// The availability, looked up when not known or forced. Under g_lock.
uint8_t availableLocked(bool force) {
  if (g_available != kUnchecked && !force) return g_available;
  char own[uPathBufferSize] = {};
  uProgramPathPartsA(nullptr, own);
  std::string folder;
  if (executableIn(own)) {
    folder = own;
  } else if (std::string onPath = pf::findProgram("zint"); !onPath.empty()) {
    // "/usr/bin/zint" gives "/usr/bin/". A path without a slash wraps npos + 1 to 0, and the empty
    // folder then counts as absent.
    folder = onPath.substr(0, onPath.rfind('/') + 1);
  }
  g_toolFolder = withSlash(folder);
  g_available = folder.empty() ? 0 : 1;
  return g_available;
}

// The PNG's name: the local time as minutes since 1960 and the
// milliseconds of the minute, the process and the thread.
std::string pngName() {
  uint32_t rw = 0;
  int64_t ms = 0;
  feTempNameStamp(&rw, &ms);
  char name[128];
  std::snprintf(name, sizeof name, "Orvisto-barcode-%lu.%lld-%lld.%lld.png", static_cast<unsigned long>(rw),
                static_cast<long long>(ms), static_cast<long long>(pf::processId()),
                static_cast<long long>(pf::threadId()));
  return name;
}

void deleteIfThere(const std::string& file) {
  strBlock p = strFromFileName(file);
  if (feExists(p)) feDelete(strDuplicateTemp(p), false);
  memFreeDA(&p);
}

bool nonEmptyFile(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

bool barcodeAvailable(bool force) {
  std::lock_guard<std::mutex> hold(g_lock);
  return availableLocked(force) == 1;
}

bool barcodeToolExists(const strBlock& folder) {
  // A given folder is tested without the lock because no shared value is read. The other branch
  // starts no lookup: before the first check, or after barcodeForget, it answers false.
  if (strLength(folder)) return executableIn(strToFileName(folder));
  std::lock_guard<std::mutex> hold(g_lock);
  return executableIn(g_toolFolder);
}

// Unlike barcodeCleanup, this keeps the temp folder and also drops an answer of "absent".
void barcodeForget() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_available = kUnchecked;
  g_toolFolder.clear();
}

strBlock barcodeMakePng(const strBlock& text) {
  std::string tool, temp;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (availableLocked(false) != 1) return strBlock{};
    if (g_tempFolder.empty()) {
      strBlock t = feGtp(false);
      g_tempFolder = withSlash(strToFileName(t));
      memFreeDA(&t);
    }
    tool = g_toolFolder + "zint";
    temp = g_tempFolder;
  }
  // An empty text ends here, before a name is made or a process started.
  if (temp.empty() || !strLength(text)) return strBlock{};
  const std::string png = temp + pngName();

  std::string output;
  statusCode st = gdiRunTool(tool, {"-o", png, "-b55", "-d", strToFileName(text)}, temp, barcodeTimeoutMs, &output);
  // A good exit status is not enough: a missing or zero-length PNG also counts as a failure.
  if (st == stOk && !nonEmptyFile(png)) st = stFail;
  if (st != stOk) {
    // A failed or cut-short run hands on nothing, not even a partial file.
    logErr(st, LOGSRC, __LINE__);
    if (!output.empty()) {
      strBlock said = strFromFileName(output);
      strSetTempMark(&said);
      logMsgStr(logDetail, said, "zint: ", 0, st, 0, LOGSRC, __LINE__);
    }
    deleteIfThere(png);
  }
  return st == stOk ? strFromFileName(png) : strBlock{};
}

statusCode barcodeToFile(const strBlock& text, const strBlock& path) {
  strBlock png = barcodeMakePng(text);
  if (!strLength(png)) return stFail;
  const statusCode st = feMove(png, path, false, nullptr);
  // This releases the path's memory only; the file itself was moved, or stays where it is when the
  // move failed.
  memFreeDA(&png);
  return st;
}

gdiPicture* barcodeBitmap(const strBlock& text) {
  strBlock png = barcodeMakePng(text);
  if (!strLength(png)) return nullptr;
  gdiPicture* picture = gdiLoadBitmapForFile(png, 0, 0, nullptr);
  // The pixels are asked for while the file still exists. A picture without them is deleted and
  // reported as none, so a caller never gets one that failed to decode.
  if (picture && !picture->pixels()) {
    delete picture;
    picture = nullptr;
  }
  feDelete(png, false);
  memFreeDA(&png);
  return picture;
}

statusCode barcodeCleanup() {
  std::lock_guard<std::mutex> hold(g_lock);
  // An answer of 0 is left as it stands, so after a clean-up a missing tool is looked for again
  // only by a forced check or after barcodeForget.
  if (g_available != 0) {
    g_toolFolder.clear();
    g_tempFolder.clear();
    g_available = kUnchecked;
  }
  return stOk;
}
