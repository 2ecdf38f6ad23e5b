// The main window: for now an empty frame that hands every app event posted
// to it to the one dispatch entry (uiservices/appEvents.h) and registers
// itself as the program's main window (mainWnd).
#pragma once
#include <QMainWindow>

class mainWindow final : public QMainWindow {
 public:
  explicit mainWindow(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* e) override;
};
