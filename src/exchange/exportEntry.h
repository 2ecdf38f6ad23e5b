// The one entry of every export of catalog data (expExport) and its
// workers: the catalogs worker and the found-items worker, which write the
// text, CSV and XML formats through the document frame, the hierarchy walk
// and the item writer, the HTML worker, which writes the pages of the three
// HTML layouts, and the finish step that closes the file and frees
// the job. The running-exports counter tells the shell whether exports
// still run.
//
// expExport runs on the user-interface thread: the Export dialog (unless
// silent), the settings, the output path, the file, the job, then a
// progress window ("Exporting data") and one worker thread through the UI
// services' launcher (uiUp().runWithProgress; the headless one runs the
// worker to its end before it returns). Each export has its own job, file,
// window and thread; several may run at once.
//
// A file the user chose to append to gets no second byte-order mark: the
// mark is written only into an empty file.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "exchange/exportSettings.h"

// Starts the export of the token list (18-byte tokens; the caller keeps and
// frees its list, the job holds a copy): 0 when a worker was started, also
// 0 after the user cancelled the dialog (logged with -1); -1 for an absent
// or empty list, when no output path was decided, or for a format code
// that names no format (logged); 22001 without
// memory for the job; the file layer's status when the output file cannot
// be made or opened (logged); the launcher's status when the worker cannot
// be started (everything undone). A non-zero format preselects that format
// in the dialog, and replaces the stored format of a silent export for this
// job only; the path is used only by silent exports (none: the desktop).
statusCode expExport(const DA* tokens, const Token* source, int32_t format, bool silent, const strBlock* path);

// The workers, on their own threads, with their progress window's id (0:
// none) and the job, which they end with expFinish on every path: 0 after a
// normal end or a cancel; -1 for an empty list.
statusCode expCatalogsThread(uint32_t window, exportJob* job);
statusCode expFoundItemsThread(uint32_t window, exportJob* job);
// The worker of the three HTML layouts (exportHtml.h): the picture folders,
// the progress range (the tokens, and for the structured layouts once more
// each container), the top page and its sub-pages. 0; -1 for a job whose
// list was never made. A single catalog folder or catalog selected has been
// replaced by its children (expHtmlExpandSelection) before it starts.
statusCode expHtmlThread(uint32_t window, exportJob* job);

// Ends the job: the XML document's end, the file closed, the job freed, the
// counter lowered (never below 0). 0.
statusCode expFinish(exportJob* job);

// The number of exports running now (a value above 251,658,240 counts as
// corrupt and is set to 0).
uint32_t expRunningExports();

// Stops every running export (as their Stop buttons do) and waits until
// none runs or the time is up: true when none runs any more. For the
// shutdown; each walk closes every element it opened on its way out.
bool expStopAll(uint32_t waitMs);
