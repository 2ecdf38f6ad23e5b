// The debug menu's commands of its "Files..." popup that look into or change
// the file behind the selected items: the outside tools' and the generator's
// reports, an EPUB's package file and a comic archive's metadata, the RAR
// format, the embedded and the viewer's thumbnails, the display picture, the
// text preview and the similarity find of a photo; the folder and file dates
// set from their contents, from the catalog or from another file, and a
// preview reference pointed at another item. Each is a registered action of
// the main window (dbgFileCommands) with its own handler.
//
// The tools run on a worker behind a progress window, one at a time (a
// command while one runs beeps); their text is shown and logged, or their
// beep sounds, when they end. The thumbnails are written into the private
// temp folder under names of their own and opened there. The commands
// report through beeps, shown texts and level-2 log lines with their
// counts, and refresh each changed item (its file facts read again, app
// event 32771). UI thread only.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

struct actCommand;

// The table of the commands (47426 to 47446 but the exiftool and ffmpeg
// changes, which are the main window's).
const actCommand* dbgFileCommands(size_t* count);

// Runs the work on a worker behind a progress window, then the end on the
// UI thread. While another runs: the failure beep, nothing run, false.
bool dbgRunTool(std::function<void()> work, std::function<void()> end);
// The folder of the generator's events log in the file manager when it
// holds archived logs beside the current one, and the current log (47452).
void dbgShowGeneratorLog();
// A new name in the private temp folder of the calling thread (made when
// missing): the prefix, the stamp, the suffix; a file of the user's is never
// replaced.
std::string dbgPrivateFile(const char* prefix, const char* suffix);
// Whether a tool is running on its worker now.
bool dbgFileToolRunning();
