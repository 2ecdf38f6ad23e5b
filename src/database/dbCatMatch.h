// Catalog matching: whether an existing catalog already describes a volume
// or folder about to be catalogued (the scan asks, so that the user can
// update that catalog instead of making a second one), or a catalog file
// new to AutoSync. The candidate is a header with its catalog texts, like a
// catalog not yet in the list. Agreeing UUIDs settle it at once (when
// asked); otherwise agreeing file names, sizes, kinds, counts, disc records,
// disk ids, start paths, volume names and serial numbers add points, and a
// score of 6 or more is a match. Texts are compared by the locale's
// collation, ignoring case; start paths in this system's form ('/').
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "database/database.h"

// 0 when the candidate matches the existing catalog (in the list); stNotFound
// when not; -1 when the existing catalog has no name to compare (logged).
// texts (may be null) holds the candidate's entries under its catalog id.
statusCode dbCatMatches(const CatHeader& existing, const CatHeader& candidate, FDA* texts,
                        std::u16string_view volumeName, std::u16string_view startPath, uint32_t serial,
                        bool useUuids);

// The first catalog of the list that matches (UUIDs not compared): 0 and
// its id; stNotFound and 0xFFFFFFFF when none does.
statusCode dbFindCatalog(const CatHeader& candidate, FDA* texts, std::u16string_view volumeName,
                         std::u16string_view startPath, uint32_t serial, uint32_t* catId);

// The first catalog of the token list's catalog tokens that matches (UUIDs
// compared): 0 and its id; stNotFound when none does; -1 for a missing or empty
// list (logged) or a listed catalog that is not in the catalog list.
statusCode dbFindCatalogInList(const CatHeader& candidate, FDA* texts, std::u16string_view volumeName,
                               std::u16string_view startPath, uint32_t serial, const DA* tokens, uint32_t* catId);
