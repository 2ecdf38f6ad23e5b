/*
 * Tests the update check from version comparison up to the real dialog. The plain tests feed texts
 * to the comparison, the parser and the address check. The fixture serves a document from a
 * loopback server, points the address setting at it and scripts the clicks, then judges the result
 * by options, log lines, beeps and the targets passed to the recording opener. Because a check
 * made on the UI thread runs its dialog inside dspCheckUpdate, each click must be scheduled before
 * the check is started.
 */
#include "uiservices/updateCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "logCapture.h"
#include "loopbackHttp.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "recordingOpener.h"
#include "system/uiServices.h"
#include "system/utilityRegistry.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/display.h"
#include "uiservices/qtStrings.h"
#include "uiservices/uiServicesQt.h"

namespace {

// A generous bound in milliseconds for things that are expected to happen. Where a test shows that
// nothing happens, it waits a short fixed time instead.
constexpr int kShowMs = 120000;

// The second Program_Version, 9.9.9, shows up a parser that takes the last element instead of the
// first, and the &amp; shows whether entities are decoded.
std::string document(const std::string& version, const std::string& download = "https://orvisto.example/get") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Orvisto>\n<Program_Version>" + version +
         "</Program_Version>\n<Program_Change_Info>Faster scans &amp; fixes</Program_Change_Info>\n"
         "<Primary_Download_URL>" + download + "</Primary_Download_URL>\n<Program_Version>9.9.9</Program_Version>\n"
         "</Orvisto>\n";
}

void setAddress(const std::string& address) {
  const std::u16string a(address.begin(), address.end());
  // The size is in bytes and includes the closing zero: 10 characters give 22.
  uRegWrite(0, strFromWide(updSettingAddress, 0, true), regWide, a.c_str(), uint32_t((a.size() + 1) * 2));
}

std::string skipped() {
  strBlock s = optGetString(prfVersionToSkip, false);
  std::string out = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return out;
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // The app events come before the services table, the order uiRegisterQtServices asks for.
    appEventsInstall();
    appSendRestart();
    uiRegisterQtServices();
    dspClearBeeps();
    optSetBool(prfCheckUpdatesAuto, 1);
    // The date starts at 0, so any other value found later proves that the check wrote it.
    optSetInt(prfLastUpdateCheck, 0);
  }
  void TearDown() override {
    setUiServices(nullptr);
    optReleaseRecord();
  }
  // Serves the document for every request; the address points at it.
  void serve(const std::string& body) {
    // The handler holds its own copy of the body, since it answers requests long after serve has
    // returned.
    server_ = std::make_unique<testenv::loopbackHttp>(
        [body](const std::string&, const std::string&) { return testenv::httpReply(200, body); }, 600000);
    // The address can be set only now, because it is taken from the running server.
    setAddress(server_->url("/orvisto.xml"));
  }
  // The interactive check with the dialog's answer scripted (its button's
  // object name): the dialog was shown.
  bool interactive(const char* button) {
    bool shown = false;
    testui::clickWhenShown(QStringLiteral("Dialog167"), QString::fromLatin1(button),
                           [&](QWidget*) { shown = true; }, kShowMs);
    dspCheckUpdate(true);
    // Waits for both halves: the dialog was seen and is gone again. Testing only that it is gone
    // would also succeed if it had never appeared.
    return testui::pumpUntil([&] { return shown && !testui::shownWindow(QStringLiteral("Dialog167")); }, kShowMs);
  }
  std::unique_ptr<testenv::loopbackHttp> server_;
  recordingOpener opener_;
};

// The designed cases and those of dot-separated numbers: a part's number
// counts before its text, a missing part is 0, and the skip switch passes
// over the stored version.
TEST(UpdateVersions, CompareAsNumbersWithTheSkippedVersionOnlyWhenAsked) {
  // Each row is compared with the running 7.8.7. "8" wins on its first part although the others
  // are missing, "abc" has number 0 and loses to 7, and the 23-digit part saturates and still
  // counts as newer. "7.9.0" appears with and without the skip switch to show that only the switch
  // makes the stored version matter.
  struct row {
    const char16_t* found;
    bool skip;
    uint32_t expected;
  } rows[] = {
      {u"7.8.7", false, updNotNewer},   {u"7.8.7.1", false, updNewer}, {u"7.8.10", false, updNewer},
      {u"7.10.0", false, updNewer},     {u"7.8.6", false, updNotNewer}, {u"7.8", false, updNotNewer},
      {u"7.8.7.0", false, updNotNewer}, {u"8", false, updNewer},       {u"7.8.7b", false, updNewer},
      {u"", false, updNotNewer},        {u"abc", false, updNotNewer},   {u"7.9.0", false, updNewer},
      {u"7.9.0", true, updNotNewer},    {u"7.9.1", true, updNewer},
      {u"99999999999999999999999.0", false, updNewer},
  };
  strBlock skip = strFromView(u"7.9.0");
  optSetString(prfVersionToSkip, skip, 0);
  memFreeDA(&skip);
  for (const row& r : rows)
    EXPECT_EQ(dspCompareVersion(r.found, r.skip), r.expected) << qtText(r.found).toStdString() << " skip " << r.skip;
  // The missing fourth part counts as 0, so neither version is newer.
  EXPECT_EQ(updCompareVersions(u"7.8.7", u"7.8.7.0"), 0);
  optReleaseRecord();
}

TEST(UpdateVersions, TheDocumentGivesTheFirstOfEachElementDecoded) {
  updDocument d;
  const std::string body = document("7.9.0");
  ASSERT_TRUE(updParseDocument(body.data(), body.size(), &d));
  EXPECT_EQ(d.version, u"7.9.0") << "the first Program_Version";
  EXPECT_EQ(d.changes, u"Faster scans & fixes");
  EXPECT_EQ(d.download, u"https://orvisto.example/get");
  // No bytes give an empty text, the one case in which the parser returns false.
  EXPECT_FALSE(updParseDocument("", 0, &d));
  // Well formed but without a version: parsing succeeds, and it is the comparison that must turn
  // the result down.
  const std::string noVersion = "<Orvisto><Program_Change_Info>x</Program_Change_Info></Orvisto>";
  ASSERT_TRUE(updParseDocument(noVersion.data(), noVersion.size(), &d));
  EXPECT_EQ(dspCompareVersion(d.version, false), updNotNewer) << "no version is not newer";
  // Besides other schemes and a plain path, the list holds a web address without a host and one
  // with blanks and a line break, so passing the prefix test alone is not enough.
  for (const char16_t* bad : {u"file:///etc/passwd", u"javascript:alert(1)", u"mailto:a@b", u"ftp://host/x",
                              u"/usr/share/applications/x.desktop", u"https://", u"https://host/a b\n--x"})
    EXPECT_FALSE(updIsDownloadAddress(bad)) << qtText(bad).toStdString();
  // The scheme is matched without regard to case.
  EXPECT_TRUE(updIsDownloadAddress(u"HTTPS://orvisto.example/get"));
}

// A newer version: the dialog, Skip stores it; then the automatic check
// stays silent while the interactive one offers it again.
TEST_F(UpdateCheck, SkipThisVersionSilencesTheAutomaticCheckOnly) {
  logCapture log(1);
  serve(document("7.9.0"));
  ASSERT_TRUE(interactive("4866"));
  EXPECT_EQ(skipped(), "7.9.0");
  EXPECT_NE(optGetInt(prfLastUpdateCheck), 0u) << "an answered check is dated";
  EXPECT_TRUE(log.has("new version found, skipping: https://orvisto.example/get")) << log.all().size();
  // The version code 0x07870714 as the log prints it, in hexadecimal without the leading zero.
  EXPECT_TRUE(log.has("7870714"));

  dspCheckUpdate(false);
  // The condition never holds, so this only lets events run for 300 ms, giving an unwanted dialog
  // time to appear.
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(testui::shownWindow(QStringLiteral("Dialog167")), nullptr);
  // For the automatic check the skipped version counts as not newer, so it is logged like the
  // current one.
  EXPECT_TRUE(log.has("checked for updated version, still current: 7.9.0"));

  ASSERT_TRUE(interactive("2")) << "the interactive check offers the skipped version";
  // Cancel leaves the version stored earlier in place.
  EXPECT_EQ(skipped(), "7.9.0");
}

// The dialog's box sets option 40 whichever button closes it; Download
// opens a web address and refuses anything else.
TEST_F(UpdateCheck, DownloadOpensOnlyWebAddressesAndTheBoxSetsTheAutomaticCheck) {
  logCapture log(1);
  // The version is newer, so the dialog does appear. Only the address is unfit, which separates
  // the refusal from the version check.
  serve(document("7.10.0", "file:///etc/passwd"));
  testui::clickWhenShown(QStringLiteral("Dialog167"), QStringLiteral("4865"), [](QWidget* w) {
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("1225"))->text(), QStringLiteral("Orvisto 7.10.0"));
    auto* box = w->findChild<QCheckBox*>(QStringLiteral("1227"));
    EXPECT_TRUE(box->isChecked()) << "option 40 is on";
    // The box is cleared while the dialog is open, so option 40 must end at 0 although the
    // download itself is refused.
    box->setChecked(false);
  }, kShowMs);
  dspCheckUpdate(true);
  ASSERT_TRUE(testui::pumpUntil([&] { return log.has("download address refused"); }, kShowMs));
  EXPECT_EQ(optGetBool(prfCheckUpdatesAuto), 0);
  // Allows time for an open that comes late. Without it the empty list could merely mean that it
  // was looked at too early.
  testui::pumpUntil([] { return false; }, 500);
  EXPECT_TRUE(opener_.targets().empty()) << "a file address opens nothing";

  serve(document("7.10.0", "https://orvisto.example/get?v=7.10.0"));
  ASSERT_TRUE(interactive("4865"));
  ASSERT_TRUE(testui::pumpUntil([&] { return !opener_.targets().empty(); }, kShowMs));
  // Exactly one target, with its query unchanged.
  EXPECT_EQ(opener_.targets(), std::vector<std::string>{"https://orvisto.example/get?v=7.10.0"});
  EXPECT_TRUE(log.has("new version found, downloaded: https://orvisto.example/get?v=7.10.0"));
}

// The running version: the log line, and in the interactive check message
// 22031; the automatic check shows nothing.
TEST_F(UpdateCheck, TheRunningVersionIsCurrent) {
  logCapture log(1);
  serve(document("7.8.7"));
  QString said;
  // The label texts are collected while the box is open, as they cannot be read once it has been
  // closed.
  testui::clickWhenShown(QStringLiteral("messageBox"), QStringLiteral("ok"), [&](QWidget* box) {
    for (QLabel* l : box->findChildren<QLabel*>()) said += l->text();
  }, kShowMs);
  dspCheckUpdate(true);
  ASSERT_TRUE(testui::pumpUntil([&] { return !said.isEmpty(); }, kShowMs));
  EXPECT_TRUE(said.contains(QStringLiteral("Your version of Orvisto is current."))) << said.toStdString();
  // Counted, not just found: one line after the first check and two after the second show that the
  // silent check logs as well.
  EXPECT_EQ(log.count("checked for updated version, still current: 7.8.7"), 1u);
  dspCheckUpdate(false);
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(testui::shownWindow(QStringLiteral("messageBox")), nullptr);
  EXPECT_EQ(log.count("checked for updated version, still current: 7.8.7"), 2u);
}

// No answer: the failure line with the address, a sound only when
// interactive, the options untouched; an https address is never fetched
// again over http.
TEST_F(UpdateCheck, AFailedCheckLogsBeepsWhenAskedAndIsNeverDowngraded) {
  logCapture log(1);
  // The test relies on nothing answering at this loopback port, so the fetch gets no body.
  setAddress("http://127.0.0.1:9/orvisto.xml");
  dspCheckUpdate(false);
  // updFetch logs on the calling thread before returning, so the line can be checked without
  // running events.
  EXPECT_TRUE(log.has("check for updated version failed: http://127.0.0.1:9/orvisto.xml"));
  EXPECT_TRUE(dspBeepsRequested().empty()) << "the automatic check makes no sound";
  dspCheckUpdate(true);
  ASSERT_TRUE(testui::pumpUntil([] { return !dspBeepsRequested().empty(); }, kShowMs));
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk});
  // updShowOutcome leaves before writing the date when the check failed, so the value is still the
  // 0 from SetUp.
  EXPECT_EQ(optGetInt(prfLastUpdateCheck), 0u);
  EXPECT_EQ(skipped(), "");

  serve(document("7.9.0"));
  const std::string plain = server_->url("/orvisto.xml");
  // Dropping the first four characters, "http", and putting "https" in front keeps host and port.
  // The server speaks only plain HTTP, so the secure fetch must fail.
  setAddress("https" + plain.substr(4));
  dspCheckUpdate(false);
  EXPECT_TRUE(log.has("check for updated version failed: https://127.0.0.1:"));
  // rfind with position 0 matches only at the very start, so this asks that no recorded request
  // begins with a plain GET. A second try over http would have left one.
  for (const std::string& head : server_->requests())
    EXPECT_NE(head.rfind("GET ", 0), 0u) << "no plain request followed: " << head;
}

// The sync thread's check hands its result to the user-interface thread
// and returns before the user answers.
TEST_F(UpdateCheck, TheAutomaticCheckReturnsBeforeTheDialogIsAnswered) {
  serve(document("7.9.0"));
  std::promise<void> ended;
  std::future<void> done = ended.get_future();
  // The check runs on a second thread while this one only waits and delivers no events. The dialog
  // cannot appear meanwhile, so a check that waited for the user's answer would not end within the
  // 120 seconds.
  std::thread sync([&] {
    dspCheckUpdate(false);
    ended.set_value();
  });
  const bool returned = done.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  // Joined before the assertion, because a failing ASSERT returns from the test, and destroying a
  // thread that was not joined ends the program.
  sync.join();
  ASSERT_TRUE(returned);
  // The queued call has not run yet, so the date must still be 0.
  EXPECT_EQ(optGetInt(prfLastUpdateCheck), 0u) << "no option is written off the user-interface thread";
  bool shown = false;
  testui::clickWhenShown(QStringLiteral("Dialog167"), QStringLiteral("2"), [&](QWidget*) { shown = true; }, kShowMs);
  // Running events now delivers the queued outcome and brings up the dialog, which the scripted
  // click cancels.
  ASSERT_TRUE(testui::pumpUntil([&] { return shown; }, kShowMs));
  // Once the UI thread has handled the outcome the date is set, even though the dialog was
  // cancelled.
  EXPECT_TRUE(testui::pumpUntil([] { return optGetInt(prfLastUpdateCheck) != 0; }, kShowMs));
}

}  // namespace
