// The find windows in the program: the find-window class with the engine
// start-up, and the Find pane's registration with the window manager.
#pragma once
#include <cstdint>
#include <vector>

#include "core/token.h"
#include "resources/commandIds.h"


// The engine's part (the find contexts and the find windows' registry); in
// the engine start-up of the main window.
void mainStartFindWindows();
// The Find pane's module and the find windows' view operations; once at
// start-up, before the main window.
void mainRegisterFind();
// A folder search of the command over the token (an empty token: the
// current selection) and the selected tokens when several are: the Find
// pane shown, the search started in its window. 0 for another command.
uint8_t mainFindInFolder(uint16_t commandId, const Token& t, const std::vector<Token>* selection);
