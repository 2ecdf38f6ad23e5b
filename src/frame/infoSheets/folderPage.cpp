/*
 * Shows a catalog folder's totals and dates and lets its name and label be edited. fill() reads
 * one summary for all figures and enables editing when that summary allows it. leave() and apply()
 * carry the edits into the shared record, and apply() changes the folder in the database. It
 * neither writes the folder-info file nor posts a message; it sets rec_.changed, and the function
 * that runs the sheet does both afterwards.
 */
#include "frame/infoSheets/folderPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/conversion.h"
#include "core/log.h"
#include "database/dbCatFolders.h"
#include "database/tokenEngine.h"
#include "frame/infoSheets/infoTexts.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "uiservices/qtStrings.h"

namespace {
// The buffer starts zeroed, so it reads as an empty string if the conversion writes nothing.
QString dateText(uint32_t t) {
  char buf[cnvDateBufferSize] = {};
  cnvRwTime2DateText(t, buf, 1);
  return QString::fromUtf8(buf);
}
}  // namespace

folderPage::folderPage(const QIcon& icon, dspFolderInfoRec& rec, QWidget* parent) : infoPage(icon, parent), rec_(rec) {
  name_ = addHeader(1059);
  path_ = addRow("Path", 10512, 10511);
  // The caption is created by the addRow() call just above, so this lookup has to follow it.
  // fill() needs the pointer to change the text for linked folders.
  pathLabel_ = findChild<QLabel*>("label10511");
  addRow("", 0)->setText("<b>Catalogs</b>");
  amount_ = addRow("Amount", 1052);
  catSize_ = addRow("Size", 1053);
  addRow("", 0)->setText("<b>Volumes</b>");
  volSize_ = addRow("Size", 1054);
  used_ = addRow("Used", 1055);
  free_ = addRow("Free", 1058);
  addRow("", 0)->setText("<b>Items</b>");
  files_ = addRow("Files", 1056);
  folders_ = addRow("Folder", 1057);
  const int row = nextRow();
  grid()->addWidget(new QLabel("Label", this), row, 1, Qt::AlignRight);
  label_ = new QComboBox(this);
  label_->setObjectName("1025");
  grid()->addWidget(label_, row, 2);
  created_ = addRow("created", 1060);
  modified_ = addRow("modified", 1061);
}

void folderPage::fill() {
  // Zeroed first, so an unknown folder shows zero totals.
  catFldSummary s{};
  const bool known = dbCatFldSummary(rec_.folderId, &s) == stOk;
  name_->setText(rec_.name.set ? rec_.name.text : infoField(rec_.token, 1));
  const bool linked = dbTokenInLockedFolder(rec_.token) || dbCatFldLocked(rec_.folderId);
  pathLabel_->setText(linked ? infoString(9251) : QStringLiteral("Path"));
  path_->setText(infoField(rec_.token, 62));
  amount_->setText(infoCount(s.catalogs));
  catSize_->setText(infoSize(s.fileSizes));
  volSize_->setText(infoSize(s.capacity));
  // Guards against more free space than capacity: 500 with 120 free shows 380, while 500 with 600
  // free shows 0 and not a wrapped or negative size.
  used_->setText(infoSize(s.capacity >= s.free ? s.capacity - s.free : 0));
  free_->setText(infoSize(s.free));
  files_->setText(infoCount(s.files));
  folders_->setText(infoCount(s.folders));
  // Set once from the low four bits, 0x23 giving 3, and then left alone so that a refill keeps the
  // pending choice.
  if (rec_.label < 0) rec_.label = int32_t(s.label & 15);
  dspFillChoiceCombo(label_, dspLabelChoices(false, rec_.label, false, true));
  created_->setText(dateText(s.created));
  modified_->setText(dateText(s.modified));
  // Needs both a successful summary and the value 1. apply() later reads this decision back from
  // the label box.
  const bool editable = known && s.editable == 1;
  name_->setReadOnly(!editable);
  label_->setEnabled(editable);
}

void folderPage::leave() {
  // Recorded even when unchanged; from then on fill() shows this text instead of the stored name.
  rec_.name = {name_->text(), true};
  if (label_->currentIndex() >= 0) rec_.label = label_->currentIndex();
}

statusCode folderPage::apply() {
  // The box's enabled state stands for the folder being editable, so a read-only folder leaves
  // here with nothing written.
  if (!label_->isEnabled()) return stOk;
  catFldSummary s{};
  dbCatFldSummary(rec_.folderId, &s);
  if (label_->currentIndex() >= 0) rec_.label = label_->currentIndex();
  if (rec_.label >= 0 && uint32_t(rec_.label) != (s.label & 15)) {
    catFld* f = nullptr;
    const statusCode st = dbFindCatFld(rec_.folderId, &f);
    if (st != stOk || !f) {
      // A folder record that cannot be found is logged and does not stop the name from being
      // stored.
      logErr(st, __FILE__, __LINE__, rec_.folderId);
    } else {
      // Changes the record in place. No store call follows, so the flag on the next line is what
      // gets the new label written.
      f->label = uint32_t(rec_.label);
      rec_.changed = true;
    }
  }
  const QString name = name_->text();
  rec_.name = {name, true};
  if (name != infoField(rec_.token, 1)) {
    strBlock text = strFromQt(name);
    const statusCode st = tokenSetText(rec_.token, 1, text);
    memFreeDA(&text);
    // Returns before the flag is set for the name, but a label changed above has already set it.
    if (st != stOk) return st;
    rec_.changed = true;
  }
  return stOk;
}

// Forgets the typed name, so the next fill() shows the stored one.
void folderPage::cancel() { rec_.name = {}; }
