// Moving catalogs and catalog folders on disk into another catalog folder
// (what a drop in the catalog tree does), with the "File Exists" choices,
// and finding the catalog folder or catalog that a name or a path denotes.
//
// A catalog folder reached through a shortcut moves as its link. Replace
// never loses the object it replaces before the move succeeded: the existing
// file is moved aside in its folder, the source moved, and only then the
// old object leaves the tree and goes to the trash; a failed move puts it
// back. Runs on the user-interface thread; what moves is unloaded first.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "system/fileExistsChoice.h"  // the choice codes of "File Exists"


// Moves a catalog or catalog folder into the target catalog folder. With
// applyToAll the question offers Apply to All, and an Apply-to-All choice in
// *choice is answered without asking (a Cancel there refuses at once); the
// choice made is handed back. 0 or dbSetTokenParent's result; -1 refused,
// skipped or cancelled; the move's status.
statusCode dbMoveTokens(const Token& source, const Token& target, bool applyToAll, uint16_t* choice);

// Moves one token or every token of the list (18-byte elements) into the
// target; afterwards the list holds the tokens that moved. 0 when the list
// still holds one; else the last status; 13 for nothing to move (an empty
// list with copy starts an AutoSync pass over the target).
statusCode dbCopyMoveTokens(const Token* one, DA* list, const Token& target, bool copy);

// The first catalog folder (kind 1) or catalog (kind 2) that the name or
// path denotes, in the whole tree or only below the scope folder (0: all);
// the empty token when none. The text is freed when it carries the temporary
// mark. A path is one holding '/'. With exact a path matches only as the
// whole path; otherwise matches with the same case come first, then any
// case, and a folder's path also matches by its last parts at a '/'.
Token dbCatalogLinks(uint16_t kind, strBlock text, uint32_t scope, bool exact = false);
