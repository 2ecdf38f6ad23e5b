// The info bar in the program: its pane module (made above the centre slot,
// slot 9, its find-editor check), the window manager's showing of a token in
// it and its refill, and the display filter pane's state that its title
// follows (its find buttons' commands are the find tools', app/findTools.h).
#pragma once
#include <cstdint>

// Registers the info bar's module and hooks; at start-up.
void mainRegisterInfoBar();