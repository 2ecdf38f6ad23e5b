// The four delete commands of the lists and trees, by the container the
// rows are shown in: from the catalog, from the catalog and the volume,
// from an album, from the found items.
#include <vector>

#include "app/appPoster.h"
#include "app/tokenCommands.h"
#include "catalogfiles/catalogFile.h"
#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "search/findEngine.h"
#include "views/window/windowManager.h"

namespace {

// Returns a list the caller owns and must release with memFreeDA.
DA normalised(const std::vector<Token>& tokens) {
  DA list = amTokenList(tokens);
  tokenListNormalize(&list);
  return list;
}

// Holds the catalogs' sync thread while catalog files are deleted.
struct syncPause {
  // Set only by hold(), so the destructor resumes the thread only when this object paused it,
  // whichever return is taken.
  bool held = false;
  void hold() {
    lsSyncThreadPause();
    held = true;
  }
  ~syncPause() {
    if (held) lsSyncThreadResume();
  }
};

}  // namespace

statusCode amDeleteTokens(uint32_t command, const Token& t, const std::vector<Token>& tokens, Token container,
                          uint32_t viewId) {
  // A valid container passed in wins; otherwise the view's pane 0 token stands in, and an invalid
  // result becomes the empty token.
  if (!tokenIsValidKind(container) && viewId) container = wmPaneToken(0, viewId);
  if (!tokenIsValidKind(container)) container = Token{};
  const bool confirm = optGetBool(prfConfirmDeletion) != 0;
  // A single row without a valid current token also takes the list path; with two or more rows t
  // is not used to choose what is deleted.
  const bool listMode = tokens.size() >= 2 || (tokens.size() == 1 && !tokenIsValidKind(t));
  // Rows of an album leave it before they go from their catalogs.
  if (container.kind == tokenKindAlbum && command != cmdRemoveFromAlbum) {
    if (listMode) {
      DA list = amTokenList(tokens);
      deleteTokenList(&list, container, false, false);
      memFreeDA(&list);
    } else if (tokenIsValidKind(t)) {
      sfAlbumRemoveToken(container, t);
    }
    // With the container cleared, the delete below is no longer tied to the album.
    container = Token{};
  }
  // Declared at function scope so that a pause lasts through the delete calls, their question
  // included.
  syncPause pause;
  if (container.kind == tokenKindCatFolder) {
    pause.hold();
    // Must come before withFiles is worked out: in a catalog folder a plain cmdDelete takes the
    // files too.
    if (command == cmdDelete) command = cmdDeleteWithFiles;
  }
  const bool withFiles = command == cmdDeleteWithFiles;
  if (listMode) {
    switch (command) {
      case cmdDelete:
      case cmdDeleteWithFiles: {
        DA list = normalised(tokens);
        const statusCode st = deleteTokenList(&list, container, withFiles, confirm);
        memFreeDA(&list);
        return st;
      }
      case cmdRemoveFoundItem: {
        // The kinds are tested on the tokens as given, not normalised. One found item beside one
        // catalog row gives a different mask, so nothing is removed.
        DA list = amTokenList(tokens);
        const bool onlyFound = tokenListKindMask(&list) == tokenMaskFoundItem;
        memFreeDA(&list);
        if (!onlyFound) return stOk;
        statusCode st = stOk;
        // A failure does not stop the loop; the last failing status is returned.
        for (const Token& hit : tokens)
          if (const statusCode s = fndeRemoveHit(hit.id2, hit); s != stOk) st = s;
        return st;
      }
      case cmdRemoveFromAlbum: {
        if (container.kind != tokenKindAlbum) return stOk;
        DA list = normalised(tokens);
        const statusCode st = deleteTokenList(&list, container, false, false);
        memFreeDA(&list);
        return st;
      }
      default:
        return stOk;
    }
  }
  Token one = t;
  // When normalising yields kind 0, the token stays as given.
  if (const Token n = tokenNormalize(one, true); n.kind) one = n;
  switch (command) {
    case cmdDelete:
    case cmdDeleteWithFiles:
      return deleteToken(one, container, withFiles, confirm);
    case cmdRemoveFoundItem:
      // Uses t rather than the normalised token, because the hit is removed by its own token and
      // id2.
      return t.kind == tokenKindFoundItem ? fndeRemoveHit(t.id2, t) : stOk;
    case cmdRemoveFromAlbum:
      return container.kind == tokenKindAlbum ? deleteToken(one, container, false, false) : stOk;
    default:
      return stOk;
  }
}
