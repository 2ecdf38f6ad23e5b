// The find windows in the program: the find-window class with the engine
// start-up, and the Find pane's registration with the window manager.
#pragma once
#include <cstdint>

// The engine's part (the find contexts and the find windows' registry); in
// the engine start-up of the main window.
void mainStartFindWindows();
// The Find pane's module and the find windows' view operations; once at
// start-up, before the main window.
void mainRegisterFind();
// The main menu's commands for the Find pane (40049, "Save As" of its query):
// 1 when carried out here.
uint8_t mainFindCommand(uint16_t commandId);
