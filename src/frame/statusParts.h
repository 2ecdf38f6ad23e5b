// The status bar's parts without any widget: where each part ends and the
// texts the frame writes into parts 0, 1 and 4.
//
// Parts of the main window's bar, as right edges in client pixels: part 0
// ends where the left pane ends (option 314, the vertical splitter), the rest
// of the width is shared in quarters, and part 4 reaches the border (-1).
// Find windows use bars of equal parts (at most 12).
//
// The texts are English from the string table; the selection count is
// grouped for the user's locale, every other number is plain.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memoryEngine.h"

// The bar's control id, also its object name.
constexpr int statusBarId = 223;
// The most equal parts a bar has; the parts of the main window's bar.
constexpr uint32_t statusMaxParts = 12;
constexpr uint32_t statusMainParts = 5;
// No value for a count, and for the selected bytes (0 also means none).
constexpr uint32_t statusNoCount = 0xFFFFFFFFu;
constexpr uint64_t statusNoBytes = ~uint64_t(0);

// The right edges of the five parts of the main window's bar for a client
// width and the end of part 0: w0, w0 + (W - w0)/4, w0 + 2(W - w0)/4,
// w0 + 3(W - w0)/4, -1 (each quotient truncated towards zero).
std::array<int, statusMainParts> statusPartEdges(int width, int firstEnd);
// The right edges of n equal parts: W/n, 2W/n ... n(W/n); empty for 0 parts
// or more than statusMaxParts.
std::vector<int> statusEqualEdges(int width, uint32_t parts);
// The part under x for these edges (-1 ends at the border): its index, or -1
// left of the bar or right of the last bounded part.
int statusPartAt(const std::vector<int>& edges, int x);

// Part 0: "2 Catalogs, 1 Catalog Folder" (the words strings 10 and 9, at
// most 19 characters each).
std::u16string statusCountsText(uint32_t catalogs, uint32_t folders);
// Part 1: "3 Items", "3 of 1,250 Items", "1 Item, Size: 4.5 MB" ... for a
// selected count with a value; the total and the bytes only when they have
// one. A count that cannot be grouped is logged and left out of the text.
std::u16string statusSelectionText(uint32_t selected, uint64_t bytes, uint32_t total);
// Part 4: "1.2 GB RAM used, 5.3 GB free (64bit)", or with the debug switch
// (option 89) "1.2 GB/812.4 MB RAM, 5.3 GB free (64bit)"; empty when the
// working set is 0 (the process counters could not be read).
std::u16string statusMemoryText(const memStatus& m, bool debug);
