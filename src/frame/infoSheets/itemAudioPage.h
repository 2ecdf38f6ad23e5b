// The audio page of an item's sheet, titled by the audio type: the tags of
// the item's audio tag record and the numbers of its media information.
#pragma once
#include "frame/infoSheets/infoPage.h"
#include "frame/infoSheets/infoRecords.h"

class QLineEdit;

class itemAudioPage : public infoPage {
  Q_OBJECT
 public:
  itemAudioPage(const QIcon& icon, dspItemInfoRec& rec, QWidget* parent = nullptr);
  void fill() override;

 private:
  dspItemInfoRec& rec_;
  QLineEdit* name_;
};
