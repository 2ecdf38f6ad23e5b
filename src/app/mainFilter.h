// The display filter panel in the program: its pane module (made in dock
// slot 10, enabled, told which pane's list it filters, its total for the
// status counts), its events from the window manager, its hooks above the
// frame, its part of the shutdown, and the command that shows and hides it.
#pragma once
#include <cstdint>

// Registers the display filter's check of option 486 with the options;
// before the first option is read.
void mainRegisterFilterCheck();
// Registers the panel's module, event entry and hooks; at start-up.
void mainRegisterFilter();
// Command 40134: shows the panel, or hides it (its switch off here and in
// every view's memory, the views redisplayed). 1.
uint8_t mainToggleFilter();
