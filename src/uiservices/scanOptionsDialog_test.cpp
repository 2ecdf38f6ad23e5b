// The scan options dialog offscreen: its presets over the live settings,
// the stored settings of a catalog offered where it holds some, the buttons
// and switches per purpose, and a worker's call answered on the
// user-interface thread.
#include "uiservices/scanOptionsDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <thread>

#include "database/dbCatNames.h"
#include "database/dbScanSettings.h"
#include "dbCatalogs.h"
#include "prefs/prefsEnv_test.h"
#include "qtAnswers.h"
#include "scan/scanRun.h"
#include "uiservices/appEvents.h"
#include "uiservices/scanSettingsForm.h"

namespace {

uint32_t g_modifiers = 0;

class ScanOptions : public prefsTest {
 protected:
  void SetUp() override {
    prefsTest::SetUp();
    appEventsInstall();
    uiServices ui{};
    ui.modifierKeys = [] { return g_modifiers; };
    setUiServices(&ui);
    g_modifiers = 0;
    // A mixed start: some switches on, some off.
    ScanSettings& s = optRecord()->scan;
    s.prfScanArcZip = 1;
    s.prfScanArcCab = 0;
    s.prfScnIgnoreInvisible = 1;
    s.prfScnDiscoverSequences = 1;
    s.prfScnMD5 = 0;
    s.prfScanVersionInfo = 0;
    s.prfScnImgPrvSize = 192;
    s.prfScnMoviePrvSize = 512;
    s.prfScnUseQuickUpdate = 1;
    s.prfScnThoroughQkUpd = 0;
    optRecord()->prfWriteExtendedCatalogs = 0;
  }
  void TearDown() override {
    dialog_.reset();
    prefsTest::TearDown();
  }
  // A catalog of the name; with stored settings when given.
  uint32_t catalog(const char* name, const ScanSettings* stored = nullptr) {
    const uint32_t id = dbTestAdd(dbTestNewHeader(), {{ceName, name}});
    if (stored) {
      EXPECT_EQ(optStoreCatalogScanSettings(id, *stored), stOk);
    }
    return id;
  }
  scanOptionsDialog* open(uint32_t kind, uint32_t catId = 0xFFFFFFFFu, bool startWithStored = false) {
    dialog_ = std::make_unique<scanOptionsDialog>(scanDialogRecordFor({kind, catId, startWithStored}), nullptr);
    dialog_->show();
    return dialog_.get();
  }
  template <class T = QCheckBox>
  T* control(uint32_t id) {
    T* c = dialog_->findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  QStringList presets() {
    QStringList t;
    auto* list = control<QComboBox>(scnCtlPresets);
    for (int i = 0; i < list->count(); ++i) t << list->itemText(i);
    return t;
  }
  void choose(uint32_t preset) {
    auto* list = control<QComboBox>(scnCtlPresets);
    const int i = list->findData(preset);
    ASSERT_GE(i, 0) << preset;
    list->setCurrentIndex(i);
    emit list->activated(i);
  }
  dbTestStorage storage_;
  std::unique_ptr<scanOptionsDialog> dialog_;
};

using flag = uint8_t ScanSettings::*;
struct namedFlag {
  const char* name;
  flag field;
};
const namedFlag kFlags[] = {
    {"version", &ScanSettings::prfScanVersionInfo},     {"imageInfo", &ScanSettings::prfScnImgInfos},
    {"imagePreviews", &ScanSettings::prfScnImgPreviews}, {"videoInfo", &ScanSettings::prfScnMovieInfos},
    {"videoPreviews", &ScanSettings::prfScnMoviePreviews}, {"text", &ScanSettings::prfScnTextPreviews},
    {"fileCheck", &ScanSettings::prfScnMD5},              {"audio", &ScanSettings::prfScnMp3},
    {"zip", &ScanSettings::prfScanArcZip},                {"cab", &ScanSettings::prfScanArcCab},
    {"tar", &ScanSettings::prfScanArcTar},                {"rar", &ScanSettings::prfScanArcRar},
    {"7zip", &ScanSettings::prfScnUse7zip},               {"pdfText", &ScanSettings::prfScnXpdfReadContent},
    {"pdfPictures", &ScanSettings::prfScnXpdfReadThumbnail}, {"cdText", &ScanSettings::prfScnReadCDTEXT},
    {"isrc", &ScanSettings::prfScnReadISRC},              {"musicBrainz", &ScanSettings::prfQueryMusicBrainz},
    {"invisible", &ScanSettings::prfScnIgnoreInvisible},  {"epub", &ScanSettings::prfScnReadBooksEPUB},
    {"comics", &ScanSettings::prfScnReadBooksComix},      {"sequences", &ScanSettings::prfScnDiscoverSequences},
};

// The preset table: what each preset turns on and off over the live
// settings and its preview sizes, with 7-Zip usable or not and the PDF tools
// in use or not (then their switches are off whatever the preset says).
TEST_F(ScanOptions, EveryPresetOverTheLiveSettings) {
  struct row {
    uint32_t preset;
    std::vector<std::string> on, off;
    uint32_t image, video;
  };
  const std::vector<std::string> allOn = {"version", "imageInfo", "imagePreviews", "videoInfo", "videoPreviews",
                                          "text",    "fileCheck", "audio",         "zip",       "cab",
                                          "tar",     "rar",       "7zip",          "pdfText",   "pdfPictures",
                                          "cdText",  "isrc",      "musicBrainz"};
  const std::vector<std::string> noMetadata = {"imageInfo", "imagePreviews", "videoInfo", "videoPreviews", "text",
                                               "audio",     "epub",          "comics",    "cdText",        "isrc",
                                               "musicBrainz", "pdfText",     "pdfPictures", "fileCheck",   "version"};
  std::vector<std::string> none = noMetadata;
  for (const char* a : {"zip", "cab", "tar", "rar", "7zip"}) none.push_back(a);
  const std::vector<row> table = {
      {scanPresetDefaults, {}, {}, 192, 512},
      {scanPresetFull, allOn, {}, 640, 640},
      {scanPresetGood,
       {"imageInfo", "imagePreviews", "videoInfo", "videoPreviews", "text", "audio", "zip", "cab", "tar", "rar", "7zip",
        "pdfText", "pdfPictures", "cdText", "isrc", "musicBrainz"},
       {"fileCheck", "version"},
       640,
       640},
      {scanPresetFactory,
       {"imageInfo", "imagePreviews", "videoInfo", "videoPreviews", "text", "audio", "zip", "cab", "tar", "rar",
        "cdText", "isrc", "musicBrainz"},
       {"invisible", "7zip", "pdfText", "pdfPictures", "fileCheck", "version"},
       256,
       320},
      {scanPresetArchivesOnly, {"zip", "cab", "tar", "rar", "7zip"}, noMetadata, 0, 0},
      {scanPresetNoMetadata, {}, none, 0, 0},
  };
  auto has = [](const std::vector<std::string>& v, const char* n) { return std::find(v.begin(), v.end(), n) != v.end(); };
  for (bool sevenZip : {true, false})
    for (bool xpdf : {true, false})
      for (const row& r : table) {
        SCOPED_TRACE(testing::Message() << r.preset << " 7-Zip " << sevenZip << " Xpdf " << xpdf);
        optRecord()->sevenZipUsable = sevenZip;
        optSetBool(rtXpdfFound, xpdf);
        const ScanSettings live = optRecord()->scan;
        scanDialogRecord d = scanDialogRecordFor({uiScanNewCatalog, 0xFFFFFFFFu, false});
        optApplyScanPreset(&d, r.preset);
        for (const namedFlag& f : kFlags) {
          uint8_t want = live.*f.field;
          if (has(r.on, f.name)) want = 1;
          if (has(r.off, f.name)) want = 0;
          if (f.field == &ScanSettings::prfScnUse7zip && !sevenZip) want = 0;
          if ((f.field == &ScanSettings::prfScnXpdfReadContent || f.field == &ScanSettings::prfScnXpdfReadThumbnail) &&
              !xpdf)
            want = 0;
          EXPECT_EQ(d.options.scan.*f.field, want) << f.name;
        }
        EXPECT_EQ(+d.options.scan.prfScnImgPrvSize, r.image);
        EXPECT_EQ(+d.options.scan.prfScnMoviePrvSize, r.video);
        EXPECT_EQ(+d.options.scan.prfScnMaxFileSize, +live.prfScnMaxFileSize);
      }
  optRecord()->prfWriteExtendedCatalogs = 1;
  scanDialogRecord d = scanDialogRecordFor({});
  optApplyScanPreset(&d, scanPresetFull);
  EXPECT_EQ(+d.options.scan.prfScnImgPrvSize, 2048u) << "full details with the extended format";
  EXPECT_EQ(+d.options.scan.prfScnMoviePrvSize, 2048u);
}

// "no metadata" then "full details" shows full details alone; the separator
// after the defaults shows the current preset again, the one after the
// stored settings changes nothing; the action button hands the settings on.
TEST_F(ScanOptions, ChoosingPresetsInTheList) {
  optRecord()->sevenZipUsable = 1;
  optSetBool(rtXpdfFound, 1);
  ScanSettings stored = optRecord()->scan;
  stored.prfScanArcZip = 0;
  const uint32_t holiday = catalog("Holiday", &stored);
  open(uiScanUpdate, holiday);
  EXPECT_EQ(presets(), (QStringList{"settings stored in catalog", "-", "current default settings", "-", "full details",
                                    "good details", "factory default settings", "no metadata, only archives",
                                    "no metadata"}));
  EXPECT_EQ(control<QComboBox>(scnCtlPresets)->currentText(), "current default settings");
  choose(scanPresetNoMetadata);
  EXPECT_FALSE(control(scnCtlImagePreviews)->isChecked());
  EXPECT_FALSE(control(scnCtlZip)->isChecked());
  choose(scanPresetFull);
  scanDialogRecord full = scanDialogRecordFor({});
  optApplyScanPreset(&full, scanPresetFull);
  EXPECT_EQ(std::memcmp(&dialog_->record().options.scan, &full.options.scan, sizeof(ScanSettings)), 0);
  control(scnCtlZip)->click();
  auto* list = control<QComboBox>(scnCtlPresets);
  emit list->activated(1);  // the separator after the stored settings
  EXPECT_FALSE(control(scnCtlZip)->isChecked()) << "nothing applied";
  emit list->activated(3);  // the separator after the defaults: the current preset again
  EXPECT_TRUE(control(scnCtlZip)->isChecked());
  control(scnCtlZip)->click();
  control<QPushButton>(1)->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->record().options.scan.prfScanArcZip, 0);
  EXPECT_EQ(dialog_->record().options.scan.prfScanVersionInfo, 1);
  EXPECT_EQ(optRecord()->scan.prfScanVersionInfo, 0) << "not made the default";
}

// The stored settings are listed for a catalog that holds them and a
// purpose other than a new catalog; the stored settings' own opening starts
// on them; a catalog without them starts on the defaults.
TEST_F(ScanOptions, TheStoredSettingsWhereTheCatalogHoldsThem) {
  ScanSettings stored = optRecord()->scan;
  stored.prfScanArcZip = 0;
  stored.prfScnIgnoreInvisible = 0;
  const uint32_t holiday = catalog("Holiday", &stored);
  const uint32_t bare = catalog("Bare");
  open(uiScanNewCatalog, holiday, true);
  EXPECT_EQ(presets().first(), "current default settings");
  open(uiScanUpdate, bare, true);
  EXPECT_EQ(presets().first(), "current default settings");
  EXPECT_EQ(dialog_->record().preset, scanPresetDefaults);
  open(uiScanStoredSettings, holiday);
  EXPECT_EQ(presets().first(), "settings stored in catalog");
  EXPECT_EQ(control<QComboBox>(scnCtlPresets)->currentText(), "settings stored in catalog");
  EXPECT_FALSE(control(scnCtlZip)->isChecked());
  EXPECT_FALSE(control(scnCtlIgnoreInvisible)->isChecked());
  EXPECT_EQ(control<QPushButton>(1)->text(), "Save");
  EXPECT_EQ(dialog_->windowTitle(), "Choose the settings for this catalog : Holiday");
  open(uiScanUpdate, holiday, true);
  EXPECT_EQ(dialog_->record().preset, scanPresetStored);
  EXPECT_FALSE(control(scnCtlZip)->isChecked());
}

// Per purpose: the action's text, "Force full update" only for an update
// (checked exactly when QuickUpdate is off), no defaults from a single-file
// test. OK with Alt held at an update asks for a thorough QuickUpdate in
// this scan only; with "Make these settings the default" the defaults take
// the rest. Cancel keeps an unchecked "Confirm these options".
TEST_F(ScanOptions, ButtonsAndSwitchesPerPurpose) {
  open(uiScanNewCatalog);
  EXPECT_EQ(control<QPushButton>(1)->text(), "Scan");
  EXPECT_EQ(dialog_->windowTitle(), "Choose the settings for this catalog :");
  EXPECT_FALSE(control(scnCtlForceFullUpdate)->isEnabled());
  EXPECT_FALSE(control(scnCtlExtendedFormat)->isVisible());
  EXPECT_FALSE(control(scnCtlPreferStored)->isVisible());
  open(uiScanTestFile);
  EXPECT_FALSE(control(scnCtlMakeDefault)->isEnabled());
  EXPECT_TRUE(control(scnCtlConfirm)->isEnabled());

  const uint32_t holiday = catalog("Holiday");
  optRecord()->scan.prfScnUseQuickUpdate = 0;
  open(uiScanUpdate, holiday);
  EXPECT_EQ(control<QPushButton>(1)->text(), "Update");
  EXPECT_TRUE(control(scnCtlForceFullUpdate)->isEnabled());
  EXPECT_TRUE(control(scnCtlForceFullUpdate)->isChecked());
  control(scnCtlForceFullUpdate)->click();
  control(scnCtlVersionInfo)->click();
  control(scnCtlMakeDefault)->click();
  g_modifiers = uiKeyAlt;
  control<QPushButton>(1)->click();
  EXPECT_EQ(dialog_->record().options.scan.prfScnThoroughQkUpd, 1);
  EXPECT_EQ(dialog_->record().options.scan.prfScnUseQuickUpdate, 1);
  EXPECT_EQ(optRecord()->scan.prfScanVersionInfo, 1) << "made the default";
  EXPECT_EQ(optRecord()->scan.prfScnUseQuickUpdate, 1);
  EXPECT_EQ(optRecord()->scan.prfScnThoroughQkUpd, 0) << "the thorough update is this scan's alone";
  g_modifiers = 0;

  optRecord()->prfConfirmScanOpts = 1;
  open(uiScanNewCatalog);
  control(scnCtlConfirm)->click();
  control(scnCtlZip)->click();
  control<QPushButton>(2)->click();
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_EQ(optRecord()->prfConfirmScanOpts, 0);
  EXPECT_EQ(optRecord()->scan.prfScanArcZip, 1);
}

// A worker's call (the batch cataloguer asks on its thread): the dialog runs
// on the user-interface thread while the worker waits, and the worker gets
// the chosen block; Cancel answers stCancelled.
TEST_F(ScanOptions, AWorkersCallIsAnsweredOnTheUserInterfaceThread) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    QThread* dialogThread = nullptr;
    testui::clickWhenShown("146", accept ? "1" : "2", [&dialogThread](QWidget* w) {
      dialogThread = w->thread();
      auto* list = w->findChild<QComboBox*>(QString::number(scnCtlPresets));
      const int i = list->findData(scanPresetNoMetadata);
      list->setCurrentIndex(i);
      emit list->activated(i);
    });
    ScanSettings got{};
    statusCode answer = stFail;
    std::atomic<bool> done = false;
    std::thread worker([&] {
      answer = scanOptionsEntry(&got, {uiScanNewCatalog, 0xFFFFFFFFu, false});
      done = true;
    });
    ASSERT_TRUE(testui::pumpUntil([&] { return done.load(); }, 20000));
    worker.join();
    EXPECT_EQ(dialogThread, QApplication::instance()->thread());
    EXPECT_EQ(answer, accept ? stOk : stCancelled);
    if (accept) {
      EXPECT_EQ(got.prfScanArcZip, 0);
      EXPECT_EQ(+got.prfScnImgPrvSize, 0u);
      EXPECT_EQ(+got.prfScnMaxFileSize, +optRecord()->scan.prfScnMaxFileSize);
    }
  }
}

// The single-file test asks with its own purpose: no defaults can be made
// there; its Cancel ends the test before the file is read.
TEST_F(ScanOptions, TheSingleFileTestAsksForItsSettings) {
  uiServices ui = uiUp();
  ui.scanOptions = scanOptionsEntry;
  setUiServices(&ui);
  auto seen = std::make_shared<std::vector<bool>>();
  testui::clickWhenShown("146", "2", [seen](QWidget* d) {
    seen->push_back(d->findChild<QPushButton*>("1")->text() == "Scan");
    seen->push_back(d->findChild<QCheckBox*>(QString::number(scnCtlMakeDefault))->isEnabled());
  });
  strBlock path = strFromFileName(testenv::writeFile(testenv::freshDir("one") + "/note.txt", "x"));
  EXPECT_EQ(testSingleFileFennick(path, false, 0, true), stFail);
  memFreeDA(&path);
  EXPECT_EQ(*seen, (std::vector<bool>{true, false}));
}

}  // namespace
