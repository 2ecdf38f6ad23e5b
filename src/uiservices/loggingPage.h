// Page 9 of the Preferences sheet, "Logging" (dialog 169): the level of the
// events log (0 off, 1 standard, 2 extensive), the path of its file, and the
// log file offered to the user: shown in the file manager, opened, flushed,
// packed, or packed and mailed.
//
// The buttons act on the path the page started with or the folder chosen
// with "..." (which always names "OrvistoEvents.log"); a typed path counts
// only at OK, and only as a ".log" name in an existing folder (else the
// sheet stays open on this page). OK with another path writes a switching
// line into the old log and switches to the new one; a changed level or
// path starts the log with two header lines.
#pragma once
#include "uiservices/preferencesPage.h"

class QLineEdit;
class QSlider;

class loggingPage : public preferencesPage {
  Q_OBJECT
 public:
  loggingPage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

 private:
  void levelControls(int level);
  void chooseFolder();
  void flush();
  void pack();
  void send();

  QSlider* level_;
  QLineEdit* path_;
};
