// The find windows in the program.
#include "app/mainFind.h"

#include "app/findTools.h"
#include "app/mainDuplicates.h"
#include "app/quickFind.h"
#include "app/similarPhoto.h"
#include "findui/find/findWindows.h"
#include "search/queryEngine.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "database/tokenEngine.h"
#include "database/dbHooks.h"
#include "search/findEngine.h"

void mainStartFindWindows() { findWndRegisterClass(); }

void mainRegisterFind() {
  findUiRegister();
  mainRegisterDuplicates();
  // The windows' tools button runs the find tools.
  amRegisterFindTools();
  // The query engine's runs go to the find pane.
  queryHooks h{};
  h.runFind = amRunFind;
  setQueryHooks(&h);
  // Similar photos are compared by the image engine.
  fndeImageHooks images{mainSimilarPhoto};
  fndeSetImageHooks(&images);
}

namespace {

// The item menu's folder searches: the walk kind of each command.
int64_t folderWalkKind(uint16_t commandId) {
  static constexpr int64_t kinds[] = {14, 15, 16, 17, 13, 18, 19};  // 45301 to 45307
  return commandId >= cmdFindInFolderFirst && commandId <= cmdFindInFolderLast
             ? kinds[commandId - cmdFindInFolderFirst]
             : -1;
}

}  // namespace

uint8_t mainFindInFolder(uint16_t commandId, const Token& t, const std::vector<Token>* selection) {
  const int64_t kind = folderWalkKind(commandId);
  if (kind < 0) return 0;
  Token folder = t;
  std::vector<Token> list;
  if (!folder.kind) wmCurrentToken(&list, &folder, true, nullptr, nullptr);
  if (!selection && list.size() > 1) selection = &list;
  if (folder.kind != tokenKindCatalog && folder.kind != tokenKindItem && folder.kind != tokenKindFoundItem) return 1;
  // The find pane shows, made when missing; the search runs in its window.
  wmShowPane(paneFind, true, true);
  // Docked, the info bar shows the find's results token, the editor's button up.
  if (wmIsDocked(nullptr, paneFind, 0)) {
    wmShellUp().showTokenIn(paneInfoBar, tokenSpecial(tokenSpecialFindResults));
    wmSetInfoBarButton(cmdFindEditor, false);
  }
  return findWndFindInFolder(folder, kind, selection) == stOk ? 1 : 0;
}
