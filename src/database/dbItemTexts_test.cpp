/*
 * Renders item field texts through dbItemFieldText over small catalogs built in memory, then
 * checks them against a golden file and against spelled-out expectations. The reader hooks are
 * scripted so that an answer names the routine reached and the code it was given, which makes a
 * wrong routing visible in the text itself. SetUp fixes locale and options, installs the hooks and
 * only then builds the catalogs. The tests pick items by fixture name and read them through
 * text(), which also escapes and frees the result.
 */
#include "database/dbItemTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbCatTexts.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "golden.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsDefaults.h"

namespace {

// ---- scripted readers: each text names the routine and what it was asked -------------------

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The text is widened byte by byte, not decoded as UTF-8, so scripted answers have to stay plain
// ASCII.
strBlock made(const std::string& s) { return strFromView(u16(s)); }

// Big-endian type from the first two bytes: 03 E9 gives 1001. A record shorter than the 16 bytes
// mediaRecord builds counts as type 0, which none of the three kind tests below accepts.
uint16_t mediaType(const uint8_t* r, uint32_t n) { return n >= 16 ? uint16_t(r[0] << 8 | r[1]) : 0; }

// Reads the item's media record itself, so the answer depends on the ids passed in. The second
// form is marked in the text, which lets the golden file show which of the two was requested.
strBlock describe(uint32_t catId, uint32_t itemId, bool second) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  if (dbItemMediaInfoRef(catId, itemId, &n, &d) != stOk) return made("n.a.");
  // A movie's description starts with its running time as the readers write it.
  const std::string text = mediaType(d, n) > 2000 ? "1092:15 movie" : "media";
  return made(text + (second ? " (2nd form)" : ""));
}

// Each hook table starts value-initialised, so a hook that is not scripted here stays null.
void installReaders() {
  dbMediaReaderHooks m{};
  // The three kinds split the type numbers without overlap: 1 to 1000 audio, 1001 to 2000 image,
  // 2001 to 3000 video. The fixtures use 1 and 5, 1001 and 1100, and 2001.
  m.miIsAudio = [](const uint8_t* r, uint32_t n) { return mediaType(r, n) >= 1 && mediaType(r, n) <= 1000; };
  m.miIsImage = [](const uint8_t* r, uint32_t n) { return mediaType(r, n) > 1000 && mediaType(r, n) <= 2000; };
  m.miIsVideo = [](const uint8_t* r, uint32_t n) { return mediaType(r, n) > 2000 && mediaType(r, n) <= 3000; };
  m.miImageText = [](const uint8_t*, uint32_t, uint32_t code) { return made("image " + std::to_string(code)); };
  m.miVideoText = [](const uint8_t*, uint32_t, uint32_t code) { return made("video " + std::to_string(code)); };
  // The code is a character value here and is printed as one: 65 would read audio 'A'.
  m.miAudioText = [](const uint8_t*, uint32_t, uint32_t code) {
    return made(std::string("audio '") + char(code) + "'");
  };
  // Reports success together with an unusable number, so the code under test has to judge the
  // value and not just the status.
  m.miAudioValue = [](const uint8_t*, uint32_t, uint32_t, uint32_t* out) -> statusCode {
    *out = 0xFFFF;  // a duration the record cannot hold
    return stOk;
  };
  m.miVideoValue = [](const uint8_t*, uint32_t, uint32_t code) { return code == 320 ? 65535.0 : 0.0; };
  m.miAudioCodecName = [](uint32_t) { return made("AAC"); };
  m.itemDescription = describe;
  dbSetMediaReaderHooks(&m);

  dbImageReaderHooks i{};
  // Answers only for a record that begins with the fixture's marker, so handing over another entry
  // of the item shows up as a missing text. On failure *out stays untouched.
  i.iptcGetField = [](const uint8_t* r, uint32_t n, uint32_t code, strBlock* out, uint32_t, int32_t) -> int16_t {
    if (n < 4 || std::memcmp(r, "ipt1", 4) != 0 || code == 5) return -1;  // field 5 is empty
    *out = made("iptc " + std::to_string(code));
    return 0;
  };
  // The form is echoed as well, because fields may ask the EXIF reader for a form other than the
  // one their own caller passed.
  i.exifFieldText = [](const uint8_t* r, uint32_t n, uint32_t field, strBlock* out, int32_t form) -> int16_t {
    if (n < 4 || std::memcmp(r, "exi1", 4) != 0 || field == 7) return -1;  // field 7 is empty
    *out = made("exif " + std::to_string(field) + " form " + std::to_string(form));
    return 0;
  };
  dbSetImageReaderHooks(&i);

  dbAudioTagHooks a{};
  a.audioTagText = [](const uint8_t*, uint32_t, uint32_t code) { return made("tag " + std::to_string(code)); };
  dbSetAudioTagHooks(&a);

  dbFindHooks f{};
  // Echoes all that is passed on for a found item, so one comparison covers the token, field,
  // length limit and form.
  f.columnValue = [](const Token* t, uint16_t field, uint32_t maxLength, int32_t form) {
    return made("found " + std::to_string(t->id3) + " field " + std::to_string(field) + " max " +
                std::to_string(maxLength) + " form " + std::to_string(form));
  };
  dbSetFindHooks(&f);

  // A request that asked for the medium would get an empty text, and the path would disappear from
  // the rendered fields.
  dbDriveHooks d{};
  // Field texts never ask for a medium.
  d.itemPath = [](const Token* t, bool ask) { return made(ask ? "" : "/media/disk/item" + std::to_string(t->id3)); };
  dbSetDriveHooks(&d);
}

// ---- stored forms ------------------------------------------------------------------------------

std::string be16(uint16_t v) { return {char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return be16(uint16_t(v >> 16)) + be16(uint16_t(v)); }
// Copies the value in the machine's own byte order, unlike be16 and be32. The tagged values are
// built with this one, the media and disc records with the big-endian pair; mixing them up changes
// the numbers.
template <class T>
std::string raw(T v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}
// A media-info record of the media type; the second word is a CD track's number.
std::string mediaRecord(uint16_t type, uint32_t second = 0) { return be16(type) + be16(0) + be32(second) + std::string(8, '\0'); }
// Eight bytes: the year as a 16-bit word in machine order, one byte each for month, day, hour and
// minute, and two zero bytes.
std::string packed(uint16_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi) {
  return raw(y) + std::string{char(mo), char(d), char(h), char(mi), 0, 0};
}
// Joins the encoded values in the order given, with nothing between them.
std::string tags(std::initializer_list<std::pair<uint16_t, std::string>> values) {
  std::string s;
  for (const auto& [tag, data] : values) s += dbTestTagged(tag, data);
  return s;
}

constexpr uint32_t kFolder = itemFlagFolder, kArchive = itemFlagArchive, kInArchive = itemFlagInArchive;

// The name is both the lookup key of ItemTexts::token and the section heading in the golden file,
// so renaming a fixture affects both.
struct fixture {
  std::string name;
  Token token;
};

// Adds three catalogs and returns one token per case. The order of the returned list is the order
// of the golden file's sections.
std::vector<fixture> makeItems() {
  std::vector<fixture> out;
  const uint32_t may2019 = cnvFields2RwTime(2019, 5, 10, 14, 30, 0);

  CatHeader h = dbTestHeader();
  h.catOptions = 1;  // FileCheck digests
  h.parentFolderId = 0;
  const uint32_t photos = dbTestAdd(h, {{ceName, "Photos"}, {24, "Shelf 3"}, {ceSerialNumber, "S-17"},
                                        {ceVolumeName, "DISK"}});
  // The type is copied as four raw bytes, so the literal must supply four, even for a folder. In a
  // folder record that word is the child count dbListItemChildren reads; folder 1 gets 0 here, so
  // these tables suit field texts and not tree walks.
  auto item = [](uint32_t id, uint32_t parent, uint64_t size, uint32_t flags, const char* type, uint32_t created) {
    uint32_t code = 0;
    std::memcpy(&code, type, 4);
    return itemInfo{id, parent, size, flags, code, 0x3F3F3F3F, created, created + 1441};
  };
  // The length is given explicitly because the first byte is zero; without it the string would end
  // up empty.
  const std::string md5("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);
  // Covers a start time of zero, one before zero and one past the hour: 3725 seconds is 01:02:05.
  const std::string chapters = "0\tIntro\n75\tMiddle\n-30\tBefore\n3725\tEnd\n";
  std::string all;  // tagged values 1 to 31
  // Gives item 9 one record with many tags. Some numbers come back in the edge case test: tag 26
  // holds 12 and reads "12 Items", tag 8 holds 1500 and reads "1,500  kbps".
  all = tags({{1, raw(23.976f)}, {2, "EF 50mm"}, {3, raw(uint32_t(5000))}, {4, "value 164"},
              {8, raw(uint32_t(1500))}, {11, "Street 1"}, {12, "Town"}, {13, "Region"}, {14, "12345"},
              {15, "Land"}, {16, "+1 555"}, {17, "a@b.c"}, {18, "https://b.c"}, {20, packed(2018, 7, 4, 9, 15)},
              {21, "alt text"}, {22, "long description"}, {23, raw(uint16_t(120))}, {24, "ZIP "},
              {25, raw(119.88f)}, {26, raw(uint32_t(12))}, {27, raw(uint32_t(2))}, {28, chapters},
              {31, raw(-0.3333f)}});
  // Flags and stored entries are set independently, and some cases depend on a mismatch. Item 11
  // has a comment entry without itemFlagComment, item 13 an empty tag 20 next to an EXIF record,
  // and item 14 audio tags but no media info. Setting a flag to match its entry would remove the
  // case.
  dbTestLoadItems(
      photos,
      {item(1, 0, 300000, kFolder | 7, "\0\0\0\0", may2019),
       item(2, 1, 100000, itemFlagComment | itemFlagMetadata | (2u << 8), "JPEG", may2019),
       item(3, 1, 25000000, itemFlagMetadata, ".NEF", may2019),
       item(4, 1, 80000000, itemFlagTagged | itemFlagMetadata, ".MOV", may2019),
       item(5, 1, 4000000, itemFlagMetadata, ".MP3", may2019),
       item(6, 1, 200000, itemFlagDocText | itemFlagVersion, ".PDF", may2019),
       item(7, 1, 50000, kFolder | kArchive | 4, ".ZIP", may2019),
       item(8, 7, 1200, kInArchive, ".TXT", may2019),
       item(9, 1, 100, itemFlagTagged, "JPEG", may2019),
       item(10, 1, 100, itemFlagOriginalName | itemFlagReadOnly, "JPEG", 0),
       item(11, 1, 100, 0, ".TXT", may2019),
       item(12, 1, 100, 0, ".TXT", may2019),
       item(13, 1, 100, itemFlagTagged, "JPEG", may2019),
       item(14, 1, 100, itemFlagMetadata, "FLAC", may2019)},
      {{2, ieName, "IMG_0001.JPG"}, {2, ieComment, "Sunset at the beach"}, {2, ieMediaInfo, mediaRecord(1001)},
       {2, ieIptc, "ipt1 record"}, {2, ieExif, "exi1 record"}, {2, ieMd5, md5},
       {3, ieName, "DSC_0002.NEF"}, {3, ieMediaInfo, mediaRecord(1100)}, {3, ieExif, "exi1 record"},
       {4, ieName, "clip.mov"}, {4, ieMediaInfo, mediaRecord(2001)},
       {4, ieTagged, tags({{1, raw(29.97f)}, {3, raw(uint32_t(5000))}, {7, "eng\ndeu"}, {8, raw(uint32_t(1500))},
                           {27, raw(uint32_t(2))}, {28, "0\tIntro\r\n75\tMiddle\r\n"}})},
       {5, ieName, "song.mp3"}, {5, ieIsrc, "USRC17607839"}, {5, ieAudioTags, "tag record"},
       {5, ieMediaInfo, mediaRecord(1)},
       {6, ieName, "doc.pdf"}, {6, ieVersion1, "PDF 1.7"}, {6, ieDocText, "The document text, long enough."},
       {7, ieName, "pack.zip"},
       {8, ieName, "a.txt"},
       {9, ieName, "all values"}, {9, ieTagged, all},
       {10, ieName, "Renamed"}, {10, ieOriginalName, "original.jpg"},
       {11, ieName, "no comment flag"}, {11, ieComment, "a comment that is not shown"},
       {12, ieName, "tagged text"}, {12, ieTags, "b\na"},
       {13, ieName, "date from exif"}, {13, ieExif, "exi1 record"}, {13, ieTagged, tags({{20, ""}})},
       {14, ieName, "tags only.flac"}, {14, ieAudioTags, "tag record"}});
  // Entry i - 1 names item i, so a new item in the table needs a name at the same position and a
  // higher loop limit.
  const char* names[] = {"folder",  "jpeg",   "raw",   "movie",         "mp3",          "pdf",         "archive",
                         "in-archive", "tagged 1-31", "renamed", "comment-flag-clear", "tags", "tag20-empty", "audio tags only"};
  for (uint32_t i = 1; i <= 14; ++i) out.push_back({names[i - 1], Token{tokenKindItem, 0, photos, i, 0}});
  // Item id 0 stands for the catalog's top level and has no record in the table.
  out.push_back({"top-level", Token{tokenKindItem, 0, photos, 0, 0}});

  // An audio CD whose disc texts are known (mode 1): its tracks are numbered.
  CatHeader cd = dbTestHeader();
  cd.mediumKind = mkAudioCd;
  cd.fileCount = 3;
  const std::string disc = be32(2537) + be32(0x8A0A2C0B) + std::string(12, '\0') + be32(1);
  const uint32_t cdId = dbTestAdd(cd, {{ceName, "Blue Album"}, {ceDiscRecord, disc}});
  // The media records carry track numbers 1 and 2; the third track has none, so nothing in its
  // entries supplies a number.
  dbTestLoadItems(cdId,
                  {item(1, 0, 1000, 0, "CDDA", may2019), item(2, 0, 1000, 0, "CDDA", may2019),
                   item(3, 0, 1000, 0, "CDDA", may2019)},
                  {{1, ieName, "So What"}, {1, ieMediaInfo, mediaRecord(5, 1)}, {2, ieName, "Freddie"},
                   {2, ieMediaInfo, mediaRecord(5, 2)}, {3, ieName, "Blue in Green"}});
  // The item helper takes a type as four characters, while itemTypeCdTrack is a number, so the
  // code is written into the table after loading. The records lie one after another in the table's
  // data.
  for (uint32_t i = 0; i < 3; ++i) {
    auto* r = reinterpret_cast<itemInfo*>(dbGetCatPtr(cdId)->itemTable.data) + i;
    r->typeCode = itemTypeCdTrack;
  }
  out.push_back({"cd track 1", Token{tokenKindItem, 0, cdId, 1, 0}});
  out.push_back({"cd track 2", Token{tokenKindItem, 0, cdId, 2, 0}});
  out.push_back({"cd track 3 without media info", Token{tokenKindItem, 0, cdId, 3, 0}});

  // An older catalog with Windows-1252 texts.
  CatHeader w = dbTestHeader();
  // Without the header flags the stored bytes are taken as Windows-1252, where E9 is an e with
  // acute accent and 80 is the euro sign.
  w.flags = 0;
  const uint32_t old = dbTestAdd(w, {{ceName, "Alt"}});
  dbTestLoadItems(old, {item(1, 0, 10, itemFlagComment, ".TXT", may2019)},
                  {{1, ieName, "Caf\xE9"}, {1, ieComment, "\x80 5"}});
  out.push_back({"windows-1252", Token{tokenKindItem, 0, old, 1, 0}});
  // The catalog exists but holds no record 99, so each field has to cope with a failed item
  // lookup.
  out.push_back({"missing item", Token{tokenKindItem, 0, photos, 99, 0}});
  return out;
}

// The fields rendered: every id of every row, those of the item record,
// and the catalog's fields an item answers.
std::vector<uint16_t> renderedFields() {
  // The set sorts the ids and drops duplicates, so overlapping or reordered ranges leave the
  // output's order unchanged.
  std::set<uint16_t> ids = {14, 15, 16, 105, 106, 1051, 1052, 1053, 1062, 1063, 116, 118, 1161, 1162,
                            24, 25, 138, 139, 143, 515, 2014, 3009};
  // The inner counter is wider than the 16-bit ids, so a range that ended at 65535 would still
  // finish instead of wrapping to 0.
  for (const dbFieldRange& r : dbItemTextFieldRanges())
    for (uint32_t f = r.first; f <= r.last; ++f) ids.insert(static_cast<uint16_t>(f));
  return {ids.begin(), ids.end()};
}

// A limit of 0 leaves the text uncut. The block is freed only after goldenLine has made its own
// string of it; characters such as tabs come back as escapes like \x09, which the expectations
// spell out.
std::string text(const Token& t, uint32_t field, int32_t form, uint32_t maxLength = 0) {
  strBlock s = dbItemFieldText(t, field, maxLength, form);
  std::string v = testenv::goldenLine(strView(s));
  memFreeDA(&s);
  return v;
}

// Writes each field's plain text once and the other forms or the sorted tags only where they
// differ, so an added line means a real difference. Fields without a plain text are gathered in
// one line, which still records that they were asked.
std::string renderAll(const std::vector<fixture>& fixtures) {
  std::ostringstream out;
  const std::vector<uint16_t> fields = renderedFields();
  for (const fixture& f : fixtures) {
    out << "[" << f.name << "]\n";
    std::string empty;
    for (uint16_t field : fields) {
      // Must be reset for every field, because the end of the loop body switches sorting on and
      // the comparison needs an unsorted base.
      optSetBool(prfSortTags, 0);
      const std::string own = text(f.token, field, -1);
      if (own.empty()) empty += " " + std::to_string(field);
      else out << field << " = " << own << "\n";
      for (int32_t form : {int32_t(4), int32_t(dbFormStored), int32_t(dbFormChapters)}) {
        const std::string t = text(f.token, field, form);
        if (t != own) out << field << " form " << form << " = " << t << "\n";
      }
      optSetBool(prfSortTags, 1);
      const std::string sorted = text(f.token, field, -1);
      if (sorted != own) out << field << " sorted tags = " << sorted << "\n";
    }
    out << "empty:" << empty << "\n";
  }
  // Puts the option back to the value SetUp gave it.
  optSetBool(prfSortTags, 0);
  return out.str();
}

class ItemTexts : public ::testing::Test {
 protected:
  // The locale is fixed because expected texts such as "1,500  kbps" contain its digit grouping.
  // The catalogs come last, with options and hooks already in place.
  void SetUp() override {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    optRegisterUpcalls();
    optSetBool(prfWriteExtendedCatalogs, 1);
    optSetBool(prfUseDecimalBytes, 0);
    optSetBool(prfSortTags, 0);
    optDefaultLabels(&optRecord()->labels);
    installReaders();
    fixtures_ = makeItems();
  }
  // Clears the hooks that installReaders set, so later tests in the same process don't get
  // scripted answers.
  void TearDown() override {
    dbSetMediaReaderHooks(nullptr);
    dbSetImageReaderHooks(nullptr);
    dbSetAudioTagHooks(nullptr);
    dbSetFindHooks(nullptr);
    dbSetDriveHooks(nullptr);
    setPrefsUpcalls(nullptr);
    ::unsetenv("LC_ALL");
  }
  // An unknown name throws, which fails the test at once. The reference points into fixtures_ and
  // holds as long as that vector is unchanged.
  const Token& token(const std::string& name) const {
    for (const fixture& f : fixtures_)
      if (f.name == name) return f.token;
    throw std::runtime_error(name);
  }

  // Declared ahead of the fixtures and built with the test object, so the storage exists before
  // SetUp adds catalogs and is destroyed after the tokens.
  dbTestStorage storage_;
  std::vector<fixture> fixtures_;
};

// A new fixture, a new field range or a changed scripted text alters the output, and the golden
// file then has to follow.
TEST_F(ItemTexts, EveryFieldOfEveryItem) { testenv::expectGolden(renderAll(fixtures_), std::string(ORV_TEST_SOURCE_DIR) + "/dbItemTexts_items.golden"); }

TEST_F(ItemTexts, TheEdgeCasesOfTheTable) {
  // The number comes from the second word of the track's media record; field 101 below gives the
  // name without it.
  EXPECT_EQ(text(token("cd track 2"), 1, -1), "2. Freddie");
  EXPECT_EQ(text(token("cd track 2"), 5, -1), "Track02.cda");
  EXPECT_EQ(text(token("cd track 2"), 101, -1), "Freddie");
  // The entry is stored, but the item's comment flag is clear, and the flag decides.
  EXPECT_EQ(text(token("comment-flag-clear"), 2, -1), "");
  EXPECT_EQ(text(token("renamed"), 2, -1), "");
  EXPECT_EQ(text(token("comment-flag-clear"), 17, -1), "n.a.");
  // Form 4 gives the bare number, the default form adds the unit.
  EXPECT_EQ(text(token("tagged 1-31"), 163, 4), "12");
  EXPECT_EQ(text(token("tagged 1-31"), 163, -1), "12 Items");
  EXPECT_EQ(text(token("tagged 1-31"), 1761, -1), "1,500  kbps");
  // The stored line break between tags is shown as a semicolon; the stored order stays until
  // sorting is switched on.
  EXPECT_EQ(text(token("tags"), 1421, -1), "b;a");
  optSetBool(prfSortTags, 1);
  EXPECT_EQ(text(token("tags"), 1421, -1), "a;b");
  // An empty tag 20 doesn't count as a date, so the text falls back to the EXIF reader, whose
  // scripted answer shows what it was asked.
  EXPECT_EQ(text(token("tag20-empty"), 4058, -1), "exif 1058 form 3");
  EXPECT_EQ(text(token("jpeg"), 2014, -1), "");
  // The item has no such value itself; the text comes from entry 24 of its catalog.
  EXPECT_EQ(text(token("jpeg"), 24, -1), "Shelf 3");
  // The limit of 6 cuts "Sunset at the beach" after its first word.
  EXPECT_EQ(text(token("jpeg"), 2, -1, 6), "Sunset");
  // Requires two blanks on either side of the first bullet. If the bullet were missing, the left
  // side would be npos and the right side npos + 2, which wraps to 1, so the check would still
  // fail.
  EXPECT_EQ(text(token("jpeg"), 41, -1).find("\\u2022"), text(token("jpeg"), 41, -1).find("  \\u2022  ") + 2);
}

TEST_F(ItemTexts, ChapterListsReadTheSameWithEveryLineBreak) {
  // The jpeg and the tagged item share one catalog, so either token leads to the right data store.
  const uint32_t cat = token("jpeg").id2;
  CatHeader* h = dbGetCatPtr(cat);
  std::vector<std::string> results;
  for (const char* brk : {"\n", "\r\n", "\r"}) {
    const std::string list = std::string("0\tIntro") + brk + "75\tMiddle" + brk + "3725\tEnd" + brk;
    // Takes the place of item 9's whole tagged record, so in each round the chapter list is its
    // only value.
    const std::string value = dbTestTagged(28, list);
    // The value alone in an exactly sized buffer, so that a read past it shows under ASan.
    memChFDA(&h->itemData, 9, ieTagged, static_cast<uint32_t>(value.size()), value.data());
    results.push_back(text(token("tagged 1-31"), 1764, dbFormChapters));
  }
  // Each entry ends in a carriage return whatever break was stored, and the seconds become hours,
  // minutes and seconds: 75 reads 00:01:15.
  EXPECT_EQ(results[0], "00:00:00\\x09Intro\\x0D00:01:15\\x09Middle\\x0D01:02:05\\x09End\\x0D");
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
}

// The ids in this token match no fixture, so the text can only come from the scripted find hook.
// Without that hook, and for an album token, the answer is an empty text.
TEST_F(ItemTexts, FoundItemsGoToTheFindEngine) {
  const Token found{tokenKindFoundItem, tokenNoId, 7, 42, 0};
  EXPECT_EQ(text(found, 1704, 3, 80), "found 42 field 1704 max 80 form 3");
  EXPECT_EQ(text(found, 0x10001, -1), "found 42 field 1 max 0 form -1");  // the low 16 bits
  dbSetFindHooks(nullptr);
  EXPECT_EQ(text(found, 1, -1), "");
  EXPECT_EQ(text(Token{tokenKindAlbum, 1, 2, 3, 0}, 1, -1), "");
}

// The jpeg still has its media, IPTC and EXIF entries, so the empty texts come from the absent
// readers and not from absent data.
TEST_F(ItemTexts, WithoutReadersTheRecordsFallBack) {
  dbSetMediaReaderHooks(nullptr);
  dbSetImageReaderHooks(nullptr);
  dbSetAudioTagHooks(nullptr);
  for (uint16_t field : {1701, 1703, 1705, 2005, 3101, 2501})
    EXPECT_EQ(text(token("jpeg"), field, -1), "") << field;
  EXPECT_EQ(text(token("jpeg"), 17, -1), "n.a.");
}

}  // namespace
