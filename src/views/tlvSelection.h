// tlvSelection: the summary of what is selected in a token view, which a
// token list view keeps of its selection and hands to its owner, the window
// manager and the menus. A tree's selection fills only the first token, the
// count 1, the token list and the kinds. The summary is a value: a copy owns
// its own token list.
#pragma once
#include <cstdint>
#include <vector>

#include "core/token.h"

// Kinds bits of tlvSelection::kinds.
enum : int16_t {
  tlvKindCatFolder = 0x01,    // kind 1
  tlvKindCatalog = 0x02,      // kind 2
  tlvKindFolderItem = 0x04,   // kinds 3 and 5 shown with the folder picture
  tlvKindFileItem = 0x08,     // kinds 3 and 5 otherwise
  tlvKindAlbum = 0x10,        // kind 7
  tlvKindSmartFolder = 0x20,  // kind 9
  tlvKindGroup = 0x40,        // kinds 6 and 8
};

struct tlvSelection {
  Token first{};               // the first selected token (empty when none)
  uint64_t count = 0;          // selected rows
  std::vector<Token> tokens;   // every selected token, in view order
  int16_t kinds = 0;           // tlvKind* bits of the kinds present
  uint64_t withPosition = 0;   // tokens whose item carries a GPS position
  uint64_t fileCheck = 0;      // tokens whose catalog holds FileCheck data
  uint64_t flag13784 = 0;      // tokens for which token flag 13784 holds
  uint64_t pictures = 0;       // catalog items of the picture kind
  uint64_t movies = 0;         // catalog items of the movie kind
  uint64_t withPlayingTime = 0;  // audio items and audio-CD catalogs
  uint64_t folders = 0;        // catalog folders when bit 0x01 is set, else folder items
  uint64_t withIptc = 0;       // items with an IPTC record
  uint64_t xmpCapable = 0;     // items whose file type can carry XMP
  uint64_t xmpEditable = 0;    // XMP-capable items that may be edited now
  uint64_t online = 0;         // catalogs and items whose volume is online
  uint64_t readOnly = 0;       // read-only tokens
  uint64_t writable = 0;       // the others, unless marked read-only
  uint64_t dataSize = 0;       // sum of field 106
  uint64_t sized = 0;          // catalogs and audio items, counted for sizes
  int32_t totalPlayingTime = 0;
  int32_t audioPlayingTime = 0;
  int32_t moviePlayingTime = 0;
};
