// "Find similar": the commands of the "Find" popup (frame's
// dspFindSimilarMenu) and the look-ups of an item's position on web maps.
// Each find command reads one property of the token again and hands a query
// of one to three criterion rows to the find pane, which opens with its
// editor and starts at once; the find-in-selection commands give the find
// window the selection as scope and leave the start to the user. User-
// interface thread only.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/token.h"

struct findQuery;

// The query of a find-similar command for the token, or null when the
// command is none of them or the token lacks the value; a query of scope 1
// (45005, find in selection) gets its catalogs from the selection when it
// runs. The caller frees it (queryFree with the record).
findQuery* amFindSimilarQuery(const Token& t, uint32_t command);

// Carries the command out: 39921, 39922 and 45400 find in the selection;
// 45001 to 45599 find similar (45202 opens the RorOdoved map); 45701 to
// 45704 and 45800 up open a web map at the item's position. Without a
// selection the token must be a catalog folder, a known catalog or one of
// its items, a find result or a found item. 1 when a find or a map was
// handed on, 0 otherwise.
uint8_t amFindSimilar(const Token& t, uint32_t command, const DA* selection);

// Registers amFindSimilar's commands with the action registry: in the trees' and the lists'
// context menus on the selection, the web maps in the main window on the
// current token.
void amRegisterFindSimilar();
