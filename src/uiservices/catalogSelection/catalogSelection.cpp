/*
 * Turns a token choice into a run of the dialog: selectTokens derives texts and flags from the
 * kind and string ids, and dspSelectCatalogs packs them into a request on its stack and maps the
 * dialog's result to a status. The dialog writes through request.selection itself, so nothing is
 * copied back here.
 */
#include "uiservices/catalogSelection/catalogSelection.h"

#include <memory>

#include "core/token.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/catalogSelection/catalogSelectionDialog.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"

namespace {

QString textOf(uint32_t stringId) { return stringId ? qtResource(stringId) : QString(); }

statusCode selectTokens(uint32_t kind, const DA* offered, DA* chosen, uint32_t captionId, uint32_t promptId) {
  const bool inspector = kind == tokenKindInspectorRow;
  return dspSelectCatalogs(offered, chosen, int32_t(kind), textOf(promptId), textOf(captionId), !inspector, inspector,
                           inspector);
}

}  // namespace

QString catSelCountLine(uint64_t count, const QString& label) { return QString::number(count) + u' ' + label; }

statusCode dspSelectCatalogs(const DA* shown, DA* selection, int32_t kind, const QString& prompt,
                             const QString& title, bool showCount, bool parentsFollowAny, bool expand) {
  catSelRequest request;
  request.shown = shown;
  request.selection = selection;
  request.kind = kind > 0 ? kind : int32_t(tokenKindCatalog);
  request.prompt = prompt;
  request.title = title;
  request.showCount = showCount;
  request.parentsFollowAny = parentsFollowAny;
  request.expand = expand;
  // Tests request.kind, not kind, so a caller's 0 already counts as catalogs.
  request.sorted = request.kind == tokenKindCatalog && optGetBool(prfSortTreeView);
  // The dialog's window record refers to the request while it runs.
  auto record = std::make_shared<dspWndRec>();
  // The empty deleter keeps the record from deleting a stack object; the record must be removed
  // before this function returns.
  record->ownerData = std::shared_ptr<void>(&request, [](void*) {});
  dspWndRecStore(record);
  int result = QDialog::Rejected;
  {
    // The inner scope destroys the dialog while the request it points to still exists.
    catalogSelectionDialog dialog(&request, mainWnd());
    result = dialog.exec();
  }
  dspWndRecRemove(record->id);
  return result == QDialog::Accepted ? stOk : stFail;
}

void catSelInstall() {
  uiServices u{};
  u.selectTokens = selectTokens;
  mergeUiServices(u);
}
