// The readers' hooks into the archive readers, with their defaults.
#include "readers/media/archivesHooks.h"

#include <cstring>

#include "core/serviceTable.h"

namespace {

// The report and facts stay untouched, so "nothing found" relies on the caller having zeroed the
// facts.
void defArchiveCover(DA* out, const strBlock&, int16_t, imgSizeReport*, miArchiveFacts*) {
  if (out) std::memset(out, 0, sizeof *out);
}

statusCode defRarOpenKind(const strBlock&, uint16_t* kind) {
  if (kind) *kind = rarKindNone;
  return stFail;
}

strBlock defMemberText(const strBlock&, const strBlock&, uint64_t, uint64_t) { return strBlock{}; }

// Entries follow the member order of miArchivesHooks. Constant initialisation puts the defaults in
// place before any dynamic initialiser runs, so even an early call finds them.
constinit serviceTable<miArchivesHooks> g_archives{{defArchiveCover, defRarOpenKind, defMemberText}};

}  // namespace

const miArchivesHooks& miArchives() { return g_archives.get(); }
void setMiArchivesHooks(const miArchivesHooks* t) { g_archives.set(t); }
