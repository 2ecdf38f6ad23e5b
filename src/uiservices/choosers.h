// The folder and file choosers: every folder and file the user picks goes
// through them (the UI services' chooseFolder and chooseFile too). Each
// gives the chosen path as a new string, empty when the user cancelled.
//
// With option 422 (the old dialogs) the choosers are Qt's own dialogs, the
// folder chooser then titled with string 8198 when no title is given;
// otherwise the desktop's dialogs where it has them. Both are modal over the
// main window. Paths have no length limit. The save dialog asks before it
// replaces an existing file.
//
// File kinds (the first filter is selected; "*" adds no extension):
//   0 "Text (*.txt)" txt      1 "CSV (*.csv)" csv     2 "XML (*.xml)" xml
//   3 "KML (*.kml)" kml       4 "KMZ (*.kmz)" kmz     5 "HTML (*.html)" html
//   6 "Query (*.query)" query 7 "Album (*.album)" album
//   14 "XML (*.xml)" then "Text (*.txt)", xml
//   any other, also -1: "*.*" (every file), *
//
// UI thread only (the UI services' entries carry a worker's call over).
#pragma once
#include <QString>
#include <QStringList>

#include <functional>

#include "core/stringEngine.h"

class QWidget;
struct uiServices;

// A kind's name filters and default extension.
QStringList dspFileKindFilters(int32_t kind);
QString dspFileKindSuffix(int32_t kind);

// A panel the caller shows below the file dialog (Qt's own dialog then): the
// widget, which the chooser takes over, and what reads it once the user
// confirmed a name (never on cancel).
struct dspFilePanel {
  QWidget* widget = nullptr;
  std::function<void()> accepted;
};

// The folder chooser: the chosen folder, empty on cancel. Either string may
// be empty; each is freed when it carries strTempMark.
strBlock dspChooseFolder(strBlock title, strBlock start);
// The folder picker itself (title at most 2,047 characters); a start folder
// that does not exist is left out. Logs "dspGfN: showDlg canceled." (level
// 2) on cancel.
strBlock dspGfN(strBlock title, strBlock start);
// The file chooser: the open dialog, or with save the save dialog, of the
// kind, with the proposed name (cut to 2,047 characters; the caller's) and
// the panel when given. Empty on cancel.
strBlock dspGetFileName(const strBlock& proposed, bool save, int32_t kind, dspFilePanel* panel = nullptr);

// Fills the UI services' chooseFolder and chooseFile.
void dspFillChooserServices(uiServices& t);
