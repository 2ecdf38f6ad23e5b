/*
 * Edits exports of real catalogs, imports them again and checks which comments and tags change,
 * which stay, and what is counted, logged or reported. catalogOf builds a catalog through the
 * WinCatalog importer; the XML comes from ownFile or from a real export edited by a Python script.
 * reimport runs the import and returns the summary line, while valuesOf takes a snapshot before
 * and after for comparison. The helpers share the record behind imptest::rec(), so they read and
 * clear it under its lock. Each test creates its importEnv before it calls them.
 */
#include "exchange/importOwnData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/itemEntries.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "exchange/importWinCatalog.h"
#include "exchange/import_test.h"
#include "generator/fnkOptions.h"
#include "logCapture.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"

namespace {

using imptest::importEnv;
using imptest::itemName;
using imptest::itemsOf;

// A catalog of named files with created dates, built by the WinCatalog
// importer (a real catalog of the catalog list with UTF-8 texts).
uint32_t catalogOf(const std::vector<std::pair<std::string, std::string>>& files) {
  // The texts are pasted in without escaping, so a caller must pass XML-ready names: "b &amp;
  // c.txt" here becomes the item "b & c.txt".
  std::string xml = "<WinCatalog>";
  for (const auto& [path, created] : files) {
    // The name is what follows the last backslash: "Trips\beach.jpg" gives "beach.jpg", and a path
    // without one is its own name.
    const std::string name = path.substr(path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\') + 1);
    xml += "<Item><Disk>Photos</Disk><File_path>" + path + "</File_path><Filename>" + name + "</Filename><Created>" +
           created + "</Created><Comments>old " + name + "</Comments></Item>";
  }
  // Each file gets the comment "old " plus its name, so a later check can tell an untouched
  // comment from a written or an emptied one.
  strBlock p = strFromFileName(imptest::writeFixture("source.xml", xml + "</WinCatalog>"));
  EXPECT_EQ(xmlImpWinCatalog(0, p, 0), stOk);
  memFreeDA(&p);
  std::lock_guard g(imptest::rec().lock);
  // The importer's own lines are dropped here, so that reimport finds only the texts of its own
  // run.
  imptest::rec().texts.clear();
  const auto& events = imptest::rec().events;
  // The search runs from the newest event backwards, because a test may build more than one
  // catalog and needs the id of the one just added.
  for (auto e = events.rbegin(); e != events.rend(); ++e)
    if (e->first == appEventCatalogAdded) return uint32_t(e->second);
  // No event means that no catalog was added; the tests stop on this 0 with ASSERT_NE.
  return 0;
}

// Comment and tags of each item by name.
std::map<std::string, std::pair<std::string, std::string>> valuesOf(uint32_t catId) {
  // The key is the bare name without its folder, so items of the same name share one entry and the
  // last one read stays. Entry 10 holds the tags.
  std::map<std::string, std::pair<std::string, std::string>> m;
  for (const itemInfo& i : itemsOf(catId))
    m[itemName(catId, i.itemId)] = {imptest::entry(catId, i.itemId, ieComment), imptest::entry(catId, i.itemId, 10)};
  return m;
}

// Imports the file into one catalog and returns the last text recorded, which is the summary line,
// or an empty string when none was recorded. The texts are cleared afterwards, so that the next
// call cannot return this run's line.
std::string reimport(const std::string& path, uint32_t catId) {
  strBlock p = strFromFileName(path);
  const std::vector<Token> targets = {tokenMake(2, catId, 0)};
  EXPECT_EQ(xmlImpOwnData(0, p, targets), stOk);
  memFreeDA(&p);
  std::lock_guard g(imptest::rec().lock);
  const std::string last = imptest::rec().texts.empty() ? std::string() : imptest::rec().texts.back();
  imptest::rec().texts.clear();
  return last;
}

// Wraps the items in a complete export file. The root can be replaced, but it must still open an
// OrvistoExport element, since the closing tag is fixed. Its items attribute is the number that
// the summary shows in square brackets, 3 by default, whatever the file really holds.
std::string ownFile(const std::string& items, const char* root = "<OrvistoExport version=\"1\" items=\"3\">") {
  return imptest::writeFixture("own.xml", std::string("<?xml version=\"1.0\"?>\n") + root + "\n<Catalog ID=\"1\">\n" +
                                               items + "</Catalog>\n</OrvistoExport>\n");
}

#ifdef ORV_PYTHON
// Exports a catalog, edits it with a script and imports it as UTF-16, as UTF-8 with a byte order
// mark and as plain UTF-8. Three files get new values; e.txt and the folder Trips must keep
// theirs.
TEST(OwnDataImport, AnEditedExportChangesExactlyTheEditedItemsInEveryTextForm) {
  importEnv env;
  const uint32_t cat = catalogOf({{"Trips\\beach.jpg", "2015-03-04 10:00"},
                                  {"Trips\\b &amp; c.txt", "2016-05-06 08:00"},
                                  {"d.txt", "2017-01-01 09:30"},
                                  {"e.txt", "2018-01-01 09:30"}});
  ASSERT_NE(cat, 0u);
  // The snapshot has to precede the first import, since it is the reference for the items that the
  // script leaves alone.
  const auto before = valuesOf(cat);
  const std::string exported = imptest::exportXml({cat}, true);
  // The export is edited as a user's script would: three comments and tags.
  const std::string edit = R"(
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
new = {'beach.jpg': 'sunny', 'b & c.txt': 'amp', 'd.txt': 'plain'}
for item in tree.iter('Item'):
    n = item.find('name').text
    if n in new:
        item.find('comment').text = new[n]
        t = item.find('tags')
        if t is None:
            t = ET.SubElement(item, 'tags')
        t.text = 'x, y;z'
data = ET.tostring(tree.getroot(), encoding='unicode')
head = '<?xml version="1.0"?>\n'
open(sys.argv[2], 'wb').write((head + data).encode('utf-16'))
open(sys.argv[3], 'wb').write(b'\xef\xbb\xbf' + (head + data).encode('utf-8'))
open(sys.argv[4], 'wb').write((head + data).encode('utf-8'))
)";
  const std::string dir = testenv::freshDir("edited");
  // The order must follow the script's arguments: sys.argv[1] is the export and 2 to 4 are these
  // files. Python's utf-16 codec puts a byte order mark in front, the second form gets its three
  // mark bytes by hand, and the third has no mark.
  const std::string forms[] = {dir + "/utf16.xml", dir + "/utf8mark.xml", dir + "/utf8.xml"};
  ASSERT_EQ(testenv::run({ORV_PYTHON, "-c", edit, exported, forms[0], forms[1], forms[2]}), 0);
  // The catalog is not reset between the forms. From the second form on the new values are already
  // in place, so it is the summary's count that shows the items were found again.
  for (const std::string& f : forms) {
    SCOPED_TRACE(f);
    logCapture log(2);
    const std::string summary = reimport(f, cat);
    auto after = valuesOf(cat);
    for (const char* n : {"beach.jpg", "b & c.txt", "d.txt"}) {
      EXPECT_EQ(after[n].first, n == std::string("beach.jpg") ? "sunny" : n == std::string("d.txt") ? "plain" : "amp");
      // The script wrote "x, y;z", which mixes two separators, and both must end up as line
      // breaks.
      EXPECT_EQ(after[n].second, "x\ny\nz");  // kept as lines
    }
    EXPECT_EQ(after["e.txt"], before.at("e.txt"));
    EXPECT_EQ(after["Trips"], before.at("Trips"));
    // e.txt's unchanged comment is written back too: four found of four read.
    EXPECT_NE(summary.find("imported 4 of 4[5]"), std::string::npos) << summary;
    // With a single target the summary names the catalog by its id; with several it gives their
    // number instead.
    EXPECT_NE(summary.find("to catID " + std::to_string(cat) + "."), std::string::npos) << summary;
    // The import mark must be gone after each pass, as it keeps the savers away from the catalog
    // while it is set.
    EXPECT_FALSE(dbCatTestUse(cat, catUseImport));
  }
}
#endif

// A catalog the scan made of the corpus's camera JPEGs, exported with its
// editable data and edited by a script: the re-import changes the three
// edited items and no other.
TEST(OwnDataImport, AnEditedExportOfAScannedCatalogChangesOnlyTheEditedItems) {
  const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg";
  // An empty corpus directory is tested separately, because corpus would then be the absolute path
  // "/exif-samples/jpg", which says nothing about a corpus.
  if (testenv::corpusDir().empty() || !std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  importEnv env;
  scannedCatalogs lib;
  programRegister(programKind::orvisto);
  // Releases the options when the test ends, also when an ASSERT returns early. Being declared
  // after lib, it is destroyed before lib.
  struct released {
    ~released() { fnkOptionsRelease(); }
  } options;
  // Message recording is off only while the scan runs and is on again before the import under
  // test.
  importEnv::recordMessages(false);
  const uint32_t cat = lib.scanFolder(corpus, lib.folder(0, "Library"));
  importEnv::recordMessages(true);
  ASSERT_NE(cat, 0u);
  const auto before = valuesOf(cat);
  const char* const edited[] = {"Canon_40D.jpg", "Kodak_CX7530.jpg", "WWL_(Polaroid)_ION230.jpg"};
  // The three names must exist in the scanned catalog, otherwise the script would edit nothing. A
  // map holds a key once at most, so this proves presence, not that a single item has the name.
  for (const char* n : edited) ASSERT_EQ(before.count(n), 1u) << n;
  const std::string exported = imptest::exportXml({cat}, true);
  const std::string changed = testenv::freshDir("edited") + "/edited.xml";
  // With "-c" the script's sys.argv[0] is "-c" itself, so the export is argument 1, the output
  // file argument 2 and the names to edit start at 3. A missing comment or tags element is added,
  // so an item without either can be edited too.
  const std::string edit = R"(
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
for item in tree.iter('Item'):
    name = item.find('name').text
    if name in sys.argv[3:]:
        for tag, text in (('comment', 'seen in ' + name), ('tags', 'camera; sample')):
            e = item.find(tag)
            if e is None:
                e = ET.SubElement(item, tag)
            e.text = text
tree.write(sys.argv[2], encoding='utf-8', xml_declaration=True)
)";
  ASSERT_EQ(testenv::run({ORV_PYTHON, "-c", edit, exported, changed, edited[0], edited[1], edited[2]}), 0);
  reimport(changed, cat);
  auto after = valuesOf(cat);
  // The sizes must be compared before the loop, because after[name] inserts an empty entry for a
  // missing name and would hide the loss.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, values] : before) {
    SCOPED_TRACE(name);
    const bool isEdited = std::find(std::begin(edited), std::end(edited), name) != std::end(edited);
    // The script wrote "camera; sample"; the semicolon and its blank together make one line break,
    // so no line starts with a blank.
    if (isEdited) EXPECT_EQ(after[name], std::make_pair("seen in " + name, std::string("camera\nsample")));
    // The others, folders and same-named files of the subfolders among them,
    // are written back unchanged.
    else EXPECT_EQ(after[name], values);
  }
  EXPECT_FALSE(dbCatTestUse(cat, catUseImport));
}

// Two chosen catalogs take one pass each; a cancel in the first pass ends
// the run: the second catalog is not touched, both import marks are
// released and the run does not report completion.
TEST(OwnDataImport, ACancelInTheFirstOfTwoPassesLeavesTheSecondCatalog) {
  // Both catalogs hold the same six files, and the XML fits either of them. Only the cancel can
  // therefore keep the second one unchanged.
  importEnv env;
  std::vector<std::pair<std::string, std::string>> files;
  std::string items;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    files.emplace_back(name, "2019-02-03 04:05");
    items += "<Item><name>" + name + "</name><crDate>2019-02-03 04:05</crDate><comment>new " + name +
             "</comment></Item>\n";
  }
  // These are two separate imports of one list, which give two catalogs with different ids.
  const uint32_t first = catalogOf(files), second = catalogOf(files);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  ASSERT_NE(first, second);
  const auto before = valuesOf(second);
  const std::string file = ownFile(items, "<OrvistoExport version=\"1\" items=\"6\">");
  {
    // Building the catalogs may have recorded progress ends and text ids as well, and catalogOf
    // clears only the texts. The inner block gives the lock back before the import starts.
    std::lock_guard g(imptest::rec().lock);
    imptest::rec().progressEnds = 0;
    imptest::rec().textIds.clear();
  }
  imptest::rec().cancelAfter = 3;  // the position answers "cancelled" from the third item read
  strBlock p = strFromFileName(file);
  // The order of the tokens is the order of the passes, so first has to stand first for second to
  // be the untouched one.
  EXPECT_EQ(xmlImpOwnData(imptest::kWindow, p, {tokenMake(2, first, 0), tokenMake(2, second, 0)}), stCancelled);
  memFreeDA(&p);
  EXPECT_EQ(valuesOf(second), before);
  const auto changed = valuesOf(first);
  // Finds are written in batches, so the test does not fix how many of the items read before the
  // cancel arrive. Items 0 to 2 may be written or not; items 3 to 5 must not be.
  int written = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    if (changed.at(name).first == "new " + name) ++written;
    else EXPECT_GE(i, 3) << name << ": an item after the cancel was written";
  }
  EXPECT_LE(written, 3);
  EXPECT_FALSE(dbCatTestUse(first, catUseImport));
  EXPECT_FALSE(dbCatTestUse(second, catUseImport));
  EXPECT_TRUE(env.messages().empty()) << "a cancel is no failure";
  std::lock_guard g(imptest::rec().lock);
  // A cancelled run must still end its progress display, and exactly once for both catalogs
  // together.
  EXPECT_EQ(imptest::rec().progressEnds, 1);
  EXPECT_TRUE(imptest::rec().textIds.empty()) << "no completion line after a cancel";
}

// Runs one file with six items that each meet a different rule of matching, then a protected
// catalog, a found-items export, a file that cannot be opened and the two text helpers.
TEST(OwnDataImport, DatesNamesAndRefusals) {
  importEnv env;
  // The two jpg files test the date rule. The two dup.txt lie in different folders and have no
  // date, so their name alone fits both.
  const uint32_t cat = catalogOf({{"a.jpg", "2015-03-04 10:00"},
                                  {"b.jpg", "2015-03-04 10:00"},
                                  {"x\\dup.txt", ""},
                                  {"y\\dup.txt", ""},
                                  {"one.txt", ""}});
  ASSERT_NE(cat, 0u);
  const auto before = valuesOf(cat);
  // An empty date leaves the crDate element out altogether, which makes the import search by name
  // alone.
  const auto item = [](const std::string& name, const std::string& date, const std::string& rest) {
    return "<Item><name>" + name + "</name>" + (date.empty() ? "" : "<crDate>" + date + "</crDate>") + rest +
           "</Item>\n";
  };
  logCapture log(2);
  // Traced item by item: a.jpg is 60 minutes off and matches, b.jpg is 30 minutes off and does
  // not, dup.txt fits two items, ONE.TXT differs in case, one.txt matches, and the last a.jpg
  // carries no data.
  const std::string summary = reimport(
      ownFile(item("a.jpg", "2015-03-04 11:00", "<comment>an hour off</comment>") +
              item("b.jpg", "2015-03-04 10:30", "<comment>half an hour off</comment>") +
              item("dup.txt", "", "<comment>which one</comment>") +
              item("ONE.TXT", "", "<comment>case counts without a date</comment>") +
              item("one.txt", "", "<label>2</label><comment></comment>") +
              item("a.jpg", "2015-03-04 10:00", "")),
      cat);
  auto after = valuesOf(cat);
  EXPECT_EQ(after["a.jpg"].first, "an hour off");
  EXPECT_EQ(after["b.jpg"], before.at("b.jpg"));
  EXPECT_EQ(after["dup.txt"], before.at("dup.txt"));
  // A label alone is useful data: the empty comment empties the comment;
  // tags the file does not name stay.
  EXPECT_EQ(after["one.txt"].first, "");
  EXPECT_TRUE(log.has("more than one item has the name; none was written: dup.txt"));
  EXPECT_TRUE(log.has("item had no useful data! a.jpg"));
  EXPECT_TRUE(log.has("imported item could not be found! b.jpg"));
  EXPECT_TRUE(log.has("item already has comment and/or tags! a.jpg"));
  // The two imported items are a.jpg and one.txt, six were read, and 3 is the default items
  // attribute of ownFile. Both already had their "old" comment, hence "2 already had", and the
  // bare a.jpg is the one empty item.
  EXPECT_NE(summary.find("imported 2 of 6[3] items"), std::string::npos) << summary;
  EXPECT_NE(summary.find("1 items in the given XML were empty, and 2 already had"), std::string::npos) << summary;

  // A protected catalog refuses the values: they count as not imported.
  ASSERT_EQ(dbSetCatProtection(cat, true), stOk);
  const std::string refused = reimport(ownFile(item("a.jpg", "2015-03-04 10:00", "<comment>new</comment>")), cat);
  EXPECT_EQ(valuesOf(cat)["a.jpg"].first, "an hour off");
  EXPECT_NE(refused.find("imported 0 of 1[3] items"), std::string::npos) << refused;
  EXPECT_TRUE(log.has("xmlImpErr: the catalog refused the item's values; not imported"));
  // The protection is lifted again for the imports that follow into the same catalog.
  dbSetCatProtection(cat, false);

  // A found-items export (no Catalog element) checks its ids' sequence.
  const std::string found =
      imptest::writeFixture("found.xml", "<OrvistoExport items=\"2\"><Item ID=\"1\"><name>zz</name><comment>c</comment>"
                                         "</Item><Item ID=\"2\"><name>zz</name><comment>c</comment></Item></OrvistoExport>");
  reimport(found, cat);
  // The capture has been running since the first import of this test, so a count of one also shows
  // that the files with a Catalog element did not log this.
  EXPECT_EQ(log.count("xmlImpErr: encountered non-sequential itemID!"), 1u);

  // A file that cannot be opened: 22034, and a summary of zeros.
  strBlock p = strFromAnsi("/nonexistent/own.xml");
  EXPECT_EQ(xmlImpOwnData(0, p, {tokenMake(2, cat, 0)}), stFail);
  memFreeDA(&p);
  EXPECT_EQ(env.messages(), std::vector<uint32_t>{xmlMsgNotImported});
  // The helper joins the lines with CR LF, although the stored tags read back with a plain LF in
  // the tests above.
  EXPECT_EQ(xmlImpTagLines("a, b,c; d;e"), "a\r\nb\r\nc\r\nd\r\ne");
  // Catalog id 0 selects the wording with the number of catalogs, and 200000 ms are shown as 200
  // sec.
  EXPECT_NE(xmlImpSummaryText(2, 0, 1, 2, 3, 200000, 5, 0, 0).find("in 200sec (5ms item seek) to 2 Catalogs."),
            std::string::npos);
}

}  // namespace
