/*
 * Builds a window around one token list and ties the list's life to its own. dspOpenAlbumWindow
 * drives it: the constructor stores the window record and creates the list, then items and title
 * are set, and the window is shown last. An id of 0 means that part was not made, and later steps
 * skip it.
 */
#include "views/token/albumDialog.h"

#include <QResizeEvent>
#include <QToolButton>

#include <memory>

#include "core/log.h"
#include "core/stringEngine.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/window/windowManager.h"

namespace {

constexpr int kInset = 8;

bool isCatalogContents(const Token& t) {
  return t.kind == tokenKindCatFolder || t.kind == tokenKindCatalog || t.kind == tokenKindItem;
}

}  // namespace

albumDialog::albumDialog(QWidget* owner, const Token& album) : QDialog(owner) {
  setObjectName(QStringLiteral("Dialog174"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("Orvisto Album"));
  setMinimumSize(dspAlbumWindowMinWidth, dspAlbumWindowMinHeight);
  resize(790, 430);
  auto record = std::make_shared<dspWndRec>();
  if (dspWndRecStore(record) == stOk) recordId_ = record->id;
  // The design's three icon buttons at the top right, which this window
  // keeps hidden.
  for (int id : {1267, 1268, 1269}) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->hide();
  }
  tlvRecord r{};
  r.listKind = isCatalogContents(album) ? tlvKindItems : tlvKindFound;
  r.parentWindow = this;
  r.ownerData = 1;
  r.announceSelection = 1;
  r.viewMode = 4;
  r.displayMode = tlvDisplayLightTable;
  // The same inset as in resizeEvent: at 790 by 430 the list gets 774 by 414 at (8, 8).
  r.rect = rect().adjusted(kInset, kInset, -kInset, -kInset);
  optGetList(&r.columns, prfLvColsFind);
  if (tlvCreate(&r) == stOk) listId_ = r.listId;
  else logMsg(logNormal, "album window: no list", 0, 0, LOGSRC, __LINE__);
  memFreeDA(&r.columns);
  if (listId_ && album.kind) tlvSetParentToken(listId_, album);
}

// The window's one ending, whether closed or destroyed: its record's
// cleanup, its list, its record.
albumDialog::~albumDialog() {
  const dspWndRecPtr record = recordId_ ? dspWndRecFind(recordId_) : nullptr;
  // The exchange takes the cleanup out of the record before calling it, so it cannot run twice
  // from there.
  if (record)
    if (auto cleanup = record->cleanup.exchange(nullptr)) cleanup(recordId_);
  if (listId_) tlvDestroy(listId_);
  if (record) dspWndRecRemove(recordId_);
}

void albumDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (listId_) tlvMove(listId_, rect().adjusted(kInset, kInset, -kInset, -kInset), 0);
}

albumDialog* dspOpenAlbumWindow(const DA* items, const Token& album, const QString& caption) {
  auto* w = new albumDialog(wmMainWindow(), album);
  if (!w->listId()) {
    // Deleted directly, because delete-on-close acts only on a close and this window was never
    // shown.
    delete w;
    return nullptr;
  }
  if (items && memCountDA(items)) tlvSetItems(w->listId(), items, nullptr, false, false);
  // An album of kind 0 has no text to ask for. With an empty caption too, the constructor's title
  // stays.
  strBlock title = album.kind ? tokenInfoText(album) : strBlock{};
  if (strLength(title)) w->setWindowTitle(qtText(title));
  else if (!caption.isEmpty()) w->setWindowTitle(caption);
  memFreeDA(&title);
  w->show();
  w->raise();
  return w;
}
