// The shell's collection commands: new albums, smart folders and groups
// beside or inside the token the user works on, deleting albums, smart
// folders and groups, importing collection files handed to the program, and
// what a drop onto the collections tree does. A new collection is added to
// the collections tree (selected) and announced with app event 32769; a
// deleted one leaves the tree. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "views/viewNotice.h"

struct findQuery;

// A new group of the kind (6 album group, 8 smart-folder group) in t's group
// (t itself for a group of that kind, an album's or smart folder's group,
// else the root of the kind), its name open for editing; t becomes that
// parent. 1 when created; 0 for a kind that is neither and no collection
// token.
uint8_t amNewGroup(Token& t, uint16_t kind);
// A new smart folder (string 8723) in t's smart-folder group (else the
// root), holding the query when one is given, its name open for editing; t
// becomes the group used, *out the new token. 1.
uint8_t amNewSmartFolder(Token& t, Token* out, const findQuery* query);
// A new album (the name given, else string 8722) in t's album group (else
// the root), filled with the items of the list when given (then app event
// 32771 follows), its name open for editing only with editName; t becomes
// the group used. 1.
uint8_t amNewAlbum(Token& t, const DA* tokens, const strBlock* name, bool editName);

// A copy of the album or smart folder t: its file copied beside it under a
// numbered name (never over a file), entered as a new collection of t's
// group and added to the collections tree; with editName its node is
// selected with its label open. *out (when given) gets the new token. 0;
// for a token without a file nothing is done (0); a failed copy is shown
// with the system error and its status returned.
statusCode amDuplicateCollection(const Token& t, Token* out, bool editName);

// Deletes the albums, smart folders and groups among the tokens (the first
// is the current one; a single token, or a group, goes alone): the status of
// the last deletion; -1 when none of them is a collection object.
statusCode amDeleteCollections(const std::vector<Token>& tokens);

// What a view announces after tokens were dropped on it: the catalog tree
// the move (32789), the list the move and the target's change (32771), the
// collections tree the move only for a move that is not onto an album, and
// always the target's change.
enum class amDropView { catalogTree, list, collections };
// Drops the notice's token or tokens onto the target (an album always takes
// copies): tokenDrop, then the view's events on success; a drop the target
// refuses gives the error beep. The drop's status.
statusCode amDropTokens(const viewNotice& notice, const Token& target, amDropView view);

// Imports a ".query" or ".album" file into the collections and shows it in
// the collections tree: its token, the empty token when it was not imported.
Token amImportCollectionFile(const strBlock& path);
// Shows the items of an album file in the floating album window (captioned
// with the album's name), for an album that did not join the collections.
// 1 when the window opened; 0 for a file that gives no list.
uint8_t amOpenAlbumFile(const strBlock& path);

// The collections tree's drop notices: whether the target takes a drop
// (groups; albums take items, as copies) and the drop itself (tokens moved
// into a group or added to an album, collection files imported). The
// answers of the pane callback.
uint8_t amCollectionsDropTest(viewNotice& notice);
uint8_t amCollectionsDrop(viewNotice& notice);
