#include "app/mainHooks.h"

#include "core/serviceTable.h"

namespace {

void nothing() {}
bool no() { return false; }
uint32_t zero() { return 0; }

constinit serviceTable<mainHooks> g_main{{nothing, nothing, nothing, no, zero, nothing, nothing, nothing, nothing, no,
                                          nothing, nothing, nothing, nothing, nothing, nothing, nothing, nothing,
                                          nothing, nothing, nothing}};

}  // namespace

const mainHooks& mainUp() { return g_main.get(); }
void setMainHooks(const mainHooks* t) { g_main.set(t); }
void mergeMainHooks(const mainHooks& t) { g_main.merge(t); }
