// Dialog 146's controls and the routines that show and read them.
#include "uiservices/scanSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "prefs/optionIds.h"
#include "system/debug.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t kStringAll = 8318;
constexpr uint32_t kPdfContentText = 8928, kPdfThumbnailsText = 8929, kSevenZipText = 8930;
constexpr uint32_t kEpubText = 9166, kComicsText = 9167;
// 0 means all levels and is shown as text. A depth of 4 is valid but not listed, so it shows as no
// selection and survives a read unchanged.
constexpr uint16_t kDepths[] = {0, 10, 5, 3, 2, 1};
constexpr uint32_t kSizes[] = {128, 192, 256, 320, 512, 640};
constexpr uint32_t kLargeSizes[] = {1024, 2048, 4096};
// The highest depth shown as it is: 99 passes, 100 is treated as invalid.
constexpr uint16_t kMaxDepth = 99;

// The switches shown by a check box each, in the order they are shown and
// read; "Force full update" is QuickUpdate inverted.
struct switchRow {
  uint32_t control;
  uint8_t ScanSettings::*field;
  // Showing and reading both compare with this flag by !=, which undoes itself: QuickUpdate 1
  // shows an unchecked box, and an unchecked box reads back as 1.
  bool inverted;
};
// One table serves both directions, so a new row is shown and read without further code, provided
// the constructor adds a box with its id. Any nonzero field comes back as 1 after a read.
const switchRow kSwitches[] = {
    {scnCtlZip, &ScanSettings::prfScanArcZip, false},
    {scnCtlCab, &ScanSettings::prfScanArcCab, false},
    {scnCtlTar, &ScanSettings::prfScanArcTar, false},
    {scnCtlRar, &ScanSettings::prfScanArcRar, false},
    {scnCtlVersionInfo, &ScanSettings::prfScanVersionInfo, false},
    {scnCtlIgnoreInvisible, &ScanSettings::prfScnIgnoreInvisible, false},
    {scnCtlSequences, &ScanSettings::prfScnDiscoverSequences, false},
    {scnCtlForceFullUpdate, &ScanSettings::prfScnUseQuickUpdate, true},
    {scnCtlThoroughUpdate, &ScanSettings::prfScnThoroughQkUpd, false},
    {scnCtlFileCheck, &ScanSettings::prfScnMD5, false},
    {scnCtlAudio, &ScanSettings::prfScnMp3, false},
    {scnCtlImageInfo, &ScanSettings::prfScnImgInfos, false},
    {scnCtlImagePreviews, &ScanSettings::prfScnImgPreviews, false},
    {scnCtlVideoInfo, &ScanSettings::prfScnMovieInfos, false},
    {scnCtlVideoPreviews, &ScanSettings::prfScnMoviePreviews, false},
    {scnCtlTextPreviews, &ScanSettings::prfScnTextPreviews, false},
};

// The dialog's tool switches: the first control of each group decides
// whether the group is read (present and enabled).
struct toolRow {
  uint32_t control, leader;
  uint8_t ScanSettings::*field;
};
// The leader also picks the tool in optShowScanSettings: rows led by scnCtlPdfContent depend on
// the PDF tools, and the others, the book switches included, on 7-Zip.
const toolRow kToolSwitches[] = {
    {scnCtlSevenZip, scnCtlSevenZip, &ScanSettings::prfScnUse7zip},
    {scnCtlPdfContent, scnCtlPdfContent, &ScanSettings::prfScnXpdfReadContent},
    {scnCtlPdfThumbnails, scnCtlPdfContent, &ScanSettings::prfScnXpdfReadThumbnail},
    {scnCtlEpub, scnCtlEpub, &ScanSettings::prfScnReadBooksEPUB},
    {scnCtlComics, scnCtlEpub, &ScanSettings::prfScnReadBooksComix},
};

bool debugMenuOn() { return optGetBool(prfShowDebugMenu) != 0; }

// A value the list lacks gives index -1, which clears the selection. selectedValue then reports
// false, and that is how an unlisted size or depth outlives showing and reading.
void selectValue(QComboBox* list, uint32_t value) {
  if (list) list->setCurrentIndex(list->findData(value));
}

// The selected entry's value, or false with nothing selected.
bool selectedValue(QComboBox* list, uint32_t* value) {
  // On false, value is left untouched, so callers must test the result before using it.
  if (!list || list->currentIndex() < 0) return false;
  *value = list->currentData().toUInt();
  return true;
}

// setChecked does not emit QCheckBox::clicked, so filling the form from a record does not set off
// the form's own clicked signal.
void setChecked(QCheckBox* b, bool on) {
  if (b) b->setChecked(on);
}

}  // namespace

// Builds the controls and registers each check box and list under its id; the maps do not own the
// widgets, their Qt parents do. The lists are still empty afterwards: call optFillScanChoices
// first and optShowScanSettings second, or there is no entry to select.
scanSettingsForm::scanSettingsForm(bool withToolSwitches, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("scanSettings"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* group = new QGroupBox(QStringLiteral("When creating a catalog..."), this);
  group->setObjectName(QString::number(scnCtlGroup));
  auto* g = new QGridLayout(group);
  auto label = [&](const char* text, int row) {
    g->addWidget(new QLabel(QString::fromLatin1(text), group), row, 0, 1, 2);
  };
  // Wraps the list and its two captions in one widget, so that they share the grid cell beside the
  // preview switch. optShowScanSettings and optScanSizeSwitches disable the list alone, not the
  // captions.
  auto sizeList = [&](uint32_t id, int row) {
    auto* holder = new QWidget(group);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("Size"), holder));
    auto* list = new QComboBox(holder);
    list->setObjectName(QString::number(id));
    lists_[id] = list;
    h->addWidget(list);
    h->addWidget(new QLabel(QStringLiteral("pixel"), holder));
    h->addStretch(1);
    g->addWidget(holder, row, 1);
  };
  addBox(g, scnCtlExtendedFormat, "Use Extended Catalog Format", 0, 0, 2);
  addBox(g, scnCtlVersionInfo, "Read file version (slow!)", 1, 0);
  addBox(g, scnCtlFileCheck, "Generate FileCheck data (slow!)", 1, 1);
  addBox(g, scnCtlIgnoreInvisible, "Ignore invisible files", 2, 0);
  addBox(g, scnCtlSequences, "Discover image sequences", 2, 1);
  addBox(g, scnCtlForceFullUpdate, "Force full update", 3, 0);
  addBox(g, scnCtlThoroughUpdate, "thorough QkUpd", 3, 1);
  label("Look inside archives :", 4);
  addBox(g, scnCtlZip, "Zip Archives (.zip, .jar)", 5, 0);
  addBox(g, scnCtlCab, "Cab Archives (.cab)", 5, 1);
  addBox(g, scnCtlTar, "Tar Archives (.tar)", 6, 0);
  addBox(g, scnCtlRar, "Rar Archives (.rar, v3.2)", 6, 1);
  // Without the tool switches the box is not created, and box() returns null for its id; the show
  // and read routines rely on that to skip it.
  if (withToolSwitches) addBox(g, scnCtlSevenZip, nullptr, 7, 1)->setText(qtResource(kSevenZipText));
  g->addWidget(new QLabel(QStringLiteral("Include levels:"), group), 8, 0);
  auto* depth = new QComboBox(group);
  depth->setObjectName(QString::number(scnCtlDepth));
  lists_[scnCtlDepth] = depth;
  g->addWidget(depth, 8, 1, Qt::AlignLeft);
  label("Read media info for :", 9);
  addBox(g, scnCtlAudio, "Audio files (WAV, AAC && MP3 incl. tags)", 10, 0, 2);
  addBox(g, scnCtlImageInfo, "Image files (resolution, etc.)", 11, 0, 2);
  addBox(g, scnCtlVideoInfo, "Video files (AVI, MOV, M4V, MP4, FLV, MPG)", 12, 0, 2);
  label("Read previews for :", 13);
  addBox(g, scnCtlImagePreviews, "Image files (JPEG, TIFF, etc.)", 14, 0);
  sizeList(scnCtlImageSize, 14);
  addBox(g, scnCtlVideoPreviews, "Video files (AVI, MPG, MOV, etc.)", 15, 0);
  sizeList(scnCtlVideoSize, 15);
  addBox(g, scnCtlTextPreviews, "Text files (.txt .nfo .url .rtf)", 16, 0, 2);
  if (withToolSwitches) {
    addBox(g, scnCtlPdfContent, nullptr, 17, 0)->setText(qtResource(kPdfContentText));
    addBox(g, scnCtlPdfThumbnails, nullptr, 17, 1)->setText(qtResource(kPdfThumbnailsText));
    addBox(g, scnCtlEpub, nullptr, 18, 0)->setText(qtResource(kEpubText));
    addBox(g, scnCtlComics, nullptr, 18, 1)->setText(qtResource(kComicsText));
  }
  v->addWidget(group);
  // Created without a parent; addLayout below hands it to the form's main layout, which then owns
  // it. Rows added later through lowerRows() appear under these two boxes.
  lower_ = new QVBoxLayout;
  auto* confirm = new QCheckBox(QStringLiteral("Confirm these options before every scan"), this);
  auto* stored = new QCheckBox(QStringLiteral("Always prefer last used settings stored in each catalog"), this);
  for (auto [id, b] : {std::pair{scnCtlConfirm, confirm}, std::pair{scnCtlPreferStored, stored}}) {
    b->setObjectName(QString::number(id));
    boxes_[id] = b;
    // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
    const uint32_t clickedId = id;
    connect(b, &QCheckBox::clicked, this, [this, clickedId] { emit clicked(clickedId); });
    lower_->addWidget(b);
  }
  v->addLayout(lower_);
}

// The grid must already be installed on a widget, which becomes the box's parent. A null text
// gives an empty caption for the caller to set on the returned box. Reusing an id would replace
// the earlier box in the map while both stay on screen.
QCheckBox* scanSettingsForm::addBox(QGridLayout* grid, uint32_t id, const char* text, int row, int column,
                                    int span) {
  auto* b = new QCheckBox(text ? QString::fromLatin1(text) : QString(), grid->parentWidget());
  b->setObjectName(QString::number(id));
  boxes_[id] = b;
  grid->addWidget(b, row, column, 1, span);
  connect(b, &QCheckBox::clicked, this, [this, id] { emit clicked(id); });
  return b;
}

QCheckBox* scanSettingsForm::box(uint32_t id) const {
  auto it = boxes_.find(id);
  return it == boxes_.end() ? nullptr : it->second;
}

QComboBox* scanSettingsForm::list(uint32_t id) const {
  auto it = lists_.find(id);
  return it == lists_.end() ? nullptr : it->second;
}

// Refilling drops the current selection, and Qt then selects the first entry added to an empty
// list: all levels and 128 pixels. Call optShowScanSettings afterwards, or a read would store
// those values.
void optFillScanChoices(scanSettingsForm* form, bool largeSizes) {
  if (!form) return;
  const bool large = largeSizes || debugMenuOn();
  if (QComboBox* depth = form->list(scnCtlDepth)) {
    depth->clear();
    for (uint16_t d : kDepths) depth->addItem(d ? QString::number(d) : qtResource(kStringAll), uint32_t(d));
  }
  const uint32_t threshold = optGetInt(prfThumbnailsHqThreshold);
  auto fill = [&](QComboBox* list, bool marked) {
    if (!list) return;
    list->clear();
    auto add = [&](uint32_t size) {
      QString text = QString::number(size);
      // Marks sizes at or above the threshold: with 512, the entries 512 and 640 get the mark and
      // 320 does not.
      if (marked && threshold <= size) text += QStringLiteral(" (!)");
      list->addItem(text, size);
    };
    for (uint32_t s : kSizes) add(s);
    if (large)
      for (uint32_t s : kLargeSizes) add(s);
  };
  fill(form->list(scnCtlImageSize), true);
  fill(form->list(scnCtlVideoSize), false);
  // Hidden, the box still exists and takes part in showing and reading, so its setting is carried
  // through.
  if (QCheckBox* thorough = form->box(scnCtlThoroughUpdate)) thorough->setVisible(debugMenuOn());
}

void optShowScanSettings(scanSettingsForm* form, const optionsRecord& record) {
  if (!form) return;
  const ScanSettings& s = record.scan;
  for (const switchRow& r : kSwitches) setChecked(form->box(r.control), (s.*r.field != 0) != r.inverted);
  setChecked(form->box(scnCtlExtendedFormat), record.prfWriteExtendedCatalogs != 0);
  uint16_t depth = s.folderDepth;
  // The record is const and keeps its bad depth for now. The list shows all levels, so a depth of
  // 120 becomes 0 at the next optReadScanSettings.
  if (depth > kMaxDepth) {
    logMsg(logDetail, "INV fldDepth", depth, 0, LOGSRC, __LINE__);
    depth = 0;
  }
  selectValue(form->list(scnCtlDepth), depth);
  // Pictures are always encodable here (Qt's image layer).
  if (QComboBox* size = form->list(scnCtlImageSize)) {
    // Set here as well as in optScanSizeSwitches, because that routine answers clicks and showing
    // a record causes none.
    size->setEnabled(s.prfScnImgPreviews != 0);
    selectValue(size, s.prfScnImgPrvSize);
  }
  if (QComboBox* size = form->list(scnCtlVideoSize)) {
    size->setEnabled(s.prfScnMoviePreviews != 0);
    selectValue(size, s.prfScnMoviePrvSize);
  }
  const bool xpdf = optGetBool(rtXpdfFound) != 0;
  const bool sevenZip = record.sevenZipUsable != 0;
  for (const toolRow& r : kToolSwitches) {
    QCheckBox* b = form->box(r.control);
    if (!b) continue;
    const bool pdf = r.leader == scnCtlPdfContent;
    const bool usable = pdf ? xpdf : sevenZip;
    // The enabled state is more than display: optReadScanSettings skips a group whose leader is
    // disabled, so the record keeps its values while the tool is missing.
    b->setEnabled(usable);
    // The PDF boxes show unchecked while their tools are missing; the 7-Zip and book boxes show
    // the setting even when disabled.
    b->setChecked(pdf ? (usable && s.*r.field) : s.*r.field != 0);
  }
  setChecked(form->box(scnCtlConfirm), record.prfConfirmScanOpts != 0);
  setChecked(form->box(scnCtlPreferStored), record.prfPreferStoredSettings != 0);
}

// Writes into the record passed in and nowhere else. Fields without a control on this form keep
// their values, so start from a filled record, not an empty one.
void optReadScanSettings(scanSettingsForm* form, optionsRecord* record) {
  if (!form || !record) return;
  ScanSettings& s = record->scan;
  // These boxes are read whether enabled or not, unlike the tool switches below.
  for (const switchRow& r : kSwitches)
    if (QCheckBox* b = form->box(r.control)) s.*r.field = uint8_t(b->isChecked() != r.inverted);
  uint32_t v = 0;
  // Nothing selected means the value is not in the list, and the field stays as it was. A disabled
  // size list is still read, so switching previews off does not lose the size.
  if (selectedValue(form->list(scnCtlDepth), &v)) s.folderDepth = uint16_t(v);
  if (selectedValue(form->list(scnCtlImageSize), &v)) s.prfScnImgPrvSize = v;
  if (selectedValue(form->list(scnCtlVideoSize), &v)) s.prfScnMoviePrvSize = v;
  for (const toolRow& r : kToolSwitches) {
    QCheckBox* leader = form->box(r.leader);
    QCheckBox* b = form->box(r.control);
    // The leader's state decides for its whole group. In Qt a widget also counts as disabled while
    // a parent is, so disabling the form stops these switches from being read.
    if (leader && leader->isEnabled() && b) s.*r.field = uint8_t(b->isChecked());
  }
  if (QCheckBox* confirm = form->box(scnCtlConfirm)) record->prfConfirmScanOpts = uint8_t(confirm->isChecked());
}

// Changes the enabled state alone; the selected sizes stay. Clicks on other controls fall through
// both tests.
void optScanSizeSwitches(scanSettingsForm* form, uint32_t clicked) {
  if (!form) return;
  QCheckBox* images = form->box(scnCtlImagePreviews);
  QCheckBox* videos = form->box(scnCtlVideoPreviews);
  if (clicked == scnCtlImagePreviews && images && form->list(scnCtlImageSize))
    form->list(scnCtlImageSize)->setEnabled(images->isChecked());
  // A click on the image switch refreshes the video list too, from the video switch's own state.
  if ((clicked == scnCtlImagePreviews || clicked == scnCtlVideoPreviews) && videos && form->list(scnCtlVideoSize))
    form->list(scnCtlVideoSize)->setEnabled(videos->isChecked());
}
