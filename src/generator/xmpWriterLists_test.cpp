// Keywords, people and annotations written into JPEGs tagged by exiftool,
// and read back by exiftool.
#include <gtest/gtest.h>

#include "generator/xmpFixtures_test.h"
#include "generator/xmpWriter.h"

using namespace xmptest;

namespace {

// Tags a new JPEG with the given exiftool arguments and a title, which lets a test check that a
// property outside the lists survives a store. Empty when a tool is missing or the tagging failed;
// callers then skip.
std::string picture(const std::vector<std::string>& tags) {
  std::string file = makeFile(testenv::freshDir("lists"), "a.jpg");
  if (file.empty() || !haveExiftool()) return {};
  std::vector<std::string> args = {"-q", "-overwrite_original", "-XMP-dc:Title=Lists"};
  args.insert(args.end(), tags.begin(), tags.end());
  args.push_back(file);
  return exiftool(args) ? file : std::string();
}

// A list of the lines of the text ('\n' between them).
struct lines {
  strList l{};
  explicit lines(std::u16string_view text) {
    size_t at = 0;
    // With <= a text ending in '\n' still gives its empty last line: "A\n" yields "A" and "". An
    // empty text gives an empty list.
    while (at <= text.size() && !text.empty()) {
      size_t end = text.find(u'\n', at);
      // npos + 1 would wrap to 0 below and start the loop over; the size instead leaves at one
      // past the end.
      if (end == std::u16string_view::npos) end = text.size();
      strListAppend(&l, strFromView(text.substr(at, end - at)), false);
      at = end + 1;
    }
  }
  ~lines() { strListFree(&l); }
};

// Joins the items with '\r', as the expected texts have it, so one text serves for the returned
// list and for the file.
std::string joinedList(strList* l) {
  path j("");
  j.s = strJoinList(l, strJoinCR, true, false);
  return utf8(j.s);
}

// One call of xmpWSetKeywords: given holds a keyword a line, with '|' between the levels of a
// path. subject and hierarchy are expected in the returned lists and, after a store, in the file.
struct keywordCase {
  const char* name;
  std::vector<std::string> tags;
  std::u16string_view given;
  uint16_t mode;
  const char* subject;
  const char* hierarchy;
  // False when the file must keep its bytes; the call returns 0 in that case too.
  bool stored;
};

TEST(xmpWriterLists, KeywordModes) {
  // Adding Places|Europe and Sun puts each level into the flat subject, and the whole path and Sun
  // into the hierarchy; without a path among the added keywords the hierarchy stays as it is.
  // Removing Places|Europe drops Places from the subject although Places|Asia remains, which
  // leaves Asia.
  std::vector<keywordCase> cases = {
      {"add keeps case apart", {"-XMP-dc:Subject=paris"}, u"Paris", xmpWAdd, "paris\rParis", "", true},
      {"add a path", {"-XMP-dc:Subject=Places"}, u"Places|Europe\nSun", xmpWAdd, "Places\rEurope\rSun",
       "Places|Europe\rSun", true},
      {"add what is there", {"-XMP-dc:Subject=A"}, u"A", xmpWAdd, "A", "", false},
      {"remove a path",
       {"-XMP-dc:Subject=Places", "-XMP-dc:Subject=Europe", "-XMP-dc:Subject=Asia",
        "-XMP-lr:HierarchicalSubject=Places|Europe", "-XMP-lr:HierarchicalSubject=Places|Asia"},
       u"Places|Europe", xmpWRemove, "Asia", "Places|Asia", true},
      {"remove a plain keyword from the hierarchy", {"-XMP-dc:Subject=Z", "-XMP-lr:HierarchicalSubject=A|B",
       "-XMP-lr:HierarchicalSubject=Z"}, u"Z", xmpWRemove, "", "A|B", true},
      {"replace by nothing", {"-XMP-dc:Subject=A", "-XMP-lr:HierarchicalSubject=A|B"}, u"", xmpWReplace, "", "",
       true},
      {"replace by nothing without keywords", {}, u"", xmpWReplace, "", "", false},
      {"replace by plain keywords", {"-XMP-dc:Subject=A", "-XMP-lr:HierarchicalSubject=A|B"}, u"X\nY", xmpWReplace,
       "X\rY", "", true},
      {"add plain keywords leaves the hierarchy", {"-XMP-lr:HierarchicalSubject=A|B"}, u"Y", xmpWAdd, "Y", "A|B",
       true},
      {"no mode", {"-XMP-dc:Subject=A"}, u"B", 5, "A", "", false},
  };
  for (const keywordCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = picture(c.tags);
    if (file.empty()) GTEST_SKIP() << "ImageMagick or exiftool missing";
    std::string before = testenv::readFile(file);
    path p(file);
    lines given(c.given);
    strList subject{}, hierarchy{};
    EXPECT_EQ(xmpWSetKeywords(p.s, given.l, c.mode, 0, &subject, &hierarchy), 0);
    EXPECT_EQ(joinedList(&subject), c.subject);
    EXPECT_EQ(joinedList(&hierarchy), c.hierarchy);
    EXPECT_EQ(testenv::readFile(file) != before, c.stored);
    // The mirrored keywords and the creator tool come from the store; the fixture holds neither.
    if (!c.stored) continue;
    QJsonObject j = exiftoolJson(file);
    EXPECT_EQ(jsonText(j["XMP-dc:Subject"]), c.subject);
    EXPECT_EQ(jsonText(j["XMP-lr:HierarchicalSubject"]), c.hierarchy);
    EXPECT_EQ(jsonText(j["XMP-iptcCore:Keywords"]), c.subject);  // mirrors dc "subject"
    EXPECT_EQ(jsonText(j["XMP-xmp:CreatorTool"]), "Orvisto 7.8.7");
    EXPECT_EQ(jsonText(j["XMP-dc:Title"]), "Lists");
  }
}

TEST(xmpWriterLists, FlattenKeywords) {
  // b repeats the level B in another case and is dropped, C is new, and both plain A lines stay
  // although A is a level already.
  lines k(u"A|B\nb|C\nA\nA");
  bool hierarchical = false;
  strList flat = xmpWFlattenKeywords(k.l, &hierarchical);
  EXPECT_TRUE(hierarchical);
  EXPECT_EQ(joinedList(&flat), "A\rB\rC\rA\rA");  // levels once, plain keywords as they are
  lines plain(u"X\nx");
  // hierarchical is still true from the first call, so the check below also shows that the
  // function clears it.
  flat = xmpWFlattenKeywords(plain.l, &hierarchical);
  EXPECT_FALSE(hierarchical);
  EXPECT_EQ(joinedList(&flat), "X\rx");
}

struct peopleCase {
  const char* name;
  std::vector<std::string> tags;
  std::u16string_view given;
  uint16_t mode;
  const char* people;
  bool stored;
};

TEST(xmpWriterLists, PeopleModes) {
  // A face region naming Carl, with no people array beside it. Adding Bob must give Carl and Bob,
  // so region names count as people already there.
  const char* region =
      "-XMP-mwg-rs:RegionInfo={RegionList=[{Name=Carl,Type=Face,Area={X=0.5,Y=0.5,W=0.1,H=0.1,Unit=normalized}}]}";
  // Names match ignoring case, unlike added keywords: anna finds Anna and nothing is written. The
  // remove case spreads Anna and Bob over two arrays, and Bob alone must end up in all three.
  std::vector<peopleCase> cases = {
      {"add someone named already", {"-XMP-iptcExt:PersonInImage=Anna"}, u"anna", xmpWAdd, "Anna", false},
      {"add", {"-XMP-iptcExt:PersonInImage=Anna"}, u"Bob", xmpWAdd, "Anna\rBob", true},
      {"add beside a region", {region}, u"Bob", xmpWAdd, "Carl\rBob", true},
      {"remove ignoring case", {"-XMP-iptcExt:PersonInImage=Anna", "-XMP-mediapro:People=Bob"}, u"anna", xmpWRemove,
       "Bob", true},
      {"replace without removing doubles", {"-XMP-iptcExt:PersonInImage=Anna"}, u"X\nX\nY", xmpWReplace, "X\rX\rY",
       true},
      {"replace by nothing", {"-XMP-iptcExt:PersonInImage=Anna", "-XMP-expressionmedia:People=Anna"}, u"",
       xmpWReplace, "", true},
      {"replace by nothing without people", {}, u"", xmpWReplace, "", false},
      {"no mode", {"-XMP-iptcExt:PersonInImage=Anna"}, u"Bob", 1, "Anna", false},
  };
  for (const peopleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = picture(c.tags);
    if (file.empty()) GTEST_SKIP() << "ImageMagick or exiftool missing";
    std::string before = testenv::readFile(file);
    path p(file);
    lines given(c.given);
    strList result{};
    EXPECT_EQ(xmpWSetPeople(p.s, given.l, c.mode, 0, &result), 0);
    EXPECT_EQ(joinedList(&result), c.people);
    EXPECT_EQ(testenv::readFile(file) != before, c.stored);
    if (!c.stored) continue;
    QJsonObject j = exiftoolJson(file);
    for (const char* tag : {"XMP-iptcExt:PersonInImage", "XMP-expressionmedia:People", "XMP-mediapro:People"})
      EXPECT_EQ(jsonText(j[tag]), c.people) << tag;
    // Setting people leaves the creator tool unset, while keywords and annotations write it.
    EXPECT_FALSE(j.contains("XMP-xmp:CreatorTool"));
  }
}

TEST(xmpWriterLists, Annotations) {
  struct row {
    const char* name;
    std::vector<std::string> tags;
    std::u16string_view text;
    // The returned text, its entries in sorted order; a name given without a value, such as
    // Project=, is gone from it.
    const char* merged;
  } rows[] = {
      {"replace, add and remove", {"-XMP-mediapro:UserFields=Project=X", "-XMP-mediapro:UserFields=Owner=Y"},
       u"Client=Acme\nProject=", "Client=Acme\nOwner=Y"},
      {"a line without = is no annotation", {"-XMP-mediapro:UserFields=A=1"}, u"just text\nB=2", "A=1\nB=2"},
      {"names compare whole", {"-XMP-mediapro:UserFields=Name=1"}, u"OldName=2", "Name=1\nOldName=2"},
      {"names ignore case", {"-XMP-mediapro:UserFields=name=1"}, u"NAME=2", "NAME=2"},
      {"the event comes along", {"-XMP-iptcExt:Event=Party"}, u"A=1", "A=1\nEvent=Party"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string file = picture(r.tags);
    if (file.empty()) GTEST_SKIP() << "ImageMagick or exiftool missing";
    path p(file), text("");
    text.s = strFromView(r.text);
    // A value other than the expected 0, so the check shows that the call wrote the status.
    int16_t status = 99;
    path merged("");
    merged.s = xmpWSetAnnotations(p.s, text.s, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(utf8(merged.s), r.merged);
    QJsonObject j = exiftoolJson(file);
    // Hides the struct of the same name inside this loop. Its '\n' become '\r' to match the join
    // below.
    std::string lines = r.merged;
    for (char& c : lines) c = c == '\n' ? '\r' : c;
    // The arrays hold the merged entries in merge order; their sorted lines are the answer.
    for (const char* tag : {"XMP-expressionmedia:UserFields", "XMP-mediapro:UserFields"}) {
      std::vector<std::string> items;
      // exiftool's JSON gives a list of one item as a plain value, so that is wrapped into an
      // array first.
      for (const auto& v : j[tag].isArray() ? j[tag].toArray() : QJsonArray{j[tag]}) items.push_back(jsonText(v));
      std::sort(items.begin(), items.end());
      std::string all;
      for (const auto& i : items) all += (all.empty() ? "" : "\r") + i;
      EXPECT_EQ(all, lines) << tag;
    }
    EXPECT_EQ(jsonText(j["XMP-xmp:CreatorTool"]), "Orvisto 7.8.7");
  }
  // A load that fails: an empty text, the status as it was.
  std::string file = picture({});
  if (file.empty()) GTEST_SKIP();
  // ".xmp" takes the place of the last four characters, ".jpg", so the cut-off packet lies in a
  // sidecar a.xmp next to a.jpg. It stops the load even though the call passes 0 for sidecar.
  testenv::writeFile(file.substr(0, file.size() - 4) + ".xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
  path p(file), text(""), merged("");
  text.s = strFromView(u"A=1");
  int16_t status = 99;
  merged.s = xmpWSetAnnotations(p.s, text.s, 0, &status);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(strLength(merged.s), 0u);
}

}  // namespace
