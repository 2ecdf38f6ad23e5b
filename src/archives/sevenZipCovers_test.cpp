// Covers and metadata out of archives made by 7-Zip: comic archives (the
// cover, the picture count, the format, the metadata member), EPUB books
// (the package document, the cover search, the metadata text and the date),
// presentations (the thumbnail, slides and version), and the readers' calls
// into all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archives/archiveFixtures_test.h"
#include "archives/sevenZipEngine.h"
#include "core/conversion.h"
#include "imaging/imagingFixtures_test.h"
#include "logCapture.h"
#include "readers/media/archivesHooks.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

namespace {

using archivetest::makeArchive;
using files = std::vector<std::pair<std::string, std::string>>;

// Only views the block; freeing it stays with the caller.
std::string utf8(const strBlock& s) { return strViewToUtf8(strView(s)); }

// A JPEG and a WebP picture of the size, made once each by ImageMagick.
std::string picture(const std::string& format, int w, int h) {
  // The ending picks the format: ImageMagick writes the output in the type its file name asks for.
  const std::string file = testenv::freshDir("pic") + "/p." + format;
  // An empty string stands for a failed conversion, which SetUp checks for the shared JPEG.
  if (!imgtest::convert({"-size", std::to_string(w) + "x" + std::to_string(h), "gradient:red-blue", file})) return "";
  return testenv::readFile(file);
}

// The outputs of one szeArchiveCover call, pre-set to tell untouched ones.
struct cover {
  // The call runs inside the constructor, so the options and the log capture a test relies on have
  // to be declared before its cover.
  explicit cover(const std::string& archive, int16_t edge = 160) {
    imgtest::path p(archive);
    preview.b = szeArchiveCover(p.s, edge, &count, &report, &status, &text, &version, &format, &date);
  }
  // The text is freed here even where the call left it empty, as with an archive without metadata.
  ~cover() { memFreeDA(&text); }
  imgtest::ownedBlob preview;
  uint32_t count = 0xEEEE, format = 0xEEEE, date = 0xEEEE;
  uint16_t version = 0xEE;
  // Success does not write a status: tests of readable archives expect 0x7EEE to survive, and a
  // failure code such as stFileNotFound replaces it.
  statusCode status = 0x7EEE;
  strBlock text{};
  imgSizeReport report{};
};

// The switch prfScnShowPerformanceStats (83) and the logging level, as the
// archives read them.
bool& statsSwitch() {
  // The preference callbacks capture nothing, so the switch lives in a static that both they and
  // the options constructor can reach.
  static bool on = false;
  return on;
}
// Installs the preference callbacks for one scope. Two instances must not overlap: the destructor
// passes null and does not bring back the callbacks of an outer instance.
struct options {
  explicit options(bool stats) {
    statsSwitch() = stats;
    prefsUpcalls p{};
    // Level 2 meets both thresholds that szeCheckPath compares with, 1 and 2. Other integer
    // options read as -1.
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
    p.getBool = [](uint32_t id) { return id == prfScnShowPerformanceStats && statsSwitch(); };
    p.getString = [](strBlock* out, uint32_t, bool) -> statusCode {
      *out = strFromView(u"");
      return stOk;
    };
    setPrefsUpcalls(&p);
  }
  ~options() { setPrefsUpcalls(nullptr); }
};

// The fixture finds 7-Zip and makes the shared picture before each test, and afterwards checks
// that the extraction folder holds no files.
class covers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (archivetest::sevenZip().empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
    REQUIRE_MAGICK();
    // szeAvailable reads the 7-Zip folder option on its first call in the process, so the
    // callbacks must be in place before it. They go away when SetUp returns, hence the separate
    // options object in each test.
    options o(false);
    ASSERT_TRUE(szeAvailable());
    // No other picture in these tests is 300 wide, so a sourceWidth of 300 identifies this one.
    jpeg = picture("jpg", 300, 200);
    ASSERT_FALSE(jpeg.empty());
  }
  // No extracted member is left behind in the thread's folder.
  void TearDown() override {
    // Googletest runs TearDown after a skipped or failed SetUp too, so nothing here may depend on
    // the picture having been made.
    strBlock folder = feThreadTempFolder();
    const std::string f = utf8(folder);
    memFreeDA(&folder);
    std::string out;
    // Lists files and not folders, so an empty subfolder passes, and on a failure the output names
    // the file left behind.
    testenv::run({"find", f, "-type", "f"}, &out);
    EXPECT_EQ(out, "");
  }
  std::string jpeg;
};

// ---- comic archives and other archives ----

TEST_F(covers, ComicArchivesGiveTheirFirstPageCountAndFormat) {
  options o(false);
  logCapture log(2);
  files pages;
  // The list starts with page 20, so the logged choice of pages/001.jpg cannot simply be the first
  // pair handed over.
  for (int i = 20; i >= 1; --i) {
    char name[32];
    // Zero-padding keeps text order equal to page order: 002 sorts before 010, while a bare 2
    // would sort after 10.
    std::snprintf(name, sizeof name, "pages/%03d.jpg", i);
    pages.push_back({name, jpeg});
  }
  for (const char* kind : {"zip", "7z"}) {
    SCOPED_TRACE(kind);
    // The ending follows the first letter of the kind: zip gives comic.cbz and 7z gives comic.cb7.
    cover c(makeArchive(pages, kind, std::string("comic.cb") + (kind[0] == 'z' ? "z" : "7")));
    EXPECT_TRUE(imgtest::startsJfif(c.preview.bytes()));
    // The longer side is brought to the edge of 160; the other becomes 200 * 160 / 300 = 106.67,
    // with the fraction dropped.
    EXPECT_EQ(imgtest::previewSize(c.preview.bytes()), QSize(160, 106));
    // The report describes the picture before scaling, so it says 300 and not the preview's 160.
    EXPECT_EQ(c.report.sourceWidth, 300u);
    EXPECT_EQ(c.count, 20u);
    EXPECT_EQ(c.format, ftCode(".JPG"));
    EXPECT_EQ(c.status, 0x7EEE);
    EXPECT_EQ(c.text.data, nullptr);
  }
  // One capture spans both archive kinds, so this shows that the message came at least once, not
  // once for each kind.
  EXPECT_TRUE(log.has("7z: determined plausible cover art image in archive: pages/001.jpg"));
}

TEST_F(covers, ACoverOfItsOwnKeepsTheArchivesPrevalentFormat) {
  options o(false);
  logCapture log(2);
  const std::string webp = picture("webp", 120, 80);
  files f = {{"cover.webp", webp}};
  // Thirty JPEGs stand against one WebP. The width of 120 below shows that the WebP became the
  // cover, the count of 31 includes it, and the format still follows the majority.
  for (int i = 0; i < 30; ++i) f.push_back({"p" + std::to_string(i) + ".jpg", jpeg});
  cover c(makeArchive(f, "zip", "comic.cbz"));
  // The preview is JFIF although its source is a WebP, so the blob's type says nothing about the
  // member's type.
  EXPECT_TRUE(imgtest::startsJfif(c.preview.bytes()));
  EXPECT_EQ(c.report.sourceWidth, 120u);
  EXPECT_EQ(c.count, 31u);
  EXPECT_EQ(c.format, ftCode(".JPG"));
  EXPECT_TRUE(log.has("7z: using prevalentFormat! "));

  // Pictures of none of the counted kinds keep the cover's own format.
  cover g(makeArchive({{"a.gif", picture("gif", 40, 30)}, {"notes.txt", "x"}}, "zip", "comic.cbz"));
  EXPECT_TRUE(imgtest::startsJfif(g.preview.bytes()));
  EXPECT_EQ(g.format, ftCode(".GIF"));
}

TEST_F(covers, ArchivesWithoutPicturesOrThatAreNone) {
  options o(false);
  // The archive itself is readable, so the status stays untouched; the empty preview is the sole
  // sign that no cover was found.
  cover none(makeArchive({{"a.txt", "x"}, {"b/c.txt", "y"}}, "zip", "texts.cbz"));
  EXPECT_EQ(none.preview.bytes(), "");
  EXPECT_EQ(none.count, 0xEEEEu);
  EXPECT_EQ(none.format, 0xEEEEu);
  EXPECT_EQ(none.status, 0x7EEE);

  // stToolNoResult is what szeOutputError makes of messages such as "Cannot open the file as
  // archive", which sets this case apart from an archive without pictures.
  cover fake(testenv::writeFile(testenv::freshDir("fake") + "/fake.cbz", "this is no archive at all"));
  EXPECT_EQ(fake.preview.bytes(), "");
  EXPECT_EQ(fake.status, stToolNoResult);
  EXPECT_EQ(fake.count, 0xEEEEu);

  // The folder is there but the file is not, which has a status of its own, different from that of
  // a file that is no archive.
  cover missing(testenv::freshDir("fake") + "/missing.cbz");
  EXPECT_EQ(missing.status, stFileNotFound);
}

TEST_F(covers, TheMetadataMemberWithTheStatisticsSwitch) {
  // Made once, outside the blocks, so that the statistics switch is the one thing that differs
  // between the two reads.
  const std::string archive =
      makeArchive({{"001.jpg", jpeg}, {"ComicInfo.xml", "<ComicInfo><Title>Ünïcode</Title></ComicInfo>"}}, "zip",
                  "comic.cbz");
  {
    // The inner block ends this options object before the next one is made. The non-ASCII title
    // also shows that the member's UTF-8 survives the conversion into a block and back.
    options o(true);
    cover c(archive);
    EXPECT_EQ(utf8(c.text), "<ComicInfo><Title>Ünïcode</Title></ComicInfo>");
  }
  {
    options o(false);
    cover c(archive);
    EXPECT_EQ(c.text.data, nullptr);
  }
  // The member read on its own, and only from comic archives.
  options o(false);
  imgtest::path a(archive), none(""), member("ComicInfo.xml");
  strBlock t = szeReadMetadataFile(a.s, none.s, 1, 1);
  EXPECT_EQ(utf8(t), "<ComicInfo><Title>Ünïcode</Title></ComicInfo>");
  memFreeDA(&t);
  // The member is present and asked for by name, so the empty result comes from the archive's .zip
  // ending.
  const std::string zip = makeArchive({{"ComicInfo.xml", "<x/>"}}, "zip", "plain.zip");
  imgtest::path z(zip);
  t = szeReadMetadataFile(z.s, member.s, 1, 1);
  EXPECT_EQ(t.data, nullptr);
  memFreeDA(&t);
  // At most 200,000 bytes.
  const std::string big = makeArchive({{"big.xml", std::string(300000, 'x')}}, "zip", "big.cbz");
  imgtest::path b(big);
  t = szeReadMetadataFile(b.s, none.s, 0, 0);
  EXPECT_EQ(strLength(t), szeMetadataLimit);
  memFreeDA(&t);
}

// ---- EPUB books ----

std::string container(const std::string& package) {
  // The path goes in unescaped, so callers pass names without XML special characters. Its folder
  // part is what the picture paths are later resolved against.
  return "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n<rootfiles>\n<rootfile full-path=\"" +
         package + "\" media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n";
}
// The pieces are inserted as raw XML, so a test can pass escaped entities on purpose. Metadata and
// manifest are written even when empty, the guide element only when it has content, which allows a
// package without a guide.
std::string opf(const std::string& metadata, const std::string& manifest, const std::string& guide = "") {
  return "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         metadata + "</metadata>\n<manifest>" + manifest + "</manifest>\n" +
         (guide.empty() ? "" : "<guide>" + guide + "</guide>\n") + "</package>\n";
}

TEST_F(covers, EpubCoversByTheirHints) {
  options o(false);
  logCapture log(2);
  // Its width of 60 differs from the shared picture's 300, so the rows can tell which picture was
  // taken.
  const std::string small = picture("jpg", 60, 90);
  // Each row holds a package, the pictures stored with it and the expected outcome. In the third
  // row the guide leads to cover.xhtml, which is no picture, so the search has to reach
  // img/front.png through the metadata's cover-image: width 70, not the 300 of other.jpg.
  struct c {
    const char* what;
    std::string package;  // its member path
    std::string opf;
    files pictures;
    uint32_t width;       // of the cover found, 0 for none
    // Text the log must hold after the row. One capture serves all rows, so the texts differ from
    // each other; otherwise a message of an earlier row could satisfy a later one.
    const char* logged;
  } cases[] = {
      {"guide reference titled Cover",
       "OEBPS/content.opf",
       opf("<dc:title>T</dc:title>", "<item id=\"c\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/>",
           "<reference href=\"images/cover.jpg\" title=\"Cover\" type=\"cover\"/>"),
       {{"OEBPS/images/cover.jpg", jpeg}},
       300,
       "sze: loaded ePUB coverArt: OEBPS/images/cover.jpg"},
      {"package at the top",
       "content.opf",
       opf("", "", "<reference href=\"cover.jpg\" title=\"cover\" type=\"cover\"/>"),
       {{"cover.jpg", small}},
       60,
       "sze: loaded ePUB coverArt: cover.jpg"},
      {"guide to a page, metadata to the manifest's id",
       "OPS/book.opf",
       opf("<meta name=\"cover\" content=\"cover-image\"/>",
           "<item id=\"cover-image\" href=\"img/front.png\" media-type=\"image/png\"/>"
           "<item id=\"x\" href=\"img/other.jpg\" media-type=\"image/jpeg\"/>",
           "<reference href=\"cover.xhtml\" title=\"Cover\" type=\"cover\"/>"),
       {{"OPS/img/front.png", picture("png", 70, 50)}, {"OPS/img/other.jpg", jpeg}},
       70,
       "sze: found ePUB coverArt, but wrong type (prbly only ID); "},
      {"no hints: the manifest's JPEG",
       "OEBPS/content.opf",
       opf("", "<item id=\"p1\" href=\"text/p1.xhtml\" media-type=\"application/xhtml+xml\"/>"
               "<item id=\"i1\" media-type=\"image/jpeg\" href=\"images/front.jpeg\"/>"),
       {{"OEBPS/images/front.jpeg", small}},
       60,
       "sze: loaded ePUB coverArt: OEBPS/images/front.jpeg"},
      {"hints to pictures that are missing", "content.opf",
       opf("<meta name=\"cover\" content=\"gone.jpg\"/>", "<item id=\"cover\" href=\"gone.png\"/>"), {}, 0,
       "found cover fileName in metadata section! "},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.what);
    // The reader goes from container.xml to the package it names, and from there to the pictures.
    // An href is relative to the package: images/cover.jpg in OEBPS/content.opf is stored as
    // OEBPS/images/cover.jpg.
    files f = {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", container(x.package)},
               {x.package, x.opf}};
    f.insert(f.end(), x.pictures.begin(), x.pictures.end());
    cover c(makeArchive(f, "zip", "book.epub"));
    // Width 0 means that no cover is expected, so the row with missing pictures needs an empty
    // preview and skips the width check.
    EXPECT_EQ(!c.preview.bytes().empty(), x.width != 0);
    if (x.width) { EXPECT_EQ(c.report.sourceWidth, x.width); }
    EXPECT_TRUE(log.has(x.logged));
    // The count and the status are not the e-book's.
    EXPECT_EQ(c.count, 0xEEEEu);
    EXPECT_EQ(c.status, 0x7EEE);
  }
  // The package folder, the package text.
  files f = {{"META-INF/container.xml", container("OEBPS/content.opf")}, {"OEBPS/content.opf", opf("", "")}};
  // The upper-case ending shows that books are recognized whatever the case of .EPUB.
  imgtest::path book(makeArchive(f, "zip", "book.EPUB"));
  strBlock folder{};
  strBlock text = szeReadEpub(book.s, &folder, false);
  // The trailing slash is kept, so an href can be appended directly to form a member path.
  EXPECT_EQ(utf8(folder), "OEBPS/");
  EXPECT_NE(utf8(text).find("<manifest>"), std::string::npos);
  memFreeDA(&text);
  memFreeDA(&folder);
}

TEST_F(covers, EpubMetadataTextAndDate) {
  options o(false);
  // The date stands after the identifier here, yet its section comes second in the expected text:
  // the order of the sections is the reader's own and not the package's.
  const std::string metadata =
      "<dc:title>Der &amp; Die</dc:title><dc:creator opf:role=\"aut\">A. Author</dc:creator>"
      "<dc:identifier id=\"uid\">urn:isbn:&amp;123</dc:identifier><dc:date>2019-06-15</dc:date>"
      "<dc:description>&lt;p&gt;One&lt;br/&gt;two&lt;/p&gt;</dc:description><dc:rights>Free</dc:rights>";
  files f = {{"META-INF/container.xml", container("content.opf")},
             {"content.opf", opf(metadata, "<item id=\"cover\" href=\"c.jpg\"/>")},
             {"c.jpg", jpeg}};
  // The text is filled although the statistics switch is off, unlike the ComicInfo.xml text of
  // comic archives.
  cover c(makeArchive(f, "zip", "book.epub"));
  // Converting the same text gives the expected value without tying the test to the way rwTime
  // encodes a day.
  const rwTime day = cnvDateText2RwTime(strFromView(u"2019-06-15", true));
  EXPECT_EQ(c.date, day);
  strBlock longDate{};
  // Building the long date with the same conversion keeps the expected text right whatever wording
  // cnvDateLong gives.
  strAppendRwTime(&longDate, day, cnvDateLong);
  // No publisher; the description's break becomes a line, its tags go.
  EXPECT_EQ(utf8(c.text), "Title\nDer & Die\n\nPublication Date\n" + utf8(longDate) +
                              "\n\nCreator\nA. Author\n\nIdentifier\nurn:isbn:&amp;123\n\nDescription\nOne\ntwo\n\n"
                              "Copyright\nFree\n\n");
  memFreeDA(&longDate);
  // The manifest item with the id cover is the hint that leads to c.jpg, so one call yields
  // picture, text and date together.
  EXPECT_FALSE(c.preview.bytes().empty());
}

TEST_F(covers, BooksThatAreNone) {
  options o(false);
  // Level 1 is enough here: both failure messages are expected without the detail of level 2.
  logCapture log(1);
  cover c(testenv::writeFile(testenv::freshDir("book") + "/book.epub", "no zip"));
  EXPECT_EQ(c.preview.bytes(), "");
  EXPECT_EQ(c.text.data, nullptr);
  EXPECT_EQ(c.date, 0xEEEEu);
  EXPECT_TRUE(log.has("EPUB Reader: No 'container.xml' found in "));
  // A package named by the container that is not there.
  cover gone(makeArchive({{"META-INF/container.xml", container("OEBPS/missing.opf")}}, "zip", "gone.epub"));
  EXPECT_EQ(gone.preview.bytes(), "");
  EXPECT_TRUE(log.has("sze: could not read extracted opf file: "));
  // Not a book by its name.
  imgtest::path zip(makeArchive({{"META-INF/container.xml", container("a.opf")}, {"a.opf", opf("", "")}}, "zip",
                                "book.zip"));
  // Container and package are both in place, so the empty result is due to the .zip ending.
  strBlock text = szeReadEpub(zip.s, nullptr, false);
  EXPECT_EQ(text.data, nullptr);
}

TEST_F(covers, EpubCoverCandidatesInTheirOrder) {
  // The walk alone, every candidate refused: all are offered in turn.
  const std::string package = opf(
      "<meta name=\"cover\" content=\"cid\"/>",
      "<item id=\"a\" href=\"a.xhtml\"/>\n<item id=\"cid\" href=\"m.jpg\"/><item id=\"frontcover\" href=\"f.png\"/>"
      "<item id=\"cover2\" href=\"c2.jpg\"/><item id=\"x\" href=\"cover.jpg\"/><item id=\"y\" href=\"b_cover_.jpg\"/>"
      "<item id=\"z\" href=\"pics/last.JPEG\" media-type=\"image/jpeg\"/>",
      "<reference href=\"g.jpg\" title=\"Cover\" type=\"cover\"/><reference href=\"n.jpg\" title=\"Index\"/>");
  strBlock p = strFromUtf8(package), folder = strFromView(u"OPS/");
  std::vector<std::string> offered;
  // The walk hands each candidate to a callback along with a context pointer, here the vector.
  // Returning false refuses the candidate and makes the walk go on.
  EXPECT_FALSE(szeEpubCoverWalk(p, folder, [](const strBlock& m, void* c) {
    static_cast<std::vector<std::string>*>(c)->push_back(strViewToUtf8(strView(m)));
    return false;
  }, &offered));
  // The first six follow the hints: the guide, the item the metadata's cid points to, ids
  // containing cover, then file names containing it. The last five are the manifest's JPEG
  // pictures in order, so a refused picture can be offered twice. The page a.xhtml, and n.jpg with
  // its title Index, are not offered.
  const std::vector<std::string> expected = {"OPS/g.jpg",       "OPS/m.jpg",         "OPS/f.png",
                                             "OPS/c2.jpg",      "OPS/cover.jpg",     "OPS/b_cover_.jpg",
                                             "OPS/m.jpg",       "OPS/c2.jpg",        "OPS/cover.jpg",
                                             "OPS/b_cover_.jpg", "OPS/pics/last.JPEG"};
  EXPECT_EQ(offered, expected);
  // The first that yields ends the walk.
  offered.clear();
  // The callback accepts at the third offer, OPS/f.png. The walk then returns true, and the size
  // of 3 below proves that nothing was offered after it.
  EXPECT_TRUE(szeEpubCoverWalk(p, folder, [](const strBlock& m, void* c) {
    auto* o = static_cast<std::vector<std::string>*>(c);
    o->push_back(strViewToUtf8(strView(m)));
    return o->size() == 3;
  }, &offered));
  EXPECT_EQ(offered.size(), 3u);
  memFreeDA(&p);
  memFreeDA(&folder);
}

// ---- presentations ----

TEST_F(covers, PresentationThumbnailSlidesAndVersion) {
  options o(false);
  const std::string app = "<?xml version=\"1.0\"?><Properties><Application>Microsoft Office PowerPoint</Application>"
                          "<Slides>12</Slides><AppVersion>16.0000</AppVersion></Properties>";
  cover c(makeArchive({{"docProps/thumbnail.jpeg", jpeg}, {"docProps/app.xml", app}, {"ppt/x.xml", "<x/>"}}, "zip",
                      "deck.pptx"));
  EXPECT_TRUE(imgtest::startsJfif(c.preview.bytes()));
  EXPECT_EQ(c.report.sourceWidth, 300u);
  // The count is the 12 from Slides, not the number of pictures in the archive, which is one.
  EXPECT_EQ(c.count, 12u);
  // The version is held in tenths: 16.0000 becomes 160, and 15.5 below becomes 155.
  EXPECT_EQ(c.version, 160);
  EXPECT_EQ(c.format, 0xEEEEu);

  // Without a thumbnail the properties are still read; without Slides the
  // count is left as it was.
  cover none(makeArchive({{"docProps/app.xml", "<Properties><AppVersion>15.5</AppVersion></Properties>"}}, "zip",
                         "deck.pptx"));
  EXPECT_EQ(none.preview.bytes(), "");
  EXPECT_EQ(none.count, 0xEEEEu);
  EXPECT_EQ(none.version, 155);
}

// ---- the readers' calls ----

TEST_F(covers, TheReadersCallsIntoTheArchives) {
  options o(false);
  // Puts the archive functions behind miArchives(), and the null at the end takes them away again
  // for later tests. The checks in between are EXPECTs, because an ASSERT would return early and
  // skip that reset.
  szeRegisterHooks();
  files pages = {{"002.jpg", jpeg}, {"001.jpg", jpeg}};
  imgtest::path comic(makeArchive(pages, "zip", "comic.cbz"));
  DA preview{};
  imgSizeReport report{};
  miArchiveFacts facts{};
  miArchives().archiveCover(&preview, comic.s, 100, &report, &facts);
  EXPECT_TRUE(preview.capacity && preview.count);
  EXPECT_EQ(facts.count, 2u);
  EXPECT_EQ(facts.pictureFormat, ftCode(".JPG"));
  memFreeDA(&preview);
  // Starts at a value other than the expected one, so the check below proves that the call wrote
  // it.
  uint16_t kind = 99;
  // The signature ends in a zero byte, so its length of 8 is given; built from the bare literal,
  // the string would stop before that byte.
  imgtest::path rar(testenv::writeFile(testenv::freshDir("rar") + "/a.cbr", std::string("Rar!\x1A\x07\x01\x00", 8)));
  EXPECT_EQ(miArchives().rarOpenKind(rar.s, &kind), stOk);
  EXPECT_EQ(kind, rarKind5);
  setMiArchivesHooks(nullptr);
}

// ---- members as text ----

// The central directory's size field of the member, set to the size.
void claimSize(const std::string& zip, const std::string& member, uint32_t size) {
  // Changes the central directory alone and leaves the member's data as they are, so the listing
  // shows a size that the data do not have.
  std::string bytes = testenv::readFile(zip);
  const size_t at = bytes.find("PK\x01\x02");
  ASSERT_NE(at, std::string::npos);
  // The step of 4 moves past the signature just examined; without it find would return the same
  // record again and the loop would not end.
  for (size_t p = at; (p = bytes.find("PK\x01\x02", p)) != std::string::npos; p += 4) {
    // Counted from the signature, the name's length is at offset 28, low byte first, and the name
    // at 46. The casts keep bytes of 128 and above from turning negative.
    const size_t nameLength = uint8_t(bytes[p + 28]) | uint8_t(bytes[p + 29]) << 8;
    if (bytes.compare(p + 46, nameLength, member) != 0) continue;
    // Writes the size low byte first: 1 GiB, 0x40000000, becomes the bytes 00 00 00 40.
    for (int i = 0; i < 4; ++i) bytes[p + 24 + i] = char(size >> (8 * i));
    testenv::writeFile(zip, bytes);
    return;
  }
  FAIL() << "no " << member;
}

size_t entriesIn(const std::string& folder) {
  // With an error code the iterator does not throw on a missing folder, so such a folder counts as
  // 0, the same as an empty one. Subfolders count as one entry each and are not entered.
  std::error_code e;
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, e); !e && it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

class memberTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (archivetest::sevenZip().empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
    // The search for 7-Zip happens once in a process, so this repeats the earlier decision if
    // another test has already asked.
    ASSERT_TRUE(szeAvailable());
  }
  // The two limits work differently: a member listed as larger than sizeLimit is refused, while
  // readLimit cuts the text that is returned.
  std::string read(const std::string& archive, const std::string& member, uint64_t sizeLimit, uint64_t readLimit,
                   statusCode* st) {
    imgtest::path a(archive), m(member);
    strBlock t = szeReadMemberText(a.s, m.s, sizeLimit, readLimit, st);
    // Copied out before the block is freed, because the view points into the block.
    const std::string text = utf8(t);
    memFreeDA(&t);
    return text;
  }
  std::string threadFolder() {
    strBlock f = feThreadTempFolder();
    const std::string folder = strToFileName(f);
    memFreeDA(&f);
    return folder;
  }
};

TEST_F(memberTexts, ListedSizeGuardsTheExtraction) {
  logCapture log;
  // The two-byte é makes the comparison cover the way through the UTF-16 block and back.
  const std::string xml = "<w:document><w:p>caf\xC3\xA9</w:p></w:document>";
  const std::string docx = makeArchive({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}}, "zip", "a.docx");
  statusCode st = 99;
  EXPECT_EQ(read(docx, "word/document.xml", 1 << 20, 1 << 20, &st), xml);
  EXPECT_EQ(st, stOk);
  // Twelve bytes are exactly "<w:document>", so the cut does not fall inside the two-byte é.
  EXPECT_EQ(read(docx, "word/document.xml", 1 << 20, 12, &st), xml.substr(0, 12));
  // The listing writes '/': the backslash form names no member.
  EXPECT_EQ(read(docx, "word\\document.xml", 1 << 20, 1 << 20, &st), "");
  EXPECT_EQ(st, stFileNotFound);
  EXPECT_EQ(read(docx, "word/other.xml", 1 << 20, 1 << 20, &st), "");
  EXPECT_EQ(st, stFileNotFound);
  // Larger than the limit: refused before anything is extracted.
  EXPECT_EQ(read(docx, "word/document.xml", xml.size() - 1, 1 << 20, &st), "");
  EXPECT_EQ(st, stInvalid);
  EXPECT_TRUE(log.has("7z: member too large to extract, refused: "));
  EXPECT_EQ(entriesIn(threadFolder()), 0u);
  // A member that claims 1 GiB is refused too, and nothing lands in the folder.
  claimSize(docx, "word/document.xml", 1u << 30);
  log.setLevel(2);
  EXPECT_EQ(read(docx, "word/document.xml", 64 << 20, 16 << 20, &st), "");
  EXPECT_EQ(st, stInvalid);
  // szeExtract logs this text when its run fails, so its absence, together with the empty folder,
  // points to a refusal before the extraction.
  EXPECT_FALSE(log.has("7z: extraction failed"));
  EXPECT_EQ(entriesIn(threadFolder()), 0u);
  // Not an archive at all.
  const std::string plain = testenv::writeFile(testenv::freshDir("plain") + "/b.docx", "no zip");
  EXPECT_EQ(read(plain, "word/document.xml", 1 << 20, 1 << 20, &st), "");
  // Asks for a failure without fixing which code it is.
  EXPECT_NE(st, stOk);
}

TEST_F(memberTexts, TheReadersHook) {
  szeRegisterHooks();
  const std::string docx = makeArchive({{"word/document.xml", "<w:p>x</w:p>"}}, "zip", "b.docx");
  imgtest::path a(docx);
  strBlock member = strFromView(u"word/document.xml");
  // The hook takes the two limits but no status, so a failure would show as an empty text. The
  // member has 12 bytes, well within both limits of 100.
  strBlock t = miArchives().memberText(a.s, member, 100, 100);
  EXPECT_EQ(utf8(t), "<w:p>x</w:p>");
  memFreeDA(&t);
  memFreeDA(&member);
  setMiArchivesHooks(nullptr);
}

}  // namespace
