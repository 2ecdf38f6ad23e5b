// dbMove: moving catalogs and catalog folders, finding them by path.
#include "database/dbMove.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbDiskPaths.h"
#include "database/dbHooks.h"
#include "database/dbRename.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenPath.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

std::string bytes(strBlock s) { return dbPathBytes(s); }
// Folds byte by byte. The cast to unsigned char is needed because tolower is undefined for the
// negative values that bytes above 0x7F have where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// The size test comes first, since s.size() - end.size() would wrap around for an end longer than
// s.
bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A folder counts as linked only when it has a shortcut name and is locked as well. The text is
// freed only after its data pointer was tested.
bool isLinkedFolder(uint32_t folderId) {
  strBlock s = dbCatFldText(folderId, cfShortcutName);
  const bool linked = s.data && dbCatFldLocked(folderId);
  memFreeDA(&s);
  return linked;
}

// The place on disk that moves and the name it keeps.
void movingPlace(const Token& t, std::string* oldPath, std::string* name) {
  // The ids of a token depend on its kind: id2 is the catalog, id1 the folder. A linked folder
  // gives the path and name of its shortcut, so the link is moved and the folder it points to
  // stays where it is.
  if (t.kind == tokenKindCatalog) {
    *oldPath = bytes(dbTokenPath(t, true));
    *name = bytes(dbCatText(t.id2, ceFileName));
  } else if (isLinkedFolder(t.id1)) {
    *oldPath = bytes(dbCatFldShortcutPath(t.id1));
    *name = bytes(dbCatFldText(t.id1, cfShortcutName));
  } else {
    *oldPath = dbBarePath(bytes(dbTokenPath(t, true)));
    *name = bytes(dbCatFldText(t.id1, cfName));
  }
}

// Which choice the question gives for the object at the source path whose
// name is taken at the target path: an Apply-to-All one carries over.
uint16_t askFileExists(const std::string& source, const std::string& target, bool applyToAll, uint16_t* choice) {
  // Only the three "All" choices are reused. A plain Replace, Rename or Skip left from the token
  // before is asked again.
  if (applyToAll && (*choice == fileExistsReplaceAll || *choice == fileExistsRenameAll || *choice == fileExistsSkipAll))
    return *choice;
  strBlock newPath = strFromFileName(source), existing = strFromFileName(target);
  uiFileExistsRequest r{&newPath, &existing, 0, applyToAll, false, true};
  // The answer is checked before it is stored: a code outside the range from Cancel to SkipAll, or
  // Append, counts as Cancel. Through *choice the caller's next token sees the same value.
  const uint16_t c = uiAskFileExists(r);
  memFreeDA(&newPath);
  memFreeDA(&existing);
  *choice = c >= fileExistsCancel && c <= fileExistsSkipAll && c != fileExistsAppend ? c : uint16_t{fileExistsCancel};
  return *choice;
}

// Replace: the tree object at the path, moved aside until the source is in
// its place. 0 and where it went; -1 when nothing of the tree is there.
statusCode moveAside(const std::string& path, Token* existing, std::string* aside) {
  // The search is exact, so with "Photos" and "photos" side by side only the one of the same case
  // is taken. A catalog is looked for first, then a folder.
  strBlock p = strFromFileName(path);
  *existing = dbCatalogLinks(tokenKindCatalog, p, 0, true);
  if (existing->kind == 0) *existing = dbCatalogLinks(tokenKindCatFolder, p, 0, true);
  memFreeDA(&p);
  // Something exists on disk at this path but the tree does not know it. It is left alone, and the
  // caller gives up the move.
  if (existing->kind == 0) return stFail;
  if (existing->kind == tokenKindCatalog) dbUnloadCatalog(existing->id2, false, true, nullptr);
  else dbUnloadTokenCatalogs(*existing);
  // The suffix is added to the whole path, so the object stays in the same parent folder;
  // feUniquePath deals with an earlier "(replaced)" object there.
  strBlock unique = strFromFileName(path + " (replaced)");
  feUniquePath(&unique);
  *aside = bytes(unique);
  return dbMoveOnDisk(path, *aside);
}

// Climbs from the folder through its parents, and is also true when the folder is the ancestor
// itself. The step limit, one more than the number of folders, ends the climb even if the parent
// links form a loop.
bool below(const Token& folder, uint32_t ancestor) {
  const uint32_t limit = dbCatFldCount() + 1;
  uint32_t id = folder.id1;
  for (uint32_t steps = 0; steps < limit && id != dbNoFolder; ++steps) {
    if (id == ancestor) return true;
    id = dbCatFldParent(id);
  }
  return false;
}

}  // namespace

// Runs in a fixed order: refuse what cannot move, unload, work out both paths, settle a taken
// name, move on disk, and only then change the tree. A failure up to the disk move therefore
// leaves the source's place in the tree as it was.
statusCode dbMoveTokens(const Token& source, const Token& target, bool applyToAll, uint16_t* choice) {
  uint16_t none = 0;
  if (!choice) choice = &none;
  if (applyToAll && *choice == fileExistsCancel) return stFail;
  if (target.kind != tokenKindCatFolder || (source.kind != tokenKindCatalog && source.kind != tokenKindCatFolder))
    return stFail;
  if (source.kind == tokenKindCatalog) {
    // A catalog whose folder cannot be found, or that is already in the target, is refused. For a
    // folder the refusals are the target itself, its present parent and any folder below it, which
    // would cut the branch off from the tree.
    uint32_t folder = dbNoFolder;
    if (dbCatParentFolder(source.id2, &folder) != stOk || folder == target.id1) return stFail;
  } else if (source.id1 == target.id1 || dbCatFldParent(source.id1) == target.id1 || below(target, source.id1)) {
    return stFail;
  }

  if (source.kind == tokenKindCatalog) dbUnloadCatalog(source.id2, false, true, nullptr);
  else dbUnloadTokenCatalogs(source);

  std::string oldPath, name;
  movingPlace(source, &oldPath, &name);
  const std::string targetPath = dbBarePath(bytes(dbTokenPath(target, true)));
  if (oldPath.empty() || name.empty() || targetPath.empty()) {
    logMsg(logDetail, "token not moved. target invalid!", source.kind, target.id1, LOGSRC, __LINE__);
    return stFail;
  }
  // The root is turned into an empty string first, so "/" and "Disc" give "/Disc" and not
  // "//Disc"; "/lib/B" gives "/lib/B/Disc".
  std::string newPath = (targetPath == "/" ? "" : targetPath) + "/" + name;
  if (logLevelWritten(logDetail))
    logFmt(logDetail, LOGSRC, __LINE__, "moving %s%s to %s", source.kind == tokenKindCatalog ? "catalog " : "catFld ",
           oldPath.c_str(), newPath.c_str());

  Token replaced{};
  std::string aside;
  bool renamed = false;
  if (dbPathExists(newPath)) {
    const uint16_t c = askFileExists(oldPath, newPath, applyToAll, choice);
    if (c == fileExistsReplace || c == fileExistsReplaceAll) {
      // From here until the move succeeds, the old object exists only under the aside name, so
      // each failure after this has to bring it back.
      statusCode st = moveAside(newPath, &replaced, &aside);
      if (st != stOk) {
        Token shown = source;
        uiMessagesUp().couldNotSave(stFileExists, st, &shown);
        logFmt(logDetail, LOGSRC, __LINE__, "db: token not moved: %s (%d, %u)", oldPath.c_str(), st, c);
        return stFail;
      }
    } else if (c == fileExistsRename || c == fileExistsRenameAll) {
      strBlock unique = strFromFileName(newPath);
      feUniquePath(&unique);
      // Only the path on disk has the new name so far; renamed makes the tree follow once the move
      // has succeeded.
      newPath = bytes(unique);
      renamed = true;
    } else {
      logFmt(logDetail, LOGSRC, __LINE__, "db: token not moved: %s (-1, %u)", oldPath.c_str(), c);
      return stFail;
    }
  }

  statusCode st = dbMoveOnDisk(oldPath, newPath);
  if (st != stOk) {
    logFmt(logDetail, LOGSRC, __LINE__, "db: move token file operation failed: %s (%d, %u)", oldPath.c_str(), st,
           *choice);
    // The source never reached newPath, so the name is free for the old object again. The tree
    // still lists it, as its entry is deleted only below.
    if (!aside.empty()) dbMoveOnDisk(aside, newPath);  // the replaced object back in its place
    return st;
  }
  // The source is in place now, so the replaced entry can leave the tree; its file, still under
  // the aside name, goes to the trash after that.
  if (replaced.kind == tokenKindCatalog) dbDeleteCatalog(replaced.id2, false, true);
  else if (replaced.kind == tokenKindCatFolder) dbDeleteCatFld(replaced.id1, false, false);
  if (!aside.empty()) dbTrashPath(aside);
  if (renamed) {
    // Takes the part after the last '/', the name feUniquePath settled on.
    strBlock newName = strFromFileName(newPath.substr(newPath.rfind('/') + 1));
    // A linked folder takes its name on disk from the shortcut name, which movingPlace reads, so
    // that text has to change as well.
    if (source.kind == tokenKindCatFolder && isLinkedFolder(source.id1))
      dbSetCatFldText(source.id1, cfShortcutName, strView(newName));
    dbRenameItemFile(source, 102, newName, true);
    memFreeDA(&newName);
  }
  return dbSetTokenParent(source, target);
}

statusCode dbCopyMoveTokens(const Token* one, DA* list, const Token& target, bool copy) {
  // The tokens are copied first, because the list itself is emptied and refilled at the end.
  std::vector<Token> tokens;
  if (one) tokens.push_back(*one);
  if (list && list->data)
    for (uint64_t i = 0; i < list->count; ++i) tokens.push_back(*static_cast<const Token*>(memAtDA(list, i)));
  if (logLevelWritten(logNormal)) {
    const std::string where = bytes(dbTokenPath(target, true));
    if (tokens.size() == 1)
      logFmt(logNormal, LOGSRC, __LINE__, "%s one token to %s", copy ? "copying" : "moving", where.c_str());
    else
      logFmt(logNormal, LOGSRC, __LINE__, "%s %lu tokens to %s", copy ? "copying" : "moving",
             static_cast<unsigned long>(tokens.size()), where.c_str());
  }
  if (tokens.empty()) {
    if (copy && target.kind == tokenKindCatFolder) dbReloadServices().autoSync(target.id1);
    return 13;
  }
  const bool several = tokens.size() >= 2;
  // One variable serves the whole loop, so that an Apply-to-All answer given for one token holds
  // for the later ones. 0 means that nothing was asked yet.
  uint16_t choice = 0;
  statusCode last = 13;
  std::vector<Token> moved;
  for (const Token& t : tokens) {
    // A Cancel ends the whole run, but tokens moved before it stay moved and are still named in
    // the list.
    if (several && choice == fileExistsCancel) break;
    last = dbMoveTokens(t, target, several, &choice);
    if (last == stOk) moved.push_back(t);
    else logErr(last, LOGSRC, __LINE__, t.kind, tokenOwnId(t));
  }
  if (list && several) {
    // The list names exactly what moved.
    memTruncateDA(list, 0);
    for (const Token& t : moved) memAppendDA(list, &t);
    // One moved token is enough for stOk: if the first of two moves and the second is skipped, the
    // list holds the first and the second's stFail is dropped.
    return list->count ? stOk : last;
  }
  return last;
}

Token dbCatalogLinks(uint16_t kind, strBlock text, uint32_t scope, bool exact) {
  // The text is copied before it is freed, as a temporary block must not be read after that.
  const std::string given = strToFileName(text);
  strFreeIfTemp(&text);
  const bool isPath = given.find('/') != std::string::npos;
  // Two passes: the same case first, then any case.
  for (int pass = 0; pass < (exact ? 1 : 2); ++pass) {
    auto same = [&](const std::string& a, const std::string& b) { return pass == 0 ? a == b : lower(a) == lower(b); };
    if (kind == tokenKindCatFolder) {
      std::vector<uint32_t> ids;
      if (scope) {
        std::vector<catFldVisit> v;
        dbCatFldWalk(scope, &v);
        for (const catFldVisit& f : v) ids.push_back(f.folderId);
      } else {
        for (auto [id, parent] : dbCatFldLinks()) ids.push_back(id);
      }
      for (uint32_t id : ids) {
        const Token t = tokenCatFolder(id);
        // A plain name is compared with the folder's own name only, never with parts of its path.
        if (!isPath) {
          if (same(bytes(dbCatFldText(id, cfName)), given)) return t;
          continue;
        }
        const std::string path = bytes(dbTokenPath(t, true));  // ends in '/'
        // Both sides lose their closing '/', so "/lib/A" and "/lib/A/" denote the same folder.
        if (same(dbBarePath(path), dbBarePath(given))) return t;
        if (exact) continue;
        // The last parts of the path, from a '/'.
        const std::string tail = dbBarePath(given).front() == '/' ? dbBarePath(given) : "/" + dbBarePath(given);
        // The leading '/' makes the match begin at a whole name: "A/Photos/" becomes "/A/Photos"
        // and fits "/lib/A/Photos", while "/Photos" does not fit "/lib/Old Photos".
        if (endsWith(pass == 0 ? dbBarePath(path) : lower(dbBarePath(path)), pass == 0 ? tail : lower(tail))) return t;
      }
    } else if (kind == tokenKindCatalog) {
      std::vector<Token> cats;
      if (scope) {
        DA l{};
        dbListFolderTokens(scope, &l, true);
        for (uint64_t i = 0; i < l.count; ++i) cats.push_back(*static_cast<const Token*>(memAtDA(&l, i)));
        memFreeDA(&l);
      } else {
        for (CatHeader* h : dbCatSnapshot()) cats.push_back(dbCatToken(h->catalogId));
      }
      for (const Token& t : cats) {
        std::string candidate;
        if (!isPath) candidate = bytes(dbCatText(t.id2, ceName));
        else candidate = bytes(dbCatDisplayName(t.id2));
        // A text with '/' is first compared with the display name, so a catalog whose display name
        // contains a '/' is found too. After that only the full path counts; the last parts of a
        // path are not enough for a catalog.
        if (same(candidate, given)) return t;
        if (isPath && same(bytes(dbTokenPath(t, true)), given)) return t;
      }
    }
  }
  // Kind 0 is what callers such as moveAside test for "nothing found".
  return Token{};
}
