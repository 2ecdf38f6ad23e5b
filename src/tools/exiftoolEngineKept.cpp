// exiftoolEngine: the exiftool kept running for the reading commands.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/randomBytes.h"
#include "system/debug.h"
#include "tools/exiftoolEngine.h"

namespace {

constexpr std::string_view farewell = "-stay_open\nFalse\n";
// exiftool answers the farewell at once; a stopped or busy one is killed.
constexpr uint32_t farewellGraceMs = 1000;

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
  bool leaving = false;  // the farewell is written: it ends by itself
  ~kept() { child.stop(farewell, farewellGraceMs); }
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
  return k.child.running() || startKept(k);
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
std::string requestText(const std::vector<std::string>& lines, std::string* mark) {
  const std::string number = std::to_string(pf::randomNumber() % 1000000000000000000ull);
  *mark = "{ready" + number + "}\n";
  std::string request;
  for (size_t i = 0; i + 1 < lines.size(); ++i) request += lines[i] + '\n';
  request += "-echo4\n" + *mark + lines.back() + "\n-execute" + number + "\n";
  return request;
}

// Reads the answer of a request sent ahead and drops it: the next request's
// answer comes after it.
void dropAhead(kept& k, uint32_t timeoutMs) {
  if (k.aheadMark.empty()) return;
  const std::string mark = std::move(k.aheadMark);
  k.aheadMark.clear();
  k.aheadLines.clear();
  if (!k.child.running()) return;
  std::string out, err;
  if (k.child.exchange({}, mark, mark, timeoutMs, &out, &err) != pf::keptChild::answer::complete) {
    logMsg(logNormal, "XFT: the kept exiftool did not answer a request sent ahead; it was ended.", k.child.pid(),
           timeoutMs, LOGSRC, __LINE__);
    k.child.stop({}, 0);
  }
}

}  // namespace

bool xftKeptRun(const std::vector<std::u16string>& args, uint32_t timeoutMs, xftKeptResult* result) {
  std::vector<std::string> lines;
  if (!requestLines(args, &lines)) return false;
  kept& k = t_kept;
  // The answer of the same request sent ahead is this one's.
  const bool sentAhead = !k.aheadMark.empty() && k.aheadLines == lines && k.child.running();
  std::string mark, request;
  if (sentAhead) {
    mark = std::move(k.aheadMark);
    k.aheadMark.clear();
    k.aheadLines.clear();
  } else {
    dropAhead(k, timeoutMs);
    request = requestText(lines, &mark);
    if (!ready(k)) return false;
    if (auto hook = g_requestHook.load()) hook(k.child.pid());
    ++k.requests;
  }
  result->out.clear();
  result->err.clear();
  const int pid = k.child.pid();
  const pf::keptChild::answer a = k.child.exchange(request, mark, mark, timeoutMs, &result->out, &result->err);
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

void xftKeptSendAhead(const std::vector<std::u16string>& args, uint32_t timeoutMs) {
  std::vector<std::string> lines;
  if (!requestLines(args, &lines)) return;
  kept& k = t_kept;
  if (!k.aheadMark.empty() && k.aheadLines == lines && k.child.running()) return;
  dropAhead(k, timeoutMs);
  std::string mark;
  const std::string request = requestText(lines, &mark);
  if (!ready(k)) return;
  if (auto hook = g_requestHook.load()) hook(k.child.pid());
  ++k.requests;
  // Written only: no mark is waited for.
  if (k.child.exchange(request, {}, {}, timeoutMs, nullptr, nullptr) != pf::keptChild::answer::complete) {
    logMsg(logNormal, "XFT: a request could not be sent ahead to the kept exiftool; it was ended.", k.child.pid(),
           k.child.error(), LOGSRC, __LINE__);
    k.child.stop({}, 0);
    return;
  }
  k.aheadLines = std::move(lines);
  k.aheadMark = std::move(mark);
}

void xftLeaveKept() {
  kept& k = t_kept;
  k.aheadMark.clear();
  k.aheadLines.clear();
  if (!k.child.running()) return;
  k.child.leave(farewell);
  k.leaving = true;
}

void xftStopKept() {
  kept& k = t_kept;
  k.aheadMark.clear();
  k.aheadLines.clear();
  k.leaving = false;
  k.child.stop(farewell, farewellGraceMs);
}

void xftEndKept() {
  kept& k = t_kept;
  k.aheadMark.clear();
  k.aheadLines.clear();
  k.leaving = false;
  k.child.abandon();
}

bool xftKeepExiftool(bool on) { return g_keep.exchange(on); }

int xftKeptPid() { return t_kept.child.running() ? t_kept.child.pid() : 0; }

void xftSetKeptRequestHook(void (*hook)(int pid)) { g_requestHook.store(hook); }
