// Fennick: the program entry, the start-up, the command loop and the shutdown.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "generator/brnXMP.h"
#include "generator/fennick.h"
#include "generator/fnkOptions.h"
#include "generator/miRawPreview.h"
#include "generator/readerStart.h"
#include "generator/qtPreview.h"
#include "generator/xmpWriter.h"
#include "imaging/graphicsEngine.h"
#include "platform/childStart.h"
#include "platform/jpegFast.h"
#include "platform/sysInfo.h"
#include "platform/thisProcess.h"
#include "platform/xdgFolders.h"
#include "prefs/optionIds.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miXpdf.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"

namespace {

// The progress message of the movie frame series.
constexpr uint32_t fnkMsgMovieProgress = 32887;

void say(const char* s) {
  std::fputs(s, stdout);
  std::fflush(stdout);
}

uint32_t idleWaitMs() {
  // Tests shorten the idle wait; the program's own is 15 s.
  if (auto v = pf::environmentValue(fnkIdleWaitVariable)) {
    const long ms = std::strtol(v->c_str(), nullptr, 10);
    if (ms > 0 && ms <= static_cast<long>(fnkIdleWaitMs)) return static_cast<uint32_t>(ms);
  }
  return fnkIdleWaitMs;
}

// The command loop; leaves when told to stop, orphaned or after too many
// faults.
void commandLoop(fnkState& p) {
  uint32_t idle = 0, errors = 0;
  const uint32_t wait = idleWaitMs();
  for (;;) {
    const uHandle handles[] = {p.inputEvent, p.hostProcess};
    const unsigned n = p.hostProcess ? 2 : 1;
    unsigned which = 0;
    const pf::waitResult w = p.inputEvent ? pf::waitAny(handles, n, wait, &which) : pf::waitResult::failed;
    if (w == pf::waitResult::signalled && which == 1) {
      logMsg(logDetail, "Fennick is orphaned, calling process died. shutting down.", idle,
             static_cast<int64_t>(p.hostProcess & 0xFFFFFFFF), LOGSRC, __LINE__);
      return;
    }
    if (w != pf::waitResult::signalled) {
      if (++idle >= fnkIdleLimit) {
        logMsg(logDetail, "Fennick seems to be orphaned. shutting down.", idle, 0, LOGSRC, __LINE__);
        return;
      }
      unsigned gone = 0;
      if (p.hostProcess && pf::waitAny(&p.hostProcess, 1, 0, &gone) == pf::waitResult::signalled) {
        logMsg(logDetail, "Fennick is orphaned, calling process died. shutting down.", idle,
               static_cast<int64_t>(p.hostProcess & 0xFFFFFFFF), LOGSRC, __LINE__);
        return;
      }
      if (!p.inputEvent) return;  // nothing could ever wake it
      continue;
    }
    if (!pf::eventReset(p.inputEvent)) {
      logErr(stFail, LOGSRC, __LINE__);
      ++errors;
    }
    const statusCode st = fnkDoCommand();
    const bool stop = st == stGenTerminate;
    if (stop)
      logMsg(logDetail, "received termination request from caller. shutting down.", 0, p.readCounter, LOGSRC,
             __LINE__);
    if (st == stInvalid) ++errors;
    if (!pf::eventSet(p.outputEvent)) {
      logErr(stFail, LOGSRC, __LINE__);
      ++errors;
    }
    if (errors >= fnkErrorLimit) {
      logMsg(logDetail, "encountered problems with illegal commands and/or corrupted sme/comms. aborting.", errors,
             p.readCounter, LOGSRC, __LINE__);
      return;
    }
    if (stop) return;
  }
}

void shutdown(fnkState& p) {
  // Every answer of exiftool has been taken: it is killed at once (its own
  // end would take the processor from the rest of this one) and the system
  // reaps it once this process has ended.
  xftEndKept();
  if (p.mode == fnkModeIpc && p.instanceId != smdIncompatible) {
    smdIpcDetach(p.instanceId);
    p.instanceId = smdIncompatible;
    p.hostProcess = p.inputEvent = p.outputEvent = 0;
  }
  feCleanTempFolder();
  if (brnXMPToolkitReady()) {
    pf::xmpTerminate();
    brnXMPSetToolkitReady(false);
  }
  xpdfRelease();
  ffeRelease();
  gdiShutdown();
  say("Fennick: shutdown. bye.\n");
  logMsg(logDetail, "Fennick: shutdown. bye.", 0, p.readCounter, LOGSRC, __LINE__);
  memFreeDA(&p.singleFilePath);
  ftRelease();
  fnkOptionsRelease();
  memEngineEnd();
}

// What the first file's reading would start, started on a thread of its
// own beside the rest of the start and the first file: the JPEG reader's
// second thread and the decode's pool, then the picture writers that the
// first preview's encode asks for (their look-up loads every installed
// image-format plug-in to list the formats, once). Joined before the picture
// layer ends.
class readersWarmUp {
 public:
  readersWarmUp()
      : thread_([] {
          miJpegStartBeside();
          pf::jpegFastStartPool();
          gdiEncoderClsid(u"image/jpeg", nullptr);
        }) {}
  ~readersWarmUp() { join(); }
  readersWarmUp(const readersWarmUp&) = delete;
  readersWarmUp& operator=(const readersWarmUp&) = delete;
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

fnkState& fnkProcess() {
  static fnkState state;
  return state;
}

uint16_t fnkProgressRelay(const void* progress, uint32_t message) {
  if (message != fnkMsgMovieProgress || !progress) return 0;
  // No host window on this system: the console shows the progress.
  say(". ");
  return 0;
}

statusCode fnkCommsInit(const strBlock& argument) {
  fnkState& p = fnkProcess();
  smdInitData init{};
  const uint32_t id = smdIpcAttach(argument, &p.hostProcess, &p.blockId, &init);
  if (id == smdIncompatible) {
    p.hostProcess = 0;
    p.blockId = smeAttachFailed;
    return stFail;
  }
  p.instanceId = id;
  p.inputEvent = pf::eventFromFd(static_cast<int>(init.inputEvent));
  p.outputEvent = pf::eventFromFd(static_cast<int>(init.outputEvent));
  p.mainWindow = init.mainWindow;
  p.host64 = init.host64;
  p.tasks = init.tasks;
  fnkApplyTasks(p.tasks);
  p.generatorId = static_cast<uint32_t>(pf::threadId());

  init.version = smdVersion;
  init.threadId = p.generatorId;
  uint32_t rawVersion = 0;
  const bool raw = rawLoadLibRaw(true, &rawVersion);
  smdCapabilities& c = init.capabilities;
  c = smdCapabilities{};
  c.size = smdCapabilitiesSize;
  c.movieLayer = qtAvailable(false) ? 1 : 0;
  c.movieLayerVersion = qtVersion();
  c.libRaw = raw ? 1 : 0;
  c.libRawValue = raw ? rawVersion : 0;
  c.ffmpeg = fnkOptGetBool(rtFFmpegFound) ? 1 : 0;
  c.xpdf = fnkOptGetBool(rtXpdfFound) ? 1 : 0;
  smdIpcWriteInit(init, id);
  pf::eventReset(p.inputEvent);
  pf::eventSet(p.outputEvent);
  // The kept exiftool is not started here: it starts with the first file
  // whose reader asks exiftool (a RAW picture, HEIF, a movie ...), which
  // sends that request ahead as it begins. A scan of plain pictures never
  // starts one.
  logMsg(logDetail, "Fennick: initialization data received, synced with Orvisto", p.blockId,
         static_cast<int64_t>(p.hostProcess & 0xFFFFFFFF), LOGSRC, __LINE__);
  logMsg(logDetail, p.host64 ? "Orvisto.exe is 64bit..." : "Orvisto.exe is 32bit...", 0, 0, LOGSRC, __LINE__);
  return stOk;
}

statusCode fnkInit() {
  fnkState& p = fnkProcess();
  ftInitTypeTable();
  if (!fnkOptGetBool(prfDisarmXMP)) {
    brnXMPSetToolkitReady(false);
    if (brnXMPStartToolkit()) xmpWInit();
  }

  strBlock value = fnkParseCommandLine(p.args);
  if (p.mode == fnkModeIpc) {
    const statusCode st = fnkCommsInit(value);
    memFreeDA(&value);
    if (st != stOk) {
      logMsg(logNormal, "Fennick: initialization failed!", 0, 0, LOGSRC, __LINE__);
      return stFail;
    }
  } else if (p.mode == fnkModeSingleFile) {
    memFreeDA(&p.singleFilePath);
    p.singleFilePath = value;
    p.tasks = fnkSingleFileTasks();
  } else {
    memFreeDA(&value);
    return stGenNoMode;
  }

  const bool raw = rawLoadLibRaw(true);
  if (raw) logMsg(logNormal, "libraw available...", 0, 0, LOGSRC, __LINE__);
  if (!raw) p.tasks.scnImgRaws = 0;
  if (fnkOptGetBool(rtXpdfFound))
    logMsg(logNormal, "Xpdf support available...", fnkOptGetBool(prfScnXpdfReadContent),
           fnkOptGetBool(prfScnXpdfReadThumbnail), LOGSRC, __LINE__);
  const bool ffmpeg = fnkOptGetBool(rtFFmpegFound);
  if (ffmpeg) {
    strBlock folder = fnkOptGetPath(prfScnFFmpegPath);
    const int32_t tools = strLength(folder) ? ffeFindTools(folder) : 0;
    memFreeDA(&folder);
    logFmt(logNormal, LOGSRC, __LINE__, "FFmpeg support available... (%d/%d-%d/%d)",
           static_cast<int>(fnkOptGetBool(prfScnFFmpegReadThumbnail)), 1, (tools & ffeHasFFmpeg) ? 1 : 0,
           (tools & ffeHasFFprobe) ? 1 : 0);
  }
  if (!ffmpeg) p.tasks.scnFFmpegReadThumbnail = 0;
  smdLogTasks(p.tasks);
  logMsg(logNormal, "Fennick: initialization completed", 0, 0, LOGSRC, __LINE__);
  return stOk;
}

int fnkMain(int argc, char** argv) {
  // First of all: what the starter handed over, out of the environment.
  pf::takeStarterHandOver();
  fnkState& p = fnkProcess();
  // Each file read allocates and frees the same few large buffers.
  pf::keepFreedBlocks();
  logSetProgram(logProgram::generator);
  logInstallQtMessages();
  logInstallEventsLog();
  // Every table the readers, tools and the log reach the program through,
  // the options among them: the start lines below already read the logging
  // level.
  p.args.clear();
  for (int i = 1; i < argc; ++i) p.args.emplace_back(argv[i]);
  // A report's exiftool read goes out first, with nothing but the options
  // registered: exiftool's start then runs beside all of this program's.
  readersRegisterOptions(programKind::fennick);
  fnkSendReadAhead(p.args);
  readersRegister(programKind::fennick);

  say("Fennick 7.8.7.714, the metadata generator of Orvisto\n");
  const int32_t level = fnkOptGetInt(prfLoggingLevel);
  logMsg(logNormal, "-----------------------------------------------------", level, 0, LOGSRC, __LINE__);
  if (level >= 1) {
    char line[128];
    std::snprintf(line, sizeof line, "----- Orvisto metadata Generator starting, version %#010llx",
                  static_cast<unsigned long long>(0x57070807));
    logMsg(logNormal, line, 714, 0x57070807, LOGSRC, __LINE__);
  }
  logMsg(logNormal, "7.8.7.714", uOsVersion(), pf::processId(), LOGSRC, __LINE__);
  const std::string self = pf::programFilePath();
  strBlock folder = strFromFileName(self.substr(0, self.rfind('/') + 1));
  logStr(logDetail, folder, 0, 0, LOGSRC, __LINE__);
  memFreeDA(&folder);

  if (argc <= 1) {
    if (level >= 1) logMsg(logNormal, "Fennick: no workload submitted. aborting & shutting down.", 0, 0, LOGSRC, __LINE__);
    fnkPrintUsage();
    say("press SPACE to exit...\n");
    // Only a person at a terminal can press it; anything else ends at once.
    if (pf::stdinIsTerminal()) pf::waitForKey(' ');
    fnkOptionsRelease();
    return -1;
  }

  readersWarmUp warmUp;
  p.mode = 0;
  const statusCode st = fnkInit();
  if (st != stOk) {
    if (st == stGenNoMode) fnkPrintUsage();
    say("Fennick: failsafe shutdown. bye.\n");
    logMsg(logDetail, "Fennick: failsafe shutdown. bye.", 0, p.readCounter, LOGSRC, __LINE__);
    ftRelease();
    fnkOptionsRelease();
    return -1;
  }
  int exitCode = 0;
  if (p.mode == fnkModeSingleFile) {
    fnkSingleFile(p.singleFilePath);
    // The host reads the report; the status tells a shell whether the file
    // was read and identified.
    exitCode = p.identified ? 0 : 1;
  } else {
    logMsg(logDetail, "Fennick: init complete. standing by & awaiting orders...", 0, 0, LOGSRC, __LINE__);
    commandLoop(p);
  }
  warmUp.join();
  shutdown(p);
  return exitCode;
}
