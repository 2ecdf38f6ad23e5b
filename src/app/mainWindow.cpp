#include "app/mainWindow.h"

#include "uiservices/appEvents.h"
#include "uiservices/messageBoxes.h"

mainWindow::mainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(uiProgramName());
  resize(1024, 700);
  setMainWnd(this);
}

bool mainWindow::event(QEvent* e) {
  if (e->type() == appEvent::eventType()) {
    appEventDeliver(*static_cast<appEvent*>(e));
    return true;
  }
  return QMainWindow::event(e);
}
