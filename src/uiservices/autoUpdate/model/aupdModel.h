// The Catalog AutoUpdate window without its widgets: the interval box's
// entries, which schedule controls a selection enables and what they show,
// the schedule the controls write into the selected catalogs, the window's
// placement from its stored rectangle, the two menus (the tools menu 198 and
// the list's context menu 203) as entries with their checks, greys and
// removals, and the commands of both menus.
//
// Everything reads the options and the auto-update list (scan/autoUpdateList.h)
// itself and changes catalogs through the token fields 401 to 407 and 2242.
// The held keys come in as keyHeld* bits (uiservices/keyTracker.h). What the
// commands ask of the window (its rows, its log, the clipboard) goes through
// an aupdWindowPort, so that they run without a window; what they ask of
// other windows goes through aupdServices, whose defaults need no window.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "system/rectangles.h"

// The controls of dialog 189 (their object names are these numbers).
enum : uint32_t {
  aupdCtlEnable = 1387,     // " AutoUpdate these catalogs:"
  aupdCtlAdd = 1325,        // "+"
  aupdCtlRemove = 1326,     // "-"
  aupdCtlTime = 1327,       // the time picker, "HH:mm"
  aupdCtlInterval = 1371,   // the interval box
  aupdCtlWeekdays = 1433,   // " run weekdays"
  aupdCtlWeekends = 1434,   // " run weekends"
  aupdCtlUpdateNow = 1328,  // "Update Selected Now"
  aupdCtlClose = 2,         // "Close"
  aupdCtlNote = 1262,       // "Orvisto needs to be running for AutoUpdates to work!"
  aupdCtlLog = 1330,        // the auto-update log
  aupdCtlTools = 1256,      // the tools button
};

// The smallest window, in pixels.
constexpr int32_t aupdMinWidth = 486;
constexpr int32_t aupdMinHeight = 560;

// The menus and their commands.
enum : uint32_t {
  aupdToolsMenuId = 198,    // "AutoUpdateTools"
  aupdContextMenuId = 203,  // "AutoUpdateCatContext"

  aupdCmdSuppress = 44300,
  aupdCmdSerializeAll = 44301,
  aupdCmdSerializeEvery = 44355,
  aupdCmdPreferStoredAll = 44309,
  aupdCmdSaveList = 44302,
  aupdCmdSaveListAs = 44303,
  aupdCmdLoadList = 44304,
  aupdCmdFlushList = 44305,
  aupdCmdExtensiveLog = 44310,
  aupdCmdShowLog = 44306,
  aupdCmdOpenLog = 44307,
  aupdCmdFlushLog = 44308,

  aupdCmdShowCatalog = 44350,
  aupdCmdProperties = 40009,
  aupdCmdPerfStats = 44354,
  aupdCmdCheckContent = 44356,
  aupdCmdCheckBlobs = 44357,
  aupdCmdEditSettings = 44351,
  aupdCmdPreferStored = 44352,
  aupdCmdSerialize = 44353,
  aupdCmdUpdateNow = 40118,
  aupdCmdRemove = 44358,
};

// Strings of the window.
enum : uint32_t {
  aupdStrSelectPrompt = 8773,  // "Select the catalogs to add to the AutoUpdate list:"
  aupdStrSuppressed = 8998,    // "AutoUpdate was suppressed due to another instance already running."
};

// ---- the interval box --------------------------------------------------------------------

// One entry: its text and the interval code it stands for (-1 for the "-"
// lines between the groups).
struct aupdIntervalEntry {
  std::u16string text;
  int32_t code;
};
// The entries in the order of the box (weekday names in the user's locale).
std::vector<aupdIntervalEntry> aupdIntervalEntries();
// Codes 10 to 16 run on one weekday; the day switches do not apply to them.
bool aupdIsWeekdayCode(int64_t code);

// ---- the schedule controls ----------------------------------------------------------------

// What the schedule controls show for a selection: which are enabled, the
// time of the picker (-1: no time, "--:--"), the interval code to select (-1:
// the box keeps its entry), and whether the day boxes take the two checks.
struct aupdScheduleView {
  bool picker = false;
  bool interval = false;
  bool updateNow = false;
  bool weekdays = false;
  bool weekends = false;
  int32_t minutes = -1;
  int32_t code = -1;
  bool setDays = false;
  bool weekdayChecked = false;
  bool weekendChecked = false;
};
// The controls for the selected catalogs while auto-updating is on or off
// (option 430). Rows whose times differ show no time: the picker's time is
// then written only after the user set one.
aupdScheduleView aupdSelectionView(const std::vector<Token>& selection, bool doAutoUpdate);

// What the schedule controls hold: minutes after midnight (-1: the picker
// shows no time, field 401 is left), the interval code (-1, a "-" line or
// no entry: field 2242 is left) and the two day checks.
struct aupdSchedule {
  int32_t minutes;
  int32_t code;
  bool weekdays;
  bool weekends;
};
// Writes the schedule into the selected catalogs that are not read-only
// (fields 401, 2242, 406, 407): the number of catalogs written.
uint32_t aupdApplySchedule(const std::vector<Token>& selection, const aupdSchedule& s);
// One of the two day boxes always stays checked: the state the other box
// takes after the clicked one changed to clickedChecked.
bool aupdOtherDayBox(bool clickedChecked, bool otherChecked);

// ---- placement -----------------------------------------------------------------------------

// The window's place from the stored rectangle (option 92) on the monitor's
// work area: true with *out the fitted rectangle; false when the window
// keeps the place and size it was made with (an empty rectangle, or one
// with only one side below its minimum). A rectangle with both sides below
// the minimum is enlarged from its top-left corner first.
bool aupdPlacement(const uRect& stored, const uRect& workArea, uRect* out);

// ---- the menus -------------------------------------------------------------------------------

// One entry of a menu as it shows: a separator (command 0) or a command with
// its text, grey and check state.
struct aupdMenuEntry {
  uint32_t command = 0;
  std::u16string text;
  bool grey = false;
  bool checkable = false;  // a switch: shown with its check state
  bool checked = false;
};
// The tools menu with the keys held as its button was pressed.
std::vector<aupdMenuEntry> aupdToolsMenu(uint32_t keys);
// The context menu for the selected rows with the keys held as it is made.
std::vector<aupdMenuEntry> aupdContextMenu(const std::vector<Token>& selection, uint32_t keys);

// ---- the commands ----------------------------------------------------------------------------

// What the commands ask of the window; a command without a window asks a
// port that does nothing.
class aupdWindowPort {
 public:
  virtual ~aupdWindowPort() = default;
  // Every row repainted and the rows sorted again.
  virtual void redrawRows() {}
  // The rows of these tokens repainted.
  virtual void refreshRows(const std::vector<Token>&) {}
  // Rows filled anew from the auto-update list (after emptying them).
  virtual void refillRows() {}
  virtual void removeRows(const std::vector<Token>&) {}
  // Check box 1387 and the enabling follow option 430.
  virtual void followSwitch() {}
  // The log edit emptied.
  virtual void emptyLog() {}
  virtual void setClipboard(const std::u16string&) {}
};

// What the commands ask of the rest of the program. Defaults: the catalog
// is not shown, no info sheet, the BLOB check without a progress window,
// scnUec for the updates.
struct aupdServices {
  // amShowToken(token, flag, history).
  void (*showToken)(const Token& t, int64_t flag, bool history);
  // The catalog's info sheet.
  void (*infoCatalog)(uint32_t catId);
  // The BLOB check of a large catalog with a progress window.
  statusCode (*checkBlobsWithProgress)(uint32_t catId);
  // The updates of the catalogs one after another (scnUec's arguments).
  statusCode (*updateCatalogs)(const DA* tokens, bool onlineOnly, bool unattended, bool noProgress, bool serialized,
                               uint32_t settingsMode, uint8_t* askMedium);
  // amFindSimilar(first selected token, command, the selection or none):
  // the "Find" popup's searches; 1 when a find was handed on. Default: 0.
  uint8_t (*findSimilar)(const Token& t, uint32_t command, const DA* selection);

  static constexpr auto members() {
    return std::tuple{&aupdServices::showToken, &aupdServices::infoCatalog, &aupdServices::checkBlobsWithProgress,
                      &aupdServices::updateCatalogs, &aupdServices::findSimilar};
  }
};
const aupdServices& aupdUp();
void aupdSetServices(const aupdServices* t);

// A tools-menu command: 1 when it is one.
uint8_t aupdToolsCommand(uint32_t command, uint32_t keys, aupdWindowPort& w);
// Whether the context menu offers the "Find" popup for the selection: one
// row, or rows that are all catalogs or all items.
bool aupdOffersFind(const std::vector<Token>& selection);
// Whether the command is one of the "Find" popup's.
bool aupdIsFindCommand(uint32_t command);
// A context command on the selected rows: 1 when handled, 0 for a command
// the menu does not have; the "Find" popup's commands give the search's
// result.
uint8_t aupdContextCommand(uint32_t command, const std::vector<Token>& selection, uint32_t keys, aupdWindowPort& w);
// "Update Selected Now": field 402 of the selected catalogs becomes now, the
// rows are repainted and the catalogs updated one after another as
// auto-updates.
void aupdUpdateSelectedNow(const std::vector<Token>& selection, aupdWindowPort& w);
// The catalog's stored scan settings in the scan options dialog (its
// catalog mode); what the user confirmed is stored back, a failure logged.
// Also what the catalog tree and the lists offer as "Edit stored catalog
// settings".
void aupdEditStoredSettings(const Token& catalog);

// "+": the catalog choice over every catalog not yet listed; the chosen ones
// are added to the auto-update list and returned (empty when cancelled).
std::vector<Token> aupdChooseAndAdd();
// A drop on the list (a dragged token, or a list of them): the catalogs it
// brings that the list did not hold are added and returned in *added. 0;
// 255 for a single token that brings no catalog (an album, an item).
uint8_t aupdDrop(uint32_t dropKind, const Token& token, const std::vector<Token>& tokens, std::vector<Token>* added);

// The path of the auto-update log.
strBlock aupdLogPath();
