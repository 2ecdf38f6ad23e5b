#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "platform/files.h"

namespace {

std::string u8(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}
strBlock path(const std::string& p) { return strFromFileName(p); }

folderInfo readInfo(const std::string& folder, statusCode* st = nullptr) {
  folderInfo info;
  strBlock p = path(folder);
  statusCode s = lsReadFolderInfo(p, &info, nullptr);
  memFreeDA(&p);
  if (st) *st = s;
  return info;
}

TEST(FolderInfo, TheFileByteForByteAndMacRomanTexts) {
  folderInfo info;
  info.label = 0x0102;
  info.byteA = 0xA1;
  info.byteB = 0xB2;
  info.stamp = 0x11223344;
  info.secondStamp = 0x55667788;  // read, written as zero
  info.text = u"Café Größe";
  uint8_t bytes[lsFolderInfoSize];
  lsFolderInfoToBytes(info, bytes);
  std::string expected(lsFolderInfoSize, '\0');
  expected[0] = 0x01, expected[1] = 0x02, expected[2] = char(0xA1), expected[3] = 10;
  expected.replace(4, 10, "Caf\x8E Gr\x9A\xA7" "e");
  expected[259] = char(0xB2);
  expected.replace(260, 4, "\x11\x22\x33\x44");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), lsFolderInfoSize), expected);

  folderInfo back;
  ASSERT_TRUE(lsFolderInfoFromBytes(bytes, lsFolderInfoSize, &back));
  EXPECT_EQ(back.text, u"Café Größe");
  EXPECT_EQ(back.label, 0x0102);
  EXPECT_EQ(back.stamp, 0x11223344u);
  EXPECT_EQ(back.secondStamp, 0u);
  EXPECT_FALSE(lsFolderInfoFromBytes(bytes, lsFolderInfoSize - 1, &back));
  // A character Mac Roman lacks becomes '?'; a text over 255 bytes is cut.
  info.text = u"\u4E2D" + std::u16string(300, u'x');
  lsFolderInfoToBytes(info, bytes);
  EXPECT_EQ(bytes[3], 255);
  EXPECT_EQ(bytes[4], '?');
}

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    lsRegisterHooks();
    root_ = testenv::freshDir("catalogs");
    cftest::useRootFolder(root_);
  }
  void TearDown() override { lsInjectFolderInfoCreateFailure(stOk); }
  uint32_t fromDisk(const std::string& name, uint32_t parent = 0) {
    std::filesystem::create_directories(root_ + "/" + name);
    strBlock p = path(root_ + "/" + name);
    uint32_t id = 0;
    EXPECT_EQ(lsNewCatFldFromDisk(p, parent, &id), stOk);
    memFreeDA(&p);
    return id;
  }
  statusCode find(const std::string& name, uint32_t* id) {
    strBlock p = path(root_ + "/" + name + "/");
    statusCode st = lsFindCatFldOnDisk(p, -1, id, nullptr);
    memFreeDA(&p);
    return st;
  }
  dbTestStorage storage_;
  std::string root_;
};

TEST_F(Folders, ANewFolderGetsAStampAndItsFileAndIsFoundAgain) {
  const uint32_t id = fromDisk("Photos");
  catFld* r = nullptr;
  ASSERT_EQ(dbFindCatFld(id, &r), stOk);
  EXPECT_NE(r->folderStamp, 0u);
  EXPECT_EQ(u8(dbCatFldText(id, cfName)), "Photos");
  statusCode st;
  folderInfo info = readInfo(root_ + "/Photos", &st);
  ASSERT_EQ(st, stOk);
  EXPECT_EQ(info.stamp, r->folderStamp);
  EXPECT_EQ(pf::readSmallFile((root_ + "/Photos/Brontal Folder Info").c_str()).size(), lsFolderInfoSize);

  // The text and label go into the file and come back into a new record.
  dbSetCatFldText(id, cfComment, u"Größe");
  r->label = 5;
  ASSERT_EQ(lsWriteFolderInfo(id), stOk);
  const uint32_t again = fromDisk("Photos");
  EXPECT_EQ(u8(dbCatFldText(again, cfComment)), "Größe");
  catFld* a = nullptr;
  dbFindCatFld(again, &a);
  EXPECT_EQ(a->label, 5u);
  EXPECT_EQ(a->folderStamp, r->folderStamp);

  uint32_t found = 0;
  ASSERT_EQ(find("Photos", &found), stOk);
  EXPECT_EQ(found, id);
  EXPECT_EQ(find("Missing", &found), stFail);
}

TEST_F(Folders, TheMatchingRules) {
  const uint32_t id = fromDisk("Photos");
  catFld* r = nullptr;
  dbFindCatFld(id, &r);
  const catFld kept = *r;
  uint32_t found = 0;
  // The info file lost: the equal dates and path still match (2 + 1 + 3 + 3), and a new file is written.
  std::filesystem::remove(root_ + "/Photos/Brontal Folder Info");
  r->label = 9;  // the description has label 0 now
  EXPECT_EQ(find("Photos", &found), stOk);
  EXPECT_EQ(found, id);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/Photos/Brontal Folder Info"));
  // Stamp, dates and label all different: never a match, even with the same name and path.
  r->folderStamp = kept.folderStamp + 1;
  r->created = kept.created + 1;
  r->modified = kept.modified + 1;
  r->label = 10;
  EXPECT_EQ(find("Photos", &found), stNotFound);
  // A folder whose place changed: the path differs and sets the score to 0.
  *r = kept;
  std::filesystem::rename(root_ + "/Photos", root_ + "/Moved");
  EXPECT_EQ(find("Moved", &found), stNotFound);
}

TEST_F(Folders, OlderNamesEmptyTextsAndReadOnlyShares) {
  std::filesystem::create_directories(root_ + "/Old");
  folderInfo info;
  info.stamp = 77;
  info.text = u"";
  uint8_t bytes[lsFolderInfoSize];
  lsFolderInfoToBytes(info, bytes);
  testenv::writeFile(root_ + "/Old/BrontalFolderInfo", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
  const uint32_t id = fromDisk("Old");
  catFld* r = nullptr;
  dbFindCatFld(id, &r);
  EXPECT_EQ(r->folderStamp, 77u);
  EXPECT_FALSE(dbCatFldText(id, cfComment).data);  // a length byte of 0 leaves text 2 unset
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Old/Brontal Folder Info"));  // read, not rewritten

  // A read-only share: the record is made, no file is written.
  lsInjectFolderInfoCreateFailure(stAccessDenied);
  const uint32_t share = fromDisk("Share");
  EXPECT_NE(share, 0u);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Share/Brontal Folder Info"));
}

}  // namespace
