#include "app/collectionCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "collections/smartFolders.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

std::string albumText(const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>" + name +
         "</albumName>\n<numItems>0</numItems>\n<albumLabel>0</albumLabel>\n</VeskoraAlbum>\n";
}

std::string pathOf(const Token& t) {
  strBlock p = tokenGetText(t, 61);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

// "&Duplicate": the collection's file copied beside it under a numbered
// name and entered in the same group; a token without a file does nothing.
TEST(duplicateCollection, TheCopyIsANewCollectionOfTheGroup) {
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("catalogs"));
  const std::string local = std::string(std::getenv("XDG_DATA_HOME")) + "/Orvisto/DatabaseCollections.fld/";
  std::error_code e;
  fs::remove_all(local, e);
  sfSetStorageMode(sfStorageAuto);
  sfInstallTokenHooks();
  testenv::writeFile(local + "albums/Trips/Summer.album", albumText("Summer"));
  ASSERT_EQ(sfInit(), stOk);
  strBlock name = strFromUtf8("Summer (0)");
  strSetTempMark(&name);
  const Token summer = sfFindToken(name);
  ASSERT_EQ(summer.kind, tokenKindAlbum);

  for (const char* wanted : {"Summer1.album", "Summer2.album"}) {
    SCOPED_TRACE(wanted);
    Token copy{};
    ASSERT_EQ(amDuplicateCollection(summer, &copy, false), stOk);
    ASSERT_EQ(copy.kind, tokenKindAlbum);
    EXPECT_NE(copy.id2, summer.id2);
    EXPECT_EQ(sfParentGroupId(copy), sfParentGroupId(summer)) << "in the original's group";
    EXPECT_EQ(pathOf(copy), local + "albums/Trips/" + wanted);
    EXPECT_EQ(testenv::readFile(pathOf(copy)), albumText("Summer"));
  }
  EXPECT_EQ(testenv::readFile(local + "albums/Trips/Summer.album"), albumText("Summer")) << "the original stays";

  Token none{};
  EXPECT_EQ(amDuplicateCollection(tokenSpecial(tokenSpecialAlbums), &none, false), stOk);
  EXPECT_EQ(none.kind, 0) << "a group is not duplicated";
  sfFree();
  tokenSetCollectionHooks(nullptr);
}

}  // namespace
