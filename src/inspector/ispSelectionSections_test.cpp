// The sections of several selected items, over a catalog that the landed
// scan made of ImageMagick JPEGs tagged by exiftool (shared and differing
// captions and titles, ratings 3 and 4, keywords, annotations, one with
// creator contact info), corpus MP3 and FLAC files, an ffmpeg MP4 and a
// folder, and over three catalogs (two made audio CDs); each selection is
// made in a real token list view, whose summary the inspector shows.
#include "inspector/ispSelectionSections.h"

#include <gtest/gtest.h>

#include <QTreeView>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbItemTree.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "inspector/ispElements.h"
#include "inspector/ispFakePort_test.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispIptcSections.h"
#include "inspector/ispSave.h"
#include "inspector/ispSectionRows_test.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "testEnv.h"
#include "views/token/tokenListView.h"

namespace {

std::string utf8(std::u16string_view s) { return ispUtf8(s); }
using rowTuple = ispRowTuple;
const ispSection* sectionOf(uint32_t id) { return ispShownSection(id); }
std::vector<uint32_t> sectionIds() { return ispShownSectionIds(); }
std::vector<rowTuple> rowsOf(uint32_t id) { return ispShownRows(id); }

// The row of the field id (label 0 and "(none)" without one).
rowTuple fieldRow(uint32_t section, uint32_t field) {
  // Returns the first match, so asking for field 0 gives the first row without a field id, which
  // in Information is the number of selected items.
  for (const rowTuple& r : rowsOf(section))
    if (std::get<4>(r) == field) return r;
  return {0, "(none)", 0, 0, 0, 0, 0};
}
std::vector<uint16_t> labelsOf(uint32_t section) {
  std::vector<uint16_t> out;
  for (const rowTuple& r : rowsOf(section)) out.push_back(std::get<0>(r));
  return out;
}

// The mark of differing text fields. The rating and the colour label read plain "various" without
// the angle brackets, so the tests spell that out separately.
const std::string various = "<various>";

// Static, so that the hooks installed in SetUp can count their calls without capturing anything.
struct writes {
  static inline int count = 0;
};

// The scanned catalogs and their tokens are made once and shared by the tests. The list view,
// inspector state and hooks are set up anew for each test, so a test may change options or visible
// elements freely.
class SelectionSections : public ::testing::Test {
 protected:
  static inline scannedCatalogs* lib = nullptr;
  static inline std::map<std::string, Token> items;
  static inline std::vector<uint32_t> catalogs;
  // Holds the reason when the data could not be made. SetUp turns a non-empty text into a skip of
  // each test.
  static inline std::string skipped;

  static void SetUpTestSuite() {
    const std::string corpus = testenv::corpusDir();
    for (const char* tool : {"exiftool", "ffmpeg", "convert-im6.q16"})
      if (!testenv::haveTool(tool)) skipped = std::string(tool) + " missing";
    if (corpus.empty() || !std::filesystem::is_directory(corpus + "/mutagen-audio")) skipped = "no corpus";
    if (!skipped.empty()) return;
    lib = new scannedCatalogs;
    programRegister(programKind::orvisto);
    optSetBool(prfScnImgInfos, 1);
    const std::string root = testenv::freshDir("volumes") + "/Shoot";
    std::filesystem::create_directories(root + "/day two");
    // "Note=" and "Memo=" have 5 characters each, so the lines are 5 + 35 = 40 and 5 + 36 = 41
    // characters long, one on each side of the limit where the edit kind changes.
    const std::string note40 = "Note=" + std::string(35, 'n'), note41 = "Memo=" + std::string(36, 'm');
    // a and b share caption, keyword and annotations but differ in title and rating. a and c share
    // the rating 3 but differ in caption and annotations. Only b has creator contact info.
    const std::vector<std::pair<std::string, std::vector<std::string>>> photos{
        {"a.jpg",
         {"-IPTC:Caption-Abstract=Harbour", "-IPTC:ObjectName=Track 02", "-XMP-xmp:Rating=3", "-IPTC:Keywords=sea",
          "-XMP-mediapro:UserFields=Client=Acme", "-XMP-mediapro:UserFields=" + note40,
          "-XMP-mediapro:UserFields=" + note41}},
        {"b.jpg",
         {"-IPTC:Caption-Abstract=Harbour", "-IPTC:ObjectName=Track 2", "-XMP-xmp:Rating=4", "-IPTC:Keywords=sea",
          "-XMP-mediapro:UserFields=Client=Acme", "-XMP-mediapro:UserFields=" + note40,
          "-XMP-mediapro:UserFields=" + note41, "-XMP-iptcCore:CreatorCity=S\xc3\xa8te",
          "-XMP-iptcCore:CreatorWorkEmail=ann@example.org"}},
        {"c.jpg", {"-IPTC:Caption-Abstract=Pier", "-XMP-xmp:Rating=3", "-XMP-mediapro:UserFields=Client=Other"}},
    };
    for (const auto& [name, tags] : photos) {
      const std::string p = root + "/" + name;
      // Without -overwrite_original exiftool would leave a backup next to each photo, and the
      // folder scanned below would hold those files too.
      std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original", "-codedcharacterset=utf8"};
      argv.insert(argv.end(), tags.begin(), tags.end());
      argv.push_back(p);
      // The image has to exist before it can be tagged; the short circuit skips exiftool when the
      // conversion fails.
      if (testenv::run({"convert-im6.q16", "-size", "64x48", "xc:steelblue", p}) != 0 || testenv::run(argv) != 0) {
        skipped = "a tool failed";
        return;
      }
    }
    for (const char* f : {"silence-44-s.mp3", "variable-block.flac"})
      std::filesystem::copy_file(corpus + "/mutagen-audio/" + f, root + "/" + f);
    // Three seconds of generated picture and tone give a small video with a playing time of its
    // own, for the selection that mixes audio and video.
    if (testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3",
                      "-f", "lavfi", "-i", "sine=frequency=330:duration=3", "-shortest", "-c:v", "mpeg4", "-c:a",
                      "aac", root + "/clip.mp4"}) != 0) {
      skipped = "ffmpeg failed";
      return;
    }
    // Gives the subfolder a file, so that the catalog has a folder item with content beside the
    // media files.
    testenv::writeFile(root + "/day two/notes.txt", "notes");
    const uint32_t folder = lib->folder(0, "Shoots");
    const uint32_t cat = lib->scanFolder(root, folder);
    // A catalog id of 0 means that the scan gave nothing.
    if (!cat) {
      skipped = "the scan failed";
      return;
    }
    DA list = scannedCatalogs::topItems(cat);
    for (uint64_t i = 0; i < list.count; ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&list, i));
      strBlock n = tokenGetText(t, 1);
      // Keyed by the text of field 1, the item's name, so tests can select by file name. The
      // string is copied before the block is freed.
      items[utf8(strView(n))] = t;
      memFreeDA(&n);
    }
    memFreeDA(&list);
    // Colour labels 2 and 5 (the catalog's own, not the files').
    dbSetTokenValue(items["a.jpg"], 2, false);
    dbSetTokenValue(items["b.jpg"], 5, false);
    // The order matters to the tests: index 0 is the shoot with the photos, 1 and 2 are the discs.
    catalogs = {cat, lib->scan("Disc One", folder, {{"t1.txt", "one"}}), lib->scan("Disc Two", folder, {{"t2.txt", "two"}})};
    // The two discs become audio CDs (medium kind 5).
    for (size_t i = 1; i < catalogs.size(); ++i)
      if (CatHeader* h = dbGetCatPtr(catalogs[i])) h->mediumKind = 5;
  }
  static void TearDownTestSuite() {
    // Also runs when the setup stopped early; deleting a null pointer has no effect.
    delete lib;
    lib = nullptr;
    fnkOptionsRelease();
  }

  QWidget window;
  uint32_t listId = 0;
  QTreeView* details = nullptr;
  std::unique_ptr<ispFakePort> port;

  void SetUp() override {
    // Comes first, so that nothing is created when the shared data is missing.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_EQ(items.count("a.jpg") + items.count("b.jpg") + items.count("c.jpg"), 3u);
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.parentWindow = &window;
    columnEntry name = optColumnDef(optColumnResource(1));
    memInitDA(&r.columns, sizeof(columnEntry), 1, false);
    memAppendDA(&r.columns, &name);
    ASSERT_EQ(tlvCreate(&r), stOk);
    // The column array is needed only for the creation of the list and is freed here.
    memFreeDA(&r.columns);
    listId = r.listId;
    window.resize(400, 300);
    ASSERT_EQ(tlvMove(listId, QRect(0, 0, 400, 300), 0), stOk);
    // The tests select through the real details view, so the summary comes from the view's own
    // selection.
    details = window.findChild<QTreeView*>("tlvDetails");
    ASSERT_NE(details, nullptr);
    ispResetState();
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    // The builders ask for the visibility of their sections, so the default elements must be in
    // place before anything is shown.
    st.visibleElements = ispDefaultElements();
    port = std::make_unique<ispFakePort>();
    ispInstall();
    ispIptcHooks names{};
    // Supplies the global field list with two names. Photos a and b have a Client line but no
    // Project line, so both the filled and the empty row can be checked.
    names.annotationNames = [](strList* out) {
      *out = strList{};
      strListAppend(out, strFromView(u"Client"), false);
      strListAppend(out, strFromView(u"Project"), false);
    };
    ispMergeIptcHooks(names);
    writes::count = 0;
    ispWriteHooks w{};
    // Each write hook only counts and reports success, so a save that wrote anything would show up
    // in the count.
    w.setXmp = [](const DA*, uint32_t, const strBlock&, int32_t, int32_t, bool) -> statusCode {
      ++writes::count;
      return stOk;
    };
    w.setRatingTokens = [](const DA*, int32_t, int32_t, int32_t, bool) -> statusCode {
      ++writes::count;
      return stOk;
    };
    w.editAnnotations = [](const DA*, uint32_t, const strBlock&, int32_t, int32_t, bool) -> statusCode {
      ++writes::count;
      return stOk;
    };
    ispSetWriteHooks(&w);
    // Editing is on at the start of each test; the read-only cases turn it off themselves.
    optSetBool(prfAllowEditIPTC, 1);
  }
  void TearDown() override {
    port.reset();
    ispSetWriteHooks(nullptr);
    ispSetIptcHooks(nullptr);
    ispSetBuilderHooks(nullptr);
    // TearDown also runs after a skipped SetUp, when no list was created and the id is still 0.
    if (listId) tlvDestroy(listId);
  }

  // The tokens shown in the list (the parent given) and all selected; the
  // inspector shows the list's summary.
  void select(const std::vector<Token>& tokens, const Token& parent) {
    DA rows{};
    memInitDA(&rows, sizeof(Token), tokens.size() + 1, false);
    for (const Token& t : tokens) memAppendDA(&rows, &t);
    ASSERT_EQ(tlvSetItems(listId, &rows, &parent, false, false), stOk);
    memFreeDA(&rows);
    details->selectAll();
    tlvSelection s;
    ASSERT_EQ(tlvGetSelection(listId, &s), stOk);
    // Makes sure the summary covers every row before the inspector shows it.
    ASSERT_EQ(s.count, tokens.size());
    ispShowSelection(s, listId);
  }
  void selectItems(const std::vector<std::string>& names) {
    std::vector<Token> tokens;
    for (const std::string& n : names) tokens.push_back(items.at(n));
    // The items come from the first catalog, so its token is given as their parent.
    select(tokens, dbCatToken(catalogs[0]));
  }
  void selectCatalogs(const std::vector<uint32_t>& ids) {
    std::vector<Token> tokens;
    for (uint32_t id : ids) tokens.push_back(dbCatToken(id));
    select(tokens, tokenSpecial(tokenSpecialLibrary));
  }
};

// The shared and differing values of photos, writable and read-only.
TEST_F(SelectionSections, SharedAndVariousValuesOfPhotos) {
  struct photoCase {
    std::vector<std::string> files;
    bool writable;
    std::string caption;
    int32_t captionNumber;
    std::string rating;
    int32_t ratingNumber;
  };
  // An empty rating text means that it is not compared; the a and c case checks only the common
  // number 3. The read-only case expects number 0 although the ratings 3 and 4 differ.
  const photoCase cases[] = {
      {{"a.jpg", "b.jpg"}, true, "Harbour", 0, "various", ispNumberVarious},
      {{"a.jpg", "c.jpg"}, true, various, ispNumberVarious, "", 3},
      {{"a.jpg", "b.jpg"}, false, "Harbour", 0, "various", 0},
  };
  for (const photoCase& c : cases) {
    SCOPED_TRACE(c.files[1] + (c.writable ? " writable" : " read-only"));
    // Set before selecting, because the sections read the option while they are built.
    optSetBool(prfAllowEditIPTC, c.writable);
    selectItems(c.files);
    EXPECT_EQ(sectionIds(), (std::vector<uint32_t>{ispSecInformation, ispSecIptc, ispSecAnnotations}));
    EXPECT_EQ(isp().metadataWritable, c.writable);
    const rowTuple caption = fieldRow(ispSecIptc, 2000);
    EXPECT_EQ(std::get<1>(caption), c.caption);
    EXPECT_EQ(std::get<6>(caption), c.captionNumber);
    // Edit kind 0 is what a static text row carries.
    EXPECT_EQ(std::get<3>(caption), c.writable ? ispKindTallEdit : 0);
    const rowTuple rating = fieldRow(ispSecIptc, ispFieldRating);
    if (!c.rating.empty()) {
      EXPECT_EQ(std::get<1>(rating), c.rating);
    }
    EXPECT_EQ(std::get<6>(rating), c.ratingNumber);
    EXPECT_EQ(std::get<3>(rating), c.writable ? ispKindList : 0);
  }
  // Titles "Track 02" and "Track 2" differ.
  optSetBool(prfAllowEditIPTC, 1);
  selectItems({"a.jpg", "b.jpg"});
  EXPECT_EQ(fieldRow(ispSecIptc, 2001), (rowTuple{8372, various, ispKindText, ispKindMultiEdit, 2001, 0, -2}));
  EXPECT_EQ(std::get<1>(fieldRow(ispSecIptc, 2139)), "sea");
  // The labels 2 and 5: "various", number 16.
  EXPECT_EQ(fieldRow(ispSecInformation, ispFieldColorLabel),
            (rowTuple{8299, "various", ispKindTextAlt, ispKindList, ispFieldColorLabel, 2, 16}));
  const std::vector<uint16_t> info = labelsOf(ispSecInformation);
  // These five rows open the section for files: count, size, colour label, comment and tags. What
  // follows depends on the kinds of items selected.
  EXPECT_EQ(std::vector<uint16_t>(info.begin(), info.begin() + 5), (std::vector<uint16_t>{8207, 8604, 8299, 6, 8765}));
  EXPECT_EQ(std::get<1>(rowsOf(ispSecInformation)[0]), "2");
  // One of them has creator contact info: the group is shown in full.
  const rowTuple group = fieldRow(ispSecIptc, ispCreatorContactGroup);
  EXPECT_EQ(std::get<2>(group), ispKindPlainText);
  EXPECT_EQ(sectionOf(ispSecIptc)->rows.size() > 20, true);
  // Nothing typed: the save writes nothing, though rows show the various mark.
  EXPECT_FALSE(ispHasEdits());
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_EQ(writes::count, 0);
}

// The annotations: shared lines by the global field list, edit kinds by
// length; differing ones give one empty row per listed field.
TEST_F(SelectionSections, AnnotationRows) {
  selectItems({"a.jpg", "b.jpg"});
  EXPECT_TRUE(isp().hasAnnotations);
  const std::vector<rowTuple> shared = rowsOf(ispSecAnnotations);
  // Two rows for the listed names, Client and Project, and two for the lines whose names are not
  // in the list.
  ASSERT_EQ(shared.size(), 4u);
  EXPECT_EQ(shared[0], (rowTuple{63000, "Client=Acme", ispKindText, ispKindMultiEdit, 63000, 0, 0}));
  EXPECT_EQ(shared[1], (rowTuple{63001, "Project=", ispKindText, ispKindMultiEdit, 63001, 0, 0}));
  // The lines of 40 and 41 characters, in the order they are stored.
  for (const rowTuple& r : {shared[2], shared[3]}) {
    ASSERT_GE(std::get<1>(r).size(), 40u);
    EXPECT_EQ(std::get<3>(r), std::get<1>(r).size() == 40 ? ispKindMultiEdit : ispKindTallEdit) << std::get<1>(r);
  }
  // Together with the minimum of 40 this rules out two lines of the same length, where one side of
  // the limit would go untested.
  EXPECT_NE(std::get<1>(shared[2]).size(), std::get<1>(shared[3]).size());
  selectItems({"a.jpg", "c.jpg"});
  const std::vector<rowTuple> differing = rowsOf(ispSecAnnotations);
  // Lines that differ are not shown when writable; the rows come from the two listed names alone.
  ASSERT_EQ(differing.size(), 2u);
  EXPECT_EQ(std::get<1>(differing[0]), "Client=");
  EXPECT_EQ(std::get<1>(differing[1]), "Project=");
  // Read-only: the mark as the only line.
  optSetBool(prfAllowEditIPTC, 0);
  selectItems({"a.jpg", "c.jpg"});
  EXPECT_EQ(rowsOf(ispSecAnnotations), (std::vector<rowTuple>{{63000, various, ispKindTextAlt, 0, 0, 0, -2}}));
  // The read-only Keyword row only while 2139 is visible.
  EXPECT_EQ(std::get<4>(fieldRow(ispSecIptc, 2139)), 2139u);
  // Visibility is read while the rows are made, so the items have to be selected again before the
  // change shows.
  std::erase(isp().visibleElements, 2139u);
  selectItems({"a.jpg", "c.jpg"});
  EXPECT_EQ(std::get<1>(fieldRow(ispSecIptc, 2139)), "(none)");
}

// What the kinds of the selection build: audio alone, audio with video,
// photos with IPTC/XMP hidden, catalogs.
TEST_F(SelectionSections, SectionsByWhatIsSelected) {
  selectItems({"silence-44-s.mp3", "variable-block.flac"});
  // Audio has neither photo metadata nor a catalog, so no second section follows.
  EXPECT_EQ(sectionIds(), std::vector<uint32_t>{ispSecInformation});
  EXPECT_EQ(std::get<1>(rowsOf(ispSecInformation)[0]), "2");

  // Audio and video: the total first, then each kind with its own.
  selectItems({"silence-44-s.mp3", "clip.mp4", "day two"});
  std::vector<uint16_t> labels = labelsOf(ispSecInformation);
  const std::vector<uint16_t> tail(std::find(labels.begin(), labels.end(), 73), labels.end());
  // One folder, the combined time, then the audio count with its time and the video count with its
  // time.
  EXPECT_EQ(tail, (std::vector<uint16_t>{73, 8250, 8629, 8250, 8504, 8250})) << labels.size();
  // Five rows come before the folder row, so of 11 labels the last 6 are the tail, and 11 - 6 + 1
  // = 6 is the index of the combined time with its spacing of 3.
  EXPECT_EQ(std::get<5>(rowsOf(ispSecInformation)[labels.size() - tail.size() + 1]), 3);
  EXPECT_NE(std::find(sectionIds().begin(), sectionIds().end(), uint32_t(ispSecIptc)), sectionIds().end());

  // IPTC/XMP hidden: the photos show only Information.
  std::erase(isp().visibleElements, uint32_t(ispSecIptc));
  selectItems({"a.jpg", "b.jpg"});
  // The annotations are gone as well, although only the IPTC/XMP section was hidden, since that
  // section's builder is what calls theirs.
  EXPECT_EQ(sectionIds(), std::vector<uint32_t>{ispSecInformation});
  isp().visibleElements = ispDefaultElements();

  // Catalogs: their sums and the Catalog section; the two audio CDs alone
  // show Media and File System as text, with the other catalog both lists.
  selectCatalogs(catalogs);
  EXPECT_EQ(sectionIds(), (std::vector<uint32_t>{ispSecInformation, ispSecCatalog}));
  labels = labelsOf(ispSecInformation);
  // Catalogs have no tags row, so only four rows come before the sums, which start at index 4.
  EXPECT_EQ(std::vector<uint16_t>(labels.begin() + 4, labels.begin() + 12),
            (std::vector<uint16_t>{10, 8465, 8467, 8466, 8464, 8468, 8469, 8604}));
  EXPECT_EQ(std::get<1>(rowsOf(ispSecInformation)[4]), "3");
  EXPECT_EQ(std::get<3>(fieldRow(ispSecCatalog, ispFieldMediumKind)), ispKindList);
  // The shoot and the discs have different media, giving -2 instead of 5, and so the medium stays
  // an editable list.
  EXPECT_EQ(std::get<6>(fieldRow(ispSecCatalog, ispFieldMediumKind)), ispNumberVarious);
  selectCatalogs({catalogs[1], catalogs[2]});
  EXPECT_EQ(std::get<3>(fieldRow(ispSecCatalog, 0)), 0);
  std::vector<uint16_t> catalogLabels = labelsOf(ispSecCatalog);
  // The location row stays in front in both forms; only the two rows after it change from lists to
  // text.
  EXPECT_EQ(std::vector<uint16_t>(catalogLabels.begin(), catalogLabels.begin() + 3),
            (std::vector<uint16_t>{8502, 8344, 8345}));
  EXPECT_EQ(std::get<3>(rowsOf(ispSecCatalog)[1]), 0) << "Media as text";
  EXPECT_EQ(std::get<3>(rowsOf(ispSecCatalog)[2]), 0) << "File System as text";
  EXPECT_EQ(std::get<1>(fieldRow(ispSecInformation, 0)), "2");
}

// An empty token list: empty texts, Label 16, Media -1, no crash.
TEST_F(SelectionSections, AnEmptyListGivesEmptyValues) {
  tlvSelection none;
  // Calls the builder directly, without a list view. The catalog kind is set by hand so that the
  // Catalog section is built even though there are no tokens.
  none.kinds = tlvKindCatalog;
  isp().multiSelection = true;
  ispBuildSelectionSection(none);
  EXPECT_EQ(std::get<6>(fieldRow(ispSecInformation, ispFieldColorLabel)), 16);
  EXPECT_EQ(std::get<1>(fieldRow(ispSecInformation, ispFieldComment)), "");
  // No common medium gives -1, which is not 5, so the list row with its field id is there to be
  // found.
  EXPECT_EQ(std::get<6>(fieldRow(ispSecCatalog, ispFieldMediumKind)), -1);
  EXPECT_EQ(std::get<1>(fieldRow(ispSecCatalog, ispFieldLocation)), "");
}

}  // namespace
