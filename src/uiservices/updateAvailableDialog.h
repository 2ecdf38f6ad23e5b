// Dialog 167, "Orvisto Update Available": the program's icon at 32 pixels,
// the program's name with the found version (control 1225), what changed
// (1226, read-only), the box 1227 "Check for updates automatically (once a
// month)", and the buttons Download (4865), Skip This Version (4866) and
// Cancel (2). Each button ends the dialog with its answer (Cancel and the
// close box with -1); the box's state is read afterwards. UI thread only.
#pragma once
#include <QDialog>

#include "uiservices/updateCheck.h"

class QCheckBox;

class updateAvailableDialog final : public QDialog {
  Q_OBJECT

 public:
  updateAvailableDialog(const updDocument& found, bool automatic, QWidget* owner);
  bool automaticChecks() const;

  // Runs the dialog modally over the main window: its answer (updAnswer*),
  // the box's state in *automatic.
  static int32_t ask(const updDocument& found, bool* automatic);

 protected:
  void reject() override;

 private:
  QCheckBox* automatic_;
};
