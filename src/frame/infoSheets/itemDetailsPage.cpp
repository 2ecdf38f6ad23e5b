/*
 * Shows an item's attributes as disabled check boxes and lets the user change its label. fill
 * reads the token's flags and the label kept in the shared record, leave copies the combo's choice
 * back to that record, and apply writes it to the token when it differs. The controls are found
 * again by their numbers as object names, so the numbers in the constructor and in fill must
 * agree.
 */
#include "frame/infoSheets/itemDetailsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/tokenEngine.h"
#include "frame/infoSheets/infoTexts.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "generatorlink/writeback/writeBack.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/qtStrings.h"

namespace {
struct flagBox {
  const char* text;
  int32_t id;
  uint32_t bit;
};
constexpr flagBox kBoxes[] = {{"Read-Only", 1032, 25}, {"Hidden", 1033, 24},      {"Compressed", 1034, 27},
                              {"System", 1035, 26},    {"Alias / Link", 1039, 30}};
// These ids, the texts below and the states in fill share one index, so their order must change
// together.
constexpr int32_t kDebugBoxes[] = {1439, 1440, 1441, 1442};
constexpr const char* kDebugTexts[] = {"xmpCapable", "xmpAble", "readOnly", "online"};
}  // namespace

itemDetailsPage::itemDetailsPage(const QIcon& icon, dspItemInfoRec& rec, QWidget* parent)
    : infoPage(icon, parent), rec_(rec) {
  name_ = addHeader(998);
  name_->setReadOnly(true);
  auto box = [this](const QString& text, int32_t id, int row, int col) {
    auto* b = new QCheckBox(text, this);
    b->setObjectName(QString::number(id));
    b->setEnabled(false);
    grid()->addWidget(b, row, col);
    return b;
  };
  int row = nextRow();
  // Two boxes to a row, in columns 1 and 2: index 3 lands in row + 1, column 2, and index 4 in row
  // + 2, column 1.
  for (size_t i = 0; i < std::size(kBoxes); ++i) box(kBoxes[i].text, kBoxes[i].id, row + int(i / 2), 1 + int(i % 2));
  row = nextRow();
  box("Archive", 1036, row, 1);
  auto* kind = new QLabel(this);
  kind->setObjectName("1037");
  grid()->addWidget(kind, row, 2);
  addRow("FileCheck", 1038);
  row = nextRow();
  grid()->addWidget(new QLabel("Label", this), row, 1, Qt::AlignRight);
  label_ = new QComboBox(this);
  label_->setObjectName("1025");
  grid()->addWidget(label_, row, 2);
  row = nextRow();
  for (size_t i = 0; i < std::size(kDebugBoxes); ++i) box(kDebugTexts[i], kDebugBoxes[i], row + int(i / 2), 1 + int(i % 2));
}

void itemDetailsPage::fill() {
  const Token& t = rec_.token;
  name_->setText(rec_.name.set ? rec_.name.text : infoField(t, 1));
  const uint32_t flags = tokenFlags(t);
  for (const flagBox& b : kBoxes) findChild<QCheckBox*>(QString::number(b.id))->setChecked(flags & (1u << b.bit));
  auto* archive = findChild<QCheckBox*>("1036");
  const bool inside = flags & (1u << 28), isArchive = flags & (1u << 29);
  archive->setChecked(inside || isArchive);
  // Being inside an archive wins over being one: with bits 28 and 29 both set, the box shows
  // string 90.
  archive->setText(inside ? qtResource(90) : isArchive ? qtResource(89) : QStringLiteral("Archive"));
  strBlock kind = strFromMediaType(flags & 0xFF);
  // The low byte of the flags is the media type; 0 leaves the text empty, but the block is freed
  // either way.
  findChild<QLabel*>("1037")->setText((flags & 0xFF) ? qtText(kind) : QString());
  memFreeDA(&kind);
  findChild<QLabel*>("1038")->setText(infoField(t, 18));
  // A negative label in the record means none was taken over yet. Once it is loaded or chosen, a
  // later fill keeps it, so a pending choice survives a page change.
  if (rec_.label < 0) rec_.label = tokenGetLabel(t) < 0 ? 0 : tokenGetLabel(t);
  dspFillChoiceCombo(label_, dspLabelChoices(false, rec_.label, false, true));
  label_->setEnabled(rec_.writable);
  const bool debug = optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats);
  const bool readOnly = tokenIsReadOnly(t) || tokenTestFlag(t, attrShownReadOnly);
  // Any answer other than 1 counts as not online.
  const bool online = dbCatOnline(rec_.catalogItem.id2, true) == 1;
  const bool states[] = {wbUp().kindHasXmp(tokenFileType(t, false)), online && !readOnly, readOnly, online};
  for (size_t i = 0; i < std::size(kDebugBoxes); ++i) {
    auto* b = findChild<QCheckBox*>(QString::number(kDebugBoxes[i]));
    b->setVisible(debug);
    b->setChecked(states[i]);
  }
}

void itemDetailsPage::leave() {
  // The combo's index is itself the label number, so the choices must stay in label order. With
  // nothing selected the index is -1 and the record keeps its value.
  if (label_->currentIndex() >= 0) rec_.label = label_->currentIndex();
}

statusCode itemDetailsPage::apply() {
  if (!label_->isEnabled()) return stOk;
  // The page may still be showing when the sheet is applied, so the combo is read first.
  leave();
  if (rec_.label < 0 || rec_.label == tokenGetLabel(rec_.token)) return stOk;
  // The label's setter announces the change itself.
  return tokenSetLabel(rec_.token, rec_.label);
}
