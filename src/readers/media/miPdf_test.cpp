#include "readers/media/miPdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "logCapture.h"
#include "readers/image/mediaInfo.h"
#include "pdfBuilder_test.h"
#include "testEnv.h"

using pdftest::build;
using pdftest::pdfSpec;

namespace {

struct path {
  explicit path(const std::string& utf8) : s(strFromFileName(utf8)) {}
  ~path() { memFreeDA(&s); }
  strBlock s;
};

struct record {
  uint8_t b[16];
  uint16_t type() const { return uint16_t(b[0] << 8 | b[1]); }
  uint16_t pages() const { return uint16_t(b[2] << 8 | b[3]); }
  uint32_t word(int at) const { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | b[at + 2] << 8 | b[at + 3]; }
  uint32_t size() const { return word(4); }
  uint32_t version() const { return word(8); }
};

// Scans the bytes as a file; the record and the windows read.
record scan(const std::string& bytes, std::vector<uint64_t>* starts = nullptr, statusCode* st = nullptr) {
  path p(testenv::writeFile(testenv::freshDir() + "/doc.pdf", bytes));
  record r{};
  statusCode s = miPdfParse(p.s, r.b, starts);
  if (st) *st = s;
  return r;
}

uint32_t units(double points) { return uint32_t(std::lround(points / 2.835 * 2.8571428571 / 10)); }

// What pdfinfo says of a file: pages, version × 10, the page (or trim) box in
// units.
struct pdfinfoFacts {
  uint32_t pages = 0, version10 = 0, sizeWord = 0;
};
bool pdfinfo(const std::string& bytes, pdfinfoFacts* f) {
  std::string file = testenv::writeFile(testenv::freshDir() + "/info.pdf", bytes), out;
  if (testenv::run({"pdfinfo", "-box", file}, &out) != 0) return false;
  auto value = [&](const std::string& key) {
    size_t k = out.find(key);
    return k == std::string::npos ? std::string() : out.substr(k + key.size(), out.find('\n', k) - k - key.size());
  };
  f->pages = uint32_t(std::stoul(value("Pages:")));
  f->version10 = uint32_t(std::lround(std::stod(value("PDF version:")) * 10));
  // The box the scan reads: the trim box when the file has one of its own,
  // else the media box, unrotated.
  std::string box = value(bytes.find("/TrimBox") != std::string::npos ? "TrimBox:" : "MediaBox:");
  double x0, y0, x1, y1;
  if (std::sscanf(box.c_str(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) != 4) return false;
  f->sizeWord = units(std::trunc(x1) - std::trunc(x0)) << 16 | units(std::trunc(y1) - std::trunc(y0));
  return true;
}

// ---- box texts ----

TEST(PdfBox, Words) {
  struct row {
    const char* box;
    uint32_t word;
  } rows[] = {
      {" [0 0 595 842]", 60u << 16 | 85},   // A4: 3,932,245
      {" [0 0 612 792]", 62u << 16 | 80},   // Letter: 4,063,312
      {"[0 0 595.276 841.89]", 60u << 16 | 85},
      {" [ 0 0 612 792 ]", 62u << 16 | 80},
      {" [10 20 110 220]", 10u << 16 | 20},
      {" [0 0 612 792", 0},                  // no "]"
      {" [0 0 612]", 0},                     // three numbers
      {" [100 100 0 0]", 0},                 // upside down: no size
  };
  for (const row& r : rows) EXPECT_EQ(miPdfBoxWord(r.box), r.word) << r.box;
  EXPECT_EQ(miPdfBoxWord(" [0 0 595 842]"), 3932245u);
  EXPECT_EQ(miPdfBoxWord(" [0 0 612 792]"), 4063312u);
}

// ---- files written here, against pdfinfo ----

TEST(PdfScan, AgreesWithPdfinfo) {
  if (!testenv::haveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo absent";
  struct row {
    const char* name;
    pdfSpec spec;
  } rows[] = {
      {"A4", {}},
      {"Letter", {.width = 612, .height = 792, .pages = 3}},
      {"rotated", {.width = 612, .height = 792, .rotate = 90}},
      {"catalogVersion", {.header = "1.4", .catalogVersion = "1.7"}},
      {"compactKeys", {.catalogVersion = "1.6", .compactKeys = true}},
      {"intermediateNode", {.pages = 2, .intermediateNode = true}},
      {"trimBox", {.trimBox = "[10 10 500 700]"}},
      {"streamBeforeTree", {.pages = 2, .streamBeforeTree = true}},
      {"trailingNuls", {.trailingNuls = 300}},
      {"million", {.pages = 4, .padTo = 1000000}},
  };
  for (const row& r : rows) {
    std::string bytes = build(r.spec);
    if (r.spec.padTo) { ASSERT_EQ(bytes.size(), r.spec.padTo); }
    pdfinfoFacts facts;
    ASSERT_TRUE(pdfinfo(bytes, &facts)) << r.name;
    record got = scan(bytes);
    EXPECT_EQ(got.type(), mtPDF) << r.name;
    EXPECT_EQ(got.pages(), facts.pages) << r.name;
    EXPECT_EQ(got.size(), facts.sizeWord) << r.name;
    EXPECT_EQ(got.version(), facts.version10) << r.name;
  }
}

// A stream with NUL bytes before the page tree hides nothing behind it.
TEST(PdfScan, NulBytesInsideAWindow) {
  std::string bytes = build({.pages = 5, .streamBeforeTree = true});
  size_t tree = bytes.find("/Type /Pages");
  ASSERT_NE(bytes.substr(0, tree).find('\0'), std::string::npos);
  record r = scan(bytes);
  EXPECT_EQ(r.pages(), 5);
}

TEST(PdfScan, Windows) {
  // 40,000 bytes: one window from 0, whatever is missing.
  std::vector<uint64_t> starts;
  std::string small = build({.padTo = 40000});
  small.replace(small.find("/Count"), 6, "/Cxxnt");
  scan(small, &starts);
  EXPECT_EQ(starts, std::vector<uint64_t>{0});

  // 1,000,000 bytes whose catalog (and with it the version) is in its first
  // window: eight windows, the last one from 0.
  starts.clear();
  record r = scan(build({.catalogVersion = "1.5", .padTo = 1000000}), &starts);
  EXPECT_EQ(starts, (std::vector<uint64_t>{934464, 868928, 803392, 737856, 672320, 606784, 541248, 0}));
  EXPECT_EQ(r.version(), 15u);

  // All three values in the last window: one pass.
  starts.clear();
  std::string tail = build({.catalogVersion = "1.5", .padTo = 300000});
  std::string catalog = tail.substr(tail.find("1 0 obj"), tail.find("endobj") + 7 - tail.find("1 0 obj"));
  tail.insert(tail.size() - 200, catalog);  // a copy of the catalog near the end
  r = scan(tail, &starts);
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(r.version(), 15u);
}

TEST(PdfScan, KeySplitAcrossWindows) {
  std::string bytes = build({.padTo = 200000});
  size_t key = bytes.rfind("/Type /Pages");
  // Move the key so that it straddles the start of the last window.
  size_t boundary = bytes.size() - miPdfWindow;
  std::string moved = bytes.substr(0, key) + bytes.substr(key + 12);
  moved.insert(boundary - 5, "/Type /Pages");
  moved.resize(bytes.size());
  record r = scan(moved);
  EXPECT_EQ(r.pages(), 0);
  EXPECT_EQ(r.version(), 14u);  // from the header
}

TEST(PdfScan, EdgeCases) {
  // The version 40 characters or more behind the catalog's keys is not used.
  std::string far = build({.header = "1.7", .catalogVersion = "1.3"});
  far.replace(far.find("/Version"), 0, std::string(30, ' '));
  EXPECT_EQ(scan(far).version(), 17u);

  // A tail of 65,536 NUL bytes and more: logged, nothing scanned, the header
  // gives the version.
  logCapture log;
  std::vector<uint64_t> starts;
  record r = scan(build({.header = "1.6", .trailingNuls = 70000}), &starts);
  EXPECT_TRUE(log.has("PDF: file has trailing NULs."));
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(r.pages(), 0);
  EXPECT_EQ(r.size(), 0u);
  EXPECT_EQ(r.version(), 16u);

  // Nothing found: the record stays as it was, type included.
  record untouched{};
  std::memset(untouched.b, 0xAB, sizeof untouched.b);
  path text(testenv::writeFile(testenv::freshDir() + "/x.pdf", "not a document at all"));
  EXPECT_EQ(miPdfParse(text.s, untouched.b), stOk);
  for (uint8_t b : untouched.b) EXPECT_EQ(b, 0xAB);

  // No record, no file, an empty file.
  EXPECT_EQ(miPdfParse(text.s, nullptr), stFail);
  path missing(testenv::root() + "/missing.pdf");
  EXPECT_EQ(miPdfParse(missing.s, untouched.b), stFail);
  statusCode st;
  scan("", nullptr, &st);
  EXPECT_EQ(st, stFail);
}

// ---- the shared corpus ----

TEST(PdfScan, Corpus) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("pdfinfo")) GTEST_SKIP() << "corpus or pdfinfo absent";
  std::string bytes = testenv::readFile(corpus + "/exiftool-images/PDF.pdf");
  if (bytes.empty()) GTEST_SKIP() << "PDF.pdf absent";
  pdfinfoFacts facts;
  ASSERT_TRUE(pdfinfo(bytes, &facts));
  record r = scan(bytes);
  EXPECT_EQ(r.pages(), facts.pages);
  EXPECT_EQ(r.version(), facts.version10);
  // Its media box is the page's own, which the scan does not read (only the
  // page-tree root's and a trim box).
  EXPECT_TRUE(r.size() == 0 || r.size() == facts.sizeWord);
}

TEST(PdfScan, PageBoxesAreNotRead) {
  record r = scan(build({.boxOnRoot = false}));
  EXPECT_EQ(r.pages(), 1);
  EXPECT_EQ(r.size(), 0u);
}

}  // namespace
