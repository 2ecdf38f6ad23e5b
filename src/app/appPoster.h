// The app-message poster: the one routine through which any thread raises an
// app event for the main window. For every event number the app events' table
// (uiservices/appSignals.h, where each event is declared once) fixes how the
// event travels (sent and waited for, posted, notified, sent with a time-out),
// what becomes of its two parameters and which payload is copied first,
// because a posted sender's record may be gone before the event is handled.
// Copies belong to the event and are freed with it on every path.
//
// The parameters: wParam is, for most events, a pointer to a Token (null for
// none); for 32868 to 32870, 32890 and 32895 to 32898 it is the sender's
// object, passed on as the record. lParam is a value, or for the events
// whose table row says so a pointer to the sender's record.
//
// While the program shuts down a blocking send returns at once with the
// event's cancel answer: the Cancel button for questions, status 22036
// written into a 32907 request, else 0.
#pragma once
#include <cstdint>

#include "uiservices/appSignals.h"

// The row of an event number in that table (every other number: send, unchanged).
appDeliveryRow mainDeliveryOf(uint32_t event);

// Raises an event: the result of the events whose row passes it back, else 0.
// Any thread.
int64_t mainPostMessage(uint32_t event, const void* wParam, int64_t lParam);

// The shell's upcall (core/upcalls.h) for the engine's events: its payload
// becomes wParam or lParam as the event's row says; the 16-bit answer.
uint16_t mainPostUpcall(uint32_t event, void* payload, int64_t value);
// Registers mainPostUpcall as the shell's poster (in place of the foundation's
// plain one), keeping onUiThread.
void mainRegisterPoster();
