#include "vocabularies/annotations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "database/dbHooks.h"
#include "dbCatalogs.h"
#include "readers/image/iptcReader.h"
#include "vocabularies/keywords_test.h"
#include "vocabularies/vocabularyLists.h"

namespace {

using namespace kwtest;

std::string golden(const char* name) { return testenv::readFile(std::string(ORV_TEST_SOURCE_DIR) + "/" + name); }
std::string read(const std::string& f) { return fs::exists(f) ? testenv::readFile(f) : "(none)"; }

// The names of the store in store order, and their ids.
std::string names() {
  DA all = ansListEntries(nullptr);
  std::string out;
  for (uint64_t i = 0; i < memCountDA(&all); ++i) out += (i ? "," : "") + utf8(ansTokenText(tokenListAt(&all, i), 1));
  memFreeDA(&all);
  return out;
}
std::vector<uint32_t> ids() {
  DA all = ansListEntries(nullptr);
  std::vector<uint32_t> out;
  for (uint64_t i = 0; i < memCountDA(&all); ++i) out.push_back(tokenListAt(&all, i).id3);
  memFreeDA(&all);
  return out;
}
Token make(const std::u16string& name) {
  strBlock b = strFromView(name);
  const Token t = ansNew(b);
  memFreeDA(&b);
  return t;
}
std::string listFile(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ansVersion>126289684</ansVersion>\n<ansDate>1</ansDate>\n"
         "<annoationFieldNames>\n<ansCount>9</ansCount>\n" +
         body + "</annoationFieldNames>\n";
}
// The file's text with its date element's value replaced by 0.
std::string undated(std::string t) {
  const size_t a = t.find("<ansDate>"), b = t.find("</ansDate>");
  if (a != std::string::npos && b != std::string::npos) t.replace(a + 9, b - a - 9, "0");
  return t;
}

class Annotations : public Keywords {
 protected:
  void SetUp() override {
    Keywords::SetUp();
    ansClear();
    annotationStore() = annotationStoreRecord{};
    ansInstall();
    fs::create_directories(shared());
  }
  void TearDown() override {
    if (fs::exists(list())) ::chmod(list().c_str(), 0644);
    ansClear();
    annotationStore() = annotationStoreRecord{};
    setVocabularyFindHooks(nullptr);
    Keywords::TearDown();
  }
  std::string list() const { return shared() + "/XMPAnnotationFieldNames.xml"; }
  static std::string data(const char* name) { return dataFolder() + "/" + name; }
  void load(const std::string& body) {
    testenv::writeFile(list(), listFile(body));
    ansClear();
    ASSERT_EQ(ansInit(nullptr), stOk);
  }
};

TEST_F(Annotations, AFirstRunTheFileOrderAndTheGoldenFile) {
  // No list file: an empty local list; names added then count at once.
  EXPECT_EQ(ansInit(nullptr), stFail);
  EXPECT_EQ(annotationStore().local, 1);
  EXPECT_EQ(ansCount(), 0u);
  make(u"Project");
  make(u"Client<&>");
  EXPECT_EQ(ansCount(), 2u) << "names of a list never loaded count";
  ansSave();
  EXPECT_EQ(undated(read(list())), golden("annotations_example.xml"));
  EXPECT_EQ(read(data("XMPAnnotationFieldNames.sik.xml")), read(list()));
  EXPECT_FALSE(fs::exists(data("XMPAnnotationFieldNames.old.xml"))) << "there was no list file to copy";

  // Read back: the names decoded once, in their order, not local.
  ASSERT_EQ(ansInit(nullptr), stOk);
  EXPECT_EQ(names(), "Project,Client<&>");
  EXPECT_EQ(annotationStore().local, 0);

  // A file keeps its order and its duplicates; "=" goes; old files without
  // entities read as they did; the count only sizes the list.
  load("<name>b</name>\n<name>A</name>\n<name>a</name>\n<name>A</name>\n<name>Client=Acme</name>\n"
       "<name>R&amp;D</name>\n");
  EXPECT_EQ(names(), "b,A,a,A,ClientAcme,R&D");
  EXPECT_EQ(ids(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(annotationStore().idCounter, 6u);
  annotationStore().changed = 1;
  ansSaveList(nullptr);
  EXPECT_NE(read(list()).find("<ansCount>6</ansCount>\n<name>b</name>\n<name>A</name>\n<name>a</name>\n<name>A</name>"),
            std::string::npos);
  EXPECT_NE(read(data("XMPAnnotationFieldNames.old.xml")).find("<name>Client=Acme</name>"), std::string::npos)
      << "the file as it was before the save";
}

TEST_F(Annotations, NamesTokensAndTheFilter) {
  load("<name>Client</name>\n<name>Owner</name>\n<name>Reference</name>\n");
  // A name made one by one gets the counter + 1 (the id 3 is never handed out).
  const Token t = make(u"E");
  EXPECT_EQ(t.kind, tokenKindAnnotation);
  EXPECT_EQ(t.id3, 4u);
  strBlock e = strFromView(u"e");
  EXPECT_EQ(ansFindByName(e).id3, 4u) << "ignoring case";
  memFreeDA(&e);
  EXPECT_EQ(utf8(tokenGetText(t, 1)), "E");

  // The filter: contained ignoring case, a name shorter than it left out.
  strBlock en = strFromView(u"EN");
  DA found = ansListEntries(&en);
  std::string got;
  for (uint64_t i = 0; i < memCountDA(&found); ++i) got += utf8(ansTokenText(tokenListAt(&found, i), 1)) + ";";
  memFreeDA(&found);
  memFreeDA(&en);
  EXPECT_EQ(got, "Client;Reference;");

  // Renaming through the token engine drops "=" and marks the list changed.
  annotationStore().changed = 0;
  strBlock ab = strFromView(u"a=b");
  EXPECT_EQ(tokenSetText(t, 1, ab), stOk);
  memFreeDA(&ab);
  EXPECT_EQ(utf8(ansTokenText(t, 1)), "ab");
  EXPECT_EQ(annotationStore().changed, 1);
  EXPECT_EQ(ansChoiceCount(), 4u);
  uint32_t id = 0;
  EXPECT_EQ(utf8(ansChoiceName(3, &id)), "ab");
  EXPECT_EQ(id, 4u);
  EXPECT_EQ(utf8(ansChoiceName(9, nullptr)), "");
}

TEST_F(Annotations, OverLongNamesAndReadOnlyFiles) {
  const std::u16string marked = u"\u00DD\u00DD\u00DD\u00DD" + std::u16string(696, u'x');
  const std::u16string plain = u"\u00DD\u00DD\u00DD\u00DD" + std::u16string(635, u'y');
  load("<name>" + strViewToUtf8(marked) + "</name>\n<name>" + strViewToUtf8(plain) + "</name>\n");
  DA all = ansListEntries(nullptr);
  ASSERT_EQ(memCountDA(&all), 2u);
  for (uint64_t i = 0; i < 2; ++i) {
    strBlock name = ansTokenText(tokenListAt(&all, i), 1);
    EXPECT_EQ(strLength(name), i == 0 ? 256u : 639u) << "a name under 640 units is kept whole";
    memFreeDA(&name);
  }
  memFreeDA(&all);

  // A read-only list file: loaded, flagged, and the token engine refuses.
  ::chmod(list().c_str(), 0444);
  ansClear();
  ASSERT_EQ(ansInit(nullptr), stOk);
  EXPECT_EQ(annotationStore().readOnly, 1);
  EXPECT_TRUE(tokenIsReadOnly(Token{tokenKindAnnotation, 0, 0, 0, 0}));
  // Another file loaded: the next save still goes to the read-only list file.
  const std::string other = home_ + "/other.xml";
  testenv::writeFile(other, listFile("<name>Other</name>\n"));
  strBlock p = path(other);
  ansClear();
  ASSERT_EQ(ansInit(&p), stOk);
  memFreeDA(&p);
  EXPECT_EQ(names(), "Other");
  EXPECT_EQ(annotationStore().readOnly, 1) << "the flag follows the list file";
}

TEST_F(Annotations, SavesCopiesAndTheFolderReload) {
  // Unchanged: nothing written; a path: written whatever the flag.
  load("<name>Client</name>\n");
  const std::string before = read(list());
  EXPECT_EQ(ansSaveList(nullptr), stFail);
  const std::string to = home_ + "/as.xml";
  strBlock p = path(to);
  EXPECT_EQ(ansSaveList(&p), stOk);
  memFreeDA(&p);
  EXPECT_NE(read(to).find("<name>Client</name>"), std::string::npos);
  EXPECT_EQ(read(list()), before);

  // Without a list file the old copy stays as it is.
  testenv::writeFile(data("XMPAnnotationFieldNames.old.xml"), "kept");
  fs::remove(list());
  EXPECT_EQ(ansBackupXml(true), stFileNotFound);
  EXPECT_EQ(read(data("XMPAnnotationFieldNames.old.xml")), "kept");

  // 32772: saved for the old folder and released; the new folder's list is
  // loaded whether or not the window is open.
  make(u"Project");
  ansBeforeFolderReload();
  EXPECT_NE(read(list()).find("<name>Project</name>"), std::string::npos);
  EXPECT_EQ(ansCount(), 0u);
  const std::string second = home_ + "/second";
  fs::create_directories(second + "/Shared.Database.Information");
  testenv::writeFile(second + "/Shared.Database.Information/XMPAnnotationFieldNames.xml", listFile("<name>Other</name>\n"));
  setCatalogFolder(second);
  ansReloadForNewFolder();
  EXPECT_EQ(names(), "Other");
  ansSave();
  EXPECT_EQ(read(list()).find("Other"), std::string::npos) << "the old folder's list untouched";
}

TEST_F(Annotations, GatheringTheItemsFieldNamesAndFindingThem) {
  dbTestStorage storage;
  static std::vector<dbTestEntry> entries;
  entries = {{1, ieIptc, iptcRecordOf({{iptcCustomFields, u"Client=Acme\nclient=Other"}})},
             {2, ieIptc, iptcRecordOf({{iptcCustomFields, u"Rating\r\nProject=X"}})},
             {3, ieTags, "Tag=NotAnAnnotation"}};
  dbCatFileHooks f{};
  f.loadCatData = [](uint32_t catId, int32_t, int32_t) -> statusCode {
    std::vector<itemInfo> items;
    for (uint32_t id = 1; id <= 3; ++id) items.push_back(itemInfo{id, 0, 0, 0, 0, 0, 0, 0});
    dbTestLoadItemsOf(catId, items, entries);
    return stOk;
  };
  dbSetCatFileHooks(&f);
  dbTestAdd(dbTestHeader());
  load("<name>Project</name>\n");
  logCapture log(2);
  EXPECT_EQ(ansGather(true, nullptr, 0, true, false), stOk);
  EXPECT_EQ(names(), "Project,Client,Rating") << "known names first, the new ones in the order found";
  EXPECT_EQ(ids(), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(annotationStore().changed, 1);
  EXPECT_EQ(log.count("found rsp. gathered 2 new Annotations (3 total)"), 1u);

  // Without the rebuild the new names are appended, the others keep their ids.
  load("<name>Rating</name>\n<name>Zeta</name>\n");
  EXPECT_EQ(ansGather(true, nullptr, 0, true, true), stOk);
  dbSetCatFileHooks(nullptr);
  EXPECT_EQ(names(), "Rating,Zeta,Client,Project");
  EXPECT_EQ(ids(), (std::vector<uint32_t>{0, 1, 3, 4}));

  // "Find items with this annotation": one row, attribute 23, operator 12.
  static std::vector<std::string> rows;
  static int16_t attribute = 0, op = 0;
  vocabularyFindHooks q{};
  q.findItems = [](int16_t a, int16_t o, const std::vector<std::u16string>& values) -> statusCode {
    rows.clear();
    for (const auto& v : values) rows.push_back(strViewToUtf8(v));
    attribute = a;
    op = o;
    return stOk;
  };
  setVocabularyFindHooks(&q);
  strBlock client = strFromView(u"Client");
  EXPECT_EQ(ansFindItems(client), stOk);
  memFreeDA(&client);
  EXPECT_EQ(rows, std::vector<std::string>{"Client"});
  EXPECT_EQ(attribute, 23);
  EXPECT_EQ(op, 12);
}

}  // namespace
