/*
 * Shows tokens and selections through recording builders and checks which sections came, in which
 * order, and what happened to pending edits. The fixture scans two items, puts fakes in place of
 * the port, the write hooks and the user interface, and turns on windowExists and visible, without
 * which ispBuildContent does nothing. Builders add their names to probe::ran; the write hooks
 * count in probe::writes and return probe::write, so one assignment makes a save fail. The probe
 * and the hook tables outlive a single test, which is why SetUp resets the one and TearDown the
 * other.
 */
#include "inspector/ispShowing.h"

#include <gtest/gtest.h>

#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "inspector/ispEntry.h"
#include "inspector/ispFakePort_test.h"
#include "inspector/ispHooks.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispSave.h"
#include "inspector/ispScannedItems_test.h"
#include "inspector/ispTaggedJpegs_test.h"
#include "inspector/ispTestRows_test.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scannedCatalogs.h"
#include "system/uiServices.h"

namespace {

// The builders that ran, by name, in order.
struct probe {
  // Static because the hooks are plain function pointers: a lambda that captured the fixture would
  // not convert to one.
  static inline std::vector<std::string> ran;
  static inline statusCode write = stOk;
  static inline int writes = 0;
};

// Adds a section with one editable row for field 2000, the row the tests type into and read back
// through row(2000). Builders that only push a name leave no row behind.
void section(const char* name, uint32_t id, std::u16string comment = u"note") {
  probe::ran.push_back(name);
  ispSection s = ispMakeSection(id, {});
  ispAddEditRow(&s.rows, ispKindMultiEdit, 6, ispText(comment), 2000, 0, false, 0, false);
  isp().sections.push_back(std::move(s));
}

class Showing : public ::testing::Test {
 protected:
  scannedCatalogs lib;
  std::vector<Token> items;
  std::unique_ptr<ispFakePort> port;

  void SetUp() override {
    probe::ran.clear();
    probe::write = stOk;
    probe::writes = 0;
    uint32_t cat = 0;
    std::tie(cat, items) = ispScanTwoItems(lib, "Trip", 64);
    ASSERT_NE(cat, 0u);
    ASSERT_EQ(items.size(), 2u);
    ispResetState();
    port = std::make_unique<ispFakePort>();
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    // Members not set here stay null. buildItem calls preview for each item all the same, so the
    // tests also depend on the table's defaults.
    ispBuilderHooks b{};
    b.file = [](const Token&) {
      section("file", ispSecInformation);
      // ispBuildContent clears the flag before the builders run, so it has to be raised on each
      // build for typed text to count as a writable edit.
      isp().metadataWritable = true;
    };
    b.itemCatalog = [](const Token&) { probe::ran.push_back("itemCatalog"); };
    b.catalog = [](const Token&) { section("catalog", ispSecInformation); };
    b.statistics = [](const Token&) { probe::ran.push_back("statistics"); };
    b.folder = [](const Token&) { probe::ran.push_back("folder"); };
    b.database = [](const Token&) { probe::ran.push_back("database"); };
    b.selection = [](const tlvSelection& t) {
      probe::ran.push_back("selection " + std::to_string(t.tokens.size()));
      section("sel", ispSecInformation);
    };
    ispSetBuilderHooks(&b);
    ispWriteHooks w{};
    w.setXmpItem = [](const Token&, uint32_t, const strBlock&, int32_t, int32_t, bool) {
      // Counts the attempt before returning the status, so a refused write is counted too.
      ++probe::writes;
      return probe::write;
    };
    w.setXmp = [](const DA*, uint32_t, const strBlock&, int32_t, int32_t, bool) {
      ++probe::writes;
      return probe::write;
    };
    ispSetWriteHooks(&w);
    ispShowHooks show{};
    show.refresh = [](bool save) { ispRefreshShown(save); };
    ispSetShowHooks(&show);
    uiServices ui{};
    ui.ask = [](uint32_t) -> uint16_t { return uiAnswerYes; };
    ui.beep = [](uint32_t) {};
    setUiServices(&ui);
    uiMessages m{};
    m.couldNotSave = [](uint32_t, statusCode, const Token*) {};
    setUiMessages(&m);
    // Options outlast a test: ModesAndBuilderOrder leaves the debug menu on, which would add
    // statistics and database sections to later tests.
    optSetBool(prfShowDebugMenu, 0);
    optSetBool(prfConfirmMultiItemEdits, 0);
  }
  void TearDown() override {
    port.reset();
    ispSetBuilderHooks(nullptr);
    ispSetWriteHooks(nullptr);
    ispSetShowHooks(nullptr);
    setUiServices(nullptr);
    setUiMessages(nullptr);
  }
  // A missing field fails the test but still returns a row, a shared empty one, so the caller does
  // not go through a null pointer.
  static ispRow& row(uint32_t field) {
    ispRow* r = nullptr;
    EXPECT_EQ(ispFindField(field, &r), stOk) << field;
    static ispRow none;
    return r ? *r : none;
  }
};

TEST_F(Showing, ModesAndBuilderOrder) {
  ispShowItem(items[0], ispShowAlways);
  EXPECT_EQ(probe::ran, (std::vector<std::string>{"file", "itemCatalog"}));
  EXPECT_EQ(tokenCompare(isp().shown, items[0]), 0);
  // The cases build on each other: each starts from the token the one before left shown. The third
  // builds nothing because items[0] is still shown, the fifth falls back to items[0], and the last
  // finds items[1] different from it.
  struct c {
    Token t;
    ispShowMode mode;
    bool builds;
  } cases[] = {
      {items[0], ispShowIfDifferent, false}, {items[0], ispShowAlways, true}, {items[1], ispShowIfShown, false},
      {items[0], ispShowIfShown, true},      {Token{200, 1, 2, 3, 4}, ispShowAlways, true},  // the shown one again
      {items[1], ispShowIfDifferent, true},
  };
  for (const c& x : cases) {
    const uint64_t before = ispBuildCount();
    ispShowItem(x.t, x.mode);
    EXPECT_EQ(ispBuildCount() - before, x.builds ? 1u : 0u) << x.t.kind << " " << int(x.mode);
  }
  // A catalog: with option 89 its statistics follow.
  probe::ran.clear();
  const Token cat = tokenParent(items[0]);
  ispShowItem(cat, ispShowAlways);
  optSetBool(prfShowDebugMenu, 1);
  ispShowItem(cat, ispShowAlways);
  ispShowItem(tokenSpecial(tokenSpecialLibrary), ispShowAlways);
  // The first catalog call ran with the option off and gives one name, the second adds statistics,
  // and the library root gives folder followed by database.
  EXPECT_EQ(probe::ran, (std::vector<std::string>{"catalog", "catalog", "statistics", "folder", "database"}));
  // Nothing while the window is hidden or a save runs.
  const uint64_t before = ispBuildCount();
  // Each condition is set alone and put back before the next, so either one has to stop the build
  // by itself.
  isp().visible = false;
  ispShowItem(items[0], ispShowAlways);
  isp().visible = true;
  isp().saving = true;
  ispShowItem(items[0], ispShowAlways);
  isp().saving = false;
  EXPECT_EQ(ispBuildCount(), before);
}

// JPEGs made by ImageMagick and tagged by exiftool, scanned: the media and
// IPTC/XMP builders by the stored records, writable by option 433.
std::vector<std::string> g_media;
TEST_F(Showing, JpegSectionsByTheirRecords) {
  ispTaggedJpegs tagged;
  if (!tagged.scan(lib)) GTEST_SKIP() << "exiftool or ImageMagick missing, or the scan stored no record";
  ispBuilderHooks b{};
  b.preview = [](const Token&) { g_media.push_back("preview"); };
  b.photo = [](const Token&, const uint8_t*, uint32_t n) { g_media.push_back(n ? "photo" : "photo none"); };
  b.exif = [](const Token&, const uint8_t*, uint32_t) { g_media.push_back("exif"); };
  b.iptc = [](const Token&, const uint8_t* r, uint32_t n, bool writable) {
    g_media.push_back(std::string(r && n ? "iptc" : "iptc none") + (writable ? " writable" : ""));
  };
  // Merged over the fixture's table, so file and itemCatalog go on recording in probe::ran while
  // the media builders record in g_media.
  ispMergeBuilderHooks(b);
  struct jpegCase {
    const char* file;
    uint8_t allowEdit;
    const char* iptc;  // the IPTC/XMP builder's call, or none
  };
  // With a stored record the section comes either way and only the writable part changes. Without
  // one it depends on the option: nullptr marks the case where buildItem must not call the builder
  // at all.
  const jpegCase cases[] = {
      {"tagged.jpg", 1, "iptc writable"}, {"tagged.jpg", 0, "iptc"},
      {"plain.jpg", 1, "iptc none writable"}, {"plain.jpg", 0, nullptr},
  };
  for (const jpegCase& c : cases) {
    optSetBool(prfAllowEditIPTC, c.allowEdit);
    g_media.clear();
    probe::ran.clear();
    ispShowItem(tagged.items[c.file], ispShowAlways);
    EXPECT_EQ(probe::ran, (std::vector<std::string>{"file", "itemCatalog"})) << c.file;
    ASSERT_FALSE(g_media.empty()) << c.file;
    EXPECT_EQ(g_media.front(), "preview");
    EXPECT_EQ(g_media[1], "photo") << c.file;  // a picture's media-info record
    // Of the builders that write to g_media, the IPTC one is called last, so its call is at the
    // back if it was made; otherwise photo or exif is there.
    const std::string last = g_media.back();
    if (c.iptc)
      EXPECT_EQ(last, c.iptc) << c.file << " " << int(c.allowEdit);
    else
      EXPECT_EQ(last.rfind("iptc", 0), std::string::npos) << c.file << " " << last;
    // Follows the stored record alone: plain.jpg expects false even where the option brings up an
    // empty section.
    EXPECT_EQ(isp().iptcPresent, std::string(c.file) == "tagged.jpg");
  }
}

TEST_F(Showing, FailedSaveKeepsTheContent) {
  logCapture log(1);
  ispShowItem(items[0], ispShowAlways);
  port->type(row(2000).valueWindow, u"edited");
  // Any status other than stOk makes the save count as failed.
  probe::write = -1;
  ispShowItem(items[1], ispShowAlways);
  EXPECT_EQ(tokenCompare(isp().shown, items[0]), 0);
  EXPECT_EQ(log.count("saveEditedValues failed. rmOldDspNew aborted."), 1u);
  // The typed text is still in its control, which shows that the rows were not released.
  EXPECT_EQ(port->text(row(2000).valueWindow), u"edited");
  // Saved, the next item shows.
  probe::write = stOk;
  ispShowItem(items[1], ispShowAlways);
  EXPECT_EQ(tokenCompare(isp().shown, items[1]), 0);
  // One write for the refused attempt and one for the repeated one.
  EXPECT_EQ(probe::writes, 2);
}

TEST_F(Showing, EditModeAndClear) {
  ispShowItem(items[0], ispShowAlways);
  port->type(row(2000).valueWindow, u"typed");
  // Off without saving: the stored values are back, nothing written.
  ispSetEditMode(false);
  EXPECT_FALSE(isp().editing);
  // Forgets what was typed into the fake port, so that the text read next comes from the rows.
  port->typed.clear();
  EXPECT_EQ(port->text(row(2000).valueWindow), u"note");
  EXPECT_EQ(probe::writes, 0);
  ispSetEditMode(false);
  EXPECT_TRUE(isp().editing);
  // On to off with saving writes the edit.
  port->type(row(2000).valueWindow, u"typed");
  ispSetEditMode(true);
  EXPECT_EQ(probe::writes, 1);
  EXPECT_FALSE(isp().editing);
  // Cleared: nothing shown, editing off.
  ispClear();
  EXPECT_EQ(isp().shown.kind, ispShownCleared);
  EXPECT_TRUE(isp().sections.empty());
  EXPECT_FALSE(isp().editing);
}

TEST_F(Showing, SelectionKeepsItsOwnCopy) {
  optSetBool(prfAllowEditIPTC, 1);
  {
    tlvSelection many;
    many.tokens.assign(500, items[0]);
    // Even indexes get items[1] and odd ones keep items[0], which is why tokens[1] is compared
    // with items[0] below.
    for (size_t i = 0; i < many.tokens.size(); i += 2) many.tokens[i] = items[1];
    many.count = 500;
    many.xmpEditable = 3;  // the list's own count decides until a recount
    ispShowSelection(many, 7);
  }  // the caller's list is gone
  ispInspector& st = isp();
  EXPECT_TRUE(st.multiSelection);
  EXPECT_EQ(st.shown.kind, 0);
  ASSERT_EQ(st.selection.tokens.size(), 500u);
  EXPECT_EQ(tokenCompare(st.selection.tokens[1], items[0]), 0);
  EXPECT_EQ(st.selection.count, 500u);
  EXPECT_TRUE(st.metadataWritable);  // the list's XMP-editable count with option 433
  // Turned off only after metadataWritable was checked; the recount below then runs without the
  // option.
  optSetBool(prfAllowEditIPTC, 0);
  EXPECT_EQ(st.selectionSource, 7u);
  EXPECT_EQ(st.readOnly, 0);
  EXPECT_EQ(probe::ran.back(), "sel");
  // A refresh rebuilds the selection from the kept copy; with the recount
  // one "isp mitsi: " line gives the counts.
  probe::ran.clear();
  ispRefreshShown(false);
  EXPECT_EQ(probe::ran, (std::vector<std::string>{"selection 500", "sel"}));
  {
    logCapture log(2);
    ispRefreshShown(false, nullptr, true);
    EXPECT_EQ(log.count("isp mitsi: "), 1u);
    EXPECT_TRUE(log.has("isp mitsi: 500 items re-evaluated")) << (log.all().empty() ? "" : log.all()[0]);
    // With the option off no token is tested for being online, so online and XMPable are 0, while
    // being capable depends on the file type alone and stays 500.
    EXPECT_TRUE(log.has(", 500 catItems, 0 XMP / 500 XMPcapable / 0 XMPable [0 online]"));
  }
  // Option 433 alone writes nothing while the catalog's volume reads as offline.
  optSetBool(prfAllowEditIPTC, 1);
  ispRefreshShown(false, nullptr, true);
  EXPECT_EQ(st.selection.xmpCapable, 500u);
  // Holds whether the volume reads as online or not: all 500 items are capable, so both counts
  // rise together.
  EXPECT_EQ(st.selection.xmpEditable, st.selection.online);
  EXPECT_EQ(st.metadataWritable, st.selection.xmpEditable != 0);
  optSetBool(prfAllowEditIPTC, 0);
  // An empty list is read-only.
  ispShowSelection(tlvSelection{}, 0);
  EXPECT_EQ(st.readOnly, 255);
}

}  // namespace
