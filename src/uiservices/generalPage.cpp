// The General page of the Preferences sheet.
#include "uiservices/generalPage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "prefs/optionsCatFolder.h"
#include "prefs/optionsSave.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/preferences.h"
#include "uiservices/qtStrings.h"

namespace {

// The check boxes in their order on the page: control, text, option, shown
// inverted.
struct switchRow {
  // Resource number of the box; its decimal text becomes the widget's object name, by which the
  // other methods find the box again.
  uint32_t control;
  const char* text;
  // Key for both sides: field() maps it to a byte of the page's copy, and optSetBool() takes it
  // when apply() writes the live options.
  uint32_t option;
  // True when a ticked box stands for a stored 0. With prfEnableFileDelete at 1 the "Disable all
  // file delete commands" box is clear; ticking it stores 0.
  bool inverted;
};
// This table drives the building, filling, reading back and applying of the boxes. A new row also
// needs its own case in field(), or it would share the byte of prfEnableFileDelete.
constexpr switchRow kSwitches[] = {
    {1169, "use QuickLaunch Cache", prfUseQlc, false},
    {1180, "Keep loaded catalogs online at next start", prfKeepCatsLoaded, false},
    {1087, "Sort the library window alphabetically", prfSortTreeView, false},
    {1266, "Sort folders separately in detail views", prfSortSimulateExplorer, false},
    {1080, "Play a sound after some long operations", prfPlaySound, false},
    {1161, "Show tooltips for catalogs and certain items", prfShowToolTips, false},
    {1227, "Automatically check for updates online (monthly)", prfCheckUpdatesAuto, false},
    {1373, "Ask confirmation when deleting items or catalogs", prfConfirmDeletion, false},
    {1414, "Always rename original files if available", prfAlwaysRenameLinkedFiles, false},
    {1415, "Disable all file delete commands", prfEnableFileDelete, true},
};

// The step sets the tick spacing and the moves by key or page; dragging the slider can still stop
// between steps, for example at 100.
constexpr int kSizeLow = 64, kSizeHigh = 512, kSizeStep = 64;
constexpr uint32_t kChooseTitle = 11;
// "A search is running ..." (the folder cannot be switched meanwhile).
constexpr uint32_t kFindRunsText = 18900;

// The copy's byte of a switch as the live record's setters name it.
uint8_t& field(optionsRecord* r, uint32_t option) {
  switch (option) {
    case prfUseQlc: return r->prfUseQlc;
    case prfKeepCatsLoaded: return r->prfKeepCatsLoaded;
    case prfSortTreeView: return r->prfSortTreeView;
    case prfSortSimulateExplorer: return r->prfSortSimulateExplorer;
    case prfPlaySound: return r->prfPlaySound;
    case prfShowToolTips: return r->prfShowToolTips;
    case prfCheckUpdatesAuto: return r->prfCheckUpdatesAuto;
    case prfConfirmDeletion: return r->prfConfirmDeletion;
    case prfAlwaysRenameLinkedFiles: return r->prfAlwaysRenameLinkedFiles;
    // Serves prfEnableFileDelete, the one option of the table without a case, and any value not
    // listed above.
    default: return r->prfEnableFileDelete;
  }
}

QString name(uint32_t control) { return QString::number(control); }

}  // namespace

// Builds the widgets and their connections only. Apart from the recent folders, the option values
// are put in by setActive().
generalPage::generalPage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Database Folder"), this);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  folders_ = new QComboBox(this);
  folders_->setObjectName(name(10621));
  folders_->setEditable(false);
  folders_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  folders_->setMinimumContentsLength(30);
  folders_->view()->setMinimumWidth(400);
  browse_ = new QPushButton(QStringLiteral("..."), this);
  browse_->setObjectName(name(1063));
  row->addWidget(label);
  row->addWidget(folders_, 1);
  row->addWidget(browse_);
  v->addLayout(row);

  for (const switchRow& s : kSwitches) {
    auto* box = new QCheckBox(QString::fromLatin1(s.text), this);
    box->setObjectName(name(s.control));
    v->addWidget(box);
  }
  auto* qlc = findChild<QCheckBox*>(name(1169));
  auto* keep = findChild<QCheckBox*>(name(1180));
  // toggled fires only when the state changes, so setActive() also sets the enabled state itself.
  // A disabled box keeps its tick, and killActive() still stores it.
  connect(qlc, &QCheckBox::toggled, keep, &QWidget::setEnabled);

  auto* sizeRow = new QHBoxLayout;
  auto* sizeLabel = new QLabel(QStringLiteral("Thumbnail Previews Display Size:"), this);
  sizeLabel->setObjectName(name(1242));
  sizeText_ = new QLabel(QStringLiteral("512"), this);
  sizeText_->setObjectName(name(1245));
  sizeRow->addWidget(sizeLabel);
  sizeRow->addWidget(sizeText_);
  sizeRow->addWidget(new QLabel(QStringLiteral("pixel"), this));
  sizeRow->addStretch(1);
  v->addLayout(sizeRow);
  auto* sliderRow = new QHBoxLayout;
  auto* low = new QLabel(QString::number(kSizeLow), this);
  low->setObjectName(name(1243));
  size_ = new QSlider(Qt::Horizontal, this);
  size_->setObjectName(name(1241));
  size_->setRange(kSizeLow, kSizeHigh);
  size_->setTickPosition(QSlider::TicksBelow);
  size_->setTickInterval(kSizeStep);
  size_->setPageStep(kSizeStep);
  size_->setSingleStep(kSizeStep);
  auto* high = new QLabel(QString::number(kSizeHigh), this);
  high->setObjectName(name(1244));
  sliderRow->addWidget(low);
  sliderRow->addWidget(size_, 1);
  sliderRow->addWidget(high);
  sliderRow->addSpacing(40);  // room for the picture beside the slider
  v->addLayout(sliderRow);
  v->addStretch(1);
  connect(size_, &QSlider::valueChanged, sizeText_, [this](int n) { sizeText_->setText(QString::number(n)); });

  connect(browse_, &QPushButton::clicked, this, &generalPage::chooseFolder);
  // activated is emitted for a user's choice only, so refilling the combo from code does not run
  // pickRecent().
  connect(folders_, &QComboBox::activated, this, &generalPage::pickRecent);
  refillRecent();
}

void generalPage::refillRecent() {
  prefsDialogUp().fillRecentCombo(folders_, &copy_->prfRecentRCFs, optRecentCatFolderType, 0,
                                  optRecentCatFoldersShown);
}

void generalPage::setActive() {
  // A catalog folder given on the command line stays fixed: neither the combo nor the browse
  // button can change it.
  const bool fixed = copy_->catFolderFromCmdLine != 0;
  folders_->setEnabled(!fixed);
  browse_->setEnabled(!fixed);
  for (const switchRow& s : kSwitches) {
    const bool on = field(copy_, s.option) != 0;
    findChild<QCheckBox*>(name(s.control))->setChecked(s.inverted ? !on : on);
  }
  findChild<QCheckBox*>(name(1180))->setEnabled(copy_->prfUseQlc != 0);
  size_->setValue(int(copy_->prfDspImgThumbnailSize));
  // Needed beside the slider's signal, which stays silent when the value does not change: the
  // slider starts at its minimum 64, so a stored 64 would leave the label at its initial "512".
  sizeText_->setText(QString::number(copy_->prfDspImgThumbnailSize));
}

// Moves the widgets' state into the copy, with no check that could refuse, and leaves the live
// options alone. apply() calls it first so that it compares current values.
bool generalPage::killActive() {
  for (const switchRow& s : kSwitches) {
    const bool on = findChild<QCheckBox*>(name(s.control))->isChecked();
    field(copy_, s.option) = uint8_t(s.inverted ? !on : on);
  }
  copy_->prfDspImgThumbnailSize = uint32_t(size_->value());
  return true;
}

// An empty path or one that fails the folder check leaves the copy and the combo as they were. The
// path stays the caller's to free.
void generalPage::takeFolder(const strBlock& path) {
  if (strLength(path) == 0 || optCheckCatFolder(path) != stOk) return;
  // The filler takes a plain function and an untyped pointer, so a static member casts the pointer
  // back to the combo.
  struct filler {
    static void fill(void* combo, FDA* list, uint32_t type, int32_t select, uint32_t maxCount) {
      prefsDialogUp().fillRecentCombo(static_cast<QComboBox*>(combo), list, type, select, maxCount);
    }
  };
  const optRecentComboFiller f{folders_, filler::fill};
  // The change goes to the page's copy; apply() later finds it by comparing RootCatFolder with the
  // live record's.
  optSetCatFolder(&f, copy_, path);
}

void generalPage::chooseFolder() {
  strBlock title = strFromResource(kChooseTitle);
  strBlock start = strDuplicate(copy_->RootCatFolder);
  strBlock chosen = prefsDialogUp().chooseFolder(title, start);
  memFreeDA(&title);
  memFreeDA(&start);
  takeFolder(chosen);
  memFreeDA(&chosen);
}

void generalPage::pickRecent(int index) {
  // A combo reports -1 for no entry, which would turn into a huge position in the cast below. The
  // index is used directly as the position in the recent list, so the combo must keep that list's
  // order.
  if (index < 0) return;
  strBlock path = optRecentCatFolderAt(&copy_->prfRecentRCFs, uint64_t(index));
  takeFolder(path);
  memFreeDA(&path);
}

// Both refusals come before the first write, so a false return leaves the live options unchanged
// and nothing saved.
bool generalPage::apply() {
  killActive();
  const optionsRecord* live = optRecord();
  const bool folderChanged = strView(copy_->RootCatFolder) != strView(live->RootCatFolder);
  if (folderChanged) {
    // The folder vanished since it was chosen: the user chooses again.
    if (optCheckCatFolder(copy_->RootCatFolder) != stOk) return false;
    // The folder cannot be switched while a find reads the catalogs.
    if (prefsDialogUp().runningFinds() > 0) {
      strBlock text = strFromResource(kFindRunsText);
      dspMsgBox(text, uiBoxOk, uiBoxInformation, strBlock{});
      memFreeDA(&text);
      return false;
    }
  }
  // These flags must be taken before the setters below run; afterwards copy and live record would
  // agree and no refresh would be sent.
  const bool tree = copy_->prfSortTreeView != live->prfSortTreeView ||
                    copy_->prfSortSimulateExplorer != live->prfSortSimulateExplorer;
  const bool list = copy_->prfDspImgThumbnailSize != live->prfDspImgThumbnailSize ||
                    copy_->prfSortSimulateExplorer != live->prfSortSimulateExplorer;
  const bool tips = copy_->prfShowToolTips != live->prfShowToolTips;

  // field() gives the stored sense, already turned round by killActive(), so inverted plays no
  // part here.
  for (const switchRow& s : kSwitches) optSetBool(s.option, field(copy_, s.option));
  optSetInt(prfDspImgThumbnailSize, copy_->prfDspImgThumbnailSize);
  optSave();
  prefsDialogUp().updateMainMenu();

  // With a new folder no separate tree refresh is posted, even if a sort option changed as well.
  if (folderChanged) {
    // The new folder's load refreshes the tree itself.
    if (prefsDialogUp().reloadCatalogFolder(copy_->RootCatFolder) != 0) return true;
  } else if (tree) {
    shellUp().postMessage(appEventRefreshViews, nullptr, 0);
  }
  // The last argument tells the two refreshes apart: 0 for the tree, 1 for the lists. A change of
  // prfSortSimulateExplorer sets both flags.
  if (list) shellUp().postMessage(appEventRefreshViews, nullptr, 1);
  if (tips) prefsDialogUp().settingsToInspector();
  return true;
}

void generalPage::paintEvent(QPaintEvent* e) {
  preferencesPage::paintEvent(e);
  // The program's picture beside the slider, 4 pixels right of it and 33
  // above its top.
  const QIcon icon = QIcon::fromTheme(QStringLiteral("folder-pictures"), style()->standardIcon(QStyle::SP_DirIcon));
  // The geometry is in the page's coordinates, which the painter uses too. right() is the last
  // column inside the slider: at x 10 and width 300 it is 309, so the picture covers columns 313
  // to 344.
  const QRect s = size_->geometry();
  QPainter p(this);
  icon.paint(&p, QRect(s.right() + 4, s.top() - 33, 32, 32));
}
