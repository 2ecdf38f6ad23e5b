// The first contact: in the first three days after the program's very first
// start, the start greets a new user. It provides the sample catalog that
// ships with the program and the default smart folders, shows the sample in
// the light table beside the inspector and asks (later, through the event
// loop) whether the helper programs are to be set up. Otherwise, or once the
// sample was handled, the root catalog folder is selected in the catalog
// tree. User-interface thread; run once a start, after the main window was
// made and before it is first shown.
#pragma once
#include <cstdint>

#include "core/conversion.h"
#include "core/status.h"

// The greeting's window: three days (minutes since the first start).
constexpr uint32_t amFirstContactMinutes = 4320;

// The start's greeting. 0 when it handled the start; otherwise the status of
// selecting the root catalog folder (-1 without a catalog tree), or, while a
// find runs, the greeting's result with the status bar's counts reset.
statusCode amFirstContact();
// The greeting on demand (debug command 47019): without force nothing (-1)
// after the first three days; with force the sample is provided when
// missing and the smart folders and the question come whatever the version.
statusCode amMakeFirstContact(bool force);
// The clock of the greeting (local time as rwTime); null: the real one.
void amSetFirstContactClock(rwTime (*now)());
// The question's answer (app event 32910) and the start's hook. Start-up, once.
void amRegisterFirstContact();
// Debug › make First Contact (47019) in the main window's context.
void amRegisterFirstContactCommand();
