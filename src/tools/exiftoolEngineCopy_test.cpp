// The metadata copy with the real exiftool: what reaches the target, a
// source whose name exiftool would read as a pattern, the cancel event, and
// the refusals before any run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/waitable.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "tools/toolsFixtures_test.h"

namespace fs = std::filesystem;

namespace {

using toolsTest::owned;
using toolsTest::tool;

std::string value(const std::string& file, const std::string& tag) {
  std::string v = tool("exiftool", {"-s3", "-" + tag, file}).out;
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

// A small JPEG with the make and a keyword.
bool tagged(const std::string& path, const std::string& make) {
  return tool("convert", {"-size", "32x24", "xc:blue", path}).ok() &&
         tool("exiftool", {"-q", "-overwrite_original", "-Make=" + make, "-Keywords=" + make + "Word", path}).ok();
}

bool haveTools() { return testenv::haveTool("exiftool") && testenv::haveTool("convert"); }

TEST(metadataCopy, SourceTagsReplaceTheTargets) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ImageMagick absent";
  const std::string dir = testenv::freshDir("copy");
  ASSERT_TRUE(tagged(dir + "/source.jpg", "Real"));
  ASSERT_TRUE(tagged(dir + "/target.jpg", "Old"));
  owned source(dir + "/source.jpg"), target(dir + "/target.jpg");
  EXPECT_EQ(xftCopyMetadataWait(source.s, target.s, 0), stOk);
  EXPECT_EQ(value(dir + "/target.jpg", "Make"), "Real");
  EXPECT_EQ(value(dir + "/target.jpg", "Keywords"), "RealWord");
  EXPECT_FALSE(fs::exists(dir + "/target.jpg_original"));
  EXPECT_FALSE(fs::exists(dir + "/target.jpg_exiftool_tmp"));

  // Nothing to copy from or into: refused before any run.
  owned missing(dir + "/missing.jpg"), none(std::string{});
  EXPECT_EQ(xftCopyMetadataWait(missing.s, target.s, 0), stFileNotFound);
  EXPECT_EQ(xftCopyMetadataWait(source.s, missing.s, 0), stFileNotFound);
  EXPECT_EQ(xftCopyMetadata(source.s, none.s), stFileNotFound);
}

// exiftool expands "%f" in the source's name from the target's name: a
// source "x%fy.jpg" copying into "x%fy.JPEG" would read "xx%fyy.jpg".
TEST(metadataCopy, PercentInTheSourceNameReadsNoOtherFile) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ImageMagick absent";
  const std::string dir = testenv::freshDir("pct");
  ASSERT_TRUE(tagged(dir + "/x%fy.jpg", "Real"));
  ASSERT_TRUE(tagged(dir + "/xx%fyy.jpg", "Decoy"));
  ASSERT_TRUE(tagged(dir + "/x%fy.JPEG", "Old"));
  owned source(dir + "/x%fy.jpg"), target(dir + "/x%fy.JPEG");
  EXPECT_EQ(xftCopyMetadataWait(source.s, target.s, 0), stOk);
  EXPECT_EQ(value(dir + "/x%fy.JPEG", "Make"), "Real");
  // The link it went through is gone.
  size_t links = 0;
  for (const auto& e : fs::recursive_directory_iterator(testenv::root()))
    if (e.path().filename().string().rfind("xftCopySource-", 0) == 0) ++links;
  EXPECT_EQ(links, 0u);
}

TEST(metadataCopy, ASetCancelEventLeavesTheTargetAsItWas) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ImageMagick absent";
  const std::string dir = testenv::freshDir("cancel");
  ASSERT_TRUE(tagged(dir + "/source.jpg", "Real"));
  ASSERT_TRUE(tagged(dir + "/target.jpg", "Old"));
  const std::string before = testenv::readFile(dir + "/target.jpg");
  owned source(dir + "/source.jpg"), target(dir + "/target.jpg");
  const uHandle cancel = pf::eventCreate(true);
  EXPECT_EQ(xftCopyMetadataWait(source.s, target.s, cancel), stCancelled);
  pf::eventClose(cancel);
  EXPECT_EQ(testenv::readFile(dir + "/target.jpg"), before);
  EXPECT_FALSE(fs::exists(dir + "/target.jpg_exiftool_tmp"));
}

}  // namespace
