// The write-back: metadata edited in the program written into the user's
// original media files, then the catalog's copy of the item brought in line
// with the file. Main program only (Fennick does not link it); no widgets.
//
// Every operation is a per-file worker on one Token and a list operation that
// runs it over a token list (a DA of 18-byte tokens), counts what it could
// not do, writes a report line and shows the "not all files" message (22055)
// through the UI services. The workers run on the calling thread and block
// it for each generator request or exiftool run; they use the calling
// thread's generator instance.
//
// The three flags, one byte each: sidecar (the generator writes an XMP
// sidecar beside the file instead of the file), keepDates (the file's
// modification time is captured before and set back after the write) and
// notify (a successful catalog update announces the token, app event 32771,
// and the list operation refreshes the inspector). wbByOption (255) lets the
// settings decide: sidecar is the opposite of "Save IPTC/XMP in files"
// (option 434), keepDates is option 477; notify has no setting.
//
// What the sequence refuses before it touches anything: a token without a
// path on this computer (stFileNotFound), a file that cannot be written or
// has no write bit (also when running as root), and a path that names a
// symbolic link, which exiftool would replace by a copy and whose times
// belong to its target (stAccessDenied). The file and the catalog then stay
// as they were.
//
// The upward calls: the inspector through wbUp() (refresh, row look-up,
// scroll; nothing until the inspector registers), the cursors and the
// clipboard's picture through uiUp(), the message box through
// uiMessagesUp(), app event 32771 through shellUp().
#pragma once
#include <cstdint>
#include <functional>
#include <tuple>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "resources/commandIds.h"

// ---- flags ---------------------------------------------------------------------------

constexpr uint8_t wbByOption = 255;

struct wbFlags {
  uint8_t sidecar;
  uint8_t keepDates;
  uint8_t notify;
};
// The flags with a wbByOption sidecar or keepDates replaced by the setting's
// value; every flag as 0 or 1 (notify 255 counts as clear).
wbFlags wbResolveFlags(uint8_t sidecar, uint8_t keepDates, uint8_t notify);

// ---- capability tests ------------------------------------------------------------------

// The image kinds that take a whole IPTC/XMP record, every camera RAW kind,
// every video kind but 'BRAW', and '.PDF'. Kind 0 and the all-ones kind go
// only through the video and PDF tests.
bool amKindTakesXmpRecord(uint32_t kind);
// The kinds the rotate commands accept: the image kinds of
// amKindTakesXmpRecord, every camera RAW kind, '.M4V', '.MOV' and '.MP4'.
bool amKindCanRotate(uint32_t kind);
// Whether the kind can carry XMP (the vocabularies' test through wbUp()).
bool wbKindHasXmp(uint32_t kind);

// ---- the inspector and the vocabularies above ------------------------------------------

struct wbHooks {
  // ispRefresh: saves pending inspector edits and shows the current
  // selection again (the write-back passes 1, 0 and no window). Default:
  // nothing.
  void (*ispRefresh)(int32_t a, int32_t b, void* window);
  // ispFindField: 0 and the inspector's row of the key when it shows one;
  // 22002 otherwise. Default: 22002.
  statusCode (*ispFindField)(uint32_t key, uint32_t* row);
  // ispScrollTo: scrolls the inspector so that the vertical position shows.
  // Default: nothing.
  void (*ispScrollTo)(int32_t position, bool flag);
  // xppKindHasXmp: whether a four-character kind can carry XMP. Default:
  // ftCanHaveXmp of the file-type table.
  bool (*kindHasXmp)(uint32_t kind);

  static constexpr auto members() {
    return std::tuple{&wbHooks::ispRefresh, &wbHooks::ispFindField, &wbHooks::ispScrollTo, &wbHooks::kindHasXmp};
  }
};
const wbHooks& wbUp();
// Registers a table; null members keep their defaults, nullptr restores all.
void setWbHooks(const wbHooks* t);
// Registers the non-null members over the table in use, keeping what other
// modules registered (the inspector's members beside the vocabularies').
void mergeWbHooks(const wbHooks& t);

// ---- the per-file write sequence ---------------------------------------------------------

// One worker's part in the sequence: its log lines, the request it sends and
// the catalog update that follows a successful write.
struct wbFileWrite {
  // The worker's path-problem line (level 1), with the path, its type code,
  // the status and logValue; the request-failed line likewise, with the
  // file's size after the failed request (-1 when it cannot be opened)
  // unless logValue says otherwise.
  const char* pathProblem = nullptr;
  const char* requestFailed = nullptr;
  // A field id or a record length for the logs; -1: the file's size.
  int64_t logValue = -1;
  // Sends the request for the path with the sidecar flag (0 or 1) and waits
  // at most limitMs (the request's own limit, grown with the file's size):
  // the request's status.
  std::function<statusCode(const strBlock& path, uint8_t sidecar, uint32_t limitMs)> request;
  // The request's designed wait (smdXmpWaitMs, smdXmpRecordWaitMs).
  uint32_t designedWaitMs = 22000;
  // Brings the catalog's copy in line after the write: its status is the
  // worker's. Absent: 0.
  std::function<statusCode(const Token& t)> update;
  // The keyword, people and annotation workers: the catalog re-reads the
  // file's facts after the update instead of before, and the notice goes
  // out with 0 and scrolls the inspector to the row of scrollKey when it
  // shows one (0: not scrolled).
  bool listEdit = false;
  uint32_t scrollKey = 0;
};

// The token's file or folder on this computer (a new string, empty when it
// has none here; the medium may be asked for).
strBlock wbFilePath(const Token& t);

// Whether the path names a symbolic link (whose times belong to its target,
// and which exiftool and the XMP writer would replace by a file).
bool wbNamesLink(const strBlock& path);

// The wait of a write into the file: never below the designed wait, longer
// for large files, as long as exiftool gets for its writes.
uint32_t wbWriteWaitMs(const strBlock& path, uint32_t designedMs);

// Runs the sequence for one token: the path, the write test, the times
// captured, the request, the times set back, the catalog's re-read of the
// file and the worker's update, the notice. 0 or the first failure:
// stFileNotFound without a path, stAccessDenied for a file that cannot be
// written (or a link), the request's status (the catalog untouched, and the
// new file a generator stopped in the write left beside the file removed),
// the update's status.
statusCode wbWriteFile(const Token& t, const wbFileWrite& w, uint8_t sidecar, uint8_t keepDates, uint8_t notify);

// ---- the list loop -------------------------------------------------------------------------

// The list operations that count and report, with their tests and report
// lines (one row each).
enum class wbOp : uint8_t {
  setFileDate,
  setDateXmp,
  setDateXmpMc,
  setXmp,
  editXmpPeople,
  setXmpXml,
  wrBkXmpXml,
  repair,
  // Operations that count nothing and report nothing (ratings, keywords,
  // annotations): the loop only runs the worker over the valid tokens that
  // pass the test.
  silentXmp,
};
enum class wbTest : uint8_t { none, hasXmp, xmpRecord, jpeg };
struct wbOpRow {
  wbOp op;
  wbTest test;
  const char* report;  // null: no report
  bool countsMissing;  // the report carries the missing (or empty) count
  uint8_t extras;      // further values after the counts (field or command ids)
  // A worker's stInvalid counts as missing only: no failure, and the box
  // shows only when some token failed.
  bool missingIsNoFailure = false;
};
const wbOpRow& wbOpOf(wbOp op);
// Whether the kind passes the test.
bool wbPasses(wbTest test, uint32_t kind);

struct wbCounts {
  uint32_t total = 0;
  uint32_t done = 0;
  uint32_t incapable = 0;
  uint32_t missing = 0;  // missing source date, or an empty record
  statusCode last = 0;   // the last non-zero status a worker returned
};

// The token at the index of a token list: an all-zero token (invalid) when
// the list's element size is not 18 or the index is not below its count.
Token wbTokenAt(const DA* list, uint64_t index);

// The list loop: -1 for a null list, one without data, or a count of 0 or
// all ones. Otherwise each token in turn: an invalid kind is passed over, a
// read-only token and one whose kind fails the operation's test are
// incapable, every other goes to the worker (which may count missing
// itself); a result of 0 counts as done. When done differs from the total
// the operation's report line (level 1) goes to the events log, with
// extra1 and extra2 as its further values, and the 22055 box shows with the
// last failure. With refresh and a result of 0 the inspector is refreshed.
// The result: the last non-zero status, else 0.
//
// Run by a worker behind a progress window (run given), the loop tells the
// run after each token how many it has gone through; a false answer ends
// the list there, after a whole file, and the counts and the report then
// cover the tokens gone through. The inspector is left to the run's owner,
// who refreshes it on the user-interface thread.
struct wbListRun {
  bool (*step)(void* context, uint64_t goneThrough) = nullptr;
  void* context = nullptr;
};
statusCode wbListLoop(wbOp op, const DA* list, const std::function<statusCode(const Token&, wbCounts&)>& worker,
                      bool refresh, wbCounts* counts = nullptr, uint32_t extra1 = 0, uint32_t extra2 = 0,
                      const wbListRun* run = nullptr);

// ---- pictures: rotation, thumbnails, metadata read again --------------------------------

// The rotation commands are amRotate* of resources/commandIds.h.
// The EXIF orientation (1 to 8) of the picture after the command is applied
// to it as it is shown at the current orientation (outside 1 to 8:
// upright); 0 for an unknown command.
int16_t amNewOrientation(int16_t current, uint32_t command);

// Fits the JPEG image into a slot of slotSize bytes: scaled to a longer side
// one pixel shorter (and by larger steps while far above the slot) and
// encoded with a falling quality from 45 down to 18, until it fits. The
// side never goes below 2: the fit then stops and the image is dropped.
// True with *image replaced by the fitting JPEG (the old one freed); false
// with *image freed when no fitting JPEG could be made. An image that fits
// already is kept.
bool amFitPreview(DA* image, uint64_t slotSize, int32_t side);

// Turns or flips the original files of the list by their EXIF orientation
// (a rotation for '.MP4' and '.MOV'), then renews each item's stored preview
// in its slot and the picture size in its media info. 0 when every step
// succeeded, else the last failure.
statusCode amRotateImages(const DA* list, uint32_t command);
// Puts the JPEG image in the place of the item's stored preview (fitted
// into its slot); takes the image and frees it. 0 also when there is
// nothing to replace; -1 when the generator would not handle the kind; the
// write's status.
statusCode amReplaceThumbnail(const Token& t, DA* image);
// amReplaceThumbnail with the clipboard's picture as JPEG 50: 22003 when the
// clipboard holds no picture.
statusCode amPasteThumbnail(const Token& t);
// Reads preview and metadata of the list's items again from their files
// through one generator instance for the run and replaces what the catalog
// holds; with turnByExif the new preview is turned by the file's
// orientation. -1 when the generator program cannot be found, else the last
// failure, 0 when none.
statusCode amUpdateItemMetadata(const DA* list, bool turnByExif);

// ---- file dates ----------------------------------------------------------------------------

// The item's date fields a file date is set from and into.
enum : uint32_t { amFieldCreated = 116, amFieldModified = 118 };
// The file-date commands are amFileDate* of resources/commandIds.h.
// The source field of a file-date command (116, 118, 3106, 3105, 2117); 0
// for any other command.
uint32_t amFileDateSource(uint32_t command);

// Sets the modification time of the item's file or folder to the source
// date of the command (local time, turned into UTC by the zone rule of that
// date), then the item's target date in the catalog to the same time, which
// goes into *newDate when asked. 0; -1 for a target other than 116 and 118;
// 50 (not supported) for target 116: this system cannot set a creation
// time, nothing is changed; 22003 for an unknown command or a source
// without a date; stFileNotFound without a path or file here;
// stAccessDenied for a link or a file without a write bit; the open's
// status; when setting the time fails, the retry question (Try Again: set by
// path, its status; Cancel: stRetryCancelled; otherwise the system's error
// number). The catalog changes only after the file did.
statusCode amSetFileDateItem(const Token& t, uint32_t targetField, uint32_t command, rwTime* newDate = nullptr);
// amSetFileDateItem over the list (read-only tokens incapable, 22003 counted
// as a missing source date), with the report line and the 22055 box when not
// all were done, and a beep when all were and "play sounds" is on. -1 for an
// empty list; else the last non-zero status, 0 when none.
statusCode amSetFileDate(const DA* list, uint32_t targetField, uint32_t command);
// For tests: the next time setting through a handle fails with the system
// error instead of setting (0: none).
void amSetFileTimeFaultForTests(uint32_t sysError);

// ---- metadata repair -----------------------------------------------------------------------

// Repairs the metadata of the list's JPEG files through exiftool
// (xftRepairFile): read-only tokens and other kinds are incapable. With
// "keep modification date" (option 477) the times are set back after the
// run and exiftool's copy of the old file stays. -1 for an empty list; else
// the last non-zero status, 0 when none. The catalog is not changed.
statusCode amRfM(const DA* list);

// ---- XMP: ratings and the IPTC recording date ------------------------------------------
//
// The workers below write through the sequence of wbWriteFile and then set
// the catalog's value (a catalog item's record, a found item's catalog
// item; -1 for catalog folders and catalogs). Flags as wbWriteFile's (255:
// the settings). A text given with the temporary mark is freed once by the
// operation it was given to; the list operations hand every file the same
// text.

// The date as the generator takes it, "01.07.2020 12:00" (the date's own
// wall time, no zone); an empty text for 0 and the all-ones value.
strBlock amXmpDateText(rwTime date);

// The rating into the file's XMP and the item's record.
statusCode amSetRatingXMP(const Token& t, int16_t rating, uint8_t sidecar, uint8_t keepDates, uint8_t notify);
// The recording date (property 68) into the file and the item's record
// (no date: removed, the record's date 0).
statusCode amSetDateXMPitem(const Token& t, rwTime date, uint8_t sidecar, uint8_t keepDates, uint8_t notify);
// The rating into every capable file of the list (not read-only, a kind
// that carries XMP), nothing counted or reported: the last failure, else 0
// and, with notify, the inspector refreshed. -1 for an empty list.
statusCode amSetRatingXMPtokens(const DA* list, int16_t rating, uint8_t sidecar, uint8_t keepDates, uint8_t notify,
                                const wbListRun* run = nullptr);
// The date over the list with its report line and box: the last failure,
// else 0.
statusCode amSetDateXMP(const DA* list, rwTime date, uint8_t sidecar, uint8_t keepDates);

// The sources of amSetDateXMPmc: amDateFrom* of resources/commandIds.h.
// The token's date of the command: the EXIF recording date, else the EXIF
// modification date, else the EXIF creation date (40956); the item's
// creation (40957) or modification date (40958). All ones when none.
rwTime amDateXmpSource(const Token& t, uint32_t command);
// Each token's own source date of the command as its recording date (a
// token without one counts as missing and is left alone), with the report
// line and box; the last failure, else 0 and the inspector refreshed.
statusCode amSetDateXMPmc(const DA* list, uint32_t command, uint8_t sidecar, uint8_t keepDates,
                          const wbListRun* run = nullptr);

// ---- XMP: single values and whole records ------------------------------------------------

// The generator's property id of a catalog IPTC/XMP field (2009 "City": 91
// ...); a field without one goes out as its own number.
int16_t amXmpPropertyOfField(uint32_t field);
// The value text of the field into the file and the item.
statusCode amSetXMPitem(const Token& t, uint32_t field, strBlock text, uint8_t sidecar, uint8_t keepDates,
                        uint8_t notify);
// The same over the list with its report line and box; the inspector
// refreshed on 0 with notify.
statusCode amSetXMP(const DA* list, uint32_t field, strBlock text, uint8_t sidecar, uint8_t keepDates,
                     uint8_t notify);
// A whole IPTC/XMP record ("<IPTC>..." as the catalog's metadata text, the
// tag's case ignored) into the file (property 444, its long wait) and into
// the item through the catalog's reading of the text, announced always. -1
// for a text that is no record, before anything is touched.
statusCode amSetXMPxmlItem(const Token& t, strBlock record, uint8_t sidecar, uint8_t keepDates);
// The record over the list of kinds that take one, with its report line and
// box; the inspector refreshed on 0. -1 for a text that is no record.
statusCode amSetXMPxml(const DA* list, strBlock record, uint8_t sidecar, uint8_t keepDates);
// The item's own stored record (its text of field 2199) into its file;
// 22003 when it has none.
statusCode amWrBkXMPxmlItem(const Token& t, uint8_t sidecar, uint8_t keepDates);
// "Write metadata back to file" over the list, flags by the settings: items
// without a record count as empty, and the box shows only when a file
// failed. The inspector refreshed on 0. The three above and this one take
// a worker's run as wbListLoop does.
statusCode amWrBkXMPxml(const DA* list, const wbListRun* run = nullptr);

// ---- XMP: keyword, people and annotation lists ---------------------------------------------

// Edit modes of the keyword and people lists.
enum : int16_t { amListAdd = 2, amListSet = 3, amListRemove = 4 };
// The generator edits the file's list and answers with the list the file
// now holds, which becomes the catalog's value: the keywords (2139) and the
// hierarchical keywords (2138, emptied when the file holds none; the first
// failing update is the result), the persons (2135), the annotations
// (2137). Then the item's facts are read again, the change announced (app
// event 32771 with 0) and the inspector scrolled to the row of the field
// (the annotations group, 63000).
statusCode amEditXMP(const Token& t, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates);
statusCode amEditXMPpeopleItem(const Token& t, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates);
statusCode amEditXMPannotationsItem(const Token& t, strBlock text, uint8_t sidecar, uint8_t keepDates);
// Over the list, nothing counted or reported: the last failure, else 0 and
// the inspector refreshed.
statusCode amEditXMPtokens(const DA* list, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates);
statusCode amEditXMPannotations(const DA* list, strBlock text, uint8_t sidecar, uint8_t keepDates);
// The people edit over the list with its report line and box; the inspector
// refreshed on 0.
statusCode amEditXMPpeople(const DA* list, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates);
