// Window records, progress windows and the worker launcher.
//
// The registry keeps one record per modeless window of the display layer
// (progress windows now; the splash, the floating explorers, the album
// window and the catalog selection later), by an id that counts up from
// 273,654 and is never given twice. A worker gets nothing but its window's
// id and looks its record up through it. Records are shared-owned: a look-up
// hands out a reference that stays valid after the record's removal, and the
// fields that change after storing change under the record's own lock.
//
// The progress window (dialog 126, progressDialog) shows a title, a label and the
// current item, a count with its label, a second status text, the bar, an
// optional preview, Stop and Pause. Its setters may be called from any
// thread. On the UI thread a setter acts at once. On a worker it stores its
// values in the record, asks the UI thread for one refresh of that window
// (coalesced with those still queued) and returns without waiting for it:
// the worker's speed never depends on the UI thread. Setters with a pause
// wait hold a worker while the window is paused (500 ms steps on the worker);
// those with a cancel check answer 22036 once the user pressed Stop. Every
// operation with an unknown id answers 22002 (or does nothing).
#pragma once
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "platform/waitable.h"

class progressDialog;

// The first id of the registry.
constexpr uint32_t dspFirstWndRecId = 273654;

// Layout states of a progress window.
enum : uint32_t {
  dspLayoutProgress = 237,  // dialog 126 made
  dspLayoutPreview = 238,   // its preview area added
};

// The fields of the progress window (dspPrgSetText) and their controls.
enum : uint32_t {
  dspFieldItem = 49261,         // control 1014, the current item (the default field)
  dspFieldLabel = 49262,        // control 1220, the label
  dspFieldCount = 49263,        // control 1010, the count
  dspFieldCountLabel = 49264,   // control 1221, the count's label
  dspFieldStatus = 49265,       // control 1378, the second status text
};

// Controls of dialog 126 (their object names are these numbers).
enum : uint32_t {
  dspCtlStop = 2,
  dspCtlPause = 1332,
  dspCtlLabel = 1220,
  dspCtlItem = 1014,
  dspCtlCount = 1010,
  dspCtlCountLabel = 1221,
  dspCtlStatus = 1378,
  dspCtlBar = 993,
  dspCtlIcon = 1323,
  dspCtlPreview = 1183,
};

// Operations of dspPrgEvent on the cancel event.
enum : uint32_t {
  dspEventTest = 47364,
  dspEventSignal = 47365,
  dspEventReset = 47366,
  dspEventClose = 47367,
};

// Modes of dspPrgShowPause.
enum : uint32_t {
  dspPauseNormal = 48234,
  dspPauseEject = 48235,
};

// Icons of the Pause button (and of the window).
enum : uint32_t {
  dspIconPause = 851,
  dspIconResume = 852,
  dspIconTrayClosed = 853,
  dspIconTrayOpen = 854,
  dspIconWindow = 849,
};

// The scale of the shown bar: the position as a fraction of the bar maximum.
constexpr int dspBarScale = 1000000;

// A window's record. The id, the window kind's own fields and the cleanup
// are set before the record is stored and read afterwards; everything the
// setters change is guarded by lock.
struct dspWndRec {
  uint32_t id = 0;

  // ---- guarded by lock ----
  mutable std::mutex lock;
  uint32_t layoutState = 0;
  int currentWidth = 0, minWidth = 0, maxWidth = 0;
  int currentHeight = 0, minHeight = 0, maxHeight = 0;
  // The bar as the range computes it: the total, progress units per bar
  // unit, the bar's maximum and its step; hasRange false until a range is
  // set (the bar is busy meanwhile and a position is kept for later).
  uint64_t total = 0;
  uint64_t divisor = 0;
  uint64_t barMaximum = 0;
  uint16_t step = 0;
  bool hasRange = false;
  uint64_t barValue = 0;        // in bar units, at most barMaximum
  uint64_t keptPosition = 0;    // a position set before any range
  uHandle cancelEvent = 0;      // manual reset; set when the user asked to stop
  uHandle pauseEvent = 0;       // manual reset; set while paused
  bool ejectMode = false;
  uint8_t drive = 0;            // eject mode: the drive's position in the drive list
  bool pauseDown = false;
  bool pauseShown = false;
  bool busy = false;            // the wait cursor over the window
  bool wideStatus = false;
  bool stopping = false;        // Stop pressed: Stop and Pause disabled
  // What a refresh shows (set by the setters, applied by the window).
  QString title;
  QString texts[5];             // fields 49261 to 49265
  uint32_t disabled = 0;        // controls disabled by dspPrgEnableCtl: bit per control slot
  QImage preview;               // a worker's preview travels as a picture
  bool previewChanged = false;
  bool refreshQueued = false;
  bool closing = false;         // the window is being destroyed

  // ---- set before storing ----
  uint32_t callbackArgument = 0;  // the record's id for launched workers
  std::atomic<void (*)(uint32_t)> cleanup{nullptr};  // runs once, when the run ends
  Token token{};
  std::shared_ptr<void> ownerData;  // the task's own record, freed with its deleter
  // The launched worker (set before its body runs).
  uint64_t workerHandle = 0;
  uint64_t workerId = 0;
  std::atomic<bool> workerEnded{false};
};
using dspWndRecPtr = std::shared_ptr<dspWndRec>;

// ---- the registry ------------------------------------------------------------

// Makes the registry (once; dspInit calls it).
void dspWndRecInit();
// With id 0 the record gets the next id and is added; otherwise it replaces
// the stored record of its id (22002 when there is none). 0.
statusCode dspWndRecStore(const dspWndRecPtr& r);
// Removes the record of the id: 0; 22002 when it is not there; -1 for an
// empty registry or the id -1.
statusCode dspWndRecRemove(uint32_t id);
// The record of the id, or null.
dspWndRecPtr dspWndRecFind(uint32_t id);
// The records stored now.
size_t dspWndRecCount();

// ---- progress windows -----------------------------------------------------------

// Makes dialog 126 for the record (when it has none yet) with Stop, Pause
// and the wide status line as asked, stores the record and returns its id.
uint32_t dspPrgCreate(const dspWndRecPtr& r, bool withStop, bool withPause, bool wideStatus);
// Opens a progress window for the record (with Stop), titles it, sets its
// label and count label (string ids) and starts the worker on a new thread
// with the record's id as its only argument. 0.
statusCode dspRunWithProgress(const dspWndRecPtr& r, std::function<void(uint32_t)> worker, uint32_t titleId,
                              uint32_t labelId, uint32_t countLabelId);

uHandle dspPrgCancelEvent(uint32_t id);
// The cancel event's operation (dspEvent*): 47364 true when set, 47365 sets
// it (true), 47366 resets it, 47367 closes it (false); false without a
// cancel event; 22002 for an unknown id, which callers read as true.
int64_t dspPrgEvent(uint32_t id, uint32_t operation);
// Shows the Pause button in eject mode (48235) or the normal mode (48234)
// in the given state; the drive letter (0 none) is stored first. False for
// another mode.
bool dspPrgShowPause(uint32_t id, uint32_t mode, bool down, uint8_t drive);

statusCode dspPrgSetTitle(uint32_t id, const QString& title);
// The count with the locale's grouping separator.
statusCode dspPrgSetCount(uint32_t id, uint64_t count);
statusCode dspPrgSetRange(uint32_t id, uint64_t total);
statusCode dspPrgSetPos(uint32_t id, uint64_t position);
statusCode dspPrgStep(uint32_t id);
// The text into the field's control (any other field: 49261); a text with
// the temporary mark is freed, and with freeIt any text.
statusCode dspPrgSetText(uint32_t id, strBlock text, uint32_t field, bool freeIt);
// The same with a string id (-1: empty); field 49262 gets " :" after it.
statusCode dspPrgSetTextId(uint32_t id, uint32_t stringId, uint32_t field);
// The label and the count label; the current item emptied.
statusCode dspPrgSetFolder(uint32_t id, strBlock label, strBlock countLabel);
void dspPrgEnableCtl(uint32_t id, uint32_t control, bool enable);
void dspPrgSetBusy(uint32_t id, bool busy);
// True when the window has the wide status line and is wider than 380 pixels.
bool dspPrgHasWideStatus(uint32_t id);
// The preview area (value 238): once per window.
statusCode dspPrgAddPreviewArea(uint32_t id, uint32_t value);
statusCode dspPrgSetPreview(uint32_t id, const QImage& picture);
// The run ends: the cleanup runs (once), the cancel event goes, the window
// closes; the record stays.
statusCode dspPrgEnd(uint32_t id);
// The run ends and the window and the record go.
statusCode dspPrgDestroy(uint32_t id);
// Stop, as the window's button does it (UI thread).
void dspPrgStop(uint32_t id);
// "Stop" from any thread: the cancel event is set while the window exists.
void dspPrgCancel(uint32_t id);
// Closes the window of the id on the UI thread (app event 32790): false when
// there is none.
bool dspPrgCloseWindow(uint32_t id);
// The window of the id (UI thread), or null.
progressDialog* dspPrgWindow(uint32_t id);
// The window's own calls (UI thread): its Pause button went down or up; its
// size changed.
void dspPrgPauseClicked(uint32_t id, bool down);
void dspPrgWindowResized(uint32_t id, int width, int height);

// The shutdown: every launched worker's cancel event set and its pause
// released, then a wait of at most the time for their ends. True when all
// ended.
bool dspPrgStopWorkers(uint32_t timeoutMs);

// The sleep of the pause wait (500 ms steps on the worker), replaceable for
// tests; null restores the real one.
void dspPrgSetPauseSleep(void (*sleep)(uint32_t ms));

// The count of progress windows open (for the cascade of new ones).
uint32_t dspPrgOpenWindows();

// Registers the engine's progress table (uiProgress of system/uiServices.h)
// on these windows, and fills the progress members of a UI services table.
struct uiServices;
void dspRegisterProgressTables();
void dspFillProgressServices(uiServices& t);
