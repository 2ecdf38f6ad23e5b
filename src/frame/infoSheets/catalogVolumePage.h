// The "Volume" page of a catalog's sheet: name, volume name, medium and
// file-system kind, location and the volume's sizes, counts and dates; for
// an audio CD the disc's duration, tracks, year and genre instead.
#pragma once
#include "frame/infoSheets/infoPage.h"
#include "frame/infoSheets/infoRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;

class catalogVolumePage : public infoPage {
  Q_OBJECT
 public:
  catalogVolumePage(const QIcon& icon, dspCatInfoRec& rec, QWidget* parent = nullptr);
  void fill() override;
  void leave() override;
  statusCode apply() override;
  void cancel() override;

 private:
  QLabel* value(int32_t id) const;
  QLabel* label(int32_t id) const;
  dspCatInfoRec& rec_;
  QLineEdit* name_;
  QLineEdit* location_;
  QComboBox* medium_;
  QComboBox* fileSystem_;
  QComboBox* genre_;
  QLineEdit* year_;
  bool audioCd_ = false;
  bool discEditable_ = false;
};
