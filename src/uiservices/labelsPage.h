// Page 4 of the Preferences sheet, "Labels" (dialog 151): the names and
// colours of the fifteen item labels and whether labels show in colour.
//
// Each name edit has a colour swatch beside it: a click opens the colour
// chooser (the copy's sixteen colours as its custom colours), the context
// menu (menu 191) edits, copies and pastes a colour. "Reset default colors"
// takes scheme 0, its drop-down part any of the eight schemes. While "Use
// colored labels" is off the swatches take no clicks and show their colours
// at half intensity. Label sets are saved to and loaded from an item-labels
// file.
//
// A name left empty keeps its former name. OK hands the colours and the
// switch to the live options when they changed (saved with the next save)
// and replaces the live names, saving the options, when they changed; either
// posts app event 32825 once. Colours stay COLORREFs (0x00BBGGRR) in the
// record; QColor is only the widgets' form.
#pragma once
#include "uiservices/preferencesPage.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QToolButton;

class labelsPage : public preferencesPage {
  Q_OBJECT
 public:
  labelsPage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

  // The swatch of label n (1 to 15) opens the colour chooser, or its menu.
  void chooseColor(uint32_t n);
  void colorMenu(uint32_t n, QPoint at);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void fillEdits();
  void readEdits();
  void useColors(bool on);
  void takeScheme(uint32_t scheme);
  void resetNames();
  void paintSwatches();
  void saveLabels();
  void loadLabels();

  QLineEdit* edits_[15];
  QFrame* swatches_[15];
  QCheckBox* colored_;
  QToolButton* resetColors_;
  bool namesChanged_ = false;
  bool colorsChanged_ = false;
};
