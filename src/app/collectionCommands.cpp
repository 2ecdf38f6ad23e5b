#include "app/collectionCommands.h"

#include "app/appPoster.h"
#include "collections/albumEngine.h"
#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "search/queryEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"
#include "uiservices/display.h"
#include "uiservices/qtStrings.h"
#include "views/panes/paneTokens.h"
#include "views/token/albumDialog.h"
#include "views/token/tokenTreeView.h"
#include "uiservices/appEventRecords.h"
#include "views/window/windowManager.h"

namespace {

bool isCollection(const Token& t) { return t.kind >= tokenKindAlbumGroup && t.kind <= tokenKindSmartFolder; }
bool isGroup(const Token& t) { return t.kind == tokenKindAlbumGroup || t.kind == tokenKindSmartGroup; }

int64_t collectionsTree() { return wmPaneViewId(paneCollections); }

// The new collection's node in the collections tree, selected, its name
// open for editing with editName; the rest of the program hears of it. A
// collection the engine did not make (its message already shown) is
// neither shown nor announced: the error beep. False then.
bool showNew(const Token& n, bool editName) {
  if (!tokenIsValidKind(n)) {
    dspBeep(dspSoundFailure);
    return false;
  }
  wmShowTokenIn(n, paneCollections, true, true);
  Token copy = n;
  mainPostMessage(appEventObjectAdded, &copy, 0);
  if (const int64_t tree = collectionsTree(); editName && tree >= 0) ttvEditLabel(uint32_t(tree), n);
  return true;
}

// The group of the kind that t stands for: t itself, the group of an album
// or smart folder of that kind; the root of the kind for anything else.
Token groupFor(const Token& t, uint16_t kind) {
  const Token root = tokenSpecial(kind == tokenKindAlbumGroup ? tokenSpecialAlbums : tokenSpecialSmartFolders);
  if (t.kind == kind) return t;
  if (t.kind == kind + 1) {
    const Token g = tokenParent(t);
    return g.kind == kind ? g : root;
  }
  return root;
}

}  // namespace

uint8_t amNewGroup(Token& t, uint16_t kind) {
  if (kind != tokenKindAlbumGroup && kind != tokenKindSmartGroup) {
    if (!isCollection(t)) return 0;
    kind = (t.kind == tokenKindAlbumGroup || t.kind == tokenKindAlbum) ? tokenKindAlbumGroup : tokenKindSmartGroup;
  }
  t = groupFor(t, kind);
  strBlock name = strFromResource(kind == tokenKindAlbumGroup ? 8932 : 8933);
  const Token n = sfNewGroup(t, name);
  memFreeDA(&name);
  showNew(n, true);
  return 1;
}

uint8_t amNewSmartFolder(Token& t, Token* out, const findQuery* query) {
  t = groupFor(t, tokenKindSmartGroup);
  strBlock name = strFromResource(8723);
  // Without a query the new smart folder holds an empty one over every
  // catalog, written at once: a file without a query is not read back.
  findQuery* blank = query ? nullptr : queryNew(scopeAll, 0, 0, 0, 1);
  const Token n = sfNewSmartFolder(t, name, query ? query : blank);
  if (blank) queryFree(blank, 1);
  memFreeDA(&name);
  showNew(n, true);
  if (out) *out = n;
  return 1;
}

statusCode amDuplicateCollection(const Token& t, Token* out, bool editName) {
  if (t.kind != tokenKindAlbum && t.kind != tokenKindSmartFolder) return stOk;
  strBlock path = tokenGetText(t, 61);
  if (!strLength(path)) {
    memFreeDA(&path);
    return stOk;
  }
  strBlock copy = strDuplicate(path);
  feUniquePath(&copy);  // numbered: the original is there
  uint32_t sysError = 0;
  const statusCode st = feCopy(path, copy, true, &sysError);
  if (st != stOk) {
    if (sysError) uiUp().showSysError(sysError, 8624, path);  // "copying"
    memFreeDA(&copy);
    memFreeDA(&path);
    return st;
  }
  const Token n = sfLoadFile(copy, t.id1);
  memFreeDA(&copy);
  memFreeDA(&path);
  const int64_t tree = collectionsTree();
  if (tree >= 0 && tokenIsValidKind(n)) {
    wmShowTokenIn(n, paneCollections, true, false);
    if (editName) ttvEditLabel(uint32_t(tree), n);
  }
  if (out) *out = n;
  return stOk;
}

uint8_t amNewAlbum(Token& t, const DA* tokens, const strBlock* name, bool editName) {
  t = groupFor(t, tokenKindAlbumGroup);
  strBlock copy = name && strLength(*name) ? strDuplicate(*name) : strFromResource(8722);
  const Token n = sfNewAlbum(t, copy);
  memFreeDA(&copy);
  if (showNew(n, editName) && tokens && n.kind == tokenKindAlbum && sfAlbumAddTokens(n, tokens) == stOk) {
    Token changed = n;
    mainPostMessage(appEventObjectChanged, &changed, 0);
  }
  return 1;
}

statusCode amDeleteCollections(const std::vector<Token>& tokens) {
  std::vector<Token> objects;
  for (const Token& t : tokens)
    if (isCollection(t) && !objects.empty() && isGroup(t) == isGroup(objects.front())) objects.push_back(t);
    else if (isCollection(t) && objects.empty()) objects.push_back(t);
  if (objects.empty()) return stFail;
  // A group goes alone, asking first; albums and smart folders as a list.
  if (isGroup(objects.front())) objects.resize(1);
  statusCode st = stOk;
  const int64_t tree = collectionsTree();
  for (const Token& t : objects) {
    st = sfDeleteToken(t);
    if (st == stOk) {
      logToken("deleted token:", &t, LOGSRC, __LINE__);
      if (tree >= 0) ttvRemoveToken(uint32_t(tree), t);
    }
  }
  return st;
}

Token amImportCollectionFile(const strBlock& path) {
  if (!sfFileKind(path)) return Token{};
  const Token t = sfImportFile(path);
  if (tokenIsValidKind(t)) wmShowTokenIn(t, paneCollections, true, true);
  return t;
}

uint8_t amOpenAlbumFile(const strBlock& path) {
  DA items{};
  if (albumReadItems(path, &items) != stOk) {
    memFreeDA(&items);
    logStr(logNormal, path, stFail, 0, LOGSRC, __LINE__);
    return 0;
  }
  strBlock name = albumReadName(path);
  const QString caption = qtText(name);
  memFreeDA(&name);
  albumDialog* w = dspOpenAlbumWindow(&items, Token{}, caption);
  memFreeDA(&items);
  return w ? 1 : 0;
}

uint8_t amCollectionsDropTest(viewNotice& notice) {
  // The groups and albums take drops; what lands on an album is copied.
  if (!tokenKindAllows(notice.dropTarget, tokenCapCollection | tokenCapDropTarget)) return 0;
  if (notice.dropTarget.kind == tokenKindAlbum) notice.copyFlag = 1;
  return 1;
}

statusCode amDropTokens(const viewNotice& notice, const Token& target, amDropView view) {
  if (target.kind < 1 || target.kind > 78) return stFail;
  uiUp().waitCursor(true);
  const bool album = target.kind == tokenKindAlbum;
  const bool copy = album || notice.copyFlag;
  DA list{};
  if (notice.kind == vnDropTokenList) {
    memInitDA(&list, sizeof(Token), notice.tokens.size() + 1, false);
    for (const Token& t : notice.tokens) memAppendDA(&list, &t);
  }
  const Token dragged = notice.kind == vnDropToken ? notice.token : Token{};
  const statusCode st = tokenDrop(dragged, list.data ? &list : nullptr, target, copy, target.kind - 1u);
  if (st == stOk) {
    if (view != amDropView::collections || (!album && !copy)) {
      // The list now holds what moved.
      wmMoveRecord move;
      move.dragged = dragged;
      for (uint64_t i = 0; i < memCountDA(&list); ++i) move.further.push_back(*static_cast<Token*>(memAtDA(&list, i)));
      move.target = target;
      move.keep = copy ? 1 : 0;
      mainPostMessage(appEventObjectsMoved, &move.dragged, reinterpret_cast<int64_t>(&move));
      // The tree dropped on shows the moved nodes under the target.
      const int64_t tree = view == amDropView::collections  ? collectionsTree()
                           : view == amDropView::catalogTree ? wmPaneViewId(paneCatalogTree)
                                                             : -1;
      if (tree >= 0 && !copy)
        ttvTokensMoved(uint32_t(tree), ttvMoveRecord{dragged, list.data ? &list : nullptr, target, 0});
    }
    if (view != amDropView::catalogTree) {
      Token changed = target;
      mainPostMessage(appEventObjectChanged, &changed, 0);
    }
  }
  memFreeDA(&list);
  uiUp().waitCursor(false);
  // A drop the target refuses (a locked folder, a kind it does not take).
  if (st != stOk) dspBeep(dspSoundFailure);
  return st;
}

uint8_t amCollectionsDrop(viewNotice& notice) {
  const Token target = notice.dropTarget;
  if (notice.kind == vnDropFile) {
    amImportCollectionFile(notice.path);
    return 0;
  }
  if (notice.kind == vnDropFiles) {
    for (const strBlock& p : notice.paths) amImportCollectionFile(p);
    return 0;
  }
  if (notice.kind == vnDropToken || notice.kind == vnDropTokenList) amDropTokens(notice, target, amDropView::collections);
  return 0;
}
