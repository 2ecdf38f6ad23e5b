/*
 * Asks before catalogs or files are deleted and answers yes or no. dspConfirmDelete skips the
 * dialog while the option is off; otherwise it runs it on the user-interface thread and compares
 * the result code. Both buttons and a closed window end in finish, so the box is stored the same
 * way on each path.
 */
#include "uiservices/prompts/confirmDeletionDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/appEvents.h"
#include "uiservices/prompts/promptFrame.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t msgItems = 8984;     // "You are about to delete one or more files ... @@Their catalog entries ..."
constexpr uint32_t msgPhysical = 8985;  // "The respective file(s) will be moved ... to the trash ..."
constexpr uint32_t msgCaption = 13928, msgCatalogs = 13929, msgAlways = 13930, msgDelete = 13931, msgCancel = 13918;
constexpr int iconSize = 128;

// Read when a dialog is built, so a change does not affect one already open.
int g_delayMs = 1000;

QString itemsText(bool physical) {
  QString text = qtResource(msgItems);
  // The marker is replaced even when nothing is moved to the trash, so "@@" does not reach the
  // user.
  text.replace(QStringLiteral("@@"), physical ? qtResource(msgPhysical) : QString());
  return text;
}

// A list takes precedence over its token. Single items show their token's icon, or a plain file
// without one; catalogs use their own picture and fall back to the token's icon only if that is
// null.
QPixmap iconOf(const uiDeletionRequest& r) {
  if (r.list) return promptFrame().resourceIcon(promptIconList, iconSize);
  if (r.items)
    return r.token.kind != 0 ? promptFrame().tokenIcon(r.token, iconSize)
                             : promptFrame().resourceIcon(promptIconFile, iconSize);
  QPixmap p = promptFrame().resourceIcon(promptIconCatalogs, iconSize);
  return p.isNull() && r.token.kind != 0 ? promptFrame().tokenIcon(r.token, iconSize) : p;
}

}  // namespace

// A negative delay restores 1,000 ms; 0 is kept.
void dspSetDeleteDelay(int ms) { g_delayMs = ms >= 0 ? ms : 1000; }

confirmDeletionDialog::confirmDeletionDialog(const uiDeletionRequest& r, QWidget* owner) : QDialog(owner) {
  setObjectName("Dialog199");
  setWindowTitle(qtResource(msgCaption));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setObjectName("icon");
  icon->setPixmap(iconOf(r));
  icon->setFixedSize(iconSize + 8, iconSize + 8);
  icon->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  top->addWidget(icon);
  auto* text = new QLabel(r.items ? itemsText(r.physical != 0) : qtResource(msgCatalogs), this);
  text->setObjectName("1372");
  text->setWordWrap(true);
  text->setMinimumWidth(320);
  top->addWidget(text, 1);
  layout->addLayout(top);
  always_ = new QCheckBox(qtResource(msgAlways), this);
  always_->setObjectName("1373");
  always_->setChecked(optGetBool(prfConfirmDeletion) != 0);
  if (r.hideAlways) always_->hide();
  layout->addWidget(always_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  delete_ = new QPushButton(qtResource(msgDelete), this);
  delete_->setObjectName("delete");
  // Delete must not become the default button by taking the focus; that role stays with Cancel.
  delete_->setAutoDefault(false);
  cancel_ = new QPushButton(qtResource(msgCancel), this);
  cancel_->setObjectName("cancel");
  cancel_->setDefault(true);
  buttons->addWidget(delete_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(delete_, &QPushButton::clicked, this, [this] { finish(dspDeleteConfirmed); });
  connect(cancel_, &QPushButton::clicked, this, [this] { finish(dspDeleteCancelled); });

  // Files that go from their volume for a whole list, or for an object the
  // dialog cannot even show: Delete waits a moment.
  if (r.physical && (r.token.kind == 0 || r.list)) {
    delete_->setEnabled(false);
    setCursor(Qt::WaitCursor);
    // With the dialog as its context the timer's call is dropped if the dialog is destroyed first,
    // so delete_ is not touched after its end.
    QTimer::singleShot(g_delayMs, this, [this] {
      delete_->setEnabled(true);
      unsetCursor();
    });
  }
  cancel_->setFocus();
}

void confirmDeletionDialog::finish(int32_t code) {
  // isHidden() tells whether the box itself was hidden. isVisible() would also be false for a
  // dialog not yet shown, and the option would then not be stored.
  if (!always_->isHidden()) optSetBool(prfConfirmDeletion, always_->isChecked() ? 1 : 0);
  done(code);
}

// Escape and the window's close button arrive here; without the override they would end with
// QDialog's own code and leave the box unstored.
void confirmDeletionDialog::reject() { finish(dspDeleteCancelled); }

bool dspConfirmDelete(const uiDeletionRequest& request) {
  if (!optGetBool(prfConfirmDeletion)) return true;
  // Starts as Cancel, and the return also needs ran, so a dialog that could not run counts as a
  // refusal.
  int code = dspDeleteCancelled;
  const bool ran = uiRunOnUiThread([&] {
    confirmDeletionDialog d(request, mainWnd());
    code = d.exec();
  });
  return ran && code == dspDeleteConfirmed;
}
