#include "prefs/optionsLoad.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "logCapture.h"
#include "platform/settingsStore.h"
#include "platform/xdgFolders.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsFields.h"
#include "prefs/optionsLabels.h"
#include "prefs/optionsRegistry.h"
#include "prefs/optionsSave.h"
#include "core/conversion.h"
#include "system/utilityRegistry.h"
#include "prefs/prefsEnv_test.h"

namespace {


void storeNumber(uint32_t id, uint32_t v) { ASSERT_EQ(optRegWrite(id, &v, 4), 0) << id; }
void storeSwitch(uint32_t id, uint8_t v) { ASSERT_EQ(optRegWrite(id, &v, 1), 0) << id; }
void storeText(uint32_t id, const std::u16string& t) {
  strBlock s = strFromView(t);
  ASSERT_EQ(optRegWriteString(id, s), 0) << id;
  memFreeDA(&s);
}
void storeVersion(uint32_t v) { storeNumber(spPrfVersion, v); }

optionsRecord* reload() {
  optReleaseRecord();
  return optRecord();
}

// A folder whose path has exactly n characters.
std::string folderOfLength(size_t n) {
  std::string p = testenv::freshDir("long");
  while (p.size() + 1 < n) {
    size_t part = std::min<size_t>(200, n - p.size() - 1);
    p += "/" + std::string(part, 'd');
    ::mkdir(p.c_str(), 0700);
  }
  return p;
}

using Load = prefsTest;

// Stored values the load clamps, replaces or refuses.
TEST_F(Load, StoredValuesThatTheChecksChange) {
  const std::string tooLong = folderOfLength(1900), longest = folderOfLength(1899);
  ASSERT_EQ(tooLong.size(), 1900u);
  ASSERT_EQ(longest.size(), 1899u);
  struct Case {
    const char* what;
    std::function<void()> store;
    std::function<void(optionsRecord*)> check;
  } cases[] = {
      {"image previews clamped", [] { storeNumber(prfScnImgPrvSize, 1024); storeSwitch(prfWriteExtendedCatalogs, 0); },
       [](optionsRecord* r) { EXPECT_EQ(uint32_t{r->scan.prfScnImgPrvSize}, 640u); }},
      {"image previews with 64-bit catalogs",
       [] { storeNumber(prfScnImgPrvSize, 1024); storeSwitch(prfWriteExtendedCatalogs, 1); },
       [](optionsRecord* r) { EXPECT_EQ(uint32_t{r->scan.prfScnImgPrvSize}, 1024u); }},
      {"image previews with the debug menu",
       [] { storeNumber(prfScnImgPrvSize, 1024); storeSwitch(prfWriteExtendedCatalogs, 0); storeSwitch(prfShowDebugMenu, 1); },
       [](optionsRecord* r) { EXPECT_EQ(uint32_t{r->scan.prfScnImgPrvSize}, 1024u); }},
      {"movie previews clamped", [] { storeNumber(prfScnMoviePrvSize, 641); storeSwitch(prfWriteExtendedCatalogs, 0); },
       [](optionsRecord* r) { EXPECT_EQ(uint32_t{r->scan.prfScnMoviePrvSize}, 640u); }},
      {"sync delay 0", [] { storeNumber(prfAutoSyncDelay, 0); }, [](optionsRecord* r) { EXPECT_EQ(r->prfAutoSyncDelay, 500u); }},
      {"sync delay -1", [] { storeNumber(prfAutoSyncDelay, 0xFFFFFFFF); },
       [](optionsRecord* r) { EXPECT_EQ(r->prfAutoSyncDelay, 500u); }},
      {"sync delay 500", [] { storeNumber(prfAutoSyncDelay, 500); }, [](optionsRecord* r) { EXPECT_EQ(r->prfAutoSyncDelay, 500u); }},
      {"QuickFind 45507", [] { storeNumber(prfQuickFindMode, 45507); }, [](optionsRecord* r) { EXPECT_EQ(r->prfQuickFindMode, 45501); }},
      {"QuickFind 45530", [] { storeNumber(prfQuickFindMode, 45530); }, [](optionsRecord* r) { EXPECT_EQ(r->prfQuickFindMode, 45501); }},
      {"QuickFind 45522", [] { storeNumber(prfQuickFindMode, 45522); }, [](optionsRecord* r) { EXPECT_EQ(r->prfQuickFindMode, 45501); }},
      {"QuickFind 45510", [] { storeNumber(prfQuickFindMode, 45510); }, [](optionsRecord* r) { EXPECT_EQ(r->prfQuickFindMode, 45510); }},
      {"QuickFind 45529", [] { storeNumber(prfQuickFindMode, 45529); }, [](optionsRecord* r) { EXPECT_EQ(r->prfQuickFindMode, 45529); }},
      {"temp folder of 1,899 characters", [&] { storeText(prfCustomTempPath, u16(longest)); },
       [&](optionsRecord* r) { EXPECT_EQ(text(strDuplicate(r->prfCustomTempPath)), u16(longest)); }},
      {"temp folder of 1,900 characters", [&] { storeText(prfCustomTempPath, u16(tooLong)); },
       [](optionsRecord* r) { EXPECT_EQ(strLength(r->prfCustomTempPath), 0u); }},
      {"temp folder that is missing", [] { storeText(prfCustomTempPath, u"/nonexistent/tmp"); },
       [](optionsRecord* r) { EXPECT_EQ(strLength(r->prfCustomTempPath), 0u); }},
      {"reserved switch and quick launch cache", [] { storeSwitch(prfUseQlc, 0); },
       [](optionsRecord* r) {
         EXPECT_EQ(r->noQlcStore, 1);
         EXPECT_EQ(r->reservedSwitch, 0);
       }},
      {"a refused contact sheet keeps its tail", [] {
         uint8_t c[optContactSheetSize];
         std::memset(c, 7, sizeof c);
         c[0] = c[1] = 0;
         ASSERT_EQ(optRegWrite(prfMovieContactSheetCfg, c, sizeof c), 0);
       },
       [](optionsRecord* r) {
         uint16_t width;
         std::memcpy(&width, r->prfMovieContactSheetCfg, 2);
         EXPECT_EQ(width, 320);
         EXPECT_EQ(r->prfMovieContactSheetCfg[10], 7);
         EXPECT_EQ(r->prfMovieContactSheetCfg[22], 7);
       }},
      {"a contact sheet of another size", [] {
         uint8_t c[24] = {1, 1};
         ASSERT_EQ(optRegWrite(prfMovieContactSheetCfg, c, sizeof c), 0);
       },
       [](optionsRecord* r) { EXPECT_EQ(r->prfMovieContactSheetCfg[9], 1); }},
      {"a refused filter set", [] {
         uint8_t f[optFilterSetSize] = {1, 0};
         ASSERT_EQ(optRegWrite(prfDspCustomFilterSet, f, sizeof f), 0);
         static prefsFrameHooks frame{[](const uint8_t*) { return false; }, nullptr};
         setPrefsFrameHooks(&frame);
       },
       [](optionsRecord* r) { EXPECT_EQ(r->prfDspCustomFilterSet[1], 1); }},
  };
  for (const Case& c : cases) {
    optReleaseRecord();
    setPrefsFrameHooks(nullptr);
    for (uint32_t id : std::initializer_list<uint32_t>{prfScnImgPrvSize, prfWriteExtendedCatalogs, prfShowDebugMenu, prfCustomTempPath,
                        prfMovieContactSheetCfg, prfDspCustomFilterSet})
      optRegDelete(id);
    storeVersion(0x57070807);
    c.store();
    SCOPED_TRACE(c.what);
    c.check(optRecord());
  }
}

TEST_F(Load, FoundItemColumnsNeedAWidth) {
  struct Case {
    std::vector<int16_t> widths;
    bool kept;
  } cases[] = {{{0, 0}, false}, {{100, -100}, false}, {{100, 0}, true}};
  for (const Case& c : cases) {
    DA d{};
    memInitDA(&d, sizeof(columnEntry), 4, false);
    for (size_t i = 0; i < c.widths.size(); ++i) {
      columnEntry e = optColumnDef(i ? 4277 : 4276);
      e.width = static_cast<uint16_t>(c.widths[i]);
      memAppendDA(&d, &e);
    }
    optListToRegistry(prfLvColsFind, &d, nullptr);
    memFreeDA(&d);
    storeVersion(0x57070807);
    logCapture capture(1);
    optionsRecord* r = reload();
    EXPECT_EQ(memCountDA(&r->prfLvColsFind), c.kept ? 2u : 6u);
    EXPECT_EQ(capture.has("could not load column layout for FoundItems. using defaults."), !c.kept);
  }
}

TEST_F(Load, OldOrDamagedColumnLayoutsGiveTheDefaults) {
  DA d{};
  memInitDA(&d, sizeof(columnEntry), 4, false);
  columnEntry name = optColumnDef(4276), wrong = optColumnDef(4277);
  wrong.titleId = 8193;
  memAppendDA(&d, &name);
  memAppendDA(&d, &wrong);
  optListToRegistry(prfLvColsCat, &d, nullptr);
  memFreeDA(&d);
  std::vector<uint8_t> old(16 + 12, 0);
  const uint32_t tag = 0x57050601, size = 12, count = 1;
  std::memcpy(&old[0], &tag, 4);
  old[4] = optBlobDA;
  std::memcpy(&old[8], &size, 4);
  std::memcpy(&old[12], &count, 4);
  ASSERT_EQ(optRegWrite(prfLvColsCF, old.data(), static_cast<uint32_t>(old.size())), 0);
  storeVersion(0x57070807);
  logCapture capture(2);
  optionsRecord* r = reload();
  EXPECT_EQ(memCountDA(&r->prfLvColsCF), 7u) << "a layout from before 6.0.0";
  EXPECT_TRUE(capture.has("could not load column layout for CatFld. using defaults."));
  EXPECT_EQ(memCountDA(&r->prfLvColsCat), 1u) << "the wrong column dropped";
  EXPECT_TRUE(capture.has("optCol: removed invalid column: "));
  EXPECT_EQ(memCountDA(&r->prfLvColsAudio), 5u);
}

TEST_F(Load, TheEventsLogPath) {
  const std::string def = pf::stateHome() + "/Orvisto/OrvistoEvents.log";
  const std::string own = testenv::freshDir("logs") + "/mine.log";
  std::string caseOnly = def;
  caseOnly.replace(caseOnly.find("/Orvisto/"), 9, "/ORVISTO/");
  struct Case {
    std::string stored, loaded;
    bool refused;
  } cases[] = {{def, def, false}, {own, own, false}, {caseOnly, def, true}, {"/proc/none/x.log", def, true}};
  for (const Case& c : cases) {
    storeVersion(0x57070807);
    storeText(prfLogFilePath, u16(c.stored));
    logCapture capture(1);
    optionsRecord* r = reload();
    EXPECT_EQ(text(strDuplicate(r->prfLogFilePath)), u16(c.loaded)) << c.stored;
    EXPECT_EQ(capture.has("stored (custom?) LogFilePath unusable and ignored: "), c.refused) << c.stored;
    EXPECT_EQ(capture.has("logging continues using the default logFilePath: "), c.refused) << c.stored;
  }
}

// The upgrade steps chosen by the stored preferences version.
TEST_F(Load, UpgradesByStoredVersion) {
  static std::vector<uint32_t> archived;
  prefsConfigHooks config{[](uint32_t flag) -> statusCode {
    archived.push_back(flag);
    return stOk;
  }};
  struct Case {
    uint32_t version;
    bool archive, mainRect, values550, findRect, listIcons;
  } cases[] = {
      {0x57070807, false, false, false, false, false}, {0x57070400, false, false, false, false, false},
      {0x57070300, true, false, false, false, false},  {0x57050601, true, true, false, false, false},
      {0x57050500, true, true, true, false, false},    {0x57050400, true, true, false, true, false},
      {0x57050000, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    archived.clear();
    setPrefsConfigHooks(&config);
    static prefsImagingHooks imaging{};
    imaging.picturesDecodable = [] { return false; };
    setPrefsImagingHooks(&imaging);
    storeVersion(c.version);
    const uint32_t pos[2] = {10, 20}, size[2] = {800, 600}, fpos[2] = {5, 6}, fsize[2] = {300, 200};
    ASSERT_EQ(optRegWrite(prfMainWndPos, pos, 8), 0);
    ASSERT_EQ(optRegWrite(prfMainWndWidth, size, 8), 0);
    ASSERT_EQ(optRegWrite(prfFindWndPos, fpos, 8), 0);
    ASSERT_EQ(optRegWrite(prfFindWndWidth, fsize, 8), 0);
    storeNumber(prfScnImgPrvSize, 512);
    storeNumber(prfLoggingLevel, 2);
    storeSwitch(prfShowListIcons, 1);
    optionsRecord* r = reload();
    SCOPED_TRACE(c.version);
    EXPECT_EQ(archived, c.archive ? std::vector<uint32_t>{1} : std::vector<uint32_t>{});
    const optRect main = optGetRect(prfMainWndRect), find = optGetRect(prfFindWinRect);
    EXPECT_EQ(main.left, c.mainRect ? 10 : 22);
    EXPECT_EQ(main.bottom, c.mainRect ? 620 : 682);
    EXPECT_EQ(uint32_t{r->scan.prfScnImgPrvSize}, c.values550 ? 256u : 512u);
    EXPECT_EQ(r->prfLoggingLevel, c.values550 ? 0u : 2u);
    EXPECT_EQ(find.left, c.findRect ? 5 : 22);
    EXPECT_EQ(find.right, c.findRect ? 305 : 897);
    uint32_t pair[2];
    EXPECT_EQ(optRegRead(prfFindWndPos, pair, nullptr) == stNotFound, c.findRect);
    EXPECT_EQ(r->showListIcons, c.listIcons ? 0 : 1);
    uint8_t b;
    EXPECT_EQ(optRegRead(prfShowListIcons, &b, nullptr) == stNotFound, c.listIcons);
  }
}

// The earlier installation's settings, as a test makes them in its store.
void storeEarlier(const std::string& name, uint32_t kind, const void* data, size_t n) {
  ASSERT_EQ(pf::settingsWrite(pf::earlierSettingsStorePath(), "SOFTWARE\\QOR\\Holmvane", name, kind, data, n),
            pf::storeStatus::ok)
      << name;
}
template <typename T>
void storeEarlier(const std::string& name, uint32_t kind, const T& v) {
  storeEarlier(name, kind, &v, sizeof v);
}

std::vector<uint8_t> storeImage(std::initializer_list<std::pair<uint32_t, std::string>> entries, uint32_t type) {
  std::vector<uint8_t> b;
  for (const auto& [id, data] : entries) {
    uint32_t h[3] = {id, static_cast<uint32_t>(data.size()), type};
    b.insert(b.end(), reinterpret_cast<uint8_t*>(h), reinterpret_cast<uint8_t*>(h) + 12);
    b.insert(b.end(), data.begin(), data.end());
  }
  return b;
}

TEST_F(Load, AFirstRunImportsTheEarlierInstallation) {
  const std::string folder = "/home/u/Old Catalogs \xE9";
  storeEarlier("RootCatFolder", optKindAnsi, folder.data(), folder.size());
  const auto labels = storeImage({{0, "Film"}, {3, "Tune"}}, 0);
  storeEarlier("prfLabelsSize", optKindDword, uint32_t(labels.size() + 40));
  storeEarlier("prfLabels", optKindBlob, labels.data(), labels.size());
  const auto fields = storeImage({{0, "Shelf"}, {6, "17"}}, 1);
  storeEarlier("prfCstFldSize", optKindDword, uint32_t(fields.size()));
  storeEarlier("prfCstFlds", optKindBlob, fields.data(), fields.size());
  std::vector<uint8_t> servers(2 * 197, 'x');
  storeEarlier("prfFreedbNumSites", optKindDword, uint32_t{2});
  storeEarlier("prfFreedbSites", optKindBlob, servers.data(), servers.size());
  storeEarlier("prfFreedbPrefSiteID", optKindDword, uint32_t{1});
  static std::vector<std::u16string> recent;
  recent.clear();
  prefsFrameHooks frame{nullptr, [](const strBlock& t, uint32_t list) {
                          if (list == 102) recent.emplace_back(strView(t));
                        }};
  setPrefsFrameHooks(&frame);
  logCapture capture(2);

  optionsRecord* r = optRecord();
  EXPECT_EQ(r->storedPrefsVersion, 0u);
  EXPECT_EQ(text(strDuplicate(r->RootCatFolder)), u"/home/u/Old Catalogs \u00E9");
  EXPECT_FALSE(recent.empty());
  EXPECT_EQ(text(optGetLabelName(1)), u"Film");
  EXPECT_EQ(text(optGetLabelName(4)), u"Tune");
  EXPECT_EQ(text(optGetLabelName(2)), u"");
  EXPECT_EQ(text(optGetTextEntry(0)), u"Shelf");
  EXPECT_EQ(text(optGetTextEntry(6)), u"17");
  EXPECT_EQ(memCountDA(&r->prfFreedbSites), 2u);
  EXPECT_EQ(r->prfFreedbPrefSiteID, 1);
  EXPECT_TRUE(capture.has("imported settings from an existing previous installation..."));
  // The normal steps ran after the import.
  EXPECT_EQ(memCountDA(&r->prfLvColsAupd), 7u);
  EXPECT_EQ(r->noQlcStore, 0);
  EXPECT_GT(memCountDA(&r->geoPlaces), 0u);
}

TEST_F(Load, DamagedEarlierStoresAreRefused) {
  struct Case {
    const char* what;
    uint32_t count;
    size_t records;
    statusCode result;
  } cases[] = {{"count beyond the records", 0xFFFFFFFF, 2, 0}, {"records beyond the count", 1, 2, 0},
               {"no servers", 0, 0, stNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    optReleaseRecord();
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("earlier").c_str(), 1);
    auto labels = storeImage({{0, "Film"}, {1, "TV"}}, 0);
    const uint32_t bad = 999;
    std::memcpy(&labels[4], &bad, 4);
    storeEarlier("prfLabelsSize", optKindDword, uint32_t(labels.size()));
    storeEarlier("prfLabels", optKindBlob, labels.data(), labels.size());
    storeEarlier("prfCstFldSize", optKindDword, uint32_t{0xFFFFFFF0});
    const auto fields = storeImage({{0, "Shelf"}}, 1);
    storeEarlier("prfCstFlds", optKindBlob, fields.data(), fields.size());
    std::vector<uint8_t> servers(c.records * 197, 'x');
    storeEarlier("prfFreedbNumSites", optKindDword, c.count);
    if (!servers.empty()) storeEarlier("prfFreedbSites", optKindBlob, servers.data(), servers.size());
    optionsRecord* r = optRecord();
    EXPECT_EQ(optImportPrevious(), c.result);
    EXPECT_EQ(text(optGetLabelName(1)), u"Movie") << "a damaged labels image gives the defaults";
    EXPECT_EQ(text(optGetTextEntry(0)), u"Shelf") << "a large size alone allocates nothing";
    EXPECT_EQ(memCountDA(&r->prfFreedbSites), 0u);
  }
}

// Outside programs as PATH shows them: a missing ffmpeg is switched off for
// the run and keeps what is stored; 7-Zip and the viewers are found.
TEST_F(Load, OutsideProgramsFromPath) {
  const std::string tools = testenv::freshDir("tools");
  makeTool(tools, "7zz");
  makeTool(tools, "convert-im6.q16");
  pathOnly path(tools);
  storeVersion(0x57070807);
  storeSwitch(prfScnFFmpegReadThumbnail, 1);
  storeText(prfScnFFmpegPath, u"/opt/none/");
  storeSwitch(prfScnUse7zip, 1);
  storeSwitch(prfScnXpdfReadContent, 1);
  logCapture capture(1);
  optionsRecord* r = optRecord();
  EXPECT_TRUE(r->missingHelpers & helperFFmpeg);
  EXPECT_TRUE(r->missingHelpers & helperXpdf);
  EXPECT_TRUE(r->missingHelpers & helperGenerator);
  EXPECT_FALSE(r->missingHelpers & helperSevenZip);
  EXPECT_EQ(r->ffmpegFound, 0);
  EXPECT_EQ(strLength(r->prfScnFFmpegPath), 0u);
  EXPECT_TRUE(capture.has("helper ffmpeg was not found where configured!! ffmpeg switched off! "));
  EXPECT_EQ(r->sevenZipUsable, 1);
  EXPECT_EQ(r->scan.prfScnUse7zip, 1);
  EXPECT_EQ(text(strDuplicate(r->prfSevenZipPath)), u16(tools));
  EXPECT_EQ(optGetInt(rtViewersFound), 0x200u);
  EXPECT_EQ(text(optGetString(rtIrfanViewCommand, false)), u16(tools + "/convert-im6.q16"));
  EXPECT_EQ(optGetInt(prfSlideShowViewer), 512u);
  EXPECT_EQ(optSave(), 0);
  EXPECT_EQ(text(optRegReadString(prfScnFFmpegPath)), u"/opt/none/");
  uint8_t on = 0;
  optRegRead(prfScnFFmpegReadThumbnail, &on, nullptr);
  EXPECT_EQ(on, 1);

  // With ffmpeg on PATH and no folder stored, PATH's folder is taken.
  makeTool(tools, "ffmpeg");
  makeTool(tools, "Fennick");
  optRegDelete(prfScnFFmpegPath);
  r = reload();
  EXPECT_EQ(r->ffmpegFound, 1);
  EXPECT_EQ(text(strDuplicate(r->prfScnFFmpegPath)), u16(tools + "/"));
  EXPECT_FALSE(r->missingHelpers & (helperFFmpeg | helperGenerator));
}

TEST_F(Load, SevenZipMissing) {
  const std::string empty = testenv::freshDir("none");
  pathOnly path(empty);
  storeVersion(0x57070807);
  storeSwitch(prfScnUse7zip, 1);
  logCapture capture(1);
  optionsRecord* r = optRecord();
  EXPECT_EQ(r->sevenZipUsable, 0);
  EXPECT_EQ(r->scan.prfScnUse7zip, 0);
  EXPECT_TRUE(r->missingHelpers & helperSevenZip);
  EXPECT_TRUE(capture.has("helper 7zip was not found where previously configured!! 7zip switched off! "));
  EXPECT_EQ(optGetInt(rtViewersFound), 0u);
}

}  // namespace

namespace {

// The very first start's time: a load without one takes its own time, the
// saves keep it, a later load and a reset of the options leave it alone, and
// a run that saves nothing writes none.
TEST_F(Load, TheFirstStartIsKeptFromTheFirstSaveOn) {
  const uint32_t before = cnvNowRwTime(true);
  optionsRecord* r = optRecord();
  const uint32_t first = r->firstStartTime;
  EXPECT_GE(first, before);
  EXPECT_LE(first, cnvNowRwTime(true));
  optSetBool(rtNoSave, 1);
  ASSERT_EQ(optSave(), stOk);
  uint32_t stored = 0, size = 4;
  EXPECT_NE(uRegRead(0, strFromView(optFirstStartName, true), optKindDword, &stored, &size), stOk)
      << "nothing written in a run that saves nothing";
  optSetBool(rtNoSave, 0);
  ASSERT_EQ(optSave(), stOk);
  // Stored a minute earlier than now, as by an earlier run.
  const uint32_t earlier = first - 60;
  ASSERT_EQ(uRegWrite(0, strFromView(optFirstStartName, true), optKindDword, &earlier, 4), stOk);
  EXPECT_EQ(reload()->firstStartTime, earlier);
  optDeleteStored();
  ASSERT_EQ(optSave(), stOk);
  EXPECT_EQ(reload()->firstStartTime, earlier);
}

}  // namespace
