/*
 * Tests how an export turns item previews and catalog names into picture files beside the written
 * list. The first test pins the naming rules alone. The two fixtures each make a fresh folder with
 * a "thumbs" subfolder, call the export function and look both at the returned text and at the
 * files left on disk. Item previews run through a replaced catalog reader and the installed
 * decoder, barcodes through whatever "zint" program PATH leads to. Checks that need an external
 * tool are skipped when it is missing, and names build on files written earlier in the same test,
 * so the order of calls matters.
 */
#include "exchange/exportPictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "imaging/barcodeEngine.h"
#include "imaging/graphicsEngine.h"
#include "catalogmedia/miPreviewDecode.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// Consumes the block: it is passed by value and freed here, so the caller's own handle is stale
// afterwards and must not be freed again.
std::string take(strBlock s) {
  std::string t = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return t;
}

TEST(PictureNames, FromTheTokensName) {
  // The cases fix three rules. '#' and '&' become '-', while ':' and '?' become '_'. An item's
  // extension is replaced by ".jpg", or ".jpg" is added when there is none, whereas a barcode
  // keeps the whole name and gets ".png". Two stray bytes give two underscores, one for each byte.
  struct {
    const char* name;
    bool barcode;
    const char* file;
  } cases[] = {
      {"a&b.nef", false, "a-b.jpg"},     {"photo.jpg", false, "photo.jpg"}, {"c#d.tif", false, "c#d.jpg"},
      {"Disc #1", true, "Disc -1.png"},  {"Disc &1", true, "Disc -1.png"},  {"a:b?c", false, "a_b_c.jpg"},
      {"x\xff\xfey.raw", false, "x__y.jpg"},  // bytes of a name that is not UTF-8
  };
  for (const auto& c : cases) {
    strBlock n = strFromFileName(c.name);
    EXPECT_EQ(take(expPictureFileName(n, c.barcode)), c.file) << c.name;
    // The name is still owned here after the call, so expPictureFileName must not free its input;
    // only the result goes through take.
    memFreeDA(&n);
  }
  strBlock out = strFromUtf8("/x/y/list.xml");
  EXPECT_EQ(take(expPictureFolder(out)), "/x/y/thumbs");
  memFreeDA(&out);
}

// A catalog with items, the stored previews handed out by a stand-in for the
// catalog file's reader, decoded by the real decoder.
class ItemPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gdiStart();
    miPreviewInstallDbHooks();
  }
  void SetUp() override {
    dir_ = testenv::freshDir("export");
    fs::create_directories(dir_ + "/thumbs");
    out_ = strFromUtf8(dir_ + "/list.xml");
    // The string outlives a single test, so it is emptied first. If "convert" is missing it stays
    // empty, and the tests take that as their sign to skip.
    jpeg() = "";
    if (testenv::haveTool("convert")) {
      testenv::run({"convert", "-size", "40x30", "xc:red", "-quality", "60", dir_ + "/p.jpg"});
      jpeg() = testenv::readFile(dir_ + "/p.jpg");
    }
    dbMediaReaderHooks h{};
    // The lambda captures nothing and therefore reaches the picture through the static jpeg()
    // rather than through the fixture object.
    h.photoPreview = [](uint32_t, uint32_t itemId, DA* out) -> statusCode {
      if (itemId == 4 || jpeg().empty()) return stFail;  // item 4 has none
      memInitDA(out, 1, jpeg().size(), false);
      for (char c : jpeg()) memAppendDA(out, &c);
      return stOk;
    };
    dbMergeMediaReaderHooks(h);
    cat_ = dbTestAdd(dbTestHeader());
    // Items 1 and 2 share a name on purpose, to force a clash in the thumbs folder; item 3 has a
    // character that must be replaced.
    dbTestLoadItems(cat_, {item(1), item(2), item(3), item(4)},
                    {{1, ieName, "IMG_0001.JPG"}, {2, ieName, "IMG_0001.JPG"}, {3, ieName, "a&b.nef"},
                     {4, ieName, "none.jpg"}});
  }
  void TearDown() override { memFreeDA(&out_); }
  static std::string& jpeg() {
    static std::string j;
    return j;
  }
  static itemInfo item(uint32_t id) {
    itemInfo it{};
    it.itemId = id;
    return it;
  }
  // The catalog id goes into id2 and the item id into id3, the places from which the export reads
  // them.
  Token itemToken(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }
  // Returns the text and hands the status out separately, because an empty text can come with stOk
  // as well as with stFail.
  std::string picture(uint32_t id, bool thumbnails = true, statusCode* st = nullptr) {
    exportSettings s{};
    s.thumbnails = thumbnails;
    strBlock text{};
    strInit(&text, 16);
    const statusCode r = expItemPreviewPicture(&text, itemToken(id), s, out_);
    if (st) *st = r;
    return take(text);
  }

  dbTestStorage storage_;
  std::string dir_;
  strBlock out_{};
  uint32_t cat_ = 0;
};

TEST_F(ItemPictures, APreviewBecomesAJpegOfQuality95AtItsOwnSize) {
  if (jpeg().empty()) GTEST_SKIP() << "ImageMagick's convert is missing";
  // Item 1 has to come before item 2: the first picture takes the plain name, and the second gets
  // a 1 after its stem, so IMG_0001 becomes IMG_00011.
  EXPECT_EQ(picture(1), "<image>IMG_0001.jpg</image>\n");
  EXPECT_EQ(picture(2), "<image>IMG_00011.jpg</image>\n");  // a second item of that name
  EXPECT_EQ(picture(3), "<image>a-b.jpg</image>\n");
  std::string facts;
  ASSERT_EQ(testenv::run({"identify", "-format", "%Q %w %h", dir_ + "/thumbs/IMG_0001.jpg"}, &facts), 0);
  // The source was made at quality 60, so a 95 here proves that the picture was encoded again and
  // not copied; 40 by 30 shows that it was not scaled.
  EXPECT_EQ(facts, "95 40 30");
  EXPECT_TRUE(fs::exists(dir_ + "/thumbs/IMG_00011.jpg"));
}

// Only switched-off thumbnails count as a failure. A missing preview or a failed save gives stOk
// with no element, so one bad picture does not turn into an error status. The first two checks
// need no JPEG and therefore stand before the skip.
TEST_F(ItemPictures, NoElementWithoutAPictureFile) {
  statusCode st = stOk;
  EXPECT_EQ(picture(1, false, &st), "");
  EXPECT_EQ(st, stFail);  // thumbnails off
  EXPECT_EQ(picture(4, true, &st), "");
  EXPECT_EQ(st, stOk);  // no stored preview
  if (jpeg().empty()) GTEST_SKIP() << "ImageMagick's convert is missing";
  fs::remove_all(dir_ + "/thumbs");  // the save fails
  EXPECT_EQ(picture(1, true, &st), "");
  EXPECT_EQ(st, stOk);
  EXPECT_FALSE(fs::exists(dir_ + "/thumbs"));
}

class Barcodes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::freshDir("barcodes");
    fs::create_directories(dir_ + "/thumbs");
    out_ = strFromUtf8(dir_ + "/list.xml");
    // Kept as a string of its own, since a later setenv may invalidate the pointer that getenv
    // returned.
    path_ = std::getenv("PATH");
    barcodeForget();
  }
  void TearDown() override {
    ::setenv("PATH", path_.c_str(), 1);
    barcodeForget();
    memFreeDA(&out_);
  }
  // Adds a new catalog on every call, so two calls in one test stand for two catalogs in the same
  // output folder.
  std::string barcode(const std::string& catalogName, statusCode* st) {
    const uint32_t cat = dbTestAdd(dbTestHeader(), {{ceName, catalogName}});
    strBlock name{};
    *st = expBarcodePicture(dbCatToken(cat), out_, &name);
    return take(name);
  }
  dbTestStorage storage_;
  std::string dir_, path_;
  strBlock out_{};
};

TEST_F(Barcodes, ZintMakesAPictureThatIdentifyReads) {
  if (!barcodeAvailable(true)) GTEST_SKIP() << "zint is missing";
  statusCode st = stFail;
  EXPECT_EQ(barcode("Disc #1", &st), "Disc -1.png");
  ASSERT_EQ(st, stOk);
  // Both names reduce to "Disc -1", and the first call already took "Disc -1.png", so this one
  // gets a 1 before the extension.
  EXPECT_EQ(barcode("Disc &1", &st), "Disc -11.png");
  EXPECT_EQ(st, stOk);
  std::string format;
  ASSERT_EQ(testenv::run({"identify", "-format", "%m", dir_ + "/thumbs/Disc -1.png"}, &format), 0);
  EXPECT_EQ(format, "PNG");
  EXPECT_TRUE(fs::exists(dir_ + "/thumbs/Disc -11.png"));
}

// Puts a logging script named "zint" at the front of PATH and checks that a catalog name reaches
// it as exactly one argument, whatever characters it holds.
TEST_F(Barcodes, TheNameIsOneArgumentOfItsOwn) {
  const std::string bin = testenv::freshDir("bin");
  const std::string log = dir_ + "/args.log";
  // The stand-in writes each argument on a line of its own and a picture to -o.
  const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log +
                             "'; done\nprintf '%s\\n' '--' >> '" + log +
                             "'\nwhile [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then printf PNG > \"$2\"; fi; shift; "
                             "done\n";
  testenv::writeFile(bin + "/zint", script);
  ::chmod((bin + "/zint").c_str(), 0755);
  ::setenv("PATH", (bin + ":" + path_).c_str(), 1);
  ASSERT_TRUE(barcodeAvailable(true));
  // If a shell parsed this name, the quote would end the argument and the command substitution
  // would create a file "y"; the last three checks look for that file.
  const std::string hostile = "x\" -b 3 $(touch y)";
  statusCode st = stFail;
  barcode(hostile, &st);
  EXPECT_EQ(st, stOk);
  // A name that reads like an option must still arrive as the value after -d.
  barcode("-b 3", &st);
  EXPECT_EQ(st, stOk);
  const std::string args = testenv::readFile(log);
  const std::string first = args.substr(0, args.find("--\n"));
  // The script ends each call with a line "--"; the 3 skips those two dashes and their newline.
  std::string second = args.substr(first.size() + 3);
  second = second.substr(0, second.find("--\n"));
  for (const auto& [call, name] : {std::pair{first, hostile}, std::pair{second, std::string("-b 3")}}) {
    const size_t d = call.find("\n-d\n");
    ASSERT_NE(d, std::string::npos) << call;
    // The 4 skips the newline before "-d", the two characters and the newline after them.
    // Comparing the whole rest of the call also proves that the name is the last argument.
    EXPECT_EQ(call.substr(d + 4), name + "\n");
    EXPECT_NE(call.find("\n-b55\n"), std::string::npos);
    EXPECT_EQ(call.compare(0, 3, "-o\n"), 0);
  }
  EXPECT_FALSE(fs::exists("y"));
  EXPECT_FALSE(fs::exists(bin + "/y"));
  EXPECT_FALSE(fs::exists(dir_ + "/y"));
}

}  // namespace
