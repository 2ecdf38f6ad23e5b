// The Audio-CD page offscreen: the switches, the e-mail address the CDDB
// query needs, and the site list fetched from a loopback server on a worker.
#include "uiservices/audioCdPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstring>

#include "loopbackHttp.h"
#include "preferencesSheet_test.h"
#include "readers/media/audioCdLookup.h"

namespace {

const char kSites[] =
    "210 OK, site information follows\r\n"
    "one.example cddbp 8880 - N000.00 W000.00 CDDBP one\r\n"
    "two.example http 80 /~cddb/cddb.cgi N000.00 W000.00 HTTP two\r\n"
    "three.example http 80 /~cddb/cddb.cgi N000.00 W000.00 HTTP three\r\n.\r\n";

class AudioCd : public sheetTest {
 protected:
  void SetUp() override {
    sheetTest::SetUp();
    server_ = std::make_unique<testenv::loopbackHttp>([this](const std::string&, const std::string&) {
      return testenv::httpReply(status_, body_, {}, true, stallMs_);
    });
    strBlock a = strFromUtf8(server_->url("/~cddb/cddb.cgi"));
    cdSetServiceAddress(cdService::cddb, a);
    memFreeDA(&a);
  }
  void TearDown() override {
    sheetTest::TearDown();
    server_.reset();
  }
  QCheckBox* box(uint32_t id) { return control<QCheckBox>(id); }
  audioCdPage* page() { return static_cast<audioCdPage*>(sheet_->page(prefsPageAudioCd)); }
  // "Refresh Sites List", the answer taken.
  void refresh() {
    control<QPushButton>(1086)->click();
    ASSERT_TRUE(testui::pumpUntil([this] { return !page()->fetching(); }, 15000));
    QApplication::processEvents();
  }

  std::unique_ptr<testenv::loopbackHttp> server_;
  int status_ = 200;
  std::string body_ = kSites;
  int stallMs_ = 0;
};

// The query on with an empty address keeps the sheet on the page on a
// switch and on OK; the ASPI box is hidden and its option ends off;
// MusicBrainz off greys the cover-art box and keeps its state; all of it
// stored across a restart.
TEST_F(AudioCd, TheAddressTheCddbQueryNeedsAndTheSwitches) {
  optRecord()->prfScnUseAspi = 1;
  open(prefsPageAudioCd);
  EXPECT_TRUE(box(1151)->isHidden());
  box(1066)->setChecked(true);
  EXPECT_TRUE(control<QLineEdit>(1083)->isEnabled());
  testui::clickWhenShown("messageBox", "", [](QWidget* b) { static_cast<QDialog*>(b)->accept(); });
  showPage(prefsPageGeneral);
  EXPECT_EQ(shownPage(), prefsPageAudioCd);
  testui::clickWhenShown("messageBox", "", [](QWidget* b) { static_cast<QDialog*>(b)->accept(); });
  EXPECT_FALSE(ok());
  EXPECT_EQ(shownPage(), prefsPageAudioCd);

  box(1370)->setChecked(true);
  box(1315)->setChecked(false);
  EXPECT_FALSE(box(1370)->isEnabled());
  EXPECT_TRUE(box(1370)->isChecked());
  box(1313)->setChecked(false);
  control<QLineEdit>(1083)->setText(QString(300, QLatin1Char('m')));
  EXPECT_EQ(control<QLineEdit>(1083)->text().size(), 255);
  control<QLineEdit>(1083)->setText("me@example.org");
  ASSERT_TRUE(ok());
  restart();
  const optionsRecord* r = optRecord();
  EXPECT_EQ(r->scan.prfQryFreedb, 1);
  EXPECT_EQ(r->prfScnUseAspi, 0);
  EXPECT_EQ(r->scan.prfQueryMusicBrainz, 0);
  EXPECT_EQ(r->prfScnAucdReadCoverArt, 1);
  EXPECT_EQ(r->scan.prfScnReadCDTEXT, 0);
  EXPECT_STREQ(r->prfFreedbUserMail, "me@example.org");
}

// The refresh against the loopback server: two of the three sites offered
// (the CDDBP one left out), the first offered one stored by its record's
// index; a timer of the user-interface thread fires while the server holds
// its answer; a failed answer or a closed connection changes nothing.
TEST_F(AudioCd, TheSiteListFromTheServer) {
  std::strcpy(optRecord()->prfFreedbUserMail, "me@example.org");
  optRecord()->scan.prfQryFreedb = 1;
  open(prefsPageAudioCd);
  stallMs_ = 2000;
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(50);
  QElapsedTimer t;
  t.start();
  control<QPushButton>(1086)->click();
  EXPECT_FALSE(control<QPushButton>(1086)->isEnabled()) << "greyed while fetching";
  EXPECT_LT(t.elapsed(), 1000) << "the click does not wait for the server";
  ASSERT_TRUE(testui::pumpUntil([this] { return !page()->fetching(); }, 15000));
  QApplication::processEvents();
  EXPECT_GE(ticks, 10);
  timer.stop();
  stallMs_ = 0;
  QComboBox* sites = control<QComboBox>(1081);
  ASSERT_EQ(sites->count(), 2);
  EXPECT_EQ(sites->itemText(0).toStdString(), "HTTP two");
  EXPECT_EQ(sites->currentIndex(), 0);
  EXPECT_TRUE(control<QPushButton>(1086)->isEnabled());
  ASSERT_TRUE(ok());
  EXPECT_EQ(memCountDA(&optRecord()->prfFreedbSites), 3u);
  EXPECT_EQ(optRecord()->prfFreedbPrefSiteID, 1) << "the first offered record, not record 0";

  open(prefsPageAudioCd);
  control<QComboBox>(1081)->setCurrentIndex(1);
  status_ = 500;
  body_ = "nothing";
  refresh();
  EXPECT_EQ(control<QComboBox>(1081)->count(), 2);
  EXPECT_EQ(control<QComboBox>(1081)->currentIndex(), 1);
  server_.reset();  // nobody answers any more
  refresh();
  EXPECT_EQ(control<QComboBox>(1081)->count(), 2);
  ASSERT_TRUE(ok());
  restart();
  EXPECT_EQ(memCountDA(&optRecord()->prfFreedbSites), 3u);
  EXPECT_EQ(optRecord()->prfFreedbPrefSiteID, 2);
}

}  // namespace
