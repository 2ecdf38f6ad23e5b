// UI services: the one way in which code below the user interface (workers,
// the file layer, the generator) asks the user something. The program's
// window side installs its table at start-up; its calls run on the UI thread
// while the asking thread waits for the answer, and no lock is held across
// such a call. Until a table is installed (the generator, tests, tools) the
// headless defaults answer without asking.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/token.h"
#include "core/upcalls.h"  // appEventRetryQuestion

struct DA;
struct strBlock;
struct ScanSettings;

enum : uint32_t { uiKeyAlt = 1, uiKeyShift = 2 };

// The retry question of the file layer (appEventRetryQuestion): the payload the
// window side receives. The asking thread keeps ownership of the record and
// of the path while it waits.
struct sysErrQuery {
  uint32_t sysError;      // the Windows error number of the failure
  uint32_t verbId;        // string id of the operation's verb
  const strBlock* path;   // the path it failed on
};

// Verbs of the retry question (string ids).
enum : uint32_t {
  verbCopying = 8624,
  verbMoving = 8625,
  verbCreating = 9218,
  verbModifying = 9304,
  verbImporting = 9317,
};

// Answers of the retry question and the message boxes: the button pressed
// (the Windows numbers, which callers compare and pass on).
enum : uint16_t {
  uiAnswerOk = 1,  // OK, Yes, or the action a dialog names ("Delete")
  uiAnswerCancel = 2,
  uiAnswerAbort = 3,
  uiAnswerRetry = 4,
  uiAnswerIgnore = 5,
  uiAnswerYes = 6,
  uiAnswerNo = 7,
  uiAnswerTryAgain = 10,
  uiAnswerContinue = 11,
};

// The style of a message box, combined from the Windows style bits: the
// buttons in the low four bits, the icon in bits 4-7 (its sound too), the
// default button in bits 8-9, the modality in bits 12-13.
enum : uint32_t {
  uiBoxOk = 0x00,
  uiBoxOkCancel = 0x01,
  uiBoxAbortRetryIgnore = 0x02,
  uiBoxYesNoCancel = 0x03,
  uiBoxYesNo = 0x04,
  uiBoxRetryCancel = 0x05,
  uiBoxCancelTryContinue = 0x06,
  uiBoxButtonsMask = 0x0F,
  uiBoxError = 0x10,
  uiBoxQuestion = 0x20,
  uiBoxWarning = 0x30,
  uiBoxInformation = 0x40,
  uiBoxIconMask = 0xF0,
  uiBoxDefault2 = 0x100,
  uiBoxDefault3 = 0x200,
  uiBoxSystemModal = 0x1000,
  uiBoxTaskModal = 0x2000,
};

// Answers of the existing-catalog dialog.
enum : int32_t { uiCatalogCreateNew = 0, uiCatalogUpdate = 22201 };

// Sounds of the beep.
enum : uint32_t { uiSoundInformation = 1 };

// The exchange of the Removable Media dialog (dialog 142): which catalog's
// medium is asked for, and what the user did.
struct uiMediaRequest {
  uint32_t catId;
  uint16_t dialogMode;      // 16464 "Skip All", 16463 "Ignore All", else neither
  int32_t resultKind;       // -1 the volume appeared, 0 a drive chosen, -2 a folder chosen
  uint32_t drive;           // the chosen drive, as its position in the drive list
  strBlock* path;           // receives the chosen folder (a new string)
  uint8_t remember;         // " Remember this selection"
  uint8_t offlineOverride;  // offline mode for this catalog, as the dialog left it
};

// Messages, questions and dialogs by number.
enum : uint32_t {
  uiMsgFolderHoldsStrays = 22020,  // string 8239: a catalog folder holds foreign files
  uiAskDeleteCatFolder = 24003,    // string 8238: delete a catalog folder with its contents?
  uiAskMultiItemEdits = 24006,     // string 8853: apply the edits to every selected item? Yes/No/Cancel
  uiAskDeleteCollectionGroup = 24009,  // string 8947: delete a collection group with its contents?
  uiDlgConfirmDeletion = 199,      // "Confirm Deletion" (uiDeletionRequest): uiAnswerOk for Delete
  uiDlgFileExists = 177,           // "File Exists" (uiFileExistsRequest): the choice codes of fileExists*
};

// What "File Exists" shows: the existing file (the upper half) and the new
// one (the lower half, left out without a new path), and which buttons it
// offers. The asking thread keeps the paths while it waits; the choice comes
// back as the dialog's answer and in choice.
struct uiFileExistsRequest {
  const strBlock* newPath;       // null or empty: no new file to show
  const strBlock* existingPath;  // the file in the way
  uint16_t choice;               // out: fileExists* (system/fileExistsChoice.h)
  uint8_t offerApplyToAll;       // " Apply to All"
  uint8_t offerAppend;           // "Append" in the place of "Skip"
  uint8_t allowReplace;          // "Replace" enabled
};

// What "Confirm Deletion" asks about: files inside catalogs (items) or
// whole catalogs, whether those files also go from their volume (physical),
// a list of found files rather than one selection, whether the
// Always-confirm box is hidden, and the first object (kind 0: none).
struct uiDeletionRequest {
  uint8_t items;
  uint8_t physical;
  uint8_t list;
  uint8_t hideAlways;
  Token token;
};

// File kinds of the file chooser.
enum : uint32_t {
  uiFileKindXml = 2,  // "XML (*.xml)", default extension "xml"
  uiFileKindKmz = 4,  // "KMZ (*.kmz)", default extension "kmz"
  uiFileKindKeywords = 14,  // "XML (*.xml)" then "Text (*.txt)", default extension "xml"
};

// The options row of the KMZ export's save chooser (dialog 170): the edge of
// the larger pictures (combo 1246: 0 none, 160, 320, 640), the metadata
// table (box 1263) and the time stamps (box 1264).
struct uiKmzOptions {
  uint32_t photoSize;
  bool metadata;
  bool time;
};

// A worker started with a progress window: the window's id and the
// launcher's argument.
using uiProgressWorker = void (*)(uint32_t window, void* arg);

// Controls of a progress window.
enum : uint32_t {
  uiPrgTextLine = 49261,  // the main text line
  uiPrgStatusLine = 49265,  // the second status text
  uiPrgCancel = 2,        // the Cancel button
  uiPrgPause = 1332,      // the pause button
};
// What the scan options dialog is opened for, and the catalog it is about
// (0xFFFFFFFF: none); startWithStored starts it on the catalog's stored
// settings.
enum uiScanOptionsKind : uint32_t {
  uiScanNewCatalog = 0,
  uiScanUpdate = 1,
  uiScanStoredSettings = 2,
  uiScanTestFile = 3,
};
struct uiScanOptionsRequest {
  uint32_t kind = uiScanNewCatalog;
  uint32_t catId = 0xFFFFFFFFu;
  bool startWithStored = false;
};

struct uiServices {
  // Asks whether to cancel, try again or continue after a failed file
  // operation. Headless default: continue, without asking.
  uint16_t (*retryQuestion)(const sysErrQuery& query);
  // The file chooser: a path chosen to open (save false) or to save, of the
  // file kind, starting at the initial path (may be empty), into *out (a new
  // string); false when the user cancels. Headless default: cancel.
  bool (*chooseFile)(strBlock* out, const strBlock& initial, bool save, uint32_t kind);
  // Shows the wait cursor (on) or the arrow again. Headless default: nothing.
  void (*waitCursor)(bool on);
  // The folder chooser (dspChooseFolder): a folder chosen into *out (a new
  // string), starting at start, with the prompt of the string id; false when
  // the user cancels. Headless default: cancel.
  bool (*chooseFolder)(strBlock* out, uint32_t promptId, const strBlock& start);
  // A message box (dspMsgBox) with the text, the buttons and icon (uiBox*)
  // and the caption (the program's name when empty): the button pressed.
  // Headless default: the answer that does nothing (No, or Cancel).
  uint16_t (*messageBox)(const strBlock& text, uint32_t style, const strBlock& caption);
  // The error message of a status code (dspErrCouldNotSaveMsg; 22011: the
  // catalog file could not be saved). Headless default: nothing.
  void (*showError)(uint32_t messageId);
  // A sound (uiSound*). Headless default: nothing.
  void (*beep)(uint32_t kind);
  // The Removable Media dialog (dspAskForMedia): 0 with the record filled;
  // stCancelled cancelled or skipped, stSkipAll "Skip All" or "Ignore All", -1 when it
  // cannot be shown. Headless default: 22036.
  statusCode (*askForMedia)(uiMediaRequest* r);
  // dspSysErrMsg: shows the system error (a Windows error number) of an
  // operation (its verb's string id) on the path. Headless default: nothing.
  void (*showSysError)(uint32_t sysError, uint32_t verbId, const strBlock& path);
  // dspAskMsg: puts the question of the number; uiAnswerOk or uiAnswerCancel,
  // for uiAskMultiItemEdits uiAnswerYes, uiAnswerNo or uiAnswerCancel.
  // Headless default: cancel (for uiAskMultiItemEdits: No, its default button).
  uint16_t (*ask)(uint32_t questionId);
  // Runs the dialog of the number with its request (uiFileExistsRequest for
  // 177, uiDeletionRequest for 199; its procedure keeps its own options):
  // the button pressed. Headless default: cancel.
  uint16_t (*dialog)(uint32_t dialogId, void* request);
  // The token choice dialog (dspSelectCatalogs, dialog 184): the offered
  // tokens (a DA of Token) of the kind in a tree with those of *chosen
  // checked, under the caption and the prompt (string ids). OK: 0 with
  // *chosen holding the checked tokens in order (the caller's list freed and
  // replaced); Cancel: -1 and *chosen unchanged. Headless default: Cancel.
  statusCode (*selectTokens)(uint32_t kind, const DA* offered, DA* chosen, uint32_t captionId, uint32_t promptId);
  // The splash window's counter of catalogs read (dspSplashCount).
  // Headless default: nothing.
  void (*splashCount)(uint32_t catalogs);

  // Progress windows of workers, by the id their launcher gave them (0: none;
  // every call with 0 does nothing). The range of the bar; the position and
  // the count shown, each answering stCancelled when the user cancelled (a
  // paused window holds the caller until it goes on); a text line from the
  // string table; a control enabled or disabled. Headless default: nothing,
  // and never cancelled.
  void (*progressRange)(uint32_t window, uint64_t total);
  int32_t (*progressPos)(uint32_t window, uint64_t position);
  int32_t (*progressCount)(uint32_t window, uint64_t count);
  void (*progressTextId)(uint32_t window, uint32_t stringId, uint32_t control);
  void (*progressEnable)(uint32_t window, uint32_t control, bool enable);
  // The scan options dialog (dialog 146) for the request: 0 with the
  // settings the user chose in *settings, or the dialog's status when
  // cancelled. A worker's call waits while the dialog runs on the
  // user-interface thread. Headless default: the preselected OK, the
  // settings unchanged.
  statusCode (*scanOptions)(ScanSettings* settings, const uiScanOptionsRequest& request);
  // The modifier keys held now (uiKeyAlt, uiKeyShift). Headless default: none.
  uint32_t (*modifierKeys)();
  // The existing-catalog dialog (dialog 142 in its "Catalog for Media
  // exists..." form) for the catalog a new scan's volume already has:
  // uiCatalogUpdate, uiCatalogCreateNew or -1 (Cancel); its "Show Catalog"
  // posts appEventShowToken and keeps the dialog open. Headless default:
  // uiCatalogCreateNew.
  int32_t (*catalogExists)(uint32_t catId);
  // The caption of a worker's progress window (0: none). Headless default:
  // nothing.
  void (*progressTitle)(uint32_t window, const strBlock& title);
  // The save chooser of the KMZ kind with the export's options row, which
  // starts as *options shows: the chosen path into *out (a new string) and
  // the options as the user left them; false when the user cancels (the
  // options untouched). Headless default: the answer scripted with
  // uiScriptKmzChoice, once; else cancel.
  bool (*chooseKmzFile)(strBlock* out, uiKmzOptions* options);
  // Opens a progress window with the title and its label and count label
  // (string ids) and starts the worker on a new thread with the window's id:
  // 0 once it runs. Headless default: the worker runs on a thread of its own
  // without a window (id 0), and the call returns when it has ended.
  statusCode (*runWithProgress)(uiProgressWorker worker, void* arg, uint32_t titleId, uint32_t labelId,
                                uint32_t countLabelId);
  // A text into a control of a worker's progress window (uiPrgTextLine), and
  // the end of its run (the window closes). Headless default: nothing.
  void (*progressText)(uint32_t window, const strBlock& text, uint32_t control);
  void (*progressEnd)(uint32_t window);
  // Waits until done(context) is true or boundMs milliseconds passed: true
  // when done came true. On the user-interface thread the events that
  // workers post and send to it keep being delivered meanwhile, so that a
  // worker blocked in a send can reach its end. Headless default: a plain
  // wait, testing done every few milliseconds.
  bool (*waitDelivering)(bool (*done)(void* context), void* context, uint32_t boundMs);
  // The picture the clipboard holds, losslessly encoded (PNG) into *out (a
  // new byte array, element size 1): 0; 22003 when it holds no picture (text,
  // files, nothing). Headless default: 22003.
  statusCode (*clipboardPicture)(DA* out);
  // A picture (encoded bytes: JPEG, PNG ...) shown in the preview area of a
  // worker's progress window, the area added at the first. Headless
  // default: nothing.
  void (*progressPreview)(uint32_t window, const void* bytes, uint64_t length);
  // Runs fn(context) on the user-interface thread without waiting for it: at
  // once when called there, else queued behind the events waiting there.
  // Headless default: at once, on the calling thread.
  void (*runOnUiThread)(void (*fn)(void* context), void* context);
  // runWithProgress with the Pause button and the wide status line beside
  // the count label in the window. Headless default: as runWithProgress's.
  statusCode (*runWithPauseProgress)(uiProgressWorker worker, void* arg, uint32_t titleId, uint32_t labelId,
                                     uint32_t countLabelId);

  static constexpr auto members() {
    return std::tuple{&uiServices::retryQuestion,  &uiServices::chooseFile,    &uiServices::waitCursor,
                      &uiServices::chooseFolder,   &uiServices::messageBox,    &uiServices::showError,
                      &uiServices::beep,           &uiServices::askForMedia,   &uiServices::showSysError,
                      &uiServices::ask,            &uiServices::dialog,        &uiServices::selectTokens,
                      &uiServices::splashCount,
                      &uiServices::progressRange,  &uiServices::progressPos,   &uiServices::progressCount,
                      &uiServices::progressTextId, &uiServices::progressEnable, &uiServices::scanOptions,
                      &uiServices::modifierKeys,   &uiServices::catalogExists, &uiServices::progressTitle,
                      &uiServices::chooseKmzFile,  &uiServices::runWithProgress, &uiServices::progressText,
                      &uiServices::progressEnd,    &uiServices::waitDelivering, &uiServices::clipboardPicture,
                      &uiServices::progressPreview, &uiServices::runOnUiThread, &uiServices::runWithPauseProgress};
  }
};

const uiServices& uiUp();
// Registers a table; null entries keep their defaults, nullptr restores all.
void setUiServices(const uiServices* t);
// Registers the non-null entries over the table in use (a module that fills
// a few entries keeps the others' registrations).
void mergeUiServices(const uiServices& t);

// The answer the headless KMZ chooser gives next (a copy of the path; an
// unallocated path clears it).
void uiScriptKmzChoice(const strBlock& path, const uiKmzOptions& options);

// The dialog entry with its typed requests: "File Exists" answers the
// choice (also stored in the request), "Confirm Deletion" uiAnswerOk for
// Delete.
uint16_t uiAskFileExists(uiFileExistsRequest& request);
uint16_t uiConfirmDeletion(uiDeletionRequest& request);

// Asks the retry question (appEventRetryQuestion).
uint16_t uiAskRetry(uint32_t sysError, uint32_t verbId, const strBlock& path);

// The message boxes of a status code of the catalog tasks, which workers
// show through the UI services.
struct Token;
struct uiMessages {
  // The could-not-save message of the code (22013: for a catalog token) with
  // the failing status. Headless default: nothing shown.
  void (*couldNotSave)(uint32_t code, statusCode status, const Token* t);
  // No program of the desktop opened or showed the path (reveal: in the file
  // manager): the user is told, with the path, and may copy it. UI thread.
  // Headless default: nothing shown.
  void (*openFailed)(const strBlock& path, bool reveal);

  static constexpr auto members() { return std::tuple{&uiMessages::couldNotSave, &uiMessages::openFailed}; }
};
const uiMessages& uiMessagesUp();
void setUiMessages(const uiMessages* t);

// The progress window of a running task (a scan): its count and folder
// texts, the bar with its cancel and pause, the statistics field (49265).
// The worker calls them with the window's record id. Headless default:
// nothing shown, never cancelled, no statistics area.
struct uiProgress {
  // The count text: the items so far.
  void (*countText)(uint32_t progressId, uint64_t count);
  // The folder text (field 49261): 0, or stCancelled when the user cancelled.
  statusCode (*folderText)(uint32_t progressId, const strBlock& text);
  // The bar's position (bytes so far); waits while the task is paused: 0,
  // or stCancelled when the user cancelled.
  statusCode (*barPosition)(uint32_t progressId, uint64_t position);
  // The statistics field's text, and the window's width in pixels when it
  // has a statistics area (0 without).
  void (*statsText)(uint32_t progressId, const strBlock& text);
  int32_t (*statsWidth)(uint32_t progressId);
  // The window's life: made with the title's string id and an end callback
  // that runs once with the value when the run ends (0: no window made);
  // its manual-reset cancel event, which "Stop" sets (an eventfd, 0 when
  // the window is unknown); the end of the run (the callback runs, the
  // window stays); the window destroyed (ending the run first when it still
  // goes, and closing the cancel event). Headless: the windows are kept in
  // a table; the folder text and the bar answer stCancelled once the cancel event
  // is set.
  uint32_t (*create)(uint32_t titleId, void (*ended)(uint32_t value), uint32_t value);
  uint64_t (*cancelEvent)(uint32_t progressId);
  void (*end)(uint32_t progressId);
  void (*destroy)(uint32_t progressId);
  // "Stop" from another thread: sets the cancel event while the window
  // exists, so that it never reaches a closed (or reused) descriptor.
  void (*cancel)(uint32_t progressId);

  static constexpr auto members() {
    return std::tuple{&uiProgress::countText,   &uiProgress::folderText, &uiProgress::barPosition,
                      &uiProgress::statsText,   &uiProgress::statsWidth, &uiProgress::create,
                      &uiProgress::cancelEvent, &uiProgress::end,        &uiProgress::destroy,
                      &uiProgress::cancel};
  }
};
const uiProgress& uiProgressUp();
void setUiProgress(const uiProgress* t);
// Headless progress windows that exist now (for tests and the shutdown report).
uint32_t uiProgressWindows();
