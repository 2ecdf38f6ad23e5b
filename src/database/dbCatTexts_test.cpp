/*
 * Builds catalogs and catalog folders in a test store and checks the texts that the dbCatTexts
 * routines give for them. The fixture class sets the options and the share hook before a test and
 * clears them after it. makeCatalogs adds catalogs that each cover a special case and returns
 * their tokens. renderAll then walks the field ids of a kind and writes the texts as lines, which
 * the two golden tests compare with a stored file. The other tests pick tokens by position (first,
 * second and last), so the order in makeCatalogs matters to them. They check cuts, buffers, size
 * forms and location choices against literal values.
 */
#include "database/dbCatTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "core/stringStores.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "database/dbScanSettings.h"
#include "dbCatalogs.h"
#include "golden.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsDefaults.h"

namespace {

// Bytes of big-endian words.
std::string be32s(std::initializer_list<uint32_t> words) {
  // Four bytes per word, highest first, each cast keeping the low 8 bits: 2537 (0x09E9) becomes 00
  // 00 09 E9.
  std::string s;
  for (uint32_t w : words) {
    s += static_cast<char>(w >> 24);
    s += static_cast<char>(w >> 16);
    s += static_cast<char>(w >> 8);
    s += static_cast<char>(w);
  }
  return s;
}

// Takes the string over: it is copied into a golden line and then freed, so a call that returns a
// new string can be passed in directly.
std::string textOf(strBlock s) {
  std::string t = testenv::goldenLine(strView(s));
  memFreeDA(&s);
  return t;
}

strBlock shareOf(const strBlock& unc) {
  std::u16string v(strView(unc));
  // "//server/share/...": the text after the server.
  size_t server = v.find(u'/', 2);
  // The search starts behind the two leading slashes. A text of fewer than 3 characters, or one
  // with no slash after the server, has no share and gives an empty string.
  if (v.size() < 3 || server == std::u16string::npos) return strFromView(u"");
  // The share ends at the next slash or at the end of the text. "//nas/archive" has its server
  // slash at index 5 and no further one, so the result is "archive".
  size_t end = v.find(u'/', server + 1);
  return strFromView(v.substr(server + 1, end == std::u16string::npos ? std::u16string::npos : end - server - 1));
}

// Common ground of the tests here: fixed options, units of 1,024, a test root folder and shareOf
// as the hook for shares. The options are shared by the whole program, so TearDown puts the units
// back and takes the upcalls and hooks away before the next test.
class CatTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    optRegisterUpcalls();
    optSetBool(prfWriteExtendedCatalogs, 0);
    optSetBool(prfUseDecimalBytes, 0);
    optDefaultLabels(&optRecord()->labels);
    dbTestRootFolder("/home/user/Catalogs");
    dbDriveHooks d{};
    d.uncShare = shareOf;
    dbSetDriveHooks(&d);
  }
  void TearDown() override {
    dbSetDriveHooks(nullptr);
    optSetBool(prfUseDecimalBytes, 0);
    setPrefsUpcalls(nullptr);
    ::unsetenv("LC_ALL");
  }

  // As a member it is constructed before SetUp runs and destroyed after TearDown, so the store
  // outlives all steps of a test.
  dbTestStorage storage_;
};

// The fixture catalogs, each with a name for the golden file.
struct fixture {
  std::string name;
  Token token;
};

// Adds the catalogs to the list and returns their tokens in the order added. "volume" must stay
// first, "folder" second and "missing" last, because tests reach them as fixtures[0], fixtures[1]
// and fixtures.back().
std::vector<fixture> makeCatalogs() {
  std::vector<fixture> out;
  auto add = [&](const std::string& name, const CatHeader& h,
                 std::initializer_list<std::pair<uint32_t, std::string>> texts) {
    // The token is built from the id the store returns and the parent in the header, so both must
    // be settled in the header before add is called.
    const uint32_t id = dbTestAdd(h, texts);
    out.push_back({name, Token{tokenKindCatalog, h.parentFolderId, id, tokenNoId, 0}});
    return id;
  };
  const uint32_t may2019 = cnvFields2RwTime(2019, 5, 10, 14, 30, 0);

  // A volume catalog of a disk on a share, in the 32-bit form.
  CatHeader v = dbTestHeader();
  v.format = catFormat32;
  v.mediumKind = 0;
  v.fileSystem = 16;
  v.capacity = 1500000000000ull;
  v.freeBytes = 250000000000ull;
  // 100,000 lies between the limits of the short size form: it has reached the one for units of
  // 1,000 but is below 102,400, the one for units of 1,024.
  v.catFileSize = 100000;
  v.fileCount = 123456;
  v.folderCount = 789;
  // Files plus folders: 123,456 + 789 = 124,245.
  v.itemCount = 124245;
  v.created = may2019;
  v.modified = may2019 + 1441;
  // The stamp of 0 leaves field 120 without a text. HandingTextsOver depends on this for its empty
  // and "n.a." cases.
  v.updated = 0;
  v.volumeCreated = 0;
  v.volumeModified = may2019 - 60;
  v.createdBy = 0x57070807;
  v.modifiedBy = 0x57070800;
  // The label lives inside the flags, so it is shifted into place and ORed in, which leaves the
  // flags set by dbTestHeader as they are.
  v.flags |= 3u << catFlagLabelShift;
  v.headerSize = 144;
  v.ceSize = 1234;
  v.inSize = 987654;
  v.blobZoneOffset = 1000000;
  v.blobZoneSize = 4194304;
  v.catOptions = 1u << 0;
  add("volume", v,
      {{ceName, "Backup Disk"},
       {ceComment, "A comment of some length"},
       {ceVolumeName, "BACKUP"},
       {ceFileName, "Backup Disk.hlv"},
       {ceFileSystemName, "ext4"},
       {ceVolumeSerial, std::string("\x12\x34\xAB\xCD", 4)},
       {24, "Shelf 3"},
       {25, "CAT-0017"},
       {26, "lent"},
       {30, "photos; raw"},
       {31, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
       {36, "disk-7"},
       {ceComputerName, "studio"},
       {ceUncRoot, "//nas/archive"},
       {cePreferredPath, "/mnt/backup"}});

  // Folder catalogs of the folder Photos/2019: one named after it, one not.
  CatHeader f = dbTestHeader();
  f.flags |= catFlagFolderCatalog;
  f.mediumKind = 15;
  f.fileCount = 40;
  f.folderCount = 2;
  f.itemCount = 42;
  f.created = may2019;
  f.createdBy = 0x57070807;
  // The lengths are given explicitly because the bytes contain zeros, at which a plain C string
  // would end. The entry is 16 bytes long, the second half all zero.
  const std::string used570 = std::string("\x40\x42\x0F\0\0\0\0\0", 8) + std::string(8, '\0');
  // The id is kept because the scan settings below are stored under it. Only this fixture gets
  // any, so the golden file shows the texts with and without them.
  const uint32_t holiday = add("folder", f,
                               {{ceName, "Holiday"},
                                {ceVolumeName, "STICK"},
                                {ceStartPath, "Photos:2019:"},
                                {ceUsedSize, used570}});
  ScanSettings s{};
  s.prfScnImgPreviews = 1;
  s.prfScnImgPrvSize = 320;
  EXPECT_EQ(optStoreCatalogScanSettings(holiday, s), stOk);
  CatHeader same = f;
  // A copied header also carries the id of its source. Each copy needs a fresh one before it is
  // added, or two fixtures would share an id.
  same.catalogId = dbNextCatalogId();
  add("folder-named-2019", same, {{ceName, "2019"}, {ceStartPath, "Photos:2019:"}, {ceUsedSize, used570}});

  // Audio CDs: kind 5 with its disc record, genre and year; kind 11 with
  // two tracks; and kind 5 with records too short for their words.
  CatHeader cd = dbTestHeader();
  cd.mediumKind = mkAudioCd;
  cd.capacity = 650000000;
  cd.freeBytes = 0;
  cd.fileCount = 12;
  cd.itemCount = 12;
  cd.catFileSize = 5000;
  cd.volumeCreated = may2019;
  cd.fileSystem = 11;
  const std::string disc = be32s({2537, 0x8A0A2C0B, 0, 0, 0, 1});
  add("audio-cd", cd, {{ceName, "Blue Album"}, {ceDiscRecord, disc}, {ceGenre, "Jazz"}, {ceYear, "1959"}});
  CatHeader ext = cd;
  ext.catalogId = dbNextCatalogId();
  ext.mediumKind = mkExtendedAudioCd;
  ext.fileCount = 3;
  ext.itemCount = 3;
  const uint32_t extId = add("extended-cd", ext, {{ceName, "Mixed"}, {ceDiscRecord, disc}, {ceGenre, "Pop"}});
  // Two of the three items are CD tracks and the third has another type, so the number of tracks
  // (2) differs from the file count (3).
  dbTestLoadItems(extId, {{1, 0, 1000, 0, itemTypeCdTrack, 0, 0, 0},
                          {2, 0, 1000, 0, itemTypeCdTrack, 0, 0, 0},
                          {3, 0, 1000, 0, 0x54455854, 0, 0, 0}});
  // One header serves both short records, with a new id before each add. The first record holds
  // one whole word, the second only 2 bytes and so not even that.
  CatHeader shortCd = cd;
  shortCd.catalogId = dbNextCatalogId();
  add("cd-record-4-bytes", shortCd, {{ceName, "Four"}, {ceDiscRecord, be32s({2537})}});
  shortCd.catalogId = dbNextCatalogId();
  add("cd-record-2-bytes", shortCd, {{ceName, "Two"}, {ceDiscRecord, std::string("\x09\xE9", 2)}});

  // A 64-bit catalog last written by 6.4.0 and updated by 7.8.7, with every
  // option bit above 27 and the legacy byte orders of items and texts.
  CatHeader x = dbTestHeader();
  x.format = catFormat64;
  x.mediumKind = 27;
  x.fileSystem = 13;
  x.capacity = 64000000000ull;
  x.freeBytes = 1000;
  // Above 2,147,483,647, so a file size handled as a signed 32-bit number on its way to the text
  // would show up as a wrong value.
  x.catFileSize = 3000000000ull;
  x.itemCount = 1000000;
  x.created = may2019;
  x.modified = may2019 + 60;
  x.updated = may2019 + 120;
  x.createdBy = 0x57060400;
  // 6.4.0 is the first version for which the 64-bit mark is shown. The next fixture, written by
  // 6.3.9, lies just below that limit and keeps the 64-bit form.
  x.modifiedBy = 0x57060400;
  x.updatedBy = 0x57070807;
  x.catOptions = 0xF0000000u;
  x.flags |= catFlagLegacyItems | catFlagLegacyTexts;
  x.headerSize = 200;
  add("extended-64bit", x, {{ceName, "Card"}});
  CatHeader older = x;
  older.catalogId = dbNextCatalogId();
  older.modifiedBy = 0x57060309;
  older.createdBy = 0x4D060500;
  older.catOptions = 0x30000000u;
  // Assigned, not ORed: the legacy item and text flags copied from x must go, so that this fixture
  // shows the legacy data flag by itself.
  older.flags = catFlagUtf8Texts | catFlagLegacyData;
  add("extended-by-6.3.9", older, {{ceName, "Card 2"}});

  // An older catalog: Windows-1252 texts, the oldest file form, read-only.
  CatHeader w = dbTestHeader();
  // Without catFlagUtf8Texts the stored bytes are read as Windows-1252, so E9 and 80 in the name
  // stand for "é" and the euro sign. As UTF-8 they would not be valid.
  w.flags = 0;
  w.format = catFormatOldest;
  w.fileAccess = catAccessReadOnly;
  w.mediumKind = 4;
  w.fileSystem = 2;
  w.created = may2019;
  w.createdBy = 0x4D050000;
  w.modifiedBy = 0x57050102;
  add("windows-1252", w, {{ceName, "Caf\xE9 \x80"}, {ceVolumeName, "CAF\xC9"}, {ceStartPath, "a:b"}});

  // A catalog that is not in the list.
  out.push_back({"missing", Token{tokenKindCatalog, 0, 9999, tokenNoId, 0}});
  // The last token names an id that was never added, which gives the golden file a block for a
  // catalog that cannot be found.
  return out;
}

// Every field of every fixture: the field's own form with units of 1,024,
// then the forms and units that give another text.
std::string renderAll(const std::vector<fixture>& fixtures, uint16_t kind) {
  // The field ids come from the code under test, so a row added there adds lines here and the
  // golden file has to be renewed along with it.
  std::ostringstream out;
  for (const fixture& f : fixtures) {
    out << "[" << f.name << "]\n";
    for (uint16_t field : dbCatTextFieldIds(kind)) {
      auto text = [&](int32_t form, bool decimal) {
        // The units are a global option, so they are set before every single text; a call can't
        // inherit the setting of the one before.
        optSetBool(prfUseDecimalBytes, decimal);
        return textOf(kind == tokenKindCatalog ? dbCatalogText(f.token, field, 0, form)
                                               : dbCatFolderText(f.token, field, 0, form));
      };
      const std::string own = text(-1, false);
      out << field << " = " << own << "\n";
      for (int32_t form : {3, 4}) {
        const std::string t = text(form, false);
        // A form is written only where it changes the text. A line that vanishes from the golden
        // file therefore means that the form no longer has an effect on that field.
        if (t != own) out << field << " form " << form << " = " << t << "\n";
      }
      const std::string decimal = text(-1, true);
      if (decimal != own) out << field << " units of 1000 = " << decimal << "\n";
    }
  }
  // The last text of the loop used units of 1,000; this restores the setting that SetUp made.
  optSetBool(prfUseDecimalBytes, 0);
  return out.str();
}

TEST_F(CatTexts, EveryFieldOfEveryCatalog) {
  const std::vector<fixture> fixtures = makeCatalogs();
  testenv::expectGolden(renderAll(fixtures, tokenKindCatalog), std::string(ORV_TEST_SOURCE_DIR) + "/dbCatTexts_catalogs.golden");
}

TEST_F(CatTexts, OtherKindsAndUnknownFieldsAreEmpty) {
  const std::vector<fixture> fixtures = makeCatalogs();
  const Token& volume = fixtures[0].token;
  for (uint32_t field : {0u, 3u, 7u, 108u, 2014u, 0x10000u + 2u /* only the low 16 bits count */}) {
    strBlock s = dbCatalogText(volume, field, 0, -1);
    // The expected value is 1 (empty) for all but 0x10002, whose low 16 bits are 2, the comment
    // field. 108 is a size form of dbTokenSizeText but has no catalog text.
    EXPECT_EQ(strIsEmpty(s), field == 0x10002u ? 0 : 1) << field;
    memFreeDA(&s);
  }
  // Only the kind changes. The ids still name an existing catalog, so the empty texts must come
  // from the kind and not from a failed look-up.
  Token item = volume;
  item.kind = tokenKindAlbum;
  EXPECT_EQ(dbTestUtf8(dbCatalogText(item, 1, 0, -1)), "");
  EXPECT_EQ(dbTestUtf8(dbTokenKindText(item, true)), "");
}

TEST_F(CatTexts, CommentCutToTheMaximumLength) {
  const std::vector<fixture> fixtures = makeCatalogs();
  EXPECT_EQ(dbTestUtf8(dbCatalogText(fixtures[0].token, 2, 9, -1)), "A comment");
  // A character outside the basic plane is never cut in half.
  const uint32_t id = dbTestAdd(dbTestHeader(), {{ceComment, "ab\xF0\x9F\x93\xB7"}});
  // "ab" and the camera sign take 2 + 2 = 4 UTF-16 units. A limit of 3 falls between the halves of
  // the pair, so the whole sign is dropped and 2 units are left.
  EXPECT_EQ(dbTestUtf8(dbCatalogText(Token{tokenKindCatalog, 0, id, tokenNoId, 0}, 2, 3, -1)), "ab");
}

TEST_F(CatTexts, SizeTextsByFieldId) {
  struct row {
    uint64_t bytes;
    uint16_t field;
    bool decimal;
    const char* text;
  };
  // The rows sit on the limits of the short form. 102,400 / 1,024 is exactly 100.0 and shows no
  // byte count, while 99,999 in units of 1,000 also rounds to 100.0 but is below its limit and
  // does. 1061 and 1000 are no size forms and give an empty text.
  const row rows[] = {
      {100000, 1051, true, "100.0 KB"},
      {100000, 1051, false, "97.7 KB  (100,000 bytes)"},
      {102400, 1051, false, "100.0 KB"},
      {99999, 1141, true, "100.0 KB  (99,999 bytes)"},
      {5000000, 1052, true, "5.0 MB  (5,000,000 bytes)"},
      {5000000, 1073, false, "5,000,000 bytes"},
      {5000000, 1083, false, "5,000,000 bytes"},
      {5000000, 108, true, "5.0 MB"},
      {5000000, 1061, false, ""},
      {5000000, 1000, false, ""},
  };
  for (const row& r : rows) {
    optSetBool(prfUseDecimalBytes, r.decimal);
    EXPECT_EQ(dbTestUtf8(dbTokenSizeText(r.bytes, r.field)), r.text) << r.field << " " << r.bytes;
  }
}

TEST_F(CatTexts, KindTextIntoABuffer) {
  const std::vector<fixture> fixtures = makeCatalogs();
  char buf[64];
  ASSERT_EQ(dbCatKindText(fixtures[1].token, buf, sizeof buf), stOk);
  EXPECT_STREQ(buf, "folder on Flash Drive");
  // Filled with a known character so that bytes written behind the given size can be seen.
  std::memset(buf, 'x', sizeof buf);
  // Size 7 leaves room for 6 bytes and the terminating zero: "folder on Flash Drive" becomes
  // "folder", and buf[7] must still hold its x.
  ASSERT_EQ(dbCatKindText(fixtures[1].token, buf, 7), stOk);
  EXPECT_STREQ(buf, "folder");
  EXPECT_EQ(buf[7], 'x');
  EXPECT_EQ(dbCatKindText(fixtures.back().token, buf, sizeof buf), stNotFound);
  // The item token names the same existing catalog, so the failure comes from its kind alone.
  EXPECT_EQ(dbCatKindText(Token{tokenKindItem, 0, fixtures[1].token.id2, 1, 0}, buf, sizeof buf), stFail);
}

// Stands in for a widget. setText receives only a view, so the text is copied to stay valid for
// the comparisons after the call.
struct recordingTarget : dbTextTarget {
  std::vector<std::u16string> texts;
  void setText(std::u16string_view t) override { texts.emplace_back(t); }
};

TEST_F(CatTexts, HandingTextsOver) {
  const std::vector<fixture> fixtures = makeCatalogs();
  const Token& volume = fixtures[0].token;
  recordingTarget target;
  EXPECT_EQ(dbSetWindowTextField(volume, 116, target, true, false), stOk);
  EXPECT_EQ(dbSetWindowTextField(volume, 120, target, true, false), stOk);  // updated 0
  EXPECT_EQ(dbSetWindowTextField(volume, 120, target, false, false), stFail);
  // Three calls but two texts: the last one had an empty text and no "n.a." to replace it, so the
  // target must not have been called.
  ASSERT_EQ(target.texts.size(), 2u);
  EXPECT_EQ(target.texts[1], u"n.a.");

  // The comment mixes a line feed and a carriage return; each of them has to arrive as the pair of
  // both.
  dbSetCatText(volume.id2, ceComment, strFromView(u"one\ntwo\rthree", true));
  EXPECT_EQ(dbSetWindowTextField(volume, 2, target, false, true), stOk);
  EXPECT_EQ(target.texts.back(), u"one\r\ntwo\r\nthree");

  char16_t buf[8];
  std::fill(std::begin(buf), std::end(buf), u'x');
  // Size 5 takes 4 characters and the zero, so "Backup Disk" is cut to "Back" and buf[5] is not
  // touched.
  EXPECT_EQ(dbTokenFieldBuffer(volume, 1, buf, 5, false), stOk);
  EXPECT_EQ(std::u16string(buf), u"Back");
  EXPECT_EQ(buf[5], u'x');
  // Filled again, since the call before has written to the buffer and an untouched one could not
  // be told apart.
  std::fill(std::begin(buf), std::end(buf), u'x');
  EXPECT_EQ(dbTokenFieldBuffer(volume, 120, buf, 8, false), stOk);  // empty: untouched
  EXPECT_EQ(buf[0], u'x');
  EXPECT_EQ(dbTokenFieldBuffer(volume, 120, buf, 8, true), stOk);
  EXPECT_EQ(std::u16string(buf), u"n.a.");

  // Starts without a buffer, which the first append has to supply. The empty field and the null
  // string then add nothing and still report stOk, so only "BACKUP" remains.
  strBlock s{};
  EXPECT_EQ(dbAppendTokenText(&s, volume, 4), stOk);
  EXPECT_EQ(dbAppendTokenText(&s, volume, 120), stOk);
  EXPECT_EQ(dbAppendTokenText(nullptr, volume, 4), stOk);
  EXPECT_EQ(dbTestUtf8(s), "BACKUP");
}

}  // namespace

class FolderTexts : public CatTexts {
 protected:
  uint32_t folder(uint32_t parent, const std::string& name = "F") { return dbTestFolder(parent, name); }
};

// The root, a folder with catalogs in it and below it, a folder reached
// through a shortcut, and a folder that is not in the list.
TEST_F(FolderTexts, EveryFieldOfEveryFolder) {
  const uint32_t may2019 = cnvFields2RwTime(2019, 5, 10, 14, 30, 0);
  // The second folder lies inside the first, so Trips has one catalog directly in it and another
  // one level below.
  const uint32_t trips = folder(0, "Trips"), inner = folder(trips, "2019");
  catFld* rec = nullptr;
  ASSERT_EQ(dbFindCatFld(trips, &rec), stOk);
  // Stamps and label are written straight into the record that dbFindCatFld hands out; the texts
  // of a folder go through dbSetCatFldText.
  rec->created = may2019;
  rec->modified = may2019 + 1;
  rec->label = 3;
  dbSetCatFldText(trips, cfComment, u"Holidays, by year");
  const uint32_t linked = folder(0, "Linked");
  dbSetCatFldText(linked, cfShortcutName, u"Linked.lnk");
  dbSetCatFldText(linked, cfShortcutTarget, u"/mnt/elsewhere");
  dbLockCatFld(linked);
  CatHeader h = dbTestHeader();
  h.parentFolderId = trips;
  h.capacity = 64000000000ull;
  h.freeBytes = 16000000000ull;
  h.catFileSize = 50000;
  h.fileCount = 1200;
  h.folderCount = 34;
  dbTestAdd(h, {{ceFileName, "Disc.orvisto7"}});
  CatHeader cd = dbTestHeader();
  cd.parentFolderId = inner;
  cd.mediumKind = mkAudioCd;
  cd.catFileSize = 2000;
  // This disc record has two words, 8 bytes, where the one in makeCatalogs has six.
  dbTestAdd(cd, {{ceFileName, "Album.orvisto7"}, {ceDiscRecord, be32s({2700, 12})}});
  const std::vector<fixture> folders{
      {"root", tokenCatFolder(0)},
      {"folder", tokenCatFolder(trips)},
      {"linked folder", tokenCatFolder(linked)},
      {"missing", Token{tokenKindCatFolder, 77, tokenNoId, tokenNoId, 0}},
  };
  testenv::expectGolden(renderAll(folders, tokenKindCatFolder), std::string(ORV_TEST_SOURCE_DIR) + "/dbCatTexts_folders.golden");
}

TEST_F(FolderTexts, LocationChoicesFollowTheCurrentOneOldestFirst) {
  // inner lies below shelf, so "Attic" is found only if the scope takes in subfolders. "Elsewhere"
  // has parent 0 and is outside the scope.
  const uint32_t shelf = folder(0), inner = folder(shelf);
  auto catalog = [](uint32_t parent, uint32_t created, const char* location) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = parent;
    h.created = created;
    // A null location adds the catalog without the entry at all, which is not the same as an entry
    // with an empty text.
    return location ? dbTestAdd(h, {{ceLocation, location}}) : dbTestAdd(h);
  };
  // Added out of their creation order; B's text equals A's; one without a text.
  const uint32_t c = catalog(inner, 300, "Attic");
  const uint32_t a = catalog(shelf, 100, "Box 1");
  const uint32_t current = catalog(shelf, 50, "Desk");
  catalog(shelf, 200, "Box 1");
  catalog(shelf, 250, nullptr);
  catalog(0, 10, "Elsewhere");
  auto choices = [](const Token& scope, const Token& current, uint32_t wanted, uint32_t* index) {
    FDA out{};
    // Goes in as the most entries wanted and comes back as the number made, which the loop below
    // then uses.
    uint32_t count = wanted;
    EXPECT_EQ(dbCatLocationChoices(&out, &count, scope, current, index), stOk);
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < count; ++i) texts.push_back(dbTestUtf8(fdaGetString(&out, i, 24)));
    memFreeFDA(&out);
    return texts;
  };
  const Token scope{tokenKindCatFolder, shelf, tokenNoId, tokenNoId, 0};
  uint32_t index = 99;
  // Desk (created 50) leads as the current one, then come 100, 200 and 300. The catalog created at
  // 250 has no location and adds no entry, and both "Box 1" texts are kept.
  EXPECT_EQ(choices(scope, dbCatToken(current), 10, &index), (std::vector<std::string>{"Desk", "Box 1", "Box 1", "Attic"}));
  EXPECT_EQ(index, 0u);
  // The current catalog's entry counts towards the limit of 2, so only one other follows. The
  // index pointer may be null.
  EXPECT_EQ(choices(scope, dbCatToken(current), 2, nullptr), (std::vector<std::string>{"Desk", "Box 1"}));
  // Every catalog for a scope that names none; a current catalog not in the list has no entry.
  index = 99;
  EXPECT_EQ(choices(Token{}, Token{tokenKindCatalog, 0, 9999, tokenNoId, 0}, 10, &index),
            (std::vector<std::string>{"Elsewhere", "Desk", "Box 1", "Box 1", "Attic"}));
  // With no entry for the current catalog the index is not written and keeps its starting value of
  // 99.
  EXPECT_EQ(index, 99u);
  // A catalog as the scope is that catalog alone.
  EXPECT_EQ(choices(dbCatToken(c), dbCatToken(a), 10, nullptr), (std::vector<std::string>{"Box 1", "Attic"}));
}
