/*
 * Builds the dialog that offers a newer version and turns its buttons into the updAnswer values.
 * The constructor creates the controls with the dialog as parent, so Qt deletes them with it, and
 * connects each button to done or reject. ask is the way in: it runs the dialog, then reads the
 * check box while the dialog still exists. The numeric object names are how the tests find the
 * dialog and its controls.
 */
#include "uiservices/updateAvailableDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

#include "imaging/graphicsIcons.h"
#include "resources/iconIds.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

updateAvailableDialog::updateAvailableDialog(const updDocument& found, bool automatic, QWidget* owner)
    : QDialog(owner), automatic_(new QCheckBox(QStringLiteral("Check for updates automatically (once a month)"), this)) {
  setObjectName(QStringLiteral("Dialog167"));
  setWindowTitle(QStringLiteral("Orvisto Update Available"));
  setModal(true);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("100"));
  // The icon is optional: if the picture or its conversion fails, the label stays empty.
  // QPixmap::fromImage makes its own pixmap, so both temporaries can be freed at the end of the
  // block.
  if (std::unique_ptr<gdiPicture> p(gdiResourceIcon(iconProgram, 32)); p) {
    std::unique_ptr<QImage> image(gdiToHBitmap(p.get()));
    if (image) icon->setPixmap(QPixmap::fromImage(*image));
  }
  auto* version = new QLabel(QStringLiteral("Orvisto ") + qtText(found.version), this);
  version->setObjectName(QStringLiteral("1225"));
  QFont bold = version->font();
  bold.setBold(true);
  version->setFont(bold);
  auto* changes = new QPlainTextEdit(qtText(found.changes), this);
  changes->setObjectName(QStringLiteral("1226"));
  changes->setReadOnly(true);
  automatic_->setObjectName(QStringLiteral("1227"));
  automatic_->setChecked(automatic);
  auto* download = new QPushButton(QStringLiteral("Download"), this);
  download->setObjectName(QStringLiteral("4865"));
  download->setDefault(true);
  auto* skip = new QPushButton(QStringLiteral("Skip This Version"), this);
  skip->setObjectName(QStringLiteral("4866"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  // done closes the dialog and makes its argument the result of exec, so ask returns the button's
  // value directly.
  connect(download, &QPushButton::clicked, this, [this] { done(updAnswerDownload); });
  connect(skip, &QPushButton::clicked, this, [this] { done(updAnswerSkip); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(version, 0, 0);
  grid->addWidget(icon, 0, 1, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(changes, 1, 0, 1, 2);
  grid->addWidget(automatic_, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {download, skip, cancel}) buttons->addWidget(b);
  grid->addLayout(buttons, 3, 0, 1, 2);
  resize(420, 300);
}

bool updateAvailableDialog::automaticChecks() const { return automatic_->isChecked(); }

// Escape and the close box arrive here as well as Cancel. QDialog's own reject would end with 0,
// which is none of the updAnswer values.
void updateAvailableDialog::reject() { done(updAnswerCancel); }

int32_t updateAvailableDialog::ask(const updDocument& found, bool* automatic) {
  updateAvailableDialog d(found, *automatic, mainWnd());
  // exec returns only once the dialog is closed, so the box is read in its final state whichever
  // button was used.
  const int32_t answer = d.exec();
  *automatic = d.automaticChecks();
  return answer;
}
