// The info bar in the program: its pane module (made above the centre slot,
// slot 9, its find-editor check), the window manager's showing of a token in
// it and its refill, the display filter pane's state that its title follows,
// and the commands of its find buttons.
#pragma once
#include <cstdint>

// Registers the info bar's module and hooks; at start-up.
void mainRegisterInfoBar();
// 40065 (the find editor shown or hidden) and 40064 (stop the find) from
// the info bar's smart-folder toolbar: 1 when carried out here.
uint8_t mainInfoBarCommand(uint32_t commandId);
