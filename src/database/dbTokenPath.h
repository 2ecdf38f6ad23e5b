// Token paths: the folder on disk of a catalog folder, the file of a
// catalog, the place of an item inside its volume or folder catalog and of a
// found item, and the names catalogs go by in messages and logs.
//
// Paths use '/' as the separator. A catalog folder's path ends in '/': the
// root's is the root catalog folder's path (the root's text 1 in the
// folder-name store); below it come the folders' names, or, for a folder
// reached through a shortcut when shortcuts are followed, the shortcut's
// target in place of everything above. An item's path lies below its
// volume's root (no leading '/'); for a folder catalog it starts with the
// catalogued start path.
//
// Parent chains come from outside (the quick launch cache, catalog files made
// elsewhere): every walk is bounded by the records of its list, and a chain
// that does not end (a cycle, a missing parent) gives an empty path, logged
// with stNotFound once per walk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// A new string with the token's path, or an empty one when it cannot be made
// (other kinds give one too).
// - followShortcuts: a catalog folder reached through a shortcut lies at the
//   shortcut's target; an item's names are its names on disk, and the
//   entries inside an archive are left out, so the path ends at the archive.
// - folderOnly: a catalog's folder without the file name; an item's folder.
// - noStartPath: an item path of a folder catalog without the start path.
// - archiveBounded: only the entries inside the archive that holds the item.
strBlock dbTokenPath(const Token& t, bool followShortcuts, bool folderOnly = false, bool noStartPath = false,
                     bool archiveBounded = false);

// The full path of a catalog folder's shortcut file (its parent's path and
// the shortcut's file name, text 3); empty for a folder reached otherwise.
strBlock dbCatFldShortcutPath(uint32_t folderId);

// The name a catalog goes by in messages: the shortcut's target (entry 41)
// for a catalog reached through a catalog shortcut, else its file's path.
strBlock dbCatDisplayName(uint32_t catId);

// The path of a catalog folder or catalog (a catalog token's id1 is set to
// the catalog's folder) as the bytes the file system takes, with a closing
// zero, into a buffer of the size. 0; stNotFound when a folder's name is missing
// (logged); -1 when the path does not fit (logged) or for another kind.
statusCode dbTokenPathA(Token* t, char* buffer, size_t size);

// A path below a catalog's volume root (an item's path, a folder catalog's
// start path) as the user sees it: joined to the mount point of the volume
// when the volume is here, else to "/", the volume's own root. The volume's
// place is looked up through the drive engine and kept for two seconds, so
// a list of many rows asks once.
strBlock dbShownPath(uint32_t catId, std::u16string_view belowRoot);
// Forgets the kept places of volumes (a volume came or went; tests).
void dbForgetShownRoots();
