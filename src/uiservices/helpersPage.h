// Page 8 of the Preferences sheet, "Helpers" (dialog 185): the outside
// programs that scans, previews and slide shows use: a slideshow viewer,
// the PDF tools (pdftotext, pdftoppm), ffmpeg with ffprobe, exiftool and an
// installed 7-Zip. The page looks into the chosen folders itself and offers
// only the switches whose tool is there; it opens the tools' download pages
// and the program's help pages (web addresses only), and a double click on
// the ffmpeg caption shows the frameworks information.
//
// OK writes the PDF tools' and ffmpeg's folders and switches to the settings
// store at once (unless nothing is saved in this run), the rest with the
// next save; a changed PDF tools' folder or switch counts from the next PDF
// read, without a restart. Showing the page starts no generator.
#pragma once
#include "uiservices/preferencesPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class helpersPage : public preferencesPage {
  Q_OBJECT
 public:
  helpersPage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void xpdfTools(bool uncheck);
  bool ffmpegTool(bool uncheck);
  void coverArtRule();
  void sevenZipRule();
  void chooseXpdf();
  void chooseFFmpeg();
  void openAddress(uint32_t stringId);
  void showFrameworks();

  QCheckBox *viewer_, *pdfText_, *pdfPicture_, *ffmpeg_, *coverArt_, *exiftool_, *quickTime_;
  QCheckBox *sevenZip_, *epub_, *comix_;
  QComboBox* viewers_;
  QLabel* noViewer_;
  QLabel* ffmpegCaption_;
  QLineEdit *xpdfFolder_, *ffmpegFolder_;
};
