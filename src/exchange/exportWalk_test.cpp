#include "exchange/exportWalk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "database/tokenEngine.h"
#include "exchange/exportOutput_test.h"
#include "exchange/exportXml.h"
#include "golden.h"
#include "logCapture.h"
#include "system/uiServices.h"

namespace {

using exptest::item;

// The albums of the stand-in collections: album id -> its entries.
std::map<uint32_t, std::vector<Token>>& albums() {
  static std::map<uint32_t, std::vector<Token>> a;
  return a;
}

statusCode albumItems(const Token* t, DA* out) {
  const auto it = albums().find(t->id2);
  if (it == albums().end()) return stNotFound;
  memInitDA(out, sizeof(Token), it->second.size() + 1, false);
  for (const Token& e : it->second) memAppendDA(out, &e);
  return stOk;
}

// The elements of an XML text in short: "C12" a Catalog start tag with its
// ID, "F0" a Folder, "I3" an Item, "A5" an Album, "CF3" a CatalogFolder,
// "/C" ... their end tags, "name=x" a name element; one blank between.
std::string shape(const std::string& xml) {
  std::string out;
  auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  auto id = [&](const std::string& line) {
    const size_t p = line.find("ID=\"") + 4;
    return line.substr(p, line.find('"', p) - p);
  };
  size_t from = 0;
  while (from < xml.size()) {
    size_t e = xml.find('\n', from);
    if (e == std::string::npos) e = xml.size();
    const std::string l = xml.substr(from, e - from);
    from = e + 1;
    const struct {
      const char* prefix;
      const char* code;
    } tags[] = {{"<CatalogFolder ", "CF"}, {"<Catalog ", "C"}, {"<Folder ", "F"}, {"<Item ", "I"}, {"<Album ", "A"}};
    bool done = false;
    for (const auto& t : tags)
      if (l.rfind(t.prefix, 0) == 0) {
        add(t.code + id(l));
        done = true;
        break;
      }
    if (done) continue;
    const struct {
      const char* tag;
      const char* code;
    } ends[] = {{"</CatalogFolder>", "/CF"}, {"</Catalog>", "/C"}, {"</Folder>", "/F"}, {"</Item>", "/I"},
                {"</Album>", "/A"}};
    for (const auto& t : ends)
      if (l == t.tag) {
        add(t.code);
        done = true;
      }
    if (!done && l.rfind("<name>", 0) == 0) add("name=" + l.substr(6, l.find('<', 6) - 6));
  }
  return out;
}

class Walk : public ::testing::Test {
 protected:
  Walk() {
    dbTestRootFolder(testenv::freshDir("catalogs"));
    tokenCollectionHooks c{};
    c.albumItems = albumItems;
    tokenSetCollectionHooks(&c);
  }
  ~Walk() override {
    expWalkForget();
    albums().clear();
    tokenSetCollectionHooks(nullptr);
    setUiServices(nullptr);
  }
  static exportSettings xml(int32_t levels = 9999) {
    exportSettings s = exptest::settingsOf(expFormatXml, levels);
    s.includeName = 1;
    return s;
  }
  // The catalog of the example: item 1 a folder holding file 3, file 2 at
  // the top level, and folder 4 inside folder 1 holding file 5.
  uint32_t tree(uint32_t folder, uint32_t catId = 0) {
    return exptest::catalogOf(folder, "Disc",
                              {{1, 0, 2000, true, "Photos"},
                               {2, 0, 1000, false, "readme.txt"},
                               {3, 1, 2000, false, "beach.jpg"},
                               {4, 1, 0, true, "Old"},
                               {5, 4, 10, false, "old.jpg"}},
                              {}, catId);
  }
  template <class F>
  static std::string written(F&& write) {
    exptest::outputFile out("walk.xml");
    write(out.fd());
    out.close();
    return out.utf8();
  }

  exptest::freshOptions options_;
  dbTestStorage storage_;
};

// The document of the example, byte for byte, and the same with catalog
// info and folder info on: the info elements after the Catalog start tag,
// each folder's fields after its start tag (the root's are the catalog's).
TEST_F(Walk, TheExampleDocument) {
  const uint32_t folder = dbTestFolder(0, "Disks", 3);
  const uint32_t cat = exptest::catalogOf(
      folder, "Disc", {{1, 0, 2000, true, "Photos"}, {2, 0, 1000, false, "readme.txt"}, {3, 1, 2000, false, "beach.jpg"}},
      {}, 12);
  ASSERT_EQ(cat, 12u);
  for (const bool info : {false, true}) {
    exptest::outputFile out("example.xml");
    exportJob job{};
    job.file = out.fd();
    job.outputPath = strFromUtf8(out.path());
    job.settings = xml();
    job.settings.includeSize = 1;
    job.settings.catalogInfo = job.settings.folderInfo = uint8_t(info);
    ASSERT_EQ(expXmlHeader(&job, 1, 3), stOk);
    uint64_t count = 0;
    EXPECT_EQ(expWalkCatalog(dbCatToken(cat), out.fd(), job.settings, 0, &count, &job), stOk);
    EXPECT_EQ(count, 2u);
    expXmlFooter(&job);
    memFreeDA(&job.outputPath);
    out.close();
    const std::string golden =
        std::string(ORV_TEST_SOURCE_DIR) + (info ? "/exportWalk_exampleInfo.golden" : "/exportWalk_example.golden");
    testenv::expectGolden(out.utf8(), golden);
    std::string expected = "\xFF\xFE";
    for (char c : testenv::readFile(golden)) expected += std::string{c, '\0'};
    EXPECT_EQ(out.bytes(), expected);
  }
}

TEST_F(Walk, LevelsOfACatalog) {
  const uint32_t cat = tree(0);
  const std::string c = "C" + std::to_string(cat);
  exportSettings info = xml(-2);
  info.catalogInfo = 1;
  const struct {
    exportSettings s;
    std::string shape;
  } cases[] = {
      {xml(9999), c + " F0 F1 I3 name=beach.jpg /I F4 I5 name=old.jpg /I /F /F I2 name=readme.txt /I /F /C"},
      {xml(2), c + " F0 F1 I3 name=beach.jpg /I /F I2 name=readme.txt /I /F /C"},
      {xml(1), c + " F0 I2 name=readme.txt /I /F /C"},  // the root's files, no sub-folder at all
      {xml(0), c + " /C"},
      {xml(-1), c + " /C"},
      {info, c + " name=Disc /C"},  // names only
  };
  for (const auto& k : cases) {
    uint64_t count = 0;
    EXPECT_EQ(shape(written([&](pf::fileHandle f) { expWalkCatalog(dbCatToken(cat), f, k.s, 0, &count, nullptr); })),
              k.shape)
        << k.s.levels;
  }
  // A folder beyond the limit is refused before anything is written.
  uint64_t count = 0;
  EXPECT_EQ(expWalkFolder(-1, cat, 1, 2, xml(1), 0, &count, nullptr, false), expStBeyondLevels);
  EXPECT_EQ(expWalkFolder(-1, 999999, 1, 1, xml(), 0, &count, nullptr, false), stNotFound);
}

TEST_F(Walk, CatalogFoldersAndAlbums) {
  const uint32_t empty = dbTestFolder(0, "Empty");
  const uint32_t full = dbTestFolder(0, "Full");
  const uint32_t inner = dbTestFolder(full, "Inner");
  const uint32_t cat = tree(full);
  const std::string c = std::to_string(cat);
  const exportSettings s = xml(1);
  uint64_t count = 0;
  EXPECT_EQ(shape(written([&](pf::fileHandle f) { expWalkCatalogFolder(tokenCatFolder(empty), f, s, 0, &count, nullptr); })),
            "CF" + std::to_string(empty) + " /CF");
  EXPECT_EQ(shape(written([&](pf::fileHandle f) { expWalkCatalogFolder(tokenCatFolder(full), f, s, 0, &count, nullptr); })),
            "CF" + std::to_string(full) + " CF" + std::to_string(inner) + " /CF C" + c +
                " F0 I2 name=readme.txt /I /F /C /CF");

  // Album 1 is empty; album 2 holds the catalog's root (as a catalog and as
  // item 0), folder 1 and file 2.
  albums()[1] = {};
  albums()[2] = {dbCatToken(cat), tokenItem(cat, 0), tokenItem(cat, 1), tokenItem(cat, 2)};
  auto album = [&](uint32_t id, const exportSettings& k) {
    return shape(written([&](pf::fileHandle f) { expWalkAlbum(tokenAlbum(1, id), f, k, 0, &count, nullptr); }));
  };
  EXPECT_EQ(album(1, xml()), "");
  EXPECT_EQ(album(3, xml()), "");  // no such album
  EXPECT_EQ(album(2, xml(-1)), "A2 /A");
  // Levels 0: the root's and the folder's files, none of their sub-folders.
  const std::string root = "F0 I2 name=readme.txt /I /F";
  EXPECT_EQ(album(2, xml(0)), "A2 " + root + " " + root + " F1 I3 name=beach.jpg /I /F I2 name=readme.txt /I /A");
  // Levels 1: an album's folder is at depth 0, so its sub-folders are in.
  count = 0;
  EXPECT_NE(album(2, xml(1)).find("F1 I3 name=beach.jpg /I F4 I5 name=old.jpg /I /F /F"), std::string::npos);
  EXPECT_EQ(count, 7u);  // the album's own count goes to the caller's
}

// Ids with gaps, and ids that begin at 2: every item is exported, in
// ascending id, without a log line.
TEST_F(Walk, IdGapsLoseNothing) {
  logCapture log;
  const uint32_t cat = exptest::catalogOf(0, "Gaps",
                                          {{2, 0, 1, false, "a"},
                                           {5, 0, 1, true, "f"},
                                           {9, 5, 1, false, "b"},
                                           {40, 5, 1, false, "c"},
                                           {41, 0, 1, false, "d"},
                                           {1000, 5, 1, false, "e"}});
  uint64_t count = 0;
  const std::string c = "C" + std::to_string(cat);
  EXPECT_EQ(shape(written([&](pf::fileHandle f) { expWalkCatalog(dbCatToken(cat), f, xml(), 0, &count, nullptr); })),
            c + " F0 I2 name=a /I F5 I9 name=b /I I40 name=c /I I1000 name=e /I /F I41 name=d /I /F /C");
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(log.all().size(), 0u);
}

// Folders that hold themselves end in bounded time with one log line each;
// a chain of 100,000 folders needs no deep call stack.
TEST_F(Walk, DamagedAndDeepTrees) {
  const uint32_t cat = exptest::catalogOf(0, "Loops",
                                          {{7, 7, 0, true, "self"},
                                           {8, 7, 1, false, "in self"},
                                           {10, 11, 0, true, "A"},
                                           {11, 10, 0, true, "B"},
                                           {12, 11, 1, false, "in B"}});
  for (const auto& [folder, expected] :
       {std::pair<uint32_t, std::string>{7, "F7 I8 name=in self /I /F"}, {10, "F10 F11 I12 name=in B /I /F /F"}}) {
    logCapture log;
    uint64_t count = 0;
    std::string out;
    EXPECT_EQ(shape(out = written([&](pf::fileHandle f) {
                EXPECT_EQ(expWalkFolder(f, cat, folder, 1, xml(), 0, &count, nullptr, false), stOk);
              })),
              expected);
    EXPECT_EQ(log.count("holds itself"), 1u) << folder;
  }

  std::vector<item> chain;
  constexpr uint32_t kDepth = 100000;
  for (uint32_t i = 1; i <= kDepth; ++i) chain.push_back({i, i - 1, 0, true, ""});
  chain.push_back({kDepth + 1, kDepth, 5, false, "deep"});
  const uint32_t deep = exptest::catalogOf(0, "Deep", chain);
  uint64_t count = 0;
  const std::string out =
      written([&](pf::fileHandle f) { EXPECT_EQ(expWalkCatalog(dbCatToken(deep), f, xml(), 0, &count, nullptr), stOk); });
  EXPECT_EQ(count, 1u);
  size_t opened = 0, closed = 0;
  for (size_t p = 0; (p = out.find("<Folder ", p)) != std::string::npos; ++p) ++opened;
  for (size_t p = 0; (p = out.find("</Folder>", p)) != std::string::npos; ++p) ++closed;
  EXPECT_EQ(opened, kDepth + 1);
  EXPECT_EQ(closed, kDepth + 1);
  EXPECT_NE(out.find("<Item ID=\"100001\" parentID=\"100000\">\n<name>deep</name>\n</Item>\n"), std::string::npos);
}

// A cancel from the progress setters after 100 items of a catalog-folder
// export: the catalogs after it are not started, every element is closed.
std::atomic<uint64_t> g_progressCalls{0};
int32_t cancelAfter100(uint32_t, uint64_t count) {
  ++g_progressCalls;
  return count >= 100 ? stCancelled : stOk;
}

TEST_F(Walk, ACancelClosesEveryElement) {
  const uint32_t folder = dbTestFolder(0, "Three");
  std::vector<uint32_t> cats;
  for (int c = 0; c < 3; ++c) {
    std::vector<item> items;
    uint32_t id = 1;
    for (int f = 0; f < 4; ++f) {
      const uint32_t dir = id++;
      items.push_back({dir, 0, 0, true, "folder & " + std::to_string(f)});
      for (int i = 0; i < 20; ++i, ++id) items.push_back({id, dir, 1, false, "file <" + std::to_string(id) + ">"});
    }
    cats.push_back(exptest::catalogOf(folder, "Catalog " + std::to_string(c), items));
  }
  uiServices ui{};
  ui.progressPos = cancelAfter100;
  ui.progressCount = cancelAfter100;
  setUiServices(&ui);
  exptest::outputFile out("cancel.xml");
  exportJob job{};
  job.file = out.fd();
  job.outputPath = strFromUtf8(out.path());
  job.settings = xml();
  job.settings.catalogInfo = job.settings.folderInfo = 1;
  expXmlHeader(&job, 3, 240);
  uint64_t count = 0;
  EXPECT_EQ(expWalkCatalogFolder(tokenCatFolder(folder), out.fd(), job.settings, 7, &count, &job), stCancelled);
  expXmlFooter(&job);
  memFreeDA(&job.outputPath);
  out.close();
  EXPECT_EQ(count, 100u);
  const std::string text = out.utf8();
  EXPECT_EQ(text.find("<Catalog ID=\"" + std::to_string(cats[2]) + "\""), std::string::npos);
  EXPECT_NE(text.find("<Catalog ID=\"" + std::to_string(cats[1]) + "\""), std::string::npos);
  if (!testenv::haveTool("xmllint")) GTEST_SKIP() << "xmllint is missing";
  std::string lint;
  EXPECT_EQ(testenv::run({"xmllint", "--noout", out.path()}, &lint), 0) << lint;
}

}  // namespace
