// For the prompts' tests: the UI services of the foundation with the
// prompts' entries over them, and the texts and visibility of a dialog's
// controls by object name.
#pragma once
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include "readers/media/audioCdLookup.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/prompts/prompts.h"
#include "uiservices/uiServicesQt.h"

namespace prompttest {

inline void install() {
  appEventsInstall();
  appSendRestart();
  uiRegisterQtServices();
  dspInstallPrompts();
}
inline void uninstall() {
  setCddbUiHooks(nullptr);
  setUiServices(nullptr);
  setUiMessages(nullptr);
}
// Installed for the life of the object.
struct installed {
  installed() { install(); }
  ~installed() { uninstall(); }
  installed(const installed&) = delete;
  installed& operator=(const installed&) = delete;
};

// The text of the label of the name ("<none>" without one); a control that
// exists and is not hidden; a button's text.
inline QString text(QWidget* w, const char* name) {
  auto* l = w->findChild<QLabel*>(name);
  return l ? l->text() : QStringLiteral("<none>");
}
inline bool shown(QWidget* w, const char* name) {
  auto* c = w->findChild<QWidget*>(name);
  return c && !c->isHidden();
}
inline QString label(QWidget* w, const char* name) {
  auto* b = w->findChild<QAbstractButton*>(name);
  return b ? b->text() : QStringLiteral("<none>");
}

}  // namespace prompttest
