/*
 * Checks the finders for outside tools, the world map and the data files. The tool tests put stub
 * programs into fresh folders, point the path at them, call one finder and then read back what it
 * left in the options record. The map test replaces the imaging hook with a fake decoder and
 * watches which pictures are asked for, and in what order.
 */
#include "prefs/optionsHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "logCapture.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsEnv_test.h"

namespace {


using Helpers = prefsTest;

// The second and third cases share one command. With slideShow set, the " -slide " switch goes
// along with the argument. Without it the switch stays, and so does the quote in front of it,
// because only quotes at the ends are trimmed.
TEST_F(Helpers, ViewerCommandsLoseTheirArguments) {
  struct Case {
    std::u16string command;
    bool slideShow;
    std::u16string program;
  } cases[] = {
      {u"\"C:\\Tools\\i_view64.exe\" \"%1\"", false, u"C:\\Tools\\i_view64.exe"},
      {u"\"C:\\XnView\\xnview.exe\" -slide \"%1\"", true, u"C:\\XnView\\xnview.exe"},
      {u"\"C:\\XnView\\xnview.exe\" -slide \"%1\"", false, u"C:\\XnView\\xnview.exe\" -slide"},
      {u"/usr/bin/convert-im6.q16", false, u"/usr/bin/convert-im6.q16"},
      {u"viewer %1", false, u"viewer"},
      {u"\"\"", false, u""},
  };
  for (const Case& c : cases) {
    strBlock s = strFromView(c.command);
    EXPECT_EQ(text(optViewerProgram(s, c.slideShow)), c.program) << std::string(c.command.begin(), c.command.end());
    memFreeDA(&s);
  }
}

TEST_F(Helpers, SevenZipFromPathOrTheStoredFolder) {
  // One folder holds the tool as 7z, the other as 7zz, so both names have to be recognised.
  const std::string onPath = testenv::freshDir("path"), stored = testenv::freshDir("stored");
  makeTool(onPath, "7z");
  makeTool(stored, "7zz");
  optionsRecord* r = optRecord();
  struct Case {
    std::string path, storedFolder;
    bool usable;
    std::string folder;
  } cases[] = {{onPath, "", true, onPath}, {"/nonexistent", stored, true, stored}, {"/nonexistent", "/nowhere", false, ""}};
  for (const Case& c : cases) {
    pathOnly path(c.path);
    strBlock s = strFromView(u16(c.storedFolder));
    optRegWriteString(prfSevenZipPath, s);
    memFreeDA(&s);
    // Switched on before each call, so the 0 expected in the third case can only come from
    // optFind7Zip clearing it.
    r->scan.prfScnUse7zip = 1;
    EXPECT_EQ(optFind7Zip(r, false), 0);
    EXPECT_EQ(r->sevenZipUsable, c.usable) << c.path;
    EXPECT_EQ(r->scan.prfScnUse7zip, c.usable);
    EXPECT_EQ(text(optGetString(prfSevenZipPath, false)), u16(c.folder));
  }
}

TEST_F(Helpers, ViewersAndTheSlideShowViewer) {
  const std::string tools = testenv::freshDir("viewers");
  makeTool(tools, "convert-im6.q16");
  makeTool(tools, "display-im6.q16");
  pathOnly path(tools);
  optionsRecord* r = optRecord();
  struct Case {
    uint32_t before, after;
  } cases[] = {{0, 512}, {256, 256}};
  // Both tools are present in both rounds: 0x300 is 0x200 | 0x100. A viewer choice of 0 becomes
  // 512, while the 256 chosen earlier has to survive.
  for (const Case& c : cases) {
    r->viewersFound = 0;
    r->prfSlideShowViewer = c.before;
    logCapture capture(2);
    optFindViewers(r);
    EXPECT_EQ(r->viewersFound, 0x300u);
    EXPECT_EQ(r->prfSlideShowViewer, c.after);
    EXPECT_EQ(text(optGetString(rtXnViewCommand, false)), u16(tools + "/display-im6.q16"));
    EXPECT_TRUE(capture.has("init: XnView is available at "));
  }
}

TEST_F(Helpers, TheWorldMapAndItsStandIns) {
  // The hook lambda captures nothing, so the paths it records and the ending it accepts need
  // static storage.
  static std::vector<std::u16string> asked;
  static std::u16string accept;
  asked.clear();
  prefsImagingHooks imaging{};
  imaging.bitmapFromFile = [](const strBlock& p) -> uint64_t {
    asked.emplace_back(strView(p));
    std::u16string v(strView(p));
    // A path is accepted by its ending, and 77 plays the bitmap. The test for an empty ending
    // matters: each path ends in the empty string, so without it the last call would succeed
    // instead of giving 0.
    return !accept.empty() && v.size() >= accept.size() && v.substr(v.size() - accept.size()) == accept ? 77 : 0;
  };
  setPrefsImagingHooks(&imaging);
  logCapture capture(2);
  accept = u"WorldMapMinimal.png";
  EXPECT_EQ(optMapFile(), 77u);
  // WorldMap.jpg and one more picture are refused before the minimal map is accepted, which makes
  // three requests.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].substr(asked[0].size() - 12), u"WorldMap.jpg");
  EXPECT_TRUE(capture.has("no map file found, switching to resource map"));
  EXPECT_TRUE(capture.has("no alternatives found, switching back to minimal default map"));
  accept.clear();
  EXPECT_EQ(optMapFile(), 0u);
}

TEST_F(Helpers, DataFilesBesideTheProgram) {
  strBlock name = strFromView(u"geoData.xml");
  EXPECT_NE(text(optDataFilePath(name)), u"");
  memFreeDA(&name);
  name = strFromView(u"noSuchFile.xml");
  EXPECT_EQ(text(optDataFilePath(name)), u"");
  memFreeDA(&name);
}

}  // namespace
