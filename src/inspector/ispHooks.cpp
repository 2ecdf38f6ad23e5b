/*
 * Keeps three tables of function pointers through which the inspector calls other parts. Each
 * starts with neutral defaults, so a call made before anything is registered does nothing or
 * returns -1. The getters hand out the current table and the setters register another one.
 */
#include "inspector/ispHooks.h"

#include "core/serviceTable.h"

namespace {

// The list fillers leave the vector as it is, so a caller that passes an empty one gets no
// entries.
void noEntries(std::vector<ispComboEntry>*) {}
void noValues(std::vector<ispComboEntry>*, uint32_t, const Token&) {}
void noRefresh(bool) {}
void nothing() {}

// constinit has the table filled before any dynamic initialiser runs, so start-up code may use it
// in any order. Entries go by position, and the compiler can't catch a swap between entries of the
// same type.
constinit serviceTable<ispFrameHooks> g_frame{{noEntries, noEntries, noValues, noEntries, noEntries, noEntries, nothing}};
constinit serviceTable<ispShowHooks> g_show{{noRefresh}};

statusCode noXmpItem(const Token&, uint32_t, const strBlock&, int32_t, int32_t, bool) { return -1; }
statusCode noXmp(const DA*, uint32_t, const strBlock&, int32_t, int32_t, bool) { return -1; }
statusCode noRatingItem(const Token&, int32_t, int32_t, int32_t, bool) { return -1; }
statusCode noRating(const DA*, int32_t, int32_t, int32_t, bool) { return -1; }
statusCode noDateItem(const Token&, rwTime, int32_t, int32_t, bool) { return -1; }
statusCode noDate(const DA*, rwTime, int32_t, int32_t, bool) { return -1; }

// noXmpItem and noXmp appear twice because the annotation edits at the end have the same
// signatures as the XMP writes.
constinit serviceTable<ispWriteHooks> g_write{
    {noXmpItem, noXmp, noRatingItem, noRating, noDateItem, noDate, noXmpItem, noXmp}};

}  // namespace

const ispFrameHooks& ispFrame() { return g_frame.get(); }
void ispSetFrameHooks(const ispFrameHooks* t) { g_frame.set(t); }
const ispShowHooks& ispShow() { return g_show.get(); }
void ispSetShowHooks(const ispShowHooks* t) { g_show.set(t); }
const ispWriteHooks& ispWrite() { return g_write.get(); }
void ispSetWriteHooks(const ispWriteHooks* t) { g_write.set(t); }
