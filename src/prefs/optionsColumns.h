// List columns: the column table (141 column ids, 4276 to 4416, each with a
// key name that is also the XML element name of its field; 125 of them with
// a definition: title string, field id, default width, alignment), the
// tokens through which the column choosers show groups (kind 98) and columns
// (kind 99), the check of a stored layout and the choices of each chooser
// page.
//
// A column layout is a DA of 12-byte column entries, in display order.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

struct __attribute__((packed)) columnEntry {
  uint16_t fieldId;
  uint16_t titleId;  // string id of the title
  uint16_t width;    // pixels (read as signed where widths are summed)
  uint16_t position; // 0 for the first column of the layout
  uint16_t align;    // 0 left, 1 right, 2 centred
  uint16_t zero;
};
static_assert(sizeof(columnEntry) == 12, "a column entry is 12 bytes");

struct columnDef {
  uint32_t columnId;
  const char* key;   // at most 31 characters
  uint16_t titleId;  // 0: a key name without a definition
  uint16_t fieldId;
  uint8_t width;
  uint8_t align;
};

enum : uint32_t {
  optFirstColumn = 4276,
  optLastColumn = 4416,
  optFirstColumnGroup = 237,
  optLastColumnGroup = 246,
  // Chooser pages: catalogs in a catalog folder, items, found items.
  optPageCatalogs = 875,
  optPageItems = 876,
  optPageFoundItems = 877,
};

// The table in column-id order; it is fixed and needs no lock.
const columnDef* optColumnTable(uint32_t* count);
// The entry of a defined column (position 0); all zero for any other id.
columnEntry optColumnDef(uint32_t columnId);
// The group (237 to 246) of a column id; -1 for none.
int32_t optColumnGroup(uint32_t columnId);
// The kind-99 token of the first column showing the field; all zero for none.
Token optColumnToken(uint16_t fieldId);
// The column id showing the field; 0 for none.
uint32_t optColumnResource(uint16_t fieldId);
// The kind-98 token of a group: id1 the group, id2 -1, id3 its title string
// (0 outside 237 to 246), id4 0.
Token optGroupToken(uint32_t groupId);
// The key name, always temp-marked; empty outside 4276 to 4416.
strBlock optColumnKey(uint32_t columnId);
// Removes (and logs) every entry whose field has no column or whose title is
// not that column's; 0 when a column is left, -1 otherwise.
statusCode optCol(DA* layout);
// A new list of the kind-99 tokens a chooser page offers (some only with the
// debug menu on); empty for another page.
DA optColumnChoices(uint32_t pageId);
