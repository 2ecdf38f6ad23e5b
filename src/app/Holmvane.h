// The program Orvisto: its entry, the two phases of its start (the engine
// start-up while the main window is made, and mainInit right after), the
// shutdown in its fixed order, and the values the rest of the program reads.
//
// The entry, in order: the argument list and the start tick stored; the
// application object; the registrations of every layer and the events log;
// the single instance (a hand-over ends the process with 0); the start-up
// keys; the options loaded and the arguments handed to the catalog folder's
// choice; the window's place from the options; the main window made, which
// runs the engine start-up; mainInit (a failure ends with 0, without a
// window); "initialization completed"; the first-run greeting; the window
// shown (maximised with prfMainWndMax), raised and activated; the event
// loop, whose code is the exit code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

class mainWindow;

// The program's arguments (argv[1] onwards), unchanged for the whole run:
// each switch a whole argument, its value the next one.
const std::vector<std::string>& mainArguments();
// Sets them as the entry does (the tests of the start give their own).
void mainSetArguments(std::vector<std::string> args);
// Monotonic milliseconds taken first thing at entry.
uint32_t mainStartTick();
// The main window while it exists; null before and after.
mainWindow* mainWindowObject();

// The program: the exit code.
int holmvaneMain(int argc, char** argv);

// The Preferences sheet: what its pages need of the find engine, the
// inspector, the menus and the recent lists, and the main window's way in
// (the status bar's notice and memory parts open it on the Database page).
void mainRegisterPreferences();
// The vocabularies' registrations: the keyword list with the token engine
// and the preferences, and its save at the shutdown.
void mainRegisterVocabularies();
// The keywords, people and presets windows with the window manager, the
// main menu and the satellites (mainVocabularies.cpp; part of the above).
void mainRegisterVocabularyWindows();
// Puts LC_NUMERIC back to "C" after the application object set the user's
// locale, so that numbers are read and written with a point.
void appNumbersInCLocale();

// The engine start-up (the first phase), run while the main window is made.
void mainEngineStartup();
// The second phase: 0 when the program can run; -1 when it cannot (no
// catalog folder: the message was shown and the window is gone).
int16_t mainInit(mainWindow* w);

// Waits for the desktop registration that mainInit began on a worker.
void mainWaitDesktopRegistration();

// The shutdown, in its order; the event loop then ends with 0.
void mainShutdown();
// True once the shutdown has begun.
bool mainShuttingDown();

// The bounds of the shutdown's waits for the workers (milliseconds).
constexpr uint32_t mainWorkerWaitMs = 10000;
