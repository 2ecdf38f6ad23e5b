// The catalog's sheet: Volume, Catalog, Extras and Comment, then Barcode
// (with zint), Statistics (options 89 or 83) and Performance Stats (with the
// scan's report). A catalog is writable here with access code 4 when the
// token is not read-only.
#include <QApplication>

#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatStats.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/infoSheets/catalogExtrasPage.h"
#include "frame/infoSheets/catalogFilePage.h"
#include "frame/infoSheets/catalogVolumePage.h"
#include "frame/infoSheets/infoPicturePage.h"
#include "frame/infoSheets/infoSheet.h"
#include "frame/infoSheets/infoSheets.h"
#include "frame/infoSheets/infoTextPage.h"
#include "frame/infoSheets/infoTexts.h"
#include "imaging/barcodeEngine.h"
#include "imaging/picture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/qtStrings.h"

namespace {
// The id of the catalog entry that decides whether the performance page is offered. The page's
// text is read through the token field of the same number.
constexpr uint32_t kPerformanceReport = 514;

// A read-only text page under the sheet's header.
infoTextPage* reportPage(const QIcon& icon, dspCatInfoRec& rec, std::function<QString()> text) {
  // Neither writable nor store is set, as the text is not to be edited. The header function keeps
  // a reference to rec, so the caller's record must outlive the page.
  infoTextSource s;
  s.header = [&rec] { return rec.name.set ? rec.name.text : infoField(rec.token, 1); };
  s.stored = std::move(text);
  return new infoTextPage(icon, std::move(s));
}
}  // namespace

// Sets up one record for all pages, adds the pages that apply to this catalog and returns the
// result of running the sheet. The page functions capture locals by reference, so rec and icon
// must stay alive until run() returns; rec is also declared before the sheet and is therefore
// destroyed after it.
int32_t dspInfoCatalog(uint32_t catId) {
  dspCatInfoRec rec;
  rec.catId = catId;
  uint32_t parent = 0;
  dbCatParentFolder(catId, &parent);
  rec.token = Token{tokenKindCatalog, parent, catId, tokenNoId, 0};
  // Starting at 0 keeps the sheet read-only unless dbCatFormat() reports code 4.
  uint16_t access = 0;
  dbCatFormat(catId, &access);
  rec.writable = access == 4 && !tokenIsReadOnly(rec.token);
  const QIcon icon = dspCatalogIcon(catId, 32);
  // The cut comes before the suffix is added, so the mark is kept for long names too: 243
  // characters plus the 6 of " (LNK)" give a title of at most 249.
  QString name = infoField(rec.token, 1).left(243);
  if (dbTokenInLockedFolder(rec.token) || dbCatNameFlag(catId)) name += " (LNK)";

  infoSheet sheet(name, QApplication::activeWindow());
  sheet.setToken(rec.token);
  sheet.addPage(infoString(7), [&] { return new catalogVolumePage(icon, rec); });
  sheet.addPage(infoString(8), [&] { return new catalogFilePage(icon, rec); });
  sheet.addPage(infoString(8331), [&] { return new catalogExtrasPage(icon, rec); });
  sheet.addPage(infoString(6), [&] {
    infoTextSource s;
    s.label = infoString(6);
    // A name waiting in the record goes before the stored one, so the header follows a rename made
    // on the Volume page before it is saved.
    s.header = [&] { return rec.name.set ? rec.name.text : infoField(rec.token, 1); };
    s.stored = [&] { return infoField(rec.token, 2); };
    s.writable = [&] { return rec.writable; };
    s.store = [&](const QString& text) {
      strBlock t = strFromQt(text);
      const statusCode st = tokenSetText(rec.token, 2, t);
      memFreeDA(&t);
      return st;
    };
    // The page gets pointers into rec, so an unsaved comment is kept in the shared record and not
    // just in the page.
    s.pending = &rec.comment.text;
    s.pendingSet = &rec.comment.set;
    return new infoTextPage(icon, std::move(s));
  });
  if (barcodeAvailable(false)) {
    // Captured by copy below, because this variable ends with the if block, before sheet.run() is
    // reached. The other captures may be references, since they belong to the whole function.
    const QIcon tokenIcon = dspTokenIcon(rec.token, 32);
    sheet.addPage(infoString(8982), [&, tokenIcon] {
      infoPictureSource s;
      s.label = infoString(8982);
      s.header = [&] { return rec.name.set ? rec.name.text : infoField(rec.token, 1); };
      s.copyButton = true;
      s.picture = [&](QString*) {
        strBlock uuid = tokenGetText(rec.token, 31);
        gdiPicture* p = barcodeBitmap(uuid);
        memFreeDA(&uuid);
        QImage image;
        // The image is copied out before the picture that owns the pixels is deleted. Without a
        // picture or without pixels an empty image is returned.
        if (p && p->pixels()) image = *p->pixels();
        delete p;
        return image;
      };
      return new infoPicturePage(tokenIcon, std::move(s));
    });
  }
  // Either option is enough to add the statistics page.
  if (optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats)) {
    sheet.addPage(infoString(8993), [&] {
      return reportPage(icon, rec, [&] {
        // The counts are collected and formatted when the page asks for its text, not when the
        // sheet is set up.
        catStats stats{};
        dbCatInfo(rec.catId, &stats, true);
        strBlock report{};
        catCntReport(&report, stats, 0);
        QString q = qtText(report);
        memFreeDA(&report);
        return q;
      });
    });
  }
  if (dbCatHasEntry(catId, kPerformanceReport))
    sheet.addPage(infoString(16409), [&] { return reportPage(icon, rec, [&] { return infoField(rec.token, 514); }); });
  return sheet.run();
}
