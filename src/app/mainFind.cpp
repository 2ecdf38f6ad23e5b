// The find windows in the program.
#include "app/mainFind.h"

#include <chrono>

#include "app/findTools.h"
#include "app/mainDuplicates.h"
#include "app/quickFind.h"
#include "findui/find/findWindows.h"
#include "search/queryEngine.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "database/tokenEngine.h"
#include "database/dbHooks.h"
#include "imaging/graphicsCompare.h"
#include "imaging/graphicsEngine.h"
#include "search/findEngine.h"
#include "system/debug.h"

void mainStartFindWindows() { findWndRegisterClass(); }

namespace {

double msSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The similar-photo test's pictures: the item's stored preview decoded and
// made a compare image, then compared with the search's reference.
bool similarPhoto(uint32_t catId, uint32_t itemId, uint64_t reference, float limit, fndeSimilarTimes* times) {
  const auto start = std::chrono::steady_clock::now();
  uint32_t folder = 0xFFFFFFFFu;
  dbCatParentFolder(catId, &folder);
  const Token item{tokenKindItem, folder, catId, itemId, 0};
  DA bytes{};
  gdiPicture* preview = nullptr;
  if (dbMediaReaders().photoPreview(catId, itemId, &bytes) == stOk && bytes.count)
    preview = gdiMiniPreview(bytes.data, bytes.count, 0, false, 0, 0, false, nullptr, false, false);
  memFreeDA(&bytes);
  const double decoded = msSince(start);
  bool similar = false;
  if (!preview) {
    logToken("gdi: could not get previewPtr for item with previewBit ", &item, LOGSRC, __LINE__);
  } else {
    const auto comparing = std::chrono::steady_clock::now();
    gdiPicture* compare = nullptr;
    if (gdiCompareImage(preview, &compare) != stOk || !compare) {
      logToken("gdi: could not get gsCmpImg for item preview ", &item, LOGSRC, __LINE__);
    } else {
      const std::shared_ptr<const void> ref = queryImageOf(reference);
      similar = gdiSimilarImages(compare, const_cast<gdiPicture*>(static_cast<const gdiPicture*>(ref.get())), limit);
    }
    delete compare;
    delete preview;
    if (times) times->compareMs += msSince(comparing);
  }
  if (times) {
    times->decodeMs += decoded;
    times->totalMs += msSince(start);
  }
  return similar;
}

}  // namespace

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
  fndeImageHooks images{similarPhoto};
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
