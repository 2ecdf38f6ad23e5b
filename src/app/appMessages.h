// The app events that reach the main window, in their least handling until
// the app manager takes them: 32890 creates a pane; 32907 runs a worker's
// request to the catalog database or the catalog files by its record's code
// (22370004 and 22370005 to dbRunCatRequest, 22370001 and 22370006 to
// lsRunCatRequest) before the send returns; 32909 and 32910 answer 0;
// 32891 first refreshes the generator items of the debug menu; every other
// event goes to the window manager's dispatch, and the catalogs and catalog
// folders that came into the tree (32786, 32788) reach the panes.
#pragma once
#include <cstdint>

#include "core/appEvents.h"

class appEvent;


// The dispatch entry of every app event (uiservices/appEvents.h): its answer.
int64_t amOnAppMessage(appEvent& e);
