// QuickFind: one line of text from the toolbar's box (Enter, Ctrl+Q) or the
// command line turned into an action. "#token:" jumps to a token, "#rwTime:"
// and "#time:" show a date conversion; any other text becomes a search in
// the find pane by the QuickFind target the user chose (option 96), and goes
// into the QuickFind history. User-interface thread only.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "core/token.h"

struct findQuery;

// Runs the text: a text carrying the temporary mark is QuickFind's and is
// freed. An empty text, or the box's hint "QuickFind", does nothing. The
// scope, when given, is a token list whose catalogs limit the search.
void amQuickFind(strBlock text, uint8_t unused1, uint8_t unused2, const DA* scope);

// The token of the text after "#token:" (blanks around it dropped, ':' and ';'
// separate kind, first and second number; a missing number reads 0): kind 1
// a catalog folder, 2 a catalog, 3 an item of a catalog, 5 a found item;
// any other kind the empty token.
Token amQuickFindToken(std::u16string_view text);

// The search of the text in the mode (45501 to 45529; any other: any text)
// with the scope: 0, or 1 over the catalog ids (a DA of uint32_t, taken
// over when given). Null for the position modes 45521 and 45522, which the
// caller builds from a position.
findQuery* amQuickFindQuery(std::u16string_view text, uint32_t mode, DA* catalogIds);

// The application's find command (registered as the query engine's run):
// shows the find pane, puts the query into its window and starts it.
statusCode amRunFind(const findQuery* q, const DA* tokens);
// The same, started only with start (else the find window waits for the user).
statusCode amShowFind(const findQuery* q, const DA* tokens, bool start);
