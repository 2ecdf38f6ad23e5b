/*
 * Exercises the PNG text reader on whole, cut and foreign bytes, then the thumbnail lookup from
 * end to end. The lookup tests plant files in the cache folder under names computed here, or let a
 * fake desktop service on a private bus produce them. Both work on the folder named by
 * XDG_CACHE_HOME, so a leftover thumbnail of the same file would change a result.
 */
#include "system/shellThumbnail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/md5.h"
#include "platform/desktopBus.h"
#include "platform/folders.h"
#include "pngFixture.h"
#include "privateBus.h"
#include "testEnv.h"

namespace {

// Computed here rather than taken from the lookup, whose own helper is local to its source file;
// the digits must be lower case, as they form the cache file's name.
std::string md5Hex(const std::string& s) {
  md5Context c;
  md5Init(&c);
  md5Update(&c, s.data(), s.size());
  uint8_t d[16];
  md5Final(&c, d);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) out += {hex[b >> 4], hex[b & 15]};
  return out;
}

int64_t mtimeOf(const std::string& path) {
  // Zero-filled, so a failed stat yields a time of 0.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtime;
}

std::string cacheFile(const std::string& flavour, const std::string& file) {
  // XDG_CACHE_HOME must be set before this runs: building a std::string from a null pointer is
  // undefined.
  return std::string(std::getenv("XDG_CACHE_HOME")) + "/thumbnails/" + flavour + "/" +
         md5Hex(pf::fileUriForThumbnails(file)) + ".png";
}

bool thumbnail(const std::string& file, uint16_t w, uint16_t h, std::string* png) {
  strBlock p = strFromFileName(file);
  const bool got = uShellThumbnail(p, w, h, png);
  // The path block belongs to this helper, so it is freed on success and failure alike, before the
  // result is returned.
  memFreeDA(&p);
  return got;
}

TEST(PngTexts, TextChunksUntilThePicturesDataAndCutOrForeignBytes) {
  const std::string png = testpng::picture(2, 2, 0, {{"Thumb::URI", "file:///a"}, {"Thumb::MTime", "12"},
                                                     {"Thumb::URI", "second"}, {"Software", "x"}});
  std::vector<std::pair<std::string, std::string>> t;
  ASSERT_TRUE(uPngTexts(png, &t));
  EXPECT_EQ(t, (std::vector<std::pair<std::string, std::string>>{
                   {"Thumb::URI", "file:///a"}, {"Thumb::MTime", "12"}, {"Software", "x"}}));
  // Every cut of the bytes reads without going past them, and keeps only whole chunks.
  for (size_t n = 0; n < png.size(); ++n) {
    std::vector<std::pair<std::string, std::string>> cut;
    const std::string part = png.substr(0, n);
    // The eight signature bytes alone make the answer true; a cut after them only shortens the
    // list of texts.
    EXPECT_EQ(uPngTexts(part, &cut), n >= 8);
    EXPECT_LE(cut.size(), 3u);
  }
  // A chunk whose length reaches beyond the bytes ends the look.
  std::string hostile = png;
  // This is the top byte of the first chunk's big-endian length, which becomes at least
  // 0x7F000000, far more than the bytes that remain.
  hostile[8] = '\x7f';
  t.clear();
  EXPECT_TRUE(uPngTexts(hostile, &t));
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(uPngTexts("GIF89a....", &t));
}

TEST(ShellThumbnail, ACachedPngCountsOnlyForThisFileAsItIsNow) {
  // The apostrophe, space and parentheses matter: the row with the strict URI needs a name that
  // pf::fileUri and pf::fileUriForThumbnails write differently.
  const std::string file = testenv::writeFile(testenv::freshDir("thumb") + "/it's (1).jpg", "x");
  const std::string uri = pf::fileUriForThumbnails(file);
  const std::string mtime = std::to_string(mtimeOf(file));
  struct row {
    const char* what;
    std::string flavour, uri, mtime;
    uint16_t width, height;
    bool found;
  } rows[] = {
      {"matching, large", "large", uri, mtime, 0, 0, true},
      {"matching with a fraction", "normal", uri, mtime + ".25", 100, 0, true},
      {"a larger flavour serves a small request", "xx-large", uri, mtime, 64, 64, true},
      {"a smaller flavour when no other", "normal", uri, mtime, 1024, 0, true},
      {"stale time", "large", uri, std::to_string(mtimeOf(file) - 5), 0, 0, false},
      {"another file's URI", "large", pf::fileUriForThumbnails(file + "2"), mtime, 0, 0, false},
      {"the strict URI form is another name", "large", pf::fileUri(file), mtime, 0, 0, false},
      {"no time", "large", uri, "", 0, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The lookup falls back through the other flavours, so a thumbnail left by an earlier row
    // could satisfy a row that expects none.
    pf::removeTree((std::string(std::getenv("XDG_CACHE_HOME")) + "/thumbnails").c_str());
    std::vector<std::pair<std::string, std::string>> texts{{"Thumb::URI", r.uri}};
    if (!r.mtime.empty()) texts.emplace_back("Thumb::MTime", r.mtime);
    const std::string png = testpng::picture(8, 8, 0xFF0000, texts);
    testenv::writeFile(cacheFile(r.flavour, file), png);
    // Starts non-empty to show that a failed lookup clears the output instead of leaving the old
    // bytes.
    std::string got = "old";
    EXPECT_EQ(thumbnail(file, r.width, r.height, &got), r.found);
    EXPECT_EQ(got, r.found ? png : "");
  }
  std::string got;
  EXPECT_FALSE(thumbnail(file + ".gone", 0, 0, &got));
  EXPECT_FALSE(thumbnail(testenv::freshDir("folder"), 0, 0, &got));
}

TEST(ShellThumbnail, TheThumbnailServiceIsAskedOnceInTheFlavourOfTheSize) {
  if (!testbus::privateBus()) GTEST_SKIP() << "no dbus-daemon";
  const std::string dir = testenv::freshDir("service");
  // Asked before the fake service starts. An empty list of supported types is requested again on
  // the next call, so this miss does not hide the service from the rows below.
  std::string got;
  // No service and nothing cached: none.
  EXPECT_FALSE(thumbnail(testenv::writeFile(dir + "/none.jpg", "x"), 0, 0, &got));
  testbus::fakeDesktop fake({"thumb"});
  ASSERT_TRUE(fake.ok());
  struct row {
    const char* name;
    uint16_t width, height;
    const char* flavour;
  } rows[] = {{"a b.jpg", 0, 0, "large"}, {"small.png", 100, 0, "normal"}, {"wide.jpg", 500, 90, "x-large"},
              {"tall.jpg", 90, 1000, "xx-large"}};
  // The larger side picks the flavour: 500 by 90 gives an edge of 500, which the 512 of x-large is
  // the first to hold. Width and height 0 give 256, hence large.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fake.clear();
    const std::string file = testenv::writeFile(dir + "/" + r.name, "x");
    ASSERT_TRUE(thumbnail(file, r.width, r.height, &got));
    std::vector<std::pair<std::string, std::string>> texts;
    ASSERT_TRUE(uPngTexts(got, &texts));
    EXPECT_EQ(texts.at(0).second, pf::fileUriForThumbnails(file));
    const std::string type = std::string(r.name).ends_with(".png") ? "image/png" : "image/jpeg";
    // Comparing the whole list also proves that waiting for the PNG looks at the cache again
    // without queueing a second request.
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"Queue\t" + pf::fileUriForThumbnails(file) + "\t" + type + "\t" +
                                                     r.flavour});
    // Now cached: the service is not asked again.
    fake.clear();
    ASSERT_TRUE(thumbnail(file, r.width, r.height, &got));
    EXPECT_TRUE(fake.calls().empty());
  }
  // A kind of file the service makes no thumbnails of is not queued.
  fake.clear();
  // The type is checked before anything is queued, so this returns without entering the wait for a
  // PNG.
  EXPECT_FALSE(thumbnail(testenv::writeFile(dir + "/notes.txt", "words"), 0, 0, &got));
  EXPECT_TRUE(fake.calls().empty());
}

}  // namespace
