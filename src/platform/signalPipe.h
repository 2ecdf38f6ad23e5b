// The end signals of a windowed program (SIGTERM, SIGINT, SIGHUP) turned
// into bytes on a pipe, so that the event loop can run the ordinary shutdown
// on its own thread instead of inside a signal handler: the handler only
// writes the signal's number to the pipe.
#pragma once

namespace pf {

// Installs the handlers once: the read end of the pipe (close-on-exec,
// non-blocking), from which each signal received can be read as one byte;
// -1 when the pipe cannot be made.
int endSignalPipe();

// Reads one signal number from the pipe: 0 when none is waiting.
int readEndSignal();

}  // namespace pf
