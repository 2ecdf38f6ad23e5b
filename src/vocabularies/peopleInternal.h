// What the people list's store, files, editing and saves share.
#pragma once
#include <cstdint>

#include "vocabularies/people.h"

// The report of the readers, for the readers to fill; its start of a parse.
pplReadReport& pplReport();
void pplResetReport();
// The names counted in the report's lengths so far.
uint32_t& pplLengthsCounted();
// Frees every record of the working list and the list (its duplicate keys
// go with it).
void pplClearEntryList();
// Whether a name equals, ignoring case, a record of the working list (one
// look-up in the set of their collation keys).
bool pplIsDuplicate(std::u16string_view name);
// Clears the working list and fills it again from the store.
void pplRefillEntryList();
// Replaces the store by a build of the working list (sorted), then frees
// the list.
void pplReplaceStore();
// Releases the store: changed and list-loaded flags 0, id counter 0, the
// working list and the people FDA freed.
void pplReleaseStore();
// A list released for a catalog folder reload is loaded for the new folder
// (the editing operations call it first); pplLoad marks it done.
void pplLoadIfPending();
void pplNoteLoaded();
// The store was released: a gathering's hand-over on its way is dropped.
void pplNoteReleased();
