// The scan options dialog.
#include "uiservices/scanOptionsDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/database.h"
#include "database/dbCatNames.h"
#include "database/tokenEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"
#include "uiservices/scanSettingsForm.h"

namespace {

constexpr uint32_t kCaption = 8711, kCaptionSuffix = 8454;
constexpr uint32_t kScan = 8713, kUpdate = 8714, kCancel = 8715, kSave = 8941, kMakeDefault = 8712;
constexpr int kPresetListWidth = 223;

// The presets' texts in list order (the stored settings only where offered).
struct presetEntry {
  // id is the preset number kept as the entry's item data, text the string id of its label.
  uint32_t id, text;
};
constexpr presetEntry kPresetEntries[] = {
    {scanPresetStored, 8921}, {scanPresetDefaults, 8922}, {scanPresetFull, 8923},        {scanPresetGood, 8924},
    {scanPresetFactory, 8925}, {scanPresetArchivesOnly, 8926}, {scanPresetNoMetadata, 8927},
};
// The separators' values: after the stored settings -1 (never applied),
// after the defaults 0 (shows the current preset again).
constexpr int kSeparatorNothing = -1, kSeparatorAgain = 0;

// Any kind other than an update or stored settings, the single-file test included, gets the "Scan"
// text.
uint32_t actionText(uint32_t kind) {
  if (kind == uiScanUpdate) return kUpdate;
  if (kind == uiScanStoredSettings) return kSave;
  return kScan;
}

}  // namespace

scanOptionsDialog::scanOptionsDialog(const scanDialogRecord& record, QWidget* owner)
    : QDialog(owner), record_(record), form_(new scanSettingsForm(true, this)), presets_(new QComboBox(this)) {
  setObjectName(QStringLiteral("146"));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  presets_->setObjectName(QString::number(scnCtlPresets));
  // Taken once from the record as it was passed in; it decides both the list's first entry and the
  // fallback to the defaults below.
  const bool stored = scanPresetOffersStored(record_);
  for (const presetEntry& e : kPresetEntries) {
    // Positions depend on this. With stored settings the list starts stored, "-", defaults, "-",
    // full, so full details is index 4; without them it is index 2. Entries are therefore found by
    // item data, not by position.
    if (e.id == scanPresetStored && !stored) continue;
    presets_->addItem(qtResource(e.text), e.id);
    if (e.id == scanPresetStored) presets_->addItem(QStringLiteral("-"), kSeparatorNothing);
    if (e.id == scanPresetDefaults) presets_->addItem(QStringLiteral("-"), kSeparatorAgain);
  }
  presets_->view()->setMinimumWidth(kPresetListWidth);
  auto* top = new QHBoxLayout;
  top->addWidget(presets_);
  top->addStretch(1);
  v->addLayout(top);
  v->addWidget(form_);

  auto* makeDefault = new QCheckBox(qtResource(kMakeDefault), this);
  makeDefault->setObjectName(QString::number(scnCtlMakeDefault));
  form_->lowerRows()->addWidget(makeDefault);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancelButton = new QPushButton(qtResource(kCancel), this);
  cancelButton->setObjectName(QStringLiteral("2"));
  action_ = new QPushButton(qtResource(actionText(record_.kind)), this);
  action_->setObjectName(QStringLiteral("1"));
  action_->setDefault(true);
  buttons->addWidget(cancelButton);
  buttons->addWidget(action_);
  v->addLayout(buttons);

  QString caption = qtResource(kCaption) + qtResource(kCaptionSuffix);
  if (record_.tokenValid) {
    // qtText copies the characters, so the block can be freed as soon as the caption holds them.
    strBlock name = tokenGetText(record_.token, 1);
    caption += QLatin1Char(' ') + qtText(name);
    memFreeDA(&name);
  }
  setWindowTitle(caption);

  form_->box(scnCtlForceFullUpdate)->setEnabled(record_.kind == uiScanUpdate);
  // The confirm box is enabled explicitly for the single-file test, while its settings cannot
  // become the defaults.
  if (record_.kind == uiScanTestFile) {
    form_->box(scnCtlConfirm)->setEnabled(true);
    makeDefault->setEnabled(false);
  }
  form_->box(scnCtlExtendedFormat)->hide();
  form_->box(scnCtlPreferStored)->hide();

  // The list shows the preset applied: without stored settings to offer
  // (a new catalog, no catalog, or one that holds none) the defaults, which
  // are what the stored preset gives then.
  if (record_.preset == scanPresetStored && !stored) record_.preset = scanPresetDefaults;
  // The choices are filled before the settings are shown, so that the values have entries to
  // select.
  optFillScanChoices(form_, optRecord()->prfWriteExtendedCatalogs != 0);
  optApplyScanPreset(&record_, record_.preset);
  optShowScanSettings(form_, record_.options);
  presets_->setCurrentIndex(presets_->findData(record_.preset));
  // With the action button disabled, cancelling is the only way out for a read-only catalog.
  if (record_.tokenValid && tokenIsReadOnly(record_.token)) action_->setEnabled(false);

  // activated comes only from the user's choice, not from setCurrentIndex, and unlike a change
  // signal it also comes when the current entry is picked again.
  connect(presets_, &QComboBox::activated, this, &scanOptionsDialog::presetChosen);
  connect(form_, &scanSettingsForm::clicked, this, [this](uint32_t id) { optScanSizeSwitches(form_, id); });
  connect(action_, &QPushButton::clicked, this, &scanOptionsDialog::act);
  connect(cancelButton, &QPushButton::clicked, this, &scanOptionsDialog::cancel);
}

// Applies the preset of the chosen entry to the record and shows it, which discards unsaved edits
// in the form. Picking the current preset again does nothing and keeps the edits; the separator
// after the defaults is the way to reset them. For example, with full details current and Zip
// unticked by hand, that separator ticks Zip again, while the full details entry leaves it
// unticked.
void scanOptionsDialog::presetChosen(int index) {
  const int value = presets_->itemData(index).toInt();
  if (value == kSeparatorNothing) return;
  const uint32_t preset = value == kSeparatorAgain ? record_.preset : uint32_t(value);
  if (value != kSeparatorAgain && preset == record_.preset) return;
  optApplyScanPreset(&record_, preset);
  optShowScanSettings(form_, record_.options);
  record_.preset = preset;
}

// Reads the form into the record, then updates the live options, then closes with Accepted. The
// caller takes the result from record(), so all changes to it must come before accept.
void scanOptionsDialog::act() {
  // The check box is not a member, so it is found by its control number as object name; the
  // constructor must keep setting that name.
  const bool makeDefault = findChild<QCheckBox*>(QString::number(scnCtlMakeDefault))->isChecked();
  optReadScanSettings(form_, &record_.options);
  optionsRecord* live = optRecord();
  if (makeDefault) live->scan = record_.options.scan;
  live->prfConfirmScanOpts = record_.options.prfConfirmScanOpts;
  // This must follow the copy to the live options, or the thorough update would become a default.
  // With Alt held and the default box ticked, the live flag keeps the form's value while this
  // scan's record gets 1.
  if (record_.kind == uiScanUpdate && (uiUp().modifierKeys() & (uiKeyShift | uiKeyAlt)))
    record_.options.scan.prfScnThoroughQkUpd = 1;
  accept();
}

void scanOptionsDialog::cancel() {
  optRecord()->prfConfirmScanOpts = uint8_t(form_->box(scnCtlConfirm)->isChecked());
  // Calls the base class by name: the overridden reject leads back to cancel and would recurse
  // without end.
  QDialog::reject();
}

// Escape and the window's close button cancel as the Cancel button does.
void scanOptionsDialog::reject() { cancel(); }

namespace {

// Returns 0 when accepted and -1 otherwise; out is written only on acceptance, so a cancelled
// dialog leaves the caller's settings as they were.
int runScanOptions(ScanSettings* out, const uiScanOptionsRequest& request) {
  scanOptionsDialog dialog(scanDialogRecordFor(request), mainWnd());
  if (dialog.exec() != QDialog::Accepted) return -1;
  if (out) *out = dialog.record().options.scan;
  return 0;
}

}  // namespace

int optScanOptionsDialog(ScanSettings* out, uint32_t kind, const Token* token, bool startWithStored) {
  // A null token or one that is not a catalog's gives 0xFFFFFFFF, the id used for no catalog.
  const uint32_t catId = token && token->kind == tokenKindCatalog ? token->id2 : 0xFFFFFFFFu;
  return runScanOptions(out, {kind, catId, startWithStored});
}

// Runs the dialog directly on the UI thread, or hands it over from a worker. The lambda holds
// references to this call's locals and parameters, so uiRunOnUiThread has to finish it before
// returning. A dialog that could not be run is reported as stCancelled, the same as a cancelled
// one.
statusCode scanOptionsEntry(ScanSettings* settings, const uiScanOptionsRequest& request) {
  int answer = -1;
  auto run = [&] { answer = runScanOptions(settings, request); };
  if (onUiThread())
    run();
  else if (!uiRunOnUiThread(run))
    return stCancelled;
  return answer == 0 ? stOk : stCancelled;
}
