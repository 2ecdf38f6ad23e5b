/*
 * Checks the barcode functions against the real zint where it is installed, and against small
 * shell scripts named zint where arguments, failures or timing must be controlled. The fixture
 * points PATH at a folder of its own and drops the kept availability around each test, because
 * that answer is shared by the whole process. Tests then look at the returned path, at the decoded
 * symbol and at which barcode files remain in the temp folder. The real-tool test is skipped when
 * zint or the decoder is missing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "imaging/barcodeEngine.h"
#include "imagingFixtures_test.h"
#include "system/fileEngine.h"
#include "barcodeDecode.h"
#include "testEnv.h"

using namespace imgtest;
namespace fs = std::filesystem;

namespace {

std::string tempFolder() {
  strBlock t = feGtp(false);
  std::string s = strToFileName(t);
  memFreeDA(&t);
  return s;
}

// This looks at the whole temp folder, not just at one test's files, so a leftover from an earlier
// run would fail the tests that expect an empty set.
std::set<std::string> barcodeFiles() {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(tempFolder()))
    if (e.path().filename().string().rfind("Orvisto-barcode-", 0) == 0) names.insert(e.path().string());
  return names;
}

// PATH replaced for one test (a folder of stand-ins first, or nothing at
// all), and zint looked for afresh before and after.
class Barcodes : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::getenv("PATH");
    bin_ = testenv::freshDir("bin");
    barcodeForget();
  }
  void TearDown() override {
    ::setenv("PATH", path_.c_str(), 1);
    // PATH is put back first, so the next lookup already sees the real one.
    barcodeForget();
  }
  // PATH then holds nothing but the bin folder, so a script must name outside programs in full, as
  // with /bin/sleep below; printf is built into the shell.
  void onlyStandIns() { ::setenv("PATH", bin_.c_str(), 1); }
  void standIn(const std::string& body) {
    testenv::writeFile(bin_ + "/zint", "#!/bin/sh\n" + body);
    ::chmod((bin_ + "/zint").c_str(), 0755);
    onlyStandIns();
    // The check is forced because an answer kept from before would hide the new script. A failed
    // ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(barcodeAvailable(true));
  }
  std::string path_, bin_;
};

std::string decoded(const std::string& png) { return testbarcode::decodedPdf417(png); }

#ifdef ORV_HAVE_ZXING
constexpr bool kCanDecode = true;
#else
constexpr bool kCanDecode = false;
#endif

TEST_F(Barcodes, ZintSymbolsDecodeToTheWholeText) {
  if (!barcodeAvailable(true)) GTEST_SKIP() << "zint is missing";
  if (!kCanDecode) GTEST_SKIP() << "ZXing-C++ is missing";
  const std::string dir = testenv::freshDir("symbols");
  const std::string here = fs::current_path().string();
  // The test moves into a fresh folder so that a file created by a command hidden in the text
  // would land where the checks at the end look for it.
  fs::current_path(dir);
  // The text mixes quotes, a command substitution, something that looks like an option, a line
  // break and a two-byte UTF-8 letter; all must come back unchanged.
  const std::string hostile = "say \"hi\" $(touch x) -o y.png\nM\xC3\xBCller";
  for (const std::string& text : {std::string("ABC"), hostile}) {
    strBlock t = strFromUtf8(text);
    strBlock png = barcodeMakePng(t);
    const std::string file = strToFileName(png);
    ASSERT_FALSE(file.empty()) << text;
    EXPECT_EQ(fs::path(file).parent_path().string() + "/", tempFolder() + (tempFolder().back() == '/' ? "" : "/"));
    EXPECT_EQ(decoded(file), text);
    fs::remove(file);
    // Moved to a new file; never over an existing one.
    strBlock target = strFromFileName(dir + "/code.png");
    EXPECT_EQ(barcodeToFile(t, target), stOk);
    EXPECT_EQ(decoded(dir + "/code.png"), text);
    EXPECT_EQ(barcodeToFile(t, target), stFileExists);
    // The PNG that could not be moved waits for the temp clean-up.
    const std::set<std::string> left = barcodeFiles();
    // Exactly one is left: the first PNG was removed and the second moved, so this is the third,
    // whose move was refused.
    EXPECT_EQ(left.size(), 1u);
    for (const std::string& f : left) fs::remove(f);
    fs::remove(dir + "/code.png");
    // As a picture, with no file left behind.
    ownedPicture picture(barcodeBitmap(t));
    ASSERT_NE(picture.get(), nullptr);
    EXPECT_GT(picture->width(), 50u);
    memFreeDA(&target);
    memFreeDA(&png);
    memFreeDA(&t);
  }
  fs::current_path(here);
  for (const std::string& folder : {dir, tempFolder(), here})
    for (const char* name : {"/x", "/y.png"}) EXPECT_FALSE(fs::exists(folder + name)) << folder << name;
  EXPECT_TRUE(barcodeFiles().empty());
}

TEST_F(Barcodes, WithoutZintNothingIsMade) {
  onlyStandIns();
  // The answer is false only if the program's own folder has no zint either, since that is
  // searched before PATH.
  EXPECT_FALSE(barcodeAvailable(true));
  strBlock t = strFromUtf8("ABC"), target = strFromFileName(testenv::freshDir("none") + "/code.png");
  strBlock png = barcodeMakePng(t);
  EXPECT_EQ(strLength(png), 0u);
  EXPECT_EQ(barcodeToFile(t, target), stFail);
  EXPECT_EQ(barcodeBitmap(t), nullptr);
  EXPECT_FALSE(barcodeToolExists(strBlock{}));
  EXPECT_TRUE(barcodeFiles().empty());
  memFreeDA(&target);
  memFreeDA(&t);
}

TEST_F(Barcodes, TheToolGetsTheDesignedArguments) {
  const std::string log = bin_ + "/args.log";
  // The script logs each argument in brackets and then writes to "$2", the path that follows -o.
  // The three bytes "PNG" are no image, but they pass the check for a non-empty file.
  standIn("for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log + "'; done\nprintf PNG > \"$2\"\n");
  strBlock folder = strFromFileName(bin_);
  EXPECT_TRUE(barcodeToolExists(folder));
  EXPECT_TRUE(barcodeToolExists(strBlock{}));
  memFreeDA(&folder);
  const std::string text = "-b 3 \"q\" $(touch z)";
  strBlock t = strFromUtf8(text);
  strBlock png = barcodeMakePng(t);
  const std::string file = strToFileName(png);
  ASSERT_FALSE(file.empty());
  // The brackets show where each argument begins and ends, so a text split at its blanks would be
  // seen. The log is read before the next run appends to it.
  EXPECT_EQ(testenv::readFile(log), "[-o][" + file + "][-b55][-d][" + text + "]");
  const std::string name = fs::path(file).filename().string();
  EXPECT_EQ(name.rfind("Orvisto-barcode-", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
  EXPECT_NE(name.find("-" + std::to_string(::getpid()) + "."), std::string::npos) << name;
  fs::remove(file);
  // "PNG" decodes to no picture: none, and the file is gone all the same.
  EXPECT_EQ(barcodeBitmap(t), nullptr);
  EXPECT_TRUE(barcodeFiles().empty());
  memFreeDA(&png);
  memFreeDA(&t);
}

TEST_F(Barcodes, FailuresAndTimeOutsHandOnNothing) {
  strBlock t = strFromUtf8("ABC"), target = strFromFileName(testenv::freshDir("late") + "/code.png");
  // A tool that writes part of a file and fails: no barcode, no file.
  standIn("printf PN > \"$2\"\nexit 3\n");
  // The partial file is not empty, so it is the exit status that turns this run into a failure.
  EXPECT_EQ(strLength(barcodeMakePng(t)), 0u);
  EXPECT_TRUE(barcodeFiles().empty());
  // A tool gone after the check fails quietly until a forced check.
  fs::remove(bin_ + "/zint");
  // The kept answer still says present, so the tool is started and the failure comes from the run
  // itself.
  EXPECT_EQ(strLength(barcodeMakePng(t)), 0u);
  EXPECT_TRUE(barcodeAvailable(false));
  EXPECT_FALSE(barcodeAvailable(true));

  // One that writes part of a file and then outlives the 12 seconds.
  standIn("printf PN > \"$2\"\nexec /bin/sleep 30\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(barcodeToFile(t, target), stFail);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(barcodeTimeoutMs));
  // The script replaces itself with a sleep of 30 seconds, so ending before 25 shows that the run
  // was cut short and not waited out.
  EXPECT_LT(took, std::chrono::seconds(25));
  EXPECT_FALSE(fs::exists(strToFileName(target)));
  EXPECT_TRUE(barcodeFiles().empty());
  memFreeDA(&target);
  memFreeDA(&t);
}

}  // namespace
