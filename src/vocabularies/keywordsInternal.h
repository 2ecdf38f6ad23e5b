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
