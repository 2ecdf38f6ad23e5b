// The catalog folder's sheet: "Catalog Folder" and "Comment". The changes of
// both pages are gathered: when anything was stored, the folder-info file is
// written once and the change announced once (app event 32771).
#include <QApplication>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/infoSheets/folderPage.h"
#include "frame/infoSheets/infoSheet.h"
#include "frame/infoSheets/infoSheets.h"
#include "frame/infoSheets/infoTextPage.h"
#include "frame/infoSheets/infoTexts.h"
#include "uiservices/qtStrings.h"

int32_t dspInfoCatalogFolder(uint32_t folderId) {
  dspFolderInfoRec rec;
  rec.folderId = folderId;
  rec.token = Token{tokenKindCatFolder, folderId, tokenNoId, tokenNoId, dbCatFldParent(folderId)};
  // Folder 0 has its own icon and a fixed title text; other folders take their title from the
  // name, cut to 63 characters.
  const QIcon icon(dspResourcePixmap(folderId == 0 ? 100 : 801, 32));
  QString name = folderId == 0 ? infoString(2) : infoField(rec.token, 1).left(63);
  catFld* f = nullptr;
  // Success alone is not enough, the pointer must be set as well before the lock flag may be read.
  const bool known = dbFindCatFld(folderId, &f) == stOk && f;
  if (dbTokenInLockedFolder(rec.token) || (known && f->locked)) name += " (LNK)";

  infoSheet sheet(name, QApplication::activeWindow());
  sheet.setToken(rec.token);
  sheet.addPage(infoString(9), [&] { return new folderPage(icon, rec); });
  sheet.addPage(infoString(6), [&] {
    infoTextSource s;
    s.label = infoString(6);
    s.header = [&] { return infoField(rec.token, 1); };
    s.stored = [&] { return infoField(rec.token, 2); };
    s.writable = [&] {
      catFld* r = nullptr;
      // Refuses just when a record is found and is not marked editable, so a folder without a
      // record still accepts a comment. folderPage is stricter and needs a summary that says
      // editable.
      return !(dbFindCatFld(rec.folderId, &r) == stOk && r && r->editable != 1);
    };
    s.store = [&](const QString& text) {
      strBlock t = strFromQt(text);
      const statusCode st = tokenSetText(rec.token, 2, t);
      memFreeDA(&t);
      // Notes the change for the code after sheet.run(), which does the writing and announcing for
      // both pages.
      if (st == stOk) rec.changed = true;
      return st;
    };
    s.pending = &rec.comment.text;
    s.pendingSet = &rec.comment.set;
    return new infoTextPage(icon, std::move(s));
  });
  const int result = sheet.run();
  // Reached after the pages have had their turn, so rec.changed covers name, label and comment
  // together. folderPage::apply() sets the label directly in the folder record and counts on this
  // step to have the file written.
  if (result == 1 && rec.changed) {
    lsWriteFolderInfo(folderId);
    Token t = rec.token;
    shellUp().postMessage(appEventObjectChanged, &t, 0);
  }
  return result;
}
