/*
 * Holds the program's one table of main hooks, filled with defaults that do nothing or answer
 * empty, except that the history reset and the auto-update list's release do real work from the
 * start.
 */
#include "app/mainHooks.h"

#include "core/serviceTable.h"
#include "scan/autoUpdateList.h"
#include "views/window/wmHistory.h"

namespace {

void nothing() {}
bool no() { return false; }
uint32_t zero() { return 0; }
QWidget* noWindow(uint32_t) { return nullptr; }
// The auto-update list is saved and released at the end of every run.
void clearAupdList() { aupdClear(true); }
void noPage(uint32_t) {}
int16_t nothingLoaded() { return 0; }
void resetHistory() { wmHistoryReset(); }

// Positional: the entries must keep the member order of mainHooks. The tenth, resetHistory, fills
// historyReset and the eleventh, noWindow, fills toolWindow.
constinit serviceTable<mainHooks> g_main{{nothing, nothing, nothingLoaded, nothingLoaded, nothingLoaded,
                                          nothing, nothing, nothing, nothing, resetHistory, noWindow, noPage, no, no, zero, nothing,
                                          nothing, nothing, nothing, no, nothing, nothing, nothing, nothing,
                                          nothing, nothing, clearAupdList}};

}  // namespace

const mainHooks& mainUp() { return g_main.get(); }
void setMainHooks(const mainHooks* t) { g_main.set(t); }
void mergeMainHooks(const mainHooks& t) { g_main.merge(t); }
