#include "exchange/xmlScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/import_test.h"

namespace {

// The document in the file's form: UTF-16LE with its mark, UTF-8 with or
// without one, Windows-1252 (the text's characters all lie in it).
enum class form { utf16, utf8Mark, utf8, ansi };

std::string encoded(const std::string& utf8, form f) {
  if (f == form::utf8) return utf8;
  if (f == form::utf8Mark) return "\xEF\xBB\xBF" + utf8;
  strBlock s = strFromUtf8(utf8);
  std::string out;
  if (f == form::utf16) {
    out = "\xFF\xFE";
    for (const char16_t c : strView(s)) {
      out.push_back(char(c & 0xFF));
      out.push_back(char(c >> 8));
    }
  } else {
    for (const char16_t c : strView(s)) {
      EXPECT_LT(c, 0x100) << "not in the fixture's code page";
      out.push_back(char(c));
    }
  }
  memFreeDA(&s);
  return out;
}

struct scanned {
  xmlScanEncoding encoding{};
  uint64_t start = 0, itemCount = 0, skipped = 0;
  bool root = false, catalog = false, byFileSize = false;
  std::vector<std::string> items, attributes;
};

scanned scanFile(const std::string& bytes, uint32_t window, bool attributes = true) {
  const std::string path = imptest::writeFixture("scan.xml", bytes);
  xmlScan s;
  strBlock p = strFromUtf8(path);
  EXPECT_EQ(xmlScanOpen(&s, p, window), stOk);
  memFreeDA(&p);
  scanned r;
  r.encoding = s.encoding;
  r.start = s.startOffset;
  r.itemCount = s.itemCount;
  r.root = s.rootFlag;
  r.catalog = s.catalogFlag;
  r.byFileSize = s.byFileSize;
  std::string c, a;
  while (xmlScanNextItem(&s, &c, attributes ? &a : nullptr)) {
    r.items.push_back(c);
    r.attributes.push_back(a);
    if (r.items.size() > 10000) break;  // a scan that loops
  }
  r.skipped = s.skipped;
  EXPECT_EQ(s.itemsRead, r.items.size());
  xmlScanClose(&s);
  return r;
}

// Items of names that need all the encoding's bytes, a wrapper, empty and
// attributed elements, and one far longer than the small windows.
const std::string kLong(700, 'x');
const std::string kDocument =
    "<?xml version=\"1.0\"?>\n<OrvistoExport version=\"1\" items=\"6\">\n<Catalog>\n<Items>\n"
    "<Item><name>Ärger über Öl.jpg</name></Item>\n"
    "<Item></Item><Item/>\n"
    "<Item ID=\"3\"><name>Café crème</name></Item>\n"
    "<Item><name>" + kLong + "</name></Item>\n"
    "<Item>\n<name>señor ñandú</name></Item>\n"
    "<Item><name>last</name></Item>\n</Items>\n</Catalog>\n</OrvistoExport>\n";

TEST(XmlScan, EveryFormAndWindowGivesTheSameItemsOnce) {
  const std::vector<std::string> expected = {"<name>Ärger über Öl.jpg</name>", "<name>Café crème</name>",
                                             "<name>" + kLong + "</name>", "\n<name>señor ñandú</name>",
                                             "<name>last</name>"};
  const struct {
    form f;
    xmlScanEncoding encoding;
    uint64_t start;
  } forms[] = {{form::utf16, xmlScanEncoding::utf16le, 2},
               {form::utf8Mark, xmlScanEncoding::utf8, 3},
               {form::utf8, xmlScanEncoding::utf8, 0},
               {form::ansi, xmlScanEncoding::ansi, 0}};
  for (const auto& f : forms)
    for (const uint32_t window : {64u, 97u, 250u, 4096u}) {
      SCOPED_TRACE(testing::Message() << "form " << int(f.f) << " window " << window);
      const scanned r = scanFile(encoded(kDocument, f.f), window);
      EXPECT_EQ(r.encoding, f.encoding);
      EXPECT_EQ(r.start, f.start);
      if (window >= 250) {  // the root and its count lie in the first window
        EXPECT_TRUE(r.root);
        EXPECT_TRUE(r.catalog);
        EXPECT_EQ(r.itemCount, 6u);
        EXPECT_FALSE(r.byFileSize);
      }
      EXPECT_EQ(r.items, expected);
      ASSERT_EQ(r.attributes.size(), expected.size());
      EXPECT_EQ(r.attributes[1], "ID=\"3\"");
      EXPECT_EQ(r.skipped, 2u);  // the two empty elements
    }
}

TEST(XmlScan, TextFormsCountsAndEnds) {
  // The declaration decides for a file without a mark; without one, bytes
  // that are no UTF-8 are Windows-1252.
  EXPECT_EQ(scanFile("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>caf\xC3\xA9</r>", 4096).encoding,
            xmlScanEncoding::ansi);
  EXPECT_EQ(scanFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>caf\xE9</r>", 4096).encoding,
            xmlScanEncoding::utf8);
  const scanned ansi = scanFile("<r><Item><n>caf\xE9</n></Item></r>", 4096);
  EXPECT_EQ(ansi.encoding, xmlScanEncoding::ansi);
  ASSERT_EQ(ansi.items.size(), 1u);
  EXPECT_EQ(ansi.items[0], "<n>café</n>");

  // The item count: items="0" counts nothing; count= when no items=.
  const scanned none = scanFile("<OrvistoExport items=\"0\" count=\"5\"><Item>a</Item></OrvistoExport>", 4096);
  EXPECT_EQ(none.itemCount, 0u);
  EXPECT_TRUE(none.byFileSize);
  EXPECT_EQ(scanFile("<Export count=\"12\"><Item>a</Item></Export>", 4096).itemCount, 12u);
  EXPECT_EQ(scanFile("<Export count=\"12><Item>a</Item></Export>", 4096).itemCount, 0u);
  // "<Catalog" without the root name sets no catalog flag.
  EXPECT_FALSE(scanFile("<Export><Catalog><Item>a</Item></Catalog></Export>", 4096).catalog);

  // The first item lies far behind the first window.
  const scanned late = scanFile("<r>" + std::string(5000, ' ') + "<Item>a</Item><Item>b</Item></r>", 100);
  EXPECT_EQ(late.items, (std::vector<std::string>{"a", "b"}));
  // A last element cut off by the end of the file ends the items, counted.
  const scanned cut = scanFile("<r><Item>a</Item><Item>b</It", 64);
  EXPECT_EQ(cut.items, std::vector<std::string>{"a"});
  EXPECT_EQ(cut.skipped, 1u);
  // Empty and unreadable files give nothing.
  EXPECT_TRUE(scanFile("", 4096).items.empty());
  EXPECT_TRUE(scanFile("\xFF\xFE", 4096).items.empty());
  // NUL bytes do not end the text.
  EXPECT_EQ(scanFile(std::string("<r>\0\0<Item>a</Item></r>", 23), 64).items, std::vector<std::string>{"a"});
  // A file that cannot be opened.
  xmlScan s;
  strBlock p = strFromAnsi("/nonexistent/scan.xml");
  EXPECT_EQ(xmlScanOpen(&s, p, 4096), stFail);
  memFreeDA(&p);
  xmlScanClose(&s);
}

TEST(XmlScan, AnElementLongerThanTheLargestWindowIsSkipped) {
  // Grown windows read elements up to the largest window whole; one beyond
  // it is skipped and the items go on behind it.
  const std::string big(xmlScanLargestWindow + 10, 'y');
  const scanned r = scanFile("<r><Item>a</Item><Item>" + big + "</Item><Item>b</Item></r>", 4096);
  EXPECT_EQ(r.items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.skipped, 1u);
  const std::string fits(xmlScanLargestWindow / 2, 'z');
  const scanned g = scanFile("<r><Item>" + fits + "</Item><Item>b</Item></r>", 4096);
  ASSERT_EQ(g.items.size(), 2u);
  EXPECT_EQ(g.items[0].size(), fits.size());
  EXPECT_EQ(g.items[1], "b");
}

// A file of more than 4 GiB that exists only in this source: items at its
// start and across the 4 GiB mark, blanks between.
struct hugeFile {
  std::string head = "<r><Item>first</Item>";
  std::string tail = "<Item>across</Item><Item>after</Item></r>";
  uint64_t tailAt = (uint64_t(1) << 32) - 10;
  uint64_t size() const { return tailAt + tail.size(); }
  static statusCode read(void* context, uint64_t offset, uint32_t length, void* dest) {
    const auto* h = static_cast<const hugeFile*>(context);
    auto* out = static_cast<char*>(dest);
    std::memset(out, ' ', length);
    for (const auto& [text, at] : {std::pair{&h->head, uint64_t(0)}, std::pair{&h->tail, h->tailAt}}) {
      const uint64_t from = std::max(offset, at), to = std::min(offset + length, at + text->size());
      if (from < to) std::memcpy(out + (from - offset), text->data() + (from - at), to - from);
    }
    return stOk;
  }
};

TEST(XmlScan, OffsetsPastFourGiBReadEachItemOnce) {
  hugeFile h;
  xmlScan s;
  ASSERT_EQ(xmlScanOpenSource(&s, xmlScanSource{h.size(), hugeFile::read, &h}, xmlScanLargestWindow), stOk);
  std::vector<std::string> items;
  std::string c;
  while (xmlScanNextItem(&s, &c) && items.size() < 10) items.push_back(c);
  EXPECT_EQ(items, (std::vector<std::string>{"first", "across", "after"}));
  EXPECT_GT(s.windowOffset, uint64_t(1) << 31);
  xmlScanClose(&s);
}

TEST(XmlScan, ElementTexts) {
  bool present = false;
  const std::string item = "<a x=\"1\">no</a><a>one</a><b></b><c>open";
  EXPECT_EQ(xmlScanElement(item, "a", &present), "one");
  EXPECT_TRUE(present);
  EXPECT_EQ(xmlScanElement(item, "b", &present), "");
  EXPECT_TRUE(present);
  EXPECT_EQ(xmlScanElement(item, "c", &present), "");
  EXPECT_FALSE(present);
  EXPECT_EQ(xmlScanElement(item, "d", &present), "");
  EXPECT_FALSE(present);
  EXPECT_EQ(xmlScanDecoded("a &amp; b &lt;&#233;&gt; &eacute;"), "a & b <é> é");
  std::string t = "<![cdata[a &amp; b]]>";
  EXPECT_TRUE(xmlScanUnwrapCdata(&t));
  EXPECT_EQ(t, "a &amp; b");
  EXPECT_FALSE(xmlScanUnwrapCdata(&t));
  t = "a\tb\r\nc\x01";
  xmlScanRemoveControls(&t);
  EXPECT_EQ(t, "ab\r\nc");
}

}  // namespace
