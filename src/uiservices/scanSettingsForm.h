// Dialog 146's controls: the scan settings of a new catalog or an update
// (which metadata, previews and archive contents a scan reads, how deep it
// goes, how an update works), shown on the Catalogs page of the
// Preferences sheet and in the scan options dialog. Control ids are the
// object names.
//
// The dialog's form holds five switches more (the PDF tools, 7-Zip, EPUB
// and comic books); the page's form lacks them, so the routines below skip
// them there and those settings pass through unchanged.
//
// The four routines every user of the form shares:
// - optFillScanChoices: the folder depth list (All, 10, 5, 3, 2, 1) and the
//   image and video preview sizes (128 to 640, with 1024, 2048 and 4096 when
//   large sizes are allowed or the debug menu is on); an image size not
//   above option 388 is marked " (!)". "thorough QkUpd" only with the debug
//   menu.
// - optShowScanSettings: the record's settings into the controls. A depth
//   above 99 is logged ("INV fldDepth") and shown as 0 (all levels).
// - optReadScanSettings: every present control into the record; a switch
//   whose control is absent or disabled keeps its value, and so does a size
//   whose list offers none selected (a size the list lacks).
// - optScanSizeSwitches: a click on an image or video preview switch
//   enables its size list.
//
// User-interface thread only.
#pragma once
#include <QWidget>

#include <map>

#include "prefs/options.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QVBoxLayout;

enum : uint32_t {
  scnCtlGroup = 1390,
  scnCtlExtendedFormat = 1377,
  scnCtlVersionInfo = 1050,
  scnCtlFileCheck = 1213,
  scnCtlIgnoreInvisible = 1150,
  scnCtlSequences = 1190,
  scnCtlForceFullUpdate = 1316,
  scnCtlThoroughUpdate = 1388,
  scnCtlZip = 1049,
  scnCtlCab = 1156,
  scnCtlTar = 1162,
  scnCtlRar = 1200,
  scnCtlDepth = 1432,
  scnCtlAudio = 1064,
  scnCtlImageInfo = 1065,
  scnCtlVideoInfo = 1186,
  scnCtlImagePreviews = 1184,
  scnCtlImageSize = 1185,
  scnCtlVideoPreviews = 1187,
  scnCtlVideoSize = 1188,
  scnCtlTextPreviews = 1299,
  scnCtlConfirm = 1084,
  scnCtlPreferStored = 1391,
  // The dialog's own.
  scnCtlPresets = 1389,
  scnCtlPdfContent = 1311,
  scnCtlPdfThumbnails = 1312,
  scnCtlSevenZip = 1368,
  scnCtlEpub = 1430,
  scnCtlComics = 1431,
  scnCtlMakeDefault = 1301,
};

class scanSettingsForm : public QWidget {
  Q_OBJECT
 public:
  // withToolSwitches: the dialog's form, with the PDF, 7-Zip and book
  // switches.
  scanSettingsForm(bool withToolSwitches, QWidget* parent);
  // The control of the id, null when the form has none.
  QCheckBox* box(uint32_t id) const;
  QComboBox* list(uint32_t id) const;
  // The rows below the group box (the confirm box and what follows it).
  QVBoxLayout* lowerRows() const { return lower_; }

 signals:
  // A check box was clicked (its id).
  void clicked(uint32_t id);

 private:
  QCheckBox* addBox(QGridLayout* grid, uint32_t id, const char* text, int row, int column, int span = 1);

  std::map<uint32_t, QCheckBox*> boxes_;
  std::map<uint32_t, QComboBox*> lists_;
  QVBoxLayout* lower_ = nullptr;
};

void optFillScanChoices(scanSettingsForm* form, bool largeSizes);
void optShowScanSettings(scanSettingsForm* form, const optionsRecord& record);
void optReadScanSettings(scanSettingsForm* form, optionsRecord* record);
void optScanSizeSwitches(scanSettingsForm* form, uint32_t clicked);
