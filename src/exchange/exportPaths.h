// The output path of an export: the name (given, generated on the desktop,
// or chosen in the save chooser), the folder of its own that exports with
// picture files get, and what happens to a file or folder already there.
//
// Old files and folders go to the trash, never deleted outright: one that
// cannot be trashed stops the export (a silent export logs it, an
// interactive one shows the error). '/' separates the parts of a path.
#pragma once
#include <cstdint>

#include <tuple>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "exchange/exportSettings.h"

// The "File Exists" question (dialog 177) about one target: the buttons it
// offers (expExists*), and whether its check box " Apply to All" is shown.
enum : uint32_t {
  expExistsReplace = 1,
  expExistsSkip = 2,
  expExistsAppend = 4,
  expExistsRename = 8,
  expExistsApplyToAll = 16,
};
struct expFileExistsRequest {
  const strBlock* path;  // the target that exists
  uint32_t buttons;      // expExists* bits
};

// The questions of the export, registered by the program's window side at
// start-up; tests register their own.
struct exportUiHooks {
  // The "File Exists" dialog with the request's buttons: the choice code
  // (the fileExists* codes of database/dbMove.h: 3 cancel, 4 replace, 5
  // rename, 6 skip, 7 append, 8 to 10 their Apply-to-All forms). Default:
  // 3, cancel.
  uint16_t (*fileExists)(const expFileExistsRequest& request);
  // The Export dialog (dialog 152) over the main window, modal, opened with
  // the initial format (0: the stored one): 1 after OK (the settings are
  // stored and saved), -1 after Cancel. Runs on the user-interface thread.
  // Default: -1, cancelled.
  int32_t (*exportDialog)(int32_t initialFormat);

  static constexpr auto members() { return std::tuple{&exportUiHooks::fileExists, &exportUiHooks::exportDialog}; }
};
const exportUiHooks& exportUi();
// Registers a table; null entries keep their defaults, nullptr restores them.
void setExportUiHooks(const exportUiHooks* t);
// Registers the non-null entries over the table in use.
void mergeExportUiHooks(const exportUiHooks& t);

// Whether the format puts its output into a folder of its own, beside the
// picture files: the structured contact sheet always, XML and the contact
// sheet with thumbnails or linked images, the report list with those or
// with more than one level; text and CSV never.
bool expUsesOwnFolder(const exportSettings& s);

// The full path of the file the export writes, or an empty string when it
// does not take place (the chooser or a "File Exists" question cancelled,
// or an old target that could not be trashed).
// - silent with a path: that path; silent without one: the desktop folder
//   and "Orvisto-export-<minutes since 1960>.<ms in the minute>-<process
//   id>.<thread id>"; in both the format's extension is added unless the
//   name ends with it (case ignored).
// - interactive: the save chooser of the settings' chooserKind, proposing a
//   single catalog's name made safe for a file name.
// A silent export replaces what exists; an interactive one asks (for XML and
// HTML: "Replace", "Skip", "Rename"; text and CSV: "Replace", "Append",
// "Rename"). *append (when given) tells whether the user chose to append.
strBlock expOutputPath(const DA& tokens, const exportSettings& settings, bool silent, const strBlock* givenPath,
                       bool* append = nullptr);
