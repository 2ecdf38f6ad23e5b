// The order of a token list by one of its columns: every column shows one
// field id, and the field decides how two rows compare. Names and other
// texts go by the user's locale (case ignored, digits as numbers, empty
// texts first, see platform/collate.h); sizes and counts as unsigned
// numbers; dates as numbers with ties broken by the tokens' second, then
// third id; labels, ratings, type codes, media information, serial numbers,
// levels, paths and the catalog columns by their own keys (the table in
// tokenSortRules.cpp).
//
// The values of a row are read once per sort (tlvMakeSortKey) and the rows
// are sorted by those keys: nothing can change a catalog on the
// user-interface thread while it sorts, so reading them again for each
// comparison would only cost time. The sort is stable: rows that compare
// equal keep the order they had, so sorting by a column with many equal
// values (labels, ratings) leaves the previous order within each value.
//
// Column -1 (no column) orders by token kind, then by the id of the object
// itself, whatever the direction. With explorerOrder (option 69 in the item
// list) kinds come first and, within a kind, folder items before file
// items, in both directions; rows equal on both follow the column's rule.
//
// A column past the list's columns has no field: every row compares equal,
// so the rows keep their order and the sort state stays usable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/token.h"

// What a sort compares by.
struct tlvSortContext {
  uint32_t listKind = 0;     // the list kind (tlvKind*)
  int32_t column = -1;       // the column index, -1 none
  int32_t direction = 1;     // 1 ascending, -1 descending
  uint16_t fieldId = 0;      // the column's field (unused for column -1)
  bool hasField = false;     // false: a column past the list's columns
  bool explorerOrder = false;
  uint64_t comparisons = 0;  // counted by tlvCompareKeys
};

// How a field's values compare.
enum class tlvSortRule : uint8_t {
  none,      // every row equal (no field)
  text,      // collation key of a text
  placed,    // same place: text, otherwise text2 (paths, catalog columns)
  unsignedValue,
  signedValue,
  date,      // value, then the second and third ids
  packed,    // a packedDate in value, compared with its seconds
  media,     // a media-info record (present first), else audio-CD playing time
  serial,    // numbers when both are all digits, otherwise text
};

// The comparison rule of a field id.
tlvSortRule tlvSortRuleOf(uint16_t fieldId);

// The values of one row that the rule compares.
struct tlvSortKey {
  uint16_t kind = 0;
  uint32_t ownId = 0;
  uint8_t fileItem = 0;     // 0 folder items (and other kinds), 1 file items
  bool present = false;     // media: has a record; serial: all digits; placed: has a place
  bool audioCD = false;     // media: an audio-CD catalog without a record
  uint64_t value = 0;
  uint32_t tie2 = 0, tie3 = 0;
  uint64_t place = 0;
  std::string text;         // collation keys
  std::string text2;
};

// The key of a token for the context's field (column -1: only kind and id).
tlvSortKey tlvMakeSortKey(const tlvSortContext& c, const Token& t);
// < 0 when a goes first, 0 equal, > 0 after; counts the comparison.
int tlvCompareKeys(tlvSortContext& c, const tlvSortKey& a, const tlvSortKey& b);
// The same for two tokens (their keys made for this one comparison).
int tlvCompareTokens(tlvSortContext& c, const Token& a, const Token& b);
// The positions of the tokens in their sorted order (stable).
std::vector<uint64_t> tlvSortOrder(tlvSortContext& c, const std::vector<Token>& tokens);
