/*
 * Builds archives with the zip writer in a scratch folder and reads them back with the unzip tool,
 * so that a second program judges the result. Where unzip is not installed, the fixture skips its
 * tests. listing() turns unzip's table into pairs of method and name, which are compared with the
 * entries in the order they were added. An archive has to be closed before it is read, since
 * closing writes its directory. The failure cases check the error numbers and the pointer handed
 * back.
 */
#include "platform/zipWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sysError.h"
#include "testEnv.h"

namespace {

struct listed {
  std::string method, name;
};

// Method and name of each entry, in order, from unzip's verbose listing.
std::vector<listed> listing(const std::string& zip) {
  std::string out;
  EXPECT_EQ(testenv::run({"unzip", "-v", zip}, &out), 0) << out;
  std::vector<listed> entries;
  std::istringstream in(out);
  bool body = false;
  for (std::string l; std::getline(in, l);) {
    // The table's rows stand between two dashed lines: the first opens the body, the second ends
    // it and keeps the totals out.
    if (l.rfind("--------", 0) == 0) {
      if (body) break;
      body = true;
      continue;
    }
    if (!body) continue;
    std::istringstream f(l);
    std::string length, method, size, cmpr, date, time, crc, name;
    f >> length >> method >> size >> cmpr >> date >> time >> crc;
    // The name is the last column and is read to the end of the line, so blanks inside it survive.
    std::getline(f >> std::ws, name);
    entries.push_back({method, name});
  }
  return entries;
}

class ZipWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testenv::haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
    dir_ = testenv::freshDir("zip");
  }
  std::string dir_;
};

TEST_F(ZipWriter, EntriesInOrderDeflatedUnlessCompressedAlready) {
  const std::string text = testenv::writeFile(dir_ + "/events.log", std::string(5000, 'a') + "end");
  const std::string photo = testenv::writeFile(dir_ + "/photo.JPG", std::string(3000, 'j'));
  const std::string zip = dir_ + "/out.zip";
  pf::zipArchive* z = nullptr;
  ASSERT_EQ(pf::zipCreate(zip.c_str(), 0600, &z), 0u);
  EXPECT_EQ(pf::zipAddFile(z, text.c_str(), "OrvistoEvents.log"), 0u);
  EXPECT_EQ(pf::zipAddFile(z, (dir_ + "/missing.log").c_str(), "missing.log"), pf::errFileNotFound);
  EXPECT_EQ(pf::zipAddFile(z, photo.c_str(), "pics/photo.JPG"), 0u);
  EXPECT_EQ(pf::zipAddFolder(z, "empty"), 0u);
  // An array, so sizeof counts the closing zero too; less one, five bytes are added.
  const char note[] = "K\xC3\xB6ln";
  EXPECT_EQ(pf::zipAddMemory(z, note, sizeof note - 1, "K\xC3\xB6ln.txt"), 0u);
  EXPECT_EQ(pf::zipAddMemory(z, nullptr, 0, "zero.txt"), 0u);
  ASSERT_EQ(pf::zipClose(z), 0u);

  std::vector<listed> e = listing(zip);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].name, "OrvistoEvents.log");
  EXPECT_EQ(e[0].method.rfind("Defl", 0), 0u);
  EXPECT_EQ(e[1].name, "pics/photo.JPG");
  EXPECT_EQ(e[1].method, "Stored");
  EXPECT_EQ(e[2].name, "empty/");
  EXPECT_EQ(e[3].name, "K\xC3\xB6ln.txt");
  EXPECT_EQ(e[4].name, "zero.txt");

  std::string out;
  EXPECT_EQ(testenv::run({"unzip", "-tq", zip}, &out), 0) << out;
  EXPECT_EQ(testenv::run({"unzip", "-p", zip, "OrvistoEvents.log"}, &out), 0);
  EXPECT_EQ(out, std::string(5000, 'a') + "end");
  EXPECT_EQ(testenv::run({"unzip", "-p", zip, "K\xC3\xB6ln.txt"}, &out), 0);
  EXPECT_EQ(out, "K\xC3\xB6ln");
  struct stat st {};
  ASSERT_EQ(::stat(zip.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ZipWriter, CreateFailsWhereNoFileCanBeMade) {
  // Starts out non-null, so the check below proves that a failed zipCreate sets it to null.
  pf::zipArchive* z = reinterpret_cast<pf::zipArchive*>(1);
  EXPECT_EQ(pf::zipCreate((dir_ + "/no/such/folder/a.zip").c_str(), 0600, &z), pf::errPathNotFound);
  EXPECT_EQ(z, nullptr);
  EXPECT_EQ(pf::zipCreate(dir_.c_str(), 0600, &z), pf::errAccessDenied);
  EXPECT_EQ(pf::zipAddFile(nullptr, "x", "x"), pf::errInvalidParameter);
  EXPECT_EQ(pf::zipClose(nullptr), pf::errInvalidParameter);
}

}  // namespace
