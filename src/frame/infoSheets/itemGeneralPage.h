// The "General" page of an item's sheet: name, original name, kind, place,
// size, type and creator codes, version or media info, and the dates.
#pragma once
#include "frame/infoSheets/infoPage.h"
#include "frame/infoSheets/infoRecords.h"

class QLineEdit;

class itemGeneralPage : public infoPage {
  Q_OBJECT
 public:
  itemGeneralPage(const QIcon& icon, dspItemInfoRec& rec, QWidget* parent = nullptr);
  void fill() override;
  void leave() override;
  statusCode apply() override;
  void cancel() override;

 private:
  dspItemInfoRec& rec_;
  QLineEdit* name_;
};
