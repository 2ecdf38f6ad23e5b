#include "app/mainHooks.h"

#include "core/serviceTable.h"

namespace {

void nothing() {}
bool no() { return false; }
uint32_t zero() { return 0; }
QWidget* noWindow(uint32_t) { return nullptr; }
void noPage(uint32_t) {}

constinit serviceTable<mainHooks> g_main{{nothing, nothing, noWindow, nothing, noPage, no, no, zero, nothing,
                                          nothing, nothing, nothing, no, nothing, nothing, nothing, nothing,
                                          nothing, nothing, nothing}};

}  // namespace

const mainHooks& mainUp() { return g_main.get(); }
void setMainHooks(const mainHooks* t) { g_main.set(t); }
void mergeMainHooks(const mainHooks& t) { g_main.merge(t); }
