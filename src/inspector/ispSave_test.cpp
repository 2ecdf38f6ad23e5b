/*
 * Drives the save code against two scanned items, a fake control port and recording fakes in place
 * of the file writers. File writes end up as strings in heard::writes, in call order, while
 * catalog values are really stored and read back with tokenText. The Save fixture installs the
 * hooks, sets the options and builds three sections of rows; a test then types into controls,
 * calls saveEditedValues and checks the writes, the stored row values, the messages and the
 * events. The records in heard are static, so SetUp clears them before each test.
 */
#include "inspector/ispSave.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "inspector/ispFakePort_test.h"
#include "inspector/ispFolding.h"
#include "inspector/ispHooks.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispScannedItems_test.h"
#include "inspector/ispTestRows_test.h"
#include "localeGuard.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scannedCatalogs.h"
#include "system/uiServices.h"

namespace {

// Keeps ASCII and turns every other code unit into "?", which is enough for the texts used here.
std::string utf8(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// What the fakes heard, in order.
struct heard {
  static inline std::vector<std::string> writes;     // the write-back's calls
  // With 0 no write fails, because the counter is raised to 1 before the first comparison.
  static inline int failAt = 0;                      // the write (1-based) that fails
  static inline statusCode failWith = -1;
  static inline int n = 0;
  static inline std::function<void()> during;        // runs inside every write
  static inline std::vector<std::pair<uint32_t, int32_t>> messages;  // could-not-save
  static inline std::vector<uint32_t> beeps, asked;
  // The inspector's own announcements (value 0); the catalog's label and
  // value routines announce theirs with value 1.
  static inline std::vector<uint32_t> events;
  // Not reset by clear, nor is failWith, so a test that depends on the answer sets it itself.
  static inline uint16_t answer = uiAnswerYes;
  static inline int refreshes = 0;
  // Also used in the middle of a test to separate two saves. It drops the failure and the during
  // callback, so the second save runs undisturbed.
  static void clear() {
    writes.clear();
    failAt = n = 0;
    during = nullptr;
    messages.clear();
    beeps.clear();
    events.clear();
    asked.clear();
    refreshes = 0;
  }
  // The call is recorded before during runs and before the failure is decided, so a failing write
  // shows up in writes too.
  static statusCode result(std::string call) {
    writes.push_back(std::move(call));
    if (during) during();
    return ++n == failAt ? failWith : stOk;
  }
  // Gives " w1 k1" for write 1 and keep 1, with " a" added when the writer is told to announce.
  static std::string flags(int32_t write, int32_t keep, bool announce) {
    return " w" + std::to_string(write) + " k" + std::to_string(keep) + (announce ? " a" : "");
  }
  // Shows the size of the list, as "x2" for two tokens; this marks the calls made for a selection.
  static std::string tokens(const DA* list) { return "x" + std::to_string(memCountDA(list)); }
};

// The fakes come in pairs, one for a single token and one for a list. Both record the same text
// apart from the "x" count, so a test sees which way the save went.
statusCode xmpItem(const Token&, uint32_t f, const strBlock& t, int32_t w, int32_t k, bool a) {
  return heard::result("xmp " + std::to_string(f) + " " + utf8(strView(t)) + heard::flags(w, k, a));
}
statusCode xmp(const DA* l, uint32_t f, const strBlock& t, int32_t w, int32_t k, bool a) {
  return heard::result("xmp " + heard::tokens(l) + " " + std::to_string(f) + " " + utf8(strView(t)) +
                       heard::flags(w, k, a));
}
statusCode ratingItem(const Token&, int32_t r, int32_t w, int32_t k, bool a) {
  return heard::result("rating " + std::to_string(r) + heard::flags(w, k, a));
}
statusCode rating(const DA* l, int32_t r, int32_t w, int32_t k, bool a) {
  return heard::result("rating " + heard::tokens(l) + " " + std::to_string(r) + heard::flags(w, k, a));
}
statusCode dateItem(const Token&, rwTime d, int32_t w, int32_t k, bool a) {
  return heard::result("date " + std::to_string(d) + heard::flags(w, k, a));
}
statusCode date(const DA* l, rwTime d, int32_t w, int32_t k, bool a) {
  return heard::result("date " + heard::tokens(l) + " " + std::to_string(d) + heard::flags(w, k, a));
}
statusCode notesItem(const Token&, uint32_t f, const strBlock& t, int32_t w, int32_t k, bool a) {
  // Guards the rule that the save skips the annotation writer when no line changed.
  EXPECT_NE(strLength(t), 0u) << "the annotation writer got an empty text";
  return heard::result("notes " + std::to_string(f) + " " + utf8(strView(t)) + heard::flags(w, k, a));
}
statusCode notes(const DA* l, uint32_t f, const strBlock& t, int32_t w, int32_t k, bool a) {
  EXPECT_NE(strLength(t), 0u) << "the annotation writer got an empty text";
  return heard::result("notes " + heard::tokens(l) + " " + std::to_string(f) + " " + utf8(strView(t)) +
                       heard::flags(w, k, a));
}

// Data equals the number of stars, 0 to 5, so choosing index 4 writes a rating of 4.
void fillRatings(std::vector<ispComboEntry>* out) {
  for (int32_t i = 0; i <= 5; ++i) out->push_back({std::u16string(i, u'*'), i, 0});
}
// The save stores the chosen position for a label, and the tests choose 1 for "Red" and 2 for
// "Blue".
void fillLabels(std::vector<ispComboEntry>* out) {
  out->push_back({u"Red", 1, 0});
  out->push_back({u"Blue", 2, 0});
}

class Save : public ::testing::Test {
 protected:
  scannedCatalogs lib;
  uint32_t cat = 0;
  std::vector<Token> items;
  std::unique_ptr<ispFakePort> port;

  // The state is reset before it is filled, and the hooks and options are in place before build,
  // which lays out the rows and their controls.
  void SetUp() override {
    heard::clear();
    // The items come from a real scan, so the token calls and the check for a writable file work
    // on an existing catalog and files.
    std::tie(cat, items) = ispScanTwoItems(lib, "Holiday", 2048);
    ASSERT_NE(cat, 0u);
    ASSERT_EQ(items.size(), 2u);

    ispResetState();
    port = std::make_unique<ispFakePort>();
    ispInspector& s = isp();
    s.shown = items[0];
    s.editing = true;
    s.metadataWritable = true;
    s.windowWidth = 340;
    s.clientWidth = 323;
    ispWriteHooks w{xmpItem, xmp, ratingItem, rating, dateItem, date, notesItem, notes};
    ispSetWriteHooks(&w);
    ispFrameHooks f{};
    f.ratings = fillRatings;
    f.colorLabels = fillLabels;
    ispSetFrameHooks(&f);
    ispShowHooks show{};
    // Counts the refreshes that really run; one recorded during a save appears here only after it.
    show.refresh = [](bool) { ++heard::refreshes; };
    ispSetShowHooks(&show);
    uiServices ui{};
    ui.ask = [](uint32_t id) -> uint16_t {
      heard::asked.push_back(id);
      return heard::answer;
    };
    ui.beep = [](uint32_t kind) { heard::beeps.push_back(kind); };
    setUiServices(&ui);
    uiMessages m{};
    m.couldNotSave = [](uint32_t code, statusCode st, const Token*) { heard::messages.emplace_back(code, st); };
    setUiMessages(&m);
    shellUpcalls sh{};
    sh.postMessage = [](uint32_t event, void*, int64_t value) -> uint16_t {
      // Keeps the save's own announcement apart from those of the catalog routines, so a test can
      // expect exactly one event or none.
      if (value == 0) heard::events.push_back(event);
      return 0;
    };
    setShellUpcalls(&sh);
    optSetBool(prfShowDebugMenu, 0);
    optSetBool(prfPlaySound, 0);
    // Off here means write = 1 in the save run, hence the "w1" in the expected strings; the next
    // option gives the "k1".
    optSetBool(prfSaveIPTCinFiles, 0);
    optSetBool(prfPreserveModificationDate, 1);
    optSetBool(prfAlwaysRenameLinkedFiles, 0);
    // On, so a save with several items asks unless there are no edits.
    optSetBool(prfConfirmMultiItemEdits, 1);
    build();
  }
  // Takes the global hooks out again, so that later tests do not call into these fakes.
  void TearDown() override {
    port.reset();
    ispSetWriteHooks(nullptr);
    ispSetFrameHooks(nullptr);
    ispSetShowHooks(nullptr);
    setUiServices(nullptr);
    setUiMessages(nullptr);
    setShellUpcalls(nullptr);
  }

  // Reads the value from the catalog through the token engine, so it proves the write itself and
  // not just the row's stored text.
  static std::string tokenText(const Token& t, uint32_t field) {
    strBlock s = tokenGetText(t, field);
    std::string out = utf8(strView(s));
    memFreeDA(&s);
    return out;
  }

  // The rows as the builders would make them, laid out with their controls.
  void build(bool withCatalogSection = false) {
    // Releases the controls of the previous rows before the sections are replaced, so build can be
    // called again within a test.
    ispReleaseRows(true);
    ispInspector& s = isp();
    ispSection info = ispMakeSection(ispSecInformation, {});
    ispAddEditRow(&info.rows, ispKindEdit, 8375, ispText(u"a.jpg"), ispFieldName, 0, false, 0, false);
    ispAddEditRow(&info.rows, ispKindMultiEdit, 6, ispText(u""), ispFieldComment, 0, false, 0, false);
    ispAddEditRow(&info.rows, ispKindList, 8381, ispText(u""), ispFieldColorLabel, 0, false, 0, false);
    ispSection iptc = ispMakeSection(ispSecIptc, {});
    ispAddEditRow(&iptc.rows, ispKindList, 8919, ispText(u""), ispFieldRating, 0, false, 0, false);
    ispAddEditRow(&iptc.rows, ispKindEdit, 8366, ispText(u"Sea"), 2000, 0, false, 0, false);
    ispAddEditRow(&iptc.rows, ispKindEdit, 8370, ispText(u"Head"), 2003, 0, false, 0, false);
    ispAddEditRow(&iptc.rows, ispKindEdit, 8392, ispText(u"Town"), 2009, 0, false, 0, false);
    ispAddEditRow(&iptc.rows, ispKindEdit, 8396, ispText(u"Land"), 2011, 0, false, 0, false);
    ispAddEditRow(&iptc.rows, ispKindDate, 8388, ispText(u""), 2117, 0, false, 0, false);
    ispAddKindRow(&iptc.rows, ispKindPlainText, 9148, ispText(u"Creator Contact Info"), 0, ispCreatorContactGroup, 1);
    ispAddEditRow(&iptc.rows, ispKindEdit, 8378, ispText(u""), 2005, 0, false, 0, false);
    ispSection notes = ispMakeSection(ispSecAnnotations, {});
    // An annotation row stores its whole line. The part before "=" serves as its name and the rest
    // as its value.
    ispAddEditRow(&notes.rows, ispKindEdit, 63000, ispText(u"Mood=calm"), 63000, 0, false, 0, false);
    ispAddEditRow(&notes.rows, ispKindEdit, 63001, ispText(u"Place=Attic"), 63001, 0, false, 0, false);
    s.sections = {info, iptc, notes};
    // Appended after the annotations, which makes the tags row the last one written. Two tests
    // need a catalog write that follows a file write.
    if (withCatalogSection) {
      ispSection more = ispMakeSection(ispSecCatalog, {});
      ispAddEditRow(&more.rows, ispKindEdit, 8703, ispText(u""), ispFieldTags, 0, false, 0, false);
      s.sections.push_back(more);
    }
    ispLayout();
  }
  ispRow& row(uint32_t field) {
    ispRow* r = nullptr;
    EXPECT_EQ(ispFindField(field, &r), stOk) << field;
    // Stands in for a row that was not found, so that the test reports the failed expectation and
    // does not go through a null pointer.
    static ispRow none;
    return r ? *r : none;
  }
  // Changes the control and not the row's stored text; the difference between the two is what
  // counts as an edit.
  void type(uint32_t field, std::u16string text) { port->type(row(field).valueWindow, std::move(text)); }
  void choose(uint32_t field, int32_t index) { port->chosen[row(field).valueWindow] = index; }
  void pickDate(uint32_t field, rwTime t) { ispSetRowDate(row(field), t); }
};

// Edits file and catalog values together and checks the order of the file writes. The comment and
// the label go to the catalog, so they are missing from heard::writes and are checked through the
// token or the row.
TEST_F(Save, OneItemInSectionAndRowOrder) {
  optSetBool(prfShowDebugMenu, 1);
  optSetBool(prfPlaySound, 1);
  type(ispFieldComment, u"Nice day");
  choose(ispFieldColorLabel, 2);  // "Blue"
  choose(ispFieldRating, 4);
  type(2000, u"Sea and sky");
  pickDate(2117, 33746400);
  type(2005, u"Ann");
  type(63000, u"happy");
  type(63001, u"");  // cleared
  // Starts at a value the save does not produce, so the 0 expected below shows that it was set.
  uint8_t renamed = 9;
  bool headingEditingOnly = true;
  // Runs in every write and keeps the last state seen, which is that of the annotation write. By
  // then the author in field 2005 has been written.
  heard::during = [&] { headingEditingOnly = row(ispCreatorContactGroup).editingOnly != 0; };
  ASSERT_EQ(saveEditedValues(&renamed, true), stOk);
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"rating 4 w1 k1", "xmp 2000 Sea and sky w1 k1",
                                                      "date 33746400 w1 k1", "xmp 2005 Ann w1 k1",
                                                      "notes 2137 Mood=happy\nPlace= w1 k1 a"}));
  EXPECT_FALSE(headingEditingOnly);  // cleared once the author was written
  EXPECT_TRUE(row(ispCreatorContactGroup).editingOnly);  // the item holds no creator values
  EXPECT_EQ(renamed, 0);
  EXPECT_EQ(tokenText(items[0], 2), "Nice day");
  EXPECT_EQ(row(ispFieldColorLabel).number, 2);
  EXPECT_EQ(row(ispFieldRating).number, 4);
  EXPECT_EQ(row(2117).number, 33746400);
  EXPECT_EQ(row(63000).valueText, u"Mood=happy");
  EXPECT_EQ(row(63001).valueText, u"Place=");
  // Several values changed, yet the save posts one event for the shown item.
  EXPECT_EQ(heard::events, (std::vector<uint32_t>{appEventObjectChanged}));
  EXPECT_EQ(heard::beeps, (std::vector<uint32_t>{0}));
  EXPECT_TRUE(heard::messages.empty());
  // Nothing typed since: the second save writes nothing.
  heard::clear();
  // The controls still hold the typed texts; only the updated stored values make this false.
  EXPECT_FALSE(ispHasEdits());
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_TRUE(heard::writes.empty());
  EXPECT_TRUE(heard::events.empty());
}

// Each pass closes one gate alone: first editing is off with readOnly 0, then editing is on with
// readOnly 1.
TEST_F(Save, NothingWhileEditingIsOffOrReadOnly) {
  type(2000, u"Sea and sky");
  type(ispFieldComment, u"x");
  // The typed texts stay in the controls through both passes, so it is the gate and not a lack of
  // edits that stops the save.
  for (int c = 0; c < 2; ++c) {
    isp().editing = c != 0;
    isp().readOnly = c == 0 ? 0 : 1;
    EXPECT_FALSE(ispHasEdits());
    EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
    EXPECT_TRUE(heard::writes.empty());
    EXPECT_EQ(tokenText(items[0], 2), "");
  }
}

// Covers the three outcomes for a name row: refused when empty, written without a rename report,
// and written with one.
TEST_F(Save, Names) {
  // A cleared name is not written.
  type(ispFieldName, u"");
  EXPECT_FALSE(ispHasEdits());
  uint8_t renamed = 9;
  ASSERT_EQ(saveEditedValues(&renamed, true), stOk);
  EXPECT_EQ(renamed, 0);
  EXPECT_EQ(tokenText(items[0], 1), "a.jpg");
  // With option 449 the name row writes field 5 and reports no rename.
  optSetBool(prfAlwaysRenameLinkedFiles, 1);
  type(ispFieldName, u"c.jpg");
  ASSERT_EQ(saveEditedValues(&renamed, true), stOk);
  // The shown token is an item here too; the flag stays 0 because the row's database field is not
  // 1.
  EXPECT_EQ(renamed, 0);
  EXPECT_EQ(tokenText(items[0], 1), "c.jpg");
  // Without it a rename of an item is reported.
  optSetBool(prfAlwaysRenameLinkedFiles, 0);
  type(ispFieldName, u"d.jpg");
  ASSERT_EQ(saveEditedValues(&renamed, true), stOk);
  EXPECT_EQ(renamed, 1);
  EXPECT_EQ(tokenText(items[0], 1), "d.jpg");
  EXPECT_EQ(row(ispFieldName).valueText, u"d.jpg");
}

// Builds rows as a selection with differing ratings would have them. The rating's stored number is
// -2, which adds the matching entry to the list.
TEST_F(Save, VariousEntriesAndEmptyDatesWriteNothing) {
  isp().multiSelection = true;
  isp().selection.tokens = items;
  isp().shown = Token{};
  ispReleaseRows(true);
  ispSection iptc = ispMakeSection(ispSecIptc, {});
  ispAddEditRow(&iptc.rows, ispKindList, 8919, ispText(u""), ispFieldRating, -2, false, 0, false);
  ispAddEditRow(&iptc.rows, ispKindDate, 8388, ispText(u""), 2117, 0, false, 0, false);
  isp().sections = {iptc};
  ispLayout();
  const ispControl* list = isp().controls.find(row(ispFieldRating).valueWindow);
  ASSERT_EQ(list->entries.back().data, -2);
  // The last entry is selected from the start, so an untouched control gives -2 and the save
  // leaves the ratings alone.
  EXPECT_EQ(list->selected, static_cast<int32_t>(list->entries.size() - 1));
  EXPECT_FALSE(ispHasEdits());  // the various entry, a date picker without a date against 0
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_TRUE(heard::writes.empty());
  // The question depends on there being edits, so the user is not asked although two items are
  // selected.
  EXPECT_TRUE(heard::asked.empty());
}

// Four captions are edited and the third write fails. The first two keep their new values, the
// third keeps its old stored text, and the fourth is not reached.
TEST_F(Save, AFailingFileWriteStopsTheWalk) {
  type(2000, u"1");
  type(2003, u"2");
  type(2009, u"3");
  type(2011, u"4");
  heard::failAt = 3;
  heard::failWith = 22101;
  EXPECT_EQ(saveEditedValues(nullptr, true), 22101);
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"xmp 2000 1 w1 k1", "xmp 2003 2 w1 k1", "xmp 2009 3 w1 k1"}));
  EXPECT_EQ(heard::messages, (std::vector<std::pair<uint32_t, int32_t>>{{22056, 22101}}));
  EXPECT_TRUE(heard::events.empty());
  EXPECT_EQ(row(2009).valueText, u"Town");  // the failing row keeps its old value and its text
  EXPECT_EQ(port->text(row(2009).valueWindow), u"3");
  heard::clear();
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  // The first two rows now match their stored texts, so the second save starts at the row that
  // failed.
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"xmp 2009 3 w1 k1", "xmp 2011 4 w1 k1"}));
}

// The comment is written first, then the file caption, then the tags. The change of access in
// between makes only the tags fail.
TEST_F(Save, AFailingCatalogWriteStopsTheWalk) {
  build(true);
  type(ispFieldComment, u"first");
  type(2000, u"second");
  type(ispFieldTags, u"third");
  // The catalog becomes read-only while the caption is written.
  CatHeader* h = dbGetCatPtr(cat);
  ASSERT_NE(h, nullptr);
  // The file write itself still succeeds, because the fake does not look at the catalog; the next
  // catalog write meets the read-only state.
  heard::during = [h] { dbHdrStore(h->fileAccess, static_cast<uint16_t>(catAccessReadOnly)); };
  EXPECT_EQ(saveEditedValues(nullptr, true), 22102);
  EXPECT_EQ(heard::messages, (std::vector<std::pair<uint32_t, int32_t>>{{22056, 22102}}));
  EXPECT_EQ(row(ispFieldTags).valueText, u"");
  EXPECT_EQ(port->text(row(ispFieldTags).valueWindow), u"third");
  EXPECT_EQ(tokenText(items[0], 2), "first");
  heard::clear();
  // Must be undone before the second save, which has to write the tags into the same catalog.
  dbHdrStore(h->fileAccess, static_cast<uint16_t>(catAccessWritable));
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_TRUE(heard::writes.empty());  // the caption was written before
  EXPECT_EQ(tokenText(items[0], 142), "third");
}

// The check comes before the walk, so a read-only file stops the save with no write at all.
TEST_F(Save, TheShownFileMustBeWritable) {
  strBlock p{};
  Token t = items[0];
  statusCode st = stOk;
  // Finds the item's file with the same call as the save, so the mode is changed on the very file
  // it checks.
  p = drveGtlfp(&t, false, false, 0, &st, nullptr, false, false);
  ASSERT_EQ(st, stOk);
  const std::string file = strToFileName(p);
  memFreeDA(&p);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  type(2000, u"Sea and sky");
  EXPECT_EQ(saveEditedValues(nullptr, true), 22102);  // also as root
  EXPECT_EQ(heard::messages, (std::vector<std::pair<uint32_t, int32_t>>{{22056, 22102}}));
  EXPECT_TRUE(heard::writes.empty());
  // A catalog value alone needs no writable file.
  heard::clear();
  // Typing the original text back removes the file edit. With only the comment left, fileEdited is
  // off and the read-only file does not matter.
  type(2000, u"Sea");
  type(ispFieldComment, u"fine");
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_EQ(tokenText(items[0], 2), "fine");
  ::chmod(file.c_str(), 0644);
}

TEST_F(Save, SeveralItemsAskFirst) {
  isp().multiSelection = true;
  isp().selection.tokens = items;
  isp().shown = Token{};
  struct {
    uint16_t answer;
    statusCode result;
    // No and Cancel both write nothing and differ in the status alone. Yes comes last because it
    // stores the new text, after which typing the same text would be no edit.
    size_t writes;
  } cases[] = {{uiAnswerNo, 22036, 0}, {uiAnswerCancel, 0, 0}, {uiAnswerYes, 0, 1}};
  for (const auto& c : cases) {
    heard::clear();
    heard::answer = c.answer;
    type(2000, u"Sea and sky");
    EXPECT_EQ(saveEditedValues(nullptr, true), c.result) << c.answer;
    EXPECT_EQ(heard::asked, (std::vector<uint32_t>{uiAskMultiItemEdits}));
    ASSERT_EQ(heard::writes.size(), c.writes);
    if (c.answer == uiAnswerNo) {
      EXPECT_EQ(port->text(row(2000).valueWindow), u"Sea and sky");  // the edits stay
      EXPECT_EQ(row(2000).valueText, u"Sea");
    }
  }
  // One call covers both items; a call per item would have no "x2".
  EXPECT_EQ(heard::writes[0], "xmp x2 2000 Sea and sky w1 k1");
  // The headless question answers No.
  setUiServices(nullptr);
  type(2000, u"again");
  // The new text makes a fresh edit, without which the question would not be asked and the result
  // would be 0.
  EXPECT_EQ(saveEditedValues(nullptr, true), 22036);
}

// A comparison that read "02" and "2" as the same number would miss these edits, so both a file
// value and a catalog value are tried.
TEST_F(Save, DigitsAreComparedExactly) {
  for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    localeGuard g(locale);
    // Rebuilt for each locale, since the save of the first pass has changed the stored texts.
    build();
    heard::clear();
    ispRow& caption = row(2000);
    // Sets the stored text directly, as if the row had been built with "Track 02"; the control
    // gets the new text below.
    caption.valueText = u"Track 02";
    row(ispFieldComment).valueText = u"File 01";
    type(2000, u"Track 2");
    type(ispFieldComment, u"File 1");
    EXPECT_TRUE(ispHasEdits()) << locale;
    EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
    EXPECT_EQ(heard::writes, (std::vector<std::string>{"xmp 2000 Track 2 w1 k1"})) << locale;
    EXPECT_EQ(tokenText(items[0], 2), "File 1") << locale;
  }
}

// Checks which lines are sent and how names and values are cleaned before they are joined.
TEST_F(Save, AnnotationLines) {
  type(63000, u"Calm");  // the letter case alone
  EXPECT_TRUE(ispHasEdits());
  EXPECT_TRUE(isp().annotationsEdited);
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  // The unchanged "Place=Attic" is left out: only lines that differ from their stored text are
  // sent.
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"notes 2137 Mood=Calm w1 k1 a"}));
  // A line break in a value or in a name stays on one line.
  heard::clear();
  type(63000, u"happy\r\nday");
  // The label is edited as well as the value. Removing the "=" and turning CR LF into one blank
  // gives "Place now", and the untouched value "Attic" follows it.
  port->type(row(63001).labelWindow, u"Pla=ce\r\nnow");
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"notes 2137 Mood=happy day\nPlace now=Attic w1 k1 a"}));
  // Without the comparison the unchanged lines are included too, so this gives the full text right
  // after a save.
  EXPECT_EQ(ispAnnotationText(isp().sections[2], false, false), u"Mood=happy day\nPlace now=Attic");
  ispRow* found = ispFindRowByLabel(isp().sections[2], u"MOOD");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->fieldId, 63000u);
}

// The annotation write asks for a refresh and a release while the tags row behind it is still
// unsaved. Run at once, they could take away the control that holds "later".
TEST_F(Save, RefreshesWhileSavingRunAfterIt) {
  build(true);
  isp().multiSelection = true;
  isp().selection.tokens = items;
  isp().shown = Token{};
  heard::answer = uiAnswerYes;
  type(63000, u"happy");
  type(ispFieldTags, u"later");
  // The multi-item annotation writer refreshes the inspector.
  heard::during = [] {
    // Asks with save on, yet the recorded refresh runs without saving.
    ispRefresh(true);
    ispReleaseRows(false);
  };
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"notes x2 2137 Mood=happy w1 k1 a"}));
  EXPECT_EQ(tokenText(items[0], 142), "later");
  // The tags went to each selected token in turn, so both items are checked.
  EXPECT_EQ(tokenText(items[1], 142), "later");
  // Asked for during the save and run once after it.
  EXPECT_EQ(heard::refreshes, 1);
  EXPECT_EQ(row(ispFieldTags).valueWindow, 0u);  // the release ran afterwards
  EXPECT_EQ(row(ispFieldTags).valueText, u"later");
}

// A label raises the count of written rows but does not mark the run as changed, so no event
// follows while the beep is still possible.
TEST_F(Save, ALabelChangeAloneAnnouncesNothing) {
  choose(ispFieldColorLabel, 1);
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_TRUE(heard::events.empty());
  EXPECT_TRUE(heard::beeps.empty());  // options 89 and 11 are off
  EXPECT_EQ(row(ispFieldColorLabel).number, 1);
  optSetBool(prfShowDebugMenu, 1);
  choose(ispFieldColorLabel, 2);
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_TRUE(heard::beeps.empty());  // option 11 off
  optSetBool(prfPlaySound, 1);
  choose(ispFieldColorLabel, 0);
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  // The beep needs both options on; the two saves before had none or one of them.
  EXPECT_EQ(heard::beeps, (std::vector<uint32_t>{0}));
  EXPECT_TRUE(heard::events.empty());
}

}  // namespace
