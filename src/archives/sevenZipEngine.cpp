// 7-Zip engine: locating 7-Zip, the banner, listings, extractions and the
// error texts of its output.
#include "archives/sevenZipEngine.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/debugFiles.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

namespace {

// The outcome of the one search for 7-Zip, shared by all threads. The flag makes the search run
// once, available can be read without the lock, and the two strings are read and written under it.
struct runnerState {
  std::once_flag decided;
  std::atomic<bool> available{false};
  std::mutex lock;
  std::string folder;   // the accepted folder, without a trailing '/'
  std::string program;  // its 7-Zip program
};
runnerState& state() {
  // Allocated and not deleted, so a thread still running at exit cannot meet a destroyed mutex.
  static runnerState* s = new runnerState;  // lives for the whole process
  return *s;
}
// Read anew for each listing and extraction, so a change applies from the next run. The banner has
// a limit of its own.
std::atomic<uint32_t> g_runLimit{szeRunLimitMs};

// Keeps a lone "/": "/opt/7zip//" becomes "/opt/7zip", while "/" stays as it is.
std::string withoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// 7-Zip's program in the folder: "7zz", else "7z"; empty when neither.
std::string programIn(const std::string& folder) {
  if (folder.empty()) return {};
  // The root already ends in its slash, so none is added: "/" gives "/7zz" and "/opt" gives
  // "/opt/7zz".
  const std::string base = withoutSlash(folder) + (folder == "/" ? "" : "/");
  for (const char* name : {"7zz", "7z"}) {
    std::string p = pf::findProgram(base + name);
    if (!p.empty()) return p;
  }
  return {};
}

// Returns a copy taken under the lock, so a long run neither holds the lock nor uses a string that
// szeRelease is clearing.
std::string acceptedProgram() {
  runnerState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.program;
}

std::string trimLineEnds(std::string t) {
  size_t a = t.find_first_not_of("\r\n");
  if (a == std::string::npos) return {};
  size_t b = t.find_last_not_of("\r\n");
  return t.substr(a, b - a + 1);
}

// The text 7-Zip prints about itself: what it writes before its error report
// when it is asked to test without an archive.
std::string bannerOf(const std::string& program) {
  if (program.empty()) return {};
  // Testing without an archive is a command line error, so a non-zero exit code is normal here.
  // Just a run that did not end by itself is logged.
  pf::runResult r = pf::run({.program = program, .args = {"t", "-y"}, .timeoutMs = szeBannerLimitMs, .separateErr = true});
  if (r.status != pf::runStatus::exited) logErr(stFail, LOGSRC, __LINE__, static_cast<int64_t>(r.status), r.error);
  std::string out = r.out;
  // The longer text is looked for first because it contains "Error:"; cutting at that alone would
  // leave "Command Line " at the end of the banner.
  size_t cut = out.find("Command Line Error:");
  if (cut == std::string::npos) cut = out.find("Error:");
  if (cut != std::string::npos) out.erase(cut);
  return trimLineEnds(out);
}

// The last component of a member path as 7-Zip names it ('/' between
// folders); empty when it is no usable file name.
std::string lastComponent(const std::string& member) {
  size_t slash = member.find_last_of('/');
  std::string name = slash == std::string::npos ? member : member.substr(slash + 1);
  // The name is joined to the extraction folder afterwards, so one that feIsPlainName refuses must
  // not get past this point.
  if (!feIsPlainName(std::string_view(name))) return {};
  return name;
}

// Widens the searched text byte by byte, which is right for ASCII texts only. The search respects
// case, which is why szeOutputError lists both "Error:" and "ERROR:".
bool contains(std::u16string_view text, const char* what) {
  std::u16string w;
  while (*what) w += static_cast<char16_t>(static_cast<unsigned char>(*what++));
  return text.find(w) != std::u16string_view::npos;
}

// The status of a run that did not end as a success.
statusCode failureOf(const pf::runResult& r) {
  switch (r.status) {
    case pf::runStatus::timedOut: return stTimedOut;
    case pf::runStatus::exited: {
      strBlock err = strFromFileName(r.err);
      statusCode st = szeOutputError(err);
      memFreeDA(&err);
      // An unrecognized error text yields stOk from szeOutputError; it becomes stFail here so that
      // a failed run is not reported as a success.
      return st ? st : statusCode{stFail};
    }
    default: return stFail;
  }
}

void logFailure(const char* what, const pf::runResult& r, statusCode st, const std::string& archive) {
  logErr(st, LOGSRC, __LINE__, r.exitCode, static_cast<int64_t>(r.status));
  strBlock text = strFromFileName(archive + " ; " + trimLineEnds(r.err));
  logMsgStr(logNormal, text, what, 0, st, r.exitCode, LOGSRC, __LINE__);
  memFreeDA(&text);
}

}  // namespace

// An empty folder means the one szeAvailable accepted, and the result is false if there is none.
// The check does not change the accepted folder.
bool szeCheckPath(const strBlock& folder, bool log) {
  std::string f = strToFileName(folder);
  if (f.empty()) {
    runnerState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    f = s.folder;
  }
  if (f.empty()) return false;
  const std::string program = programIn(f);
  // Getting the banner starts 7-Zip, so that is done only when the logging level asks for it.
  if (log && !program.empty() && prefsUp().getInt(prfLoggingLevel) >= 1) {
    strBlock text = strFromFileName(bannerOf(program) + " ; " + program);
    logMsgStr(logNormal, text, "sze: 7zip found: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&text);
  } else if (log && program.empty() && prefsUp().getInt(prfLoggingLevel) >= 2) {
    strBlock text = strFromFileName(withoutSlash(f) + "/7zz");
    logMsgStr(logDetail, text, "sze: 7zip path obtained, but executable file check failed.", 0, 0, 0, LOGSRC,
              __LINE__);
    memFreeDA(&text);
  }
  return !program.empty();
}

bool szeAvailable() {
  runnerState& s = state();
  // Threads that arrive during the search wait for its result. A folder option changed later has
  // no effect in the same process.
  std::call_once(s.decided, [&s] {
    strBlock option{};
    prefsUp().getString(&option, prfSevenZipPath, false);
    std::string folder = strToFileName(option);
    memFreeDA(&option);
    if (folder.empty()) {
      // No folder configured: where PATH finds 7-Zip.
      std::string found = pf::findProgram("7zz");
      if (found.empty()) found = pf::findProgram("7z");
      folder = logFiles::folderOf(found);
    }
    // A configured folder without 7-Zip makes the engine unavailable; PATH is consulted only when
    // no folder is configured.
    const std::string program = programIn(folder);
    std::lock_guard<std::mutex> g(s.lock);
    if (program.empty()) {
      s.folder.clear();
      s.program.clear();
    } else {
      s.folder = withoutSlash(folder);
      s.program = program;
    }
    s.available = !program.empty();
  });
  return s.available.load();
}

// Belongs at the end of use: the once flag stays set, so the search does not run again to refill
// the program path.
void szeRelease() {
  runnerState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.folder.clear();
  s.folder.shrink_to_fit();
  s.program.clear();
  s.program.shrink_to_fit();
}

strBlock szeVersionText() {
  if (!szeAvailable()) return strBlock{};
  // Starts 7-Zip on each call, as the banner is not kept.
  return strFromFileName(bannerOf(acceptedProgram()));
}

statusCode szeOutputError(const strBlock& errorText) {
  std::u16string_view t = strView(errorText);
  // Checked before the general texts because one message can hold both: "ERROR: errno=2" has to
  // give stFileNotFound and not stToolNoResult. stOk at the end means that no known text was
  // found, not that the run succeeded.
  for (const char* missing : {"cannot find archive", "errno=2"})
    if (contains(t, missing)) return stFileNotFound;
  for (const char* noArchive : {"Can not open file as archive", "Cannot open the file as archive", "Error:", "ERROR:"})
    if (contains(t, noArchive)) return stToolNoResult;
  return stOk;
}

strBlock szeList(const strBlock& archive, uint32_t mode, statusCode* status) {
  (void)mode;
  // The status is not written on this path, so a caller that reads it has to set it beforehand.
  if (!szeAvailable()) return strBlock{};
  const std::string path = strToFileName(archive);
  // -y and the empty -p keep 7-Zip from waiting for an answer or a password, -spd turns off
  // wildcards in names, and "--" lets an archive name begin with a dash.
  pf::runResult r = pf::run({.program = acceptedProgram(),
                             .args = {"l", "-y", "-p", "-sccUTF-8", "-spd", "--", path},
                             .timeoutMs = g_runLimit.load(),
                             .separateErr = true});
  // A warning (1) still lists the archive; anything else lists nothing.
  const bool listed = r.status == pf::runStatus::exited && (r.exitCode == 0 || r.exitCode == 1) && !r.truncated;
  // A truncated listing is a failure even with exit code 0, since members could be missing from it
  // without notice.
  statusCode st = listed ? statusCode{stOk} : r.truncated ? statusCode{stNoMemory} : failureOf(r);
  if (status) *status = st;
  if (!listed) {
    logFailure("7z: listing failed: ", r, st, path);
    return strBlock{};
  }
  return strFromFileName(r.out);
}

statusCode szeExtract(const strBlock& archive, const strBlock& member, const strBlock& folder) {
  if (!szeAvailable()) return stFail;
  const std::string archivePath = strToFileName(archive), memberPath = strToFileName(member);
  // The member's folders are dropped, so a/x.jpg and b/x.jpg share one target. The caller has to
  // finish with one before extracting the other.
  const std::string name = lastComponent(memberPath);
  std::string dir = withoutSlash(strToFileName(folder));
  if (name.empty() || dir.empty()) {
    strBlock text = strFromFileName(memberPath);
    logMsgStr(logNormal, text, "7z: member has no file name to extract to: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&text);
    return stFileNotFound;
  }
  if (pf::makePrivateFolder(dir.c_str()) != 0) {
    logErr(stAccessDenied, LOGSRC, __LINE__);
    strBlock text = strFromFileName(dir);
    logMsgStr(logNormal, text, "7z: extraction folder is not private: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&text);
    return stAccessDenied;
  }
  const std::string target = dir + "/" + name;
  pf::deleteFile(target.c_str());  // a leftover of an earlier extraction
  pf::fileHandle fd = pf::noFile;
  // openCreateNew fails if the name exists again after the delete, so the data go into a file made
  // by this call.
  if (pf::openFile(target.c_str(), pf::openReadWrite | pf::openCreateNew, &fd) != 0) {
    logErr(stAccessDenied, LOGSRC, __LINE__);
    return stAccessDenied;
  }
  // With -so the member goes to standard output and from there into fd, so 7-Zip does not choose a
  // path to write to.
  pf::runResult r = pf::run({.program = acceptedProgram(),
                             .args = {"e", "-y", "-p", "-spd", "-so", "--", archivePath, memberPath},
                             .timeoutMs = g_runLimit.load(),
                             .separateErr = true,
                             .outputFd = fd});
  // Has to be read before the handle is closed.
  const int64_t bytes = pf::fileSizeOf(fd);
  pf::closeFile(fd);
  statusCode st;
  // Exit code 1, accepted for listings, is a failure here. As zero bytes mean not found, an empty
  // member also ends as stFileNotFound.
  if (r.status == pf::runStatus::exited && r.exitCode == 0)
    st = bytes > 0 ? stOk : stFileNotFound;  // 7-Zip ends with 0 for a member it did not find
  else
    st = failureOf(r);
  if (st != stOk) {
    // Removes a partly written file, so after a failure there is nothing for the caller to clean
    // up.
    pf::deleteFile(target.c_str());
    logFailure("7z: extraction failed: ", r, st, archivePath + " : " + memberPath);
  }
  return st;
}

imgBlob szeReadImage(const strBlock& archive, const strBlock& member, int16_t size, imgSizeReport* report) {
  imgBlob preview{};
  const uint32_t type = ftMacTypeOfPath(member);
  logMsgStr(logDetail, member, "7z: reading image from archive: ", type, 0, 0, LOGSRC, __LINE__);
  strBlock folder = feThreadTempFolder();
  const statusCode st = szeExtract(archive, member, folder);
  logMsgStr(logDetail, folder, "7z: extracting image to ", type, st, 0, LOGSRC, __LINE__);
  // Has to form the same path as szeExtract, which is why it uses the same two helpers. A change
  // to the naming there must be made here too.
  const std::string extracted = withoutSlash(strToFileName(folder)) + "/" + lastComponent(strToFileName(member));
  memFreeDA(&folder);
  // szeExtract leaves no file after a failure, so the empty preview can be returned without
  // cleaning up.
  if (st != stOk) return preview;
  strBlock path = strFromFileName(extracted);
  gdiPreviewBlob(&preview, path, scaleIfLarger, size, report, prvByType);
  logMsgStr(logDetail, path, "7z: obtained image from ", type, static_cast<int64_t>(preview.count), 0, LOGSRC,
            __LINE__);
  memFreeDA(&path);
  // The preview is finished by now, so the extracted file is no longer needed and must not stay in
  // the thread's folder.
  pf::deleteFile(extracted.c_str());
  return preview;
}

// Goes by the ending alone, without opening the member. A GIF or WebP name gives false.
bool szeIsImageName(const strBlock& name) {
  for (const char* ending : {".jpg", ".jpeg", ".png"})
    if (strEndsWithAnsi(name, ending, 0)) return true;
  return false;
}

// Zero restores the normal limit. Runs already under way keep the limit they started with.
void szeSetRunLimitForTests(uint32_t ms) { g_runLimit = ms ? ms : szeRunLimitMs; }
