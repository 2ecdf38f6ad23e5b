// Message boxes in the styles of the design (uiBox* of system/uiServices.h:
// buttons in the low four bits, the icon in bits 4-7, the default button in
// bits 8-9), answering the button pressed (uiAnswer*), and the program's five
// message operations on them. The box is a real
// QMessageBox whose object name tests find; each button's object name is its
// answer's ("ok", "cancel", "abort", "retry", "ignore", "yes", "no",
// "tryAgain", "continue"). Runs on the UI thread.
#pragma once
#include <QString>

#include <cstdint>

#include "system/uiServices.h"

// The program's name, the caption of a box without one.
QString uiProgramName();

uint16_t uiShowMessageBox(const QString& text, uint32_t style, const QString& caption,
                          const char* objectName = "messageBox");

// ---- the five message operations --------------------------------------------
//
// Each composes its box (messageTexts.h) and shows it owned by the main
// window, modal; from a worker the box runs on the UI thread while the
// worker waits for the answer (no lock may be held meanwhile). The boxes'
// object name is "messageBox", the retry question's "retryQuestion".

struct dspMessage;
struct Token;

// Shows a composed box: the button pressed (uiAnswer*); 0 when it shows
// nothing.
uint16_t dspShowMessage(const dspMessage& m, const char* objectName = "messageBox");

// A failed file operation: the verb's string id (8624 copying, 8625 moving,
// 9218 creating, 9085 cataloging, 9304 modifying), the path and the system
// error (a Windows number). Without askRetry OK; with it Cancel, Try Again
// or Continue.
uint16_t dspSysErrMsg(uint32_t sysError, uint32_t verbId, const strBlock& path, bool askRetry);
// The box of a status code with its sub-code (0 none) and token (may be
// null), or with plain the notice of a string number: OK.
uint16_t dspErrCouldNotSaveMsg(uint32_t code, bool plain, int16_t subCode, const Token* t);
// A catalog's work reported from a worker (22011, 22013, 22021, 24005),
// captioned with the catalog's name (may be null): Yes or No for 24005, 0
// otherwise and for any other code (nothing shown).
int32_t dspErrMsgW(uint32_t code, int16_t subCode, const strBlock* catalogName);
// The question of the code: the button pressed, 0 for a code it does not
// have (nothing shown).
uint16_t dspAskMsg(uint32_t code);
// Any text with the buttons and the icon (the Windows style bits, -1 each
// for the default: OK, the information icon) and the caption (empty: the
// program's name); the sound of the icon when sounds are on. The button
// pressed; -1 for an empty text (nothing shown). Texts with the temporary
// mark are freed.
int32_t dspMsgBox(strBlock text, int32_t buttons, int32_t icon, strBlock caption);
