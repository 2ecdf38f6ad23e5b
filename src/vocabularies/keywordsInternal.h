// What the store and the list files of the keyword list share between them.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "vocabularies/keywords.h"

// Sets both list-loaded flags (a load read a list file).
void kwSetListLoaded();
// Appends an entry to kwEntryList with the next id of the counter.
void kwAppendEntry(std::u16string_view text, uint32_t parentId);
// The report of the readers, for the readers to fill.
kwReadReport& kwReport();
// The children of every node as node indexes in table order: [0] those of
// the top level, [i + 1] those of node i. A node whose parent is not in the
// table is nobody's child.
std::vector<std::vector<uint32_t>> kwChildIndex(const keywordStoreRecord& store);
// Frees every record of the working list and the list (the batch's
// duplicate keys go with it).
void kwClearEntryList();
// Clears the working list and fills it again from the store, one record per
// keyword with its id and parent.
void kwRefillEntryList();
// The duplicate keys of the batch are dropped (the working list was freed).
void kwForgetBatchKeys();
// Releases the store: changed flag 0, working list, id counter, node table
// and text FDA (the list-loaded flags stay).
void kwReleaseStore();
// The field of kwTokenText that gives the keyword's path.
constexpr uint32_t kwPathField = 6;
// A list released for a catalog folder reload is loaded for the new folder
// (the editing operations call it first).
void kwLoadIfPending();
// kwLoad read the list anew: no reload is pending any more.
void kwNoteLoaded();
// The store was released: a gathering's hand-over still on its way is
// dropped.
void kwNoteReleased();
