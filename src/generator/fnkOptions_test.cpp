/*
 * Stores settings the way the main program does, loads the generator's options afresh and compares
 * what the getters, the setter and the preferences upcalls answer. The options are read into one
 * record on first use, so a newly stored value shows only after that record is released and made
 * again, which the fixture's reload does. PATH is narrowed to an empty folder for each test; a
 * test that wants an outside program puts one in a folder and either narrows PATH to it or stores
 * the folder.
 */
#include "generator/fnkOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "logCapture.h"
#include "platform/jpegFast.h"
#include "platform/process.h"
#include "platform/thisProcess.h"
#include "prefs/optionsSave.h"
#include "prefs/prefsEnv_test.h"
#include "system/debugFiles.h"
#include "system/utilityRegistry.h"

namespace fs = std::filesystem;

namespace {

class fnkTest : public prefsTest {
 protected:
  // The record outlives a test unless it is released, and one left over would answer with another
  // test's values. With it gone, the first getter or reload loads from this test's store.
  void SetUp() override {
    prefsTest::SetUp();
    fnkOptionsRelease();
    empty_ = testenv::freshDir("nopath");
    path_ = std::make_unique<pathOnly>(empty_);  // no outside program unless a test puts one there
  }
  // PATH's guard goes first, then the record, then any hooks a test registered, since a table left
  // in place would decide which programs later tests find.
  void TearDown() override {
    path_.reset();
    fnkOptionsRelease();
    setFnkToolHooks(nullptr);
    prefsTest::TearDown();
  }
  // Stores a value under its name as the main program does.
  void store(const char* name, uint32_t kind, const void* value, uint32_t count) {
    // ASSERT_EQ returns from this helper alone; after a failed write the calling test carries on.
    ASSERT_EQ(uRegWrite(0, strFromAnsi(name, 0, true), kind, value, count), stOk) << name;
  }
  void storeBool(const char* name, bool on) {
    uint8_t b = on;
    store(name, regBool, &b, 1);
  }
  void storeText(const char* name, const std::string& text) {
    strBlock t = strFromFileName(text);
    std::u16string w(strView(t));
    memFreeDA(&t);
    // The count is in bytes and takes in the closing zero: a path of 4 characters is stored as (4
    // + 1) * 2 = 10 bytes.
    store(name, regWide, w.c_str(), static_cast<uint32_t>((w.size() + 1) * 2));
  }
  // A fresh load of what is stored now.
  void reload() {
    // Without the release fnkOptions would hand back the record it already has, and the newly
    // stored values would not show.
    fnkOptionsRelease();
    fnkOptions();
  }

  std::string empty_;
  std::unique_ptr<pathOnly> path_;
};

std::string path(uint32_t id) {
  strBlock p = fnkOptGetPath(id);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

std::vector<uint8_t> contactSheet() {
  std::vector<uint8_t> c(fnkContactSheetSize);
  fnkOptGetContactSheet(c.data());
  return c;
}
// The 23 bytes expected when no valid configuration is stored. The first two are one 16-bit value,
// low byte first: 0x40 + 1 * 256 = 320.
const std::vector<uint8_t> sheetDefaults = {0x40, 1, 3, 0, 12, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// ---- the defaults ----------------------------------------------------------------------------

TEST_F(fnkTest, AnEmptyStoreGivesEveryDefault) {
  struct row {
    uint32_t id;
    int64_t value;
  };
  const row ints[] = {{20, 0},   {23, 256}, {39, 192},  {46, 0},  {52, 0},  {60, 320},
                      {61, 22},  {78, 1024}, {343, 0}, {345, 0}, {388, 300}, {460, 0}};
  for (const row& r : ints) EXPECT_EQ(fnkOptGetInt(r.id), r.value) << r.id;
  // Of the ids in the loop below, those in this set must be on with nothing stored and the others
  // off, so a default changed in the load has to be changed here too.
  const std::set<uint32_t> boolsOn = {7, 22, 59, 77, 414, 435, 453, 464, 7232};
  for (uint32_t id : {7u,   8u,   22u,  28u,  29u,  59u,  71u,  77u,  387u, 395u,  396u,  397u,  399u,
                      400u, 401u, 409u, 414u, 415u, 417u, 418u, 423u, 424u, 435u,  446u,  453u,  457u,
                      459u, 464u, 473u, 474u, 483u, 7232u, 7233u, 7234u, 7235u, 7236u, 7237u, 7238u, 7239u})
    EXPECT_EQ(fnkOptGetBool(id), boolsOn.count(id) == 1) << id;
  for (uint32_t id : {37u, 38u, 398u, 416u, 421u, 447u}) EXPECT_EQ(path(id), "") << id;
  // The one path that is not empty by default: with no stored log path the events log goes to the
  // default log folder.
  EXPECT_EQ(path(47), logFiles::defaultFolder() + "/FennickEvents.log");
  const ScanSettings s = fnkOptGetScanSettings();
  EXPECT_EQ(+s.prfScnMaxFileSize, ~uint64_t{0});
  EXPECT_EQ(s.prfScnMp3, 1);
  EXPECT_EQ(s.prfScnMovieInfos, 1);
  EXPECT_EQ(s.prfScnIgnoreVOB + s.prfScnIgnoreCode + s.prfScnIgnoreXML + s.prfScnUse7zip, 0);
  EXPECT_EQ(contactSheet(), sheetDefaults);
  EXPECT_FALSE(fnkOptSevenZipUsable());
}

// ---- what the main program stored -----------------------------------------------------------------

TEST_F(fnkTest, ValuesStoredByTheOptionsSaveAreReadAndTheStoreStaysAsItWas) {
  optionsRecord* o = optRecord();
  ASSERT_NE(o, nullptr);
  o->scan.prfScnImgInfos = 0;  // image infos off; movie infos stay on
  o->scan.prfScnMovieInfos = 1;
  o->scan.prfScnImgPrvSize = 512;
  o->scan.prfScnMaxFileSize = 123456789;
  o->scan.prfScnIgnoreVOB = 1;
  o->scan.prfScnMoviePrvPrcnt = 33;
  o->scan.prfScnAskShellThumbs = 0;
  // 444 against a default of 300, like 5000 against 0 below: such values, read back, can only have
  // come through the store.
  o->prfThumbnailsHqThreshold = 444;
  o->prfDisarmRAW = 1;
  o->prfPreferXMP = 0;
  o->prfCtShtFrameWaitMs = 5000;
  ASSERT_EQ(optSave(), stOk);
  // The options the save leaves to the preferences pages, in the same stored form.
  for (uint32_t id : {prfScnMaxFileSize, prfScnIgnoreVOB, prfScnAskShellThumbs, prfThumbnailsHqThreshold, prfDisarmRAW,
                      prfPreferXMP, prfCtShtFrameWaitMs})
    ASSERT_EQ(optSaveStored(o, id), stOk) << id;
  optReleaseRecord();
  pf::settingsCloseThread();
  // The file's bytes are taken here and again at the end, each time after the thread's settings
  // are closed, so a load or getter that changed the store would show.
  const std::string before = testenv::readFile(storePath());

  reload();
  EXPECT_FALSE(fnkOptGetBool(prfScnImgInfos));
  EXPECT_EQ(fnkOptGetScanSettings().prfScnMovieInfos, 1);
  EXPECT_EQ(fnkOptGetInt(prfScnImgPrvSize), 512);
  EXPECT_EQ(+fnkOptGetScanSettings().prfScnMaxFileSize, 123456789u);
  EXPECT_EQ(fnkOptGetScanSettings().prfScnIgnoreVOB, 1);
  EXPECT_EQ(fnkOptGetInt(prfScnMoviePrvPrcnt), 33);
  EXPECT_FALSE(fnkOptGetBool(prfScnAskShellThumbs));
  EXPECT_EQ(fnkOptGetInt(prfThumbnailsHqThreshold), 444);
  EXPECT_TRUE(fnkOptGetBool(prfDisarmRAW));
  EXPECT_FALSE(fnkOptGetBool(prfPreferXMP));
  EXPECT_EQ(fnkOptGetInt(prfCtShtFrameWaitMs), 5000);
  EXPECT_EQ(contactSheet(), sheetDefaults);

  pf::settingsCloseThread();
  EXPECT_EQ(testenv::readFile(storePath()), before);
}

TEST_F(fnkTest, GettersAndTheSetterAnswerOnlyTheirIds) {
  // Every switch the generator reads stored on, so that a getter that
  // answered a wrong id would show it.
  for (uint32_t id = 1; id < 8000; ++id) {
    uint32_t kind = 0;
    strBlock name = fnkOptionName(id, &kind);
    // Ids without a name come back with kind 0 and are passed over. The bound of 8000 takes in the
    // highest ids, 7232 to 7239.
    if (kind == regBool) storeBool(strToFileName(name).c_str(), true);
    memFreeDA(&name);
  }
  reload();
  const std::set<uint32_t> ints = {20, 23, 39, 46, 52, 60, 61, 78, 343, 345, 388, 460};
  const std::set<uint32_t> bools = {7,   8,   22,  28,  29,  59,  71,  77,  387, 395, 396, 397, 399, 400,
                                    401, 409, 414, 415, 417, 418, 423, 424, 435, 446, 453, 457, 459, 464,
                                    473, 474, 483, 7232, 7233, 7234, 7235, 7236, 7237, 7238, 7239};
  const std::set<uint32_t> paths = {37, 38, 47, 398, 416, 421, 447};
  const std::set<uint32_t> settable = {386, 387, 393, 394, 395, 396, 397, 400, 409, 414, 415, 417, 418, 423, 424,
                                       435, 446, 453, 457, 459, 464, 473, 474, 483, 7233, 7234, 7235, 7236, 7237,
                                       7238, 7239};
  for (uint32_t id = 0; id < 8000; ++id) {
    if (!ints.count(id)) {
      EXPECT_EQ(fnkOptGetInt(id), -1) << id;
    }
    if (!bools.count(id)) {
      EXPECT_FALSE(fnkOptGetBool(id)) << id;
    }
    if (!paths.count(id)) {
      EXPECT_EQ(path(id), "") << id;
    }
  }
  for (uint32_t id : bools) {
    // 401 and 418 have no name to store a value under: they tell whether an outside program was
    // found, and PATH leads to none here. The other four are left out of this check as well.
    if (id != 401 && id != 418 && id != 457 && id != 459 && id != 473 && id != 474) {
      EXPECT_TRUE(fnkOptGetBool(id)) << id;
    }
  }
  EXPECT_NE(path(47), "");

  const ScanSettings before = fnkOptGetScanSettings();
  for (uint32_t id = 0; id < 8000; ++id) {
    // 0x102 is 258, of which the setter keeps the low byte. The switches were stored as 1 above,
    // so a 2 in the record shows that the setter wrote it and did not turn it into 1.
    const bool set = fnkOptSetBool(0x102, id);  // the low byte: 2
    EXPECT_EQ(set, settable.count(id) == 1) << id;
    // 386, 393 and 394 can be set but have no bool getter, so the read-back leaves them out.
    if (set && bools.count(id)) {
      EXPECT_TRUE(fnkOptGetBool(id)) << id;
    }
  }
  const ScanSettings after = fnkOptGetScanSettings();
  // Stored as 1 and offered 2 by the loop: the unchanged value shows that a refused id wrote
  // nothing, not just that the setter answered false.
  EXPECT_EQ(before.prfScnXpdfReadContent, after.prfScnXpdfReadContent);  // 399 is not settable
  EXPECT_EQ(after.prfScnIgnoreVOB, 2);
  EXPECT_EQ(after.prfScnIgnoreXML, 2);
  EXPECT_TRUE(fnkOptGetBool(prfPreferXMP));  // 7232 is not settable: still stored on
}

TEST_F(fnkTest, NamesAndReadsOfTheTable) {
  uint32_t kind = 0;
  strBlock n = fnkOptionName(prfLogFilePath, &kind);
  EXPECT_EQ(std::u16string(strView(n)), u"prfLogFilePath");
  EXPECT_EQ(kind, uint32_t{regWide});
  memFreeDA(&n);
  n = fnkOptionName(prfScnReadBooksComix, &kind);
  EXPECT_EQ(std::u16string(strView(n)), u"prfScnReadBooksComix");
  memFreeDA(&n);
  // 37, 52, 401 and 418 are answered by getters yet have no stored name, as the load works them
  // out. The call itself must write the 0, since kind still holds the previous name's kind when
  // the loop starts.
  for (uint32_t unnamed : {6u, 37u, 52u, 401u, 418u, 9999u}) {
    n = fnkOptionName(unnamed, &kind);
    EXPECT_EQ(strLength(n), 0u) << unnamed;
    EXPECT_EQ(kind, 0u);
    memFreeDA(&n);
  }
  // 77 is a marker. An id without a name gives stInvalid, a name with nothing stored gives
  // stNotFound, and after both the 77 must still be there; a default put into dest beforehand
  // survives in the same way.
  uint32_t v = 77, size = 4;
  EXPECT_EQ(fnkOptRead(6, &v, &size), stInvalid);
  EXPECT_EQ(fnkOptRead(prfScnImgPrvSize, &v, &size), stNotFound);
  EXPECT_EQ(v, 77u);  // untouched
}

// ---- the contact sheet and the temp folder ------------------------------------------------------

TEST_F(fnkTest, ContactSheetConfigurationIsUsedOnlyWhenValid) {
  std::vector<uint8_t> good(23);
  // Bytes of 0 and 1 in turn pass the checks. Each bad row below differs from this one in a single
  // respect, so it can be refused for that alone.
  for (size_t i = 0; i < good.size(); ++i) good[i] = static_cast<uint8_t>(i % 2);
  good[0] = 0x90;
  good[1] = 0x01;  // 400
  struct row {
    const char* name;
    std::vector<uint8_t> value;
    bool used;
  };
  std::vector<uint8_t> zeroFirst = good, ninth2 = good, tenth2 = good;
  // The first value spans two bytes, so both are cleared; with 0x01 left in the second it would
  // still be 256.
  zeroFirst[0] = zeroFirst[1] = 0;
  ninth2[8] = 2;
  tenth2[9] = 2;
  const row rows[] = {
      {"23 valid bytes", good, true},
      {"22 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
      {"24 bytes", [&] { auto v = good; v.push_back(0); return v; }(), false},
      {"first value 0", zeroFirst, false},
      {"ninth byte 2", ninth2, false},
      {"tenth byte 2", tenth2, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row overwrites the same stored value. A refused one must give the whole default sheet,
    // not a mix of stored and default bytes.
    store("prfMovieContactSheetCfg", regBinary, r.value.data(), static_cast<uint32_t>(r.value.size()));
    reload();
    EXPECT_EQ(contactSheet(), r.used ? r.value : sheetDefaults);
  }
}

TEST_F(fnkTest, CustomTempFolderBelowTheLengthLimit) {
  logCapture log(1);
  // Folders of exactly 1,899 and 1,900 characters.
  auto deepFolder = [](const std::string& base, size_t length) {
    std::string p = base;
    while (p.size() < length) {
      // Parts stay at 200 characters, below the 255 that Linux file systems commonly allow for one
      // name; the 1 taken off is for the slash.
      size_t part = std::min<size_t>(200, length - p.size() - 1);
      // With 202 characters to go, a part of 200 and its slash would leave 1, room for a slash and
      // no name. Cutting the part to 199 leaves 2, which the next round fills with "/d", so the
      // length comes out exact.
      if (length - p.size() - 1 - part == 1) --part;  // never a last part of one character
      p += "/" + std::string(part, 'd');
    }
    fs::create_directories(p);
    return p;
  };
  const std::string base = testenv::freshDir("tmp");
  // Lengths from 1900 on are refused, so the pair sits on either side of the limit. Both exist as
  // folders, which leaves the length to decide.
  const std::string ok = deepFolder(base + "/a", 1899), tooLong = deepFolder(base + "/b", 1900);
  ASSERT_EQ(ok.size(), 1899u);
  ASSERT_EQ(tooLong.size(), 1900u);
  storeText("prfCustomTempPath", ok);
  reload();
  EXPECT_EQ(path(prfCustomTempPath), ok);
  EXPECT_TRUE(log.has("customTempFilePath found and instated: "));

  const std::string file = testenv::writeFile(base + "/afile", "x");
  for (const std::string& refused : {tooLong, file, base + "/missing"}) {
    storeText("prfCustomTempPath", refused);
    reload();
    EXPECT_EQ(path(prfCustomTempPath), "") << refused.size();
  }
  // One line for each of the three refused loads; the accepted folder added none.
  EXPECT_EQ(log.count("customTempFilePath unusable and ignored: "), 3u);
}

// ---- the events log ------------------------------------------------------------------------------

TEST_F(fnkTest, TheLogGoesBesideTheHostsLogInAnotherFolder) {
  const std::string standard = logFiles::defaultFolder() + "/FennickEvents.log";
  // The host's file name is dropped and its folder kept, which here gives the same path as with
  // nothing stored.
  storeText("prfLogFilePath", logFiles::defaultFolder() + "/OrvistoEvents.log");
  reload();
  EXPECT_EQ(path(prfLogFilePath), standard);

  const std::string elsewhere = testenv::freshDir("logs");
  storeText("prfLogFilePath", elsewhere + "/MyOrvisto.log");
  reload();
  EXPECT_EQ(path(prfLogFilePath), elsewhere + "/FennickEvents.log");

  // Registered as the preferences upcalls, it is the generator's events log,
  // with its process id when each generator keeps its own.
  storeBool("prfLogMultiInstances", true);
  fnkOptionsRegister();
  logSetProgram(logProgram::generator);
  // The process id goes between name and extension: process 4321 would write
  // FennickEvents.4321.log. The string upcall further down still gives the path without it.
  EXPECT_EQ(logFilePath(), elsewhere + "/FennickEvents." + std::to_string(pf::processId()) + ".log");
  logSetProgram(logProgram::orvisto);
  EXPECT_EQ(prefsUp().getInt(prfLoggingLevel), 0);
  strBlock s{};
  prefsUp().getString(&s, prfLogFilePath, false);
  EXPECT_EQ(strToFileName(s), elsewhere + "/FennickEvents.log");
  memFreeDA(&s);
}

// ---- the outside programs --------------------------------------------------------------------------

TEST_F(fnkTest, OutsideProgramsAreFoundOnPathOrInTheirFolders) {
  logCapture log(1);
  struct viewerRow {
    const char* name;
    uint32_t id, bit;
  };
  for (const viewerRow& v : {viewerRow{"convert-im6.q16", 37, 0x200}, viewerRow{"magick", 37, 0x200},
                             viewerRow{"convert", 37, 0x200}, viewerRow{"display-im6.q16", 38, 0x100},
                             viewerRow{"display", 38, 0x100}}) {
    SCOPED_TRACE(v.name);
    const std::string dir = testenv::freshDir("im");
    makeTool(dir, v.name);
    pathOnly only(dir);
    reload();
    EXPECT_EQ(path(v.id), dir + "/" + v.name);
    EXPECT_EQ(fnkOptGetInt(52) & v.bit, static_cast<int32_t>(v.bit));
  }

  // The PDF tools: wanted for content, for thumbnails (the thumbnail answer wins).
  const std::string pdf = testenv::freshDir("pdf");
  makeTool(pdf, "pdftotext");
  {
    pathOnly only(pdf);
    // With content alone wanted, pdftotext is enough. Once thumbnails are wanted too the answer is
    // pdftoppm's, so it turns false until that tool is put beside the other.
    storeBool("prfScnXpdfReadContent", true);
    reload();
    EXPECT_TRUE(fnkOptGetBool(rtXpdfFound));
    storeBool("prfScnXpdfReadThumbnail", true);
    reload();
    EXPECT_FALSE(fnkOptGetBool(rtXpdfFound));
    makeTool(pdf, "pdftoppm");
    reload();
    EXPECT_TRUE(fnkOptGetBool(rtXpdfFound));
  }
  reload();  // not on PATH, no folder
  EXPECT_FALSE(fnkOptGetBool(rtXpdfFound));
  storeText("prfScnXpdfPath", pdf);
  reload();
  EXPECT_TRUE(fnkOptGetBool(rtXpdfFound));
  EXPECT_EQ(path(prfScnXpdfPath), pdf);

  // ffmpeg, only when its thumbnails are wanted.
  const std::string ff = testenv::freshDir("ff");
  makeTool(ff, "ffmpeg");
  {
    pathOnly only(ff);
    // ffmpeg is on PATH here, yet the answer is false: the thumbnail switch is not stored on.
    reload();
    EXPECT_FALSE(fnkOptGetBool(rtFFmpegFound));
    storeBool("prfScnFFmpegReadThumbnail", true);
    reload();
    EXPECT_TRUE(fnkOptGetBool(rtFFmpegFound));
  }
  reload();
  EXPECT_FALSE(fnkOptGetBool(rtFFmpegFound));

  // 7-Zip: "7z" where there is no "7zz"; with 7-Zip nowhere a switch that
  // was on goes off, with its line once.
  const std::string sz = testenv::freshDir("7z");
  makeTool(sz, "7z");
  storeBool("prfScnUse7zip", true);
  {
    pathOnly only(sz);
    reload();
    EXPECT_TRUE(fnkOptSevenZipUsable());
    // For 7-Zip the path is the folder, unlike the viewers above, whose path includes the
    // program's name.
    EXPECT_EQ(path(prfSevenZipPath), sz);
    EXPECT_EQ(fnkOptGetScanSettings().prfScnUse7zip, 1);
  }
  // Outside the block PATH leads to the empty folder again. The store still holds 1 for the
  // switch; it is the record's copy that goes to 0.
  reload();
  EXPECT_FALSE(fnkOptSevenZipUsable());
  EXPECT_EQ(fnkOptGetScanSettings().prfScnUse7zip, 0);
  EXPECT_EQ(log.count("helper 7zip was not found where previously configured!! 7zip switched off! "), 1u);
  // A stored folder is taken when PATH has none.
  storeText("prfSevenZipPath", sz);
  reload();
  EXPECT_TRUE(fnkOptSevenZipUsable());
}

TEST_F(fnkTest, PresenceChecksComeFromTheirHooks) {
  // The table takes plain function pointers, which a lambda can become only if it captures
  // nothing, so the counter has to be static.
  static int asked = 0;
  // Zero-filled, so the PDF tools' member is null and keeps its default.
  fnkToolHooks h{};
  h.ffeAvailable = [](bool ffmpeg, bool ffprobe, bool recheck) {
    ++asked;
    return ffmpeg && !ffprobe && recheck;  // asked for ffmpeg, afresh
  };
  setFnkToolHooks(&h);
  storeBool("prfScnFFmpegReadThumbnail", true);
  reload();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fnkOptGetBool(rtFFmpegFound));
}

// The quick JPEG road follows the settings' switch at each load: off where
// it is stored 0, on again where it is stored 1 or missing (as far as the
// build and the environment allow it).
TEST_F(fnkTest, TheQuickJpegRoadFollowsItsSetting) {
  pf::jpegFastSetEnabled(true);
  const bool allowed = pf::jpegFastEnabled();
  EXPECT_EQ(allowed, pf::jpegFastBuilt() && std::getenv("ORV_JPEG_FAST") == nullptr);
  // -1 stands for a deleted value. The second 0 comes just before it so that the road is off when
  // the missing value is tried; after a 1 it would already be on and the row would prove nothing.
  for (const auto& [stored, on] : {std::pair{0, false}, std::pair{1, true}, std::pair{0, false}, std::pair{-1, true}}) {
    if (stored < 0) ASSERT_EQ(uRegDelete(0, strFromAnsi("prfScnJpegQuickRoad", 0, true)), stOk);
    else storeBool("prfScnJpegQuickRoad", stored == 1);
    reload();
    EXPECT_EQ(pf::jpegFastEnabled(), on && allowed) << stored;
  }
  pf::jpegFastSetEnabled(true);
}

}  // namespace
