// The app events' entrance on the user-interface thread: every event becomes
// its signal of appSignals (uiservices/appSignals.h). The shell's own
// receivers: 32890 creates a pane; 32907 runs a worker's request to the
// catalog database or the catalog files by its record's code (22370004 and
// 22370005 to dbRunCatRequest, 22370001 and 22370006 to lsRunCatRequest)
// before the send returns; a change of the labels rebuilds the Label popup;
// 32891 refreshes the generator items of the debug menu.
#pragma once
#include <cstdint>

#include "core/appEvents.h"
#include "core/memoryEngine.h"
#include "core/status.h"

class appEvent;

// The dispatch entry of every app event (uiservices/appEvents.h): its answer.
int64_t amOnAppMessage(appEvent& e);

// Connects the shell's receivers above, and the window manager's first, so
// that its receivers run before those of any view (once).
void amConnectEvents();

// Gathers the keywords and people of the catalogs (a DA of catalog tokens;
// null: the catalog whose id is -1) into the global lists, each when force
// is set or its automatic option (480, 481) is on, on the calling thread;
// quiet and noRebuild go to the gatherings. The last gathering's status, 0
// when none ran. 32909 (sent by the scan after it saved a catalog) runs it
// for that catalog without force.
statusCode msgPCA(const DA* catalogs, bool force, bool quiet, bool noRebuild);
