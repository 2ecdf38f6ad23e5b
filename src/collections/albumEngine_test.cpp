/*
 * Runs the album writer and readers against real files in a fresh directory, with three small
 * catalogs held in memory. A list of tokens goes through albumWrite into XML text and comes back
 * through albumReadItems, albumReadName and albumReadLabel, while a separate script reads the same
 * files as a check on both directions. Other tests write the text by hand, cut it short or make
 * the write fail, then compare what is read or left on disk. The catalogs must be loaded before a
 * list is written or read, because entries are resolved against them. Small owning structs free
 * the engine's blocks, also when an ASSERT leaves a test early.
 */
#include "collections/albumEngine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/stringMarkup.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "golden.h"
#include "logCapture.h"
#include "testEnv.h"

namespace {

constexpr uint32_t kDate = 30000000;  // rwTime minutes
// The fixture gives the first two to its catalogs and kUuidGone to none, so an entry with
// kUuidGone stands for an absent catalog. kUuidB has letters in upper case, which lets the table
// below try the same UUID in lower case.
const char* const kUuidA = "{11111111-2222-3333-4444-555555555555}";
const char* const kUuidB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
const char* const kUuidGone = "{99999999-0000-0000-0000-000000000000}";

// The one date fills both of the last two fields, so a test that moves it moves the pair together.
itemInfo item(uint32_t id, uint32_t parent, uint32_t created, uint32_t flags = 0) {
  return itemInfo{id, parent, 10, flags, 0, 0, created, created};
}

// Owns the engine string for a file name. Used as a temporary in a call, path(f) lives until the
// full expression ends, so the block stays valid for the whole call and is freed right after it.
struct path {
  strBlock b;
  explicit path(const std::string& bytes) : b(strFromFileName(bytes)) {}
  ~path() { memFreeDA(&b); }
  operator const strBlock&() const { return b; }
};

// Copies the text out before freeing the block, since strView only looks into it. The caller gives
// up the block: it must not be used or freed again afterwards.
std::u16string take(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// Two lower-case digits per byte: "b.jpg" gives "622e6a7067". The loop variable is unsigned
// because a plain char may be negative for bytes from 0x80 up, and the shift would then index
// outside the digit table.
std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

// Token list that starts zeroed, without a buffer, and is freed at the end of the scope. at() does
// not check its index, so tests assert the count before they call it.
struct list {
  DA a{};
  ~list() { memFreeDA(&a); }
  uint64_t count() const { return memCountDA(&a); }
  Token at(uint64_t i) const { return *static_cast<const Token*>(memAtDA(&a, i)); }
};

// Kept entries own strings of their own (name and folder), so the list is released through
// albumFreeKept and not with a plain memFreeDA.
struct keptList {
  DA a{};
  ~keptList() { albumFreeKept(&a); }
};

// Catalogs in memory: A and B with UUIDs, R read-only without one.
class AlbumFiles : public ::testing::Test {
 protected:
  // Item ids run from 1 to 5 across the three catalogs without repeating, so a test can tell from
  // id3 alone which item came back.
  void SetUp() override {
    dir_ = testenv::freshDir("albums");
    catA_ = dbTestAdd(dbTestHeader(), {{ceUuid, kUuidA}});
    catB_ = dbTestAdd(dbTestHeader(), {{ceUuid, kUuidB}});
    CatHeader ro = dbTestHeader();
    ro.fileAccess = catAccessReadOnly;
    catR_ = dbTestAdd(ro);
    // Item 2 lies in folder 1, while item 3 has parent 0 and is top-level. The backslash in the
    // folder's name makes the golden file cover its change to a slash in iPFolder.
    dbTestLoadItems(catA_, {item(1, 0, kDate, itemFlagFolder), item(2, 1, kDate + 5), item(3, 0, kDate + 7)},
                    {{1, ieName, "Trips\\2024"}, {2, ieName, "beach.jpg"}, {3, ieName, "top.png"}});
    dbTestLoadItems(catB_, {item(4, 0, kDate)}, {{4, ieName, "b.jpg"}});
    dbTestLoadItems(catR_, {item(5, 0, kDate)}, {{5, ieName, "r.jpg"}});
  }

  std::string file(const char* name) const { return dir_ + "/" + name; }
  std::string write(const char* name, const std::string& bytes) const { return testenv::writeFile(file(name), bytes); }

  // Wraps the name in an engine string for the length of the call and hands back the writer's
  // status unchanged, so that tests can also expect failures. Without a kept list only the tokens
  // are written.
  statusCode writeAlbum(const std::string& f, DA* items, const std::u16string& name, int16_t label,
                        const DA* kept = nullptr) {
    strBlock n = strFromView(name);
    statusCode st = albumWrite(items, path(f), n, label, kept);
    memFreeDA(&n);
    return st;
  }

  // Every file the tests write is checked for well-formedness with xmllint
  // (when present) and read by the second reader, whose lines it gives.
  static std::string secondReading(const std::string& f) {
    // The xmllint check is skipped where the tool is missing, but the second reader must run. Both
    // use EXPECT because ASSERT needs a function returning void; on failure the whole file is
    // printed.
    if (testenv::haveTool("xmllint")) {
      EXPECT_EQ(testenv::run({"xmllint", "--noout", f}), 0) << testenv::readFile(f);
    }
    std::string out;
    EXPECT_EQ(testenv::run({ORV_PYTHON, ORV_ALBUM_READER, f}, &out), 0) << testenv::readFile(f);
    return out;
  }

  dbTestStorage storage_;
  std::string dir_;
  uint32_t catA_ = 0, catB_ = 0, catR_ = 0;
};

std::string golden(const char* name) { return testenv::readFile(std::string(ORV_TEST_SOURCE_DIR) + "/" + name); }

// ---- the writer ----------------------------------------------------------------------------

TEST_F(AlbumFiles, GoldenFiles) {
  // A zeroed list that was never given a buffer is valid input and writes an album without
  // entries.
  list empty;
  ASSERT_EQ(writeAlbum(file("empty.album"), &empty.a, u"Empty", 0), stOk);
  EXPECT_EQ(testenv::readFile(file("empty.album")), golden("albumEngine_empty.golden"));
  secondReading(file("empty.album"));

  // Three entries, one in a read-only catalog without a UUID: numItems 3,
  // two entries written, savedItems 2; the label -1 widened with its sign.
  list three;
  ASSERT_EQ(albumAddItem(&three.a, catA_, 2), stOk);
  ASSERT_EQ(albumAddItem(&three.a, catR_, 5), stOk);
  // Item id 0 adds the catalog itself, so this entry has no item name, date or folder to save.
  ASSERT_EQ(albumAddItem(&three.a, catB_, 0), stOk);
  ASSERT_EQ(writeAlbum(file("three.album"), &three.a, u"Holiday", -1), stOk);
  EXPECT_EQ(testenv::readFile(file("three.album")), golden("albumEngine_three.golden"));
  secondReading(file("three.album"));

  // A top-level item gets "/" as its folder.
  list top;
  albumAddItem(&top.a, catA_, 3);
  // The text searched for spans three lines, so it checks the order of the elements as well as
  // their values; the date is kDate + 7.
  ASSERT_EQ(writeAlbum(file("top.album"), &top.a, u"Top", 3), stOk);
  EXPECT_NE(testenv::readFile(file("top.album")).find("<iName>top.png</iName>\n<iCrRWDate>30000007</iCrRWDate>\n"
                                                      "<iPFolder>/</iPFolder>\n"),
            std::string::npos);
}

// The label is a signed 16-bit number, but the file holds it as an unsigned 64-bit one: -1 becomes
// 2^64 - 1, written 18446744073709551615, and must come back as -1. Each round overwrites the same
// file.
TEST_F(AlbumFiles, LabelsAreWidenedWithTheirSignAndReadBack) {
  list items;
  albumAddItem(&items.a, catA_, 2);
  for (int label = -1; label <= 15; ++label) {
    SCOPED_TRACE(label);
    const std::string f = file("label.album");
    ASSERT_EQ(writeAlbum(f, &items.a, u"L", static_cast<int16_t>(label)), stOk);
    const std::string widened = label < 0 ? "18446744073709551615" : std::to_string(label);
    EXPECT_NE(testenv::readFile(f).find("\n<albumLabel>" + widened + "</albumLabel>\n"), std::string::npos);
    EXPECT_EQ(albumReadLabel(path(f), false), label);
    // 99 lies outside the labels tried here, so an output that was never set would show.
    int16_t l = 99;
    int64_t count = 0;
    EXPECT_EQ(take(albumReadName(path(f), &count, &l)), u"L");
    EXPECT_EQ(l, label);
    EXPECT_EQ(count, 1);
  }
}

// Names with markup characters, quotes, tabs, a backslash before "&" and
// non-ASCII come back whole, through our reader and the second one, in
// files that are XML.
TEST_F(AlbumFiles, TextsSurviveAWriteAndBothReaders) {
  // Several of these would end an element early or start a new entry if the writer left them
  // unescaped. The one with "\\&amp;" also shows that text which already looks escaped is not
  // unescaped once too often.
  const std::vector<std::u16string> names = {
      u"A & B", u"<b>bold</b>", u"x</albumName><albumName>y", u"</item><item><uuid>{11111111-2222-3333-4444-555555555555}",
      u"</VeskoraAlbum>tail", u"say \"hi\" 'there'", u"tab\there", u"a\\&b \\&amp;", u"Grüße Ελλάδα 日本 €"};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(testenv::goldenLine(name));
    // Loading catalog A again puts the same text into the item's name and its folder's name, so
    // one round covers albumName, iName and iPFolder.
    dbTestLoadItems(catA_, {item(1, 0, kDate, itemFlagFolder), item(2, 1, kDate + 5)},
                    {{1, ieName, strViewToUtf8(name)}, {2, ieName, strViewToUtf8(name)}});
    list items;
    albumAddItem(&items.a, catA_, 2);
    albumAddItem(&items.a, catB_, 4);
    const std::string f = file("names.album");
    ASSERT_EQ(writeAlbum(f, &items.a, name, 1), stOk);
    const std::string text = testenv::readFile(f);
    EXPECT_EQ(text.find("<albumName>\n"), std::string::npos);  // no line feed before a text beginning with "<"

    int64_t count = 0;
    EXPECT_EQ(take(albumReadName(path(f), &count)), name);
    EXPECT_EQ(count, 2);
    list back;
    // Starts at a value that is no valid result, which proves that the reader sets the report to 0
    // itself.
    uint16_t report = 99;
    ASSERT_EQ(albumReadItems(path(f), &back.a, &report), stOk);
    EXPECT_EQ(report, 0);
    ASSERT_EQ(back.count(), 2u);
    EXPECT_EQ(back.at(0).id3, 2u);
    EXPECT_EQ(back.at(1).id3, 4u);

    const std::string n = hex(strViewToUtf8(name));
    std::string folder = strViewToUtf8(name);
    // The writer turns backslashes in a folder name into slashes, so this field does not come back
    // as it was: "a\\&b" is expected as "a/&b". The same text in albumName and iName keeps its
    // backslash.
    for (char& c : folder)
      if (c == '\\') c = '/';
    // The second reader gives values in hex, so a tab, quote or non-ASCII character in a name
    // cannot disturb the comparison. The string covers every field of both entries in order, which
    // would also reveal an extra entry smuggled in by a name.
    EXPECT_EQ(secondReading(f), "albumName=" + n + "\nnumItems=" + hex("2") + "\nalbumLabel=" + hex("1") +
                                    "\nitem=\nuuid=" + hex(kUuidA) + "\nitemID=" + hex("2") + "\niName=" + n +
                                    "\niCrRWDate=" + hex("30000005") + "\niPFolder=" + hex(folder) +
                                    "\nitem=\nuuid=" + hex(kUuidB) + "\nitemID=" + hex("4") + "\niName=" + hex("b.jpg") +
                                    "\niCrRWDate=" + hex("30000000") + "\niPFolder=" + hex("/") + "\n");
  }
}

// A found-item token names a find and a hit, not a catalog and an item. The writer must ask the
// hook what the hit stands for and save that item's UUID, id and name.
TEST_F(AlbumFiles, FoundItemsAreWrittenAsWhatTheyStandFor) {
  dbFindHooks hooks{};
  // The lambda captures nothing, so it cannot use catB_ and looks the catalog up by UUID instead.
  // Hit 1 of find 7 is the only one it knows; hit 2 answers stNotFound.
  hooks.hitRef = [](uint32_t findId, uint32_t hit, Token* out) -> statusCode {
    if (findId != 7 || hit != 1) return stNotFound;
    *out = tokenItem(dbFindCatByUUID(strFromAnsi(kUuidB, 0, true)), 4);
    return stOk;
  };
  dbSetFindHooks(&hooks);
  list items;
  const Token found{tokenKindFoundItem, 0xFFFFFFFFu, 7, 1, 0};
  const Token gone{tokenKindFoundItem, 0xFFFFFFFFu, 7, 2, 0};
  // The tokens are appended directly because albumAddItem takes a catalog and an item id and so
  // cannot be given a find and a hit.
  memInitDA(&items.a, sizeof(Token), 2, true);
  memAppendDA(&items.a, &found);
  memAppendDA(&items.a, &gone);  // its hit is gone: left out, not taken for catalog 7, item 2
  ASSERT_EQ(writeAlbum(file("found.album"), &items.a, u"F", 0), stOk);
  // The hooks are a local of this test and are taken out again once the write is done.
  dbSetFindHooks(nullptr);
  const std::string text = testenv::readFile(file("found.album"));
  // numItems counts the tokens in the list, here 2, while savedItems counts the entries written,
  // here 1. savedItems follows the last entry when the two differ.
  EXPECT_NE(text.find("<numItems>2</numItems>"), std::string::npos);
  EXPECT_NE(text.find(std::string("<uuid>") + kUuidB + "</uuid>\n<itemID>4</itemID>\n<iName>b.jpg</iName>"),
            std::string::npos);
  EXPECT_NE(text.find("</item>\n<savedItems>1</savedItems>\n</VeskoraAlbum>\n"), std::string::npos);
}

// ---- files as they come: one table ------------------------------------------------------------

TEST_F(AlbumFiles, FilesAsTheyCome) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string a = std::string("<uuid>") + kUuidA + "</uuid>\n";
  const std::string b = std::string("<uuid>") + kUuidB + "</uuid>\n";
  const std::string itemA = "<item>\n" + a + "<itemID>2</itemID>\n<iName>beach.jpg</iName>\n<iCrRWDate>30000005</iCrRWDate>\n</item>\n";
  const std::string itemB = "<item>\n" + b + "<itemID>4</itemID>\n<iName>b.jpg</iName>\n<iCrRWDate>30000000</iCrRWDate>\n</item>\n";
  // One file text with what each reader should give for it: name, count and label from
  // albumReadName, then status, items and report from albumReadItems.
  struct row {
    const char* what;
    std::string text;
    std::u16string name;
    int64_t count;
    int16_t label;
    // stOk does not mean that items were found: a file without the root or without its end tag
    // also gives stOk and an empty list. Of these rows only the empty file gives stFail.
    statusCode read;
    std::vector<uint32_t> items;  // the item ids read
    uint16_t report;
  };
  // A count and label of 77 mean that the outputs were left untouched, as happens without a root
  // or with an empty file. With a root but no numItems the count is -1, and a missing label reads
  // as 0. A numItems of 99999999999 is held at 4294967295. An entry with item id 0 comes back as a
  // catalog token, whose id3 is 0xFFFFFFFF.
  const std::vector<row> rows = {
      {"empty album", decl + "<VeskoraAlbum>\n<albumName>E</albumName>\n<numItems>0</numItems>\n<albumLabel>0</albumLabel>\n</VeskoraAlbum>\n",
       u"E", 0, 0, stOk, {}, 0},
      {"two entries", decl + "<VeskoraAlbum>\n<albumName>T</albumName>\n<numItems>2</numItems>\n<albumLabel>4</albumLabel>\n" + itemA + itemB + "</VeskoraAlbum>\n",
       u"T", 2, 4, stOk, {2, 4}, 0},
      {"older writer: raw & and a LF before a text beginning with <",
       decl + "<VeskoraAlbum>\n<albumName>A & B</albumName>\n<numItems>1</numItems>\n<albumLabel>2</albumLabel>\n" + itemA + "</VeskoraAlbum>\n",
       u"A & B", 1, 2, stOk, {2}, 0},
      {"older writer: name beginning with <",
       decl + "<VeskoraAlbum>\n<albumName>\n<b>x</b></albumName>\n<numItems>1</numItems>\n<albumLabel>2</albumLabel>\n" + itemA + "</VeskoraAlbum>\n",
       u"<b>x</b>", 1, 2, stOk, {2}, 0},
      {"end tag lost: head readable, no items",
       decl + "<VeskoraAlbum>\n<albumName>Cut</albumName>\n<numItems>2</numItems>\n<albumLabel>1</albumLabel>\n" + itemA + itemB,
       u"Cut", 2, 1, stOk, {}, 0},
      {"numItems far beyond the entries", decl + "<VeskoraAlbum>\n<albumName>Big</albumName>\n<numItems>4294967295</numItems>\n<albumLabel>0</albumLabel>\n" + itemA + itemB + "</VeskoraAlbum>\n",
       u"Big", 4294967295, 0, stOk, {2, 4}, 0},
      {"numItems beyond 32 bits reads as 4294967295", decl + "<VeskoraAlbum>\n<albumName>N</albumName>\n<numItems>99999999999</numItems>\n<albumLabel>18446744073709551615</albumLabel>\n</VeskoraAlbum>\n",
       u"N", 4294967295, -1, stOk, {}, 0},
      {"item start tag with an attribute is no item; a uuid one is read",
       decl + "<VeskoraAlbum>\n<albumName>Attr</albumName>\n<numItems>2</numItems>\n<albumLabel>0</albumLabel>\n<item kind=\"x\">\n" + a +
           "<itemID>2</itemID>\n</item>\n<item>\n<uuid kind=\"y\">" + kUuidB + "</uuid>\n<itemID>4</itemID>\n</item>\n</VeskoraAlbum>\n",
       u"Attr", 2, 0, stOk, {4}, 0},
      {"catalog missing, item missing", decl + "<VeskoraAlbum>\n<albumName>M</albumName>\n<numItems>3</numItems>\n<albumLabel>0</albumLabel>\n<item>\n<uuid>" + kUuidGone +
           "</uuid>\n<itemID>2</itemID>\n</item>\n<item>\n" + a + "<itemID>77</itemID>\n</item>\n" + itemB + "</VeskoraAlbum>\n",
       u"M", 3, 0, stOk, {4}, albumReportCatalogMissing | albumReportItemMissing},
      {"catalog entry (item id 0) and a UUID in other case", decl + "<VeskoraAlbum>\n<albumName>C</albumName>\n<numItems>1</numItems>\n<albumLabel>0</albumLabel>\n<item>\n<uuid>{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}</uuid>\n<itemID>0</itemID>\n</item>\n</VeskoraAlbum>\n",
       u"C", 1, 0, stOk, {0xFFFFFFFFu}, 0},
      {"no root", decl + "<Other>\n<albumName>X</albumName>\n</Other>\n", u"", 77, 77, stOk, {}, 0},
      {"head without numItems and label", decl + "<VeskoraAlbum>\n<albumName>H</albumName>\n" + itemA + "</VeskoraAlbum>\n",
       u"H", -1, 0, stOk, {2}, 0},
      {"empty file", "", u"", 77, 77, stFail, {}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string f = write("t.album", r.text);
    // Both outputs start at 77, the value the table uses for "not set by the reader".
    int64_t count = 77;
    int16_t label = 77;
    EXPECT_EQ(take(albumReadName(path(f), &count, &label)), r.name);
    EXPECT_EQ(count, r.count);
    EXPECT_EQ(label, r.label);
    list items;
    uint16_t report = 0;
    EXPECT_EQ(albumReadItems(path(f), &items.a, &report), r.read);
    // This has to stop the row on a mismatch, since the loop below reads the list by the expected
    // indexes.
    ASSERT_EQ(items.count(), r.items.size());
    for (size_t i = 0; i < r.items.size(); ++i) EXPECT_EQ(items.at(i).id3, r.items[i]);
    EXPECT_EQ(report, r.report);
    // The list never has more room than the file has entries (at least 2).
    if (items.a.data) {
      size_t tags = 0;
      // Counts only the plain start tag, as the reader does, so an item tag with an attribute adds
      // nothing. In the row with numItems 4294967295 this finds 2 tags, so the list may have room
      // for 2: the number in the file must not decide how much memory is taken.
      for (size_t at = r.text.find("<item>"); at != std::string::npos; at = r.text.find("<item>", at + 1)) ++tags;
      EXPECT_LE(items.a.capacity, std::max<uint64_t>(2, tags));
    }
  }
}

// Reading into a list without a buffer creates one, with room for two tokens and a mutex, even
// when the album has no entries. Callers can append to it straight away.
TEST_F(AlbumFiles, AnEmptyListReadsBackWithRoomForTwo) {
  list empty;
  ASSERT_EQ(writeAlbum(file("e.album"), &empty.a, u"E", 0), stOk);
  list back;
  ASSERT_EQ(albumReadItems(path(file("e.album")), &back.a), stOk);
  EXPECT_EQ(back.count(), 0u);
  EXPECT_EQ(back.a.capacity, 2u);
  EXPECT_NE(back.a.mutex, 0u);
  // A list that has a buffer is emptied and keeps it.
  albumAddItem(&back.a, catA_, 2);
  // Taken after the append, so it is the buffer in use when the second read starts; the same
  // address afterwards shows that the list was emptied and not allocated anew.
  const uint8_t* buffer = back.a.data;
  ASSERT_EQ(albumReadItems(path(file("e.album")), &back.a), stOk);
  EXPECT_EQ(back.count(), 0u);
  EXPECT_EQ(back.a.data, buffer);
}

// The second text is far shorter than the first with its 20 entries. Writing over the old bytes
// without cutting the file to the new length would leave old entries behind the end tag.
TEST_F(AlbumFiles, RewritingWithFewerItemsLeavesNoTrace) {
  list many;
  for (int i = 0; i < 20; ++i) albumAddItem(&many.a, catA_, 2);
  ASSERT_EQ(writeAlbum(file("r.album"), &many.a, u"R", 0), stOk);
  list one;
  albumAddItem(&one.a, catB_, 4);
  ASSERT_EQ(writeAlbum(file("r.album"), &one.a, u"R", 0), stOk);
  const std::string text = testenv::readFile(file("r.album"));
  EXPECT_EQ(text.find("beach.jpg"), std::string::npos);
  // The closing tag is 15 characters and the line feed one more, so these 16 must be the very end
  // of the file.
  EXPECT_EQ(text.substr(text.size() - 16), "</VeskoraAlbum>\n");
}

// The count is of entries and the list is of catalogs: three entries from A, B and A give n = 3
// but two tokens, each catalog once, in the order of first appearance.
TEST_F(AlbumFiles, CatalogsOfAFile) {
  list items;
  albumAddItem(&items.a, catA_, 2);
  albumAddItem(&items.a, catB_, 4);
  albumAddItem(&items.a, catA_, 3);
  ASSERT_EQ(writeAlbum(file("c.album"), &items.a, u"C", 0), stOk);
  uint64_t n = 0;
  DA cats = albumFileCatalogs(path(file("c.album")), &n);
  EXPECT_EQ(n, 3u);
  ASSERT_EQ(memCountDA(&cats), 2u);
  const Token first = *static_cast<Token*>(memAtDA(&cats, 0));
  EXPECT_EQ(first.kind, tokenKindCatalog);
  EXPECT_EQ(first.id2, catA_);
  EXPECT_EQ(static_cast<Token*>(memAtDA(&cats, 1))->id2, catB_);
  memFreeDA(&cats);
  // n still holds 3 from the call before, so this also shows that a missing file sets it to 0.
  DA none = albumFileCatalogs(path(file("missing.album")), &n);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(n, 0u);
}

// The list takes the same item twice, so a caller who wants no duplicates asks albumFindItem
// first. A null list is allowed there and holds nothing.
TEST_F(AlbumFiles, ListRoutines) {
  list items;
  ASSERT_EQ(albumAddItem(&items.a, catA_, 2), stOk);
  ASSERT_EQ(albumAddItem(&items.a, catA_, 2), stOk);  // no duplicate test
  ASSERT_EQ(albumAddItem(&items.a, catB_, 0), stOk);
  EXPECT_EQ(items.count(), 3u);
  // Adding item id 0 gave a catalog token, with 0xFFFFFFFF in place of an item id. The search
  // below must find it in that form.
  const Token cat = items.at(2);
  EXPECT_EQ(cat.kind, tokenKindCatalog);
  EXPECT_EQ(cat.id3, 0xFFFFFFFFu);
  EXPECT_TRUE(albumFindItem(&items.a, tokenItem(catA_, 2)));
  EXPECT_FALSE(albumFindItem(&items.a, tokenItem(catA_, 3)));
  EXPECT_TRUE(albumFindItem(&items.a, cat));
  EXPECT_FALSE(albumFindItem(nullptr, cat));
}

// ---- finding items again ----------------------------------------------------------------------

TEST_F(AlbumFiles, RenumberedItemsAreFoundByNameAndDateWithinAnHour) {
  // The saved id is tried first, but it counts only if the item there still has the saved name.
  // Otherwise the item is looked for by name and creation date.
  list items;
  albumAddItem(&items.a, catA_, 2);
  const std::string f = file("n.album");
  ASSERT_EQ(writeAlbum(f, &items.a, u"N", 0), stOk);  // beach.jpg, id 2, created kDate + 5
  struct row {
    int offset;
    bool found;
  };
  // Offsets are in minutes. The same date or one exactly 60 minutes away matches, but 30 and 90 do
  // not, so the tolerance is not a range: with a saved date of 30000005, 30000065 is found and
  // 30000035 is not.
  for (const row r : {row{0, true}, row{60, true}, row{-60, true}, row{30, false}, row{-30, false},
                      row{90, false}, row{-90, false}}) {
    SCOPED_TRACE(r.offset);
    // An update renumbered the items: id 2 is another file now, beach.jpg is 9.
    dbTestLoadItems(catA_, {item(2, 0, kDate + 5), item(9, 0, kDate + 5 + r.offset)},
                    {{2, ieName, "other.jpg"}, {9, ieName, "beach.jpg"}});
    list back;
    uint16_t report = 0;
    ASSERT_EQ(albumReadItems(path(f), &back.a, &report), stOk);
    if (r.found) {
      ASSERT_EQ(back.count(), 1u);
      EXPECT_EQ(back.at(0).id3, 9u);
      EXPECT_EQ(report, 0);
    } else {
      EXPECT_EQ(back.count(), 0u);
      EXPECT_EQ(report, albumReportItemMissing);
    }
  }
  // Renamed since the album was written: found neither at its id nor by the look-up.
  dbTestLoadItems(catA_, {item(2, 0, kDate + 5)}, {{2, ieName, "renamed.jpg"}});
  // Item 2 still has its id and its date here, so the changed name alone is enough to make the
  // entry count as missing.
  list back;
  uint16_t report = 0;
  ASSERT_EQ(albumReadItems(path(f), &back.a, &report), stOk);
  EXPECT_EQ(back.count(), 0u);
  EXPECT_EQ(report, albumReportItemMissing);
}

// The catalog holds raw bytes that are not UTF-8, while the album must be valid XML. The saved
// name therefore differs from the stored bytes, and the read must still accept item 2 as the same
// one.
TEST_F(AlbumFiles, ANonUtf8NameIsKeptThroughAWriteAndARead) {
  dbTestLoadItems(catA_, {item(2, 0, kDate)}, {{2, ieName, "caf\xE9 \xFF.jpg"}});
  list items;
  albumAddItem(&items.a, catA_, 2);
  ASSERT_EQ(writeAlbum(file("u.album"), &items.a, u"U", 0), stOk);
  // Each of the two invalid bytes becomes one replacement character, U+FFFD, which is EF BF BD in
  // UTF-8; the space between them stays.
  EXPECT_NE(testenv::readFile(file("u.album")).find("<iName>caf\xEF\xBF\xBD \xEF\xBF\xBD.jpg</iName>"), std::string::npos);
  secondReading(file("u.album"));
  list back;
  uint16_t report = 9;
  ASSERT_EQ(albumReadItems(path(file("u.album")), &back.a, &report), stOk);
  ASSERT_EQ(back.count(), 1u);
  EXPECT_EQ(back.at(0).id3, 2u);
  EXPECT_EQ(report, 0);
}

// An album of a catalog that is not in this catalog folder keeps its entry
// through a read, an added item and a write, every field as it was.
TEST_F(AlbumFiles, EntriesOfAbsentCatalogsAreKept) {
  // Spelled exactly as the writer spells an entry, including the escapes, so the file can be
  // compared as text after the rewrite.
  const std::string foreign = std::string("<item>\n<uuid>") + kUuidGone +
                              "</uuid>\n<itemID>12</itemID>\n<iName>far &amp; away &lt;1&gt;.jpg</iName>\n"
                              "<iCrRWDate>29999999</iCrRWDate>\n<iPFolder>Shared/Trips</iPFolder>\n</item>\n";
  // An entry for a whole catalog has no name, date or folder. It must come back without them and
  // not with empty elements added.
  const std::string foreignCat = std::string("<item>\n<uuid>") + kUuidGone + "</uuid>\n<itemID>0</itemID>\n</item>\n";
  const std::string f = write("k.album", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n"
                                         "<albumName>K</albumName>\n<numItems>3</numItems>\n<albumLabel>0</albumLabel>\n" +
                                             foreign + foreignCat +
                                             "<item>\n<uuid>" + kUuidB +
                                             "</uuid>\n<itemID>4</itemID>\n<iName>b.jpg</iName>\n"
                                             "<iCrRWDate>30000000</iCrRWDate>\n<iPFolder>/</iPFolder>\n</item>\n"
                                             "</VeskoraAlbum>\n");
  list items;
  keptList kept;
  uint16_t report = 0;
  ASSERT_EQ(albumReadItems(path(f), &items.a, &report, &kept.a), stOk);
  // The report names the missing catalog although its entries are kept: keeping them does not hide
  // that they could not be resolved.
  EXPECT_EQ(report, albumReportCatalogMissing);
  ASSERT_EQ(items.count(), 1u);
  ASSERT_EQ(memCountDA(&kept.a), 2u);
  const albumKeptEntry& e = *static_cast<albumKeptEntry*>(memAtDA(&kept.a, 0));
  // Kept fields are held unescaped, so the writer has to escape them again; passing them through
  // as they stand would break the XML.
  EXPECT_EQ(strView(e.name), u"far & away <1>.jpg");
  EXPECT_EQ(e.itemId, 12u);
  EXPECT_EQ(e.created, 29999999u);
  EXPECT_EQ(strView(e.folder), u"Shared/Trips");

  albumAddItem(&items.a, catA_, 2);
  ASSERT_EQ(writeAlbum(f, &items.a, u"K", 0, &kept.a), stOk);
  const std::string text = testenv::readFile(f);
  // Two items in the list and two kept entries make 4. All four are written, so there is no
  // savedItems line.
  EXPECT_NE(text.find("<numItems>4</numItems>"), std::string::npos);
  // Kept entries follow the list's own items, in their old order and directly before the end tag.
  // Their place among the other entries is not preserved: they came first in the file that was
  // read.
  EXPECT_NE(text.find("</item>\n" + foreign + foreignCat + "</VeskoraAlbum>\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("savedItems"), std::string::npos);
  secondReading(f);
  // Without a kept list such entries are dropped, as before.
  list again;
  ASSERT_EQ(albumReadItems(path(f), &again.a, &report), stOk);
  EXPECT_EQ(again.count(), 2u);
}

// ---- the label in place, read-only files, failed writes -------------------------------------------

TEST_F(AlbumFiles, WriteLabelChangesOnlyItsLine) {
  list items;
  albumAddItem(&items.a, catA_, 2);
  const std::string f = file("l.album");
  ASSERT_EQ(writeAlbum(f, &items.a, u"L", 3), stOk);
  std::string expected = testenv::readFile(f);
  ASSERT_EQ(albumWriteLabel(path(f), -1), stOk);
  // 26 is the length of the old element with its one-digit label. The new one is 19 characters
  // longer, so the text behind it has to move, and comparing the whole file shows that nothing of
  // it was lost.
  expected.replace(expected.find("<albumLabel>3</albumLabel>"), 26, "<albumLabel>18446744073709551615</albumLabel>");
  EXPECT_EQ(testenv::readFile(f), expected);
  EXPECT_EQ(albumReadLabel(path(f), false), -1);
  // A file without albumLabel stays as it was; an empty or missing one gives -1.
  const std::string bare = write("bare.album", "<VeskoraAlbum>\n<albumName>B</albumName>\n</VeskoraAlbum>\n");
  // With no label element to replace, the call still answers stOk but adds none, so the label goes
  // on reading as 0. A caller cannot tell from the status that the label was stored.
  EXPECT_EQ(albumWriteLabel(path(bare), 5), stOk);
  EXPECT_EQ(testenv::readFile(bare), "<VeskoraAlbum>\n<albumName>B</albumName>\n</VeskoraAlbum>\n");
  EXPECT_EQ(albumReadLabel(path(bare), true), 0);
  EXPECT_EQ(albumWriteLabel(path(write("none.album", "")), 5), stFail);
  EXPECT_EQ(testenv::readFile(file("none.album")), "");
  EXPECT_EQ(albumWriteLabel(path(file("absent.album")), 5), stFail);
}

TEST_F(AlbumFiles, AReadOnlyAlbumIsLeftAsItIs) {
  list items;
  albumAddItem(&items.a, catA_, 2);
  const std::string f = file("ro.album");
  ASSERT_EQ(writeAlbum(f, &items.a, u"RO", 1), stOk);
  const std::string before = testenv::readFile(f);
  ::chmod(f.c_str(), 0444);  // by the mode bits: the tests may run as root
  // The longer list and the different labels make sure that any write getting through would change
  // the text compared at the end.
  albumAddItem(&items.a, catB_, 4);
  // Refused from the file's mode, before anything is written. Root could open the file despite the
  // mode, so waiting for the open to fail would not be enough.
  EXPECT_EQ(writeAlbum(f, &items.a, u"RO", 2), stAccessDenied);
  EXPECT_EQ(albumWriteLabel(path(f), 7), stAccessDenied);
  EXPECT_EQ(testenv::readFile(f), before);
}

TEST_F(AlbumFiles, AFailedWriteLeavesTheOldFileWhole) {
  list items;
  albumAddItem(&items.a, catA_, 2);
  const std::string f = file("full.album");
  ASSERT_EQ(writeAlbum(f, &items.a, u"Full", 1), stOk);
  const std::string before = testenv::readFile(f);
  // 200 more entries make the new text far larger than the limit set below, so the write must fail
  // partway.
  for (int i = 0; i < 200; ++i) albumAddItem(&items.a, catB_, 4);
  // The disk fills up while the new text is written.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write call fails with an error instead, and the writer has to handle that.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, since an ordinary process could not
  // raise it again to restore the old setting.
  rlimit small{before.size() + 100, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so the status is only stored here and checked after the
  // limit and handler are back; test output going to a file would otherwise be hit as well.
  const statusCode st = writeAlbum(f, &items.a, u"Full", 2);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(st, stOk);
  EXPECT_EQ(testenv::readFile(f), before);
}

// ---- hostile files ---------------------------------------------------------------------------

TEST_F(AlbumFiles, HostileFiles) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>";
  // A 3 MB name.
  const std::string huge(3 << 20, 'n');
  // The UUID and id fit item 4 of catalog B, but the saved name is 3 MB of "n". The entry is
  // therefore reported as a missing item, not matched by its id alone.
  const std::string big = write("big.album", head + huge + "</albumName>\n<numItems>1</numItems>\n<albumLabel>0</albumLabel>\n"
                                                        "<item>\n<uuid>" + kUuidB + "</uuid>\n<itemID>4</itemID>\n<iName>" +
                                                        huge + "</iName>\n</item>\n</VeskoraAlbum>\n");
  list items;
  uint16_t report = 0;
  EXPECT_EQ(albumReadItems(path(big), &items.a, &report), stOk);
  EXPECT_EQ(items.count(), 0u);  // the saved name is not the item's
  EXPECT_EQ(report, albumReportItemMissing);
  int64_t count = 0;
  // The name is read from the first 2048 bytes only. The text before it takes 65 of them, so 1983
  // characters of the name come back.
  EXPECT_EQ(take(albumReadName(path(big), &count)).size(), 2048u - head.size());  // what the head holds
  // The count is still right although numItems stands behind the 3 MB name, well outside those
  // 2048 bytes.
  EXPECT_EQ(count, 1);

  // Invalid UTF-8: read as Windows-1252, with the file layer's log line.
  logCapture log;
  // The byte E9 followed by "<" is not valid UTF-8, although the declaration says UTF-8. In
  // Windows-1252 it is "é", which the name must then hold.
  const std::string ansi = write("ansi.album", head + "Caf\xE9</albumName>\n<numItems>0</numItems>\n<albumLabel>0</albumLabel>\n</VeskoraAlbum>\n");
  EXPECT_EQ(take(albumReadName(path(ansi))), u"Caf\u00E9");
  EXPECT_TRUE(log.has("feRsFile: correcting UTF8 to ANSI based on file content...!"));

  // A small album cut at every length reads without fault and never gives
  // more entries than the cut text holds.
  list two;
  albumAddItem(&two.a, catA_, 2);
  albumAddItem(&two.a, catB_, 4);
  ASSERT_EQ(writeAlbum(file("whole.album"), &two.a, u"W", 3), stOk);
  const std::string whole = testenv::readFile(file("whole.album"));
  // Tries every length from 0 up to one byte short of the whole, which puts the cut inside each
  // tag, number and UUID once.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string cut = write("cut.album", whole.substr(0, n));
    list back;
    uint16_t r = 0;
    // The status is not checked because it differs with the length: an empty text gives stFail,
    // while one without its end tag can give stOk.
    albumReadItems(path(cut), &back.a, &r);
    // Only the last cut, which lacks just the final line feed, still has the complete end tag and
    // gives both items. Every shorter one gives none, even where both entries are whole.
    EXPECT_EQ(back.count(), n + 1 >= whole.size() ? 2u : 0u) << n;  // without its end tag the root gives no items
    int64_t c = 0;
    int16_t l = 0;
    take(albumReadName(path(cut), &c, &l));
    albumFileItemCount(path(cut), true);
    uint64_t tags = 0;
    // Unlike the item reader, this is not held to a fixed number for each cut; it must only never
    // give more than the two catalogs the album names.
    DA cats = albumFileCatalogs(path(cut), &tags);
    EXPECT_LE(memCountDA(&cats), 2u);
    memFreeDA(&cats);
  }
}

}  // namespace
