/*
 * Runs the people list through its whole life: loading the text or XML file, adding, renaming and
 * filtering names, gathering them from catalog items, and writing both files and the copy. The
 * tests work on one shared store, so the fixture empties it with pplSave(false) before and after
 * each test, and a test does the same before it loads another file. Results are mostly compared as
 * one comma-joined string of names, or as whole file contents. System error boxes are counted in a
 * static record instead of being shown.
 */
#include "vocabularies/people.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "database/dbHooks.h"
#include "dbCatalogs.h"
#include "readers/image/iptcReader.h"
#include "vocabularies/vocabularyLists.h"
#include "system/uiServices.h"
#include "vocabularies/keywords_test.h"

namespace {

using namespace kwtest;

std::string golden(const char* name) { return testenv::readFile(std::string(ORV_TEST_SOURCE_DIR) + "/" + name); }
// A missing file reads as "(none)", which keeps it apart from a file that exists but is empty.
std::string read(const std::string& f) { return fs::exists(f) ? testenv::readFile(f) : "(none)"; }

// The names of the store in FDA order.
std::string names() {
  // Names are joined without quoting, so one name that holds commas looks like several in the
  // result; only the expected string of a test tells them apart.
  DA all = pplListEntries(nullptr);
  std::string out;
  for (uint64_t i = 0; i < memCountDA(&all); ++i) out += (i ? "," : "") + utf8(pplTokenText(tokenListAt(&all, i), 1));
  memFreeDA(&all);
  return out;
}
// The list goes to the caller, who releases it, as the tests do with pplFreeNames.
DA namesOf(std::initializer_list<std::u16string> list) {
  DA d{};
  // The extra slot keeps the capacity above zero even for an empty list.
  memInitDA(&d, sizeof(strBlock), list.size() + 1, false);
  for (const std::u16string& n : list) {
    strBlock b = strFromView(n);
    memAppendDA(&d, &b);
  }
  return d;
}

struct errorBox {
  int shown = 0;
  std::string path;
};
// Static because the lambda that SetUp installs captures nothing and has to reach the record
// without the fixture. SetUp resets it, so a count starts at 0 in each test.
errorBox& box() {
  static errorBox b;
  return b;
}

class People : public Keywords {
 protected:
  void SetUp() override {
    Keywords::SetUp();
    // Empties the store without writing it, so that no name of an earlier test is still there.
    pplSave(false);
    pplInstall();
    box() = {};
    uiServices u{};
    u.showSysError = [](uint32_t, uint32_t, const strBlock& path) {
      ++box().shown;
      box().path = strToFileName(path);
    };
    setUiServices(&u);
    // The folder has to exist before a test can write Persons.txt into it.
    fs::create_directories(shared());
  }
  void TearDown() override {
    // Some tests take the write bit away; it is given back here, before the base class clears up,
    // so that nothing later meets a read-only file.
    if (fs::exists(persons())) ::chmod(persons().c_str(), 0644);
    pplSave(false);
    setUiServices(nullptr);
    setVocabularyFindHooks(nullptr);
    Keywords::TearDown();
  }
  std::string persons() const { return shared() + "/Persons.txt"; }
  static std::string xml() { return dataFolder() + "/qestPeopleList.xml"; }
  static std::string data(const char* name) { return dataFolder() + "/" + name; }
  static statusCode add(const std::u16string& text) {
    strBlock t = strFromView(text);
    const statusCode st = pplAdd(t);
    memFreeDA(&t);
    return st;
  }
  // Releases the store first, so the load starts from nothing but the given bytes. The load's
  // status is dropped, so a test has to check the outcome through names() or the store.
  void loadFile(const std::string& file, const std::string& bytes) {
    pplSave(false);
    testenv::writeFile(file, bytes);
    strBlock p = path(file);
    pplLoad(&p);
    memFreeDA(&p);
  }
};

TEST_F(People, TheListFileAndItsLoad) {
  // A first run: nothing to read, nothing set.
  EXPECT_EQ(pplLoad(nullptr), stFail);
  EXPECT_EQ(names(), "");
  // This refers to the live store, so the later checks through s see the state after each new
  // load.
  const peopleStoreRecord& s = peopleStore();
  EXPECT_EQ(s.listLoaded + s.readOnly + s.changed + s.sharedText, 0);

  // The shared text list wins over the data folder's XML list.
  testenv::writeFile(xml(), golden("people_example.xml"));
  // CR and LF both end a name, and the empty line between two CRs gives no entry. The space after
  // "Ben" is kept. Three names result, with the ids 0 to 2, which leaves the counter at 3.
  testenv::writeFile(persons(), std::string("Anna\r\rBen \nCleo"));
  pplSave(false);
  ASSERT_EQ(pplLoad(nullptr), stOk);
  EXPECT_EQ(s.sharedText, 1);
  EXPECT_EQ(names(), "Anna,Ben ,Cleo");
  DA all = pplListEntries(nullptr);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(tokenListAt(&all, i).id3, i) << "ids from 0";
  memFreeDA(&all);
  EXPECT_EQ(s.idCounter, 3u);

  // With a second catalog folder (as "/db" names one) its own list is read.
  const std::string second = home_ + "/second";
  fs::create_directories(second + "/Shared.Database.Information");
  testenv::writeFile(second + "/Shared.Database.Information/Persons.txt", "Dora");
  setCatalogFolder(second);
  // Released after the folder was changed, so that the next load reads the second folder's list.
  pplSave(false);
  ASSERT_EQ(pplLoad(nullptr), stOk);
  EXPECT_EQ(names(), "Dora");
  strBlock name = strFromView(u"Emil");
  pplNew(name);
  memFreeDA(&name);
  pplSave(true);
  // A CR stands between two names and none follows the last one.
  EXPECT_EQ(read(second + "/Shared.Database.Information/Persons.txt"), "Dora\rEmil");
  EXPECT_EQ(read(persons()), "Anna\r\rBen \nCleo") << "the first folder's list untouched";
}

TEST_F(People, BothFormatsAgainstTheirGoldenFiles) {
  // The names cover what a writer can get wrong: two that differ only in case, an ampersand,
  // quotes, angle brackets, a letter outside ASCII and a tab.
  DA list = namesOf({u"b", u"A", u"a", u"Tom & Jerry", u"Say \"cheese\"", u"Caf\u00e9 <b>", u"tab\there"});
  EXPECT_EQ(pplTextBytes(&list), golden("people_example.txt"));
  EXPECT_EQ(pplXmlBytes(&list, 1), golden("people_example.xml"));
  pplFreeNames(&list);
  const std::string text = golden("people_example.txt");
  // Seven names need six separators.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 6);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// Names from files of a shared folder, which others write: markup in a
// name is text, and what the writers make reads back the same.
TEST_F(People, NamesHoldingMarkupComeBackWhole) {
  // The first name would close the list's own elements if it were written raw. The fifth already
  // looks like an entity: its ampersand has to be escaped once more, or it would come back as "&
  // stays".
  const std::vector<std::u16string> hostile = {u"</ppl></peopleList>", u"Tom & Jerry", u"Say \"cheese\"",
                                               u"<b>bold</b>", u"&amp; stays", u"two\nlines"};
  DA list{};
  memInitDA(&list, sizeof(strBlock), hostile.size(), false);
  for (const auto& n : hostile) {
    strBlock b = strFromView(n);
    memAppendDA(&list, &b);
  }
  strBlock p = path(xml());
  ASSERT_EQ(pplWriteXML(&list, p), stOk);
  memFreeDA(&p);
  memFreeDA(&list);
  // An outside reader accepts the list inside a root element.
  const std::string wrapped = home_ + "/wrapped.xml";
  std::string body = read(xml());
  // The file has several elements at its top level, which XML does not allow, so they are put
  // inside one root. The root opens after the first line because the XML declaration must stay at
  // the very start.
  body.insert(body.find('\n') + 1, "<root>\n");
  testenv::writeFile(wrapped, body + "</root>\n");
  std::string out;
  EXPECT_EQ(testenv::run({"xmllint", "--noout", wrapped}, &out), 0) << out;
  pplSave(false);
  strBlock x = path(xml());
  ASSERT_EQ(pplLoad(&x), stOk);
  memFreeDA(&x);
  EXPECT_EQ(memCountIDs(&peopleStore().people), hostile.size());
  for (const auto& n : hostile) {
    strBlock b = strFromView(n);
    EXPECT_EQ(pplFindByName(b).kind, tokenKindPerson) << strViewToUtf8(n);
    memFreeDA(&b);
  }
  // A name with a line break stays one name in the text list.
  DA two = namesOf({u"two\nlines", u"one"});
  strBlock t = path(persons());
  // Line ends separate names in this format, so the break inside a name has to become a space;
  // otherwise "two" and "lines" would load as two people.
  ASSERT_EQ(pplWriteText(&two, t), stOk);
  pplFreeNames(&two);
  pplSave(false);
  ASSERT_EQ(pplLoad(&t), stOk);
  memFreeDA(&t);
  // "one" comes first although it was given second. FilteringTheList shows a load keeping the
  // file's order, so the sorting belongs to the write.
  EXPECT_EQ(names(), "one,two lines");
}

TEST_F(People, OverLongNamesAndWrongCounts) {
  // The limit is 640 characters. The first name has 600 + 4 + 96 = 700 with a marker inside and is
  // cut to 256. The second also has 700 but starts with eight marker characters, so it is dropped.
  // The third has 635 + 4 = 639 and stays whole in spite of its marker. Two of three remain.
  const std::u16string marked = std::u16string(600, u'x') + u"\u00dd\u00dd\u00dd\u00dd" + std::u16string(96, u'y');
  const std::u16string empty = std::u16string(8, u'\u00dd') + std::u16string(692, u'z');
  const std::u16string short639 = std::u16string(635, u'x') + u"\u00dd\u00dd\u00dd\u00dd";
  std::string xmlText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<peopleVersion>126289684</peopleVersion>\n"
                        "<peopleDate>1</peopleDate>\n<peopleList>\n<peopleCount>4294967295</peopleCount>\n";
  for (const auto& n : {marked, empty, short639}) xmlText += "<ppl>" + strViewToUtf8(n) + "</ppl>\n";
  xmlText += "</peopleList>\n";
  ASSERT_EQ(pplReadXMLBytes(reinterpret_cast<const uint8_t*>(xmlText.data()), xmlText.size()), stOk);
  EXPECT_LE(pplEntryList().capacity, 4u) << "the count only sizes the list, as far as the text holds names";
  ASSERT_EQ(memCountDA(&pplEntryList()), 2u);
  EXPECT_EQ(strLength(*static_cast<strBlock*>(memAtDA(&pplEntryList(), 0))), 256u);
  EXPECT_EQ(strLength(*static_cast<strBlock*>(memAtDA(&pplEntryList(), 1))), 639u);
  EXPECT_TRUE(pplLastReport().longNames);

  // A list without its date loads and is written anew; the copy it left for
  // the archive is gone from the data folder.
  loadFile(xml(), "<peopleVersion>126289684</peopleVersion>\n<peopleList>\n<ppl>Anna</ppl>\n</peopleList>\n");
  EXPECT_EQ(names(), "Anna");
  EXPECT_EQ(peopleStore().changed, 1);
  EXPECT_FALSE(fs::exists(data("qestPeopleList.old.xml")));
}

TEST_F(People, FilteringTheList) {
  loadFile(persons(), "Anna\rJOHANN\rAnn\rN\rBen");
  // The filter ignores case and matches anywhere in a name: "NN" finds "Anna", "JOHANN" and "Ann",
  // but not "N", which is shorter than the filter. Hits keep the order of the file, and an empty
  // filter lets every name through.
  for (auto [filter, expected] : {std::pair{u"NN", "Anna,JOHANN,Ann"}, {u"", "Anna,JOHANN,Ann,N,Ben"}, {u"xyz", ""}}) {
    strBlock f = strFromView(filter);
    DA found = pplListEntries(&f);
    std::string got;
    for (uint64_t i = 0; i < memCountDA(&found); ++i) got += (i ? "," : "") + utf8(pplTokenText(tokenListAt(&found, i), 1));
    EXPECT_EQ(got, expected);
    memFreeDA(&found);
    memFreeDA(&f);
  }
}

TEST_F(People, AddingRenamingAndTheTokenEngine) {
  EXPECT_EQ(pplCount(), 0u);
  struct row {
    std::u16string text;
    statusCode result;
    std::string list;
    std::string counts;
    bool changed;
  };
  loadFile(persons(), "Ben");
  // In the first row "anna" repeats "Anna", so one of two lines is added, yet the status is still
  // pplDuplicate. Trailing spaces are cut and leading ones stay, as "  Cleo" shows. Text without a
  // name in it fails and leaves the list unchanged.
  for (const row& r : {row{u"Anna\r\nanna\r\n\r\n", pplDuplicate, "Anna,Ben", "added 1 (of 2)", true},
                       row{u"BEN", pplDuplicate, "Ben", "added 0 (of 1)", false},
                       row{u"  Cleo   ", stOk, "  Cleo,Ben", "added 1 (of 1)", true},
                       row{u"\r\n", stFail, "Ben", "added 0 (of 0)", false}}) {
    // Each row starts again from "Ben" alone, which also clears the changed flag that the row
    // before may have set.
    loadFile(persons(), "Ben");
    logCapture log(1);
    EXPECT_EQ(add(r.text), r.result);
    EXPECT_EQ(names(), r.list);
    EXPECT_EQ(log.count("pplAdd: " + r.counts + " people to the global list"), 1u);
    EXPECT_EQ(peopleStore().changed != 0, r.changed);
  }
  // Renames: another case of a name is another name; the same name is refused.
  loadFile(persons(), "Anna\rBen");
  const Token anna{tokenKindPerson, 0, 0, 0, 0};  // the file's order: Anna 0, Ben 1
  strBlock upper = strFromView(u"ANNA"), same = strFromView(u"Ben");
  EXPECT_EQ(tokenSetText(anna, 1, upper), stOk);
  EXPECT_EQ(utf8(tokenGetText(anna, 1)), "ANNA");
  // The token stands for entry 1, which is "Ben" itself, so even a rename to its present text is
  // refused as a duplicate.
  EXPECT_EQ(pplSetText(Token{tokenKindPerson, 0, 0, 1, 0}, 1, same), pplDuplicate);
  memFreeDA(&upper);
  memFreeDA(&same);
  // The token engine answers read-only for a list file without a write bit.
  EXPECT_FALSE(tokenIsReadOnly(anna));
  ::chmod(persons().c_str(), 0444);
  // The list is loaded again so that the new file mode is taken in. The token stays usable because
  // it carries only a kind and an id, and "Anna" is entry 0 again.
  pplSave(false);
  pplLoad(nullptr);
  EXPECT_TRUE(tokenIsReadOnly(anna));
  // A new person is numbered past the build's names.
  strBlock n = strFromView(u"new Person");
  EXPECT_EQ(pplNew(n).id3, 3u);
  memFreeDA(&n);
}

TEST_F(People, FindingItemsWithPeople) {
  // Static because the hook below captures nothing.
  static std::vector<std::string> rows;
  static int16_t attribute = 0;
  vocabularyFindHooks q{};
  q.findItems = [](int16_t a, int16_t, const std::vector<std::u16string>& values) -> statusCode {
    rows.clear();
    for (const auto& v : values) rows.push_back(strViewToUtf8(v));
    attribute = a;
    return stOk;
  };
  setVocabularyFindHooks(&q);
  std::u16string twenty;
  // Twenty lines, "pa" to "pt", of which a find takes only the first 16.
  for (int i = 0; i < 20; ++i) twenty += u"p" + std::u16string(1, u'a' + i) + u"\n";
  strBlock t = strFromView(twenty), one = strFromView(u"Anna"), none = strFromView(u"\r\n");
  EXPECT_EQ(pplFindItems(t), stOk);
  EXPECT_EQ(rows.size(), 16u);
  EXPECT_EQ(attribute, 22);
  EXPECT_EQ(pplFindItems(one), stOk);
  EXPECT_EQ(rows, std::vector<std::string>{"Anna"});
  // Line breaks without a name between them leave nothing to search for.
  EXPECT_EQ(pplFindItems(none), stFail);
  for (strBlock* b : {&t, &one, &none}) memFreeDA(b);
}


TEST_F(People, GatheringTheCatalogsPeople) {
  dbTestStorage storage;
  static std::vector<dbTestEntry> entries;
  // The list holds "Ben", so item 1 adds only "Anna". In item 2 "anna" is a repeat, and the second
  // line stays whole because the text has a line break. Item 3 has 15 characters, too few to be
  // split. Item 4 is a tag, which this list does not gather. That makes 3 new names and 4 in
  // total.
  entries = {{1, ieIptc, iptcRecordOf({{iptcPersons, u"Anna\nBen"}})},
             {2, ieIptc, iptcRecordOf({{iptcPersons, u"anna\nDora Long-Name, Emil; Fritz"}})},
             {3, ieIptc, iptcRecordOf({{iptcPersons, u"Anna, Ben; Cleo"}})},
             {4, ieTags, "Not a person"}};
  dbCatFileHooks f{};
  f.loadCatData = [](uint32_t catId, int32_t, int32_t) -> statusCode {
    std::vector<itemInfo> items;
    for (uint32_t id = 1; id <= 4; ++id) items.push_back(itemInfo{id, 0, 0, 0, 0, 0, 0, 0});
    dbTestLoadItemsOf(catId, items, entries);
    return stOk;
  };
  dbSetCatFileHooks(&f);
  dbTestAdd(dbTestHeader());
  loadFile(persons(), "Ben");
  logCapture log(2);
  EXPECT_EQ(pplGather(true, nullptr, 0, true, false), stOk);
  dbSetCatFileHooks(nullptr);
  EXPECT_EQ(names(), "Anna,Anna, Ben; Cleo,Ben,Dora Long-Name, Emil; Fritz") << "lines keep their commas";
  EXPECT_EQ(peopleStore().changed, 1);
  EXPECT_EQ(log.count("pplL: checked 1 catalogs, and found rsp. gathered 3 new people (4 total)"), 1u);
}

TEST_F(People, TheExitWritesBothListsThenTheCopy) {
  // One name added to a list loaded from the XML list.
  testenv::writeFile(xml(), golden("people_example.xml"));
  // No Persons.txt exists yet, so the load falls back to the XML list.
  ASSERT_EQ(pplLoad(nullptr), stOk);
  EXPECT_EQ(add(u"Zora"), stOk);
  pplSave(true);
  EXPECT_NE(read(persons()).find("\rZora"), std::string::npos);
  EXPECT_NE(read(xml()).find("<ppl>Zora</ppl>"), std::string::npos);
  // The copy already holds the added name, so it has to be taken after the XML list is written.
  EXPECT_EQ(read(data("qestPeopleList.sik.xml")), read(xml()));
  EXPECT_FALSE(fs::exists(data("Persons.bkp.txt")));
  EXPECT_EQ(pplCount(), 0u);
  EXPECT_EQ(peopleStore().listLoaded, 0) << "cleared by the release";

  // Unchanged: neither list written, the copy refreshed.
  ASSERT_EQ(pplLoad(nullptr), stOk);
  const std::string text = read(persons());
  // A recognisable old content proves that the copy is renewed even when the lists are not.
  testenv::writeFile(data("qestPeopleList.sik.xml"), "stale");
  pplSave(true);
  EXPECT_EQ(read(persons()), text);
  EXPECT_EQ(read(data("qestPeopleList.sik.xml")), read(xml()));

  // Changes flushed are lost.
  ASSERT_EQ(pplLoad(nullptr), stOk);
  add(u"Lost");
  pplSave(false);
  ASSERT_EQ(pplLoad(nullptr), stOk);
  EXPECT_EQ(names().find("Lost"), std::string::npos);

  // Save As: the format code decides without the shared-first switch; an
  // unchanged list without a path has nothing to write.
  strBlock p = path(home_ + "/out.txt");
  // The path ends in .txt, yet the file holds XML: the format argument decides, not the extension.
  EXPECT_EQ(pplSaveTo(true, false, &p, pplFormatXml), stOk);
  memFreeDA(&p);
  EXPECT_EQ(read(home_ + "/out.txt").substr(0, 5), "<?xml");
  EXPECT_EQ(pplSaveTo(true, false, nullptr, pplFormatXml), stFail);
}

TEST_F(People, AReadOnlyListKeepsTheEditsAndSaysSo) {
  testenv::writeFile(persons(), "Anna");
  ::chmod(persons().c_str(), 0444);
  ASSERT_EQ(pplLoad(nullptr), stOk);
  EXPECT_EQ(peopleStore().readOnly, 1);
  add(u"Ben");
  // A save that succeeds releases the store; this one cannot write, so it reports once and keeps
  // both names and the changed flag.
  pplSave(true);
  EXPECT_EQ(box().shown, 1);
  EXPECT_EQ(box().path, persons());
  EXPECT_EQ(peopleStore().changed, 1);
  EXPECT_EQ(pplCount(), 2u);
  EXPECT_EQ(read(persons()), "Anna");

  // A missing source keeps the last copies.
  testenv::writeFile(data("qestPeopleList.sik.xml"), "last");
  // Removing a file that does not exist is no error, so this works whether or not the XML list was
  // written.
  fs::remove(xml());
  EXPECT_EQ(pplBackupXml(false), stFileNotFound);
  EXPECT_EQ(read(data("qestPeopleList.sik.xml")), "last");
}

}  // namespace
