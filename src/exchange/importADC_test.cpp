/*
 * Builds small documents in memory, writes them to fixture files, imports them through the shared
 * dispatch helper and checks the resulting catalogs, items and log messages. The rec struct and
 * adc() produce the XML, so a test lists only the values that matter to it. One test covers
 * grouping by disk, the tree and the sizes, one covers records without a disk name, and one covers
 * encodings, unsuitable item names and a document without records. Each import runs under its own
 * importEnv, whose list of added catalogs is what the checks start from.
 */
#include "exchange/importADC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "exchange/import_test.h"
#include "exchange/importerTools.h"
#include "logCapture.h"

namespace {

using imptest::importEnv;
using imptest::itemName;
using imptest::itemsOf;
using imptest::text;

// One File_Info record of the fields given (empty ones left out).
struct rec {
  // The defaults let a test give just the leading fields; the order of the arguments is that of
  // the fields below.
  rec(std::string d, std::string n, std::string p = "", std::string s = "", std::string dt = "", std::string t = "",
      std::string ty = "", std::string cat = "", std::string com = "")
      : disk(std::move(d)), name(std::move(n)), path(std::move(p)), size(std::move(s)), date(std::move(dt)),
        time(std::move(t)), type(std::move(ty)), category(std::move(cat)), comment(std::move(com)) {}
  std::string disk, name, path, size, date, time, type, category, comment;
  // Leaves out the Disk_Name element altogether, whereas an empty disk still writes an empty
  // element. The importer treats the two differently.
  bool noDisk = false;
};

// The value goes in unescaped, so fixtures must not contain raw markup characters such as & or <.
std::string element(const char* tag, const std::string& v) {
  return v.empty() ? std::string() : "<" + std::string(tag) + ">" + v + "</" + tag + ">";
}

// The Header element stands before the first File_Info so that the importer has something to skip.
// A caller passes its own head to declare another encoding.
std::string adc(const std::vector<rec>& records, const std::string& head = "<?xml version=\"1.0\"?>\n") {
  std::string x = head + "<DOC_Index><Header>ignored</Header>\n";
  for (const rec& r : records) {
    x += "<File_Info>";
    if (!r.noDisk) x += "<Disk_Name>" + r.disk + "</Disk_Name>";
    x += element("File_Name", r.name) + element("File_Path", r.path) + element("File_Size", r.size) +
         element("File_Date", r.date) + element("File_Time", r.time) + element("Type", r.type) +
         element("Category", r.category) + element("File_Comment", r.comment);
    x += "</File_Info>\n";
  }
  return x + "</DOC_Index>\n";
}

// Uses the same conversion as the importer, so the checks show that the right date and time texts
// reach the item, not that the conversion itself is correct.
rwTime dateOf(const char* date, const char* time) { return strToRwTime(strFromAnsi(date), strFromAnsi(time), true); }

TEST(AdcImport, RunsOfDiskNamesBecomeCatalogsWithTheirTrees) {
  importEnv env;
  logCapture log(2);
  // The order is part of the test: "a" continues the run of "A", "Later" comes after a file that
  // names it as its path, and the final "A" follows "B" and so must not rejoin the first catalog.
  const std::vector<rec> records = {
      {"A", "Data", "\\", "", "2020-01-01", "", "Folder", "", ""},
      {"A", "a.txt", "\\Data\\", "1 KB", "2020-03-04", "10:30", "", "Work", "old"},
      {"A", "b.txt", "\\Data", "12KB", "2020-03-04", "", "", "Work", ""},
      {"a", "early.txt", "\\Later\\", "2,5 MB", "", "", "", "", ""},  // same disk: case ignored
      {"a", "Later", "\\", "3 GB", "", "", "FOLDER x", "", "note"},
      {"B", "c.txt", "", "2048 bytes", "1959-12-31", "", "", "", ""},
      {"A", "d.txt", "\\", "1 234", "", "", "", "", ""},
  };
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("adc.xml", adc(records))), stOk);
  const std::vector<uint32_t> ids = env.added();
  // A run ends at each change of name, so equal names that aren't adjacent give separate catalogs.
  ASSERT_EQ(ids.size(), 3u);  // A, B, and A again
  EXPECT_EQ(text(ids[0], ceName), "A");
  EXPECT_EQ(text(ids[0], ceVolumeName), "A");
  EXPECT_EQ(text(ids[0], ceComment), "Imported from Advanced Disk Catalog XML Data");
  EXPECT_EQ(text(ids[1], ceName), "B");
  EXPECT_EQ(text(ids[2], ceName), "A");
  EXPECT_TRUE(env.messages().empty());

  const std::vector<itemInfo> a = itemsOf(ids[0]);
  ASSERT_EQ(a.size(), 5u);
  // The children value is compared with typeCode, which for a folder is expected to hold the
  // number of its direct children: 2 for "Data", 0 for "Later".
  struct want {
    uint32_t parent;
    uint64_t size;
    bool folder, comment;
    uint32_t children;
    rwTime modified;
  };
  // Sizes use binary units: "1 KB" is 1024 and "12KB" is 12288. For "2,5 MB" the expected value is
  // 2 * 1048576 = 2097152, so the part after the comma is dropped.
  const want rows[] = {
      {0, 0, true, false, 2, 0},                                  // folders keep no date
      {1, 1024, false, true, 0, dateOf("2020-03-04", "10:30")},
      {1, 12288, false, true, 0, dateOf("2020-03-04", "")},
      {0, 2097152, false, false, 0, 0},  // its folder comes after it: the volume's root
      {0, 3221225472ull, true, true, 0, 0},
  };
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // Ids follow the order of the records, starting at 1, so row i must carry id i + 1.
    EXPECT_EQ(a[i].itemId, i + 1);
    EXPECT_EQ(a[i].parentId, rows[i].parent);
    EXPECT_EQ(a[i].size, rows[i].size);
    EXPECT_EQ((a[i].flags & itemFlagFolder) != 0, rows[i].folder);
    EXPECT_EQ((a[i].flags & itemFlagComment) != 0, rows[i].comment);
    EXPECT_EQ(a[i].typeCode, rows[i].children);
    EXPECT_EQ(a[i].modified, rows[i].modified);
  }
  // The three comments cover both texts present, a category alone, and a comment alone.
  EXPECT_EQ(dbTestUtf8(dbItemText(ids[0], 2, ieComment)), "old\nFileCategory: Work");
  EXPECT_EQ(dbTestUtf8(dbItemText(ids[0], 3, ieComment)), "FileCategory: Work");
  EXPECT_EQ(dbTestUtf8(dbItemText(ids[0], 5, ieComment)), "note");
  const CatHeader* h = dbGetCatPtr(ids[0]);
  // The sum is 2111488; the 3 GB listed for the folder "Later" must not show up in it.
  EXPECT_EQ(h->capacity, 1024u + 12288u + 2097152u);  // files only
  EXPECT_EQ(h->fileCount, 3u);
  EXPECT_EQ(h->folderCount, 2u);
  EXPECT_EQ(h->freeBytes, 0u);
  EXPECT_EQ(h->fileAccess, impProtection);
  // Only "early.txt" precedes its folder, so the message is expected once.
  EXPECT_EQ(log.count("items listed before their folder were put into the volume's root"), 1u);

  const std::vector<itemInfo> b = itemsOf(ids[1]);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].itemId, 1u);  // ids count per catalog
  EXPECT_EQ(b[0].size, 2048u);
  // The record's date in 1959 is expected to come out as 0, the same value as no date.
  EXPECT_EQ(b[0].modified, 0u);
  // "1 234" is read as one number, with the space taken as a digit separator.
  EXPECT_EQ(itemsOf(ids[2])[0].size, 1234u);

  // Not saved at once; once saved, the second reader takes each file and a
  // reload gives the same tree.
  for (const uint32_t id : ids) ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  // Needs the saves above, since it compares what was written with what is in memory.
  imptest::expectReadAndReloaded(ids);
}

TEST(AdcImport, RecordsWithoutADiskNameGoIntoANewCatalog) {
  importEnv env;
  logCapture log(2);
  // The disk name is empty here too, but noDisk keeps the element out, so this record tests the
  // start of a document with no name known yet.
  rec loose{"", "first.txt", "", "1", "", "", "", "", ""};
  loose.noDisk = true;
  const std::vector<rec> records = {
      loose,
      {"Named", "n.txt", "", "2", "", "", "", "", ""},
      {"", "e1.txt", "", "3", "", "", "", "", ""},
      {"", "e2.txt", "", "4", "", "", "", "", ""},
  };
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("adc.xml", adc(records))), stOk);
  const std::vector<uint32_t> ids = env.added();
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(text(ids[0], ceName), "New Catalog");
  EXPECT_EQ(text(ids[1], ceName), "Named");
  // The empty name differs from "Named" and therefore opens a second unnamed catalog rather than
  // returning to the first.
  EXPECT_EQ(text(ids[2], ceName), "New Catalog");
  EXPECT_EQ(itemsOf(ids[0]).size(), 1u);
  // Two records with equal empty names form one run and share a catalog.
  EXPECT_EQ(itemsOf(ids[2]).size(), 2u);
  EXPECT_EQ(itemName(ids[2], 2), "e2.txt");
  // One message for each of the two unnamed catalogs, not one for each of their three records.
  EXPECT_EQ(log.count("records without a disk name went into the catalog"), 2u);
}

TEST(AdcImport, EncodingsNamesAndEmptyDocuments) {
  // The literal is split before the "e" because a hexadecimal escape would otherwise take that
  // letter as another digit. The declaration says windows-1252 while the bytes are still UTF-8;
  // this file is only the source for the conversion below and isn't imported itself.
  const std::string utf8 = adc({{"Stra\xC3\x9F" "e", "caf\xC3\xA9", "", "1", "", "", "", "", ""},
                                {"Stra\xC3\x9F" "e", "..", "", "1", "", "", "", "", ""},
                                {"Stra\xC3\x9F" "e", "a/b", "", "1", "", "", "", "", ""}},
                               "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n");
  const std::string dir = testenv::freshDir("enc");
  testenv::writeFile(dir + "/utf8.xml", utf8);
  struct row {
    const char* what;
    std::string path;
  };
  std::vector<row> rows = {
      {"UTF-8 with a mark", imptest::writeFixture("bom.xml", "\xEF\xBB\xBF" + adc({{"Stra\xC3\x9F" "e", "caf\xC3\xA9", "", "1"},
                                                                                  {"Stra\xC3\x9F" "e", "..", "", "1"},
                                                                                  {"Stra\xC3\x9F" "e", "a/b", "", "1"}}))},
      {"UTF-8 without one", imptest::writeFixture("plain.xml", adc({{"Stra\xC3\x9F" "e", "caf\xC3\xA9", "", "1"},
                                                                   {"Stra\xC3\x9F" "e", "..", "", "1"},
                                                                   {"Stra\xC3\x9F" "e", "a/b", "", "1"}}))},
  };
  // Without the tool the Windows-1252 row is left out and the UTF-8 rows still run.
  if (testenv::haveTool("iconv")) {
    const std::string ansi = dir + "/ansi.xml";
    ASSERT_EQ(testenv::run({"sh", "-c", "iconv -f UTF-8 -t WINDOWS-1252 '" + dir + "/utf8.xml' > '" + ansi + "'"}), 0);
    rows.push_back({"Windows-1252", ansi});
  }
  // All rows hold the same three records, so the same expectations apply whatever the encoding.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    importEnv env;
    logCapture log(2);
    ASSERT_EQ(imptest::dispatchFile(r.path), stOk);
    ASSERT_EQ(env.added().size(), 1u);
    const uint32_t id = env.added()[0];
    EXPECT_EQ(text(id, ceName), "Stra\xC3\x9F" "e");
    EXPECT_EQ(itemName(id, 1), "caf\xC3\xA9");
    EXPECT_EQ(itemName(id, 2), "_");  // a name may not lead out of its folder
    EXPECT_EQ(itemName(id, 3), "a_b");
    // Two names are changed, ".." and "a/b", yet a single message is expected for the catalog.
    EXPECT_EQ(log.count("was changed to keep it in its folder"), 1u);
  }
  importEnv env;
  // With no File_Info element no catalog is ever opened, which counts as success and not as an
  // error.
  EXPECT_EQ(imptest::dispatchFile(imptest::writeFixture("none.xml", "<DOC_Index><Other/></DOC_Index>")), stOk);
  EXPECT_TRUE(env.added().empty());
  EXPECT_TRUE(env.messages().empty());
}

}  // namespace
