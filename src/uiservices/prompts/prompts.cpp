/*
 * Routes prompt requests from the UI services to the Qt dialogs. dspInstallPrompts registers the
 * functions here in the service tables, and callers then reach the dialogs through those tables,
 * with dspPromptDialog choosing one by its number.
 */
#include "uiservices/prompts/prompts.h"

#include "readers/media/audioCdLookup.h"
#include "system/uiServices.h"
#include "uiservices/prompts/splashDialog.h"
#include "uiservices/prompts/catalogMediaDialog.h"
#include "uiservices/prompts/cdMatchDialog.h"
#include "uiservices/prompts/fileExistsDialog.h"
#include "uiservices/prompts/confirmDeletionDialog.h"

namespace {

// A null request answers -1 before catId is read.
statusCode askForMedia(uiMediaRequest* r) { return r ? ask4Media(r->catId, r) : statusCode(-1); }
void splashCount(uint32_t catalogs) { dspSplashCount(catalogs); }

}  // namespace

// request must point to the struct that belongs to dialogId: the casts from void* cannot check it.
uint16_t dspPromptDialog(uint32_t dialogId, void* request) {
  if (!request) return uiAnswerCancel;
  if (dialogId == uiDlgFileExists) {
    auto* r = static_cast<uiFileExistsRequest*>(request);
    // Used when existingPath is null, so that nothing null is dereferenced.
    strBlock none{};
    r->choice = dspFileExistsDlg(r->newPath, r->existingPath ? *r->existingPath : none, r->offerApplyToAll,
                                 r->offerAppend, r->allowReplace);
    return r->choice;
  }
  if (dialogId == uiDlgConfirmDeletion)
    return dspConfirmDelete(*static_cast<uiDeletionRequest*>(request)) ? uiAnswerOk : uiAnswerCancel;
  return uiAnswerCancel;
}

void dspInstallPrompts() {
  uiServices t{};
  t.dialog = dspPromptDialog;
  t.askForMedia = askForMedia;
  t.catalogExists = dspCatExistsProc;
  t.splashCount = splashCount;
  mergeUiServices(t);
  cddbUiHooks c{};
  c.chooseMatch = dspInexactMatchProc;
  setCddbUiHooks(&c);
}
