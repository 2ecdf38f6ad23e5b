/*
 * Checks how stored settings and scan forms turn into task sets, how a set is logged, what the
 * type table returns and how in-process reading picks its readers. The settings tests write values
 * to the store, drop the loaded options record and read it again. The reading tests install fake
 * readers that note their names in a shared list and answer from two globals, which the fixture
 * resets before each test. Reader tables are process-wide, so the tests that install one take it
 * out again at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "generatorlink/scanMetadata.h"
#include "logCapture.h"
#include "prefs/prefsEnv_test.h"
#include "system/fileTypeEngine.h"
#include "system/utilityRegistry.h"

namespace {

using taskTest = prefsTest;

// Every helper program counts as found, so that the load keeps the switches.
void helpersFound() {
  // Static, so the address handed over stays valid after this function returns.
  static prefsHelperHooks h{};
  h.xpdfToolBits = [](const strBlock&, bool, bool) -> uint32_t { return 3; };
  h.ffmpegAvailable = [](bool) { return true; };
  h.sevenZipCheckPath = [](const strBlock&, bool) { return true; };
  setPrefsHelperHooks(&h);
}

// A fatal assertion in a helper leaves just the helper: a failed write is reported under the
// setting's name, and the calling test goes on.
void store(const char* name, uint32_t kind, const void* value, uint32_t count) {
  ASSERT_EQ(uRegWrite(0, strFromAnsi(name, 0, true), kind, value, count), stOk) << name;
}

// ---- task sets from the stored settings --------------------------------------------------------

TEST_F(taskTest, StoredSettingsReachTheirTaskFields) {
  // The hooks must be in place before the first read of the preferences, or switches that depend
  // on a helper program could be dropped on loading.
  helpersFound();
  struct row {
    const char* name;
    uint32_t kind;                             // regBool, regDword or regQword
    // The value is widened to 64 bits so that one comparison serves flags, sizes and the file size
    // limit alike.
    uint64_t (*field)(const smdTasks&);        // the task field it fills
    bool inverted;                             // the field is the setting's opposite
  };
// A lambda without captures converts to the plain function pointer in the row; the name given is
// the member of smdTasks.
#define F(f) [](const smdTasks& t) -> uint64_t { return t.f; }
  // prfScnImgInfos stands here twice because it fills two fields. Both start from the same
  // default, so the second write stores the same value again. A new setting with a task field
  // needs a row of its own.
  const row rows[] = {
      {"prfScnMp3", regBool, F(scnMp3Tags), false},
      {"prfScnImgInfos", regBool, F(scnImgInfos), false},
      {"prfScnImgInfos", regBool, F(scnImgRaws), false},
      {"prfScnIgnoreIcons", regBool, F(scnImgIcons), true},
      {"prfScnImgPreviews", regBool, F(scnImgPreviews), false},
      {"prfScnImgPrvSize", regDword, F(imgPreviewSize), false},
      {"prfScnMovieInfos", regBool, F(scnMovieInfos), false},
      {"prfScnMoviePreviews", regBool, F(scnMoviePreviews), false},
      {"prfScnMoviePrvSize", regDword, F(moviePreviewSize), false},
      {"prfScnMoviePrvPrcnt", regDword, F(moviePreviewPosition), false},
      {"prfScnTextPreviews", regBool, F(scnTxtPreviews), false},
      {"prfScnTextPrvSize", regDword, F(textPreviewSize), false},
      {"prfScnMaxFileSize", regQword, F(scnMaxFileSize), false},
      {"prfScnAskShellThumbs", regBool, F(shellThumbs), false},
      {"prfScnMD5", regBool, F(scnMD5), false},
      {"prfScnIgnoreVOB", regBool, F(scnIgnoreVOB), false},
      {"prfScnIgnoreMTS", regBool, F(scnIgnoreMTS), false},
      {"prfScnIgnoreTS", regBool, F(scnIgnoreTS), false},
      {"prfScnIgnoreCode", regBool, F(scnIgnoreCode), false},
      {"prfScnIgnoreXML", regBool, F(scnIgnoreXML), false},
      {"prfScnIgnorePDFparser", regBool, F(scnIgnorePDFparser), false},
      {"prfScnIgnoreWord", regBool, F(scnIgnoreWord), false},
      {"prfScnIgnoreRTF", regBool, F(scnIgnoreRTF), false},
      {"prfScnIgnoreMOVmetadata", regBool, F(scnIgnoreMOVmetadata), false},
      {"prfScnIgnoreXMPinMOV", regBool, F(scnIgnoreXMPinMOV), false},
      {"prfScnIgnoreEXIForientation", regBool, F(scnIgnoreEXIForientation), false},
      {"prfScnPreferMP4coverArt", regBool, F(scnPreferMP4coverArt), false},
      {"prfScnReadRAWwithXFT", regBool, F(scnReadRAWwithXFT), false},
      {"prfScnXpdfReadContent", regBool, F(scnXpdfReadContent), false},
      {"prfScnXpdfReadThumbnail", regBool, F(scnXpdfReadThumbnail), false},
      {"prfScnFFmpegReadThumbnail", regBool, F(scnFFmpegReadThumbnail), false},
      {"prfPreferXMP", regBool, F(prfPreferXMP), false},
      {"prfDisarmXMP", regBool, F(prfDisarmXMP), false},
      {"prfDisarmRAW", regBool, F(prfDisarmRAW), false},
      {"prfDisarmFLAC", regBool, F(prfDisarmFLAC), false},
      {"prfDisarmQT", regBool, F(prfDisarmQT), false},
      {"prfDisarmDS", regBool, F(prfDisarmDS), false},
      {"prfDisarmXFT", regBool, F(prfDisarmXFT), false},
      {"prfDisarmIFW", regBool, F(prfDisarmIFW), false},
      {"prfThumbnailsHqThreshold", regDword, F(hqThreshold), false},
  };
#undef F
  // With nothing stored: the defaults. Each setting is then stored as the
  // opposite of its default (numbers as a value of their own), and each
  // field must follow.
  const smdTasks defaults = smdOptionsFromPrefs();
  // Holds the values as stored, before any inversion, in the order of the rows.
  std::vector<uint64_t> stored;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const row& r = rows[i];
    uint64_t was = r.field(defaults);
    // Turns the field's default back into the setting's default, so that what is stored really
    // differs from it.
    if (r.inverted) was = !was;
    // The row index makes the offsets differ, which helps to expose two number fields that were
    // swapped. The picture size, row 5, gets its default plus 22; the last row, 39, turns a
    // threshold of 300 into 356, still within the field's 16 bits.
    uint64_t v = r.kind == regBool ? !was : was + 17 + i;
    stored.push_back(v);
    uint8_t b = static_cast<uint8_t>(v);
    uint32_t d = static_cast<uint32_t>(v);
    store(r.name, r.kind, r.kind == regBool ? static_cast<const void*>(&b)
                          : r.kind == regDword ? static_cast<const void*>(&d)
                                               : static_cast<const void*>(&v),
          r.kind == regQword ? 8 : 4);
  }
  // The record loaded for the defaults has to go first; otherwise the next read would answer from
  // it and miss the values just stored.
  optReleaseRecord();
  helpersFound();
  const smdTasks t = smdOptionsFromPrefs();
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Inverts a second time: an ignore setting stored as 1 must arrive as a scan field of 0.
    uint64_t want = rows[i].inverted ? !stored[i] : stored[i];
    EXPECT_EQ(rows[i].field(t), want) << rows[i].name;
  }
  // scnImgRaws follows scnImgInfos; e-books, comics, contact sheets and the
  // ffmpeg special mode are never asked of a task set of the settings.
  EXPECT_EQ(+t.scnImgRaws, t.scnImgInfos);
  // The unary plus passes a promoted copy, so the macro's reference parameters do not bind to the
  // member itself and a byte is printed as a number.
  EXPECT_EQ(+t.scn7zEPUB, 0);
  EXPECT_EQ(+t.scn7zComix, 0);
  EXPECT_EQ(+t.scnMovieContacts, 0);
  EXPECT_EQ(+t.contactFrameCount, 0);
  EXPECT_EQ(+t.noEarlyFrameRetry, 0);
  // Without settings: all zero.
  const smdTasks none = smdTasksFromSettings(nullptr), zero{};
  // Comparing the raw bytes also covers fields that are added later and not named here.
  EXPECT_EQ(std::memcmp(&none, &zero, sizeof none), 0);
}

// Follows one form through three conversions: to settings, to a task set and to the readers'
// request.
TEST_F(taskTest, AScanFormGivesItsOwnSwitches) {
  scanForm f{};
  f.mp3Tags = 1;
  // Differs from the RAW switch below on purpose. On the settings route both fields share one
  // setting, so equal values would not show that the form's own switch gets through.
  f.imgInfos = 0;
  f.imagesWanted = 1;  // the form's own RAW switch
  f.iconsWanted = 0;
  f.imgPreviews = 1;
  f.imgPreviewSize = 400;
  f.noEarlyFrameRetry = 1;
  f.scn7zEPUB = 1;
  f.scn7zComix = 1;
  f.shellThumbs = 1;
  f.folderDepth = 3;
  f.maxFileSize = 5000;
  // A value other than 0 or 1 shows that the setting is made into a plain flag: 2 goes in and 1 is
  // expected.
  f.identifyByContent = 2;
  const ScanSettings s = smdSettingsFromScanForm(f);
  EXPECT_EQ(+s.prfScnIgnoreIcons, 1);  // stored inverted
  EXPECT_EQ(+s.prfScnImgPrvSize, 400u);
  EXPECT_EQ(+s.folderDepth, 3);
  EXPECT_EQ(+s.prfScnMaxFileSize, 5000u);
  EXPECT_EQ(+s.prfScnIdentifyBContent, 1);
  EXPECT_EQ(+s.prfScnReadBooksComix, 1);

  const smdTasks t = smdOptionsFromScan(f);
  EXPECT_EQ(+t.scnImgInfos, 0);
  EXPECT_EQ(+t.scnImgRaws, 1);
  EXPECT_EQ(+t.scnImgIcons, 0);
  EXPECT_EQ(+t.noEarlyFrameRetry, 1);
  EXPECT_EQ(+t.scn7zEPUB, 1);
  EXPECT_EQ(+t.scn7zComix, 1);
  // The form sets no threshold, so the expected value is read from the preferences.
  EXPECT_EQ(+t.hqThreshold, optGetInt(prfThumbnailsHqThreshold));

  const miReadOptions o = smdReaderOptionsFromScan(f);
  EXPECT_EQ(o.scnImgRaws, 1);
  EXPECT_EQ(o.imgPreviewSize, 400u);
  EXPECT_EQ(o.noEarlyFrameRetry, 1);
  EXPECT_EQ(o.scn7zComix, 1);
  EXPECT_EQ(o.shellThumbsAllowed, 1);  // the system level has them
  // The last two checks cover fields that a reader answers in; they must be zero before one has
  // run.
  EXPECT_EQ(o.mediaType, 0);
  EXPECT_EQ(o.gotPreview, 0);
}

// ---- the task log line --------------------------------------------------------------------------

TEST_F(taskTest, TaskLogLinesOfTwoTaskSets) {
  // Captures at level 1, at which the task line is expected to be written; the end of the test
  // lowers it to 0.
  logCapture log(1);
  smdTasks a{};
  a.scnImgInfos = a.scnImgRaws = a.scnImgIcons = a.scnImgPreviews = 1;
  a.imgPreviewSize = 256;
  a.scnMp3Tags = 1;
  a.scnMovieInfos = a.scnMoviePreviews = 1;
  a.moviePreviewSize = 320;
  a.moviePreviewPosition = 22;
  a.scnTxtPreviews = 1;
  a.textPreviewSize = 1024;
  a.hqThreshold = 300;
  // This switch and shellThumbs are reported when they are off. Both are on in this set, so
  // neither adds a part to the expected line.
  a.scnIgnoreXMPinMOV = 1;
  a.shellThumbs = 1;
  a.scnPreferMP4coverArt = 1;
  a.prfPreferXMP = 1;
  // All bits set means no size limit, so the line ends without a size part.
  a.scnMaxFileSize = ~uint64_t{0};
  EXPECT_EQ(smdTasksText(a),
            u"tasks: scnImgInfos; scnImgPreviews (256px); scnImgRaws; scnImgIcons; scnMp3Tags (w/ CoverArt); "
            u"scnMovieInfos; scnMoviePreviews (320px @ 22%); scnTxtPreviews (1024ch); hqBcTh 300px / 300px; "
            u"optPreferXMP; scnPreferMP4coverArt; ");

  // The opposite picture: shellThumbs and scnIgnoreXMPinMOV stay 0 and yield "scnNoShellThumbs"
  // and "scnReadXMPinMOV", and the tags appear without cover art because previews are off.
  smdTasks b{};
  b.scnMp3Tags = 1;
  b.scnMovieContacts = 1;
  b.contactFrameSize = 160;
  b.contactFrameCount = 12;
  b.scnXpdfReadContent = b.scnXpdfReadThumbnail = b.scnFFmpegReadThumbnail = b.scn7zEPUB = b.scn7zComix = 1;
  // Differs from the preference of 300, which shows that the set's own number comes first in
  // "500px / 300px".
  b.hqThreshold = 500;
  b.scnIgnoreVOB = b.scnIgnoreMTS = b.scnIgnoreTS = b.scnIgnoreCode = b.scnIgnoreXML = b.scnIgnoreWord = 1;
  b.scnIgnoreRTF = b.scnIgnorePDFparser = b.scnIgnoreMOVmetadata = b.scnIgnoreEXIForientation = 1;
  b.prfDisarmXMP = b.prfDisarmRAW = b.prfDisarmFLAC = b.prfDisarmQT = b.prfDisarmDS = b.prfDisarmXFT = 1;
  b.prfDisarmIFW = b.scnReadRAWwithXFT = b.scnMD5 = 1;
  // Zero is a limit like others and must be printed; only the all-ones value suppresses the part.
  b.scnMaxFileSize = 0;
  EXPECT_EQ(smdTasksText(b),
            u"tasks: scnMp3Tags; scnMovieContacts (160px @ 12%); scnXpdfReadContent; scnXpdfReadThumbnail; "
            u"scnFFmpegReadThumbnail; scn7zEPUB; scn7zComix; hqBcTh 500px / 300px; scnIgnoreVOB; scnIgnoreMTS; "
            u"scnIgnoreTS; scnIgnoreCode; scnIgnoreXML; scnIgnoreWord; scnIgnoreRTF; scnIgnorePDFparser; "
            u"scnIgnoreMOVmetadata; scnReadXMPinMOV; scnIgnoreEXIForientation; optDisarmXMP; optDisarmRAW; "
            u"optDisarmFLAC; optDisarmQT; optDisarmDS; optDisarmXFT; scnReadRAWwithXFT; optDisarmIFW; "
            u"scnNoShellThumbs; scnMD5; scnMaxFileSize 0 bytes");

  smdLogTasks(a);
  EXPECT_TRUE(log.has("tasks: scnImgInfos; scnImgPreviews (256px); "));
  log.setLevel(0);
  smdLogTasks(b);
  // The text looked for occurs in the second set alone, so the first set's line, logged earlier,
  // cannot disturb this check.
  EXPECT_FALSE(log.has("tasks: scnMp3Tags;"));
}

// ---- the QuickUpdate table and the media classes ---------------------------------------------------

TEST(TaskTable, PartsOfEachKind) {
  // The value of keep is not one the table hands out, so an output that still holds it afterwards
  // was not written.
  constexpr uint32_t kate = smdBlobKate, ludo = smdBlobLudo, keep = 0xEEEEEEEE;
  // Serves as an address to compare with; the routine is not run in this test and its return value
  // does not matter.
  const smdCheckFn audio = [](const void*) -> uint16_t { return 0x0101; };
  smdReaders rd{};
  rd.audioCheck = audio;
  // Has to come before the calls, since the table function fetches the audio routine from the
  // installed readers when it runs.
  setSmdReaders(&rd);
  struct row {
    const char* path;
    uint32_t code;
    statusCode result;
    uint32_t preview, second, t1, t2, t3;
    bool check;
  };
  // A code of 0 makes the path decide, and otherwise the code does, which is why those rows have
  // an empty path. The columns t1 to t3 are the expected entry types, with keep for a slot that
  // must stay untouched.
  const row rows[] = {
      {"/m/a.obj", 0, stOk, kate, keep, 0x10006, 0x10005, 9, false},
      {"", ftCode(".PDF"), stOk, kate, keep, 0x10006, 0x10005, 9, false},
      {"", ftCode(".MKV"), stOk, kate, keep, 0x10005, keep, keep, false},
      {"/m/x.png", 0, stOk, kate, keep, 0x10005, keep, keep, false},
      {"", ftCode("FLAC"), stOk, kate, ludo, 0x10001, 11, 0x10005, true},
      {"/m/song.mp3", 0, stOk, kate, ludo, 0x10001, 11, 0x10005, true},
      {"", ftCode("HEIC"), stOk, kate, keep, 0x10006, 0x10005, keep, false},
      {"", ftCode(".CBZ"), stOk, kate, keep, 0x10006, 0x10005, keep, false},
      {"/m/readme.txt", 0, stOk, keep, keep, 9, keep, keep, false},  // the preview kind stays
      {"", ftCode(".C"), stOk, keep, keep, 9, keep, keep, false},
      {"", ftCode("MOOV"), stOk, kate, keep, 0x10006, 0x10005, 0x10001, false},
      {"/m/raw.cr2", 0, stOk, kate, keep, 0x10006, 0x10005, keep, false},  // camera RAW: the defaults
      {"/m/a.zip", 0, stOk, keep, keep, keep, keep, keep, false},           // no row: nothing
      {"/m/noextension", 0, stFail, keep, keep, keep, keep, keep, false},
      {"", ftNoCode, stFail, keep, keep, keep, keep, keep, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path[0] ? r.path : "by code");
    strBlock path = strFromUtf8(r.path);
    // The outputs are set afresh for each row, so a value written for the previous one cannot pass
    // for a result.
    uint32_t preview = keep, second = keep, types[3] = {keep, keep, keep};
    smdCheckFn check = nullptr;
    EXPECT_EQ(smdTaskTable(path, r.code, &preview, &second, types, &check), r.result);
    EXPECT_EQ(preview, r.preview);
    EXPECT_EQ(second, r.second);
    EXPECT_EQ(types[0], r.t1);
    EXPECT_EQ(types[1], r.t2);
    EXPECT_EQ(types[2], r.t3);
    // Rows with false also accept the null that check starts with: they demand just that the audio
    // routine was not handed out.
    EXPECT_EQ(check == audio, r.check);
    memFreeDA(&path);
  }
  // Outputs may be left out.
  EXPECT_EQ(smdTaskTable(strBlock{}, ftCode(".MP3"), nullptr, nullptr, nullptr, nullptr), stOk);
  // Takes the fake routine out again so that later tests do not find it.
  setSmdReaders(nullptr);
}

TEST(TaskTable, MediaClasses) {
  // The pairs sit on the edges of the ranges, where a wrong comparison would show: 1000 is still
  // audio and 1001 a picture, 3004 a plain document and 3005 a comic, 4000 the last known type and
  // 4001 none.
  const std::pair<uint32_t, int32_t> rows[] = {
      {0, -1},    {1, 5},     {1000, 5},  {1001, 2},  {1003, 0},  {1007, 1},  {2000, 2},
      {2001, 3},  {2002, 4},  {2500, 4},  {3000, 4},  {3001, 6},  {3002, 9},  {3004, 9},
      {3005, 8},  {3008, 8},  {3009, 7},  {3010, 9},  {4000, 9},  {4001, -1}, {0xFFFFFFFF, -1},
  };
  for (const auto& [type, cls] : rows) EXPECT_EQ(smdMediaClass(type), cls) << type;
}

// ---- in-process reading ------------------------------------------------------------------------------

// Fake readers: each notes its slot; what it answers is set per test.
std::vector<std::string>& calls() {
  // The fakes are plain functions and cannot capture anything, so they share this list. As a local
  // static it is built on first use, before the first entry is added.
  static std::vector<std::string> v;
  return v;
}
// Does two jobs in the fakes: it is their return value, and when it is not zero they also put an
// entry into the metadata store.
uint8_t g_answer = 1;
int32_t g_mediaType = 0;

// The name is a template argument, so each slot gets a function of its own with the same body, and
// the list tells which one ran.
template <const char* Name>
uint8_t fake(const strBlock&, FDA* data, DA*, miReadOptions* o) {
  calls().push_back(Name);
  // Set even when the fake answers 0, because the hand-over from one reader to the next depends on
  // the type seen by a reader that found nothing.
  o->mediaType = g_mediaType;
  if (g_answer) memAFDae(data, 0, 0x10002, 4, "mi16");
  return g_answer;
}
// A string literal cannot be a template argument for a pointer, but a named array at namespace
// scope can. The macro makes one per slot and takes the text from the slot's name.
#define SLOT(n) constexpr char n##Name[] = #n;
SLOT(aac) SLOT(aiff) SLOT(avi) SLOT(bmp) SLOT(wav) SLOT(dsf) SLOT(flv) SLOT(mov) SLOT(jpeg) SLOT(mpeg) SLOT(mp3)
SLOT(ogg) SLOT(tiff) SLOT(wma) SLOT(flac) SLOT(otherPreview) SLOT(otherVideo)
#undef SLOT

class dispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    smdReaders rd{};
    rd.aac = fake<aacName>;
    rd.aiff = fake<aiffName>;
    rd.avi = fake<aviName>;
    rd.bmp = fake<bmpName>;
    rd.wav = fake<wavName>;
    rd.dsf = fake<dsfName>;
    rd.flv = fake<flvName>;
    rd.mov = fake<movName>;
    rd.jpeg = fake<jpegName>;
    rd.mpeg = fake<mpegName>;
    rd.mp3 = fake<mp3Name>;
    rd.ogg = fake<oggName>;
    rd.tiff = fake<tiffName>;
    rd.wma = fake<wmaName>;
    rd.flac = fake<flacName>;
    rd.otherPreview = fake<otherPreviewName>;
    rd.otherVideo = fake<otherVideoName>;
    setSmdReaders(&rd);
    // The list and both globals outlive a test, so they are put back here; without this, a test
    // that sets g_answer to 0 would change the ones after it.
    calls().clear();
    g_answer = 1;
    g_mediaType = 0;
  }
  void TearDown() override { setSmdReaders(nullptr); }

  // The slots called for a file of that code (or name and content).
  std::string slotsFor(uint32_t code, const smdTasks& t, const std::string& path = "/x/file") {
    // Starts from an empty list, so the answer covers this one read. Names are joined in calling
    // order: "flv+mov" means that the FLV reader ran first. With a code of 0 the file behind the
    // path decides, and then it has to exist.
    calls().clear();
    strBlock p = strFromUtf8(path);
    smdResult r = smdReadInProcess(p, t, code);
    memFreeDA(&p);
    // Keeps the code that the read settled on, since the result itself is released on the next
    // line.
    lastCode = r.fileType;
    smdFreeResult(&r);
    std::string s;
    for (const auto& c : calls()) s += (s.empty() ? "" : "+") + c;
    return s;
  }
  uint32_t lastCode = 0;
};

TEST_F(dispatchTest, EachCodeGroupGoesToItsSlot) {
  smdTasks audio{};
  // Needed for the rows with AAC and MP3 codes, whose readers are skipped when tags are not asked
  // for.
  audio.scnMp3Tags = 1;
  const std::pair<const char*, const char*> rows[] = {
      {".AAC", "aac"}, {".M4A", "aac"}, {".M4B", "aac"}, {".M4P", "aac"},   {".AIF", "aiff"}, {"AIFF", "aiff"},
      {".AVI", "avi"}, {".BMP", "bmp"}, {".BWF", "wav"}, {".WAV", "wav"},   {".DSF", "dsf"},  {".F4V", "flv"},
      {".FLV", "flv"}, {".M4V", "mov"}, {".MOV", "mov"}, {".MP4", "mov"},   {".QT", "mov"},   {".JPG", "jpeg"},
      {"INSP", "jpeg"}, {"JPEG", "jpeg"}, {".M2V", "mpeg"}, {".MPG", "mpeg"}, {".MPV", "mpeg"}, {".TS", "mpeg"},
      {"MPEG", "mpeg"}, {".MP3", "mp3"}, {".OGG", "ogg"}, {".TIF", "tiff"}, {"TIFF", "tiff"}, {".WMA", "wma"},
      {"FLAC", "flac"}, {".PNG", "otherPreview"}, {"DOCX", "otherPreview"},
  };
  for (const auto& [code, slot] : rows) EXPECT_EQ(slotsFor(ftCode(code), audio), slot) << code;

  // Audio tags not asked: the AAC and MP3 readers are not called.
  EXPECT_EQ(slotsFor(ftCode(".M4A"), smdTasks{}), "");
  EXPECT_EQ(slotsFor(ftCode(".MP3"), smdTasks{}), "");
  EXPECT_EQ(slotsFor(ftCode(".OGG"), smdTasks{}), "ogg");

  // Nothing found: an FLV reader that saw MP4 data (type 2001) hands on to
  // the movie reader; the fallback reader to the video fallback.
  g_answer = 0;
  g_mediaType = 2001;
  EXPECT_EQ(slotsFor(ftCode(".FLV"), audio), "flv+mov");
  EXPECT_EQ(slotsFor(ftCode(".PNG"), audio), "otherPreview+otherVideo");
  // Another movie type: the FLV reader's empty answer is now final, so the hand-over depends on
  // the type and not on the failure alone.
  g_mediaType = 2003;
  EXPECT_EQ(slotsFor(ftCode(".FLV"), audio), "flv");
  EXPECT_EQ(slotsFor(ftCode(".AVI"), audio), "avi");
}

TEST_F(dispatchTest, TheExtensionOrTheFirstBytesDecide) {
  const std::string dir = testenv::freshDir("sniff");
  // Signature plus 60 zero bytes. The padding is built as a counted string because a literal would
  // be cut at its first zero byte when converted.
  const std::string jpegBytes = "\xFF\xD8\xFF\xE0" + std::string(60, '\0');
  const std::string pngBytes = "\x89PNG\r\n\x1a\n" + std::string(60, '\0');
  struct row {
    const char* name;
    std::string bytes;
    const char* code;
    const char* slot;
  };
  // Names and contents disagree on purpose: JPEG bytes in a .png keep the code .PNG, while the
  // same bytes in a .txt give .JPG.
  const row rows[] = {
      {"photo.jpg", pngBytes, ".JPG", "jpeg"},            // a picture kind keeps its code
      {"picture.png", jpegBytes, ".PNG", "otherPreview"},  // whatever the content
      {"note.txt", jpegBytes, ".JPG", "jpeg"},            // any other kind: what the bytes show
      {"clip.mov", std::string(64, 'z'), ".MOV", "mov"},  // the bytes show nothing: the extension
      {"noname", "FLV\x01" + std::string(60, '\0'), ".FLV", "flv"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = testenv::writeFile(dir + "/" + r.name, r.bytes);
    // The call passes code 0 and an empty task set, so the choice rests on the file alone. It also
    // sets lastCode, which the next check reads, so the order of the two matters.
    EXPECT_EQ(slotsFor(0, smdTasks{}, path), r.slot);
    EXPECT_EQ(lastCode, ftCode(r.code));
  }
}

TEST_F(dispatchTest, FactsComeFromTheReadersRequest) {
  // Starts from the fixture's table and replaces one slot, so the other fakes remain in place.
  smdReaders rd = smdReaderTable();
  rd.jpeg = [](const strBlock&, FDA* data, DA* preview, miReadOptions* o) -> uint8_t {
    EXPECT_EQ(o->imgPreviewSize, 320u);  // the task set reached the reader
    // A RAW type from the JPEG slot: the class expected below is 1, which shows that it follows
    // the reported type and not the file's code.
    o->mediaType = 1007;
    o->gotMediaInfo = o->gotExif = o->gotPreview = 1;
    o->pictureWidth = 6000;
    o->pictureHeight = 4000;
    o->previewWidth = 320;
    o->previewHeight = 213;
    o->codecCode = 0x41424344;
    o->audioCodec = 7;
    o->chapterCount = 9;
    o->previewRotated = 1;
    o->gotCoverArt = 1;
    // The request gets no flag for this entry, so gotTaggedValues can become 1 only if the store
    // itself is searched after the reader returns.
    uint32_t tv[2] = {0x30004, 70000};
    memAFDae(data, 0, fdaTaggedValues, sizeof tv, tv);  // without setting its flag
    // The count is set by hand on an array of one-byte items; the check on r.preview.count shows
    // that the reader's preview ends up in the result.
    memInitDA(preview, 1, 4, false);
    preview->count = 4;
    return 1;
  };
  setSmdReaders(&rd);
  smdTasks t{};
  t.imgPreviewSize = 320;
  strBlock p = strFromUtf8("/x/photo.jpg");
  smdResult r = smdReadInProcess(p, t, ftCode(".JPG"));
  memFreeDA(&p);
  EXPECT_EQ(r.fileType, ftCode(".JPG"));
  EXPECT_EQ(+r.facts.mediaType, 1007u);
  EXPECT_EQ(+r.facts.mediaClass, 1);
  EXPECT_EQ(+r.facts.gotMediaInfo, 1);
  EXPECT_EQ(+r.facts.gotExif, 1);
  EXPECT_EQ(+r.facts.gotTaggedValues, 1);  // found in the store
  EXPECT_EQ(+r.facts.width, 6000u);
  EXPECT_EQ(+r.facts.previewHeight, 213);
  EXPECT_EQ(+r.facts.furtherValue, 0x41424344u);
  // The page fields do double duty: the 7 and 9 given as audio codec and chapter count come back
  // as page width and height.
  EXPECT_EQ(+r.facts.pageWidth, 7u);  // the audio codec of a movie
  EXPECT_EQ(+r.facts.pageHeight, 9u);  // its chapters
  EXPECT_EQ(+r.facts.readerFlags[0], 1);
  EXPECT_EQ(+r.facts.readerFlags[2], 1);
  EXPECT_EQ(r.preview.count, 4u);
  smdFreeResult(&r);

  // Nothing read: class -1, no flags.
  setSmdReaders(nullptr);
  p = strFromUtf8("/x/photo.jpg");
  r = smdReadInProcess(p, t, ftCode(".JPG"));
  memFreeDA(&p);
  // The class -1 is kept in an unsigned 16-bit field and therefore reads as 0xFFFF.
  EXPECT_EQ(+r.facts.mediaClass, 0xFFFF);
  EXPECT_EQ(+r.facts.gotTaggedValues, 0);
  EXPECT_EQ(r.metadata.data, nullptr);
  smdFreeResult(&r);
}

TEST_F(dispatchTest, TextPreviewKeepsAnEarlierTextBehindTheContent) {
  smdReaders rd = smdReaderTable();
  // Makes .TXT the one code with a text preview, which the second half of this test relies on when
  // it passes .PNG.
  rd.textPreviewKind = [](uint32_t code, const strBlock&) { return code == ftCode(".TXT"); };
  rd.contentText = [](const strBlock&, uint32_t, FDA* data, miReadOptions* o) -> statusCode {
    EXPECT_EQ(o->textPreviewSize, 2000u);
    // The reader reports success in two ways, by the flag in the request and by the text in the
    // store; the test looks at both in the result.
    o->gotContent = 1;
    return fdaSetString(strFromUtf8("the content"), data, 0, fdaRunningText, -1, 0, true);
  };
  setSmdReaders(&rd);
  smdTasks t{};
  t.textPreviewSize = 2000;
  strBlock p = strFromUtf8("/x/note.txt");

  smdResult r;
  // The result is built by hand here and not by a read, so it is cleared before a text is put into
  // its store.
  std::memset(&r, 0, sizeof r);
  fdaSetString(strFromUtf8("an earlier text"), &r.metadata, 0, fdaRunningText, -1, 0, true);
  void* window = nullptr;
  EXPECT_EQ(smdTextPreviewInProcess(p, ftCode(".TXT"), &r, t, &window), stOk);
  strBlock text = fdaGetString(&r.metadata, 0, fdaRunningText);
  // The new content comes first and the earlier text follows after the separator, so neither is
  // lost.
  EXPECT_EQ(std::u16string(strView(text)), u"the content\r\n\r\n --- \r\n\r\nan earlier text");
  memFreeDA(&text);
  EXPECT_EQ(+r.facts.gotContent, 1);
  EXPECT_EQ(window, nullptr);
  smdFreeResult(&r);

  // A kind without text preview keeps the earlier text alone and the flag.
  std::memset(&r, 0, sizeof r);
  fdaSetString(strFromUtf8("kept"), &r.metadata, 0, fdaRunningText, -1, 0, true);
  // The path still ends in .txt, but the code passed is .PNG, and the code decides. The null in
  // place of the window pointer is accepted too.
  EXPECT_EQ(smdTextPreviewInProcess(p, ftCode(".PNG"), &r, t, nullptr), stOk);
  text = fdaGetString(&r.metadata, 0, fdaRunningText);
  EXPECT_EQ(std::u16string(strView(text)), u"kept");
  memFreeDA(&text);
  // The content reader did not run for this kind, so the flag stems from the text that was already
  // in the store.
  EXPECT_EQ(+r.facts.gotContent, 1);
  smdFreeResult(&r);
  // The path serves both calls and is released after the second.
  memFreeDA(&p);
}

}  // namespace
