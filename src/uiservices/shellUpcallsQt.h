// The shell's upcalls (core/upcalls.h) on the app events: onUiThread tells
// the UI thread, and postMessage is the plain poster of the engine's events
// until the shell's own poster with its full table replaces it.
//
// The plain poster: the questions and requests whose record the sender
// reads back (32812, 32898, 32907, 32908, 32909) are sent, the record by
// pointer; a message text (32813) passes its storage to the event; the
// path of 32895 to 32897 is copied; any other payload is a token and is
// copied. Every copy belongs to the event.
#pragma once
#include <cstdint>

uint16_t uiPlainPostMessage(uint32_t appEvent, void* payload, int64_t value);

// Registers onUiThread and the plain poster.
void uiRegisterShellUpcalls();
