/*
 * Drives the importer from whole XML fixtures down to the catalogs it adds, then checks the
 * helpers beneath it one by one. An end-to-end test writes a fixture, dispatches it while an
 * importEnv is alive and takes the new catalog ids from env.added(). With such an id it compares
 * items, texts, header counts and, in one test, the recorded events. The other tests call the node
 * counter, the decimal reader, the record maker, the path cache and the append step on local
 * objects, which they free themselves where those own stores.
 */
#include "exchange/importBrokenX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "exchange/import_test.h"
#include "logCapture.h"

namespace {

using imptest::importEnv;

// A disk with two folders of two files each, a comment between two files
// and the sizes and dates that the reading rules care about.
const char* const kTwoFolders = R"(<?xml version="1.0" encoding="windows-1252"?>
<Broken_X_Database>
 <Disk Name="Holiday" Disk_ID="" Volume-ID="ABCD-1234">
  <Dateiordner Name="A" Date="2019-05-04">
   <File Name="a1.jpg" Size="100" Date="2019-05-04 00:00"/>
   <File Name="a2.jpg" Size=" 200" Date="1959-12-31"/>
  </Dateiordner>
  <file_FOLDERx Name="B" Date="2020-01-02 08:15">
   <File Name="b1.mov" Size="5000000000"/>
   <!-- not an item -->
   <File Name="b2" Size="-5"/>
  </file_FOLDERx>
 </Disk>
</Broken_X_Database>
)";

using imptest::itemsOf;
using imptest::readerFields;
using imptest::text;

// Expected dates go through strToRwTime, the same conversion type the items hold, so equality here
// shows which text the importer read and not how the conversion itself counts.
rwTime dateOf(const char* date, const char* time = "") {
  return strToRwTime(strFromAnsi(date), strFromAnsi(time), true);
}

// Ids run level by level: A is 1 and B is 2, then a1 and a2 are 3 and 4, b1 and b2 are 5 and 6.
// The comment between b1 and b2 takes no id, otherwise b2 would be 7.
TEST(BrokenX, TwoFoldersGiveTheirIdsSizesCountsDatesAndTexts) {
  importEnv env;
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("disk.xml", kTwoFolders)), stOk);
  ASSERT_EQ(env.added().size(), 1u);
  const uint32_t id = env.added()[0];
  const std::vector<itemInfo> items = itemsOf(id);
  // An ASSERT, because the loop below indexes six entries.
  ASSERT_EQ(items.size(), 6u);
  struct expected {
    uint32_t parent;
    uint64_t size;
    bool folder;
    uint32_t children;
    rwTime modified;
  };
  // Row i describes the item with id i + 1. Folder A holds 100 + 200 = 300, folder B 5000000000 +
  // 0.
  const expected want[] = {
      {0, 300, true, 2, dateOf("2019-05-04", "12:00")},
      {0, 5000000000ull, true, 2, dateOf("2020-01-02", "08:15")},
      {1, 100, false, 0, dateOf("2019-05-04", "12:00")},  // 00:00 reads as noon
      {1, 200, false, 0, 0},                              // before 1960: no date
      {2, 5000000000ull, false, 0, 0},                    // kept whole
      {2, 0, false, 0, 0},                                // a sign: not a number
  };
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(items[i].itemId, i + 1);
    EXPECT_EQ(items[i].parentId, want[i].parent);
    EXPECT_EQ(items[i].size, want[i].size);
    EXPECT_EQ((items[i].flags & itemFlagFolder) != 0, want[i].folder);
    EXPECT_EQ(items[i].flags & ~uint32_t(itemFlagFolder), 0u);
    // In a folder typeCode carries the number of its direct children; in these files it stays 0.
    EXPECT_EQ(items[i].typeCode, want[i].children);
    EXPECT_EQ(items[i].modified, want[i].modified);
  }
  // If the conversion gave 0 for this date, the comparison above could pass with both sides empty.
  EXPECT_NE(want[0].modified, 0u);
  EXPECT_EQ(dbTestUtf8(dbItemText(id, 5, ieName)), "b1.mov");
  const CatHeader* h = dbGetCatPtr(id);
  // 300 + 5000000000; the sum does not fit in 32 bits, so a narrowed size would show here.
  EXPECT_EQ(h->capacity, 5000000300ull);
  EXPECT_EQ(h->fileCount, 4u);
  EXPECT_EQ(h->folderCount, 2u);
  EXPECT_EQ(h->itemCount, 6u);
  EXPECT_EQ(h->parentFolderId, 0u);
  EXPECT_EQ(text(id, ceName), "Holiday");
  EXPECT_EQ(text(id, ceVolumeName), "Holiday");
  EXPECT_EQ(text(id, ceComment), "Imported from BrokenX XML Data");
  EXPECT_EQ(text(id, ceSerialNumber), "ABCD-1234");  // Disk_ID empty: Volume-ID
  // The hand-over: request 22370001 of app event 32907, then 32786 with value 1.
  const auto ev = env.events();
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(ev[0], std::make_pair(uint32_t(appEventUiRequest), int64_t(lsRequestAddHeader)));
  EXPECT_EQ(ev[1], std::make_pair(uint32_t(appEventCatalogAdded), int64_t(id)));
  EXPECT_EQ(ev[2].second, 1);
  EXPECT_TRUE(env.messages().empty());

  // Saved at once: the second reader takes the file, and a reload gives the same tree.
  const std::string path = imptest::catalogPath(id);
  const auto f = readerFields(path);
  EXPECT_EQ(f.at("itemCount"), "6");
  EXPECT_EQ(f.at("capacity"), "5000000300");
  // The reload is followed by an explicit load of the item data, which itemsOf and dbItemText then
  // read back.
  ASSERT_EQ(lsReloadCatalog(id, nullptr, false), stOk);
  ASSERT_EQ(lsLoadCatData(id, false, false), stOk);
  const std::vector<itemInfo> again = itemsOf(id);
  ASSERT_EQ(again.size(), items.size());
  // Compares the records byte for byte, so fields with no check of their own above are covered
  // too. The size check before it keeps memcmp within both arrays.
  EXPECT_EQ(std::memcmp(again.data(), items.data(), items.size() * sizeof(itemInfo)), 0);
  EXPECT_EQ(dbTestUtf8(dbItemText(id, 3, ieName)), "a1.jpg");
}

// The disk elements are called D1 to D3: a child element of the root is taken as a disk whatever
// its name. One fixture serves both scopes, each with its own importEnv.
TEST(BrokenX, ThreeDisksGiveThreeCatalogsAndAFailedHandOverStopsTheRest) {
  const std::string three = R"(<Broken_X_Database>
 <D1 Name="one"><File Name="x" Size="1"/></D1>
 <!-- between the disks -->
 <D2 Name="two"><File Name="y" Size="2"/></D2>
 <D3 Name="three"><File Name="z" Size="3"/></D3>
</Broken_X_Database>)";
  const std::string path = imptest::writeFixture("three.xml", three);
  {
    importEnv env;
    ASSERT_EQ(imptest::dispatchFile(path), stOk);
    const auto ids = env.added();
    ASSERT_EQ(ids.size(), 3u);
    // Consecutive ids show that the comment between the disks used none up.
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[1] + 1);
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(text(ids[i], ceName), names[i]);
      EXPECT_EQ(dbGetCatPtr(ids[i])->capacity, uint64_t(i + 1));
    }
  }
  {
    // The second hand-over fails on the user-interface thread: nothing of it
    // is saved or announced, the third disk is not imported, and 22034 shows.
    importEnv env;
    imptest::rec().handOverAnswer = stFail;
    // Only the second hand-over gets the failing answer, so the first disk is complete by then and
    // the third must not be reached.
    imptest::rec().failNth = 2;
    const uint32_t before = dbCatCount();
    EXPECT_NE(imptest::dispatchFile(path), stOk);
    EXPECT_EQ(env.added().size(), 1u);
    EXPECT_EQ(dbCatCount(), before + 1);
    EXPECT_EQ(env.messages(), std::vector<uint32_t>{xmlMsgNotImported});
    size_t files = 0;
    // Counts regular files directly in the root folder only; the single one is the catalog of the
    // first disk.
    for (const auto& e : std::filesystem::directory_iterator(env.root())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
  }
}

// The same disk is written in three encodings and must give the same UTF-8 texts: the sharp s is
// the byte DF in the ANSI row and C3 9F in the others. The literals are split after it because the
// following e is a hex digit and would be drawn into the escape.
TEST(BrokenX, DocumentsReadAsTheirEncodingSays) {
  struct row {
    const char* what;
    std::string xml;
  };
  const row rows[] = {
      {"ANSI", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Broken_X_Database><Disk Name=\"Stra\xDF" "e\" "
               "Datentr\xE4" "ger-ID=\"S-1\"><File Name=\"caf\xE9\" Size=\"1\"/></Disk></Broken_X_Database>"},
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Broken_X_Database><Disk Name=\"Stra\xC3\x9F" "e\" "
                "Datentr\xC3\xA4" "ger-ID=\"S-1\"><File Name=\"caf\xC3\xA9\" Size=\"1\"/></Disk></Broken_X_Database>"},
      {"BOM", "\xEF\xBB\xBF<Broken_X_Database><Disk Name=\"Stra\xC3\x9F" "e\" "
              "Datentr\xC3\xA4" "ger-ID=\"S-1\"><File Name=\"caf\xC3\xA9\" Size=\"1\"/></Disk></Broken_X_Database>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new environment for each row, so that env.added() holds the id of this row alone.
    importEnv env;
    ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("enc.xml", r.xml)), stOk);
    ASSERT_EQ(env.added().size(), 1u);
    const uint32_t id = env.added()[0];
    EXPECT_EQ(text(id, ceName), "Stra\xC3\x9F" "e");
    EXPECT_EQ(text(id, ceSerialNumber), "S-1");
    EXPECT_EQ(dbTestUtf8(dbItemText(id, 1, ieName)), "caf\xC3\xA9");
  }
}

TEST(BrokenX, NodeCountsAndSizeTexts) {
  pf::xmlDocument doc;
  const std::string xml = "<D><!--c--><F Name=\"a\">text<G/></F><H/></D>";
  ASSERT_EQ(doc.parse(xml.data(), xml.size()), 0);
  uint64_t n = 0;
  // The root D itself is not counted, only what lies below it at any depth.
  EXPECT_EQ(impCountNodes(doc.root(), &n), stOk);
  EXPECT_EQ(n, 5u);  // comment, F, its text, G, H
  const std::pair<const char*, uint64_t> sizes[] = {
      {"5000000000", 5000000000ull}, {"  42kB", 42}, {"+7", 0}, {"-7", 0}, {"", 0}, {"x1", 0},
      {"99999999999999999999999", impMaxSize}, {"9223372036854775808", impMaxSize},  {nullptr, 0},
  };
  // The null row is passed as an empty text, so impDecimal never gets a null pointer here. Reading
  // stops at the first character that is no digit: "  42kB" gives 42.
  for (const auto& [t, v] : sizes) EXPECT_EQ(impDecimal(t ? t : ""), v) << (t ? t : "(none)");
}

TEST(BrokenX, HugeSizesStayWithinWhatACatalogHolds) {
  // Sizes of 2^63 and more would make the saved catalog unloadable: they and
  // the sums above them are held at 2^63 - 1.
  importEnv env;
  const std::string xml = R"(<Broken_X_Database><Disk Name="huge">
    <File_Folder Name="F"><File Name="a" Size="9000000000000000000"/><File Name="b" Size="9000000000000000000"/></File_Folder>
    <File Name="c" Size="99999999999999999999999"/></Disk></Broken_X_Database>)";
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("huge.xml", xml)), stOk);
  ASSERT_EQ(env.added().size(), 1u);
  const uint32_t id = env.added()[0];
  const std::vector<itemInfo> items = itemsOf(id);
  ASSERT_EQ(items.size(), 4u);
  // Each of the two files is below the limit of 9223372036854775807, but their sum of
  // 18000000000000000000 is above it, so this value comes from the adding. That of c comes from
  // reading its digits.
  EXPECT_EQ(items[0].size, impMaxSize);  // the folder
  EXPECT_EQ(items[1].size, impMaxSize);  // c
  EXPECT_EQ(dbGetCatPtr(id)->capacity, impMaxSize);
  DA table{};
  FDA data{};
  ASSERT_EQ(dbCatItemTable(id, &table), stOk);
  ASSERT_EQ(dbCatGetItemStore(id, &data, false), stOk);
  uint32_t at = 0;
  // A null result means that no damage was found; otherwise the failure message shows the position
  // in at.
  EXPECT_EQ(lsStructureDamage(table, data, &at), nullptr) << at;
  ASSERT_EQ(lsReloadCatalog(id, nullptr, false), stOk);
  EXPECT_EQ(lsLoadCatData(id, false, false), stOk);
}

TEST(BrokenX, TheImportedCatalogRecord) {
  CatHeader h;
  // Filled with a pattern first, so that a field the function leaves unset does not pass the zero
  // checks by chance.
  std::memset(static_cast<void*>(&h), 0x5A, sizeof h);
  const rwTime before = cnvNowRwTime(false);
  ASSERT_EQ(impNewCatalogRecord(&h), stOk);
  EXPECT_EQ(h.format, 2u);
  EXPECT_EQ(h.headerSize, 144u);
  EXPECT_EQ(h.itemInfoSize, 36u);
  EXPECT_EQ(h.flags, uint32_t(catFlagUtf8Texts));
  EXPECT_EQ(h.changedFlags, 15);
  EXPECT_EQ(h.fileAccess, 4);
  EXPECT_EQ(h.formatRevision, 2u);
  EXPECT_EQ(h.createdBy, cnvOwnVersionStamp);
  EXPECT_EQ(h.modifiedBy, cnvOwnVersionStamp);
  // The creation time is held between two readings of the clock, as its exact value cannot be
  // known.
  EXPECT_GE(h.created, before);
  EXPECT_LE(h.created, cnvNowRwTime(false));
  EXPECT_EQ(h.catalogId, 0u);
  EXPECT_EQ(h.capacity, 0u);
  EXPECT_EQ(h.mediumKind, 0u);
  EXPECT_EQ(h.fileSystem, 0u);
  EXPECT_EQ(h.itemTable.capacity, impItemTableRecords);
  EXPECT_NE(h.itemTable.mutex, uHandle{0});
  EXPECT_EQ(h.itemData.capacity, impItemDataBytes);
  // The record is never handed over, so the test has to release both stores.
  memFreeDA(&h.itemTable);
  memFreeFDA(&h.itemData);

  // A store that cannot be made leaves nothing allocated.
  memFailInitsOfSize(impItemDataBytes);
  EXPECT_EQ(impNewCatalogRecord(&h), stNoMemory);
  // Ends the forced failure, which would otherwise reach into later tests of the same process.
  memFailInitsOfSize(0);
  EXPECT_EQ(h.itemTable.data, nullptr);
}

// A path must find the same id with and without its closing backslash. An unknown path of one part
// falls to the root (0), while a deeper one gives impNoParent.
TEST(ImportedCatalogs, TheFolderPathCache) {
  impCatalog c;
  ASSERT_EQ(impUsePathCache(&c), stOk);
  EXPECT_EQ(impFolderPath("\\Photos\\", "2019"), "\\Photos\\2019");
  EXPECT_EQ(impFolderPath("\\", "Photos"), "\\Photos");
  EXPECT_EQ(impFolderPath("", "Photos"), "\\Photos");
  ASSERT_EQ(impRegisterFolder(&c, "\\", "Photos", 1), stOk);
  ASSERT_EQ(impRegisterFolder(&c, "\\Photos\\", "2019", 2), stOk);
  // Registering a known path succeeds but changes nothing: the rows below still expect 2, not 9.
  ASSERT_EQ(impRegisterFolder(&c, "\\Photos", "2019", 9), stOk);  // the same path again: first wins
  const std::pair<const char*, uint32_t> rows[] = {
      {"", 0},
      {"\\", 0},
      {"Loose", 0},                       // no backslash, no folder
      {"\\Photos\\2019\\", 2},
      {"\\Photos\\2019", 2},
      {"\\photos\\2019", impNoParent},  // exact, case counts
      {"\\Photos", 1},
      {"\\Other", 0},                    // below the root
      {"\\Later\\Sub", impNoParent},   // a folder not yet listed
  };
  for (const auto& [path, id] : rows) EXPECT_EQ(impParentForPath(c, path), id) << path;
  impFreeCatalog(&c);
}

// The folder's typeCode rises to 1 through the file below it. The stray item has no parent whose
// count could rise, yet it counts as a file, which makes fileCount 2.
TEST(ImportedCatalogs, AppendingKeepsTheParentsChildCountAndTheCounts) {
  impCatalog c;
  ASSERT_EQ(impStartCatalog(&c, 7), stOk);
  EXPECT_EQ(c.header.parentFolderId, 7u);
  itemInfo folder{1, 0, 0, itemFlagFolder, 0, 0, 0, 0};
  itemInfo file{2, 1, 10, 0, 0, 0, 0, 0};
  itemInfo stray{3, impNoParent, 5, 0, 0, 0, 0, 0};
  ASSERT_EQ(impAppendItem(&c, folder, "F"), stOk);
  ASSERT_EQ(impAppendItem(&c, file, "f", "a note"), stOk);
  ASSERT_EQ(impAppendItem(&c, stray, "s"), stOk);
  const auto* items = reinterpret_cast<const itemInfo*>(c.header.itemTable.data);
  EXPECT_EQ(items[0].typeCode, 1u);
  EXPECT_EQ(c.header.fileCount, 2u);
  EXPECT_EQ(c.header.folderCount, 1u);
  uint32_t len = 0;
  uint8_t* data = nullptr;
  ASSERT_EQ(memGetFDA(&c.header.itemData, 2, ieComment, &len, &data), stOk);
  // The text is built from pointer and length, so the check does not depend on a closing zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), len), "a note");
  impFreeCatalog(&c);
}

}  // namespace
