// The display filter panel's widget, "OrvistoDisplayFilterWindow": in a row,
// the switch (object name "1400"), the search field ("1"), the Kind ("2"),
// Labels ("3") and Ratings ("4") combos and the clear button ("1401"). Each
// combo row carries its filter code as item data (frame/match/dspFilterMatch.h).
//
// The widget owns the panel's manager (dspFilterManager.h) and hands it the
// user's actions: a combo's row chosen by the user (activated, never a change
// the panel makes itself), the switch clicked, the clear button, the search
// text changed by the user in any way (typing, paste, drop, undo) or Enter,
// and the Kind list opening with Alt held. User-interface thread only.
#pragma once
#include <QWidget>

#include <memory>

#include "frame/filter/dspFilterManager.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class dspFilterKindCombo;

class dspFilterWidget : public QWidget, public dspFilterControls {
 public:
  // With docked, the switch's changes refresh the info bar.
  dspFilterWidget(QWidget* parent, bool docked);
  ~dspFilterWidget() override;

  dspFilterManager& manager() { return *manager_; }

  // dspFilterControls
  bool switchOn() const override;
  void setSwitch(bool on) override;
  std::u16string text() const override;
  void setText(const std::u16string& text) override;
  int32_t value(uint32_t combo) const override;
  bool select(uint32_t combo, int32_t value) override;
  void refillLabels(int32_t value) override;
  void closeKindPopup() override;
  void postKindChoice() override;
  void setEnabled(bool on) override;

 private:
  QComboBox* combo(uint32_t id) const;
  void fillKinds();
  void fillLabels();
  void fillRatings();

  QCheckBox* switch_ = nullptr;
  QLineEdit* text_ = nullptr;
  dspFilterKindCombo* kinds_ = nullptr;
  QComboBox* labels_ = nullptr;
  QComboBox* ratings_ = nullptr;
  QPushButton* clear_ = nullptr;
  std::unique_ptr<dspFilterManager> manager_;
};
