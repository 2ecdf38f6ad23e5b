// The shell's upcalls (core/upcalls.h) on the app events: onUiThread tells
// the UI thread, and postMessage is the plain poster of the engine's events
// until the shell's own poster with its full table replaces it.
//
// The plain poster reads how each event travels from the one event table
// (uiservices/appSignals.h): an event whose row passes the sender's record
// (questions, requests) is sent with the record by pointer and its answer
// (the row's cancel answer while the program shuts down); one that carries
// a text passes the text's storage to the event; any other payload is a
// token, copied into the posted event, which owns every copy.
#pragma once
#include <cstdint>

uint16_t uiPlainPostMessage(uint32_t appEvent, void* payload, int64_t value);

// Registers onUiThread and the plain poster.
void uiRegisterShellUpcalls();
