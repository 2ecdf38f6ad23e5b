/*
 * Feeds keyword lists as byte strings and as files through both readers and checks what arrives in
 * the store, what the writers give back, which file a load picks and which moves in the tree are
 * refused. A reader fills the working list, kwRebuild turns that into the sorted store, and the
 * outline, the listings or the writers show the result. The store, the working list and the last
 * report are shared by the whole process, so a case empties them with kwSave(false) before it
 * reads again. Results that only exist in the working list are checked before a rebuild.
 */
#include "vocabularies/keywords_test.h"

namespace {

using namespace kwtest;

// ---- the store --------------------------------------------------------------------------

TEST_F(Keywords, RebuildSortsRenumbersAndKeepsNesting) {
  // The order is by number inside a text, so Photo 2 comes before Photo 10, and two texts that
  // differ only in case stay neighbours, the small letter first.
  loadText("b\r\nA\r\na\r\nPhoto 10\r\nPhoto 2\r\n");
  EXPECT_EQ(outline(), "a\nA\nb\nPhoto 2\nPhoto 10\n");
  // Ids follow the sorted order, not the order in the file: the node at index i carries id i + 1,
  // and the counter stands at the last id given out.
  const kwNode* n = static_cast<const kwNode*>(memAtDA(&keywordStore().nodes, 0));
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(n[i].id, i + 1);
  EXPECT_EQ(kwIdCounter(), 5u);

  // A group keeps its entries although every id changed; an entry whose
  // parent names no entry lands at the top.
  kwSave(false);
  const std::string zoo = "Zoo\r\n\tyak\r\n\tant\r\n";
  kwReadTextBytes(reinterpret_cast<const uint8_t*>(zoo.data()), zoo.size(), nullptr);
  // The working list is still in file order here, so index 2 is the third line, "ant". In such a
  // record cacheIndex holds the id of the parent.
  strBlock* rec = static_cast<strBlock*>(memAtDA(&kwEntryList(), 2));
  rec->cacheIndex = 99;  // "ant" now names a parent that is not in the list
  kwRebuild(keywordStore());
  EXPECT_EQ(outline(), "ant\nZoo\n yak\n");
  // Only "yak" still has a parent in the list. "ant" lost its own and counts as a top entry, so it
  // is sorted against "Zoo" and comes first.
  EXPECT_EQ(keywordStore().nestedCount, 1u);
  EXPECT_TRUE(keywordStore().hierarchical);

  // A rebuild of an unchanged store gives the same tree back.
  kwRebuild(keywordStore());
  EXPECT_EQ(outline(), "ant\nZoo\n yak\n");
}

TEST_F(Keywords, ListingFiltersAndLimits) {
  DA none = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  EXPECT_EQ(none.capacity, 0u) << "an empty store lists no list at all";

  // Thirteen entries: three at the top and k1 to k10 below Group. The counts further down rest on
  // these numbers.
  loadText("My keywords\r\nab\r\nGroup\r\n\tk1\r\n\tk2\r\n\tk3\r\n\tk4\r\n\tk5\r\n\tk6\r\n\tk7\r\n\tk8\r\n\tk9\r\n\tk10\r\n");
  // The filter ignores case and may match inside a text: KEY finds "My keywords".
  strBlock key = strFromView(u"KEY"), abc = strFromView(u"abc");
  DA byText = kwListEntries(keywordStore(), kwAllEntries, &key, -1);
  EXPECT_EQ(textsOf(byText), "My keywords");
  DA shorter = kwListEntries(keywordStore(), kwAllEntries, &abc, -1);
  EXPECT_EQ(shorter.capacity, 0u) << "a filter longer than every text matches none";
  const uint32_t group = idOf("Group");
  DA five = kwListEntries(keywordStore(), group, nullptr, 5);
  DA all = kwListEntries(keywordStore(), group, nullptr, -1);
  // A limit of 5 gives 6 of the ten children, one past the limit, while -1 sets no limit. Code
  // that shows at most 5 must not take the count of the list for its own limit.
  EXPECT_EQ(memCountDA(&five), 6u);
  EXPECT_EQ(memCountDA(&all), 10u);
  DA groups = kwListEntries(keywordStore(), kwGroupsOnly, nullptr, -1);
  EXPECT_EQ(textsOf(groups), "Group");
  DA keywords = kwListEntries(keywordStore(), kwKeywordsOnly, nullptr, -1);
  // Thirteen entries less the one group.
  EXPECT_EQ(memCountDA(&keywords), 12u);

  // kwKeepGroups keeps the groups of a list; kwChildTokens lists a group.
  kwKeepGroups(&all);
  // The filter works in place on the caller's list. None of k1 to k10 has children, so nothing is
  // left, but the list is still freed at the end.
  EXPECT_EQ(memCountDA(&all), 0u);
  // A token names its entry in id3 and the parent in id1. An id3 of 0 stands for the top level, so
  // this lists the top entries in sorted order.
  DA top = kwChildTokens(Token{tokenKindKeyword, 0, 0, 0, 0});
  EXPECT_EQ(textsOf(top), "ab,Group,My keywords");
  kwKeepGroups(&top);
  EXPECT_EQ(textsOf(top), "Group");
  // The two listings that found nothing have capacity 0 and hold no memory, so they are not in
  // this row.
  for (DA* d : {&byText, &five, &all, &groups, &keywords, &top}) memFreeDA(d);
  memFreeDA(&key);
  memFreeDA(&abc);
}

TEST_F(Keywords, AGroupWithoutEntriesBecomesAKeywordAtTheNextRebuild) {
  loadText("Animals\r\n\tCat\r\nZebra\r\n");
  // The only keyword of the group goes (no rebuild yet): both writers still
  // write the group once, with nothing below it.
  keywordStoreRecord& s = keywordStore();
  // The node and its text are taken out of the tables by hand, together, so that no rebuild runs.
  // "Cat" sorts second of the three, hence text 2.
  memDeleteDA(&s.nodes, idOf("Cat"), -1, 1);
  memDeleteFDAId(&s.texts, 2);
  const std::string xml = kwXmlBytes(s, 1);
  // With no nested entry left the header says 0, and "Animals" is written as a plain kwd element,
  // since a kwg1 element would claim children it does not have.
  EXPECT_NE(xml.find("<keywordChilds>0</keywordChilds>\n<kwd>Animals</kwd>\n<kwd>Zebra</kwd>\n</keywordList>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(kwTextBytes(s), "Animals\r\nZebra\r\n");
  kwRebuild(s);
  // Listing by kind now counts "Animals" as a keyword: whether an entry is a group is settled anew
  // from its children at each rebuild.
  DA keywords = kwListEntries(s, kwKeywordsOnly, nullptr, -1);
  EXPECT_EQ(textsOf(keywords), "Animals,Zebra");
  memFreeDA(&keywords);
}

// ---- the list files ------------------------------------------------------------------------

std::string golden(const char* name) { return testenv::readFile(std::string(ORV_TEST_SOURCE_DIR) + "/" + name); }

TEST_F(Keywords, BothFormatsAreWrittenByteForByteAndReadBack) {
  const std::string text = golden("keywords_example.txt");
  const std::string xml = golden("keywords_example.xml");
  // An empty sample would let the text comparison below pass with nothing compared.
  ASSERT_FALSE(text.empty());
  loadText(text);
  const std::string tree = outline();
  EXPECT_EQ(kwTextBytes(keywordStore()), text);
  EXPECT_EQ(kwXmlBytes(keywordStore(), 12345678), xml);
  loadXml(xml);
  EXPECT_EQ(outline(), tree);
  EXPECT_FALSE(kwLastReport().versionMissing || kwLastReport().dateMissing || kwLastReport().versionDiffers);

  // Through the files: the writers give the file layer's status.
  const std::string dir = testenv::freshDir("out");
  // The folder "missing" is not created, so the last path can be neither written nor read.
  strBlock x = path(dir + "/list.xml"), t = path(dir + "/list.txt"), bad = path(dir + "/missing/list.txt");
  logCapture log(2);
  EXPECT_EQ(kwWriteXml(keywordStore(), x), stOk);
  EXPECT_EQ(kwWriteText(keywordStore(), t), stOk);
  EXPECT_TRUE(log.has("kw: saved global keyword list (11 kwds in ")) << log.all().back();
  EXPECT_TRUE(log.has("kw: saved global keyword list as txtTab (11 kwds in "));
  EXPECT_NE(kwWriteText(keywordStore(), bad), stOk);
  EXPECT_EQ(testenv::readFile(dir + "/list.txt"), text);
  // The store is emptied first, so the tree compared below can only come from the file.
  kwSave(false);
  EXPECT_EQ(kwReadXml(x, nullptr), stOk);
  kwRebuild(keywordStore());
  EXPECT_EQ(outline(), tree);
  EXPECT_EQ(kwReadXml(bad, nullptr), stFail);
  for (strBlock* b : {&x, &t, &bad}) memFreeDA(b);

  // An empty store: a text list of no bytes, an XML list without entries;
  // neither reads back an entry.
  kwSave(false);
  EXPECT_EQ(kwTextBytes(keywordStore()), "");
  const std::string empty = kwXmlBytes(keywordStore(), 7);
  EXPECT_NE(empty.find("<keywordCount>0</keywordCount>\n<keywordChilds>0</keywordChilds>\n</keywordList>\n"),
            std::string::npos);
  loadXml(empty);
  EXPECT_EQ(kwCount(), 0u);
}

TEST_F(Keywords, TheXmlHeaderDecidesModeAndFlags) {
  // Each row is a whole file with the outline and report flags it must give. Flat mode
  // (keywordChilds 0) drops the group G but keeps the keyword inside it, at the top. An unclosed
  // kwd gives an empty entry in hierarchical mode, sorted first, and ends the list in flat mode.
  // Version 0 does not count as differing, 17 does, and a missing version sets only the flag for
  // missing.
  struct row {
    const char* what;
    std::string file;
    const char* tree;
    bool versionMissing, dateMissing, versionDiffers;
  } rows[] = {
      {"current", xmlOf("<kwg1 name=\"G\">\n<kwd>a</kwd>\n</kwg1>\n"), "G\n a\n", false, false, false},
      {"version 0",
       "<keywordVersion>0</keywordVersion><keywordDate>5</keywordDate><keywordList><keywordChilds>1</keywordChilds>"
       "<kwd>a</kwd></keywordList>",
       "a\n", false, false, false},
      {"other version", "<keywordVersion>17</keywordVersion><keywordDate>5</keywordDate><keywordList><kwd>a</kwd></keywordList>",
       "a\n", false, false, true},
      {"no header", "<keywordList><kwd>a</kwd></keywordList>", "a\n", true, true, false},
      {"flat: groups not read", xmlOf("<kwg1 name=\"G\">\n<kwd>a</kwd>\n</kwg1>\n<kwd>b</kwd>\n", "0"), "a\nb\n",
       false, false, false},
      {"no list", "<keywordVersion>0</keywordVersion><keywordDate>5</keywordDate>", "", false, false, false},
      {"hierarchical: kwd without end", xmlOf("<kwd>a</kwd><kwd>b"), "\na\n", false, false, false},
      {"flat: kwd without end ends the list", xmlOf("<kwd>a</kwd><kwd>b", "0"), "a\n", false, false, false},
      {"case of the element names", xmlOf("<kwD>a</kwD><kwG1 name=\"G\"><kwd>b</kwd></kwG1>"), "a\nG\n b\n", false,
       false, false},
  };
  for (const row& r : rows) {
    loadXml(r.file);
    EXPECT_EQ(outline(), r.tree) << r.what;
    const kwReadReport& rep = kwLastReport();
    EXPECT_EQ(rep.versionMissing, r.versionMissing) << r.what;
    EXPECT_EQ(rep.dateMissing, r.dateMissing) << r.what;
    EXPECT_EQ(rep.versionDiffers, r.versionDiffers) << r.what;
  }
}

TEST_F(Keywords, OverLongEntriesOfTheFlatMode) {
  const std::u16string markers[] = {u"\u00C2\u00A2\u00C3\u0192", u"\u00C3\u0192\u00C2\u00A2", u"\u00DD\u00DD\u00DD\u00DD"};
  const std::u16string empty8(8, u'\u00DD');
  logCapture log(2);
  // The limit lies between 639 and 640 units. At 639 both texts are kept whole. From 640 on the
  // marked text is cut to 256 units and the one with the blank start is not added at all, so the
  // list holds one entry instead of two.
  for (size_t length : {639u, 640u, 700u}) {
    for (const std::u16string& m : markers) {
      // A marker in the middle, and a text that starts with eight U+00DD.
      std::u16string marked = std::u16string(100, u'x') + m;
      // The padding is worked out from the size so far, so each text has exactly the wanted length
      // whatever marker it holds; one unit more or less would blur the limit.
      marked += std::u16string(length - marked.size(), u'y');
      std::u16string blank = empty8 + m;
      blank += std::u16string(length - blank.size(), u'z');
      kwSave(false);
      // The entries go straight to the working list with parent 0, and no rebuild follows, so the
      // marked text is at index 0 in both cases.
      kwIkwl(marked, 0);
      kwIkwl(blank, 0);
      const bool longText = length >= 640;
      DA& list = kwEntryList();
      ASSERT_EQ(list.count, longText ? 1u : 2u) << length;
      EXPECT_EQ(strLength(*static_cast<strBlock*>(memAtDA(&list, 0))), longText ? 256u : length) << length;
    }
  }
  EXPECT_TRUE(log.has("kwIkwl: LOOONG keyword encountered and truncated! (len/newLen) "));
  EXPECT_TRUE(log.has("kwIkwl: LOOONG presumably empty/invalid keyword encountered and ignored! (len/newLen) "));

  // Through the reader: counters and the flag that asks for a backup; the
  // hierarchical mode cuts nothing.
  const std::string longKwd = "<kwd>" + std::string(500, 'x') + "\xC3\x82\xC2\xA2\xC3\x83\xC6\x92" + std::string(200, 'y') + "</kwd>";
  loadXml(xmlOf(longKwd + "<kwd>ab</kwd>", "0"));
  EXPECT_EQ(kwLastReport().truncated, 1u);
  EXPECT_TRUE(kwLastReport().longEntries);
  EXPECT_EQ(kwLastReport().shortest, 2u);
  // Lengths are measured after the cut: the long text counts with 256 units, not with its 704.
  EXPECT_EQ(kwLastReport().longest, 256u);
  EXPECT_TRUE(log.has("kw: loaded global keyword list (2kw/"));
  // Shortest 2, longest 256, then the sum 256 + 2 = 258 and the average 258 / 2 = 129.
  EXPECT_TRUE(log.has("| [2;256|258;129])"));
  loadXml(xmlOf("<kwd></kwd><kwd>abc</kwd>", "0"));
  EXPECT_EQ(kwLastReport().shortest, 0u) << "an empty text is the shortest";
  EXPECT_EQ(kwLastReport().longest, 3u);
  loadXml(xmlOf(longKwd, "1"));
  EXPECT_EQ(kwLastReport().truncated, 0u);
  // In bytes that is 500 + 8 + 200 for the text and 1 for the line end of the outline, 709
  // together.
  EXPECT_EQ(outline().size(), 709u) << "704 units, the marker of two bytes a unit in UTF-8";
}

TEST_F(Keywords, TheTextListsLevels) {
  // A line lands at most one level below the line before it, however many tabs it has. After "A",
  // a line with three tabs becomes its child, and a following line with one tab is then a sibling
  // of that child. Empty lines are skipped and do not end a group: "D" still goes below "C".
  struct row {
    const char* what;
    std::string file;
    const char* tree;
  } rows[] = {
      {"a group and a keyword", "Animals\r\n\tCat\r\nZebra\r\n", "Animals\n Cat\nZebra\n"},
      {"three tabs under none", "A\r\n\t\t\tB\r\n\tC\r\n", "A\n B\n C\n"},
      {"a first line deeper than the top", "\t\tA\r\nB\r\n", "A\nB\n"},
      {"LF and CR line ends, empty lines", "A\n\tB\r\rC\n\n\n\tD", "A\n B\nC\n D\n"},
      {"a byte-order mark stays", "\xEF\xBB\xBFX\r\n", "\xEF\xBB\xBFX\n"},
  };
  logCapture log(2);
  for (const row& r : rows) {
    loadText(r.file);
    EXPECT_EQ(outline(), r.tree) << r.what;
  }
  // The log and the report speak of the last load, here the row with the byte-order mark and its
  // single entry.
  EXPECT_TRUE(log.has("kw: loaded global keyword list txtTab (1kw/"));
  EXPECT_TRUE(log.has("| [2;2|2;2])")) << "the mark counts as a unit of the text";
}

TEST_F(Keywords, TextsWithTabsBreaksAndEntitiesSurviveSaves) {
  // A tab or line break inside a text (from an XML list) is written as a
  // blank: the entry comes back as one entry at its level.
  loadXml(xmlOf("<kwg1 name=\"G\"><kwd>a&#9;b</kwd><kwd>c&#10;d&#13;e</kwd></kwg1>"));
  const std::string text = kwTextBytes(keywordStore());
  // Each tab, line feed or carriage return becomes one blank. Written as it is, a line feed would
  // split the entry into two lines, and the second part would come back as an entry of its own.
  EXPECT_EQ(text, "G\r\n\ta b\r\n\tc d e\r\n");
  loadText(text);
  EXPECT_EQ(outline(), "G\n a b\n c d e\n");

  // A backslash before an entity does not grow at every save.
  loadXml(xmlOf("<kwd>a\\&amp;b</kwd><kwg1 name=\"x\\&quot;y\"><kwd>z</kwd></kwg1>"));
  // Three rounds of writing and reading back: were one backslash or entity escaped differently
  // from how it is read, the text would change with each round and the outline below would show
  // it.
  for (int round = 0; round < 3; ++round) loadXml(kwXmlBytes(keywordStore(), 1));
  EXPECT_EQ(outline(), "a\\&b\nx\\\"y\n z\n");
}

TEST_F(Keywords, DeepHostileListsStayAtTheDepthLimit) {
  logCapture log(1);
  // 200,000 nested groups in an XML list.
  const int depth = 200000;
  // The sign @ only marks the place where the generated body goes.
  std::string xml = xmlOf("@");
  std::string body;
  // One group takes at most 26 bytes to open and 12 to close, 38 together, so 40 a level is
  // enough.
  body.reserve(depth * 40);
  for (int i = 1; i <= depth; ++i) body += "<kwg" + std::to_string(i) + " name=\"g" + std::to_string(i) + "\">";
  body += "<kwd>leaf</kwd>";
  for (int i = depth; i >= 1; --i) body += "</kwg" + std::to_string(i) + ">";
  xml.replace(xml.find('@'), 1, body);
  loadXml(xml);
  // The depth limit loses no entry: all groups and the leaf are there, and those too deep are
  // placed at the last level instead.
  EXPECT_EQ(kwCount(), static_cast<uint32_t>(depth + 1));
  EXPECT_TRUE(kwLastReport().tooDeep);
  EXPECT_TRUE(log.has("kw: keyword list nested deeper than the store holds"));
  const std::string back = kwXmlBytes(keywordStore(), 1);
  const std::string tabs = kwTextBytes(keywordStore());
  EXPECT_LT(back.size(), size_t(depth) * 40) << "grows with the entries, not with their depth";
  // The longest line has 255 tabs, 7 characters of text and 2 of line end, 264 bytes. Without the
  // limit the tabs alone would grow with the square of the depth.
  EXPECT_LT(tabs.size(), size_t(depth) * 270);
  // g255 sits at level 255 and is the deepest group. Everything from g256 down to the leaf ends up
  // as its child at level 256.
  EXPECT_NE(back.find("<kwg255 name=\"g255\">"), std::string::npos);
  EXPECT_EQ(back.find("<kwg256"), std::string::npos) << "a group at the last level holds nothing";
  // The text list written back reads as the same tree.
  loadText(tabs);
  EXPECT_EQ(kwTextBytes(keywordStore()), tabs);

  // 2,000 lines, each one tab deeper.
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += std::string(i, '\t') + "k" + std::to_string(i) + "\r\n";
  loadText(deep);
  EXPECT_EQ(kwCount(), 2000u);
  const std::string written = kwTextBytes(keywordStore());
  EXPECT_LT(written.size(), 2000u * 270);
  // k256 asks for 256 tabs and gets 255, the same as k255, so the two are siblings.
  EXPECT_NE(written.find(std::string(255, '\t') + "k256\r\n"), std::string::npos) << "k256 at the last level";
  EXPECT_EQ(written.find(std::string(256, '\t') + "k"), std::string::npos);
  EXPECT_LT(kwXmlBytes(keywordStore(), 1).size(), 2000u * 40);

  // A keywordCount far above the entries reserves no more than the file holds.
  kwSave(false);
  // The count is the largest 32-bit number. The working list is looked at before any rebuild,
  // because its capacity shows what the reader reserved.
  const std::string huge = "<keywordList><keywordCount>4294967295</keywordCount><kwd>a</kwd><kwd>b</kwd></keywordList>";
  kwReadXmlBytes(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), nullptr);
  EXPECT_EQ(kwEntryList().count, 2u);
  EXPECT_LE(kwEntryList().capacity, 2u);
}

// The tree of the store in the writers' order, one entry a line: its depth
// (1 at the top), a blank, its text.
std::string depthDump() {
  DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  const uint64_t n = memCountDA(&all);
  // Children are collected under the id of their parent, with 0 for the top. Ids must run from 1
  // to n without gaps, as they do after a rebuild; an id above n would reach past the end of the
  // vector.
  std::vector<std::vector<uint64_t>> children(n + 1);
  for (uint64_t i = 0; i < n; ++i) children[tokenListAt(&all, i).id1].push_back(i);
  std::string out;
  std::vector<std::pair<uint64_t, int>> stack;
  // Pushed last to first, so the first child is popped first and the lines come in the order of
  // the tree. A stack of its own spares the recursion.
  for (auto it = children[0].rbegin(); it != children[0].rend(); ++it) stack.push_back({*it, 1});
  while (!stack.empty()) {
    // The pair is copied out before the pop; a reference into the vector would dangle after it.
    auto [i, depth] = stack.back();
    stack.pop_back();
    const Token t = tokenListAt(&all, i);
    out += std::to_string(depth) + " " + utf8(kwTokenText(t, 1)) + "\n";
    const auto& kids = children[t.id3];
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  memFreeDA(&all);
  return out;
}

TEST_F(Keywords, AnOutsideReaderAgreesOnRandomLists) {
  // The fixed seed makes the list the same on each run with the same standard library, so a
  // failure can be repeated.
  std::mt19937 rng(20261228);
  const char* pieces[] = {"a", "Z", "7", "&", "<", ">", "\"", "\xC3\xA9", "\xD0\x96", "\xE6\x97\xA5",
                          "\xF0\x9F\x98\x80", " ", "key", "&amp;", "\\"};
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string list;
  int depth = 1;
  for (int i = 0; i < 10000; ++i) {
    // A line goes at most one level deeper than the last and never past 8. The first line may get
    // one tab, which the reader takes as the top level.
    depth = pick(1, std::min(depth + 1, 8));
    std::string text;
    // The pieces include markup characters, a backslash and a literal &amp;. The XML and the text
    // list agree only if a text that already looks escaped is escaped once more.
    for (int k = pick(1, 5); k > 0; --k) text += pieces[pick(0, std::size(pieces) - 1)];
    list += std::string(depth - 1, '\t') + text + "\r\n";
  }
  loadText(list);
  ASSERT_EQ(kwCount(), 10000u);
  const std::string dir = testenv::freshDir("random");
  strBlock x = path(dir + "/list.xml"), t = path(dir + "/list.txt");
  ASSERT_EQ(kwWriteXml(keywordStore(), x), stOk);
  ASSERT_EQ(kwWriteText(keywordStore(), t), stOk);
  // What our readers make of both files: one tree.
  kwSave(false);
  ASSERT_EQ(kwReadXml(x, nullptr), stOk);
  kwRebuild(keywordStore());
  const std::string fromXml = depthDump();
  kwSave(false);
  ASSERT_EQ(kwReadText(t, nullptr), stOk);
  kwRebuild(keywordStore());
  EXPECT_EQ(depthDump(), fromXml);
  memFreeDA(&x);
  memFreeDA(&t);
  testenv::writeFile(dir + "/tree.txt", fromXml);
  std::string report;
  // The writers and readers could share a mistake and still agree with each other. The script
  // reads both files by its own code and compares them with the tree; its output is shown when it
  // ends with a status other than 0.
  EXPECT_EQ(testenv::run({ORV_PYTHON, ORV_KEYWORD_CHECK, dir + "/list.xml", dir + "/list.txt", dir + "/tree.txt"}, &report), 0)
      << report;
}

// ---- the file choice and the load ------------------------------------------------------------

TEST_F(Keywords, TheSharedTextListComesFirst) {
  fs::create_directories(shared());
  testenv::writeFile(dataFolder() + "/qestKeywordsList.xml", xmlOf("<kwd>fromXml</kwd>"));
  // The shared folder holds no text list: the data folder's XML list.
  EXPECT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(outline(), "fromXml\n");
  EXPECT_EQ(keywordStore().sharedText, 0);
  // Reading a list file sets both flags together.
  EXPECT_TRUE(kwListLoadedForSave() && kwListLoadedForCount());
  // With a text list there, that one.
  testenv::writeFile(shared() + "/Keywords.txt", "fromText\r\n");
  kwSave(false);
  EXPECT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(outline(), "fromText\n");
  EXPECT_EQ(keywordStore().sharedText, 1);
  // A plain load leaves the store unchanged, so there is nothing to save.
  EXPECT_EQ(keywordStore().changed, 0);
  // The two names differ only in the case of one letter, and the comparison of paths respects it.
  strBlock sharedPath = path(shared() + "/Keywords.txt"), other = path(shared() + "/keywords.txt");
  EXPECT_TRUE(kwIsSharedTextPath(sharedPath));
  EXPECT_FALSE(kwIsSharedTextPath(other));
  EXPECT_EQ(utf8(prefsVocabularies().keywordsSharedPath()), shared() + "/Keywords.txt");
  // A list the user chose is not the shared one; a missing one reads nothing
  // and the store keeps its entries.
  strBlock chosen = path(testenv::writeFile(testenv::freshDir("chosen") + "/mine.TXT", "mine\r\n"));
  // The ending .TXT in capitals is still taken for a text list; read as XML, the file would give
  // no entry.
  kwSave(false);
  EXPECT_EQ(kwLoad(&chosen), stOk);
  EXPECT_EQ(keywordStore().sharedText, 0);
  EXPECT_EQ(outline(), "mine\n");
  strBlock missing = path(home_ + "/none.xml");
  // No kwSave(false) comes before this load, so the entries of the previous list are there to be
  // kept.
  EXPECT_EQ(kwLoad(&missing), stFail);
  EXPECT_EQ(outline(), "mine\n");
  for (strBlock* b : {&sharedPath, &other, &chosen, &missing}) memFreeDA(b);
}

TEST_F(Keywords, WithoutASharedFolderTheDataFolderListAndNothingAtTheRoot) {
  setCatalogFolder("");
  // 7 is neither of the two values the flag can get, so it shows whether kwListPath wrote to it.
  uint8_t flag = 7;
  const std::string p = utf8(kwListPath(true, false, &flag));
  EXPECT_EQ(p, dataFolder() + "/qestKeywordsList.xml");
  EXPECT_EQ(flag, 0);
  // No list file was put into the data folder, so the load finds nothing to read.
  EXPECT_EQ(kwLoad(nullptr), stFail);
  EXPECT_EQ(utf8(prefsVocabularies().keywordsSharedPath()), "");
  EXPECT_FALSE(fs::exists("/Keywords.txt"));
  // Without sharedFirst the flag is left as it was.
  flag = 7;
  EXPECT_EQ(utf8(kwListPath(false, false, &flag)), dataFolder() + "/qestKeywordsList.xml");
  EXPECT_EQ(flag, 7);
}

TEST_F(Keywords, AReadOnlyListLoadsWithEditingRefused) {
  fs::create_directories(shared());
  const std::string file = testenv::writeFile(shared() + "/Keywords.txt", "Animals\r\n\tCat\r\n");
  ::chmod(file.c_str(), 0444);
  logCapture log(1);
  EXPECT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(keywordStore().readOnly, 1);
  EXPECT_EQ(keywordStore().changed, 0);
  EXPECT_TRUE(log.has("keywordStore is readOnly. Editing disabled: " + file));
  // The token holds only ids, so whether it is read-only is answered from the store. The same file
  // loaded again gives the same ids, and the token can be asked a second time after the permission
  // changes.
  const Token cat{tokenKindKeyword, idOf("Animals"), 0, idOf("Cat"), 0};
  EXPECT_TRUE(tokenIsReadOnly(cat));
  ::chmod(file.c_str(), 0644);
  kwSave(false);
  EXPECT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(keywordStore().readOnly, 0);
  EXPECT_FALSE(tokenIsReadOnly(cat));
}

TEST_F(Keywords, AnOlderXmlListIsKeptInTheConfigurationArchive) {
  if (!testenv::haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  const std::string logs = pf::stateHome() + "/Orvisto";
  fs::create_directories(logs);
  // The version is the one of the current lists; the missing date alone makes the load keep a
  // backup.
  const std::string old = "<keywordVersion>126289684</keywordVersion><keywordList><kwd>a</kwd></keywordList>";
  testenv::writeFile(dataFolder() + "/qestKeywordsList.xml", old);
  logCapture log(1);
  EXPECT_EQ(kwLoad(nullptr), stOk);
  EXPECT_TRUE(kwLastReport().dateMissing);
  EXPECT_EQ(keywordStore().changed, 1);
  EXPECT_TRUE(log.has("kw: encountered an older an/or possibly miscoded keywordList file. preserving a backup..."));
  // The copy with the ending .old.xml is gone from the data folder once it is in the archive.
  EXPECT_FALSE(fs::exists(dataFolder() + "/qestKeywordsList.old.xml"));
  std::vector<std::string> archives;
  for (const auto& e : fs::directory_iterator(logs))
    if (e.path().filename().string().rfind("archivedConfig.", 0) == 0) archives.push_back(e.path().string());
  ASSERT_EQ(archives.size(), 1u);
  std::string listing;
  ASSERT_EQ(testenv::run({"unzip", "-l", archives[0]}, &listing), 0);
  EXPECT_NE(listing.find("qestKeywordsList.old.xml"), std::string::npos) << listing;
  std::string inside;
  testenv::run({"unzip", "-p", archives[0], "qestKeywordsList.old.xml"}, &inside);
  EXPECT_EQ(inside, old);

  // When the archive cannot be written the copy stays in the data folder.
  kwSetArchiveForTests([]() -> statusCode { return stFail; });
  // Emptying the store leaves the list file as it was, although the store was marked as changed,
  // so the second load meets the same old bytes and makes a backup again.
  kwSave(false);
  EXPECT_EQ(kwLoad(nullptr), stOk);
  EXPECT_TRUE(fs::exists(dataFolder() + "/qestKeywordsList.old.xml"));
  EXPECT_EQ(testenv::readFile(dataFolder() + "/qestKeywordsList.old.xml"), old);
  EXPECT_EQ(keywordStore().changed, 1);
}

// ---- parent changes and the token engine ------------------------------------------------------

TEST_F(Keywords, DropsKeepTheListATree) {
  loadText("A\r\n\tB\r\n\t\tC\r\nD\r\n");
  const Token a{tokenKindKeyword, 0, 0, idOf("A"), 0}, c{tokenKindKeyword, idOf("B"), 0, idOf("C"), 0};
  const Token d{tokenKindKeyword, 0, 0, idOf("D"), 0}, root = tokenSpecial(tokenSpecialKeywords);
  // "A" below "C" would close a ring A, B, C, A that no walk from the top could reach.
  EXPECT_EQ(tokenDrop(a, nullptr, c, false, 76), stInvalid) << "onto its own grandchild";
  EXPECT_EQ(tokenDrop(a, nullptr, a, false, 76), stInvalid) << "onto itself";
  EXPECT_EQ(tokenDrop(d, nullptr, root, false, 77), stInvalid) << "already there";
  EXPECT_EQ(tokenDrop(Token{tokenKindKeyword, 0, 0, 99, 0}, nullptr, root, false, 77), stNotFound);
  EXPECT_EQ(outline(), "A\n B\n  C\nD\n");
  // A refused drop changes neither the tree nor the flag that asks for a save.
  EXPECT_EQ(keywordStore().changed, 0);
  EXPECT_EQ(tokenDrop(d, nullptr, c, false, 76), stOk);
  EXPECT_EQ(outline(), "A\n B\n  C\n   D\n");
  EXPECT_EQ(keywordStore().changed, 1);
  // "C" moves with everything below it, so "D" comes along to the top level.
  EXPECT_EQ(tokenDrop(c, nullptr, root, false, 77), stOk);
  EXPECT_EQ(outline(), "A\n B\nC\n D\n");

  // The token engine reaches the list: texts, children, parents.
  DA kids = tokenChildren(a, 0);
  EXPECT_EQ(textsOf(kids), "B");
  memFreeDA(&kids);
  EXPECT_EQ(utf8(tokenGetText(c, 1)), "C");

  // A chain of 256 levels takes no 257th, also not by a subtree below it.
  std::string chain;
  // c1000 is at level 1 and c1255 at level 256, the last one. x, y and z follow at the top and
  // below y.
  for (int i = 0; i < 256; ++i) chain += std::string(i, '\t') + "c" + std::to_string(1000 + i) + "\r\n";
  loadText(chain + "x\r\ny\r\n\tz\r\n");
  const Token x{tokenKindKeyword, 0, 0, idOf("x"), 0}, y{tokenKindKeyword, 0, 0, idOf("y"), 0};
  const Token last{tokenKindKeyword, 0, 0, idOf("c1255"), 0}, before{tokenKindKeyword, 0, 0, idOf("c1254"), 0};
  EXPECT_EQ(tokenDrop(x, nullptr, last, false, 76), stInvalid);
  // c1254 is at level 255, so y would fit at 256, but its child z would not. A drop therefore has
  // to measure the whole subtree; x, which has no child, is accepted at the same place.
  EXPECT_EQ(tokenDrop(y, nullptr, before, false, 76), stInvalid) << "its child would sit at level 257";
  EXPECT_EQ(tokenDrop(x, nullptr, before, false, 76), stOk);
}

}  // namespace
