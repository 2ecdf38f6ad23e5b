// The Catalogs page of the Preferences sheet.
#include "uiservices/catalogsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "prefs/optionsSave.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/scanSettingsForm.h"

namespace {

constexpr uint32_t kExtendedFormatNotice = 22044;

}  // namespace

catalogsPage::catalogsPage(optionsRecord* copy, QWidget* parent)
    : preferencesPage(copy, parent), form_(new scanSettingsForm(false, this)) {
  auto* v = new QVBoxLayout(this);
  v->addWidget(form_);
  v->addStretch(1);
  optFillScanChoices(form_, optRecord()->prfWriteExtendedCatalogs != 0);
  connect(form_, &scanSettingsForm::clicked, this, &catalogsPage::onClicked);
}

void catalogsPage::setActive() { optShowScanSettings(form_, *copy_); }

// Moves the widgets' values into the working copy, which is where apply takes them from; without
// this call first, apply would write the old values.
bool catalogsPage::killActive() {
  copy_->prfWriteExtendedCatalogs = uint8_t(form_->box(scnCtlExtendedFormat)->isChecked());
  QCheckBox* stored = form_->box(scnCtlPreferStored);
  // In Qt a widget counts as visible only while its parents are shown too, so this has to run
  // before the page is hidden, or a checked box would be stored as 0.
  copy_->prfPreferStoredSettings = uint8_t(stored->isVisible() && stored->isChecked());
  optReadScanSettings(form_, copy_);
  return true;
}

void catalogsPage::onClicked(uint32_t id) {
  if (id != scnCtlExtendedFormat) {
    optScanSizeSwitches(form_, id);
    return;
  }
  QCheckBox* extended = form_->box(scnCtlExtendedFormat);
  if (extended->isChecked() && !copy_->spExtFmtWasWarned) {
    if (dspAskMsg(kExtendedFormatNotice) != uiAnswerOk) {
      // The early return leaves the size lists as they are and the shown mark unset, so the next
      // check asks again.
      extended->setChecked(false);
      return;
    }
    copy_->spExtFmtWasWarned = 1;
  }
  optFillScanChoices(form_, extended->isChecked());
  const ScanSettings& s = copy_->scan;
  // Selects by stored value, not by row. A value the refilled list lacks makes findData return -1,
  // which clears the selection: 2048 in the copy with the extended format unchecked shows no size.
  auto reselect = [](QComboBox* list, uint32_t value) { list->setCurrentIndex(list->findData(value)); };
  reselect(form_->list(scnCtlImageSize), s.prfScnImgPrvSize);
  reselect(form_->list(scnCtlVideoSize), s.prfScnMoviePrvSize);
  reselect(form_->list(scnCtlDepth), s.folderDepth);
}

bool catalogsPage::apply() {
  optionsRecord* live = optRecord();
  live->scan = copy_->scan;
  live->prfConfirmScanOpts = copy_->prfConfirmScanOpts;
  // Has to be read before the next line overwrites it, since the comparison after the save decides
  // whether the views are refreshed.
  const uint8_t formatBefore = live->prfWriteExtendedCatalogs;
  live->prfWriteExtendedCatalogs = copy_->prfWriteExtendedCatalogs;
  live->spExtFmtWasWarned = copy_->spExtFmtWasWarned;
  live->prfPreferStoredSettings = copy_->prfPreferStoredSettings;
  optSave();
  if (live->prfWriteExtendedCatalogs != formatBefore) shellUp().postMessage(appEventRefreshViews, nullptr, 0);
  return true;
}
