/*
 * Checks the path from settings text to answers: the text becomes a file in a catalog folder,
 * dbsLoad puts its lists in force, and the tests ask them through a held snapshot or through the
 * calls without one. The fixture writes and loads the file and frees the lists after each test,
 * because the snapshot in force is shared by the whole process. Most tests load the same full
 * text, so a changed entry there also changes the expected counts, folder and file cases and menu
 * lines. The last test switches folders while a second thread goes on reading its own snapshot.
 */
#include "database/dbSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/stringSearch.h"
#include "logCapture.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

using u16 = std::u16string;

// A settings file in the layout the tools write, every list filled.
const std::string kFull = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>brnIgnoreFolders</key>
	<array>
		<string>*cache*</string>
		<string>Backup*</string>
		<string>*.noindex</string>
		<string>Private</string>
	</array>
	<key>brnIgnoreMetadataFileSuffixes</key>
	<array>
		<string>.thm</string>
	</array>
	<key>brnIgnoreMetadataFolderSuffixes</key>
	<array>
		<string>.bundle</string>
	</array>
	<key>ignoreFileWithSuffixes</key>
	<array>
		<string>.DS_Store</string>
		<string>Thumbs.db</string>
	</array>
	<key>forceFileExtensionExact</key>
	<array>
		<array>
			<string>*_raw</string>
			<string>jpg</string>
		</array>
		<array>
			<string>scan.dat</string>
			<string>.tif</string>
		</array>
		<array>
			<string></string>
			<string>.png</string>
		</array>
		<array>
			<string>noext</string>
			<string></string>
		</array>
		<array>
			<string>Tom &amp; Jerry</string>
			<string>.mov</string>
		</array>
	</array>
	<key>possibleSequenceFileSuffixes</key>
	<array>
		<string>.cr2</string>
	</array>
	<key>textFileSuffixes</key>
	<array>
		<string>.txt</string>
		<string>.md</string>
	</array>
</dict>
</plist>
)";

// Goes on searching behind the inserted text, so turning "\n" into "\r\n" doesn't meet the newline
// it has just put in. The searched text must not be empty: it would match at every position and
// the loop would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Expected codes come from the file type engine by name, so no code value is written into the
// tests. A name that leaves c unwritten gives 0.
uint32_t codeOf(const char* name) {
  uint32_t c = 0;
  ftTypeCodeOfName(name, &c);
  return c;
}

class dbSettingsTest : public ::testing::Test {
 protected:
  // Puts the empty set in force, so that the next test doesn't start with the lists of this one.
  void TearDown() override { dbsFree(); }
  // Writes the text as the settings file of a fresh catalog folder and loads it.
  std::string load(const std::string& text) {
    // The folder is new on each call. With empty text no file is written, so load("") stands for a
    // catalog folder without settings.
    std::string folder = testenv::freshDir("catalogs");
    if (!text.empty()) testenv::writeFile(folder + "/DatabaseSettings.xml", text);
    loadFolder(folder);
    return folder;
  }
  static void loadFolder(const std::string& folder) {
    // The path block belongs to this function: dbsLoad takes it by const reference and it is freed
    // here afterwards.
    strBlock p = strFromFileName(folder);
    dbsLoad(p);
    memFreeDA(&p);
  }
};

std::vector<u16> texts(const dbsSnapshot& s, dbsListId l) { return {s.texts[l].begin(), s.texts[l].end()}; }

TEST_F(dbSettingsTest, LayoutOfTheFileDoesNotChangeTheLists) {
  // The variants differ only in line ends, tabs and blanks between the elements, so each must give
  // the same lists as the first.
  struct variant {
    const char* what;
    std::string text;
  } variants[] = {
      {"tabs", kFull},
      {"CRLF", replaceAll(kFull, "\n", "\r\n")},
      {"spaces", replaceAll(kFull, "\t", "    ")},
      {"one line", replaceAll(replaceAll(kFull, "\n", ""), "\t", "")},
      {"extra blanks", replaceAll(replaceAll(kFull, "<array>", "<array>\n \t \n"), "</string>", "</string>  \r\n")},
  };
  for (const variant& v : variants) {
    SCOPED_TRACE(v.what);
    load(v.text);
    dbsSnapshotPtr s = dbsSnapshotNow();
    EXPECT_EQ(texts(*s, dbsIgnoreFolders), (std::vector<u16>{u"*cache*", u"Backup*", u"*.noindex", u"Private"}));
    EXPECT_EQ(texts(*s, dbsIgnoreMetadataSuffixes), std::vector<u16>{u".thm"});
    EXPECT_EQ(texts(*s, dbsIgnoreFolderSuffixes), std::vector<u16>{u".bundle"});
    EXPECT_EQ(texts(*s, dbsTotallyIgnoreSuffixes), (std::vector<u16>{u".DS_Store", u"Thumbs.db"}));
    EXPECT_EQ(texts(*s, dbsSequenceSuffixes), std::vector<u16>{u".cr2"});
    EXPECT_EQ(texts(*s, dbsTextSuffixes), (std::vector<u16>{u".txt", u".md"}));
    // The pair without a pattern and the one whose extension gives no code
    // are dropped; the pattern is decoded once.
    ASSERT_EQ(s->forced.size(), 3u);
    EXPECT_EQ(s->forced[0].pattern, u"*_raw");
    // The extension counts with or without its dot and in either case: "jpg" here and ".tif" in
    // the next pair give the codes of .JPG and .TIF.
    EXPECT_EQ(s->forced[0].typeCode, codeOf("x.JPG"));
    EXPECT_EQ(s->forced[1].pattern, u"scan.dat");
    EXPECT_EQ(s->forced[1].typeCode, codeOf("x.TIF"));
    EXPECT_EQ(s->forced[2].pattern, u"Tom & Jerry");
    // In the order of dbsListId. The forced list, at index 4, counts the 3 pairs kept and not the
    // 5 written in the file.
    const int32_t counts[] = {4, 1, 1, 2, 3, 1, 2};
    for (uint32_t l = 0; l < dbsListCount; ++l) EXPECT_EQ(dbsCount(dbsListId(l)), counts[l]) << l;
  }
}

TEST_F(dbSettingsTest, LoadLogsEveryListAndTheFile) {
  // The capture must exist before the load, since the lines are written while the file is read.
  logCapture log(2);
  std::string folder = load(kFull);
  EXPECT_TRUE(log.has("found IgnoreFolderList : "));
  EXPECT_TRUE(log.has("found TextSuffixesList : "));
  // The forced list logs its count and the reading's status.
  EXPECT_TRUE(log.has("(tried) loading ForceExtensionSuffixList : 3 : 0 ;"));
  EXPECT_TRUE(log.has("found and loaded dbSettings XML: " + folder + "/DatabaseSettings.xml"));

  std::string empty = load("");
  EXPECT_TRUE(log.has("dbSettings XML not found. " + empty + "/DatabaseSettings.xml"));
  // A folder without a file sets every count back to -1, so nothing of the full load just before
  // may show here.
  for (uint32_t l = 0; l < dbsListCount; ++l) EXPECT_EQ(dbsCount(dbsListId(l)), -1);

  // A pair with one string instead of two gives no entry and status 22.003. The load after it
  // lacks the forced key altogether and logs 22.002.
  load("<dict><key>forceFileExtensionExact</key><array><array><string>a</string></array></array></dict>");
  EXPECT_TRUE(log.has("(tried) loading ForceExtensionSuffixList : 0 : 22.003"));
  load("<dict><key>brnIgnoreFolders</key><array><string>x</string></array></dict>");
  EXPECT_TRUE(log.has("(tried) loading ForceExtensionSuffixList : 0 : 22.002"));
}

TEST_F(dbSettingsTest, FolderTests) {
  load(kFull);
  // A star at both ends matches anywhere in the name, one at the end asks for a beginning ("Old
  // Backup" fails "Backup*"), one at the start asks for an ending, and no star asks for the whole
  // name ("Private2" fails). "Plugin.bundle" is caught by the folder suffix list, whose dot
  // "bundle" lacks.
  struct {
    const char16_t* name;
    bool skipped;
  } cases[] = {
      {u"WebCache", true},      {u"cache", true},         {u"CACHES", true},         {u"backup 2020", true},
      {u"Old Backup", false},   {u"Photos.NOINDEX", true}, {u"private", true},        {u"Private2", false},
      {u"Plugin.bundle", true}, {u"bundle", false},        {u"Pictures", false},
  };
  dbsSnapshotPtr s = dbsSnapshotNow();
  // The failure message shows the first three characters, so each name in the table needs at least
  // that many.
  for (const auto& c : cases) EXPECT_EQ(dbsIgnoreFolder(*s, c.name), c.skipped) << std::string(c.name, c.name + 3);
}

TEST_F(dbSettingsTest, FileTestsAndForcedTypes) {
  load(kFull);
  dbsSnapshotPtr s = dbsSnapshotNow();
  // Entries of this list are compared as endings: "old thumbs.DB" ends with "Thumbs.db", while
  // "Thumbs.db.bak" only contains it.
  EXPECT_TRUE(dbsIgnoreFile(*s, u".ds_store"));
  EXPECT_TRUE(dbsIgnoreFile(*s, u"old thumbs.DB"));
  EXPECT_FALSE(dbsIgnoreFile(*s, u"Thumbs.db.bak"));
  EXPECT_TRUE(dbsIgnoreFile(strFromView(u"THUMBS.DB")));  // the name is freed
  EXPECT_TRUE(dbsIgnoreMetadataFile(*s, u"IMG_0001.THM"));
  EXPECT_FALSE(dbsIgnoreMetadataFile(*s, u"IMG_0001.JPG"));
  EXPECT_TRUE(dbsHasForcedExtensions(*s));
  const uint32_t jpg = codeOf("x.JPG"), tif = codeOf("x.TIF");
  // Only the name behind the last slash counts. "*_raw" matches as an ending, but "scan.dat" has
  // no star and must be the whole name, so "myscan.dat" gives 0, and so does "/vol/scan.dat/x",
  // whose name is "x".
  EXPECT_EQ(dbsForcedTypeCode(*s, u"/vol/a/image_raw"), jpg);
  EXPECT_EQ(dbsForcedTypeCode(*s, u"IMAGE_RAW"), jpg);
  EXPECT_EQ(dbsForcedTypeCode(*s, u"/vol/SCAN.DAT"), tif);
  EXPECT_EQ(dbsForcedTypeCode(*s, u"/vol/myscan.dat"), 0u);
  EXPECT_EQ(dbsForcedTypeCode(*s, u"/vol/scan.dat/x"), 0u);
  // Only .cr2 forms sequences now; without the list the built-in endings do.
  EXPECT_FALSE(dbsSequenceSuffix(*s, u"frame_0001.TIF"));
  EXPECT_TRUE(dbsSequenceSuffix(*s, u"frame_0001.CR2"));
  // From here on s still holds the old lists with .cr2, so the checks below must ask the snapshot
  // in force.
  load("<dict></dict>");
  EXPECT_TRUE(dbsSequenceSuffix(strFromView(u"frame_0001.tif", true)));
  // The temporary pointer keeps the snapshot alive until the whole expression is evaluated, so
  // passing a reference into it is sound.
  EXPECT_TRUE(dbsSequenceSuffix(*dbsSnapshotNow(), u"f.ari"));
  EXPECT_FALSE(dbsSequenceSuffix(*dbsSnapshotNow(), u"f.cr2"));
  EXPECT_FALSE(dbsHasForcedExtensions());
}

TEST_F(dbSettingsTest, ReadingRules) {
  // An empty string ends its list; a key name first met in other text is
  // taken there, with the next array after that point.
  load(R"(<dict><key>comment</key><string>see brnIgnoreFolders below</string>
<array><string>First</string></array>
<key>brnIgnoreFolders</key><array><string>Second</string></array>
<key>ignoreFileWithSuffixes</key><array><string>.a</string><string></string><string>.b</string></array>
<key>forceFileExtensionExact</key>
  <array><array>  <string>x.raw</string>
       <string>nef</string></array></array></dict>)");
  dbsSnapshotPtr s = dbsSnapshotNow();
  // The key name first occurs inside the comment string, and the next array after it holds
  // "First". The array behind the real key is not read.
  EXPECT_EQ(texts(*s, dbsIgnoreFolders), std::vector<u16>{u"First"});
  // The empty string between .a and .b cuts the list, which is why "x.b" is not ignored below.
  EXPECT_EQ(texts(*s, dbsTotallyIgnoreSuffixes), std::vector<u16>{u".a"});
  EXPECT_FALSE(dbsIgnoreFile(*s, u"x.b"));
  ASSERT_EQ(s->forced.size(), 1u);
  EXPECT_EQ(s->forced[0].typeCode, codeOf("x.NEF"));
  // A forced array that is never closed ends at the next key.
  load(R"(<dict><key>forceFileExtensionExact</key><array><array><string>a</string><string>gif</string></array>
<key>textFileSuffixes</key><array><string><array></string></array></dict>)");
  EXPECT_EQ(dbsSnapshotNow()->forced.size(), 1u);
  // Markup inside a string element is kept as its text and doesn't open an array.
  EXPECT_EQ(dbsSnapshotNow()->texts[dbsTextSuffixes], std::vector<u16>{u"<array>"});
}

TEST_F(dbSettingsTest, SwitchingFoldersLeavesNothingOfTheOld) {
  load(kFull);
  EXPECT_TRUE(dbsIgnoreFolder(strFromView(u"WebCache", true)));
  // The new folder has no settings file, so this switch must clear the lists without any new ones
  // taking their place.
  load("");
  EXPECT_FALSE(dbsIgnoreFolder(strFromView(u"WebCache", true)));
  EXPECT_FALSE(dbsHasForcedExtensions());
  EXPECT_TRUE(dbsListsMenu().empty());
  // Only the sequence and text lists: no menu either.
  load("<dict><key>textFileSuffixes</key><array><string>.txt</string></array></dict>");
  EXPECT_TRUE(dbsListsMenu().empty());
}

TEST_F(dbSettingsTest, MenuOfEveryList) {
  load(kFull);
  std::vector<dbsMenuLine> m = dbsListsMenu();
  // A command is the base of its section plus the entry's index, and a heading carries the bare
  // base. The folder suffixes start at 700 without a heading of their own. Forced lines show the
  // extension belonging to the type code, so "jpg" in the file appears as ".JPG".
  struct line {
    const char16_t* text;
    uint32_t command;
    bool heading;
  } want[] = {
      {u"IgnoreFiles...", 100, true},   {u".thm", 100, false},       {u"SkipFiles...", 300, true},
      {u".DS_Store", 300, false},       {u"Thumbs.db", 301, false},  {u"IgnoreFolders...", 500, true},
      {u"*cache*", 500, false},         {u"Backup*", 501, false},    {u"*.noindex", 502, false},
      {u"Private", 503, false},         {u".bundle", 700, false},    {u"forcedExt...", 900, true},
      {u"*_raw - .JPG", 900, false},    {u"scan.dat - .TIF", 901, false},
      {u"Tom & Jerry - .MOV", 902, false},
  };
  // Must stop the test on a mismatch, because the loop indexes want by the size of m.
  ASSERT_EQ(m.size(), std::size(want));
  for (size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].text, want[i].text) << i;
    EXPECT_EQ(m[i].command, want[i].command) << i;
    EXPECT_EQ(m[i].heading, want[i].heading) << i;
  }
}

// A scan holds its snapshot while the catalog folder switches under it.
TEST_F(dbSettingsTest, ScanKeepsItsListsAcrossASwitch) {
  std::string withLists = load(kFull);
  std::string without = testenv::freshDir("other");
  std::atomic<bool> started{false}, stop{false};
  std::atomic<int> wrong{0};
  std::thread scan([&] {
    // Taken before started is set. The main thread waits for that flag, so the scan surely holds
    // the full lists before the first switch.
    dbsSnapshotPtr mine = dbsSnapshotNow();
    started = true;
    while (!stop) {
      if (!dbsIgnoreFolder(*mine, u"WebCache") || dbsForcedTypeCode(*mine, u"a_raw") != codeOf("x.JPG")) ++wrong;
    }
  });
  while (!started) std::this_thread::yield();
  for (int i = 0; i < 20; ++i) {
    // Even rounds load the folder without a file and odd ones the full lists, each followed by a
    // free, so the set in force changes about forty times while the scan reads.
    loadFolder(i % 2 ? withLists : without);
    dbsFree();
  }
  // Must come before the join, as the scan loop ends only on this flag.
  stop = true;
  scan.join();
  EXPECT_EQ(wrong, 0);
  // The last round ended with dbsFree, so the set in force is empty although the scan had found
  // its lists to the end.
  EXPECT_FALSE(dbsIgnoreFolder(*dbsSnapshotNow(), u"WebCache"));
}

}  // namespace
