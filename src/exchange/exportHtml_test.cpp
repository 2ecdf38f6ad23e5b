#include "exchange/exportHtml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "exchange/exportEntry.h"
#include "exchange/exportOutput_test.h"
#include "exchange/exportWalk.h"
#include "generator/fnkOptions.h"
#include "imaging/graphicsEngine.h"
#include "imaging/picture.h"
#include "logCapture.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "system/uiServices.h"

namespace fs = std::filesystem;

namespace {

using exptest::item;

// The UTF-8 text of a page behind its byte-order mark ("" without one).
std::string pageText(const std::string& path) {
  const std::string b = testenv::readFile(path);
  if (b.size() < 2 || b.substr(0, 2) != "\xFF\xFE") return "";
  std::u16string t;
  for (size_t i = 2; i + 1 < b.size(); i += 2) t += char16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
  return strViewToUtf8(t);
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// The cells per row of the page's item table.
std::vector<size_t> rowsOf(const std::string& page) {
  const size_t table = page.find("word-wrap:break-word");
  std::vector<size_t> rows;
  size_t from = page.find("<tr>\r\n", table);
  while (from != std::string::npos) {
    from += 6;
    const size_t end = page.find("</tr>", from);
    rows.push_back(countOf(page.substr(from, end - from), "<td width="));
    from = page.find("<tr>\r\n", end);
  }
  return rows;
}

std::string widthOf(const std::string& page, size_t table) {
  size_t at = 0;
  for (size_t i = 0; i <= table; ++i) at = page.find("<table align=\"center\" width=\"", at) + 29;
  return page.substr(at, page.find('"', at) - at);
}

// Stored previews by item id, handed out by a stand-in of the catalog's
// preview store; decoded by the real image engine.
std::map<uint32_t, std::string>& previews() {
  static std::map<uint32_t, std::string> p;
  return p;
}

std::string jpegOf(const std::string& dir, int w, int h) {
  const std::string path = dir + "/p" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
  if (testenv::run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "gradient:red-blue", path}) != 0)
    return "";
  return testenv::readFile(path);
}

std::string identify(const std::string& path) {
  std::string out;
  testenv::run({"identify", "-format", "%Q %w %h", path}, &out);
  return out;
}

class HtmlPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gdiStart(); }
  HtmlPages() {
    dbTestRootFolder(testenv::freshDir("catalogs"));
    dir_ = testenv::freshDir("html");
    previews().clear();
    dbMediaReaderHooks h{};
    h.photoPreview = [](uint32_t, uint32_t itemId, DA* out) -> statusCode {
      const auto it = previews().find(itemId);
      if (it == previews().end() || it->second.empty()) return stFail;
      memInitDA(out, 1, it->second.size() + 1, false);
      for (char c : it->second) memAppendDA(out, &c);
      return stOk;
    };
    dbMergeMediaReaderHooks(h);
  }
  ~HtmlPages() override {
    setUiServices(nullptr);
    setExportHtmlHooks(nullptr);
    previews().clear();
    expWalkForget();
  }
  static exportSettings settings(int32_t format, int32_t levels = 9999) {
    exportSettings s = exptest::settingsOf(format, levels);
    s.includeName = 1;
    s.columns = 3;
    s.thumbnailSize = 100;
    s.fontSize = 12;
    return s;
  }
  // The pages of the tokens (top page "top.html"): the status, the job's
  // written items and, for tests that look, its settings afterwards.
  statusCode pages(const exportSettings& s, const std::vector<Token>& tokens, const Token& source = {},
                   uint32_t* written = nullptr, exportSettings* after = nullptr, uint32_t progress = 0) {
    DA list{};
    memInitDA(&list, sizeof(Token), tokens.size() + 1, false);
    for (const Token& t : tokens) memAppendDA(&list, &t);
    exportJob job = expNewJob(s, list, source);
    memFreeDA(&list);
    fs::remove(dir_ + "/top.html");
    job.outputPath = strFromUtf8(dir_ + "/top.html");
    EXPECT_EQ(feCreate(job.outputPath, &job.file, false, false), stOk);
    expHtmlPreparePictureFolders(job);
    const statusCode st = expHtmlWritePage(progress, &job, 1);
    if (job.file >= 0) feClose(job.file);
    if (written) *written = job.writtenItems;
    if (after) *after = job.settings;
    expFreeJob(&job);
    return st;
  }
  std::string page(const std::string& name) const { return pageText(dir_ + "/" + name); }
  bool exists(const std::string& name) const { return fs::exists(dir_ + "/" + name); }
  std::vector<Token> itemsOf(uint32_t cat, uint32_t from, uint32_t to) const {
    std::vector<Token> v;
    for (uint32_t id = from; id <= to; ++id) v.push_back(Token{tokenKindItem, 0, cat, id, 0});
    return v;
  }
  uint32_t flat(uint32_t n, const std::string& stem = "file") {
    std::vector<item> items;
    for (uint32_t id = 1; id <= n; ++id) items.push_back({id, 0, 10, false, stem + std::to_string(id) + ".jpg"});
    return exptest::catalogOf(0, "Flat", items);
  }

  exptest::freshOptions options_;
  dbTestStorage storage_;
  std::string dir_;
};

// The item table's rows: 7 cells in 3 columns give rows of 3, 3 and 1; 6
// cells end with an empty row; the report list has one cell a row, 32-pixel
// pictures and tables 1228 wide; 5 columns of 256 give 1536 for the items
// and 1535 for the header. A page about no token is titled by a blank.
TEST_F(HtmlPages, RowsAndTableWidths) {
  const uint32_t cat = flat(7);
  struct {
    int32_t format;
    int16_t columns, thumbnail;
    uint32_t items;
    std::vector<size_t> rows;
    const char *table, *header;
  } cases[] = {
      {expFormatHtmlSheet, 3, 100, 7, {3, 3, 1}, "360", "360"},
      {expFormatHtmlSheet, 3, 100, 6, {3, 3, 0}, "360", "360"},
      {expFormatHtmlReport, 3, 100, 3, {1, 1, 1, 0}, "1228", "1228"},
      {expFormatHtmlSheet, 5, 256, 1, {1}, "1536", "1535"},
  };
  for (const auto& c : cases) {
    exportSettings s = settings(c.format, 1);
    s.columns = c.columns;
    s.thumbnailSize = c.thumbnail;
    exportSettings after{};
    uint32_t written = 0;
    EXPECT_EQ(pages(s, itemsOf(cat, 1, c.items), {}, &written, &after), stOk);
    const std::string p = page("top.html");
    EXPECT_EQ(rowsOf(p), c.rows) << c.format << " " << c.items;
    EXPECT_EQ(widthOf(p, 1), c.table);
    EXPECT_EQ(widthOf(p, 0), c.header);
    EXPECT_EQ(written, c.items);
    if (c.format == expFormatHtmlReport) {
      EXPECT_EQ(after.thumbnailSize, 32);
    }
    EXPECT_EQ(p.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html>\r\n<body>\r\n<table", 0),
              0u);
    EXPECT_NE(p.find("<td width=\"60%\" style=\"text-align:left\"><b> </b>\n</br>\r\n"), std::string::npos);
    EXPECT_NE(p.find(c.items == 1 ? ">1 Item, " : " Items, "), std::string::npos);
    EXPECT_EQ(p.substr(p.size() - 31), "</tr></table>\r\n</body></html>\r\n");
  }
}

// Structured pages: levels 1 give the top page alone, without links; "All"
// gives a page to every container down to the deepest folder, named by
// kind, each linked from its parent's page; a folder that lists itself gets
// no second page.
TEST_F(HtmlPages, SubPagesDownToTheLevels) {
  const uint32_t folder = dbTestFolder(0, "Disks", 12);
  const uint32_t a = exptest::catalogOf(folder, "Disc",
                                        {{1, 0, 0, true, "one"},
                                         {2, 1, 0, true, "two"},
                                         {3, 2, 0, true, "three"},
                                         {4, 3, 10, false, "deep.txt"},
                                         {5, 0, 10, false, "top.txt"}},
                                        {}, 2);
  const uint32_t b = exptest::catalogOf(folder, "Other", {{1, 0, 10, false, "x.txt"}}, {}, 12);
  const Token source{tokenKindCatFolder, folder, tokenNoId, tokenNoId, 0};
  const std::vector<Token> top{dbCatToken(a), dbCatToken(b)};

  EXPECT_EQ(pages(settings(expFormatHtmlReport, 1), top, source), stOk);
  EXPECT_EQ(page("top.html").find("href"), std::string::npos);
  EXPECT_FALSE(exists("c2.html"));

  uint32_t written = 0;
  EXPECT_EQ(pages(settings(expFormatHtmlReport, 9999), top, source, &written), stOk);
  EXPECT_NE(page("top.html").find("<a href=\"c2.html\"><b>Disc</b>\n</a>"), std::string::npos);
  EXPECT_NE(page("top.html").find("<a href=\"c12.html\"><b>Other</b>\n</a>"), std::string::npos);
  EXPECT_NE(page("c2.html").find("<a href=\"c2-1.html\"><b>one</b>\n</a>"), std::string::npos);
  EXPECT_NE(page("c2-1.html").find("<a href=\"c2-2.html\">"), std::string::npos);
  EXPECT_NE(page("c2-2.html").find("<a href=\"c2-3.html\">"), std::string::npos);
  EXPECT_NE(page("c2-3.html").find("<b>deep.txt</b>"), std::string::npos);
  EXPECT_NE(page("c12.html").find("<b>x.txt</b>"), std::string::npos);
  EXPECT_NE(page("c2-1.html").find("<b>Folder : one</b>"), std::string::npos);
  EXPECT_EQ(written, 2u + 2 + 1 + 1 + 1 + 1);  // top, c2, c2-1, c2-2, c2-3, c12

  // Folder 1 of this catalog names itself as its parent: its page lists it
  // beside its file and makes no page below itself.
  const uint32_t loop = exptest::catalogOf(folder, "Loop", {{1, 1, 0, true, "self"}, {2, 1, 1, false, "in.txt"}});
  logCapture log;
  EXPECT_EQ(pages(settings(expFormatHtmlStructured, 9999), {Token{tokenKindItem, folder, loop, 1, 0}}, {}, &written),
            stOk);
  const std::string self = "c" + std::to_string(loop) + "-1.html";
  EXPECT_NE(page(self).find("<b>in.txt</b>"), std::string::npos);
  EXPECT_EQ(countOf(page(self), "<td width=\"120\""), 2u);
  EXPECT_EQ(log.count("a folder that holds itself is left out"), 1u);
  EXPECT_EQ(written, 1u + 2);
}

// Picture names: "a&b#c.tif" becomes "a-b-c.jpg"; the second item of that
// name gets a numbered name, the same in "thumbs" and "images", and the
// links use it. Files already in "thumbs" stay; an empty "images" is made
// anew.
TEST_F(HtmlPages, PictureNamesAndFolders) {
  if (!testenv::haveTool("convert") || !testenv::haveTool("identify")) GTEST_SKIP() << "ImageMagick is missing";
  const uint32_t cat = exptest::catalogOf(
      0, "Pics", {{1, 0, 0, true, "A"}, {2, 0, 0, true, "B"}, {3, 1, 5, false, "a&b#c.tif"}, {4, 2, 5, false, "a&b#c.tif"}});
  previews()[3] = previews()[4] = jpegOf(dir_, 640, 480);
  ASSERT_FALSE(previews()[3].empty());
  fs::create_directories(dir_ + "/thumbs");
  fs::create_directories(dir_ + "/images");
  testenv::writeFile(dir_ + "/thumbs/kept.txt", "old");
  exportSettings s = settings(expFormatHtmlStructured);
  s.thumbnails = s.linkedImages = 1;
  s.imageSize = 600;
  EXPECT_EQ(pages(s, {Token{tokenKindItem, 0, cat, 1, 0}, Token{tokenKindItem, 0, cat, 2, 0}}), stOk);
  const std::string first = "c" + std::to_string(cat) + "-1.html", second = "c" + std::to_string(cat) + "-2.html";
  EXPECT_NE(page(first).find("<a href=\"images/a-b-c.jpg\"><img src=\"thumbs/a-b-c.jpg\" title=\"a&amp;b#c.tif\"></a>"),
            std::string::npos)
      << page(first);
  const std::string other = page(second);
  const size_t at = other.find("<img src=\"thumbs/") + 17;
  const std::string name = other.substr(at, other.find('"', at) - at);
  EXPECT_NE(name, "a-b-c.jpg");
  EXPECT_EQ(name.rfind("a-b-c", 0), 0u) << name;
  EXPECT_NE(other.find("<a href=\"images/" + name + "\">"), std::string::npos);
  for (const std::string& n : {std::string("a-b-c.jpg"), name}) {
    EXPECT_EQ(identify(dir_ + "/thumbs/" + n), "95 100 75") << n;
    EXPECT_EQ(identify(dir_ + "/images/" + n), "50 640 480") << n;
  }
  EXPECT_EQ(testenv::readFile(dir_ + "/thumbs/kept.txt"), "old");
  EXPECT_TRUE(fs::is_directory(dir_ + "/images"));
}

// A catalog's picture is its icon (a test hook's), at most 64 pixels even
// with thumbnails of 512; without an icon the cell has no picture.
TEST_F(HtmlPages, CatalogIconsAreSmall) {
  if (!testenv::haveTool("identify")) GTEST_SKIP() << "ImageMagick is missing";
  const uint32_t cat = exptest::catalogOf(0, "Disc", {{1, 0, 1, false, "x.txt"}});
  static std::atomic<int> asked{0};
  asked = 0;
  exportHtmlHooks h{};
  h.tokenIcon = [](const Token& t, int32_t size) -> gdiPicture* {
    ++asked;
    EXPECT_EQ(t.kind, tokenKindCatalog);
    EXPECT_EQ(size, 64);
    return gdiFilledBitmap(512, 512, 0x0000FF);
  };
  exportSettings s = settings(expFormatHtmlSheet, 1);
  s.thumbnails = 1;
  s.thumbnailSize = 512;
  EXPECT_EQ(pages(s, {dbCatToken(cat)}), stOk);
  EXPECT_EQ(page("top.html").find("<img"), std::string::npos);  // the default hook: no icon
  setExportHtmlHooks(&h);
  EXPECT_EQ(pages(s, {dbCatToken(cat)}), stOk);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(page("top.html").find("<img src=\"thumbs/"), std::string::npos);
  for (const auto& e : fs::directory_iterator(dir_ + "/thumbs"))
    EXPECT_EQ(identify(e.path().string()), "95 64 64") << e.path();
}

// The medium question comes once: after "Ignore All" no item asks again,
// and only previews large enough give linked images.
TEST_F(HtmlPages, IgnoreAllStopsTheMediumQuestions) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick is missing";
  const uint32_t cat = flat(4);
  previews()[1] = previews()[2] = previews()[3] = jpegOf(dir_, 640, 480);
  previews()[4] = jpegOf(dir_, 40, 30);
  static std::atomic<int> asked{0};
  asked = 0;
  uiServices ui{};
  ui.askForMedia = [](uiMediaRequest*) -> statusCode {
    ++asked;
    return stSkipAll;
  };
  setUiServices(&ui);
  exportSettings s = settings(expFormatHtmlSheet, 1);
  s.thumbnails = s.linkedImages = 1;
  s.imageSize = 600;
  EXPECT_EQ(pages(s, itemsOf(cat, 1, 4)), stOk);
  EXPECT_EQ(asked, 1);
  const std::string p = page("top.html");
  EXPECT_EQ(countOf(p, "<a href=\"images/"), 3u);
  EXPECT_NE(p.find("<img src=\"thumbs/file4.jpg\""), std::string::npos);
  EXPECT_FALSE(exists("images/file4.jpg"));
}

// A cancel while a sub-page is written closes that page's table and
// document; the pages written before are whole, later ones are not made.
TEST_F(HtmlPages, CancelInsideASubPage) {
  const uint32_t cat = exptest::catalogOf(0, "Disc",
                                          {{1, 0, 0, true, "one"},
                                           {2, 0, 0, true, "two"},
                                           {3, 1, 1, false, "a.txt"},
                                           {4, 1, 1, false, "b.txt"},
                                           {5, 2, 1, false, "c.txt"}});
  static std::atomic<int> counts{0};
  counts = 0;
  uiServices ui{};
  // Cells 1 and 2 of the top page, then the first sub-page's first cell.
  ui.progressCount = [](uint32_t, uint64_t) -> int32_t { return ++counts == 3 ? stCancelled : 0; };
  setUiServices(&ui);
  uint32_t written = 0;
  EXPECT_EQ(pages(settings(expFormatHtmlStructured), itemsOf(cat, 1, 2), {}, &written, nullptr, 7), stCancelled);
  const std::string c = "c" + std::to_string(cat);
  const std::string sub = page(c + "-1.html");
  EXPECT_EQ(countOf(sub, "<td width=\"120\""), 1u);
  EXPECT_EQ(sub.substr(sub.size() - 31), "</tr></table>\r\n</body></html>\r\n");
  EXPECT_EQ(countOf(page("top.html"), "<td width=\"120\""), 2u);
  EXPECT_FALSE(exists(c + "-2.html"));
  EXPECT_EQ(written, 3u);
}

// Texts of the catalog are escaped in the cell, its title attribute and
// the header of the item's page.
TEST_F(HtmlPages, NamesAreEscapedEverywhere) {
  const uint32_t cat = exptest::catalogOf(0, "Disc", {{1, 0, 0, true, "<b>&\"x\""}, {2, 1, 1, false, "in.txt"}});
  exportHtmlHooks h{};
  h.tokenIcon = [](const Token&, int32_t size) -> gdiPicture* { return gdiFilledBitmap(size, size, 0xFFFFFF); };
  setExportHtmlHooks(&h);
  exportSettings s = settings(expFormatHtmlStructured);
  s.thumbnails = 1;
  EXPECT_EQ(pages(s, {Token{tokenKindItem, 0, cat, 1, 0}}), stOk);
  const std::string escaped = "&lt;b&gt;&amp;&quot;x&quot;";
  const std::string top = page("top.html");
  EXPECT_NE(top.find("<b>" + escaped + "</b>\n"), std::string::npos);
  EXPECT_NE(top.find("title=\"" + escaped + "\""), std::string::npos);
  EXPECT_NE(page("c" + std::to_string(cat) + "-1.html").find("<b>Folder : " + escaped + "</b>\n</br>"),
            std::string::npos);
  EXPECT_EQ(top.find("<b>&\""), std::string::npos);
}

}  // namespace

// Linked images from the items' own files: a 24-megapixel JPEG made by
// ImageMagick decoded with its long edge at the image size, a movie made by
// ffmpeg getting a frame at the image size; thumbnails from the stored
// previews within the thumbnail size, at quality 95; linked images at 50.
TEST(HtmlLinkedImages, FromTheFilesOnThisComputer) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  for (const std::string& tool : {convert, std::string("identify"), std::string("ffmpeg")})
    if (!testenv::haveTool(tool)) GTEST_SKIP() << tool << " is missing";
  const std::string media = testenv::freshDir("volumes") + "/Media";
  fs::create_directories(media);
  ASSERT_EQ(testenv::run({convert, "-size", "6000x4000", "gradient:red-blue", "-quality", "80", media + "/big.jpg"}), 0);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25", "-t",
                          "2", "-c:v", "mpeg4", "-pix_fmt", "yuv420p", media + "/clip.mp4"}),
            0);
  scannedCatalogs lib;
  programRegister(programKind::orvisto);
  struct released {
    ~released() {
      fnkOptionsRelease();
      expWalkForget();
    }
  } options;
  gdiStart();
  const uint32_t cat = lib.scanFolder(media, lib.folder(0, "Library"));
  ASSERT_NE(cat, 0u);

  // Stored previews of 640 x 480: too small for the image size, so the
  // files are read.
  const std::string dir = testenv::freshDir("html");
  ASSERT_EQ(testenv::run({convert, "-size", "640x480", "xc:gray", dir + "/preview.jpg"}), 0);
  static std::string preview;
  preview = testenv::readFile(dir + "/preview.jpg");
  dbMediaReaderHooks h{};
  h.photoPreview = [](uint32_t, uint32_t, DA* out) -> statusCode {
    memInitDA(out, 1, preview.size() + 1, false);
    for (char c : preview) memAppendDA(out, &c);
    return stOk;
  };
  dbMergeMediaReaderHooks(h);

  DA children{};
  ASSERT_EQ(expWalkChildren(cat, 0, &children), stOk);
  ASSERT_EQ(children.count, 2u);
  exportSettings s = exptest::settingsOf(expFormatHtmlSheet, 1);
  s.includeName = 1;
  s.columns = 2;
  s.thumbnails = s.linkedImages = 1;
  s.thumbnailSize = 128;
  s.imageSize = 1600;
  exportJob job = expNewJob(s, children, Token{});
  memFreeDA(&children);
  job.outputPath = strFromUtf8(dir + "/media.html");
  ASSERT_EQ(feCreate(job.outputPath, &job.file, false, false), stOk);
  expHtmlPreparePictureFolders(job);
  EXPECT_EQ(expHtmlWritePage(0, &job, 1), stOk);
  feClose(job.file);
  expFreeJob(&job);

  EXPECT_EQ(identify(dir + "/thumbs/big.jpg"), "95 128 96");
  EXPECT_EQ(identify(dir + "/thumbs/clip.jpg"), "95 128 96");
  const std::string big = identify(dir + "/images/big.jpg");  // 4000 x 1600 / 6000, cut or rounded
  EXPECT_TRUE(big == "50 1600 1066" || big == "50 1600 1067") << big;
  std::string movie = identify(dir + "/images/clip.jpg");
  EXPECT_EQ(movie.substr(movie.find(' ')), " 1600 900") << movie;
  const std::string p = pageText(dir + "/media.html");
  EXPECT_NE(p.find("<a href=\"images/big.jpg\"><img src=\"thumbs/big.jpg\" title=\"big.jpg\"></a></br>"),
            std::string::npos);
}

// Two catalogs with folders three deep, exported through the export entry
// as a structured contact sheet and as a report list: every container has
// its page, and linkchecker finds no broken link or picture on any page.
TEST(HtmlSite, EveryLinkLeadsToAPage) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  for (const std::string& tool : {convert, std::string("linkchecker")})
    if (!testenv::haveTool(tool)) GTEST_SKIP() << tool << " is missing";
  gdiStart();
  exptest::freshOptions options;
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("catalogs"));
  const uint32_t library = dbTestFolder(0, "Library");
  const uint32_t sub = dbTestFolder(library, "Sub");
  // Folder sizes are the stored child counts that a scan writes.
  auto deep = [](uint32_t folder, const std::string& name) {
    return exptest::catalogOf(folder, name,
                              {{1, 0, 0, true, "one"},
                               {2, 1, 0, true, "two"},
                               {3, 2, 0, true, "three"},
                               {4, 3, 10, false, "deep & low.jpg"},
                               {5, 2, 10, false, "mid#1.jpg"},
                               {6, 0, 10, false, "top.jpg"}});
  };
  const uint32_t a = deep(library, "Alpha"), b = deep(sub, "Beta");
  const std::string dir = testenv::freshDir("site");
  ASSERT_EQ(testenv::run({convert, "-size", "64x48", "xc:gray", dir + "/preview.jpg"}), 0);
  static std::string preview;
  preview = testenv::readFile(dir + "/preview.jpg");
  dbMediaReaderHooks h{};
  h.photoPreview = [](uint32_t, uint32_t itemId, DA* out) -> statusCode {
    if (itemId < 4) return stFail;  // folders have none
    memInitDA(out, 1, preview.size() + 1, false);
    for (char c : preview) memAppendDA(out, &c);
    return stOk;
  };
  dbMergeMediaReaderHooks(h);
  struct restore {
    ~restore() { expWalkForget(); }
  } forget;

  for (const int32_t format : {expFormatHtmlStructured, expFormatHtmlReport}) {
    exportSettings s = exptest::settingsOf(format, 9999);
    s.includeName = s.includeSize = 1;
    s.columns = 4;
    s.thumbnails = 1;
    s.thumbnailSize = 64;
    s.fontSize = 12;
    uint8_t bytes[expSettingsSize];
    expSettingsToBytes(s, bytes);
    optSetExportSettings(bytes);
    const std::string out = dir + "/" + std::to_string(format);
    fs::create_directories(out);
    DA list{};
    memInitDA(&list, sizeof(Token), 2, false);
    const Token top{tokenKindCatFolder, library, tokenNoId, tokenNoId, 0};
    memAppendDA(&list, &top);
    strBlock path = strFromUtf8(out + "/site.html");
    EXPECT_EQ(expExport(&list, nullptr, 0, true, &path), stOk);
    memFreeDA(&path);
    memFreeDA(&list);
    EXPECT_EQ(expRunningExports(), 0u);

    std::string site;
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.path().filename() == "site.html") site = e.path().string();
    ASSERT_FALSE(site.empty());
    const std::string pages = fs::path(site).parent_path().string();
    std::vector<std::string> containers{"f" + std::to_string(sub)};
    for (const uint32_t c : {a, b})
      for (const char* tail : {"", "-1", "-2", "-3"}) containers.push_back("c" + std::to_string(c) + tail);
    for (const std::string& name : containers) EXPECT_TRUE(fs::exists(pages + "/" + name + ".html")) << name;
    EXPECT_NE(pageText(site).find("<b>Catalog Folder : Library</b>"), std::string::npos);

    // linkchecker, run as root, reads the pages as the user nobody (whose
    // group stays root's).
    const fs::perms readable =
        fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    for (fs::path p = pages; p != p.root_path(); p = p.parent_path())
      fs::permissions(p, readable, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(pages))
      ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
    std::string report;
    const int rc = testenv::run({"linkchecker", "--no-status", "--no-warnings", "-r", "100", "file://" + site}, &report);
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find("0 errors found"), std::string::npos) << report;
  }
}
