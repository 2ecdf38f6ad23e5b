// Fennick, the metadata generator program: its entry and command loop, the
// dispatcher of the host's commands, the command line with the single-file
// report, and the generator's side of the handshake.
//
// Modes. "/i" followed by the handshake argument "<host pid>:<n>:<block
// name>" attaches to the host's shared block and answers commands until it
// is told to stop, its host ends, it has idled 60 waits in all, or 6 faults
// have come in; "/f", "/fs" or "/fsc" followed by a path reads that one file
// and prints a report. Each switch is one whole argument (matched ignoring
// case) and its value is the next argument; the first argument that is a
// switch decides.
//
// The host's block arrives at pf::sharedBlockChildFd and the two events at
// the descriptor numbers the init block names (22 and 26), which must name
// eventfds. The host's process is watched through a pidfd taken only while
// the host is still this process's parent, so that a reused process id is
// never taken for it. The loop waits for the input event and the host
// together, so a dead host ends the generator at once.
//
// The whole program runs on its main thread; the state below is process-wide
// and owned by this module. Exit codes: 0 after a normal shutdown, and in
// single-file mode only when the file was read and identified (1 otherwise);
// -1 without arguments, without a mode, or when the start-up failed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "generatorlink/scanMetadata.h"
#include "platform/waitable.h"
#include "readers/media/mp3tags.h"

enum : uint32_t { fnkModeIpc = 3636, fnkModeSingleFile = 3637 };

// The idle waits of the command loop: 60 waits of 15,000 ms in all.
constexpr uint32_t fnkIdleWaitMs = 15000;
constexpr uint32_t fnkIdleLimit = 60;
// Faults (damaged command blocks, failing events) that end the generator.
constexpr uint32_t fnkErrorLimit = 6;
// The environment variable that shortens the idle wait (ms), for tests only.
constexpr const char* fnkIdleWaitVariable = "ORV_FENNICK_IDLE_MS";

// The process state of the program.
struct fnkState {
  uint32_t mode = 0;
  smdTasks tasks{};           // the current task set
  strBlock singleFilePath{};  // single-file mode
  bool savePreview = false;   // "/fs", "/fsc"
  bool contactSheet = false;  // "/fsc"
  uint32_t instanceId = smdIncompatible;
  uint32_t blockId = smeAttachFailed;
  uHandle hostProcess = 0;
  uHandle inputEvent = 0, outputEvent = 0;
  uint32_t mainWindow = 0;
  uint8_t host64 = 0;
  uint32_t generatorId = 0;
  uint32_t readCounter = 0;
  bool identified = false;  // single-file mode: the file was read and identified
  std::vector<std::string> args;  // argv[1] onwards
};
fnkState& fnkProcess();

// ---- program frame ---------------------------------------------------------------------------

int fnkMain(int argc, char** argv);
// 0 ready (the mode is set), stGenNoMode, or -1 when the IPC start failed.
statusCode fnkInit();
// 0 attached and answered; -1 when the attach failed.
statusCode fnkCommsInit(const strBlock& argument);
// The progress relay of the movie frame series: message 32887 with a record
// whose first and fifth 32-bit values are the cookie and the frame count
// prints ". " (no host window here) and answers 0; anything else answers 0.
uint16_t fnkProgressRelay(const void* progress, uint32_t message);

// ---- dispatcher ------------------------------------------------------------------------------

// One command of the host: 0 or the operation's status; stInvalid a refused
// block (not answered); stNotFound a command without its path; stGenTerminate.
statusCode fnkDoCommand();
// Hands the task set's switches to the generator options. 0.
statusCode fnkApplyTasks(const smdTasks& t);
// The task set with RAW reading set to whether LibRaw is usable and the PDF
// and FFmpeg switches cleared unless those tools are usable.
smdTasks fnkTasksForCapabilities(const smdTasks& t);

// ---- command line and single-file report -----------------------------------------------------

// The value of the first switch among the arguments (empty without one or
// without a value); sets the mode and the two flags.
strBlock fnkParseCommandLine(const std::vector<std::string>& args);
// For a report that reads the named file with exiftool (a camera RAW file
// whose facts are read), sends that read ahead to the kept exiftool, so that
// exiftool starts and reads while the program starts: the report's read then
// takes its answer. Needs only the options; nothing for other command lines.
void fnkSendReadAhead(const std::vector<std::string>& args);
statusCode fnkPrintUsage();
// The report of one file: 0; stFileNotFound missing; stNotFound an empty path or an audio
// file without entries. Whether the file was identified goes into the
// process state (the exit code follows it).
statusCode fnkSingleFile(const strBlock& path);
// The short name of a media type code (empty for a code without one).
strBlock fnkTypeName(uint32_t mediaType);
// Prints at most 2,048 characters of the string (a temp-marked one is
// freed), then a line break when asked.
void fnkPrintStr(strBlock s, bool newline);
// Fields 3, 1, 2, 5 and 6 of the audio tag record, the non-empty ones joined
// by ", ".
strBlock fnkMp3InfoText(std::span<const uint8_t> record);
void fnkLogFileIdentified(uint64_t metadataSize, uint64_t a, uint64_t previewSize, uint64_t b);
// The single-file task set: the stored settings with every read switch on.
smdTasks fnkSingleFileTasks();

// ---- the handshake, task defaults and the result line ----------------------------------------

// One generator instance (this process has one).
struct smdGeneratorInstance {
  uint32_t id;
  uint32_t blockId;
  int64_t hostPid;
  uHandle hostProcess;
  uint32_t generatorId;
  uint32_t hostThreadId;
  uint32_t mainWindow;
  uHandle inputEvent, outputEvent;
  smdTasks tasks;
};
constexpr uint32_t smdFirstGeneratorInstanceId = 2374;

// Parses "<pid>:<n>:<name>", opens the host (only while it is our parent),
// attaches to the block, checks the init block and takes the two events.
// The instance id, or smdIncompatible (0xFFFFFFFF) on failure; an invalid
// block with sound guards gets the incompatible answer first.
uint32_t smdIpcAttach(const strBlock& argument, uHandle* hostProcess, uint32_t* blockId, smdInitData* init);
// 0; stNoMemory for a block below 142 bytes; stNotFound when it cannot be locked; -1
// for an unknown instance.
statusCode smdIpcWriteInit(const smdInitData& init, uint32_t instanceId);
// Closes the instance's block, both events and the host handle. 0.
statusCode smdIpcDetach(uint32_t instanceId);
smdGeneratorInstance smdAddGeneratorInstance(smdGeneratorInstance r);
smdTasks smdTaskDefaults(const ScanSettings& s);
smdTasks smdDefaultTasks();
// The result line (logging level 2 and more).
void smdLogResults(const mediaFacts& f, uint32_t a, uint32_t b, uint32_t c, uint32_t readMs, uint32_t sheetMs);
