// Token: the 18-byte reference to anything the user can select or show: a
// 16-bit kind, then four 32-bit ids whose meaning depends on the kind (kind 1
// catalog folder: id1 the folder; kind 2 catalog: id1 its folder, id2 the
// catalog; kind 3 item: id1 folder, id2 catalog, id3 item).
#pragma once
#include <cstdint>

struct __attribute__((packed)) Token {
  uint16_t kind;
  uint32_t id1;
  uint32_t id2;
  uint32_t id3;
  uint32_t id4;
};
static_assert(sizeof(Token) == 18, "Token is 18 bytes");

// Token kinds.
enum : uint16_t {
  tokenKindCatFolder = 1,  // id1 folder, id4 its parent folder
  tokenKindCatalog = 2,    // id1 parent folder, id2 catalog
  tokenKindItem = 3,       // id1 parent folder, id2 catalog, id3 item
  tokenKindFoundItem = 5,  // a hit of a find
};
