// The Database page of the Preferences sheet.
#include "uiservices/databasePage.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/conversion.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "prefs/optionsRegistry.h"
#include "prefs/optionsSave.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "uiservices/display.h"
#include "uiservices/preferences.h"
#include "uiservices/qtStrings.h"

namespace {

// The speed slider runs against the stored delay: position = 16000 - delay. The range 500 to 16000
// thus covers delays from 15500 down to 0.
constexpr int kSpeedLow = 500, kSpeedHigh = 16000;
constexpr int kMemLow = 10, kMemHigh = 80, kMemStep = 10;
constexpr uint64_t kMeasureAgainMs = 20000;
constexpr size_t kTempPathLimit = 1900;
constexpr uint32_t kChooseTempTitle = 9008;

// The last measurement of a volume's free space, program-wide.
struct measurement {
  // Forces the first measurement, whatever the clock says; atMs means nothing until this is set.
  bool taken = false;
  uint64_t total = 0, free = 0, atMs = 0;
};
// These outlive the page, so a sheet opened again within the 20 s shows the earlier figures. The
// folder is not remembered with the figure: whoever changes the folder has to clear taken to get a
// new value at once.
measurement g_catFolder, g_temp;

// The free bytes of the folder's volume, measured anew when the last
// measurement is 20 s old or more (a failing measurement gives 0).
uint64_t freeOf(measurement& m, const strBlock& folder) {
  const uint64_t now = prefsDialogUp().nowMs();
  // A figure taken at 5000 ms is reused up to 24999 ms and measured again from 25000 ms. A failure
  // is kept just as long, as 0, so a volume that does not answer is not asked on each slider move.
  if (!m.taken || now - m.atMs >= kMeasureAgainMs) {
    m.total = m.free = 0;
    if (prefsDialogUp().freeSpace(folder, &m.total, &m.free) != stOk) m.total = m.free = 0;
    m.taken = true;
    m.atMs = now;
  }
  return m.free;
}

QString sizeText(uint64_t bytes) {
  strBlock s = strFromSize(bytes, 4);
  QString q = qtText(s);
  // The block from strFromSize belongs to this function and is freed once the QString has been
  // made from it.
  memFreeDA(&s);
  return q;
}
QString countText(uint64_t n) {
  strBlock s = strFromSize(n, 1);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

// The control number in decimal serves as the object name, by which findChild finds the labels
// that have no member of their own. A number used in a lookup must match one set in the
// constructor, as the results are used without a null test.
QString name(uint32_t control) { return QString::number(control); }

void showPath(QLabel* label, const QString& path) {
  label->setText(path);
  // The label may be cut off by the layout, so the tip carries the full path.
  label->setToolTip(path);
}

// The catalog folder's text of the live record.
strBlock liveCatFolder() { return optGetString(RootCatFolder, false); }

}  // namespace

// Only builds and connects the controls; setActive fills in the values. Child widgets and layouts
// belong to their Qt parents and need no deleting here.
databasePage::databasePage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  sync_ = new QCheckBox(QStringLiteral(" update shared database automatically (AutoSync) "), this);
  sync_->setObjectName(name(1170));
  v->addWidget(sync_);
  auto* speedRow = new QHBoxLayout;
  auto* speedLabel = new QLabel(QStringLiteral("Speed"), this);
  speedLabel->setObjectName(name(1177));
  auto* slow = new QLabel(QStringLiteral("slow"), this);
  slow->setObjectName(name(1178));
  speed_ = new QSlider(Qt::Horizontal, this);
  speed_->setObjectName(name(1171));
  speed_->setRange(kSpeedLow, kSpeedHigh);
  auto* fast = new QLabel(QStringLiteral("fast"), this);
  fast->setObjectName(name(1179));
  speedRow->addSpacing(20);
  speedRow->addWidget(speedLabel);
  speedRow->addWidget(slow);
  speedRow->addWidget(speed_, 1);
  speedRow->addWidget(fast);
  v->addLayout(speedRow);

  auto* group = new QGroupBox(QStringLiteral("Catalog Memory Usage"), this);
  auto* g = new QGridLayout(group);
  auto addRow = [&](int row, const char* text, uint32_t id) {
    g->addWidget(new QLabel(QString::fromLatin1(text), group), row, 0);
    auto* value = new QLabel(group);
    value->setObjectName(name(id));
    g->addWidget(value, row, 1, 1, 3);
    return value;
  };
  addRow(0, "Physical Memory", 10531);
  addRow(1, "Available Memory", 10532);
  g->addWidget(new QLabel(QStringLiteral("Maximum memory to use"), group), 2, 0);
  auto* memRow = new QHBoxLayout;
  memRow->addWidget(new QLabel(QStringLiteral("10 %"), group));
  memory_ = new QSlider(Qt::Horizontal, group);
  memory_->setObjectName(name(1176));
  memory_->setRange(kMemLow, kMemHigh);
  memory_->setTickPosition(QSlider::TicksBelow);
  memory_->setTickInterval(kMemStep);
  memory_->setPageStep(kMemStep);
  memRow->addWidget(memory_, 1);
  memRow->addWidget(new QLabel(QStringLiteral("80 %"), group));
  g->addLayout(memRow, 2, 1, 1, 2);
  auto* share = new QLabel(QStringLiteral("40% (1.500 MB)"), group);
  share->setObjectName(name(1173));
  g->addWidget(share, 2, 3);
  addRow(3, "Catalog Files", 1052);
  g->addWidget(new QLabel(QStringLiteral("in Memory"), group), 4, 0);
  auto* inMemory = new QLabel(group);
  inMemory->setObjectName(name(1174));
  g->addWidget(inMemory, 4, 1, 1, 2);
  auto* release = new QPushButton(QStringLiteral("Release"), group);
  release->setObjectName(name(1181));
  g->addWidget(release, 4, 3);
  v->addWidget(group);

  auto* disks = new QGridLayout;
  // Makes one row: the free space under the name value, the folder under the name path. The page
  // filters the events of the space label, because a QLabel has no signal for a double click.
  auto addSpace = [&](int row, const char* text, uint32_t value, uint32_t path) {
    disks->addWidget(new QLabel(QString::fromLatin1(text), this), row, 0);
    auto* space = new QLabel(this);
    space->setObjectName(name(value));
    space->installEventFilter(this);
    disks->addWidget(space, row, 1);
    auto* folder = new QLabel(this);
    folder->setObjectName(name(path));
    folder->setEnabled(false);
    // Keeps Qt from taking a path with characters such as < and > for rich text.
    folder->setTextFormat(Qt::PlainText);
    // A long path is cut at the page's edge rather than widening the sheet.
    folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folder->setMinimumWidth(120);
    disks->addWidget(folder, row, 2, 1, 3);
  };
  addSpace(0, "free disk space in Library", 1374, 1395);
  addSpace(1, "free disk space in Temp", 1375, 1394);
  removeCustom_ = new QPushButton(QStringLiteral("Remove custom"), this);
  removeCustom_->setObjectName(name(1407));
  auto* change = new QPushButton(QStringLiteral("Change"), this);
  change->setObjectName(name(1406));
  disks->addWidget(removeCustom_, 2, 3);
  disks->addWidget(change, 2, 4);
  disks->setColumnStretch(2, 1);
  v->addLayout(disks);
  v->addStretch(1);

  // clicked, unlike toggled, is not emitted by setChecked, so setActive has to call syncClicked
  // itself.
  connect(sync_, &QCheckBox::clicked, this, &databasePage::syncClicked);
  // Connected only now because setRange has already moved the sliders from 0 to their minimum,
  // which emits valueChanged. The handler needs the labels, and by this point they all exist.
  connect(speed_, &QSlider::valueChanged, this, [this] { showMemoryAndSpace(0); });
  connect(memory_, &QSlider::valueChanged, this, [this] { showMemoryAndSpace(0); });
  connect(release, &QPushButton::clicked, this, &databasePage::release);
  connect(change, &QPushButton::clicked, this, &databasePage::changeTemp);
  connect(removeCustom_, &QPushButton::clicked, this, &databasePage::removeTemp);
}

// Greys the speed slider and its three labels in or out. The record copy is not touched;
// killActive reads the check box later.
void databasePage::syncClicked(bool on) {
  for (const char* id : {"1171", "1177", "1178", "1179"})
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(id))) w->setEnabled(on);
}

// Moves the record copy into the controls; killActive goes the other way.
void databasePage::setActive() {
  const bool on = copy_->prfUseAutoSync != 0;
  sync_->setChecked(on);
  // A delay of 4000 puts the slider at 12000, and killActive turns that back into 4000. With
  // syncing off the slider rests at its slow end.
  speed_->setValue(on ? kSpeedHigh - int(copy_->prfAutoSyncDelay) : kSpeedLow);
  syncClicked(on);
  memory_->setValue(int(copy_->prfMemUsage));
  // Needed in addition to the slider's signal, which is not emitted when the value is already the
  // same. The percentage is passed on so that the label shows the record's own number.
  showMemoryAndSpace(copy_->prfMemUsage);
  strBlock folder = liveCatFolder();
  showPath(findChild<QLabel*>(name(1395)), qtText(folder));
  memFreeDA(&folder);
  showTempFolder();
  removeCustom_->setEnabled(optHasCustomTempPath());
}

void databasePage::showTempFolder() {
  strBlock temp = feGtp(false);
  showPath(findChild<QLabel*>(name(1394)), qtText(temp));
  memFreeDA(&temp);
}

bool databasePage::killActive() {
  if (sync_->isChecked()) {
    copy_->prfUseAutoSync = 1;
    // Written only while syncing is on. When it is off the slider may just rest at 500, and
    // storing that would replace the user's earlier delay by 15500.
    copy_->prfAutoSyncDelay = uint32_t(kSpeedHigh - speed_->value());
  } else {
    copy_->prfUseAutoSync = 0;
  }
  copy_->prfMemUsage = uint32_t(memory_->value());
  return true;
}

// Runs in a fixed order: the controls go to the copy, the copy to the live options, and optSave
// follows once all three are set. After that the new quota is passed on, and the sync thread is
// started if syncing is on.
bool databasePage::apply() {
  killActive();
  optSetBool(prfUseAutoSync, copy_->prfUseAutoSync);
  optSetInt(prfAutoSyncDelay, copy_->prfAutoSyncDelay);
  optSetInt(prfMemUsage, copy_->prfMemUsage);
  optSave();
  lsSetMemQuota(int16_t(copy_->prfMemUsage));
  if (copy_->prfUseAutoSync) lsStartSyncThread(false);
  return true;
}

// Refreshes the figures of the page. A percent of 0 stands for the slider's present position,
// which is what the slider signals and the other handlers pass.
void databasePage::showMemoryAndSpace(uint32_t percent) {
  if (percent == 0) percent = uint32_t(memory_->value());
  memStatus m{};
  memGetStatus(&m);
  const uint64_t p = m.totalPhysical, vspace = m.totalVirtual;
  // If the virtual memory is smaller than the physical, it is the real ceiling: it comes first and
  // the physical size follows in brackets.
  findChild<QLabel*>(name(10531))
      ->setText(vspace < p ? sizeText(vspace) + QStringLiteral(" (") + sizeText(p) + QStringLiteral(")") : sizeText(p));
  findChild<QLabel*>(name(10532))->setText(sizeText(m.availPhysical) + QStringLiteral(" (64bit)"));
  // The share is taken of the smaller of the two sizes, and multiplying before dividing keeps the
  // integer result exact to the byte: 40 % of 8000 is 320000 / 100 = 3200.
  findChild<QLabel*>(name(1173))
      ->setText(QString::number(percent) + QStringLiteral("% / ") + sizeText(std::min(p, vspace) * percent / 100));

  catFldSummary s{};
  dbCatFldSummary(0, &s);
  uint32_t loaded = 0;
  uint64_t held = 0;
  for (CatHeader* h : dbCatSnapshot()) {
    // Only catalogs that count and whose item data is loaded are considered.
    if (!dbCatDataCounts(h) || !h->itemData.data) continue;
    uint64_t size = 0;
    if (lsCatalogMemSize(h->catalogId, &size) == stOk) held += size;
    // Counted even when the size cannot be had, so the number of loaded catalogs stays right while
    // the sum lacks that one.
    ++loaded;
  }
  findChild<QLabel*>(name(1052))
      ->setText(countText(s.catalogs) + QStringLiteral(" (") + sizeText(s.fileSizes) + QStringLiteral(")"));
  findChild<QLabel*>(name(1174))->setText(countText(loaded) + QStringLiteral(" (") + sizeText(held) + QStringLiteral(")"));

  strBlock folder = liveCatFolder();
  // Goes through the cache, so dragging a slider does not query the volume at each step.
  findChild<QLabel*>(name(1374))->setText(sizeText(freeOf(g_catFolder, folder)));
  memFreeDA(&folder);
  strBlock temp = feGtp(false);
  findChild<QLabel*>(name(1375))->setText(sizeText(freeOf(g_temp, temp)));
  memFreeDA(&temp);
}

bool databasePage::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick &&
      (watched->objectName() == name(1374) || watched->objectName() == name(1375))) {
    // Refreshes the whole page; the disk figures themselves change only if they are at least 20 s
    // old.
    showMemoryAndSpace(0);
    return true;
  }
  return preferencesPage::eventFilter(watched, e);
}

void databasePage::release() {
  dspSetWaitCursor();
  lsFreeMemory(0, 0);
  dspSetArrowCursor();
  // Counts the loaded catalogs and their memory again, so the effect of the release shows.
  showMemoryAndSpace(0);
}

// Asks for a folder and ends in one of three ways: nothing changes, the choice is refused with a
// log entry and a beep, or it is stored and shown. Each way out has to free chosen.
void databasePage::changeTemp() {
  strBlock title = strFromResource(kChooseTempTitle);
  strBlock inUse = feGtp(false);
  strBlock chosen = prefsDialogUp().chooseFolder(title, inUse);
  memFreeDA(&title);
  // The folder in use carries its closing separator, a chosen one none.
  auto bare = [](std::u16string_view p) {
    while (p.size() > 1 && p.back() == u'/') p.remove_suffix(1);
    // The last character is kept, so the root "/" does not become empty. "/tmp/" and "/tmp" both
    // come out as "/tmp" and count as the same folder.
    return p;
  };
  // An empty choice counts as no change. The views point into both blocks, so inUse can be freed
  // only after this comparison.
  const bool differs = strLength(chosen) > 0 && bare(strView(chosen)) != bare(strView(inUse));
  memFreeDA(&inUse);
  if (!differs) {
    memFreeDA(&chosen);
    return;
  }
  // The tests run from left to right and stop at the first failure: fIFW sees only an existing
  // folder whose path is shorter than 1900 characters.
  if (!feExists(chosen) || !feIsFolder(chosen) || strLength(chosen) >= kTempPathLimit || !fIFW(chosen)) {
    logMsgStr(logNormal, chosen, "chosen customTempFilePath is unusable and was ignored: ", 0, 0, 0, LOGSRC, __LINE__);
    dspBeep(dspSoundFailure);
    memFreeDA(&chosen);
    return;
  }
  // Stored at once, unless nothing is saved in this run.
  optSetString(prfCustomTempPath, chosen, 1);
  memFreeDA(&chosen);
  // Has to follow optSetString, so that the copy picks up the live record's new value and not the
  // previous one.
  followLiveTemp();
  showTempFolder();
  showMemoryAndSpace(0);
  // The new folder's volume is measured at once.
  g_temp.taken = false;
  // The refresh above may have used a figure of the previous folder. With taken cleared, freeOf
  // measures regardless of the 20 s, and the label is written again.
  strBlock temp = feGtp(false);
  findChild<QLabel*>(name(1375))->setText(sizeText(freeOf(g_temp, temp)));
  memFreeDA(&temp);
  removeCustom_->setEnabled(true);
}

void databasePage::followLiveTemp() {
  // The copy reads the live record's temp folder and never owns it.
  copy_->prfCustomTempPath = optRecord()->prfCustomTempPath;
}

// Empties the custom path in the live options first, then shows the folder that feGtp gives from
// now on.
void databasePage::removeTemp() {
  strBlock none = strFromView(u"");
  optSetString(prfCustomTempPath, none, 0);
  memFreeDA(&none);
  followLiveTemp();
  showTempFolder();
  removeCustom_->setEnabled(false);
  showMemoryAndSpace(0);
  // Comes after showMemoryAndSpace because both write this label and the last one stands: the
  // cached figure may still be that of the custom folder's volume.
  findChild<QLabel*>(name(1375))->setText(sizeText(lsTempFreeSpace(false)));
  // Nothing is written in a run that saves nothing.
  if (!optGetBool(rtNoSave)) optRegDelete(prfCustomTempPath);
}
