// Scan metadata: the host's generator instances: locating the generator,
// the instance table, starting, watching, stopping and cleaning up.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/upcalls.h"
#include "generatorlink/scanMetadata.h"
#include "platform/sharedBlock.h"
#include "platform/thisProcess.h"
#include "platform/waitable.h"
#include "platform/xdgFolders.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/utilityPrc.h"

namespace {

// Widens or narrows to the type that the %lu conversions in the log and name formats expect.
unsigned long ul(uint64_t v) { return static_cast<unsigned long>(v); }

std::mutex g_lock;  // the table, the path and the flags below
std::vector<smdInstance> g_table;
bool g_tableMade = false;
// Ids are handed out upwards under g_lock. smdInit starts them again at smdFirstInstanceId only
// when the table has to be made anew.
uint32_t g_nextId = smdFirstInstanceId;
std::string g_path;         // the located generator, once built
std::string g_pathForTest;  // a test's generator
bool g_closing = false;     // smdFreeInstances runs: no request restarts anything
std::atomic<uint32_t> g_atOnce{0};  // smdSetGeneratorsAtOnce
const auto g_epoch = std::chrono::steady_clock::now();

// ---- the owner token ----

std::mutex g_tokenLock;
// Starts at 1, so no thread's token is 0.
uint64_t g_nextToken = 1;

// Marks the instances of a thread that ends.
struct ownerToken {
  // A running number rather than a system thread id: the system may give an ended thread's id to a
  // new thread, which would then seem to own the old thread's instances.
  uint64_t value;
  ownerToken() {
    std::lock_guard<std::mutex> g(g_tokenLock);
    value = g_nextToken++;
  }
  // Only sets the mark. Stopping a generator can take seconds, so it is left to
  // smdDropDeadInstances, which runs at the next smdLaunchInstance.
  ~ownerToken() {
    std::lock_guard<std::mutex> g(g_lock);
    for (smdInstance& r : g_table)
      if (r.owner == value) r.ownerGone = true;
  }
};
// Constructed at the latest when the thread first asks for its token in smdOwnerToken, and
// destroyed as the thread ends, which sets the marks.
thread_local ownerToken t_token;

// The caller must hold g_lock, and the pointer is good only as long as it does: adding or erasing
// a record can move the others in the vector.
smdInstance* find(uint32_t id) {
  for (smdInstance& r : g_table)
    if (r.id == id) return &r;
  return nullptr;
}

// Gives callers a snapshot, so that they can start, wait for or stop a generator without holding
// g_lock. What they change in it reaches the table only through writeBack.
bool copyOf(uint32_t id, smdInstance* out) {
  std::lock_guard<std::mutex> g(g_lock);
  const smdInstance* r = find(id);
  if (!r) return false;
  *out = *r;
  return true;
}

// Replaces the whole record, not single fields. If the id has left the table in the meantime,
// nothing is written and the record is not added again.
void writeBack(const smdInstance& r) {
  std::lock_guard<std::mutex> g(g_lock);
  if (smdInstance* at = find(r.id)) *at = r;
}

// "QORSMA" with the local time in minutes since 1960, the milliseconds in
// that minute and the calling thread's id.
void makeName(char out[32]) {
  // The parts are joined without separators: minute 33660000, millisecond 12345 and thread 4711
  // give "QORSMA33660000123454711". Six letters, eight digits of minutes, five of milliseconds and
  // a seven-digit thread id make 26 characters, which fit the 31 that snprintf leaves room for.
  uint32_t rw = 0;
  int64_t ms = 0;
  feTempNameStamp(&rw, &ms);
  std::snprintf(out, 32, "QORSMA%lu%lld%lld", ul(rw), static_cast<long long>(ms),
                static_cast<long long>(pf::threadId()));
}

std::string generatorPath() {
  std::lock_guard<std::mutex> g(g_lock);
  // A test's path wins and is never stored in g_path, so clearing it brings back the normal place.
  if (!g_pathForTest.empty()) return g_pathForTest;
  if (g_path.empty()) {
    const std::string self = pf::programFilePath();
    // The generator is expected beside the running program: "/opt/app/main" gives "/opt/app/" plus
    // smdGeneratorName. Without a slash rfind returns npos, npos + 1 wraps to 0, and the name
    // stands alone.
    g_path = self.substr(0, self.rfind('/') + 1) + smdGeneratorName;
  }
  return g_path;
}

// Keeps the trailing slash: "/opt/app/tool" becomes "/opt/app/". A path without a slash gives an
// empty text.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Ends the process of the record (as it is) and reaps it.
void endProcess(smdInstance& r) {
  // Works on the caller's copy, so the caller has to write it back or the table keeps the closed
  // handle. The block and the events stay open for another launch.
  if (!r.process) return;
  pf::processKill(r.process, static_cast<int>(r.pid));
  pf::processClose(r.process);
  r.process = 0;
  r.pid = 0;
  r.generatorId = 0;
}

// Waits for the output event or the end of the process.
enum class turn { answered, ended, timeout };
// A wait that fails counts as a timeout, just as one that runs out. A cancel also returns timeout,
// and only *cancelled tells the two apart.
turn awaitAnswer(const smdInstance& r, uint32_t ms, uHandle cancel = 0, bool* cancelled = nullptr) {
  uHandle handles[3] = {r.outputEvent, r.process, cancel};
  unsigned n = 1;
  if (r.process) n = 2;
  if (cancel) {
    // The handles must lie without a gap. With a process, cancel lands in slot 2, where it already
    // is; without one it moves to slot 1 and n becomes 2. This is why the result is compared by
    // handle and not by a fixed index.
    handles[n] = cancel;
    ++n;
  }
  unsigned which = 0;
  const pf::waitResult w = pf::waitAny(handles, n, ms, &which);
  if (w != pf::waitResult::signalled) return turn::timeout;
  if (which == 0) return turn::answered;
  if (cancel && handles[which] == cancel) {
    if (cancelled) *cancelled = true;
    return turn::timeout;
  }
  return turn::ended;
}

// Puts the terminate command into the block and wakes the generator: false
// when the block's lock could not be had within limitMs (a generator stopped
// while it holds it), so that the caller ends the process without waiting.
bool tellToEnd(const smdInstance& r, uint32_t limitMs) {
  // The lock wait is bounded because the generator may have been stopped while holding the lock;
  // an unbounded wait would hang the shutdown with it.
  if (!r.blockId || !smeLockWithin(r.blockId, limitMs)) return false;
  smdCommandRecord bye = smdCommandStart(smdCmdTerminate, r.generatorId);
  bye.result.path = strFromAnsi(smdTerminateText);
  const bool put = smdPutCommandData(r.blockId, bye) == stOk;  // the lock is ours: it is taken again at once
  smdFreeResult(&bye.result);
  smeUnlock(r.blockId);
  // The event is set after the unlock, so the woken generator does not find the block still held
  // by this thread. True means the command was stored and the wake-up was sent, not that the
  // generator has ended.
  return put && pf::eventSet(r.inputEvent);
}

void reportCapabilities(const smdCapabilities& c) {
  // A record of another size is ignored as a whole, and the options keep their earlier values.
  if (c.size != smdCapabilitiesSize) return;
  optSetBool(rtGenReportsRaw, c.libRaw);
  optSetBool(rtGenReportsMovies, c.movieLayer);
  optSetBool(rtGenReportsFFmpeg, c.ffmpeg);
}

}  // namespace

// The build identifier both programs carry; the host finds it in the
// generator's file.
extern "C" __attribute__((used)) const char smdBuildMark[] = "\x01ORVISTO-BUILD:" ORV_BUILD_ID "\x01";

statusCode smdInit() {
  if (!(smdLocateGenerator(nullptr) & 1)) {
    logMsg(logNormal, "metadata generator not found, thus unavailable! falling back to unsafe internal cataloging!",
           0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  std::lock_guard<std::mutex> g(g_lock);
  // A second call while the table stands keeps its records and the running ids; it only lifts the
  // closing flag again.
  if (!g_tableMade) {
    g_table.reserve(5);
    g_tableMade = true;
    g_nextId = smdFirstInstanceId;
  }
  g_closing = false;
  return stOk;
}

// The result tells only whether the file is there. A file of another build still returns 1, with
// *sameBuild set to 0 and a log line. Passing null for sameBuild skips reading the file.
uint32_t smdLocateGenerator(uint8_t* sameBuild) {
  const std::string path = generatorPath();
  strBlock p = strFromFileName(path);
  const bool exists = strLength(p) && feExists(p) && !feIsFolder(p);
  if (!exists) {
    memFreeDA(&p);
    logMsg(logNormal, "Fennick was NOT found where expected! prbly not correctly installed!", 0, 0, LOGSRC, __LINE__);
    if (sameBuild) *sameBuild = 0;
    return 0;
  }
  if (sameBuild) {
    // The generator's file must hold this program's build mark.
    bool found = false;
    fileHandle h = pf::noFile;
    // A file that cannot be opened or read leaves found false and is thus reported as another
    // build.
    if (feOpen(p, &h, false, 0, false) == stOk) {
      int64_t size = 0;
      feHandleSize(h, &size);
      const std::string_view mark(smdBuildMark);
      constexpr uint64_t chunk = 1 << 20;
      std::string window;
      std::vector<char> buf(chunk);
      // Reads the file in pieces of 1 MiB and stops at the first hit, so that the whole program
      // file need not be held in memory.
      for (uint64_t off = 0; !found && size > 0 && off < static_cast<uint64_t>(size); off += chunk) {
        const uint64_t n = std::min<uint64_t>(chunk, static_cast<uint64_t>(size) - off);
        if (readFile(h, off, n, buf.data(), true) != stOk) break;
        // Keeps the last mark.size() bytes of what was read before the next piece is added, so a
        // mark split across two pieces is still found. With a 30-byte mark the window shrinks to
        // 30 bytes and then grows to at most 1 MiB + 30.
        window.erase(0, window.size() > mark.size() ? window.size() - mark.size() : 0);
        window.append(buf.data(), n);
        found = window.find(mark) != std::string::npos;
      }
      feClose(h);
    }
    *sameBuild = found ? 1 : 0;
    if (!found)
      logMsgStr(logNormal, p, "Fennick was found, but is of another build than the main application, Probably mismatched! ",
                0x4F525637, 0, 0, LOGSRC, __LINE__);
  }
  memFreeDA(&p);
  return 1;
}

strBlock smdGeneratorPath() {
  // An absent generator gives an empty text instead of a path that leads nowhere.
  return (smdLocateGenerator(nullptr) & 1) ? strFromFileName(generatorPath()) : strFromView(u"");
}

void smdSetGeneratorPathForTest(const std::string& path) {
  std::lock_guard<std::mutex> g(g_lock);
  g_pathForTest = path;
}

uint64_t smdOwnerToken() { return t_token.value; }

// Gives the first instance in table order that has a block and whose owner still runs, or 0 when
// there is none. The generator process itself is not checked here.
uint32_t smdInstanceOfThread(uint64_t owner) {
  std::lock_guard<std::mutex> g(g_lock);
  for (const smdInstance& r : g_table)
    if (r.owner == owner && !r.ownerGone && r.blockId) return r.id;
  return 0;
}

// Reuses the calling thread's instance when it has one. Otherwise it starts one and waits for its
// answer, which can block for both start waits of smdAwaitGenerator; a failed start gives
// smdNoInstance.
uint32_t smdInstanceForThread() {
  const uint32_t id = smdInstanceOfThread(smdOwnerToken());
  if (id >= smdFirstInstanceId) return id;
  return smdStartInstance(smdOptionsFromPrefs(), smdThreadBlockSize);
}

smdTasks smdInstanceTasks(uint32_t instanceId) {
  smdInstance r;
  // An unknown id gives default tasks, so the caller cannot tell it from an instance that has such
  // tasks.
  return copyOf(instanceId, &r) ? r.tasks : smdTasks{};
}

bool smdInstanceRecord(uint32_t instanceId, smdInstance* out) { return copyOf(instanceId, out); }

// Read at each launch: generators already running keep the number they were started with, and 0
// passes none on.
void smdSetGeneratorsAtOnce(uint32_t n) { g_atOnce.store(n, std::memory_order_relaxed); }

// Only launches and does not wait for the answer, so a caller can launch several generators and
// then await each. The id is returned even when the launch failed; smdAwaitInstance then reports
// the stored status.
uint32_t smdLaunchInstance(const smdTasks& t, uint32_t blockSize) {
  smdDropDeadInstances();
  // Previews of exactly 2000 still get the small block; one of 2001, for pictures or for movies,
  // gets the large one. A size given by the caller is taken as it is.
  if (blockSize == 0)
    blockSize = t.imgPreviewSize > 2000 || t.moviePreviewSize > 2000 ? smdLargeBlockSize : smdSmallBlockSize;
  smdInstance r{};
  makeName(r.name);
  r.blockId = smeCreate(blockSize, r.name);
  r.inputEvent = pf::eventCreate();
  r.outputEvent = pf::eventCreate();
  r.version = smdVersion;
  r.blockSize = blockSize;
  r.owner = smdOwnerToken();
  // Milliseconds since g_epoch, kept in 32 bits, so the count starts again at 0 after about 49.7
  // days.
  r.created = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_epoch).count());
  r.tasks = t;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_tableMade) {
      g_table.reserve(10);
      g_tableMade = true;
    }
    // The id is taken and the record added under one lock, and this must come before
    // smdLaunchGenerator, which looks the record up by its id.
    r.id = g_nextId++;
    g_table.push_back(r);
  }
  smdLaunchGenerator(r.id, nullptr);  // a failure is kept in the record for the wait
  return r.id;
}

// On failure the record stays in the table, and kept receives its id although the result is
// smdNoInstance, so the caller can still start or stop that instance. Either way the shell is
// told, after the options have been set.
uint32_t smdAwaitInstance(uint32_t instanceId, statusCode* status, uint32_t* kept) {
  smdCapabilities caps{};
  const statusCode st = smdAwaitGenerator(instanceId, &caps);
  if (st != stOk) {
    optSetBool(rtGenReportsRaw, 0);
    optSetBool(rtGenReportsMovies, 0);
    optSetBool(rtGenNotStarted, 1);
    shellUp().postMessage(appEventGeneratorChanged, nullptr, 0);
    logMsg(logNormal, "could not initiate metadata generator!", instanceId, st, LOGSRC, __LINE__);
    if (status) *status = st;
    if (kept) *kept = instanceId;
    return smdNoInstance;
  }
  reportCapabilities(caps);
  shellUp().postMessage(appEventGeneratorChanged, nullptr, 0);
  if (status) *status = stOk;
  return instanceId;
}

uint32_t smdStartInstance(const smdTasks& t, uint32_t blockSize, statusCode* status, uint32_t* kept) {
  return smdAwaitInstance(smdLaunchInstance(t, blockSize), status, kept);
}

statusCode smdLaunchGenerator(uint32_t instanceId, const smdTasks* t) {
  smdInstance r;
  if (instanceId == smdNoInstance || !copyOf(instanceId, &r)) return stFail;
  // Stores the status in the record before returning it, so that smdAwaitGenerator can later
  // return the cause of the failure.
  auto failed = [&](statusCode st) {
    logMsg(logNormal, "metadata generator could not be started!", r.id, r.pid, LOGSRC, __LINE__);
    r.launch = st;
    writeBack(r);
    return st;
  };
  if (r.process) endProcess(r);  // never two generators on one block
  // True after a stop that closed the block. The new block gets a new name but the old size, and
  // the events, which that stop also set to 0, are made again below.
  if (r.blockId == 0) {
    makeName(r.name);
    if (!r.blockSize) r.blockSize = smdSmallBlockSize;
    r.blockId = smeCreate(r.blockSize, r.name);
    logMsg(logDetail, "(re-)initialized the sharedMemory upon generator startup...", r.blockId, r.blockSize, LOGSRC,
           __LINE__);
  }
  if (!r.blockId || !r.name[0]) {
    r.launch = stFail;
    writeBack(r);
    return stFail;
  }
  if (!r.inputEvent) r.inputEvent = pf::eventCreate();
  if (!r.outputEvent) r.outputEvent = pf::eventCreate();
  // Null keeps the tasks of the previous start, which is how a restart goes on with the same work.
  if (t) r.tasks = *t;

  smdInitData init = smdHostInit(static_cast<uint32_t>(pf::threadId()), r.tasks);
  // The block must hold its own header and the start record; a smaller one is refused before
  // anything is written.
  if (smeSize(r.blockId) == smeUnknownSize || smeSize(r.blockId) < smeInfoSize + smdInitSize)
    return failed(stNoMemory);
  if (smeWrite(r.blockId, &init, sizeof init) != stOk) return failed(stNotFound);
  // Both events are put in order before the process exists. The input event is set so that the
  // generator finds the start data waiting, and the output event is cleared so that an answer left
  // from an earlier run does not pass for this one's.
  if (!pf::eventSet(r.inputEvent) || !pf::eventReset(r.outputEvent)) {
    logMsg(logNormal, "encountered problems initiating sme/comms. aborting.", r.id, 0, LOGSRC, __LINE__);
    return failed(stInvalid);
  }

  const std::string program = generatorPath();
  strBlock prog = strFromFileName(program);
  strBlock folder = strFromFileName(folderOf(program));
  // For host process 4711 the second argument reads "4711:0:QORSMA...": the host's process id, a
  // zero and the name of the block.
  std::vector<strBlock> args = {strFromView(u"/i"),
                                strFromFileName(std::to_string(pf::processId()) + ":0:" + r.name)};
  // Each pair maps a descriptor of this process to the fixed number under which the child finds
  // it.
  const std::vector<pf::fdPass> handOver = {{smeMappingFd(r.blockId), pf::sharedBlockChildFd},
                                            {pf::fdOf(r.inputEvent), smdInputEventFd},
                                            {pf::fdOf(r.outputEvent), smdOutputEventFd}};
  // The decodes of the generators at once share the processors.
  std::vector<std::string> env;
  if (const uint32_t n = g_atOnce.load(std::memory_order_relaxed))
    env.push_back("ORV_JPEG_DECODES_AT_ONCE=" + std::to_string(n));
  uint32_t pid = 0;
  r.process = uStartProcess(prog, args, folder, &pid, handOver, std::move(env));
  r.pid = pid;
  for (strBlock& a : args) memFreeDA(&a);
  memFreeDA(&prog);
  memFreeDA(&folder);
  if (!r.process) {
    // Nothing to wait for.
    ++r.failures;
    r.pid = 0;
    return failed(stGenNotStarted);
  }
  r.launch = stOk;
  // Until this write the process handle exists only in the local copy, so leaving the function
  // earlier after a successful start would lose it.
  writeBack(r);
  return stOk;
}

// Needs an earlier smdLaunchGenerator. It waits on a snapshot without g_lock, so other threads can
// use the table meanwhile.
statusCode smdAwaitGenerator(uint32_t instanceId, smdCapabilities* caps) {
  smdInstance r;
  if (instanceId == smdNoInstance || !copyOf(instanceId, &r)) return stFail;
  // A launch that failed said so as it failed.
  if (!r.process) return r.launch != stOk ? r.launch : stGenNotStarted;
  auto failed = [&](statusCode st) {
    logMsg(logNormal, "metadata generator could not be started!", r.id, r.pid, LOGSRC, __LINE__);
    r.launch = st;
    writeBack(r);
    return st;
  };

  // A slow start gets a second wait of the same length, so a silent generator is given up after
  // twice smdStartWaitMs. A process that ends is noticed at once and gets no second wait.
  turn got = awaitAnswer(r, smdStartWaitMs);
  if (got == turn::timeout) {
    logMsg(logDetail, "metadata generator did not respond in time... probably failed to start...?", r.id, r.pid,
           LOGSRC, __LINE__);
    got = awaitAnswer(r, smdStartWaitMs);
  }
  if (got != turn::answered) {
    // No answer, or the generator ended before it answered.
    endProcess(r);
    ++r.failures;
    return failed(stGenNotStarted);
  }

  smdInitData answer{};
  uint8_t* data = smeLock(r.blockId);
  // The answer is copied out under the block's lock, so that the check and the later reads see the
  // same bytes whatever happens to the block afterwards.
  if (data) std::memcpy(&answer, data, sizeof answer);
  smeUnlock(r.blockId);
  // Cleared here so that the next wait on this event does not return for the start answer.
  pf::eventReset(r.outputEvent);
  if (!data) {
    endProcess(r);
    return failed(stNotFound);
  }
  if (!smdCheckInitData(answer)) {
    // Intact guards mean that the answer has the expected frame but does not fit this host, hence
    // incompatible. Broken guards mean that its fields cannot be relied on, hence invalid.
    const bool guards = answer.guard1 == smdGuard && answer.guard2 == smdGuard;
    if (guards)
      logMsg(logNormal, "metadata generator is incompatible and can not be used.", answer.incompatible,
             answer.version, LOGSRC, __LINE__, -1, true);
    else
      logFmt(logNormal, LOGSRC, __LINE__,
             "metadata generator is invalid and can not be used.(%lu|%#010lx|%#010lx|%#010lx)", ul(answer.size),
             ul(answer.version), ul(answer.threadId), ul(answer.guard1));
    // A generator that cannot be used is not left running.
    endProcess(r);
    return failed(guards ? stGenIncompatible : stGenInvalid);
  }
  if (caps) std::memcpy(caps, &answer.capabilities, sizeof *caps);
  ++r.starts;
  // The answer carries the generator's own thread id, which tellToEnd later puts into the
  // terminate command.
  r.generatorId = answer.threadId;
  r.version = answer.version;
  r.restartFirst = false;
  logFmt(logDetail, LOGSRC, __LINE__, "metadata generator created, initiated and synced. (ID %lu, PID %lu, TID %lu, v %#010lx)",
         ul(r.id), ul(r.pid), ul(r.generatorId), ul(r.version));
  writeBack(r);
  return stOk;
}

statusCode smdStartGenerator(uint32_t instanceId, const smdTasks* t, smdCapabilities* caps) {
  const statusCode st = smdLaunchGenerator(instanceId, t);
  return st != stOk ? st : smdAwaitGenerator(instanceId, caps);
}

// False only when a process is on record and has ended. An unknown id or an instance without a
// process counts as alive. The wait of 0 ms merely polls.
bool smdGeneratorAlive(uint32_t instanceId) {
  smdInstance r;
  if (!copyOf(instanceId, &r) || !r.process) return true;
  unsigned which = 0;
  return pf::waitAny(&r.process, 1, 0, &which) != pf::waitResult::signalled;
}

statusCode smdRestartGenerator(uint32_t instanceId, const smdTasks* t) {
  // Not final, so a block that can be verified and the events are kept, and the new generator is
  // started on them.
  smdStopGenerator(instanceId, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return smdStartGenerator(instanceId, t, nullptr);
}

statusCode smdStopGenerator(uint32_t instanceId, bool final) {
  smdInstance r;
  if (!copyOf(instanceId, &r)) return stFail;
  if (r.process) {
    unsigned which = 0;
    // First the polite way: the command, then a wait for the end. The kill follows if either
    // fails. Getting the lock and waiting for the end may each take smdStopWaitMs, so a stop can
    // last twice that long.
    if (!tellToEnd(r, smdStopWaitMs) || pf::waitAny(&r.process, 1, smdStopWaitMs, &which) != pf::waitResult::signalled)
      pf::processKill(r.process, static_cast<int>(r.pid));
    pf::processClose(r.process);
    r.process = 0;
    r.pid = 0;
    r.generatorId = 0;
  }
  if (!final && r.blockId) {
    if (smeVerify(r.blockId) != stInvalid) {
      // Both events are cleared so that neither the unread terminate wake-up nor an old answer is
      // left for the next generator.
      if (r.inputEvent) pf::eventReset(r.inputEvent);
      if (r.outputEvent) pf::eventReset(r.outputEvent);
      writeBack(r);
      return stOk;
    }
    logMsg(logNormal, "sme can not be verified... restart will include resetting the sme!", r.id, 0, LOGSRC, __LINE__);
  }
  // Reached by a final stop and by one whose block failed verification. The fields become 0 so
  // that a later launch makes new ones.
  if (r.inputEvent) pf::eventClose(r.inputEvent);
  if (r.outputEvent) pf::eventClose(r.outputEvent);
  if (r.blockId) smeClose(r.blockId);
  r.inputEvent = r.outputEvent = 0;
  r.blockId = 0;
  logFmt(logDetail, LOGSRC, __LINE__, "smd: shutdown generator host. used %lu generator instances, encountered %lu failures.",
         ul(r.starts), ul(r.failures));
  // A written-back blockId of 0 also marks the record for removal by smdDropDeadInstances.
  writeBack(r);
  return stOk;
}

statusCode smdDropDeadInstances() {
  // Threads that start their instances at once each drop: every dead
  // instance is stopped by the one that took it, never twice (a second stop
  // would close handles the first closed, which new instances may hold by then).
  std::vector<uint32_t> gone;
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (smdInstance& r : g_table)
      if (r.ownerGone && r.blockId && !r.dropping) {
        r.dropping = true;
        gone.push_back(r.id);
      }
  }
  // Runs without g_lock, because smdStopGenerator takes that lock itself and std::mutex cannot be
  // taken twice by one thread.
  for (uint32_t id : gone) smdStopGenerator(id, true);
  std::lock_guard<std::mutex> g(g_lock);
  // Removes every record without a block, not just those stopped above.
  std::erase_if(g_table, [](const smdInstance& r) { return r.blockId == 0; });
  return stOk;
}

void smdFreeInstances() {
  std::vector<smdInstance> all;
  {
    std::lock_guard<std::mutex> g(g_lock);
    // Set before any generator is told to end, so that a request which sees its generator go can
    // ask smdHost::closing and not start another.
    g_closing = true;
    all = g_table;
  }
  // Every running generator is told to end, then waited for together, all
  // within one stop wait. One whose block's lock stays held (stopped while it
  // held it) is ended at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(smdStopWaitMs);
  // What remains of the one shared deadline. If telling the generators took a third of the stop
  // wait, two thirds are left for all of them together; once it has passed, the result is 0 and
  // the waits turn into polls.
  auto left = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return ms.count() > 0 ? static_cast<uint32_t>(ms.count()) : 0u;
  };
  for (smdInstance& r : all)
    if (r.process && !tellToEnd(r, left())) pf::processKill(r.process, static_cast<int>(r.pid));
  // All have been told by now and end side by side, so waiting for one also uses the time the
  // others need.
  for (smdInstance& r : all) {
    if (!r.process) continue;
    unsigned which = 0;
    if (pf::waitAny(&r.process, 1, left(), &which) != pf::waitResult::signalled)
      pf::processKill(r.process, static_cast<int>(r.pid));
  }
  // A request still waiting on another thread sees its generator end and
  // leaves before the handles go.
  for (smdInstance& r : all) {
    unsigned which = 0;
    // Gives a killed process up to a second to be seen as ended, before its handle is closed
    // below.
    if (r.process) pf::waitAny(&r.process, 1, 1000, &which);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard<std::mutex> g(g_lock);
  // Closes what the table holds now, not the copy taken at the start.
  for (smdInstance& r : g_table) {
    if (r.process) pf::processClose(r.process);
    if (r.inputEvent) pf::eventClose(r.inputEvent);
    if (r.outputEvent) pf::eventClose(r.outputEvent);
    if (r.blockId) smeClose(r.blockId);
  }
  g_table.clear();
  // Makes the next smdInit build the table anew and number from the first id. Clearing g_path has
  // the generator's place worked out again, while a test's path stays.
  g_tableMade = false;
  g_path.clear();
  g_closing = false;
}

// ---- for the requests ----

namespace smdHost {

bool closing() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_closing;
}

// Changes the record in the table directly and leaves its other fields alone. An unknown id is
// ignored, and smdAwaitGenerator clears the mark after a successful start.
void markRestartFirst(uint32_t id) {
  std::lock_guard<std::mutex> g(g_lock);
  if (smdInstance* r = find(id)) r->restartFirst = true;
}

}  // namespace smdHost
