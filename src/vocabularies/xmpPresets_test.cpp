// The metadata preset store: the folder read, the file format, renames,
// saves, deletes, the copy between the folders, the token texts, the menu
// and the kinds that can carry XMP.
#include "vocabularies/xmpPresets.h"

#include <fstream>
#include <sstream>

#include "keywords_test.h"
#include "system/fileExistsChoice.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

using namespace kwtest;

// A missing file reads as an empty string instead of stopping the test, so a later find or compare
// fails on the content. Binary mode keeps the CR LF after the declaration as it is on disk.
std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
// Makes the parent folders first, so a test can place files before the store has made its preset
// folder. The temporary stream closes at the end of its statement, so the bytes are in the file
// when the next call reads it.
void spit(const std::string& p, const std::string& bytes) {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}
std::string text(const Token& t, uint32_t field) { return utf8(xppTokenText(t, field)); }
// Steps on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t countOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
  return n;
}
// Finds a preset again after a reload, when tokens held from before no longer match. The lowest id
// wins when two presets share a name; a token of kind 0 means none was found.
Token byName(const std::string& name) {
  for (const Token& t : xppListTokens())
    if (text(t, 1) == name) return t;
  return Token{};
}

class Presets : public Keywords {
 protected:
  void SetUp() override {
    Keywords::SetUp();
    // The store outlives a single test, so it is emptied here and again in TearDown; presets of
    // another test would otherwise show up in the lists and counts.
    xppFreePresets();
    xppInstall();
  }
  void TearDown() override {
    xppFreePresets();
    // scriptedAnswers installs a dialog and has no destructor to take it out, so this keeps its
    // answers from reaching the next test.
    setUiServices(nullptr);
    Keywords::TearDown();
  }
  std::string local() const { return dataFolder() + "/XMPMetaDataPresets"; }
  std::string global() const { return shared() + "/XMPMetaDataPresets"; }
  // Sets the option only. The store takes its mode from it in xppInitPresets and xppReloadPresets,
  // so call this before them.
  void storeLocally(bool on) { optSetBool(prfStorePresetsLocally, on ? 1 : 0); }
  // Both blocks are freed before the save, so xppSp works from what the store holds. The status is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  Token saved(const std::string& name, const std::string& presetText) {
    strBlock n = path(name), t = path(presetText);
    const Token tok = xppNew(n, t);
    memFreeDA(&n);
    memFreeDA(&t);
    EXPECT_EQ(xppSp(tok), stOk);
    return tok;
  }
};

TEST_F(Presets, TheFolderReadNamesItsPresetsAndKeepsOnlyTheirText) {
  storeLocally(true);
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  const struct {
    const char* file;
    std::string bytes;
  } files[] = {
      {"A.xmpPreset", "<XMPPreset><xmpCity>Rome</xmpCity>\n</XMPPreset>\n"},
      {"._A.xmpPreset", "<XMPPreset><xmpCity>Resource fork</xmpCity>\n</XMPPreset>\n"},
      {"B.xmpPreset", xml + "<presetsName>Tom &amp; Jerry</presetsName>\n<presetsDate>1</presetsDate>\n"
                            "<program-id>x</program-id>\n<XMPPreset><XMPCATION>Hi</xmpcation>\n</XMPPreset>\n"},
      {"C.xmpPreset", xml + "<presetsName>Old & plain</presetsName>\n<XMPPreset></XMPPreset>\n"},
      {"D.xmpPreset", ""},
      {"notes.txt", "<XMPPreset></XMPPreset>"},
  };
  // Six files go in and three presets come out: the "._" name, the empty file and the one with
  // another ending are passed over. Names are read in byte order, so A, B and C get ascending ids
  // and the indexes below are fixed.
  for (const auto& f : files) spit(local() + "/" + f.file, f.bytes);
  ASSERT_EQ(xppInitPresets(), stOk);
  const std::vector<Token> all = xppListTokens();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(xppCount(), 3u);
  EXPECT_EQ(text(all[0], 1), "A");  // no presetsName: the file name
  EXPECT_EQ(text(all[1], 1), "Tom & Jerry");
  // The bare "&" is no entity and stays as it is, while B's "&amp;" was decoded to "&".
  EXPECT_EQ(text(all[2], 1), "Old & plain");
  EXPECT_EQ(text(all[0], 5), "A.xmpPreset");
  EXPECT_EQ(text(all[0], 9), "<XMPPreset><xmpCity>Rome</xmpCity>\n</XMPPreset>\n");
  // The start and end tags differ in case in the file, and both are brought to the one spelling.
  EXPECT_EQ(text(all[1], 9), "<XMPPreset><xmpCaption>Hi</xmpCaption>\n</XMPPreset>\n");  // header left out
  EXPECT_EQ(text(all[1], 91), "<IPTC><xmpCaption>Hi</xmpCaption>\n</IPTC>\n");
  EXPECT_EQ(text(all[2], 91), "<IPTC></IPTC>\n");

  // A reload numbers them anew: the old tokens name nothing.
  ASSERT_EQ(xppReloadPresets(), stOk);
  EXPECT_EQ(text(all[0], 1), "");
  // The counter runs on over the reload: if the three presets had ids 1 to 3, the first one now
  // has 4.
  EXPECT_EQ(xppListTokens().front().id3, all.back().id3 + 1);
}

TEST_F(Presets, ASavedPresetHoldsOneHeaderHoweverOftenItIsSaved) {
  storeLocally(true);
  ASSERT_EQ(xppInitPresets(), stOk);
  // The date is passed in, so the whole file can be compared byte for byte with the stored
  // example; the name holds each of the characters that must be encoded.
  EXPECT_EQ(xppFileBytes(u"Holiday <Rome> & Co", u"<XMPPreset><xmpRating>4</xmpRating>\n</XMPPreset>\n", 35000000),
            slurp(std::string(ORV_TEST_SOURCE_DIR) + "/xmpPresets_example.xmpPreset"));

  const Token t = saved("Holiday", "<XMPPreset><xmpCity>Rome</xmpCity>\n</XMPPreset>\n");
  const std::string file = local() + "/Holiday.xmpPreset";
  ASSERT_TRUE(fs::exists(file));
  // rfind with position 0 tests for a prefix only. The expected text stops at the date tag because
  // the time of the save differs from run to run.
  EXPECT_EQ(slurp(file).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<presetsName>Holiday</presetsName>\n"
                              "<presetsDate>",
                              0),
            0u);
  // The reload makes the store hold the text as read from the file, not as given to xppNew. Had
  // the reader kept the header in that text, the next save would put a second one before it and
  // the counts below would be 2.
  ASSERT_EQ(xppReloadPresets(), stOk);
  const Token read = byName("Holiday");
  ASSERT_EQ(xppSp(read), stOk);
  ASSERT_EQ(xppSp(read), stOk);
  const std::string bytes = slurp(file);
  EXPECT_EQ(countOf(bytes, "<?xml"), 1u);
  EXPECT_EQ(countOf(bytes, "<presetsName>"), 1u);
  EXPECT_EQ(countOf(bytes, "<program-id>"), 1u);
  EXPECT_NE(bytes.find("</program-id>\n<XMPPreset><xmpCity>Rome</xmpCity>\n</XMPPreset>\n"), std::string::npos);
  EXPECT_NE(text(read, 114), "");
  EXPECT_NE(text(read, 118), "");
  (void)t;

  // A name holding the end tag and a field stays a name.
  const Token evil = saved("x</presetsName><XMPPreset><xmpCity>Evil</xmpCity></XMPPreset>", "<XMPPreset></XMPPreset>\n");
  ASSERT_EQ(xppReloadPresets(), stOk);
  // If the name were written without encoding, the reader would end it at the inner end tag,
  // giving "x", and the city would become part of the preset text. This lookup would then find
  // nothing.
  const Token back = byName("x</presetsName><XMPPreset><xmpCity>Evil</xmpCity></XMPPreset>");
  ASSERT_NE(back.kind, 0);
  EXPECT_EQ(text(back, 91), "<IPTC></IPTC>\n");
  (void)evil;
}

TEST_F(Presets, RenamesMoveTheFileAndAFailedWriteIsReported) {
  storeLocally(true);
  ASSERT_EQ(xppInitPresets(), stOk);
  const Token a = saved("A", "<XMPPreset></XMPPreset>\n");
  saved("Taken", "<XMPPreset></XMPPreset>\n");
  strBlock n = path("Rome/Paris");
  EXPECT_EQ(xppSetText(a, 1, n), stOk);
  memFreeDA(&n);
  // The name keeps its slash; only the file name has it replaced, since a slash would point into a
  // subfolder.
  EXPECT_EQ(text(a, 1), "Rome/Paris");
  EXPECT_TRUE(fs::exists(local() + "/Rome_Paris.xmpPreset"));
  EXPECT_FALSE(fs::exists(local() + "/A.xmpPreset"));
  n = path("Taken");
  EXPECT_EQ(xppSetText(a, 1, n), stOk);
  memFreeDA(&n);
  // "Taken.xmpPreset" belongs to the other preset, so the file gets a number instead of replacing
  // it. Both files must exist afterwards.
  EXPECT_EQ(text(a, 5), "Taken1.xmpPreset");
  EXPECT_TRUE(fs::exists(local() + "/Taken1.xmpPreset"));
  EXPECT_TRUE(fs::exists(local() + "/Taken.xmpPreset"));

  // The kind-55 rename of the lists goes the same road.
  n = path("Via tokens");
  // Reaches the preset code through the registration that xppInstall made in SetUp.
  EXPECT_EQ(tokenSetText(a, 1, n), stOk);
  memFreeDA(&n);
  EXPECT_EQ(utf8(tokenGetText(a, 1)), "Via tokens");
  EXPECT_TRUE(fs::exists(local() + "/Via tokens.xmpPreset"));
  // The id is that of a live preset, so it is the kind alone that gets the token refused.
  const Token other{tokenKindPerson, 0, 0, a.id3, 0};
  EXPECT_EQ(xppSetText(other, 1, n), stInvalid);
  EXPECT_EQ(text(other, 1), "");

  // A folder where the file should be: the save fails, says so, and the
  // preset stays.
  logCapture log;
  const Token b = saved("B", "<XMPPreset></XMPPreset>\n");
  fs::remove(local() + "/B.xmpPreset");
  // The save ends by renaming a new file over the old one, and a file cannot be renamed onto a
  // folder. The entry inside also keeps a plain remove from clearing the way.
  fs::create_directories(local() + "/B.xmpPreset/inside");
  EXPECT_NE(xppSp(b), stOk);
  EXPECT_TRUE(log.has("xppSp: could not save preset file! " + local() + "/B.xmpPreset"));
  EXPECT_EQ(text(b, 1), "B");
}

TEST_F(Presets, DeletingTakesTheFileToTheTrashAndAMissingFileCountsAsDeleted) {
  storeLocally(true);
  ASSERT_EQ(xppInitPresets(), stOk);
  const Token a = saved("A", "<XMPPreset></XMPPreset>\n");
  const Token b = saved("B", "<XMPPreset></XMPPreset>\n");
  EXPECT_EQ(xppDelete(a), stOk);
  EXPECT_FALSE(fs::exists(local() + "/A.xmpPreset"));
  // Takes the file away behind the store's back, so the delete finds an entry without its file.
  fs::remove(local() + "/B.xmpPreset");
  EXPECT_EQ(xppDelete(b), stOk);
  EXPECT_TRUE(xppListTokens().empty());
  EXPECT_EQ(xppDelete(Token{tokenKindPerson, 0, 0, 1, 0}), stFail);
  // The folder is read again to show that the files are gone too, not just the store's entries.
  ASSERT_EQ(xppReloadPresets(), stOk);
  EXPECT_TRUE(xppListTokens().empty());
}

// "File Exists" answered from a script, one answer per question.
struct scriptedAnswers {
  // The answers and the count are static because the dialog lambda captures nothing and has no
  // object to reach them through. The constructor sets both anew, so one script is in use at a
  // time.
  static std::vector<uint16_t>& answers() {
    static std::vector<uint16_t> a;
    return a;
  }
  static int& asked() {
    static int n = 0;
    return n;
  }
  explicit scriptedAnswers(std::vector<uint16_t> a) {
    answers() = std::move(a);
    asked() = 0;
    uiServices u{};
    u.dialog = [](uint32_t id, void* request) -> uint16_t {
      // Another dialog, or one without a request, is cancelled and not counted.
      if (id != uiDlgFileExists || !request) return uiAnswerCancel;
      // A question beyond the script is answered with Cancel but still counted, so an unexpected
      // one shows up as a count above the row's number.
      const uint16_t c = size_t(asked()) < answers().size() ? answers()[asked()] : uint16_t(fileExistsCancel);
      ++asked();
      static_cast<uiFileExistsRequest*>(request)->choice = c;
      return c;
    };
    setUiServices(&u);
  }
};

TEST_F(Presets, BackupAndPublishAskAboutTargetsInTheWay) {
  // The global folder is the mode in use, so the three presets saved below become the source of
  // the backup.
  storeLocally(false);
  ASSERT_EQ(xppInitPresets(), stOk);
  for (const char* n : {"P1", "P2", "P3"}) saved(n, std::string("<XMPPreset><xmpCity>") + n + "</xmpCity>\n</XMPPreset>\n");
  const struct {
    const char* what;
    std::vector<uint16_t> answers;
    int asked;
    std::vector<const char*> inLocal;  // what the local folder holds afterwards
    const char* p1;                    // P1.xmpPreset's city in the local folder
  } rows[] = {
      {"nothing in the way", {}, 0, {"P1", "P2", "P3"}, "P1"},
      {"replace each", {fileExistsReplace, fileExistsReplace, fileExistsReplace}, 3, {"P1", "P2", "P3"}, "P1"},
      {"skip all", {fileExistsSkipAll}, 1, {"P1", "P2", "P3"}, "old"},
      {"rename all", {fileExistsRenameAll}, 1, {"P1", "P11", "P2", "P21", "P3", "P31"}, "old"},
      {"cancel ends the run", {fileExistsReplace, fileExistsCancel}, 2, {"P1", "P2", "P3"}, "P1"},
  };
  // The backup copies and does not move, so the global files serve every row; only the local
  // folder is made anew. A row that expects questions first gets an old file for each preset, and
  // the first row gets none.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove_all(local());
    fs::create_directories(local());
    if (r.asked)
      for (const char* n : {"P1", "P2", "P3"}) spit(local() + "/" + n + ".xmpPreset", "<XMPPreset><xmpCity>old</xmpCity>\n</XMPPreset>\n");
    scriptedAnswers script(r.answers);
    xppCopyPresets(true);
    EXPECT_EQ(scriptedAnswers::asked(), r.asked);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(local())) names.push_back(e.path().stem().string());
    // A directory iterator has no fixed order. Sorted, the numbered copy follows its original:
    // "P1", "P11", "P2".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>(r.inLocal.begin(), r.inLocal.end()));
    // With rename all the old P1 stays and the copy lands in "P11"; in the cancel row P1 was
    // already replaced before the second question ended the run.
    EXPECT_NE(slurp(local() + "/P1.xmpPreset").find(std::string("<xmpCity>") + r.p1), std::string::npos);
    if (std::string(r.what) == "cancel ends the run") {
      EXPECT_NE(slurp(local() + "/P3.xmpPreset").find("<xmpCity>old"), std::string::npos);
    }
  }
  // Publish: the local ones into the global folder.
  setUiServices(nullptr);
  fs::remove_all(global());
  fs::create_directories(global());
  fs::remove_all(local());
  spit(local() + "/P2.xmpPreset", "<XMPPreset></XMPPreset>\n");
  EXPECT_EQ(xppCopyPresets(false), 1u);
  EXPECT_TRUE(fs::exists(global() + "/P2.xmpPreset"));
}

TEST_F(Presets, AFileWhereTheGlobalFolderShouldBeFallsBackToTheLocalFolder) {
  // A plain file under the folder's name can be neither used as the folder nor replaced by
  // creating one, which forces the fallback.
  spit(global(), "not a folder");
  spit(local() + "/Mine.xmpPreset", "<XMPPreset></XMPPreset>\n");
  storeLocally(false);
  logCapture log;
  EXPECT_EQ(xppInitPresets(), stOk);
  EXPECT_EQ(xppStore().local, 1);
  EXPECT_TRUE(log.has("xppInitPresets: global preset folder could not be used as configured. switching to local folder!"));
  EXPECT_EQ(optGetBool(prfStorePresetsLocally), 0);  // the setting stays
  ASSERT_EQ(xppListTokens().size(), 1u);
  EXPECT_EQ(text(xppListTokens()[0], 1), "Mine");
}

TEST_F(Presets, TheMenuTheAddAndTheHiddenFields) {
  storeLocally(true);
  ASSERT_EQ(xppInitPresets(), stOk);
  // Separators become 0, so one list of numbers shows both the commands and where the separators
  // stand.
  auto commands = [](bool with) {
    std::vector<uint32_t> c;
    for (const xppMenuItem& m : xppPresetsMenu(with)) c.push_back(m.kind == menuEntryKind::separator ? 0 : m.command);
    return c;
  };
  // Without presets the menu has no leading separator, even when they are asked for.
  EXPECT_EQ(commands(true), (std::vector<uint32_t>{40146, 0, 49001}));
  strBlock rec = path("<IPTC><xmpCity>Rome</xmpCity>\n</IPTC>\n");
  EXPECT_EQ(xppAdd(rec), stOk);
  EXPECT_EQ(xppAdd(rec), stOk);
  memFreeDA(&rec);
  const std::vector<Token> all = xppListTokens();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(fs::exists(local() + "/New Preset.xmpPreset"));
  EXPECT_TRUE(fs::exists(local() + "/New Preset1.xmpPreset"));
  // Each preset's command is the base plus its id, so id 7 would give 49207.
  EXPECT_EQ(commands(true), (std::vector<uint32_t>{49200 + all[0].id3, 49200 + all[1].id3, 0, 40146, 0, 49001}));
  EXPECT_EQ(commands(false), (std::vector<uint32_t>{40146, 0, 49001}));
  EXPECT_EQ(strViewToUtf8(xppPresetsMenu(true)[0].text), "New Preset");

  // The element is found in upper case too, and the next line shows that no enclosing element is
  // needed.
  EXPECT_TRUE(xppHasHiddenFields(u"<XMPPreset><XMPPEOPLE>Anna</XMPPEOPLE></XMPPreset>"));
  EXPECT_TRUE(xppHasHiddenFields(u"<xmpContactWebsite>x</xmpContactWebsite>"));
  // Both fields have an editor row, and the enclosing XMPPreset element does not count as a hidden
  // one.
  EXPECT_FALSE(xppHasHiddenFields(u"<XMPPreset><xmpCity>Rome</xmpCity><xmpRating>3</xmpRating></XMPPreset>"));
}

// Needs no store or folders, hence no fixture. Three-letter endings carry their dot in the code
// and four-letter ones fill it without; 0 and the all-ones value must be refused like any unknown
// kind.
TEST(PresetKinds, WhichKindsCarryXmp) {
  const struct {
    uint32_t kind;
    bool xmp;
  } rows[] = {{ftCode(".JPG"), true}, {ftCode("HEIC"), true}, {ftCode(".DNG"), true}, {ftCode(".WAV"), true},
              {ftCode(".CR2"), true}, {ftCode(".NEF"), true}, {ftCode(".MOV"), true}, {ftCode(".MP4"), true},
              {0x2E505300u, true},    {ftCode(".PDF"), true}, {ftCode("WEBP"), true}, {ftCode(".TXT"), false},
              {ftCode(".MP3"), false}, {ftCode(".ZIP"), false}, {0, false},            {0xFFFFFFFFu, false}};
  // A failing row prints its kind in hexadecimal, where two digits stand for one character of the
  // code.
  for (const auto& r : rows) EXPECT_EQ(xppKindHasXmp(r.kind), r.xmp) << std::hex << r.kind;
}

}  // namespace
