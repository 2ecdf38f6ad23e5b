// The "Export Photos" dialog (dialog 176) over the photo export's
// parameters: the destination folder (edit "1275" with its chooser "1276"),
// the format list "1271", the size list "1272" with the custom size "1273"
// ("1284" px), the JPEG quality slider "1274" with its texts "1282", "1281",
// "1283", the boxes "1277" (metadata), "1278" (dates), "1279" (stored
// previews) and "1280" (cover art), "Export" ("1") and "Cancel" ("2"). The
// dialog's object name is "176".
//
// Controls follow the format: the quality controls only for JPEG, the
// metadata box only for JPEG and TIFF; the custom size only with "Custom";
// the cover-art box only with the ffmpeg preference on, a selection not of
// pictures only and no stored previews. "Export" needs a destination; a
// custom size below 1 keeps the dialog open with the focus in its field.
#pragma once
#include <QDialog>

#include "uiservices/photoConvert.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// Fills the drop-down list with the five format names (each entry's data
// its string id) and selects the entry of the format, or the first ("JPEG")
// when none has it.
void piCnvFillFormats(QComboBox* list, uint32_t format);

class photoExportDialog final : public QDialog {
 public:
  photoExportDialog(piCnvParams* p, QWidget* owner);

  // "Export": the choices into the parameters and the dialog accepted, or
  // the focus to the field that needs a value.
  void exportClicked();

 private:
  void formatChanged();
  void sizeChanged();
  void storedClicked();
  void chooseFolder();
  bool coverArtAllowed() const;

  piCnvParams* p_;
  QLineEdit* destination_;
  QComboBox* format_;
  QComboBox* size_;
  QLineEdit* custom_;
  QLabel* px_;
  QSlider* quality_;
  QLabel* qualityLabel_;
  QLabel* qualityValue_;
  QLabel* percent_;
  QCheckBox* metadata_;
  QCheckBox* dates_;
  QCheckBox* stored_;
  QCheckBox* coverArt_;
  QPushButton* export_;
};

// The dialog's entry of piCnvHooks: runs it modal over the main window on
// the user-interface thread; 0 after "Export", -1 after Cancel.
int32_t qtPiCnvDialog(piCnvParams* p);
// Registers qtPiCnvDialog in piCnvHooks.
void piCnvRegisterDialog();
