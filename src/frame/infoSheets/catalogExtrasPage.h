// The "Extras" page of a catalog's sheet: the five custom catalog fields
// under the names the preferences give them.
#pragma once
#include "frame/infoSheets/infoPage.h"
#include "frame/infoSheets/infoRecords.h"

class QLineEdit;

class catalogExtrasPage : public infoPage {
  Q_OBJECT
 public:
  catalogExtrasPage(const QIcon& icon, dspCatInfoRec& rec, QWidget* parent = nullptr);
  void fill() override;
  statusCode apply() override;

 private:
  dspCatInfoRec& rec_;
  QLineEdit* name_;
  QLineEdit* edits_[5];
};
