/*
 * Opens the dialog through the calls the program itself uses and operates it by the object names
 * of its controls. The fixture puts in its own key state, folder chooser and message post, which
 * read or fill the globals below, and a fake system with one disk. clickWhenShown has to be set up
 * before the call that opens the dialog, because that call does not return until the dialog
 * closes; its callback inspects the controls and then the named button is clicked. Where a worker
 * thread asks, the test thread pumps events so that the dialog can run.
 */
#include "uiservices/prompts/catalogMediaDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scan/driveEngine.h"
#include "scan/driveFixtures_test.h"
#include "uiservices/prompts/promptFrame.h"
#include "uiservices/prompts/promptsFixture_test.h"

namespace {

using namespace drvtest;

// What cancel() and showCatalog() see as the held modifier keys.
std::atomic<uint32_t> g_keys{0};
// Empty makes the folder chooser answer as if it was cancelled.
std::string g_chosenFolder;
std::mutex g_lock;
std::vector<std::pair<uint32_t, Token>> g_posted;

using prompttest::label;
using prompttest::shown;
using prompttest::text;

// Two drive rows as the frame makes them: positions 0 and 3.
int twoDrives(QComboBox* combo, bool) {
  combo->clear();
  // The second row has index 1 but data 3, so a test can tell whether the answer came from the
  // data or from the index.
  combo->addItem("A:  SYSTEM, Local Disk", 0);
  combo->addItem("D:  HOLIDAY, DVD-ROM", 3);
  combo->setCurrentIndex(0);
  return 2;
}

class Media : public ::testing::Test {
 protected:
  void SetUp() override {
    // Merged over the installed services, so the calls that open the dialog stay in place and just
    // these two functions change.
    uiServices u{};
    u.modifierKeys = [] { return g_keys.load(); };
    u.chooseFolder = [](strBlock* out, uint32_t prompt, const strBlock&) {
      EXPECT_EQ(prompt, 8819u);
      if (g_chosenFolder.empty()) return false;
      *out = strFromFileName(g_chosenFolder);
      return true;
    };
    mergeUiServices(u);
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
      std::lock_guard l(g_lock);
      // The token is copied at once because showCatalog() passes the address of a local variable.
      g_posted.emplace_back(event, payload ? *static_cast<Token*>(payload) : Token{});
      return 0;
    };
    setShellUpcalls(&s);
    promptFrameHooks f{};
    f.driveRows = twoDrives;
    setPromptFrameHooks(&f);
    g_keys = 0;
    g_chosenFolder.clear();
    g_posted.clear();
    // Long enough that no poll closes a dialog while a test is working on it; the test of the
    // appearing volume shortens it.
    dspSetMediaPollInterval(60000);

    base_ = testenv::freshDir("media");
    fake_.block("8:33", "sdc", "sdc1", false);
    fake_.volume(base_ + "/disk", 1000 * GB, 10 * GB);
    fake_.ids("/dev/sdc1", "DATA", "0badf00d-0000-4000-8000-000000000001", "ext4");
    fake_.install("61 1 8:33 / " + base_ + "/disk rw - ext4 /dev/sdc1 rw\n");
    drveRegisterHooks();
    optSetBool(prfUseVolumeIDs, 0);
    optSetBool(prfIsOffline, 0);
    // The test catalogs have the extended format, so with 0 here the update button would be
    // disabled and ExistingCatalog could not click it.
    optSetBool(prfWriteExtendedCatalogs, 1);
  }
  // The interval, hooks and upcalls are global to the process and would otherwise reach the tests
  // that run next.
  void TearDown() override {
    dspSetMediaPollInterval(2000);
    setPromptFrameHooks(nullptr);
    setShellUpcalls(nullptr);
    optReleaseRecord();
  }
  // A catalog of the disk, found by its preferred path once that exists.
  uint32_t catalog(uint32_t kind = 0) {
    CatHeader h = dbTestHeader();
    // The same size as the fake volume that SetUp makes.
    h.capacity = 1000 * GB;
    h.mediumKind = kind;
    h.created = 30000000;
    h.createdBy = 0x57070807;
    return dbTestAdd(h, {{ceName, "Holiday 2019"}, {ceVolumeName, "HOLIDAY"}, {cePreferredPath, base_ + "/disk"},
                         {ceSerialNumber, "1234-ABCD"}, {ceComment, "Summer pictures"}});
  }
  // The media request on the UI thread, clicked as scripted.
  statusCode ask(uint32_t catId, uint16_t mode, uiMediaRequest* r, strBlock* path) {
    *r = uiMediaRequest{catId, mode, 12345, 0, path, 0, 0};
    // The request is built anew for each call, so an answer left from an earlier one cannot pass
    // for the new one.
    return uiUp().askForMedia(r);
  }

  // Built in this order before SetUp runs and destroyed in reverse after TearDown, so both can use
  // all of them.
  prompttest::installed ui_;
  dbTestStorage storage_;
  fakeSystem fake_;
  std::string base_;
};

// The medium comes while the dialog is open: the dialog closes by itself, and
// the worker that asked reaches the volume.
TEST_F(Media, TheVolumeAppearingClosesTheDialog) {
  const uint32_t id = catalog();
  // Gives the catalog item 1, which the worker's token names, so the expected path ends in a.jpg.
  dbTestLoadItems(id, {itemInfo{1, 0, 10, 0, 0, 0, 0, 0}}, {{1, ieName, "a.jpg"}});
  // Must come before the dialog opens, since the constructor reads the interval once.
  dspSetMediaPollInterval(100);
  bool looked = false;
  QTimer appear;
  appear.setSingleShot(true);
  QObject::connect(&appear, &QTimer::timeout, [&] { testenv::writeFile(base_ + "/disk/a.jpg", "jpeg"); });
  // No button is called "none", so nothing is clicked and the dialog can close only through its
  // poll.
  testui::clickWhenShown("Dialog142", "none", [&](QWidget*) {
    looked = true;
    appear.start(250);  // between the second and the third poll
  });
  std::atomic<bool> done{false};
  // A value that is no expected status, so a call that never sets it fails the test.
  statusCode st = -99;
  std::string path;
  // The request has to come from another thread here: this one must stay free to run the dialog
  // and both timers.
  std::thread worker([&] {
    Token t{tokenKindItem, 0, id, 1, 0};
    strBlock p = drveGtlfp(&t, true, false, drvDialogSkipAll, &st, nullptr, true, false);
    path = strToFileName(p);
    memFreeDA(&p);
    // Set last, so the path and the status are complete when the waiting thread goes on.
    done = true;
  });
  ASSERT_TRUE(testui::pumpUntil([&] { return done.load(); }, 20000));
  worker.join();
  EXPECT_TRUE(looked);
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(path, base_ + "/disk/a.jpg");
}

// Cancel, Alt held at Cancel, "Ignore All" and the labels of the modes.
TEST_F(Media, CancelAndIgnoreAll) {
  const uint32_t id = catalog();
  // The rows with Alt show a plain cancel turning into 22064, the code of "Ignore All". In mode 0
  // the ignoreAll button is hidden, so Alt is the way to that answer.
  const struct {
    uint16_t mode;
    const char* button;
    uint32_t keys;
    statusCode answer;
    const char* cancelLabel;
    const char* ignoreLabel;  // null: hidden
  } rows[] = {
      {16464, "cancel", 0, 22036, "Skip", "Skip All"},
      {16464, "ignoreAll", 0, 22064, "Skip", "Skip All"},
      {16463, "cancel", uiKeyAlt, 22064, "Ignore", "Ignore All"},
      {0, "cancel", 0, 22036, "Cancel", nullptr},
      {0, "cancel", uiKeyAlt, 22064, "Cancel", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.mode) + " " + r.button);
    g_keys = r.keys;
    testui::clickWhenShown("Dialog142", r.button, [&](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), "Removable Media required...");
      EXPECT_EQ(label(w, "cancel"), r.cancelLabel);
      EXPECT_EQ(shown(w, "ignoreAll"), r.ignoreLabel != nullptr);
      if (r.ignoreLabel) {
        EXPECT_EQ(label(w, "ignoreAll"), r.ignoreLabel);
      }
      // "question" waits for a double click, "1405" for a server disk, and the other three belong
      // to the existing-catalog prompt.
      for (const char* hidden : {"createNew", "update", "question", "showCatalog", "1405"})
        EXPECT_FALSE(shown(w, hidden)) << hidden;
    });
    uiMediaRequest req;
    strBlock path{};
    EXPECT_EQ(ask(id, r.mode, &req, &path), r.answer);
  }
}

// A drive row and a folder added with "...".
TEST_F(Media, UseADriveOrAFolder) {
  const uint32_t id = catalog();
  testui::clickWhenShown("Dialog142", "use", [&](QWidget* w) {
    auto* drives = w->findChild<QComboBox*>("1158");
    ASSERT_EQ(drives->count(), 2);
    // Row 1 carries data 3, which is the drive expected below.
    drives->setCurrentIndex(1);
    // Counts only because the catalog is writable; on a protected one the box would be disabled
    // and remember would stay 0.
    w->findChild<QCheckBox*>("1302")->setChecked(true);
    EXPECT_EQ(text(w, "989"), "Holiday 2019");
    EXPECT_EQ(text(w, "991"), "HOLIDAY");
    EXPECT_EQ(text(w, "1024"), "1234-ABCD");
    EXPECT_EQ(text(w, "1027"), "Summer pictures");
    EXPECT_EQ(text(w, "2027"), "") << "an empty location is emptied";
    EXPECT_FALSE(text(w, "1011").isEmpty());
    EXPECT_EQ(text(w, "1059"), "Library");
    EXPECT_FALSE(shown(w, "1429"));
    testui::saveScreenshot(w, "Dialog142-removableMedia");
  });
  uiMediaRequest r;
  strBlock path{};
  ASSERT_EQ(ask(id, 0, &r, &path), stOk);
  EXPECT_EQ(r.resultKind, 0);
  EXPECT_EQ(r.drive, 3u);
  EXPECT_EQ(r.remember, 1);

  // This folder is never created: the dialog hands the chosen path on as it is.
  g_chosenFolder = base_ + "/elsewhere";
  testui::clickWhenShown("Dialog142", "use", [&](QWidget* w) {
    // The click returns after the new row is added and selected, so the checks can follow directly
    // and "use" then takes that row.
    w->findChild<QPushButton*>("browse")->click();
    auto* drives = w->findChild<QComboBox*>("1158");
    ASSERT_EQ(drives->count(), 3);
    EXPECT_EQ(drives->currentIndex(), 2);
    // 1386 plus the two drive rows that were there before.
    EXPECT_EQ(drives->currentData().toInt(), 1388);
  });
  ASSERT_EQ(ask(id, 0, &r, &path), stOk);
  EXPECT_EQ(r.resultKind, -2);
  EXPECT_EQ(strToFileName(path), base_ + "/elsewhere");
  EXPECT_EQ(r.remember, 0);
  // use() filled the path, and freeing it is up to the one who asked.
  memFreeDA(&path);
}

// The box of server disks sets the offline option at once; every close puts it back.
TEST_F(Media, ServerDiskBoxAndTheOfflineOption) {
  const uint32_t id = catalog(9);
  // Starts as true so that the check below fails if the callback never runs.
  bool checkedAtOpen = true;
  testui::clickWhenShown("Dialog142", "cancel", [&](QWidget* w) {
    auto* box = w->findChild<QCheckBox*>("1405");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->text(), "Keep Orvisto restricted to locally mounted drives");
    checkedAtOpen = box->isChecked();
    // The toggle writes the option immediately, while the dialog is still open.
    box->setChecked(true);
    EXPECT_EQ(optGetBool(prfIsOffline), 1);
  });
  uiMediaRequest r;
  strBlock path{};
  EXPECT_EQ(ask(id, 0, &r, &path), 22036);
  EXPECT_FALSE(checkedAtOpen);
  // Cancel passes through done() like the other ways out: the ticked box survives as
  // offlineOverride 1 and the option is back at the 0 of SetUp.
  EXPECT_EQ(optGetBool(prfIsOffline), 0);
  EXPECT_EQ(r.offlineOverride, 1);
}

// A double click on the medium kind offers "?", which shows the identification report.
TEST_F(Media, TheIdentificationReport) {
  const uint32_t id = catalog();
  QString report;
  testui::clickWhenShown("Dialog142", "cancel", [&](QWidget* w) {
    EXPECT_FALSE(shown(w, "question"));
    QTest::mouseDClick(w->findChild<QLabel*>("995"), Qt::LeftButton);
    ASSERT_TRUE(shown(w, "question"));
    // Set up before "?" is clicked, because the message box holds up that click until its "ok" is
    // pressed.
    testui::clickWhenShown("messageBox", "ok", [&](QWidget* box) {
      if (auto* m = qobject_cast<QMessageBox*>(box)) report = m->text();
    });
    w->findChild<QPushButton*>("question")->click();
  });
  uiMediaRequest r;
  strBlock path{};
  EXPECT_EQ(ask(id, 0, &r, &path), 22036);
  EXPECT_TRUE(report.contains("Holiday 2019")) << report.toStdString();
}

TEST_F(Media, ACatalogNotInTheListIsNotAskedFor) {
  logCapture log(2);
  uiMediaRequest r;
  strBlock path{};
  // No click is scripted: a dialog that opened by mistake would hold the test here.
  EXPECT_EQ(ask(4242, 0, &r, &path), -1);
  EXPECT_TRUE(log.has("ask4Media with non-existing catalog prevented..."));
  EXPECT_EQ(testui::shownWindow("Dialog142"), nullptr);
}

// The existing-catalog prompt: its answers; "Show Catalog" keeps it open.
TEST_F(Media, ExistingCatalog) {
  const uint32_t id = catalog();
  const struct {
    const char* button;
    int32_t answer;
  } rows[] = {{"update", uiCatalogUpdate}, {"createNew", uiCatalogCreateNew}, {"cancel", -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.button);
    testui::clickWhenShown("Dialog142", r.button, [&](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), "Catalog for Media exists...");
      EXPECT_EQ(text(w, "1014"), "There is already a catalog for the given media :");
      EXPECT_EQ(text(w, "989"), "Holiday 2019");
      for (const char* hidden : {"1158", "use", "1302", "browse", "ignoreAll"}) EXPECT_FALSE(shown(w, hidden)) << hidden;
      EXPECT_TRUE(shown(w, "showCatalog"));
    });
    // 12345 is none of the possible answers and so marks that the worker is still waiting.
    std::atomic<int32_t> answer{12345};
    // The prompt is asked for from a worker, as a scan does, and runs on the thread that pumps.
    std::thread scan([&] { answer = uiUp().catalogExists(id); });
    ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != 12345; }));
    scan.join();
    EXPECT_EQ(answer.load(), r.answer);
  }
  testui::clickWhenShown("Dialog142", "showCatalog", [](QWidget* w) {
    // Runs after "showCatalog" was clicked, to see that the dialog is still open and then end it.
    // With w as the context the timer is dropped if the dialog is gone.
    QTimer::singleShot(50, w, [w] {
      EXPECT_TRUE(w->isVisible());
      if (auto* b = w->findChild<QAbstractButton*>("createNew")) b->click();
    });
  });
  // Called directly on the UI thread this time, unlike the worker calls above.
  EXPECT_EQ(dspCatExistsProc(id), uiCatalogCreateNew);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].first, uint32_t(appEventShowToken));
  // The token carries the catalog's id in id2.
  EXPECT_EQ(g_posted[0].second.id2, id);
}

// An extended catalog that this program is not to write shows the mark and cannot be updated.
TEST_F(Media, ExtendedCatalogIsReadOnly) {
  const uint32_t id = catalog();
  optSetBool(prfWriteExtendedCatalogs, 0);
  // Built but never run: the constructor alone fills the fields and sets the marks.
  catalogMediaDialog d(id, nullptr);
  EXPECT_TRUE(shown(&d, "1429"));
  EXPECT_EQ(d.findChild<QLabel*>("1429")->toolTip(), "Read-Only (xcf)");
  EXPECT_TRUE(shown(&d, "1435"));
  EXPECT_FALSE(d.findChild<QPushButton*>("update")->isEnabled());
  optSetBool(prfWriteExtendedCatalogs, 1);
  // The option is read while a dialog is filled, so it takes a second dialog to see the change.
  catalogMediaDialog writable(id, nullptr);
  EXPECT_FALSE(shown(&writable, "1429"));
  EXPECT_FALSE(shown(&writable, "1435"));
  EXPECT_TRUE(writable.findChild<QPushButton*>("update")->isEnabled());
}

}  // namespace
