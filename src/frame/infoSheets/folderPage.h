// The "Catalog Folder" page of a catalog folder's sheet: name, path, the
// sums over its catalogs, the label and the dates.
#pragma once
#include "frame/infoSheets/infoPage.h"
#include "frame/infoSheets/infoRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;

class folderPage : public infoPage {
  Q_OBJECT
 public:
  folderPage(const QIcon& icon, dspFolderInfoRec& rec, QWidget* parent = nullptr);
  void fill() override;
  void leave() override;
  statusCode apply() override;
  void cancel() override;

 private:
  dspFolderInfoRec& rec_;
  QLineEdit* name_;
  QLabel* pathLabel_;
  QLabel* path_;
  QLabel* amount_;
  QLabel* catSize_;
  QLabel* volSize_;
  QLabel* used_;
  QLabel* free_;
  QLabel* files_;
  QLabel* folders_;
  QComboBox* label_;
  QLabel* created_;
  QLabel* modified_;
};
