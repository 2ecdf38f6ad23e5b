/*
 * Asks what to do when a medium already has a catalog, and returns the choice as a number.
 * qtCatalogExists builds the dialog on the UI thread, runs it modally and reads the answer that
 * the button handlers stored before closing it. Show Catalog is the exception: it posts a message
 * and leaves the question open.
 */
#include "uiservices/catalogExistsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/appEvents.h"
#include "core/token.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbTokenValues.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t msgTitle = 8285;  // "Catalog for Media exists..."
constexpr uint32_t msgText = 8284;   // "There is already a catalog for the given media :"

QString catalogDetails(uint32_t catId) {
  const Token t = dbCatToken(catId);
  strBlock name = dbTokenText(t, 1, 0, 0);
  const QString text = qtText(name);
  memFreeDA(&name);
  return text;
}

}  // namespace

catalogExistsDialog::catalogExistsDialog(uint32_t catId, QWidget* owner) : QDialog(owner), catId_(catId) {
  setObjectName("catalogExists");
  setWindowTitle(qtResource(msgTitle));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(qtResource(msgText) + "\n\n" + catalogDetails(catId), this);
  text->setObjectName("text");
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(this);
  auto add = [&](const char* name, const QString& label, QDialogButtonBox::ButtonRole role) {
    QPushButton* b = buttons->addButton(label, role);
    b->setObjectName(name);
    return b;
  };
  QPushButton* update = add("update", QStringLiteral("Update"), QDialogButtonBox::AcceptRole);
  QPushButton* createNew = add("createNew", QStringLiteral("Create New"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = add("cancel", QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* show = add("showCatalog", QStringLiteral("Show Catalog"), QDialogButtonBox::ActionRole);
  // Enter therefore chooses Update.
  update->setDefault(true);
  layout->addWidget(buttons);
  connect(update, &QPushButton::clicked, this, [this] {
    // Update and Create New share the accept role and the same dialog result, so only answer_
    // tells them apart.
    answer_ = uiCatalogUpdate;
    accept();
  });
  connect(createNew, &QPushButton::clicked, this, [this] {
    answer_ = uiCatalogCreateNew;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    answer_ = -1;
    reject();
  });
  connect(show, &QPushButton::clicked, this, [this] {
    // The message carries the catalog's token, with 1 if Shift or Alt is held at the click and 0
    // otherwise.
    Token t = dbCatToken(catId_);
    const bool held = (QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier)) != 0;
    shellUp().postMessage(appEventShowToken, &t, held ? 1 : 0);
  });
}

int32_t qtCatalogExists(uint32_t catId) {
  int32_t answer = -1;
  // The lambda writes to a local by reference, so this relies on the call returning only after the
  // dialog has closed.
  uiRunOnUiThread([&] {
    catalogExistsDialog d(catId, mainWnd());
    d.exec();
    answer = d.answer();
  });
  return answer;
}
