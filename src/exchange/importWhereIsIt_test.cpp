/*
 * Runs small reports through the whole import and checks the catalogs that come out. The import
 * tests build an XML text, write it to a fixture file, send it through dispatchFile and read the
 * results back by the ids that importEnv collected; the disk-type table is also called directly.
 * Expected item ids follow from the order of the ITEM elements, so adding, moving or removing an
 * element in a report shifts the numbers asserted after it.
 */
#include "exchange/importWhereIsIt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "exchange/import_test.h"
#include "logCapture.h"

namespace {

using imptest::importEnv;
using imptest::itemName;
using imptest::itemsOf;
using imptest::text;

// One ITEM: its type and its child elements as tag and text pairs.
std::string item(const char* type, const std::vector<std::pair<std::string, std::string>>& fields) {
  // A null type writes the element without its ItemType attribute, which the importer has to read
  // as a file.
  std::string x = type ? "<ITEM ItemType=\"" + std::string(type) + "\">" : std::string("<ITEM>");
  // Values go in as they are, without escaping, so a text holding an ampersand or a less-than sign
  // would have to arrive already escaped.
  for (const auto& [tag, v] : fields) x += "<" + tag + ">" + v + "</" + tag + ">";
  return x + "</ITEM>\n";
}

// The TITLE element stands before the items on purpose: the list must start at the first ITEM, not
// at the root's first child.
std::string report(const std::string& items) { return "<?xml version=\"1.0\"?>\n<REPORT><TITLE>t</TITLE>\n" + items + "</REPORT>\n"; }

// Expected dates come from the program's own converter, so the tests do not depend on how an
// rwTime is encoded.
rwTime dateOf(const char* date, const char* time) { return strToRwTime(strFromAnsi(date), strFromAnsi(time), true); }

// Disk elements take no item id, so the two catalogs share one run of numbers: early 1, Pics 2, a
// 3, x 4, readme 5. The stray file names no known disk and ends up in neither catalog.
TEST(WhereIsItImport, EachDiskIsACatalogAndIdsCountAcrossTheFile) {
  importEnv env;
  const std::string xml = report(
      // An item before its disk still finds it.
      item("File", {{"NAME", "early"}, {"EXT", "txt"}, {"DISK_NAME", "D2"}, {"SIZE", "7"}}) +
      item("Disk", {{"NAME", "ignored"}, {"DISK_NAME", "D1"}, {"DISK_NUM", "0001"}, {"DISK_TYPE", "CD-RW"},
                    {"DISK_LOCATION", "Shelf 3"}, {"DISK_SIZE", "700000000"}, {"DISK_FREE", "-5"},
                    {"DESCRIPTION", "Holiday"}, {"VOLUME_LABEL", "HOLIDAY01"}, {"UPDATED", "2019-06-01"},
                    {"TIME", "08:00"}}) +
      item("Folder", {{"NAME", "Pics"}, {"PATH", "\\"}, {"DISK_NAME", "D1"}, {"SIZE", "100"}, {"DATE", "2019-06-02"}}) +
      item("File", {{"NAME", "a"}, {"EXT", "jpg"}, {"PATH", "\\Pics\\"}, {"DISK_NAME", "0001"}, {"SIZE", "100"},
                    {"DATE", "2019-06-02"}, {"TIME", "09:15"}, {"DESCRIPTION", "beach"}}) +
      item("Disk", {{"DISK_NAME", "D2"}, {"DISK_TYPE", "DVD-ROM"}}) +
      item("Folder", {{"NAME", "x"}, {"DISK_NAME", "D2"}}) +
      item(nullptr, {{"NAME", "readme"}, {"EXT", ""}, {"PATH", "\\x"}, {"DISK_NAME", "D2"}, {"SIZE", "-3"}}) +
      item("File", {{"NAME", "stray"}, {"DISK_NAME", "nowhere"}}));
  logCapture log(2);
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("wit.xml", xml)), stOk);
  const std::vector<uint32_t> ids = env.added();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1], ids[0] + 1);
  const uint32_t d1 = ids[0], d2 = ids[1];
  EXPECT_EQ(text(d1, ceName), "D1");
  EXPECT_EQ(text(d1, ceVolumeName), "D1");
  // The label HOLIDAY01 differs from the disk name D1, so it follows the description directly,
  // with nothing between them.
  EXPECT_EQ(text(d1, ceComment), "Imported from WhereIsIt XML Data\nHolidayHOLIDAY01");
  EXPECT_EQ(text(d1, ceLocation), "Shelf 3");
  EXPECT_EQ(text(d1, ceSerialNumber), "0001");
  const CatHeader* h1 = dbGetCatPtr(d1);
  EXPECT_EQ(h1->capacity, 700000000u);
  EXPECT_EQ(h1->freeBytes, 0u);  // a minus sign is no size near 2^64
  EXPECT_EQ(h1->mediumKind, 4u);
  EXPECT_EQ(h1->fileSystem, 11u);
  EXPECT_EQ(h1->volumeModified, dateOf("2019-06-01", "08:00"));
  const std::vector<itemInfo> a = itemsOf(d1);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].itemId, 2u);  // 1 went to the file listed first
  EXPECT_EQ(a[0].typeCode, 1u);
  // The report gives this folder a DATE, yet the stored folder carries none.
  EXPECT_EQ(a[0].modified, 0u);
  EXPECT_EQ(a[1].itemId, 3u);
  EXPECT_EQ(a[1].parentId, 2u);
  EXPECT_EQ(a[1].modified, dateOf("2019-06-02", "09:15"));
  EXPECT_NE(a[1].flags & itemFlagComment, 0u);
  EXPECT_EQ(itemName(d1, 3), "a.jpg");
  EXPECT_EQ(dbTestUtf8(dbItemText(d1, 3, ieComment)), "beach");

  const std::vector<itemInfo> b = itemsOf(d2);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].itemId, 1u);
  EXPECT_EQ(itemName(d2, 1), "early.txt");
  // An EXT element that is present but empty still adds its dot.
  EXPECT_EQ(itemName(d2, 5), "readme.");
  // The PATH \x has no closing backslash and still leads to folder x, id 4.
  EXPECT_EQ(b[2].parentId, 4u);
  EXPECT_EQ(b[2].size, 0u);
  const CatHeader* h2 = dbGetCatPtr(d2);
  EXPECT_EQ(h2->capacity, 7u);  // none given: the files' sizes
  EXPECT_EQ(h2->mediumKind, 6u);
  EXPECT_EQ(text(d2, ceComment), "Imported from WhereIsIt XML Data\n");
  EXPECT_EQ(log.count("items naming no disk of the report were left out"), 1u);

  // Exported to XML, every item is there, and the document is well formed.
  const std::string exported = imptest::exportXml(ids);
  // Without xmllint on the machine only this well-formedness check is dropped; the counts below
  // are checked either way.
  if (testenv::haveTool("xmllint")) {
    EXPECT_EQ(testenv::run({"xmllint", "--noout", exported}), 0);
  }
  const std::string x = imptest::exportedText(exported);
  EXPECT_EQ(imptest::countOf(x, "<Item "), 3u);  // the files; folders are containers
  for (const char* id : {"<Item ID=\"1\"", "<Item ID=\"3\" parentID=\"2\"", "<Item ID=\"5\" parentID=\"4\""})
    EXPECT_EQ(imptest::countOf(x, id), 1u) << id;

  // Saved at once: the second reader takes the files and they reload alike.
  imptest::expectReadAndReloaded(ids);
}

// Two reports differ only in a closing, empty disk element. With it, the files naming X and Y have
// no disk to join; without it, X and Y each become a catalog.
TEST(WhereIsItImport, WithoutDisksTheFilesMakeTheirOwn) {
  importEnv env;
  const rwTime before = cnvNowRwTime(true);
  const std::string xml = report(item("File", {{"NAME", "f1"}, {"DISK_NAME", "X"}, {"SIZE", "5"}}) +
                                 item("File", {{"NAME", "f2"}, {"DISK_NAME", "X"}, {"SIZE", "6"}}) +
                                 item("File", {{"NAME", "g"}, {"DISK_NAME", "Y"}}) + item("Disk", {}) );
  // The last element is a disk: then the files' disks are the report's, and
  // only the unnamed disk is there.
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("a.xml", xml)), stOk);
  // A single disk element, even an empty one, stops the files from making disks of their own, so
  // neither X nor Y appears.
  ASSERT_EQ(env.added().size(), 1u);
  EXPECT_EQ(text(env.added()[0], ceName), "New Catalog");
  EXPECT_TRUE(itemsOf(env.added()[0]).empty());

  importEnv again;
  const std::string noDisks = report(item("File", {{"NAME", "f1"}, {"DISK_NAME", "X"}, {"SIZE", "5"}}) +
                                     item("File", {{"NAME", "f2"}, {"DISK_NAME", "X"}, {"SIZE", "6"}}) +
                                     item("File", {{"NAME", "g"}, {"DISK_NAME", "Y"}}));
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("b.xml", noDisks)), stOk);
  const std::vector<uint32_t> ids = again.added();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(text(ids[0], ceName), "X");
  // The line feed after the fixed comment text stays even when there is no description.
  EXPECT_EQ(text(ids[0], ceComment), "Imported from WhereIsIt XML Data\n");
  EXPECT_EQ(itemsOf(ids[0]).size(), 2u);
  // No disk gives a capacity here, so it is the sum of the files of X: 5 + 6 = 11.
  EXPECT_EQ(dbGetCatPtr(ids[0])->capacity, 11u);
  // The report holds no date, so the catalog's date must not lie before the clock value read ahead
  // of the import.
  EXPECT_GE(dbGetCatPtr(ids[0])->volumeModified, before);
  EXPECT_EQ(text(ids[1], ceName), "Y");
}

TEST(WhereIsItImport, DiskKindsAndNames) {
  const std::tuple<const char*, uint32_t, uint32_t> kinds[] = {
      {"Audio CD", 5, 11},  {"CD-ROM", 4, 11},  {"cd-rw", 4, 11},        {"CD-R", 4, 11},     {"DVD-ROM", 6, 10},
      {"DVD+R DL", 17, 10}, {"Floppy", 1, 6},   {"Floppy 1.44", 1, 6},   {"Flopp0,10,0", 10, 7},
      {"iomega ZIP 100", 2, 6}, {"Hard disk", 0, 5}, {"Virtual Hard disk", 0, 5}, {"Network drive", 9, 7},
      {"Tape", 10, 7},      {"", 10, 7},
  };
  for (const auto& [t, medium, fs] : kinds) {
    // No row expects 99, so a call that left the file-system kind unwritten would fail the check.
    uint32_t fileSystem = 99;
    EXPECT_EQ(wiImpDiskKinds(t, &fileSystem), medium) << t;
    EXPECT_EQ(fileSystem, fs) << t;
  }
  importEnv env;
  const std::string xml = report(item("Disk", {{"DISK_NAME", "Photos"}, {"VOLUME_LABEL", "PHOTOS"}, {"DESCRIPTION", "d"}}) +
                                 item("Disk", {{"NAME", "vol"}, {"EXT", "x"}}) +
                                 item("Disk", {{"DISK_NAME", "Backup"}, {"VOLUME_LABEL", "Old"}}));
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("k.xml", xml)), stOk);
  const std::vector<uint32_t> ids = env.added();
  ASSERT_EQ(ids.size(), 3u);
  // The label PHOTOS differs from the name Photos in letter case alone and is therefore not
  // appended.
  EXPECT_EQ(text(ids[0], ceComment), "Imported from WhereIsIt XML Data\nd");
  EXPECT_EQ(dbGetCatPtr(ids[0])->mediumKind, 0u);  // no DISK_TYPE
  // Without a DISK_NAME the catalog is named from NAME and EXT; in the first test DISK_NAME won
  // over NAME.
  EXPECT_EQ(text(ids[1], ceName), "vol.x");
  EXPECT_EQ(text(ids[2], ceComment), "Imported from WhereIsIt XML Data\nOld");
}

}  // namespace
