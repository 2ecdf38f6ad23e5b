// Child processes: running a program with its output captured, and starting
// one in the background.
//
// Programs run from an absolute path (pf::findProgram) with one string per
// argument; no shell and no command line ever joins them, so names with
// quotes, blanks or '$' pass unchanged. An argument bearing strTempMark is
// freed. A path argument that could read as an option is passed with "--"
// before it, where the tool allows, or through pf::optionSafePath.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/process.h"
#include "platform/waitable.h"

// Capture modes and the temp-file request of uPrc.
enum : uint8_t { uPrcPipe = 0, uPrcTempFile = 1 };
constexpr uint32_t uPrcReadBack = 0xFFFF;

// Runs the program in the working folder (empty: ours) with standard input
// from /dev/null, waits in steps of 500 ms (timeoutMs / 500 steps; one that
// does not end is terminated with its process group after steps + 3 waits)
// and captures standard output and standard error together.
// Pipe mode: the captured text (UTF-8) is appended to the output.
// Temp-file mode: the output goes into an "hlvTempPrcOut" file; with
// tempRequest uPrcReadBack the file (".txt") is read back into the output
// (as UTF-8 with utf8 set, otherwise UTF-8 unless the content shows UTF-16
// or ANSI) and deleted, any other value hands back the file's path (no
// extension) and leaves the file to the caller. Without an output the file
// is deleted.
// Results: 0 the process ended; `stCancelled` the cancel event was set; `stTimedOut` the
// time-out ran out (the output captured so far is still delivered; callers
// that do not care treat it as 0); `stDiskFull` the temp file could not be made;
// `stNoMemory` the output passed pf::runOutputCap and was cut; -1 an empty program
// path, or the pipe or the start failed.
// With stdoutOnly, standard error is kept out of the output and written to
// the log at level 2 instead (for tools that write a picture to standard
// output).
statusCode uPrc(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                strBlock* output, uint32_t timeoutMs, uint8_t captureMode = uPrcPipe, uint8_t utf8 = 0,
                uint32_t tempRequest = uPrcReadBack, uHandle cancel = 0, bool stdoutOnly = false);

// The text uPrc delivers for these output bytes in that capture mode: read
// back from its temp file (with the detection that utf8 0 asks for), or
// from a pipe (UTF-8, kept losslessly). For runners of other kinds whose
// callers expect uPrc's text.
strBlock uPrcOutputText(std::string_view bytes, uint8_t captureMode, uint8_t utf8);

// Starts the program and returns at once with its process handle, which the
// caller closes (pf::processClose, which also reaps the child), or 0 when the
// path is empty or the start failed (an error line is logged). Its standard
// descriptors are /dev/null; handOver passes descriptors at fixed numbers;
// envAdd ("NAME=value") is added to this program's environment.
uHandle uStartProcess(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                      uint32_t* pid = nullptr, const std::vector<pf::fdPass>& handOver = {},
                      std::vector<std::string> envAdd = {});

// Runs a program for the tools that change files. With an output: uPrc with
// a pipe, the time-out, no cancel event; its status. Without one: the
// program is started and not waited for; 0 in every case (a failed start is
// logged).
statusCode uRunProgram(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                       strBlock* output, uint32_t timeoutMs);

// How long the desktop's opener is watched for an early end.
constexpr uint32_t uShellOpenWaitMs = 2000;

// Opens the path (or an address) with the desktop's opener, xdg-open, with
// the path as its one argument; the opener is watched for uShellOpenWaitMs:
// ending with 0 or still running is 0, any other end (3: no program for the
// file, 4: the program failed) is logged and gives -1. With reveal an
// absolute path is shown selected by the file manager
// (org.freedesktop.FileManager1), or where there is none its folder is
// opened. -1 also for no path, no opener, and reveal of a relative path.
statusCode uShellOpenPath(const strBlock& path, bool reveal);
