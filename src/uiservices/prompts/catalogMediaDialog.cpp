/*
 * Shows one dialog in two roles: with a request it asks for the medium of a catalog, without one
 * it asks what to do about a catalog that already exists. ask4Media and dspCatExistsProc build it
 * on the UI thread and turn the code of exec() into their result. build() makes the controls of
 * both roles and each constructor then hides what its role does not use. In the request role, poll
 * and use write their answer into the request before they leave through done, which stops the
 * timer and puts the offline option back.
 */
#include "uiservices/prompts/catalogMediaDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatTexts.h"
#include "database/dbCodes.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/prompts/promptFrame.h"
#include "uiservices/qtStrings.h"

namespace {

// Strings.
constexpr uint32_t msgNa = 3;
constexpr uint32_t msgReadOnly = 8701;       // "Read-Only"
constexpr uint32_t msgInexact = 8284;        // "There is already a catalog for the given media :"
constexpr uint32_t msgExistsCaption = 8285;  // "Catalog for Media exists..."
constexpr uint32_t msgChooseFolder = 8819;   // "Please select the desired new location for this catalog"
constexpr uint32_t msgLocalOnly = 9007;      // "Keep Orvisto restricted to locally mounted drives"
constexpr uint32_t msgSkip = 9311, msgSkipAll = 9312, msgIgnore = 9313;
constexpr uint32_t msgMediaCaption = 13900, msgMediaText = 13901;
constexpr uint32_t msgUse = 13912, msgRemember = 13913, msgCreateNew = 13914, msgUpdate = 13915,
                   msgIgnoreAll = 13916, msgShowCatalog = 13917, msgCancel = 13918, msgDrive = 13911;

// The modes of the media request.
constexpr uint16_t modeSkipAll = 16464, modeIgnoreAll = 16463;
// Item data of the drive combo: entries that name nothing, and the first
// number of the folders added with "...".
constexpr int itemNone = 9999, itemNoFolder = 1386, itemFirstFolder = 1387;
// The medium kind of a server disk.
constexpr int32_t kindServerDisk = 9;
constexpr int catalogIconSize = 32;
constexpr int tooltipCharacters = 255;

// Read once, when a request dialog starts its timer, so a change reaches only dialogs opened
// later.
int g_pollMs = 2000;

// The catalog's fields: the field id, the control, "n.a." when empty, and
// whether the control is emptied first.
struct fieldRow {
  uint32_t fieldId;
  const char* control;
  uint32_t labelId;
  bool na;
};
constexpr fieldRow kFields[] = {
    {1, "989", 13902, false},     {515, "991", 13903, false},  {103, "995", 13904, false},
    {25, "1024", 13905, true},    {24, "2027", 13906, false},  {2, "1027", 13907, false},
    {116, "1011", 13908, true},   {1171, "1019", 13909, true},
};
// Has the same field id as the first row of kFields but is read with a folder token, so it stays
// out of that table's loop.
constexpr fieldRow kFolderField{1, "1059", 13910, true};

// A label as the database's text target.
struct labelTarget final : dbTextTarget {
  explicit labelTarget(QLabel* l) : label(l) {}
  void setText(std::u16string_view text) override { label->setText(qtText(text)); }
  QLabel* label;
};

// The label is cleared before the read, so no text of an earlier catalog stays when the field
// yields nothing. A dialog without the control is passed over.
void setField(QWidget* dialog, const Token& t, const fieldRow& f) {
  auto* l = dialog->findChild<QLabel*>(f.control);
  if (!l) return;
  l->clear();
  labelTarget target(l);
  if (dbSetWindowTextField(t, f.fieldId, target, f.na, true) != stOk && f.na) l->setText(qtResource(msgNa));
}

// Two reasons make a catalog read-only: a protection other than writable, or the 64-bit format
// while the option to write extended catalogs is off. xcf reports the second one alone, so a
// writable 64-bit catalog with the option off gives true for both.
bool catalogReadOnly(uint32_t catId, bool* xcf) {
  *xcf = dbCatFormat(catId) == int32_t(catFormat64) && !optGetBool(prfWriteExtendedCatalogs);
  return dbCatProtection(catId) != int32_t(catAccessWritable) || *xcf;
}

// Auto-default is switched off because QDialog would otherwise let Enter press one of these
// buttons. Text id 0 leaves the caption empty for the caller to set.
QPushButton* button(const char* name, uint32_t textId, QWidget* parent) {
  auto* b = new QPushButton(textId ? qtResource(textId) : QString(), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Zero and negative values fall back to 2000, since a QTimer with interval 0 would fire on each
// pass of the event loop.
void dspSetMediaPollInterval(int ms) { g_pollMs = ms > 0 ? ms : 2000; }

// readOnlyMark governs the mark and "(xcf)" alone: the update button is disabled for a read-only
// catalog either way, and nothing here enables it again.
void dspFillCatalogInfo(QWidget* dialog, uint32_t catId, bool readOnlyMark, dspCatalogInfo* info) {
  if (!dialog) return;
  const Token t = dbCatToken(catId);
  for (const fieldRow& f : kFields) setField(dialog, t, f);
  const Token folder{tokenKindCatFolder, t.id1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
  setField(dialog, folder, kFolderField);

  bool xcf = false;
  const bool readOnly = catalogReadOnly(catId, &xcf);
  auto* mark = dialog->findChild<QLabel*>("1429");
  auto* xcfText = dialog->findChild<QLabel*>("1435");
  if (info) info->catId = catId;
  if (readOnly && readOnlyMark) {
    QString tip = qtResource(msgReadOnly);
    if (xcf) tip += QStringLiteral(" (xcf)");
    // Cut after the suffix is added, so the limit holds for the whole tip.
    tip = tip.left(tooltipCharacters);
    const QPixmap icon = promptFrame().resourceIcon(promptIconReadOnly, 16);
    if (mark) {
      mark->setPixmap(icon);
      mark->setToolTip(tip);
      mark->show();
    }
    if (xcfText) xcfText->setVisible(xcf);
    if (info) {
      info->readOnlyIcon = icon;
      info->tooltip = tip;
    }
  } else {
    if (mark) mark->hide();
    if (xcfText) xcfText->hide();
  }
  if (readOnly)
    if (auto* update = dialog->findChild<QPushButton*>("update")) update->setEnabled(false);
  // use() looks at the enabled state as well, so disabling the box is enough to keep a choice from
  // being remembered.
  if (auto* remember = dialog->findChild<QCheckBox*>("1302"))
    remember->setEnabled(dbCatProtection(catId) == int32_t(catAccessWritable) && !tokenIsReadOnly(t));
}

catalogMediaDialog::catalogMediaDialog(uint32_t catId, uiMediaRequest* request, QWidget* owner)
    : QDialog(owner), catId_(catId), token_(dbCatToken(catId)), request_(request) {
  build();
  setWindowTitle(qtResource(msgMediaCaption));
  text_->setText(qtResource(msgMediaText));
  createNew_->hide();
  update_->hide();
  question_->hide();
  showCatalog_->hide();
  // The mode changes labels and the visibility of ignoreAll, not the result codes: 16464 gives
  // "Skip" and "Skip All", 16463 "Ignore" and "Ignore All", and other modes leave "Cancel" alone.
  const uint16_t mode = request ? request->dialogMode : 0;
  if (mode == modeSkipAll) {
    ignoreAll_->setText(qtResource(msgSkipAll));
    cancel_->setText(qtResource(msgSkip));
  } else if (mode == modeIgnoreAll) {
    cancel_->setText(qtResource(msgIgnore));
  } else {
    ignoreAll_->hide();
  }
  // Taken before the box below is connected, because the box writes the option at once and done()
  // needs the old value.
  offlineAtOpen_ = optGetBool(prfIsOffline);
  if (dbCatKind(catId) == kindServerDisk) {
    // Set before the connect, so that showing the present state does not itself write the option.
    localOnly_->setChecked(offlineAtOpen_ != 0);
    localOnly_->show();
    connect(localOnly_, &QCheckBox::toggled, this, [](bool on) { optSetBool(prfIsOffline, on ? 1 : 0); });
  }
  dspFillCatalogInfo(this, catId, false, &info_);
  // The item data of each row is what use() later returns as the drive.
  promptFrame().driveRows(drives_, dbCatIsRemovable(catId));
  poll_ = new QTimer(this);
  connect(poll_, &QTimer::timeout, this, &catalogMediaDialog::poll);
  // The first look at the volume comes one full interval after opening, not at once.
  poll_->start(g_pollMs);
}

// request_ stays null here, and the other methods tell the roles apart by that: done() then leaves
// the option alone and cancelling gives -1.
catalogMediaDialog::catalogMediaDialog(uint32_t catId, QWidget* owner) : QDialog(owner), catId_(catId), token_(dbCatToken(catId)) {
  build();
  setWindowTitle(qtResource(msgExistsCaption));
  text_->setText(qtResource(msgInexact));
  drives_->hide();
  drivesLabel_->hide();
  use_->hide();
  remember_->hide();
  browse_->hide();
  ignoreAll_->hide();
  question_->hide();
  dspFillCatalogInfo(this, catId, true, &info_);
}

catalogMediaDialog::~catalogMediaDialog() = default;

// Runs after the member initialisers because the icon needs catId_. The object names matter:
// dspFillCatalogInfo and eventFilter find the controls by them.
void catalogMediaDialog::build() {
  setObjectName("Dialog142");
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName("1014");
  text_->setWordWrap(true);
  layout->addWidget(text_);

  auto* middle = new QHBoxLayout;
  icon_ = new QLabel(this);
  icon_->setObjectName("icon");
  icon_->setPixmap(promptFrame().catalogIcon(catId_, catalogIconSize));
  icon_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  icon_->setMinimumWidth(catalogIconSize + 16);
  middle->addWidget(icon_);
  auto* form = new QFormLayout;
  auto addField = [&](const fieldRow& f) {
    auto* value = new QLabel(this);
    value->setObjectName(f.control);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The folder row has field id 1 too, so the control is compared as well; without that the mark
    // and "(xcf)" would be made twice.
    if (f.fieldId == 1 && f.control == kFields[0].control) {
      auto* row = new QHBoxLayout;
      row->addWidget(value, 1);
      auto* mark = new QLabel(this);
      mark->setObjectName("1429");
      mark->hide();
      auto* xcf = new QLabel(QStringLiteral("(xcf)"), this);
      xcf->setObjectName("1435");
      xcf->hide();
      row->addWidget(mark);
      row->addWidget(xcf);
      form->addRow(qtResource(f.labelId), row);
    } else {
      form->addRow(qtResource(f.labelId), value);
    }
    // A QLabel has no double-click signal, so the dialog watches the events of the medium kind
    // itself.
    if (f.fieldId == 103) value->installEventFilter(this);
  };
  for (const fieldRow& f : kFields) addField(f);
  addField(kFolderField);
  middle->addLayout(form, 1);
  layout->addLayout(middle);

  // The drive list with "Use" and "...", the remember box and the box of server disks.
  auto* driveRow = new QHBoxLayout;
  drivesLabel_ = new QLabel(qtResource(msgDrive), this);
  drives_ = new QComboBox(this);
  drives_->setObjectName("1158");
  drives_->setMinimumWidth(260);
  use_ = button("use", msgUse, this);
  browse_ = button("browse", 0, this);
  browse_->setText(QStringLiteral("..."));
  driveRow->addWidget(drivesLabel_);
  driveRow->addWidget(drives_, 1);
  driveRow->addWidget(use_);
  driveRow->addWidget(browse_);
  layout->addLayout(driveRow);
  remember_ = new QCheckBox(qtResource(msgRemember), this);
  remember_->setObjectName("1302");
  layout->addWidget(remember_);
  localOnly_ = new QCheckBox(qtResource(msgLocalOnly), this);
  localOnly_->setObjectName("1405");
  localOnly_->hide();
  layout->addWidget(localOnly_);

  auto* buttons = new QHBoxLayout;
  question_ = button("question", 0, this);
  question_->setText(QStringLiteral("?"));
  createNew_ = button("createNew", msgCreateNew, this);
  update_ = button("update", msgUpdate, this);
  showCatalog_ = button("showCatalog", msgShowCatalog, this);
  ignoreAll_ = button("ignoreAll", msgIgnoreAll, this);
  cancel_ = button("cancel", msgCancel, this);
  buttons->addWidget(question_);
  buttons->addWidget(showCatalog_);
  buttons->addStretch(1);
  buttons->addWidget(createNew_);
  buttons->addWidget(update_);
  buttons->addWidget(ignoreAll_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  connect(use_, &QPushButton::clicked, this, &catalogMediaDialog::use);
  connect(browse_, &QPushButton::clicked, this, &catalogMediaDialog::browse);
  connect(question_, &QPushButton::clicked, this, &catalogMediaDialog::identify);
  connect(ignoreAll_, &QPushButton::clicked, this, [this] { cancel(true); });
  connect(cancel_, &QPushButton::clicked, this, [this] { cancel(false); });
  connect(createNew_, &QPushButton::clicked, this, [this] { done(uiCatalogCreateNew); });
  connect(update_, &QPushButton::clicked, this, [this] { done(uiCatalogUpdate); });
  connect(showCatalog_, &QPushButton::clicked, this, &catalogMediaDialog::showCatalog);
}

// The event is passed on after the test, so a double click still selects text in the label.
// Without a request "?" stays hidden.
bool catalogMediaDialog::eventFilter(QObject* watched, QEvent* e) {
  // A double click on the medium kind offers the identification report.
  if (e->type() == QEvent::MouseButtonDblClick && watched->objectName() == QLatin1String("995") && request_)
    question_->show();
  return QDialog::eventFilter(watched, e);
}

void catalogMediaDialog::done(int code) {
  // closed_ lets this block run once, however often done() is called. Opened with the option at 0
  // and the box then ticked, the request gets offlineOverride 1 while the option goes back to 0.
  // isHidden() tells whether the box was offered, whatever the visibility of the dialog itself.
  if (request_ && !closed_) {
    closed_ = true;
    if (poll_) poll_->stop();
    // The box's state as the user left it (the option as it was without the box).
    request_->offlineOverride = localOnly_->isHidden() ? offlineAtOpen_ : uint8_t(localOnly_->isChecked());
    optSetBool(prfIsOffline, offlineAtOpen_);
    addedFolders_.clear();
  }
  QDialog::done(code);
}

// Escape and closing the window arrive here. The reject of QDialog would end with 0, which
// ask4Media takes for a given answer, so the two roles leave with their own cancel codes.
void catalogMediaDialog::reject() {
  if (request_) cancel(false);
  else done(-1);
}

// A result of 0 from the drive engine keeps the dialog waiting. Anything else closes it with code
// 0 and resultKind -1, which tells the asker that no drive or folder was picked.
void catalogMediaDialog::poll() {
  if (!request_ || closed_) return;
  if (drvIVfCO(catId_, nullptr, nullptr, nullptr, false) == 0) return;
  request_->resultKind = -1;
  done(0);
}

// The item data decides the kind of answer. Data 3 gives resultKind 0 with drive 3, while 1388
// gives resultKind -2 with the path kept by browse(). The two values that name nothing are sorted
// out first, because 9999 would pass for a folder and 1386 for a drive.
void catalogMediaDialog::use() {
  if (!request_ || drives_->currentIndex() < 0) return;
  const int data = drives_->currentData().toInt();
  if (data == itemNone || data == itemNoFolder) return;
  if (data < itemFirstFolder) {
    request_->resultKind = 0;
    request_->drive = uint32_t(data);
  } else {
    auto it = addedFolders_.find(data);
    if (it == addedFolders_.end()) return;
    request_->resultKind = -2;
    if (request_->path) {
      // The old string is released before it is replaced, so the caller must hand in an empty or
      // valid block; the new one is the caller's to free.
      memFreeDA(request_->path);
      *request_->path = strFromView(it->second);
    }
  }
  // A box that is ticked but disabled counts as not ticked.
  request_->remember = remember_->isEnabled() && remember_->isChecked() ? 1 : 0;
  done(0);
}

// Adds a folder as a further row of the combo. With two drive rows the first folder gets 1386 + 2
// = 1388. A cancelled chooser changes nothing.
void catalogMediaDialog::browse() {
  strBlock chosen{}, start{};
  if (!uiUp().chooseFolder(&chosen, msgChooseFolder, start)) return;
  // Numbered after the entries before it; never the number that names nothing.
  const int data = std::max(itemFirstFolder, itemNoFolder + drives_->count());
  // Kept as a string of its own because chosen is freed below, while use() needs the path later.
  addedFolders_[data] = std::u16string(strView(chosen));
  drives_->addItem(qtText(chosen), data);
  // Selected at once, so "Use" takes the new folder without another choice.
  drives_->setCurrentIndex(drives_->count() - 1);
  memFreeDA(&chosen);
}

// Calls the same engine function as poll() but asks for a report and ignores the result, so it
// does not close the dialog. An empty report shows no box.
void catalogMediaDialog::identify() {
  strBlock report{};
  drvIVfCO(catId_, nullptr, &report, nullptr, true);
  if (strLength(report)) dspMsgBox(report, uiBoxOk, uiBoxInformation, strBlock{});
  memFreeDA(&report);
}

// Alt turns a plain cancel into skip all. Escape comes through here too, so Alt counts there as
// well.
void catalogMediaDialog::cancel(bool ignoreAll) {
  if (!request_) {
    done(-1);
    return;
  }
  const bool alt = (uiUp().modifierKeys() & uiKeyAlt) != 0;
  done(ignoreAll || alt ? dspMediaSkipAll : dspMediaCancelled);
}

// Does not call done(), so the user can look at the catalog and still has to answer the prompt.
void catalogMediaDialog::showCatalog() {
  Token t = token_;
  const bool held = (uiUp().modifierKeys() & (uiKeyAlt | uiKeyShift)) != 0;
  shellUp().postMessage(appEventShowToken, &t, held ? 1 : 0);
}

// The catalog is looked up before the dialog is built, since the constructor reads its fields.
// Codes other than the three known ones become -1, as does a failure to run on the UI thread.
statusCode ask4Media(uint32_t catId, uiMediaRequest* request) {
  if (!request) return -1;
  if (!dbFindCatPtr(catId)) {
    logMsg(logDetail, "ask4Media with non-existing catalog prevented...", catId, 0, LOGSRC, __LINE__);
    return -1;
  }
  int code = -1;
  const bool ran = uiRunOnUiThread([&] {
    catalogMediaDialog d(catId, request, mainWnd());
    code = d.exec();
  });
  if (!ran) return -1;
  return code == 0 || code == dspMediaCancelled || code == dspMediaSkipAll ? statusCode(code) : statusCode(-1);
}

// Lets just the two real answers through. code starts at -1, so a dialog that never ran cannot
// look like a choice.
int32_t dspCatExistsProc(uint32_t catId) {
  int code = -1;
  const bool ran = uiRunOnUiThread([&] {
    catalogMediaDialog d(catId, mainWnd());
    code = d.exec();
  });
  if (!ran) return -1;
  return code == uiCatalogCreateNew || code == uiCatalogUpdate ? code : -1;
}
