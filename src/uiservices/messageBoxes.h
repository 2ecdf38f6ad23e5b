// Message boxes in the styles of the design (uiBox* of system/uiServices.h:
// buttons in the low four bits, the icon in bits 4-7, the default button in
// bits 8-9), answering the button pressed (uiAnswer*). The box is a real
// QMessageBox whose object name tests find; each button's object name is its
// answer's ("ok", "cancel", "abort", "retry", "ignore", "yes", "no",
// "tryAgain", "continue"). Runs on the UI thread.
#pragma once
#include <QString>

#include <cstdint>

#include "system/uiServices.h"

constexpr uint32_t uiBoxOk = 0x00;
constexpr uint32_t uiBoxOkCancel = 0x01;
constexpr uint32_t uiBoxAbortRetryIgnore = 0x02;
constexpr uint32_t uiBoxYesNoCancel = 0x03;
constexpr uint32_t uiBoxRetryCancel = 0x05;
constexpr uint32_t uiBoxCancelTryContinue = 0x06;
constexpr uint32_t uiBoxError = 0x10;
constexpr uint32_t uiBoxQuestion = 0x20;
constexpr uint32_t uiBoxDefault2 = 0x100;
constexpr uint32_t uiBoxDefault3 = 0x200;

// The program's name, the caption of a box without one.
QString uiProgramName();

uint16_t uiShowMessageBox(const QString& text, uint32_t style, const QString& caption,
                          const char* objectName = "messageBox");

// The retry question's text: string 8623 with the verb, the path and the
// error's text, then string 9219.
QString uiRetryText(const sysErrQuery& q);
// The retry question (Cancel, Try Again, Continue preselected, a warning
// icon) as the box "retryQuestion": 2, 10 or 11.
uint16_t uiShowRetryQuestion(const sysErrQuery& q);
