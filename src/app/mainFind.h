// The find windows in the program: the find-window class with the engine
// start-up, and the Find pane's registration with the window manager.
#pragma once

// The engine's part (the find contexts and the find windows' registry); in
// the engine start-up of the main window.
void mainStartFindWindows();
// The Find pane's module and the find windows' view operations; once at
// start-up, before the main window.
void mainRegisterFind();
