// The Helpers page of the Preferences sheet.
#include "uiservices/helpersPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "prefs/optionsHelpers.h"
#include "prefs/optionsSave.h"
#include "readers/media/miXpdf.h"
#include "tools/ffmpegEngine.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/preferences.h"
#include "uiservices/qtStrings.h"

namespace {

// These bits mark the installed viewers in viewersFound and serve unchanged as the stored choice
// and as the data of the list entries, so all three can be compared directly.
constexpr uint32_t kXnView = 0x100, kIrfanView = 0x200;
constexpr uint32_t kChooseXpdf = 8894, kChooseFFmpeg = 8895;
constexpr uint32_t kHelpLinks = 9290, kHelpPreviews = 9291, kHelpSevenZip = 9292;
constexpr char16_t kXpdfDownload[] = u"https://www.xpdfreader.com/download.html";
constexpr char16_t kFFmpegSite[] = u"https://ffmpeg.org";

// The control number becomes the object name, by which a control of this page can be looked up.
QString name(uint32_t control) { return QString::number(control); }

// Only web addresses leave the program from this page.
bool isWebAddress(std::u16string_view a) {
  auto starts = [&](std::u16string_view p) {
    if (a.size() <= p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
      char16_t c = a[i];
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
      if (c != p[i]) return false;
    }
    return true;
  };
  return starts(u"https://") || starts(u"http://");
}

// Any other address is dropped without a message. The text is copied into a block of its own,
// which is freed here after the call, so the caller keeps ownership of what it passed.
void openWeb(std::u16string_view address) {
  if (!isWebAddress(address)) return;
  strBlock a = strFromView(address);
  prefsDialogUp().openAddress(a);
  memFreeDA(&a);
}

// The folder the copy owns, replaced by a copy of the text.
void replaceOwned(strBlock* member, const strBlock& by) {
  // The old block is freed before the new text is read, so the two arguments must never be the
  // same block.
  memFreeDA(member);
  *member = strDuplicate(by);
}

// Written to the settings store at once, unless nothing is saved in this run.
void storeNow(uint32_t id) {
  // The value is taken from the live record, so the live member has to be set before this is
  // called.
  if (!optGetBool(rtNoSave)) optSaveStored(optRecord(), id);
}

// A disabled box has no say: its option keeps the value it had. A hidden box still counts as
// enabled, which is how the QuickTime option makes the round trip unchanged.
bool takes(QCheckBox* box) { return box->isEnabled(); }

}  // namespace

// Builds the controls, connects them, and only then sets first states, so that the connected rules
// already react to these. setActive loads the controls again from the working copy.
helpersPage::helpersPage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  auto check = [this](QWidget* owner, uint32_t id, const char* text) {
    auto* b = new QCheckBox(QString::fromLatin1(text), owner);
    b->setObjectName(name(id));
    return b;
  };
  auto button = [](QWidget* owner, uint32_t id, const QString& text) {
    auto* b = new QPushButton(text, owner);
    b->setObjectName(name(id));
    return b;
  };
  auto folderEdit = [](QWidget* owner, uint32_t id) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(name(id));
    e->setReadOnly(true);
    return e;
  };

  auto* viewerRow = new QHBoxLayout;
  viewer_ = check(this, 1248, " Use external slideshow viewer");
  viewers_ = new QComboBox(this);
  viewers_->setObjectName(name(1247));
  QPushButton* helpLinks = button(this, 1444, QStringLiteral("?"));
  viewerRow->addWidget(viewer_);
  viewerRow->addWidget(viewers_, 1);
  viewerRow->addWidget(helpLinks);
  v->addLayout(viewerRow);
  noViewer_ = new QLabel(QStringLiteral("install IrfanView or XnView to use one of them for slideshows!"), this);
  noViewer_->setObjectName(name(1365));
  v->addWidget(noViewer_);

  auto* xpdf = new QGroupBox(QStringLiteral("Xpdf Toolkit for PDF content and thumbnails"), this);
  auto* xg = new QGridLayout(xpdf);
  xg->addWidget(new QLabel(QStringLiteral("Xpdf command line tools Path"), xpdf), 0, 0, 1, 3);
  xpdfFolder_ = folderEdit(xpdf, 1309);
  QPushButton* chooseXpdfButton = button(xpdf, 1310, QStringLiteral("..."));
  xg->addWidget(xpdfFolder_, 1, 0, 1, 2);
  xg->addWidget(chooseXpdfButton, 1, 2);
  pdfText_ = check(xpdf, 1311, "Read PDF content via Xpdf");
  pdfPicture_ = check(xpdf, 1312, "Read PDF thumbnail via Xpdf");
  QPushButton* xpdfSite = button(xpdf, 1363, QStringLiteral("Xpdf"));
  QPushButton* helpPreviews = button(xpdf, 1445, QStringLiteral("?"));
  xg->addWidget(pdfText_, 2, 0);
  xg->addWidget(xpdfSite, 2, 2);
  xg->addWidget(pdfPicture_, 3, 0);
  xg->addWidget(helpPreviews, 3, 2);
  xg->setColumnStretch(1, 1);
  v->addWidget(xpdf);

  auto* ff = new QGroupBox(QStringLiteral("FFMpeg Reader for video metadata and thumbnails"), this);
  auto* fg = new QGridLayout(ff);
  ffmpegCaption_ = new QLabel(QStringLiteral("FFMpeg Applications Path"), ff);
  ffmpegCaption_->setObjectName(name(1262));
  // A QLabel has no signal for a double click, so the page watches the caption's events in
  // eventFilter.
  ffmpegCaption_->installEventFilter(this);
  fg->addWidget(ffmpegCaption_, 0, 0, 1, 3);
  ffmpegFolder_ = folderEdit(ff, 1360);
  QPushButton* chooseFFmpegButton = button(ff, 1361, QStringLiteral("..."));
  fg->addWidget(ffmpegFolder_, 1, 0, 1, 2);
  fg->addWidget(chooseFFmpegButton, 1, 2);
  ffmpeg_ = check(ff, 1362, "Read video thumbnails and metadata via FFMpeg");
  QPushButton* ffmpegSite = button(ff, 1364, qtText(std::u16string_view(kFFmpegSite)));
  fg->addWidget(ffmpeg_, 2, 0, 1, 2);
  fg->addWidget(ffmpegSite, 2, 2);
  coverArt_ = check(ff, 1426, " prefer embedded movie cover art (if available)");
  fg->addWidget(coverArt_, 3, 0, 1, 3);
  fg->setColumnStretch(1, 1);
  v->addWidget(ff);

  exiftool_ = check(this, 1428, " use Exiftool for cataloging");
  quickTime_ = check(this, 1427, " use QuickTime");
  v->addWidget(exiftool_);
  v->addWidget(quickTime_);
  auto* zipRow = new QHBoxLayout;
  sevenZip_ = check(this, 1368, " Use an installed 7-Zip to read more archives (7z, ISO, DMG, ARJ etc.)");
  QPushButton* helpSevenZip = button(this, 1446, QStringLiteral("?"));
  zipRow->addWidget(sevenZip_, 1);
  zipRow->addWidget(helpSevenZip);
  v->addLayout(zipRow);
  auto* books = new QHBoxLayout;
  epub_ = check(this, 1430, "Read EPUBs via 7zip");
  comix_ = check(this, 1431, "Read comic books (CBR/CBZ) via 7zip");
  books->addSpacing(20);
  books->addWidget(epub_);
  books->addWidget(comix_);
  books->addStretch(1);
  v->addLayout(books);
  v->addStretch(1);

  // toggled fires only when the tick really changes. Code that sets a box to the state it already
  // has must therefore set the dependent controls itself, as setActive does.
  connect(viewer_, &QCheckBox::toggled, viewers_, &QWidget::setEnabled);
  connect(chooseXpdfButton, &QPushButton::clicked, this, &helpersPage::chooseXpdf);
  connect(chooseFFmpegButton, &QPushButton::clicked, this, &helpersPage::chooseFFmpeg);
  connect(ffmpeg_, &QCheckBox::toggled, this, &helpersPage::coverArtRule);
  // Only the enabled state follows the 7-Zip box; the ticks of the two book boxes stay, so
  // switching 7-Zip off and on again loses no choice.
  connect(sevenZip_, &QCheckBox::toggled, this, [this](bool on) {
    epub_->setEnabled(on);
    comix_->setEnabled(on);
  });
  connect(xpdfSite, &QPushButton::clicked, this, [] { openWeb(kXpdfDownload); });
  connect(ffmpegSite, &QPushButton::clicked, this, [] { openWeb(kFFmpegSite); });
  connect(helpLinks, &QPushButton::clicked, this, [this] { openAddress(kHelpLinks); });
  connect(helpPreviews, &QPushButton::clicked, this, [this] { openAddress(kHelpPreviews); });
  connect(helpSevenZip, &QPushButton::clicked, this, [this] { openAddress(kHelpSevenZip); });

  // Creation: the tools as the copy's folders hold them. No generator is
  // started to learn of its movie layer: this program never offers it, so
  // "use QuickTime" stays hidden and its option passes through.
  xpdfTools(true);
  ffmpegTool(true);
  coverArt_->setChecked(copy_->scan.prfScnPreferMP4coverArt != 0);
  quickTime_->hide();
  quickTime_->setChecked(copy_->prfDisarmQT == 0);
  // The option is stored inverted: 0 means exiftool is used, so the box is ticked for 0.
  // killActive and apply turn it round again.
  exiftool_->setChecked(copy_->prfDisarmXFT == 0);
  coverArtRule();
  // The search works on the copy and has to come before sevenZipRule, which reads sevenZipUsable
  // from that copy.
  if (!prefsDialogUp().sevenZipAvailable()) optFind7Zip(copy_, false);
  sevenZipRule();
}

// Bit 1 stands for the text tool and bit 2 for the picture tool. A folder with only pdftoppm gives
// 2: the thumbnail box is enabled, the content box disabled. An empty folder counts as nothing
// found. Without uncheck the ticks are left for the caller to set.
void helpersPage::xpdfTools(bool uncheck) {
  const uint32_t found = strLength(copy_->prfScnXpdfPath) ? xpdfFindTools(copy_->prfScnXpdfPath, true, true) : 0;
  for (auto [box, bit] : {std::pair{pdfText_, 1u}, std::pair{pdfPicture_, 2u}}) {
    box->setEnabled((found & bit) != 0);
    if (uncheck && !(found & bit)) box->setChecked(false);
  }
}

// Only bit 2 of the answer counts, so a result of 1 leaves the box disabled. Removing the tick
// also fires toggled, which disables the cover art box.
bool helpersPage::ffmpegTool(bool uncheck) {
  const bool there = strLength(copy_->prfScnFFmpegPath) && (ffeFindTools(copy_->prfScnFFmpegPath) & 2);
  ffmpeg_->setEnabled(there);
  if (uncheck && !there) ffmpeg_->setChecked(false);
  return there;
}

// The cover art comes from ffmpeg: the movie layer that could also give it
// is never usable in this program, so its hidden box does not count.
void helpersPage::coverArtRule() { coverArt_->setEnabled(ffmpeg_->isChecked()); }

// Either source is enough to enable the box. Removing a tick disables the book boxes through
// toggled, but a box that was already unticked sends no signal, so setActive disables them itself.
void helpersPage::sevenZipRule() {
  const bool usable = prefsDialogUp().sevenZipAvailable() || copy_->sevenZipUsable;
  sevenZip_->setEnabled(usable);
  if (!usable) sevenZip_->setChecked(false);
}

// Loads the working copy into the controls each time the page is shown; killActive is the way
// back. Whatever the copy holds replaces what the controls showed before.
void helpersPage::setActive() {
  const uint32_t found = copy_->viewersFound & (kXnView | kIrfanView);
  // Drops a choice whose viewer is gone. With only XnView found (0x100) and 0x200 chosen, the
  // common bits are 0, which differs from 0x200, so the choice becomes 0.
  if (found && (copy_->prfSlideShowViewer & found) != copy_->prfSlideShowViewer) copy_->prfSlideShowViewer = 0;
  // The page can be shown many times, and without clearing the entries would pile up.
  viewers_->clear();
  if (found & kXnView) viewers_->addItem(qtResource(8657), kXnView);
  if (found & kIrfanView) viewers_->addItem(qtResource(8658), kIrfanView);
  // Sorting by text puts IrfanView before XnView although it was added later, so an entry must be
  // identified by its data and never by its position.
  viewers_->model()->sort(0);
  // For a choice of 0 findData returns -1, which clears the selection that adding entries may have
  // made.
  viewers_->setCurrentIndex(viewers_->findData(copy_->prfSlideShowViewer));
  viewer_->setChecked(copy_->prfSlideShowViewer != 0);
  viewers_->setEnabled(viewer_->isChecked());
  viewer_->setEnabled(found != 0);
  // Needed when no viewer is found but an old choice is still in the copy: the box is then ticked,
  // and the line above the test would have enabled an empty list.
  if (!found) viewers_->setEnabled(false);
  noViewer_->setVisible(found == 0);

  xpdfFolder_->setText(qtText(copy_->prfScnXpdfPath));
  // The ticks are left alone here because the next two lines set them from the copy, even on a
  // disabled box.
  xpdfTools(false);
  pdfText_->setChecked(copy_->scan.prfScnXpdfReadContent != 0);
  pdfPicture_->setChecked(copy_->scan.prfScnXpdfReadThumbnail != 0);
  ffmpegFolder_->setText(qtText(copy_->prfScnFFmpegPath));
  ffmpegTool(true);
  // Reads the enabled state that ffmpegTool has just set, so the order matters. Without the tool
  // the box stays unticked while the copy keeps its switch.
  ffmpeg_->setChecked(ffmpeg_->isEnabled() && copy_->scan.prfScnFFmpegReadThumbnail != 0);

  coverArt_->setChecked(copy_->scan.prfScnPreferMP4coverArt != 0);
  quickTime_->setChecked(copy_->prfDisarmQT == 0);
  exiftool_->setChecked(copy_->prfDisarmXFT == 0);
  // Called directly because the ffmpeg box may have kept its state and so sent no signal.
  coverArtRule();

  sevenZipRule();
  if (!sevenZip_->isEnabled()) {
    epub_->setEnabled(false);
    comix_->setEnabled(false);
  } else {
    sevenZip_->setChecked(copy_->scan.prfScnUse7zip != 0);
    epub_->setEnabled(sevenZip_->isChecked());
    comix_->setEnabled(sevenZip_->isChecked());
  }
  // The ticks are loaded even when the boxes are disabled, so the stored choice stays visible;
  // killActive does not read them back in that case.
  epub_->setChecked(copy_->scan.prfScnReadBooksEPUB != 0);
  comix_->setChecked(copy_->scan.prfScnReadBooksComix != 0);
}

// Notes the controls in the working copy and never refuses to leave the page. A switch whose box
// is disabled keeps its value in the copy, so it is shown again once its tool is back.
bool helpersPage::killActive() {
  copy_->prfSlideShowViewer = viewers_->currentIndex() >= 0 ? viewers_->currentData().toUInt() : 0;
  if (takes(pdfText_)) copy_->scan.prfScnXpdfReadContent = pdfText_->isChecked();
  if (takes(pdfPicture_)) copy_->scan.prfScnXpdfReadThumbnail = pdfPicture_->isChecked();
  if (takes(ffmpeg_)) copy_->scan.prfScnFFmpegReadThumbnail = ffmpeg_->isChecked();
  if (takes(sevenZip_)) {
    copy_->scan.prfScnUse7zip = sevenZip_->isChecked();
    if (takes(epub_)) copy_->scan.prfScnReadBooksEPUB = epub_->isChecked();
    if (takes(comix_)) copy_->scan.prfScnReadBooksComix = comix_->isChecked();
  }
  if (takes(coverArt_)) copy_->scan.prfScnPreferMP4coverArt = coverArt_->isChecked();
  if (takes(exiftool_)) copy_->prfDisarmXFT = !exiftool_->isChecked();
  if (takes(quickTime_)) copy_->prfDisarmQT = !quickTime_->isChecked();
  return true;
}

// Switches are read from the controls, folders from the working copy, and both go into the live
// record. This page never refuses OK.
bool helpersPage::apply() {
  optionsRecord* live = optRecord();
  // The old switches must be noted before they are zeroed below; the comparison further down
  // decides with them whether the PDF reader is released.
  const uint8_t pdfWas[2] = {live->scan.prfScnXpdfReadContent, live->scan.prfScnXpdfReadThumbnail};
  bool pdfChanged = false;

  live->prfSlideShowViewer =
      viewer_->isChecked() && viewers_->currentIndex() >= 0 ? viewers_->currentData().toUInt() : 0;
  // Unlike in killActive, a disabled box means off here: the zero remains unless a folder is set
  // and the box is enabled.
  live->scan.prfScnXpdfReadContent = live->scan.prfScnXpdfReadThumbnail = 0;
  // An empty folder in the copy does not replace the live one; it only leaves both switches off.
  if (strLength(copy_->prfScnXpdfPath)) {
    if (strView(copy_->prfScnXpdfPath) != strView(live->prfScnXpdfPath)) {
      replaceOwned(&live->prfScnXpdfPath, copy_->prfScnXpdfPath);
      xpdfFolder_->setText(qtText(live->prfScnXpdfPath));
      storeNow(prfScnXpdfPath);
      pdfChanged = true;
    }
    if (takes(pdfText_)) live->scan.prfScnXpdfReadContent = pdfText_->isChecked();
    if (takes(pdfPicture_)) live->scan.prfScnXpdfReadThumbnail = pdfPicture_->isChecked();
  }
  // Derived from the final switches, so it has to follow them: one switch on is enough, and with
  // both off it is 0 even if the tools are there.
  live->xpdfFound = live->scan.prfScnXpdfReadContent || live->scan.prfScnXpdfReadThumbnail;
  storeNow(prfScnXpdfReadContent);
  storeNow(prfScnXpdfReadThumbnail);
  pdfChanged = pdfChanged || pdfWas[0] != live->scan.prfScnXpdfReadContent ||
               pdfWas[1] != live->scan.prfScnXpdfReadThumbnail;

  // Same pattern as for the PDF tools: off first, then on only with a folder and an enabled box.
  live->scan.prfScnFFmpegReadThumbnail = 0;
  if (strLength(copy_->prfScnFFmpegPath)) {
    if (strView(copy_->prfScnFFmpegPath) != strView(live->prfScnFFmpegPath)) {
      replaceOwned(&live->prfScnFFmpegPath, copy_->prfScnFFmpegPath);
      ffmpegFolder_->setText(qtText(live->prfScnFFmpegPath));
      storeNow(prfScnFFmpegPath);
    }
    if (takes(ffmpeg_)) live->scan.prfScnFFmpegReadThumbnail = ffmpeg_->isChecked();
  }
  // Asked only after the live record holds the new folder and switch.
  live->ffmpegFound = ffeAvailable(true, false, true);
  storeNow(prfScnFFmpegReadThumbnail);

  if (takes(coverArt_)) live->scan.prfScnPreferMP4coverArt = coverArt_->isChecked();
  if (takes(exiftool_)) live->prfDisarmXFT = !exiftool_->isChecked();
  if (takes(quickTime_)) live->prfDisarmQT = !quickTime_->isChecked();
  // The book boxes are enabled only while the 7-Zip box is ticked, so switching 7-Zip off leaves
  // their live options as they were.
  if (takes(sevenZip_)) {
    live->scan.prfScnUse7zip = sevenZip_->isChecked();
    if (takes(epub_)) live->scan.prfScnReadBooksEPUB = epub_->isChecked();
    if (takes(comix_)) live->scan.prfScnReadBooksComix = comix_->isChecked();
  }
  // Folders that differ in letter case are different folders here.
  if (strView(copy_->prfSevenZipPath) != strView(live->prfSevenZipPath)) {
    // The usable flag belongs to the folder, so the two are taken over together.
    replaceOwned(&live->prfSevenZipPath, copy_->prfSevenZipPath);
    live->sevenZipUsable = copy_->sevenZipUsable;
  }
  // The PDF reader takes its folder and switches anew at its next use.
  if (pdfChanged) xpdfRelease();
  return true;
}

// Changes only the working copy and the controls. An empty answer from the chooser leaves
// everything as it was.
void helpersPage::chooseXpdf() {
  strBlock title = strFromResource(kChooseXpdf);
  strBlock chosen = prefsDialogUp().chooseFolder(title, copy_->prfScnXpdfPath);
  memFreeDA(&title);
  if (strLength(chosen)) {
    // The new folder is examined directly, since xpdfTools would still look into the copy's old
    // one. Newly enabled boxes are not ticked for the user.
    const uint32_t found = xpdfFindTools(chosen, true, true);
    for (auto [box, bit] : {std::pair{pdfText_, 1u}, std::pair{pdfPicture_, 2u}}) {
      box->setEnabled((found & bit) != 0);
      if (!(found & bit)) box->setChecked(false);
    }
    // Choosing the same folder again still refreshes the boxes above but keeps the text.
    // replaceOwned makes a duplicate, so the chosen block is freed below in every case.
    if (strView(chosen) != strView(copy_->prfScnXpdfPath)) {
      replaceOwned(&copy_->prfScnXpdfPath, chosen);
      xpdfFolder_->setText(qtText(chosen));
    }
  }
  memFreeDA(&chosen);
}

// Works like chooseXpdf with a single box; when its tick is removed, the cover art box is disabled
// through toggled.
void helpersPage::chooseFFmpeg() {
  strBlock title = strFromResource(kChooseFFmpeg);
  strBlock chosen = prefsDialogUp().chooseFolder(title, copy_->prfScnFFmpegPath);
  memFreeDA(&title);
  if (strLength(chosen)) {
    const bool there = (ffeFindTools(chosen) & 2) != 0;
    ffmpeg_->setEnabled(there);
    if (!there) ffmpeg_->setChecked(false);
    if (strView(chosen) != strView(copy_->prfScnFFmpegPath)) {
      replaceOwned(&copy_->prfScnFFmpegPath, chosen);
      ffmpegFolder_->setText(qtText(chosen));
    }
  }
  memFreeDA(&chosen);
}

// The address comes from the string resources and passes the same web address check as the fixed
// ones. The view points into the block, which must live until openWeb returns.
void helpersPage::openAddress(uint32_t stringId) {
  strBlock a = strFromResource(stringId);
  openWeb(strView(a));
  memFreeDA(&a);
}

// The text is fetched anew for each double click and freed once the message box call returns.
void helpersPage::showFrameworks() {
  strBlock info = prefsDialogUp().frameworksInfo();
  dspMsgBox(info, -1, -1, strFromView(u"used frameworks information", true));
  memFreeDA(&info);
}

// Returning true ends the handling of the double click; every other event goes on to the base
// class.
bool helpersPage::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ffmpegCaption_ && e->type() == QEvent::MouseButtonDblClick) {
    showFrameworks();
    return true;
  }
  return preferencesPage::eventFilter(watched, e);
}
