/*
 * Shows an item's main properties and lets its name be changed. The typed name lives in the shared
 * record: leave puts it there, fill prefers it to the stored one, and cancel drops it. apply
 * writes a changed name through the token and then announces the catalog item, which differs from
 * the token when the sheet shows a found item.
 */
#include "frame/infoSheets/itemGeneralPage.h"

#include <QLabel>
#include <QLineEdit>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "frame/infoSheets/infoTexts.h"
#include "uiservices/qtStrings.h"

namespace {
constexpr uint32_t kHasVersion = 1u << 19;
constexpr uint32_t kHasMediaInfo = 1u << 18;
constexpr uint32_t kHasOldName = 1u << 21;
}  // namespace

itemGeneralPage::itemGeneralPage(const QIcon& icon, dspItemInfoRec& rec, QWidget* parent)
    : infoPage(icon, parent), rec_(rec) {
  name_ = addHeader(998);
  addRow("Original Name", 982);
  addRow("Kind", 1043);
  addRow("Location", 1001)->setWordWrap(true);
  addRow("Size", 1030);
  addRow("Filetype", 1042);
  addRow("Creator", 1041);
  addRow("Version", 985, 1359);
  addRow("Created", 1028);
  addRow("Modified", 1029);
}

void itemGeneralPage::fill() {
  const Token& t = rec_.token;
  const uint32_t flags = tokenFlags(t);
  // apply takes the read-only state set here as its sign that there is nothing to store.
  name_->setReadOnly(!rec_.writable || tokenTestFlag(t, attrContainerItems));
  name_->setText(rec_.name.set ? rec_.name.text : infoField(t, 1));
  auto set = [this](int32_t id, const QString& text) { findChild<QLabel*>(QString::number(id))->setText(text); };
  set(982, infoField(t, (flags & kHasOldName) ? 4 : 1));
  set(1043, infoField(t, 8));
  const Token catalog{tokenKindCatalog, rec_.catalogItem.id1, rec_.catalogItem.id2, tokenNoId, 0};
  set(1001, infoField(catalog, 1) + ": \\" + infoField(t, 6));
  QLabel* versionLabel = findChild<QLabel*>("label1359");
  if (dbCatIsAudioCD(rec_.catalogItem.id2, true)) {
    // Items of an audio CD get "n.a." in these rows; the size row then takes field 17 if it has a
    // text.
    for (int32_t id : {1030, 1041, 985, 1028, 1029}) set(id, infoNa());
    set(1042, infoFieldNa(t, 15));
    const QString size = infoField(t, 17);
    if (!size.isEmpty()) set(1030, size);
    return;
  }
  set(1030, infoFieldNa(t, 1052));
  rec_.folder = tokenTestFlag(t, attrFolder);
  // A folder that is also an archive keeps its type and creator codes; a plain folder shows "n.a."
  // for both.
  if (!rec_.folder || tokenTestFlag(t, attrArchive)) {
    set(1042, infoFieldNa(t, 15));
    set(1041, infoFieldNa(t, 16));
  } else {
    set(1042, infoNa());
    set(1041, infoNa());
  }
  // Row 985 serves two purposes, so its label is set on each fill. The version wins when both
  // flags are set.
  if (flags & kHasVersion) {
    versionLabel->setText("Version");
    set(985, infoFieldNa(t, 51));
  } else if (flags & kHasMediaInfo) {
    versionLabel->setText(infoString(8255));
    set(985, infoFieldNa(t, 17));
  } else {
    versionLabel->setText(infoNa());
    set(985, infoNa());
  }
  set(1028, infoFieldNa(t, 116));
  set(1029, infoFieldNa(t, 118));
}

void itemGeneralPage::leave() { rec_.name = {name_->text(), true}; }

statusCode itemGeneralPage::apply() {
  if (name_->isReadOnly()) return stOk;
  const QString name = name_->text();
  rec_.name = {name, true};
  if (name == infoField(rec_.token, 1)) return stOk;
  // A found item is changed in its find and then as its catalog item.
  strBlock text = strFromQt(name);
  const statusCode st = tokenSetText(rec_.token, 1, text);
  // Freed before the status is looked at, so a refusal does not leak the block.
  memFreeDA(&text);
  // A refused name stays in the record, so the user's text is not lost.
  if (st != stOk) return st;
  Token c = rec_.catalogItem;
  // A folder is announced twice, with 0 and then with 1; other items get the second message alone.
  if (rec_.folder) shellUp().postMessage(appEventObjectChanged, &c, 0);
  shellUp().postMessage(appEventObjectChanged, &c, 1);
  rec_.name = {};
  return stOk;
}

void itemGeneralPage::cancel() { rec_.name = {}; }
