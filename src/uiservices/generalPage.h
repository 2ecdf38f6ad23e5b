// Page 1 of the Preferences sheet, "General" (dialog 139): the catalog
// folder with its recent list, the start-up, sorting, tooltip, sound,
// update-check and deletion switches, and the size of thumbnail previews.
//
// A folder chosen here is only checked and noted in the working copy; OK
// switches to it (unloading the catalogs, loading those of the new folder).
// OK is refused, the sheet staying open on this page, when the chosen
// folder no longer passes its check (message 22014), and while a find runs
// (a box says so): the user chooses again, waits, or cancels.
#pragma once
#include "uiservices/preferencesPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class generalPage : public preferencesPage {
  Q_OBJECT
 public:
  generalPage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void chooseFolder();
  void pickRecent(int index);
  void takeFolder(const strBlock& path);
  void refillRecent();

  QComboBox* folders_;
  QPushButton* browse_;
  QSlider* size_;
  QLabel* sizeText_;
};
