// The duplicate finder in the program: its registrations with the find
// tools, the inspector and the shutdown, and command 40099.
#pragma once
#include <cstdint>

// Once at start-up, before the main window (mainRegisterFind calls it).
void mainRegisterDuplicates();
// 40099 "Find Duplicates..." (Ctrl+D): with the duplicates pane present and
// Shift not held the pane is shown or hidden; otherwise the dialog, then
// the search. 1.
uint8_t mainFindDuplicatesCommand();
