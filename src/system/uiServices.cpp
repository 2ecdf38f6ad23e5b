// UI services: the questions code below the user interface asks the user.
#include "system/uiServices.h"

#include "core/serviceTable.h"

namespace {

uint16_t headlessRetryQuestion(const sysErrQuery&) { return uiAnswerContinue; }
bool headlessChooseFile(strBlock*, const strBlock&, bool, uint32_t) { return false; }
void headlessWaitCursor(bool) {}
bool headlessChooseFolder(strBlock*, uint32_t, const strBlock&) { return false; }
uint16_t headlessMessageBox(const strBlock&, uint32_t style, const strBlock&) {
  return (style & 0x0F) == uiBoxYesNo ? uiAnswerNo : uiAnswerCancel;
}
void headlessShowError(uint32_t) {}
void headlessBeep(uint32_t) {}
statusCode headlessAskForMedia(uiMediaRequest*) { return stCancelled; }
void headlessShowSysError(uint32_t, uint32_t, const strBlock&) {}
uint16_t headlessCancel(uint32_t) { return uiAnswerCancel; }
void headlessRange(uint32_t, uint64_t) {}
int32_t headlessPosition(uint32_t, uint64_t) { return 0; }
void headlessTextId(uint32_t, uint32_t, uint32_t) {}
void headlessEnable(uint32_t, uint32_t, bool) {}

constinit serviceTable<uiServices> g_ui{{headlessRetryQuestion, headlessChooseFile, headlessWaitCursor,
                                         headlessChooseFolder, headlessMessageBox, headlessShowError, headlessBeep,
                                         headlessAskForMedia, headlessShowSysError, headlessCancel, headlessCancel,
                                         headlessRange, headlessPosition, headlessPosition, headlessTextId, headlessEnable}};

}  // namespace

const uiServices& uiUp() { return g_ui.get(); }

void setUiServices(const uiServices* t) { g_ui.set(t); }

uint16_t uiAskRetry(uint32_t sysError, uint32_t verbId, const strBlock& path) {
  sysErrQuery q{sysError, verbId, &path};
  return uiUp().retryQuestion(q);
}

namespace {

void headlessCouldNotSave(uint32_t, statusCode, const Token*) {}

constinit serviceTable<uiMessages> g_messages{{headlessCouldNotSave}};

}  // namespace

const uiMessages& uiMessagesUp() { return g_messages.get(); }

void setUiMessages(const uiMessages* t) { g_messages.set(t); }

namespace {

void noCount(uint32_t, uint64_t) {}
statusCode noFolderText(uint32_t, const strBlock&) { return stOk; }
statusCode noBar(uint32_t, uint64_t) { return stOk; }
void noStats(uint32_t, const strBlock&) {}
int32_t noStatsArea(uint32_t) { return 0; }

constinit serviceTable<uiProgress> g_progress{{noCount, noFolderText, noBar, noStats, noStatsArea}};

}  // namespace

const uiProgress& uiProgressUp() { return g_progress.get(); }

void setUiProgress(const uiProgress* t) { g_progress.set(t); }
