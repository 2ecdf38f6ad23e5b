// The texts of the program's message boxes, without any widget: a status
// code, a plain string number, a failed file operation or a question code
// goes in; the caption, the text, the style (buttons, icon, default button,
// modality: the uiBox* bits of system/uiServices.h) and the sound come out,
// and the lines the boxes write to the events log are written here. The
// boxes themselves (messageBoxes.h) only show what these compose.
//
// Texts come from the string table by number. Markers in them: "@@" a name
// or detail (removed when there is none), "@*@" a second place, "%@" a third.
// Every limit counts UTF-16 units and never splits a surrogate pair.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/stringEngine.h"
#include "core/token.h"

// A composed box. With shown false the operation shows nothing (a code it
// does not have).
struct dspMessage {
  std::u16string caption;  // empty: the program's name
  std::u16string text;
  uint32_t style = 0;      // uiBox*
  bool sound = false;      // the icon's sound plays before the box
  bool shown = true;
};

// Message numbers of the composer that callers name.
enum : uint32_t {
  dspMsgCouldNotSave = 22011,       // the catalog file could not be saved
  dspMsgScanAborted = 22013,        // the scan ended with errors
  dspMsgEjectManually = 22021,      // the volume could not be ejected
  dspMsgNoCddbMail = 22023,         // the CD database needs a valid mail address
  dspMsgGeneratorFallback = 22038,  // the generator would not start: the scan reads in process
  dspMsgHelpersMissing = 22046,     // helpers missing at their configured places (flags in the high word)
  dspMsgSecondSavePath = 22047,     // as 22011, on the second save path
  dspMsgItemCountMismatch = 22050,  // the scan's item table and its item count differed
  dspMsgAlbumPartlyLoaded = 22051,  // an album was listed in part
  dspMsgAlbumNotLoaded = 22052,     // no item of an album could be listed
  dspMsgRecordWriteFailed = 22056,  // a record write failed outright (22055: some files of its list)
  dspMsgCatalogNotLoaded = 22060,   // a catalog's contents could not be loaded
  dspMsgPathNotFound = 22101,       // a file or path is missing on its volume
  dspAskKeepPartial = 24005,        // keep the partial catalog?
  dspAskQuitWhileBusy = 24012,      // quit while tasks run?
};

// String ids of the composer's texts that other modules name.
enum : uint16_t {
  strIdSupportCorrupt = 8283,      // the corrupt-catalog text, "@@" the support address
  strIdUnexplained = 8355,         // the fallback text, "@@" the support address
};

// The limits of the texts.
constexpr size_t dspMsgBoxLimit = 20480;     // text and caption of dspMsgBox
constexpr size_t dspSysErrLimit = 1024;      // the composed text of dspSysErrMsg
constexpr size_t dspSysErrPathLimit = 2047;  // the path inside it
constexpr size_t dspErrMsgWLimit = 1000;     // the message of dspErrMsgW
constexpr size_t dspCaptionLimit = 1023;     // the caption of dspErrMsgW and of the save box

// The text cut to at most limit units, on a character boundary.
std::u16string dspCutText(std::u16string_view text, size_t limit);

// The address that strings 8283 and 8355 name: the setting "SupportAddress"
// of the settings store, else the program's own.
std::u16string dspSupportAddress();

// dspSysErrMsg: string 8623 with the verb, the path and the system's text of
// the error (a Windows number); with askRetry string 9219 follows, and the
// box has Cancel, Try Again and Continue (the default) with the warning
// icon, else OK with the error icon.
dspMessage dspComposeSysErr(uint32_t sysError, uint32_t verbId, std::u16string_view path, bool askRetry);

// dspErrCouldNotSaveMsg: with plain the code is a string number shown as a
// notice; otherwise the row of the status code, with the sub-code (0 none)
// and the token (may be null) in its details. An unknown number or code
// gives the fallback text 8355 after an error line.
dspMessage dspComposeCouldNotSave(uint32_t code, bool plain, int16_t subCode, const Token* t);

// dspErrMsgW: 22011, 22013, 22021 or 24005 for a catalog work reported from
// a worker, captioned with the catalog's name when one is given (may be
// null or empty); any other code shows nothing.
dspMessage dspComposeErrMsgW(uint32_t code, int16_t subCode, const strBlock* catalogName);

// dspAskMsg: the question, warning or notice of the code; an unknown code
// shows nothing.
dspMessage dspComposeAsk(uint32_t code);

// dspMsgBox: the text cut to its limit, the style of the buttons and the icon
// arguments (-1: no extra buttons, the information icon), the caption (empty:
// the program's name). An empty text shows nothing.
dspMessage dspComposeMsgBox(std::u16string_view text, int32_t buttons, int32_t icon, std::u16string_view caption);
