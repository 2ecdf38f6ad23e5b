// The choice lists without widgets: the count conversions and the lists'
// rows, item data and default rows, over fake options, a catalog-folder tree
// and a fake machine's drives.
#include "frame/menus/choiceLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "scan/driveFixtures_test.h"
#include "testEnv.h"

namespace {

// Fixture of all the tests here: each test gets an empty config directory, a new options record
// and 15 label slots of which 14 are named, so options set by one test do not reach the next.
class ChoiceLists : public ::testing::Test {
 protected:
  // The config directory is set before the old record is released, so a record made afterwards
  // sees the new directory. The label table is then freed and set up again, and only after that
  // filled.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    optRegisterUpcalls();  // the byte units read the options through them
    // Label n lies in slot n - 1: "Label 1" goes to slot 0 and "Label 15" to slot 14, while slot
    // 2, that of label 3, is left unset.
    FDA* labels = &optRecord()->labels;
    memFreeFDA(labels);
    memInitFDA(labels, 1200, false);
    // Label 3 has no name: its row stays, empty.
    for (uint32_t n = 1; n <= 15; ++n)
      if (n != 3)
        fdaSetString(strFromUtf8("Label " + std::to_string(n)), labels, n - 1, optLabelType, -1, 0, true);
  }
  void TearDown() override {
    // The upcalls are detached before the record goes, since the byte units read the options
    // through them.
    setPrefsUpcalls(nullptr);
    optReleaseRecord();
  }
};

// Copies out the row texts in row order, so that a whole list can be compared in one check or
// searched with std::find.
std::vector<std::u16string> texts(const dspChoiceList& l) {
  std::vector<std::u16string> t;
  for (const dspChoiceRow& r : l.rows) t.push_back(r.text);
  return t;
}

// Text of the extra last row that stands for a mixed selection; the label and file system tests
// look for it at the end of the list.
const std::u16string kVarious = u"<various>";

// A larger unit is taken only when it divides the count without a rest. 1048576 is 1024 * 1024 and
// becomes 1 of unit 2, but 1000000 / 1024 is 976.5625, so with binary units it stays in bytes;
// with decimal units it is 1000 * 1000 and becomes 1 of unit 2. 1536 divides evenly by neither
// base's first unit. 1024 TB stays 1024 of unit 4, the last one.
TEST_F(ChoiceLists, SizesAsNumberAndUnit) {
  struct row {
    bool decimal;
    uint64_t bytes;
    const char16_t* number;
    int32_t unit;
  };
  const uint64_t tb = 1024ull * 1024 * 1024 * 1024;
  const row cases[] = {
      {false, 0, u"0", 0},
      {false, 1048576, u"1", 2},
      {false, 1000000, u"1000000", 0},
      {true, 1000000, u"1", 2},
      {false, 1536, u"1536", 0},
      {true, 1536, u"1536", 0},
      {false, tb * 1024, u"1024", 4},  // never a fifth unit
      {false, UINT64_MAX, u"18446744073709551615", 0},
  };
  for (const row& c : cases) {
    // Set anew for each case, because the same count gives a different number and unit under the
    // other base.
    optSetBool(prfUseDecimalBytes, c.decimal);
    const dspNumberUnit v = dspSizeToNumber(c.bytes);
    EXPECT_EQ(v.number, c.number) << c.bytes;
    EXPECT_EQ(v.unit, c.unit) << c.bytes;
  }
}

// The way back: number times base to the power of the unit, or -1 when there is no usable number
// or the result leaves the signed 64-bit range. 7 of unit 1 is 7 * 1024 = 7168, and 4294967296 of
// unit 4 would be 2^32 * 2^40 = 2^72. An empty field counts as 0, while letters alone give -1. In
// the last check 29 blanks make the 5 the 30th character, so the field reads as blank and gives 0.
TEST_F(ChoiceLists, NumberAndUnitAsSize) {
  struct row {
    bool decimal;
    const char16_t* field;
    int32_t unit;
    int64_t bytes;
  };
  const row cases[] = {
      {true, u"2", 2, 2000000},
      {false, u"2", 2, 2097152},
      {false, u"abc", 2, -1},             // letters only
      {false, u"", 2, 0},                 // empty
      {false, u"12kb", 0, 12},            // letters after a number are ignored
      {false, u"0abc", 1, -1},            // 0 with letters after it
      {false, u"   7", 1, 7168},          // leading blanks
      {false, u"3", -1, 3},               // no unit selected
      {false, u"5000000000", 0, 5000000000},  // past 32 bits, kept
      {false, u"4294967296", 4, -1},      // the product does not fit
      {false, u"99999999999999999999", 0, -1},  // the number does not fit 64 bits
      {false, u"9223372036854775808", 0, -1},   // nor 63
      {false, u"9223372036854775807", 0, INT64_MAX},
  };
  for (const row& c : cases) {
    optSetBool(prfUseDecimalBytes, c.decimal);
    EXPECT_EQ(dspSizeFromNumber(c.field, c.unit), c.bytes) << c.bytes;
  }
  // Only the first 29 characters count.
  EXPECT_EQ(dspSizeFromNumber(std::u16string(29, u' ') + u"5", 0), 0);
}

// Units 0 to 3 are days, weeks of 7, months of 30 and years of 365 days. The largest unit that
// divides evenly wins: 210 is both 30 weeks and 7 months and shows as 7 months, 420 shows as 14
// months and not as 60 weeks. 0 stays in days although every unit divides it.
TEST_F(ChoiceLists, DaysBothWays) {
  const std::pair<uint64_t, dspNumberUnit> shown[] = {
      {0, {u"0", 0}},  {14, {u"2", 1}},  {60, {u"2", 2}},  {730, {u"2", 3}},
      {10, {u"10", 0}}, {210, {u"7", 2}}, {420, {u"14", 2}}, {365, {u"1", 3}},
  };
  for (const auto& [days, want] : shown) {
    const dspNumberUnit v = dspDaysToNumber(days);
    EXPECT_EQ(v.number, want.number) << days;
    EXPECT_EQ(v.unit, want.unit) << days;
  }
  // An empty field is -1 here, where the size conversion gives 0. The last two cases sit on either
  // side of the 64-bit limit: 25269512429739111 * 365 is 9223372036854775515 and fits, one year
  // more does not.
  const std::tuple<const char16_t*, int32_t, int64_t> read[] = {
      {u"", 0, -1}, {u"3", 1, 21}, {u"1", 3, 365}, {u"2", 2, 60}, {u"0x", 0, -1},
      {u"0", 0, 0}, {u"9", 0, 9},  {u"25269512429739112", 3, -1}, {u"25269512429739111", 3, 25269512429739111 * 365}};
  for (const auto& [field, unit, days] : read) EXPECT_EQ(dspDaysFromNumber(field, unit), days) << days;
}

// The arguments are, in order, the "with label: " prefix, the selection, whether to add the
// various row, and whether to put "n.a." first. With "n.a." at row 0, label n stands at row n and
// the various row comes last, at 16.
TEST_F(ChoiceLists, LabelRowsWithNoneVariousAndPrefix) {
  // Both values select the various row, and the row is added for them although the third argument
  // is false.
  for (int32_t selection : {-2, 16}) {
    const dspChoiceList l = dspLabelChoices(false, selection, false, true);
    ASSERT_EQ(l.rows.size(), 17u) << selection;
    EXPECT_EQ(l.rows[0].text, u"n.a.");
    EXPECT_EQ(l.rows[3].text, u"") << "an unnamed label keeps its row";
    EXPECT_EQ(l.rows[15].text, u"Label 15");
    EXPECT_EQ(l.rows[16].text, kVarious);
    EXPECT_FALSE(l.rows[16].hasData);
    EXPECT_EQ(l.selected, 16);
  }
  // Without "n.a." the list starts with label 1 at row 0, and the selection 4 comes back unchanged
  // as a row index.
  const dspChoiceList plain = dspLabelChoices(true, 4, false, false);
  ASSERT_EQ(plain.rows.size(), 15u);
  EXPECT_EQ(plain.rows[0].text, u"with label: Label 1");
  EXPECT_EQ(plain.selected, 4);
  // Here the various row is asked for by argument, so it is present without being selected.
  const dspChoiceList withVarious = dspLabelChoices(false, 2, true, true);
  EXPECT_EQ(withVarious.rows.size(), 17u);
  EXPECT_EQ(withVarious.selected, 2);
}

// Row n has n full stars followed by 5 - n empty ones, and rows 3 and 5 show that text and item
// data follow the star count. The selection -2 adds a seventh row and selects it; an ordinary
// rating leaves the list at six.
TEST_F(ChoiceLists, RatingsAsStars) {
  const dspChoiceList l = dspRatingChoices(-2, false);
  ASSERT_EQ(l.rows.size(), 7u);
  EXPECT_EQ(l.rows[0].text, u"\u2606\u2606\u2606\u2606\u2606");
  EXPECT_EQ(l.rows[3].text, u"\u2605\u2605\u2605\u2606\u2606");
  EXPECT_EQ(l.rows[5].data, 5);
  EXPECT_EQ(l.rows[6].data, dspVariousData);
  EXPECT_EQ(l.selected, 6);
  // The selection is read as 16 bits: 65539 is 3.
  EXPECT_EQ(dspRatingChoices(65539, false).selected, 3);
  EXPECT_EQ(dspRatingChoices(2, false).rows.size(), 6u);
}

// The selection is a media code and not a row. Code 5, Audio-CD, has no row, so from there on row
// and code differ: row 5 holds DVD-ROM with code 6. Callers must read the item data to get the
// code back.
TEST_F(ChoiceLists, MediaAndFileSystemKinds) {
  const dspChoiceList l = dspMediaKindChoices(false, 5, false);
  EXPECT_EQ(l.rows.size(), 30u);
  for (const dspChoiceRow& r : l.rows) EXPECT_NE(r.text, u"Audio-CD");
  EXPECT_EQ(l.selected, 0) << "the code of Audio-CD takes the first row";
  EXPECT_EQ(l.rows[5].text, u"DVD-ROM");
  EXPECT_EQ(l.rows[5].data, 6);
  const dspChoiceList prefixed = dspMediaKindChoices(true, 6, false);
  EXPECT_EQ(prefixed.rows[prefixed.selected].text, u"folder on DVD-ROM");
  // Either negative value adds the various row at the end and selects it.
  for (int32_t selection : {-1, -2}) {
    const dspChoiceList v = dspMediaKindChoices(false, selection, false);
    EXPECT_EQ(v.rows.back().data, dspVariousData);
    EXPECT_EQ(v.selected, int32_t(v.rows.size()) - 1);
  }
  // The selected row is found through its data, 4, as its position is not fixed here; the row
  // count is only checked for a minimum.
  const dspChoiceList fs = dspFsKindChoices(4, true);
  ASSERT_GE(fs.rows.size(), 11u);
  EXPECT_EQ(fs.rows[0].text, u"HFS (Macintosh Standard)");
  EXPECT_EQ(fs.rows[fs.selected].data, 4);
  EXPECT_EQ(fs.rows.back().text, kVarious);
  for (const dspChoiceRow& r : fs.rows) EXPECT_FALSE(r.text.empty());
}

// In id order, row i shows string 18289 + i, so row 100 is string 18389. The sorted list holds the
// same 126 names, and its selection is found by name, ignoring case, after the order has changed.
// An empty or unknown name selects nothing, -1.
TEST_F(ChoiceLists, GenresInIdAndCollationOrder) {
  const dspChoiceList byId = dspGenreChoices(u"", false);
  ASSERT_EQ(byId.rows.size(), 126u);
  EXPECT_EQ(byId.rows[0].text, u"Blues");
  EXPECT_EQ(byId.rows[100].text, std::u16string(resStringText(18389))) << "the table's spelling holds";
  EXPECT_EQ(byId.rows[125].text, u"Dance Hall");
  EXPECT_EQ(byId.selected, -1);

  const dspChoiceList sorted = dspGenreChoices(u"classic rock", true);
  ASSERT_EQ(sorted.rows.size(), 126u);
  // Genre 123 collates before all the others, so it moves from row 123 to row 0.
  EXPECT_EQ(sorted.rows[0].text, std::u16string(resStringText(18289 + 123)));
  EXPECT_EQ(sorted.rows[sorted.selected].text, u"Classic Rock") << "found ignoring case";
  // Comparing each row with the one before it proves the whole order. The two string blocks are
  // made for each pair and have to be freed by hand.
  for (size_t i = 1; i < sorted.rows.size(); ++i) {
    strBlock a = strFromView(sorted.rows[i - 1].text), b = strFromView(sorted.rows[i].text);
    EXPECT_LE(strCompare(a, b, 1), 0) << i;
    memFreeDA(&a);
    memFreeDA(&b);
  }
  // The collator, not the code units: "Alternative" before "AlternRock".
  const std::vector<std::u16string> t = texts(sorted);
  // The names share "Altern"; by code units "R" (0x52) would come before "a" (0x61) and put
  // AlternRock first.
  EXPECT_LT(std::find(t.begin(), t.end(), u"Alternative"), std::find(t.begin(), t.end(), u"AlternRock"));

  EXPECT_EQ(dspGenreChoices(u"jazz", false).selected, 8);
  EXPECT_EQ(dspGenreChoices(u"Polka Punk", false).selected, -1);
  EXPECT_EQ(dspGenreChoices(u"Jaz", false).selected, -1) << "the whole name, not a prefix";
}

// Each case gives the row count, the preselected row and that row's text and data. ISO rows carry
// the ISO value itself, season rows count up from 5347, so row 3 has 5350, and the selected rows
// of the exposure, aperture, focal length and time unit lists have data 0.
TEST_F(ChoiceLists, FixedListsAndTheirDefaults) {
  struct row {
    dspChoiceList list;
    size_t count;
    int32_t selected;
    const char16_t* selectedText;
    int64_t selectedData;
  };
  const row cases[] = {
      {dspIsoChoices(), 11, 1, u"50", 50},
      {dspFlashChoices(), 2, 0, u"did fire", 8406},
      {dspExposureChoices(), 33, 12, u"1/125", 0},
      {dspApertureChoices(), 23, 6, u"2.8", 0},
      {dspFocalLengthChoices(), 21, 6, u"35", 0},
      {dspTimeUnitChoices(), 4, 0, u"days", 0},
      {dspSeasonChoices(), 4, 0, u"Winter (NH)", 5347},
      {dspItemKindChoices(), 18, 0, u"Media file", 0},
  };
  for (const row& c : cases) {
    EXPECT_EQ(c.list.rows.size(), c.count) << c.count;
    // Stops the test on a mismatch, because the next two lines use the selected row as an index.
    ASSERT_EQ(c.list.selected, c.selected) << c.count;
    EXPECT_EQ(c.list.rows[c.selected].text, c.selectedText);
    EXPECT_EQ(c.list.rows[c.selected].data, c.selectedData);
  }
  EXPECT_EQ(dspIsoChoices().rows.back().data, 25600);
  EXPECT_EQ(dspSeasonChoices().rows[3].text, u"Autumn (NH)");
  EXPECT_EQ(dspSeasonChoices().rows[3].data, 5350);
  EXPECT_EQ(dspTimeUnitChoices().rows[3].text, u"years");
  const dspChoiceList kinds = dspItemKindChoices();
  // Separators are real rows with the text "-" and data -1. They take up a row number, which is
  // why the last row, 17, still has 17 as its data.
  for (size_t row : {7u, 13u}) {
    EXPECT_EQ(kinds.rows[row].text, u"-");
    EXPECT_EQ(kinds.rows[row].data, -1);
  }
  EXPECT_EQ(kinds.rows[14].text, u"Folder");
  EXPECT_EQ(kinds.rows[17].data, 17);

  // Run with both byte options at their defaults, then with the SI names on, then with decimal
  // bytes on as well; the options add up, so the order of these steps matters.
  const dspChoiceList sizes = dspSizeUnitChoices();
  EXPECT_EQ(texts(sizes), (std::vector<std::u16string>{u"bytes", u"KB", u"MB", u"GB", u"TB"}));
  optSetBool(prfUseSIbyteUnits, 1);
  EXPECT_EQ(dspSizeUnitChoices().rows[4].text, u"TiB");
  optSetBool(prfUseDecimalBytes, 1);
  EXPECT_EQ(dspSizeUnitChoices().rows[4].text, u"TB") << "decimal units keep the short names";
}

// Each row's data is the base given by the caller plus the row number, the separator included: row
// 9 has 12509 and the last row, 16, has 12516. Inserting a row would shift the data of all rows
// after it.
TEST_F(ChoiceLists, ResolutionsFromTheirBase) {
  const dspChoiceList l = dspResolutionChoices(12500);
  ASSERT_EQ(l.rows.size(), 17u);
  for (size_t i = 0; i < l.rows.size(); ++i) EXPECT_EQ(l.rows[i].data, int64_t(12500 + i));
  EXPECT_EQ(l.rows[0].text, u"2MP or more");
  EXPECT_EQ(l.rows[8].text, u"32MP or more");
  EXPECT_EQ(l.rows[9].text, u"-");
  EXPECT_EQ(l.rows[9].data, 12509);
  EXPECT_EQ(l.rows[11].text, u"Medium (640x480)");
  EXPECT_EQ(l.rows[16].text, u"8K UHD (7680x4320)");
  EXPECT_EQ(l.selected, 0);
}

// Library is the root, with data 0, and each level below it adds two blanks to the name. A
// folder's children follow it directly, so Summer stands before Work. The argument and the item
// data are folder ids, while the selected value is a row; an unknown id such as 4711 selects row
// 0.
TEST_F(ChoiceLists, CatalogFoldersIndentedByDepth) {
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("library"));
  {
    const dspChoiceList only = dspCatFolderChoices(0);
    EXPECT_EQ(texts(only), (std::vector<std::u16string>{u"Library"}));
    EXPECT_EQ(only.rows[0].data, 0);
  }
  const uint32_t trips = dbTestFolder(0, "Trips");
  const uint32_t summer = dbTestFolder(trips, "Summer");
  const uint32_t work = dbTestFolder(0, "Work");
  const dspChoiceList l = dspCatFolderChoices(summer);
  EXPECT_EQ(texts(l), (std::vector<std::u16string>{u"Library", u"  Trips", u"    Summer", u"  Work"}));
  EXPECT_EQ(l.rows[1].data, trips);
  EXPECT_EQ(l.rows[2].data, summer);
  EXPECT_EQ(l.rows[3].data, work);
  EXPECT_EQ(l.selected, 2);
  EXPECT_EQ(dspCatFolderChoices(4711).selected, 0);
}

// Four empty optical drives, a DVD with the volume HOLIDAY, the system disk
// and a removable stick.
void opticalMachine(drvtest::fakeSystem& f) {
  // The last argument tells whether the drive is removable, and the device numbers must match
  // those in the mount lines below.
  f.block("8:1", "sda", "sda1", false);
  f.block("8:17", "sdb", "sdb1", true);
  f.block("11:4", "sr4", "", true);
  for (const char* d : {"sr0", "sr1", "sr2", "sr3"}) f.diskFile(d, "removable", "1\n");
  f.volume("/", 500 * drvtest::GB, 120 * drvtest::GB);
  f.volume("/media/user/HOLIDAY", 4700000000ull, 0);
  f.volume("/media/user/STICK", 16 * drvtest::GB, 3 * drvtest::GB);
  f.ids("/dev/sr4", "HOLIDAY", "2001-07-01-00-00-00-00", "iso9660");
  f.ids("/dev/sdb1", "STICK", "1234-ABCD", "vfat", "FAT32");
  {
    // The status tables are shared globals guarded by this mutex; the inner block releases it
    // before the fake system is installed.
    std::lock_guard<std::mutex> g(drvtest::gLock);
    drvtest::gDriveStatus = {{"/dev/sr0", pf::cdsNoDisc}, {"/dev/sr1", pf::cdsNoDisc},
                             {"/dev/sr2", pf::cdsNoDisc}, {"/dev/sr3", pf::cdsNoDisc},
                             {"/dev/sr4", pf::cdsDiscOk}};
    drvtest::gDiscStatus = {{"/dev/sr0", pf::cdsNoDisc}, {"/dev/sr1", pf::cdsNoDisc},
                            {"/dev/sr2", pf::cdsNoDisc}, {"/dev/sr3", pf::cdsNoDisc}};
  }
  // Lines in the format of Linux's mountinfo. The third field, such as 11:4, ties a mount to the
  // block device of that number; the four empty drives have no line.
  f.install(
      "25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "29 25 11:4 / /media/user/HOLIDAY ro - iso9660 /dev/sr4 ro\n"
      "26 25 8:17 / /media/user/STICK rw,nosuid - vfat /dev/sdb1 rw\n");
}

// Looks a drive up by its item data, its index in the drive list, because in a filtered list the
// row number differs from it. Null when the drive is not listed. The pointer leads into the list,
// which must outlive it.
const dspChoiceRow* rowOfDrive(const dspChoiceList& l, int64_t position) {
  for (const dspChoiceRow& r : l.rows)
    if (r.data == position) return &r;
  return nullptr;
}

// The drive indices are 0 to 3 for the empty drives, 4 for the DVD, 5 for the system disk and 6
// for the stick. Letters follow the index, so 4 is E and 6 is G.
TEST_F(ChoiceLists, DrivesFromTheDriveList) {
  drvtest::fakeSystem f;
  opticalMachine(f);
  const std::optional<dspChoiceList> all = dspDriveChoices(false, false, true);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->rows.size(), 7u);
  const dspChoiceRow* dvd = rowOfDrive(*all, 4);
  ASSERT_TRUE(dvd);
  EXPECT_EQ(dvd->text, u"E:  /media/user/HOLIDAY (HOLIDAY), DVD-ROM") << "the mount point and the label";
  EXPECT_EQ(all->selected, 0) << "the removable drive at index 0 is the one preselected";

  // Filtering drops rows but does not renumber: with drive 5 gone, the stick keeps index 6 and the
  // letter G.
  const std::optional<dspChoiceList> removable = dspDriveChoices(true, false, true);
  ASSERT_TRUE(removable);
  EXPECT_FALSE(rowOfDrive(*removable, 5)) << "the system disk is not removable";
  ASSERT_TRUE(rowOfDrive(*removable, 6));
  EXPECT_EQ(rowOfDrive(*removable, 6)->text.substr(0, 30), u"G:  /media/user/STICK (STICK),");
  EXPECT_EQ(rowOfDrive(*all, 0)->text.substr(0, 13), u"A:  /dev/sr0,") << "an empty drive by its device";
  EXPECT_EQ(removable->selected, 0);
}

// The system disk comes first here, so the preselect flag moves the selection on to the stick in
// row 1; without the flag row 0 stays selected.
TEST_F(ChoiceLists, DrivesPreselectTheFirstRemovable) {
  drvtest::fakeSystem f;
  f.block("8:1", "sda", "sda1", false);
  f.block("8:17", "sdb", "sdb1", true);
  f.volume("/", 500 * drvtest::GB, 120 * drvtest::GB);
  f.volume("/media/user/STICK", 16 * drvtest::GB, 3 * drvtest::GB);
  f.install(
      "25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "26 25 8:17 / /media/user/STICK rw,nosuid - vfat /dev/sdb1 rw\n");
  const std::optional<dspChoiceList> l = dspDriveChoices(false, false, true);
  ASSERT_TRUE(l);
  ASSERT_EQ(l->rows.size(), 2u);
  EXPECT_EQ(l->selected, 1);
  EXPECT_EQ(dspDriveChoices(false, false, false)->selected, 0) << "without the preselect flag";
  EXPECT_EQ(dspDriveLetter(0), u"A");
  EXPECT_EQ(dspDriveLetter(25), u"Z");
  EXPECT_EQ(dspDriveLetter(26), u"AA");
}

}  // namespace
