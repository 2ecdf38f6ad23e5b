// Token: the 18-byte reference to anything the user can select or show: a
// 16-bit kind, then four 32-bit ids whose meaning depends on the kind (the
// table below). Ids that the design writes as -1 and -2 are the bit patterns
// 0xFFFFFFFF and 0xFFFFFFFE; a kind of 0x8000 and above is a negative kind.
// Tokens are plain values, copied freely between threads. The token engine
// (database/tokenEngine.h) builds, compares and climbs them.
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

// Token kinds; 0 is the empty token, any kind not listed is invalid.
enum : uint16_t {
  tokenKindCatFolder = 1,       // id1 folder (0 the root), id2 id3 -1, id4 its parent folder
  tokenKindCatalog = 2,         // id1 parent folder, id2 catalog, id3 -1, id4 0
  tokenKindItem = 3,            // id1 parent folder, id2 catalog, id3 item (0 the top level)
  tokenKindFindResult = 4,      // id1 id2 id3 -1, id4 the find
  tokenKindFoundItem = 5,       // id1 -1, id2 the find, id3 the hit
  tokenKindAlbumGroup = 6,      // id1 group (1 the root), id2 id3 -1, id4 parent group
  tokenKindAlbum = 7,           // id1 group, id2 album, id3 -1
  tokenKindSmartGroup = 8,      // id1 group (2 the root), id2 id3 -1, id4 parent group
  tokenKindSmartFolder = 9,     // id1 group, id2 smart folder, id3 -1
  tokenKindAnnotation = 44,     // id3 the annotation field
  tokenKindPreset = 55,         // id3 the metadata preset
  tokenKindPerson = 66,         // id3 the person
  tokenKindKeyword = 77,        // id1 parent keyword (0 the top), id3 the keyword
  tokenKindKeywordRoot = 78,    // all ids 0
  tokenKindUniques = 84,        // the duplicate finder's unique items
  tokenKindHasDuplicates = 85,  // items that have duplicates (never equal)
  tokenKindDuplicates = 86,     // the duplicate items (never equal)
  tokenKindDupResults = 87,     // the duplicate finder's results
  tokenKindDupPane = 88,        // its result pane (made as kind 87)
  tokenKindInspectorRow = 97,   // id1 group, id2 field (-1 a group), id3 label string (-1 by field)
  tokenKindColumnGroup = 98,    // preferences group: id1 group (237-246), id2 -1, id3 title string
  tokenKindColumn = 99,         // preferences page: id1 group, id2 page, id3 title string
};

// The well-known numbers of tokenSpecial.
enum : uint32_t {
  tokenSpecialLibrary = 23845,       // the root catalog folder
  tokenSpecialFindResults = 23846,   // smart folder 0 of group 0
  tokenSpecialFindQuery = 23847,     // smart folder 1 of group 0: the find window's query
  tokenSpecialQuickFind = 23848,     // smart folder 2 of group 0
  tokenSpecialDuplicates = 23849,    // the duplicate finder's results
  tokenSpecialAlbums = 23850,        // the root album group
  tokenSpecialSmartFolders = 23851,  // the root smart-folder group
  tokenSpecialKeywords = 23852,      // the root of the keyword list
};

// Ids that do not apply, and the id of a keyword that is not found.
constexpr uint32_t tokenNoId = 0xFFFFFFFFu;       // -1
constexpr uint32_t tokenMissingId = 0xFFFFFFFEu;  // -2
