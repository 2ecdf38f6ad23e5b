/*
 * Adds a row of export options to Qt's save dialog and hands the confirmed path and options back
 * to the caller. The service function runs the dialog through uiRunOnUiThread and writes its two
 * outputs only afterwards, so a cancel leaves both untouched.
 */
#include "uiservices/kmzSaveDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

// The two arrays run in parallel: a stored size of 320 selects index 2 and its text 8655, while
// 100 matches no edge and selects index 0.
constexpr uint32_t edges[] = {0, 160, 320, 640};
constexpr uint32_t edgeNames[] = {8653, 8654, 8655, 8656};

}  // namespace

kmzSaveDialog::kmzSaveDialog(const uiKmzOptions& options, QWidget* owner) : QFileDialog(owner) {
  setObjectName(QStringLiteral("kmzSave"));
  setWindowTitle(qtResource(8628));
  // The options row needs the dialog's own widgets, not the desktop's.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setNameFilter(QStringLiteral("KMZ (*.kmz)"));
  setDefaultSuffix(QStringLiteral("kmz"));

  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("170"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("KMZ Photo Size"), row);
  size_ = new QComboBox(row);
  size_->setObjectName(QStringLiteral("1246"));
  label->setBuddy(size_);
  int selected = 0;
  for (int i = 0; i < 4; ++i) {
    size_->addItem(qtResource(edgeNames[i]), edges[i]);
    if (i && options.photoSize == edges[i]) selected = i;  // any other value: None
  }
  size_->setCurrentIndex(selected);
  metadata_ = new QCheckBox(QStringLiteral("Add metadata"), row);
  metadata_->setObjectName(QStringLiteral("1263"));
  metadata_->setChecked(options.metadata);
  time_ = new QCheckBox(QStringLiteral("Add time information "), row);
  time_->setObjectName(QStringLiteral("1264"));
  time_->setChecked(options.time);
  h->addWidget(label);
  h->addWidget(size_);
  h->addSpacing(12);
  h->addWidget(metadata_);
  h->addWidget(time_);
  h->addStretch(1);
  // The row goes below the last grid row and spans to the right edge; if the layout is not a grid,
  // it is not placed.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(row, grid->rowCount(), 0, 1, -1);
}

uiKmzOptions kmzSaveDialog::options() const {
  // The item data holds the edge itself, so the fourth entry gives 640, not 3.
  return uiKmzOptions{size_->currentData().toUInt(), metadata_->isChecked(), time_->isChecked()};
}

bool qtChooseKmzFile(strBlock* out, uiKmzOptions* options) {
  if (!out || !options) return false;
  QString chosen;
  uiKmzOptions left = *options;
  // The lambda works on locals by reference, so this call must not return before the lambda has
  // finished.
  uiRunOnUiThread([&] {
    kmzSaveDialog d(*options, mainWnd());
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
      chosen = d.selectedFiles().first();
      left = d.options();
    }
  });
  if (chosen.isEmpty()) return false;
  *out = strFromQtPath(chosen);
  *options = left;
  return true;
}
