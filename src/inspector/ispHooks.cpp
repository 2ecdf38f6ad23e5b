#include "inspector/ispHooks.h"

#include "core/serviceTable.h"

namespace {

void noEntries(std::vector<ispComboEntry>*) {}
void noValues(std::vector<ispComboEntry>*, uint32_t, const Token&) {}
void noRefresh(bool) {}
void nothing() {}

constinit serviceTable<ispFrameHooks> g_frame{{noEntries, noEntries, noValues, noEntries, noEntries, noEntries, nothing}};
constinit serviceTable<ispShowHooks> g_show{{noRefresh}};

}  // namespace

const ispFrameHooks& ispFrame() { return g_frame.get(); }
void ispSetFrameHooks(const ispFrameHooks* t) { g_frame.set(t); }
const ispShowHooks& ispShow() { return g_show.get(); }
void ispSetShowHooks(const ispShowHooks* t) { g_show.set(t); }
