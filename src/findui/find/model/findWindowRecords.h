// The records of the find windows: one findWindowRec per window in a
// process-wide registry ordered by window id, the criteria rows it holds
// (findRow), the registry's lock and the last-window cache.
//
// Window ids start at 3354 and are never given twice; 0 marks a record that
// is not registered yet. Every operation reaches a window through its id.
//
// Only the user-interface thread takes window records (the find threads
// reach the windows through app events): the registry mutex and the
// record's own lock of the design are one recursive mutex here, which the
// owning thread may take again and which asserts that thread. A record
// pointer is valid while the record is locked (findWndLock to findWndUnlock);
// the records do not move while they are registered.
//
// Where the design holds window handles the record holds QPointers, which
// drop to null when their widget is destroyed. This module never makes or
// touches a widget: the window module above it does.
#pragma once
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"
#include "system/rectangles.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class findStatusBar;

constexpr uint32_t findFirstWindowId = 3354;
constexpr uint32_t findAnyWindow = 0xFFFFFFFFu;  // -1: the first window (lowest id)
constexpr int findMaxRows = 16;
constexpr int32_t findMinWidth = 787, findMinHeight = 200;

// One criteria row: its controls (children of the find window) and what it
// last chose.
struct findRow {
  QPointer<QWidget> rowWidget;  // the row's line, which holds the controls below
  QPointer<QComboBox> fieldList;     // item data: the field kind
  QPointer<QComboBox> operatorList;  // item data: the operator code
  int16_t kind = 0;                  // field kind last filled into the operator list
  int16_t op = 0;                    // operator code last chosen
  int16_t editorClass = 0;           // 0 to 11: which value controls the row shows
  QPointer<QLineEdit> textField;
  QPointer<QComboBox> valueList;
  QPointer<QComboBox> valueCombo;
  QPointer<QDateEdit> datePicker;
  QPointer<QLineEdit> numberField;
  QPointer<QPushButton> menuButton;
  QPointer<QLabel> unitLabel;
  QPointer<QComboBox> unitList;
  QPointer<QPushButton> addButton;     // "+"
  QPointer<QPushButton> removeButton;  // "-"
  int32_t choice = 0;  // metres of a stored vicinity, or the resolution command (45910 to 45912)
  double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
};

struct findWindowRec {
  findWindowRec();
  ~findWindowRec();
  findWindowRec(const findWindowRec&) = delete;
  findWindowRec& operator=(const findWindowRec&) = delete;

  uint32_t windowId = 0;
  QPointer<QWidget> window;
  // Handed to every find this window starts as its cancel event. It lives
  // as long as the program, so that a run still reading it after the window
  // closed reads a set flag, never freed memory.
  std::atomic<uint8_t>* cancelEvent = nullptr;
  uint32_t findId = 0;       // the window's find context; 0 until the first find
  uint8_t findThread = 0;    // a find or find in folder of the window was started and not yet joined
  uint8_t running = 0;       // a find of this window runs and was not stopped
  uint8_t folderFind = 0;    // the run is a find in folder
  // The find ids of the window's runs whose threads were started and whose
  // completion has not come yet (a stopped run stays here until it ends).
  std::vector<uint32_t> runs;
  uint8_t docked = 0;        // a child of the main window's slot host
  uint8_t criteriaShown = 0; // the scope line and rows are shown above the results
  uRect windowRect{};        // as last taken (screen rectangle, dock rectangle or option 56)
  QPointer<QComboBox> scopeList;
  QPointer<QPushButton> chooseCatalogsButton;
  QPointer<QCheckBox> appendBox;
  QPointer<QComboBox> andOrList;
  QPointer<QPushButton> thumbnailsButton, iconsButton, detailsButton, toolsButton, findButton;
  QPointer<QWidget> findInLabel;
  int32_t headerHeight = 35;  // top of the first row: 35, or 58 with a header of two lines
  int32_t rowsHeight = 0;     // 23 per row
  int32_t nextControlId = 0;  // the child id of the next control made
  std::vector<findRow> rows;  // screen order, at most 16
  DA catalogIds{};            // uint32_t: the catalogs of scope 1
  DA preparedCriteria{};      // findCriterion of an automated find; empty when none
  uint32_t resultsListId = 0;
  uint32_t shownCount = 0;    // found items already added to the results list
  uint32_t nextShownHit = 0;  // every hit id below it was added to the list (or removed before)
  uint32_t fillTarget = 0;    // the hit id up to which notices asked for rows (a fill goes on in slices)
  uint8_t fillPosted = 0;     // the next slice of the fill is posted
  DA resultColumns{};         // the results list's column layout (option 349)
  QPointer<findStatusBar> ownStatusBar;
  QPointer<QProgressBar> progressBar;
  uint8_t usePrepared = 0;
  // An automated find waits for the completion of the run it cancelled.
  uint8_t startWhenEnded = 0;
  Token shownToken{};  // a smart folder, or one of the special tokens 23846 to 23848
  uint32_t hitEvents = 0, countEvents = 0;
};

// ---- the registry --------------------------------------------------------------------------------

// The engine's start (the find contexts, the 8-bit upper-case table, the
// pacing of the notices), then the window registry with its id counter at
// 3354. Once at start-up; later calls change nothing. 0.
statusCode findWndRegisterClass();
// Stores a record: one of id 0 gets the next id and is added; one with an id
// replaces the stored record of that id (added when absent). A missing
// cancel event is made first. The window id.
uint32_t findWndStore(std::unique_ptr<findWindowRec> rec);
// Locks the window's record (findAnyWindow: the lowest id registered):
// 0 and the record, the lock held; 22002 and null, nothing held.
statusCode findWndLock(uint32_t windowId, findWindowRec** out);
// Releases a lock taken by findWndLock: 0; -1 for a null record (a failed
// lock has released everything already).
statusCode findWndUnlock(findWindowRec* rec);
// The window whose findId is the given one (findAnyWindow: the find id of
// the token, a found-item token's id2): as findWndLock; -1 when the find id
// is -1 either way; 22002 when no window carries it.
statusCode findWndLockByFindId(const Token& t, uint32_t findId, findWindowRec** out);
// Takes the record out of the registry and frees it (findAnyWindow: the
// first): 0, or the lock status.
statusCode findWndRemove(uint32_t windowId);
// The ids of the registered windows, ascending.
std::vector<uint32_t> findWndIds();

// Holds a window's record for a scope: locked by id, released on every path.
class findWndLocked {
 public:
  explicit findWndLocked(uint32_t windowId) { status_ = findWndLock(windowId, &rec_); }
  ~findWndLocked() {
    if (rec_) findWndUnlock(rec_);
  }
  findWndLocked(const findWndLocked&) = delete;
  findWndLocked& operator=(const findWndLocked&) = delete;
  findWindowRec* operator->() const { return rec_; }
  findWindowRec* get() const { return rec_; }
  explicit operator bool() const { return rec_ != nullptr; }
  statusCode status() const { return status_; }

 private:
  findWindowRec* rec_ = nullptr;
  statusCode status_ = -1;
};

// ---- accessors ------------------------------------------------------------------------------------

// findId of the window, -1 when it does not exist.
int64_t findWndFindId(uint32_t windowId);
// criteriaShown, 0 when the window does not exist.
uint8_t findWndCriteriaShown(uint32_t windowId);
// The found items of the window's find when none of its finds runs (0
// without a context); -1 when the window does not exist or its find runs.
int64_t findWndFoundCount(uint32_t windowId);

// ---- the last-window cache ----------------------------------------------------------------------

struct findWndCache {
  uint32_t windowId = 0;
  QPointer<QWidget> window;
  int64_t resultsListId = -1;
  QPointer<findStatusBar> statusBar;
  QPointer<QProgressBar> progressBar;
  std::atomic<uint8_t>* cancelEvent = nullptr;
};
// Refills the cache for the id unless it is the cached one and force is
// not set. An id without a record leaves the id, list id -1 and no handles.
void findWndCacheRefresh(uint32_t windowId, bool force);
const findWndCache& findWndCached();
// Through the cache: the results list's id (-1 for none) and the window.
int64_t findWndListViewId(uint32_t windowId);
QPointer<QWidget> findWndHwnd(uint32_t windowId);

// ---- criteria ------------------------------------------------------------------------------------------

struct findCriterion;  // search/queryEngine.h
// A copy of a row with texts of its own and its reference picture held once
// more; a walk's folder set and prepared texts are not copied.
void findCopyCriterion(const findCriterion& from, findCriterion* to);
// Copies of every row into *to (made anew).
void findCriteriaCopy(const DA& from, DA* to);
// Frees the rows' texts, folder sets and reference pictures, then the list.
void findCriteriaFree(DA* rows);
struct findQuery;  // search/queryEngine.h
// Appends a copy of the row to the query's rows (a list made first when
// there is none: room for the row count or 3, own lock). A row without an
// 8-bit text gets the one of its first value (queryFillText8: at most 30
// bytes, upper-cased); a text it brings stays. The row count is the
// caller's. 0, or -1 (logged) when the list cannot be made or grown.
statusCode findAddCriterion(findQuery* q, const findCriterion& c);

// Forgets every record and the cache and sets the id counter back (tests).
void findWndResetForTests();
