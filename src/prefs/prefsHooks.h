// Calls of the preferences store into the subsystems above it (the drive
// engine, imaging, the main window frame). Each owner registers its table at
// start-up; until then the harmless defaults below answer. Tests register
// their own.
#pragma once
#include <cstdint>

#include "core/status.h"

struct strBlock;

// Drive engine.
struct prefsDriveHooks {
  // Kind of a path: 0 local, 22401 network drive, 22402 network share, 22400
  // a path of 1 to 4 characters, -1 no path. Default: those rules by the text
  // alone ("//" starts a share).
  statusCode (*isNetPath)(const strBlock& path);
};

// Imaging.
struct prefsImagingHooks {
  // Whether RAW previews can be made in this process. An unprobed state
  // counts as unavailable and is recorded as such. Default: false.
  bool (*rawPreviewAvailable)();
};

// Main window frame.
struct prefsFrameHooks {
  // Whether every kind code of a 50-byte display-filter set is known to the
  // display filter. Default: true.
  bool (*filterCheckKinds)(const uint8_t* set);
};

const prefsDriveHooks& prefsDrive();
const prefsImagingHooks& prefsImaging();
const prefsFrameHooks& prefsFrame();

// Registers a table; null entries keep their defaults, nullptr restores all.
void setPrefsDriveHooks(const prefsDriveHooks* t);
void setPrefsImagingHooks(const prefsImagingHooks* t);
void setPrefsFrameHooks(const prefsFrameHooks* t);
