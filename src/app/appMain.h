// The program's entry: one application object (on xcb unless
// QT_QPA_PLATFORM names another platform), LC_NUMERIC back to "C", the
// start-up registrations before any worker starts, the user interface's
// tables, the main window, the event loop, and the shutdown.
#pragma once

int appMain(int argc, char** argv);

// Puts LC_NUMERIC back to "C" after the application object set the user's
// locale, so that numbers are read and written with a point.
void appNumbersInCLocale();
