// The Audio-CD page of the Preferences sheet.
#include "uiservices/audioCdPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <string>

#include "prefs/optionsSave.h"
#include "readers/media/audioCdLookup.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/messageTexts.h"
#include "uiservices/qtStrings.h"

namespace {

// Object names are the decimal control ids, so the refresh button is found under "1086".
QString name(uint32_t control) { return QString::number(control); }

// The result is a record index in the site list, not the row in the box. CDDBP records are left
// out of the box, so with one of them at record 0 the first row answers 1. Nothing selected gives
// -1.
int32_t selectedSite(QComboBox* sites) { return sites->currentIndex() >= 0 ? sites->currentData().toInt() : -1; }

}  // namespace

audioCdPage::audioCdPage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  auto check = [this](QWidget* owner, uint32_t id, const char* text) {
    auto* b = new QCheckBox(QString::fromLatin1(text), owner);
    b->setObjectName(name(id));
    return b;
  };
  cdText_ = check(this, 1313, "Read CD-TEXT from Audio-CDs");
  isrc_ = check(this, 1314, "Read ISRC from Audio-CD tracks");
  musicBrainz_ = check(this, 1315, "Query MusicBrainz for Audio-CD information");
  coverArt_ = check(this, 1370, "Obtain cover art from Cover Art Archive");
  for (QCheckBox* b : {cdText_, isrc_, musicBrainz_}) v->addWidget(b);
  auto* art = new QHBoxLayout;
  art->addSpacing(20);
  art->addWidget(coverArt_);
  v->addLayout(art);

  auto* group = new QGroupBox(this);
  auto* g = new QGridLayout(group);
  cddb_ = check(group, 1066, "Query freedb for Audio-CD information");
  g->addWidget(cddb_, 0, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Your eMail address"), group), 1, 0);
  mail_ = new QLineEdit(group);
  mail_->setObjectName(name(1083));
  // One byte of the option's buffer stays free for the closing zero.
  mail_->setMaxLength(int(optFreedbMailSize - 1));
  g->addWidget(mail_, 1, 1, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("(for identification with the freedb-Server)"), group), 2, 1, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("FreeDB Site\nto use"), group), 3, 0);
  sites_ = new QComboBox(group);
  sites_->setObjectName(name(1081));
  g->addWidget(sites_, 3, 1);
  refresh_ = new QPushButton(QStringLiteral("Refresh Sites List"), group);
  refresh_->setObjectName(name(1086));
  g->addWidget(refresh_, 3, 2);
  aspi_ = check(group, 1151, "Use ASPI-interface to generate freedb-ID");
  aspi_->setEnabled(false);
  g->addWidget(aspi_, 4, 0, 1, 3);
  g->setColumnStretch(1, 1);
  v->addWidget(group);
  v->addStretch(1);

  // The cover-art box is only greyed, never unchecked, so its state is still stored and comes back
  // when MusicBrainz is switched on again.
  connect(musicBrainz_, &QCheckBox::toggled, coverArt_, &QWidget::setEnabled);
  connect(cddb_, &QCheckBox::toggled, this, &audioCdPage::cddbControls);
  connect(refresh_, &QPushButton::clicked, this, &audioCdPage::refreshSites);

  fillSites(copy_->prfFreedbSites, copy_->prfFreedbPrefSiteID);
  // No ASPI interface on this system.
  copy_->prfScnUseAspi = 0;
  aspi_->hide();
}

audioCdPage::~audioCdPage() {
  // The worker writes into members of this page, so it has to end before they go. Closing during a
  // fetch therefore waits until cddbGetSites returns.
  if (fetcher_.joinable()) fetcher_.join();
  memFreeDA(&fetched_);
}

// Offers the HTTP sites of the list and selects the one whose record index is given. An index that
// is not offered, such as -1 or a CDDBP record, falls back to the first row; an empty box gets no
// selection.
void audioCdPage::fillSites(const DA& list, int32_t select) {
  sites_->clear();
  const uint64_t n = list.data ? memCountDA(&list) : 0;
  for (uint64_t i = 0; i < n; ++i) {
    const auto* s = static_cast<const cddbSite*>(memAtDA(&list, i));
    if (s->cddbp) continue;
    // A description that fills its whole array has no closing zero, hence the bounded length.
    sites_->addItem(QString::fromLatin1(s->description, int(strnlen(s->description, sizeof s->description))),
                    int(i));
  }
  const int at = sites_->findData(select);
  sites_->setCurrentIndex(at >= 0 ? at : (sites_->count() ? 0 : -1));
}

void audioCdPage::cddbControls(bool on) {
  mail_->setEnabled(on);
  sites_->setEnabled(on);
  // Toggling the query during a fetch must not free the button for a second one; takeSites enables
  // it again.
  refresh_->setEnabled(on && !fetching());
  aspi_->setChecked(false);
  aspi_->setEnabled(false);
}

void audioCdPage::setActive() {
  cdText_->setChecked(copy_->scan.prfScnReadCDTEXT != 0);
  isrc_->setChecked(copy_->scan.prfScnReadISRC != 0);
  musicBrainz_->setChecked(copy_->scan.prfQueryMusicBrainz != 0);
  coverArt_->setChecked(copy_->prfScnAucdReadCoverArt != 0);
  // Set by hand, since toggled is not emitted when setChecked changes nothing. The same holds for
  // the cddbControls call below.
  coverArt_->setEnabled(musicBrainz_->isChecked());
  cddb_->setChecked(copy_->scan.prfQryFreedb != 0);
  cddbControls(cddb_->isChecked());
  mail_->setText(QString::fromLatin1(copy_->prfFreedbUserMail, int(strnlen(copy_->prfFreedbUserMail, optFreedbMailSize))));
}

// The controls into the copy; false (after box 22023) when the CDDB query
// is on without an e-mail address.
bool audioCdPage::readControls() {
  copy_->scan.prfScnReadCDTEXT = cdText_->isChecked();
  copy_->scan.prfScnReadISRC = isrc_->isChecked();
  copy_->scan.prfQueryMusicBrainz = musicBrainz_->isChecked();
  copy_->prfScnAucdReadCoverArt = coverArt_->isChecked();
  strBlock mail = strFromQt(mail_->text());
  // Cleared as a whole first, so that no bytes of a longer former address stay behind the new one.
  std::memset(copy_->prfFreedbUserMail, 0, sizeof copy_->prfFreedbUserMail);
  strToAnsiBuffer(mail, copy_->prfFreedbUserMail, sizeof copy_->prfFreedbUserMail);
  memFreeDA(&mail);
  // The selected site's record; with none selected the former one stays.
  if (const int32_t site = selectedSite(sites_); site >= 0) copy_->prfFreedbPrefSiteID = site;
  // With the query off an empty address is accepted. The other options have been taken into the
  // copy by now, also when the address check below fails.
  if (!cddb_->isChecked()) {
    copy_->scan.prfQryFreedb = 0;
    return true;
  }
  copy_->scan.prfQryFreedb = 1;
  if (!copy_->prfFreedbUserMail[0]) {
    dspErrCouldNotSaveMsg(dspMsgNoCddbMail, false, 0, nullptr);
    mail_->setFocus();
    return false;
  }
  copy_->prfScnUseAspi = aspi_->isChecked();
  return true;
}

bool audioCdPage::killActive() { return readControls(); }

bool audioCdPage::apply() {
  if (!readControls()) return false;
  optionsRecord* live = optRecord();
  if (cddb_->isChecked()) {
    // The address goes live only with the query on; with it off the live record keeps its former
    // one.
    std::memcpy(live->prfFreedbUserMail, copy_->prfFreedbUserMail, sizeof live->prfFreedbUserMail);
    live->scan.prfQryFreedb = 1;
    live->prfScnUseAspi = aspi_->isChecked();
  } else {
    live->scan.prfQryFreedb = 0;
    live->prfScnUseAspi = 0;
  }
  live->scan.prfScnReadCDTEXT = copy_->scan.prfScnReadCDTEXT;
  live->scan.prfScnReadISRC = copy_->scan.prfScnReadISRC;
  live->scan.prfQueryMusicBrainz = copy_->scan.prfQueryMusicBrainz;
  live->prfScnAucdReadCoverArt = copy_->prfScnAucdReadCoverArt;
  live->prfFreedbPrefSiteID = copy_->prfFreedbPrefSiteID;
  // The list is duplicated before the live one is freed, so a failed copy leaves the live list as
  // it was. The live record and the working copy each own their own block.
  DA sites{};
  if (!copy_->prfFreedbSites.data || memCopyDA(&copy_->prfFreedbSites, &sites) == stOk) {
    memFreeDA(&live->prfFreedbSites);
    live->prfFreedbSites = sites;
  }
  optSave();
  return true;
}

// A joinable thread is the mark of a running fetch. It stays set until takeSites joins, even when
// the worker itself has finished; assigning to a joinable std::thread would end the program.
void audioCdPage::refreshSites() {
  if (fetching()) return;
  refresh_->setEnabled(false);
  dspSetWaitCursor();
  // The fetch waits for the server; the page stays responsive meanwhile.
  fetcher_ = std::thread([this] {
    // The worker touches just these two members and no widget. The queued call brings the rest to
    // the user-interface thread.
    fetchStatus_ = cddbGetSites(&fetched_);
    QMetaObject::invokeMethod(this, [this] { takeSites(); }, Qt::QueuedConnection);
  });
}

void audioCdPage::takeSites() {
  // The join makes the worker's results readable here and ends the fetching state, which has to
  // happen before the next refresh can start.
  if (fetcher_.joinable()) fetcher_.join();
  dspSetArrowCursor();
  refresh_->setEnabled(cddb_->isChecked());
  // A failed fetch leaves the offered sites, the selection and the copy's list alone.
  if (fetchStatus_ != 0) {
    memFreeDA(&fetched_);
    return;
  }
  fillSites(fetched_, -1);
  memFreeDA(&copy_->prfFreedbSites);
  // The block moves to the copy; fetched_ is emptied so that the destructor does not free it a
  // second time.
  copy_->prfFreedbSites = fetched_;
  fetched_ = DA{};
  // The first offered site's record (the list's first record may be a CDDBP site).
  copy_->prfFreedbPrefSiteID = std::max(0, selectedSite(sites_));
}
