// exiftoolEngine: the exiftool kept running for the reading commands.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/randomBytes.h"
#include "platform/tempFolder.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "tools/exiftoolEngine.h"

namespace {

constexpr std::string_view farewell = "-stay_open\nFalse\n";
// exiftool answers the farewell at once; a stopped or busy one is killed.
constexpr uint32_t farewellGraceMs = 1000;
// The rest of an answer taken from its file: exiftool flushes standard
// output right after it.
constexpr uint32_t answerRestMs = 5000;

std::atomic<bool> g_keep{true};
std::atomic<void (*)(int)> g_requestHook{nullptr};

// This thread's exiftool. Its parent-death signal follows the thread that
// started it, so each thread that reads keeps its own.
struct kept {
  pf::keptChild child;
  uint64_t requests = 0;
  // A request sent ahead, whose answer still waits in the pipes: its lines
  // and its ready mark (empty when none waits).
  std::vector<std::string> aheadLines;
  std::string aheadMark;
  bool aheadInFile = false;  // asked with its answer in a file
  std::string aheadFile;     // that file (empty: the answer on standard output)
  // The standard output mark of an answer taken from its file, still to come.
  std::string pendingOutMark;
  bool leaving = false;  // the farewell is written: it ends by itself
  ~kept() {
    dropFile();
    child.stop(farewell, farewellGraceMs);
  }
  void dropFile() {
    if (!aheadFile.empty()) pf::deleteFile(aheadFile.c_str());
    aheadFile.clear();
  }
  void forgetAhead() {
    aheadMark.clear();
    aheadLines.clear();
    aheadInFile = false;
    dropFile();
  }
};
thread_local kept t_kept;

// One line of the argument file carries the argument unchanged: exiftool
// cuts a line at its line break, drops white space at its start and the
// carriage returns at its end, skips empty lines and reads lines that start
// with '#' as comments.
bool fitsOneLine(std::string_view a) {
  if (a.empty() || a.find('\n') != std::string_view::npos) return false;
  const unsigned char first = static_cast<unsigned char>(a.front());
  if (first == '#' || first == ' ' || (first >= '\t' && first <= '\r')) return false;
  return a.back() != '\r';
}

bool startKept(kept& k) {
  k.leaving = false;
  strBlock program = xftPath();
  pf::runRequest req{.program = strToFileName(program), .args = {"-stay_open", "True", "-@", "-"}};
  memFreeDA(&program);
  if (req.program.empty()) return false;
  // Fennick's starter may have started it already, beside this program's
  // own start.
  if (k.child.adoptHandedOver(req.program)) {
    k.requests = 0;
    logMsg(logDetail, "XFT: the exiftool started with the program kept running for reads.", k.child.pid(), 0, LOGSRC,
           __LINE__);
    return true;
  }
  if (int rc = k.child.start(req, true); rc != 0) {
    logMsg(logNormal, "XFT: could not start exiftool to keep it running; each read runs one of its own.", rc, 0,
           LOGSRC, __LINE__);
    return false;
  }
  k.requests = 0;
  logMsg(logDetail, "XFT: exiftool kept running for reads.", k.child.pid(), 0, LOGSRC, __LINE__);
  return true;
}

// A running exiftool that takes requests: one that was told farewell is
// reaped, and one is started when none runs.
bool ready(kept& k) {
  if (k.leaving) {
    k.child.stop({}, farewellGraceMs);
    k.leaving = false;
  }
  if (!k.pendingOutMark.empty()) {
    // The rest of the last answer (exiftool's count of output files and its
    // mark) comes once exiftool has flushed standard output, before it reads
    // the next request: read and dropped.
    const std::string mark = std::move(k.pendingOutMark);
    k.pendingOutMark.clear();
    std::string rest;
    if (k.child.running() &&
        k.child.exchange({}, mark, {}, answerRestMs, &rest, nullptr) != pf::keptChild::answer::complete) {
      logMsg(logNormal, "XFT: the kept exiftool did not end its last answer; it was ended.", k.child.pid(),
             answerRestMs, LOGSRC, __LINE__);
      k.child.stop({}, 0);
    }
  }
  return k.child.running() || startKept(k);
}

// A new empty file of ours for an answer (exiftool appends to it: "-w+"
// with a name that holds no file code but the empty "%0f"); empty when none
// can be made.
std::string answerFile() {
  static thread_local uint32_t serial = 0;
  const std::string folder = pf::privateTempFolder();
  if (folder.empty()) return {};
  const std::string suffix = "-" + std::to_string(++serial);
  const std::string file = folder + feStampName("hlvTempXftOut", suffix.c_str());
  // A '%' would be read as a file code.
  if (file.find('%') != std::string::npos) return {};
  pf::fileHandle made = pf::noFile;
  if (pf::openFile(file.c_str(), pf::openReadWrite | pf::openCreateNew, &made) != 0) return {};
  pf::closeFile(made);
  return file;
}

// The request's lines, or false when it has to be a run of its own.
bool requestLines(const std::vector<std::u16string>& args, std::vector<std::string>* out) {
  if (!g_keep.load() || args.empty() || !xftAvailable()) return false;
  std::vector<std::string>& lines = *out;
  lines.reserve(args.size());
  for (const std::u16string& arg : args) lines.push_back(strToFileName(std::u16string_view(arg)));
  // The file, the last argument, must be absolute: no name can then read as
  // an option. exiftool's "--" cannot be used here: it would take the
  // "-execute" that ends the request for a file.
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool file = i + 1 == lines.size();
    if (fitsOneLine(lines[i]) && (!file || lines[i].front() == '/')) continue;
    if (file) {
      strBlock shown = strFromView(args[i], true);
      strSetTempMark(&shown);
      logMsgStr(logDetail, shown, "XFT: a name that exiftool's argument file cannot carry, read by a run of its own: ",
                0, 0, 0, LOGSRC, __LINE__);
    }
    return false;
  }
  return true;
}

// The request text of the lines and its ready mark. A number nobody can
// guess, so that no text in a file can end its answer early; the mark comes
// on standard error too, after everything else.
// With an answer file, standard output goes into it.
std::string requestText(const std::vector<std::string>& lines, const std::string& file, std::string* mark) {
  const std::string number = std::to_string(pf::randomNumber() % 1000000000000000000ull);
  *mark = "{ready" + number + "}\n";
  std::string request;
  for (size_t i = 0; i + 1 < lines.size(); ++i) request += lines[i] + '\n';
  if (!file.empty()) request += "-w+\n" + file + "%0f\n";
  request += "-echo4\n" + *mark + lines.back() + "\n-execute" + number + "\n";
  return request;
}

// Reads the answer of a request sent ahead and drops it: the next request's
// answer comes after it.
void dropAhead(kept& k, uint32_t timeoutMs) {
  if (k.aheadMark.empty()) return;
  const std::string mark = std::move(k.aheadMark);
  k.forgetAhead();
  if (!k.child.running()) return;
  std::string out, err;
  if (k.child.exchange({}, mark, mark, timeoutMs, &out, &err) != pf::keptChild::answer::complete) {
    logMsg(logNormal, "XFT: the kept exiftool did not answer a request sent ahead; it was ended.", k.child.pid(),
           timeoutMs, LOGSRC, __LINE__);
    k.child.stop({}, 0);
  }
}

}  // namespace

namespace {

// The answer in its file once the mark on standard error came: exiftool
// closed the file before it wrote that mark. False when the file stayed
// empty (nothing was read, or nothing came before an end or a time-out):
// what came on standard output is then kept.
bool answerFromFile(const std::string& file, xftKeptResult* result) {
  std::string written = pf::readSmallFile(file.c_str(), pf::runOutputCap);
  pf::deleteFile(file.c_str());
  if (written.empty()) return false;
  result->out = std::move(written);
  return true;
}

// What is still to come of standard output's mark after the bytes that came
// with the answer (usually nothing of it yet: it follows exiftool's flush).
std::string markStillToCome(const std::string& came, const std::string& mark) {
  if (came.find(mark) != std::string::npos) return {};
  for (size_t n = std::min(came.size(), mark.size() - 1); n > 0; --n)
    if (came.compare(came.size() - n, n, mark, 0, n) == 0) return mark.substr(n);
  return mark;
}

}  // namespace

bool xftKeptRun(const std::vector<std::u16string>& args, uint32_t timeoutMs, xftKeptResult* result, bool inFile) {
  std::vector<std::string> lines;
  if (!requestLines(args, &lines)) return false;
  kept& k = t_kept;
  // The answer of the same request sent ahead is this one's.
  const bool sentAhead =
      !k.aheadMark.empty() && k.aheadLines == lines && k.aheadInFile == inFile && k.child.running();
  std::string mark, request, file;
  if (sentAhead) {
    mark = std::move(k.aheadMark);
    file = std::move(k.aheadFile);
    k.forgetAhead();
  } else {
    dropAhead(k, timeoutMs);
    if (!ready(k)) return false;
    if (inFile) file = answerFile();
    request = requestText(lines, file, &mark);
    if (auto hook = g_requestHook.load()) hook(k.child.pid());
    ++k.requests;
  }
  result->out.clear();
  result->err.clear();
  const int pid = k.child.pid();
  // With an answer file, only standard error's mark is waited for.
  const pf::keptChild::answer a =
      k.child.exchange(request, file.empty() ? std::string_view(mark) : std::string_view(), mark, timeoutMs,
                       &result->out, &result->err);
  if (!file.empty()) {
    const bool whole = a == pf::keptChild::answer::complete;
    if (whole) k.pendingOutMark = markStillToCome(result->out, mark);
    if (!answerFromFile(file, result) && whole) {
      // Nothing read: asked again with its answer on standard output, as a
      // run of its own gives it (its count of files read among it).
      return xftKeptRun(args, timeoutMs, result, false);
    }
  }
  switch (a) {
    case pf::keptChild::answer::complete:
      result->status = stOk;
      break;
    case pf::keptChild::answer::ended:
      // As a run of its own that crashed: what came is the answer.
      logMsg(logNormal, "XFT: the kept exiftool ended during a request; the next one starts it again.", pid,
             static_cast<int64_t>(k.requests), LOGSRC, __LINE__);
      result->status = stOk;
      break;
    case pf::keptChild::answer::timedOut:
      logMsg(logNormal, "XFT: the kept exiftool ran out of time and was ended; the next request starts it again.",
             pid, timeoutMs, LOGSRC, __LINE__);
      result->status = stTimedOut;
      break;
    case pf::keptChild::answer::failed:
      logMsg(logNormal, "XFT: the kept exiftool failed.", pid, k.child.error(), LOGSRC, __LINE__);
      k.child.stop({}, 0);
      result->status = stFail;
      break;
  }
  return true;
}

bool xftStartKept() {
  if (!g_keep.load() || !xftAvailable()) return false;
  return ready(t_kept);
}

void xftKeptSendAhead(const std::vector<std::u16string>& args, uint32_t timeoutMs, bool inFile) {
  std::vector<std::string> lines;
  if (!requestLines(args, &lines)) return;
  kept& k = t_kept;
  if (!k.aheadMark.empty() && k.aheadLines == lines && k.aheadInFile == inFile && k.child.running()) return;
  dropAhead(k, timeoutMs);
  if (!ready(k)) return;
  std::string mark;
  const std::string file = inFile ? answerFile() : std::string();
  const std::string request = requestText(lines, file, &mark);
  if (auto hook = g_requestHook.load()) hook(k.child.pid());
  ++k.requests;
  // Written only: no mark is waited for.
  if (k.child.exchange(request, {}, {}, timeoutMs, nullptr, nullptr) != pf::keptChild::answer::complete) {
    logMsg(logNormal, "XFT: a request could not be sent ahead to the kept exiftool; it was ended.", k.child.pid(),
           k.child.error(), LOGSRC, __LINE__);
    k.child.stop({}, 0);
    if (!file.empty()) pf::deleteFile(file.c_str());
    return;
  }
  k.aheadLines = std::move(lines);
  k.aheadMark = std::move(mark);
  k.aheadInFile = inFile;
  k.aheadFile = file;
}

void xftLeaveKept() {
  kept& k = t_kept;
  k.forgetAhead();
  k.pendingOutMark.clear();
  if (!k.child.running()) return;
  k.child.leave(farewell);
  k.leaving = true;
}

void xftStopKept() {
  kept& k = t_kept;
  k.forgetAhead();
  k.pendingOutMark.clear();
  k.leaving = false;
  k.child.stop(farewell, farewellGraceMs);
}

void xftEndKept() {
  kept& k = t_kept;
  k.forgetAhead();
  k.pendingOutMark.clear();
  k.leaving = false;
  k.child.abandon();
}

bool xftKeepExiftool(bool on) { return g_keep.exchange(on); }

int xftKeptPid() { return t_kept.child.running() ? t_kept.child.pid() : 0; }

void xftSetKeptRequestHook(void (*hook)(int pid)) { g_requestHook.store(hook); }
