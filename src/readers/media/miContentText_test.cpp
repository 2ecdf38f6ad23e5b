/*
 * Checks the content readers from both ends: most tests write a small file, run miContentText over
 * it and compare the stored entry, while the kind tests and part of the shortcut test call the
 * single steps directly. Each such read goes through readText, which pairs a request from
 * textRequest with a fresh store and brings back the status, the text, the flag and whether an
 * entry exists. Builders make the DOCX archives and the Word files, so that offsets and lengths
 * can be set at will. The archive hooks and the options record are shared state: the tests that
 * set them put them back. Tests that need an outside tool or the corpus skip themselves when it is
 * absent.
 */
#include "readers/media/miContentText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "logCapture.h"
#include "pdfBuilder_test.h"
#include "platform/zipWriter.h"
#include "prefs/options.h"
#include "readerResult_test.h"
#include "readers/media/archivesHooks.h"
#include "readers/media/miXpdf.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

// Owns one strBlock and frees it at the end of the scope. The second constructor takes over a
// block that a reader returned, so the caller must not free that one as well. Copying is deleted
// because two owners would free the same memory twice.
struct block {
  explicit block(const std::string& utf8) : s(strFromFileName(utf8)) {}
  explicit block(strBlock b) : s(b) {}
  ~block() { memFreeDA(&s); }
  block(const block&) = delete;
  block& operator=(const block&) = delete;
  std::string utf8() const { return strViewToUtf8(strView(s)); }
  strBlock s;
};

// The empty braces set every other switch to 0, so no ignore switch is on and a test turns on just
// what it is about.
miReadOptions textRequest(uint32_t limit = 200000) {
  miReadOptions o{};
  o.scnTxtPreviews = 1;
  o.textPreviewSize = limit;
  return o;
}

// What miContentText stores for the file: the text of entry (0, 9), and
// whether the request says so.
struct stored {
  statusCode status;
  std::string text;
  bool flagged;
  // Kept apart from the text, because an empty text alone can't show whether an entry was stored.
  bool present;
};
// The request comes by value, so the gotContent that one read sets can't show up in the next one.
// With the default code of 0 the reader has to find the kind from the path.
stored readText(const std::string& path, miReadOptions o, uint32_t code = 0) {
  readerResult r;
  block p(path);
  stored s{};
  s.status = miContentText(p.s, code, &r.store, &o);
  s.present = r.has(fdaRunningText);
  s.text = r.entry(fdaRunningText);
  s.flagged = o.gotContent;
  return s;
}

std::string fileIn(const std::string& dir, const std::string& name, const std::string& bytes) {
  return testenv::writeFile(dir + "/" + name, bytes);
}

// ---- kinds --------------------------------------------------------------------------------

TEST(textKinds, EveryCodeAndSwitch) {
  struct row {
    const char* name;
    uint8_t miReadOptions::*on;  // a switch set for the row, or null
    uint16_t kind;
  };
  // A typed null member pointer: rows that name it run with the plain request of textRequest.
  uint8_t miReadOptions::*const none = nullptr;
  const row rows[] = {
      {"a.nfo", none, miTextPlain},  {"a.log", none, miTextPlain},   {"a.txt", none, miTextPlain},
      {"a.text", none, miTextPlain}, {"a.bat", none, miTextPlain},   {"file_id.diz", none, miTextPlain},
      {"descript.ion", none, miTextPlain}, {"a.csv", none, miTextPlain}, {"a.srt", none, miTextPlain},
      {"a.md", none, miTextPlain},   {"readme.me", none, miTextPlain}, {"x/READ.ME", none, miTextPlain},
      {"notes.me", none, miTextNone},
      {"a.c", none, miTextPlain},    {"a.h", none, miTextPlain},     {"a.cpp", none, miTextPlain},
      {"a.hpp", none, miTextPlain},  {"a.rc", none, miTextPlain},
      {"a.c", &miReadOptions::scnIgnoreCode, miTextNone},   {"a.rc", &miReadOptions::scnIgnoreCode, miTextNone},
      {"a.htm", none, miTextPlain},  {"a.html", none, miTextPlain},  {"a.xml", none, miTextPlain},
      {"a.css", none, miTextPlain},  {"a.gpx", none, miTextPlain},
      {"a.html", &miReadOptions::scnIgnoreXML, miTextNone}, {"a.gpx", &miReadOptions::scnIgnoreXML, miTextNone},
      {"a.rmd", none, miTextNone},   {"a.eit", none, miTextNone},
      {"a.rmd", &miReadOptions::scnMovieInfos, miTextPlain}, {"a.eit", &miReadOptions::scnMovieInfos, miTextPlain},
      {"a.webloc", none, miTextLocation}, {"a.mailtoloc", none, miTextLocation},
      {"a.rtf", none, miTextRtf},    {"a.rtf", &miReadOptions::scnIgnoreRTF, miTextNone},
      {"a.url", none, miTextShortcut},
      {"a.doc", none, miTextWord},   {"a.shs", none, miTextWord},    {"a.doc", &miReadOptions::scnIgnoreWord, miTextNone},
      {"a.docx", none, miTextDocx},  {"a.docx", &miReadOptions::scnIgnoreWord, miTextNone},
      {"a.pdf", none, miTextNone},   {"a.pdf", &miReadOptions::scnXpdfReadContent, miTextPdf},
      {"a.acbf", none, miTextNone},  {"a.jpg", none, miTextNone},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    block p(r.name);
    miReadOptions o = textRequest();
    // Writes the switch through the member pointer. The row for "a.c" with scnIgnoreCode thus
    // differs from the plain "a.c" row in this one byte.
    if (r.on) o.*r.on = 1;
    EXPECT_EQ(miTextKind(0, p.s, o), r.kind);
    uint32_t code = 0;
    // Asks again with the code worked out beforehand: both ways to the kind, from the path and
    // from a given code, must agree.
    ftTypeCodeOfPath(p.s, &code);
    EXPECT_EQ(miTextKind(code, p.s, o), r.kind);
    // Text previews off: only a PDF with its own switch keeps its kind.
    o.scnTxtPreviews = 0;
    // Of the rows, just "a.pdf" with scnXpdfReadContent still gives 6 here. "a.pdf" without it was
    // 0 before and stays 0.
    EXPECT_EQ(miTextKind(code, p.s, o), r.kind == miTextPdf ? miTextPdf : miTextNone);
  }
}

// Being text-like is asked without a request, so the switches play no part: "ACBF", ".RMD" and
// ".PDF" count here, although miTextKind gives them 0 under a plain request.
TEST(textKinds, TheThirtyTwoTextLikeCodes) {
  const char* codes[] = {".BAT", ".C",   ".CPP", ".CSS", ".CSV", ".DIZ", ".DOC", ".EIT", ".GPX", ".H",   ".HPP",
                         ".HTM", ".ION", ".LOG", ".MD",  ".ME",  ".NFO", ".PDF", ".RC",  ".RMD", ".RTF", ".SHS",
                         ".SRT", ".TXT", ".URL", ".XML", "ACBF", "BLOC", "DOCX", "HTML", "OLOC", "TEXT"};
  // This path has no extension, so the answers below have to come from the code that is passed.
  block nowhere("/nowhere/x");
  for (const char* c : codes) EXPECT_TRUE(miTextPreviewKind(ftCode(c), nowhere.s)) << c;
  for (const char* c : {".JPG", ".DOT", "XLSX", ".TX", ".MP3"}) EXPECT_FALSE(miTextPreviewKind(ftCode(c), nowhere.s)) << c;
  // A code of 0 comes from the file: its extension, or what its bytes show.
  const std::string dir = testenv::freshDir("kinds");
  block notes(fileIn(dir, "notes.txt", "text"));
  EXPECT_TRUE(miTextPreviewKind(0, notes.s));
  // Without an extension the name tells nothing and the leading "%PDF-" decides. The same bytes
  // under "photo.jpg" below don't count, as the name goes first.
  block pdf(fileIn(dir, "paper", "%PDF-1.4\n"));
  EXPECT_TRUE(miTextPreviewKind(0, pdf.s));
  block picture(fileIn(dir, "photo.jpg", "%PDF-1.4\n"));  // a picture kind by its name stays one
  EXPECT_FALSE(miTextPreviewKind(0, picture.s));
}

// ---- plain text -----------------------------------------------------------------------------

TEST(plainText, EncodingsAndLimits) {
  const std::string dir = testenv::freshDir("plain");
  struct row {
    const char* name;
    std::string bytes;
    uint32_t limit;
    std::string text;  // UTF-8
  };
  const std::string longText(300000, 'x');
  // The UTF-16 row gives its length of 8 because its bytes contain zeros: without it the string
  // would end after three bytes. Its literal is split behind \xFE since the "a" would otherwise be
  // read as another hex digit. In "ansi.txt" the byte E9 is followed by a space, which is not
  // valid UTF-8, so the text is read as Windows-1252 and 80 becomes the euro sign.
  const row rows[] = {
      {"utf8.txt", "caf\xC3\xA9 ol\xC3\xA9", 200000, "caf\xC3\xA9 ol\xC3\xA9"},
      {"utf16.txt", std::string("\xFF\xFE" "a\0b\0\xE9\0", 8), 200000, "ab\xC3\xA9"},
      {"ansi.txt", "caf\xE9 \x80", 200000, "caf\xC3\xA9 \xE2\x82\xAC"},
      // The fourth byte falls inside "é": the bytes behind the cut keep the
      // text UTF-8, and the cut character becomes U+FFFD.
      {"cut.txt", "caf\xC3\xA9 ol\xC3\xA9", 4, "caf\xEF\xBF\xBD"},
      {"one.txt", "hello", 1, "h"},
      {"ten.txt", "0123456789abcdef", 10, "0123456789"},
      {"long.txt", longText, 200000, longText.substr(0, 200000)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const stored s = readText(fileIn(dir, r.name, r.bytes), textRequest(r.limit));
    EXPECT_EQ(s.status, stOk);
    EXPECT_EQ(s.text, r.text);
    EXPECT_TRUE(s.flagged);
  }
  // Nothing for an empty file, a missing one, a kind without text.
  for (const std::string& path : {fileIn(dir, "empty.txt", ""), dir + "/missing.txt", fileIn(dir, "notes.me", "x")}) {
    // Having no text is not an error, hence stOk with no entry and no flag. "notes.me" does have a
    // byte in it, but its name doesn't end with "READ.ME".
    const stored s = readText(path, textRequest());
    EXPECT_EQ(s.status, stOk);
    EXPECT_FALSE(s.present) << path;
    EXPECT_FALSE(s.flagged);
  }
}

TEST(contentText, StoresEntryNineOfItemZeroOnly) {
  const std::string dir = testenv::freshDir("store");
  block path(fileIn(dir, "a.txt", "words"));
  readerResult r;
  miReadOptions o = textRequest();
  ASSERT_EQ(miContentText(path.s, 0, &r.store, &o), stOk);
  int64_t at = 0;
  ASSERT_EQ(memFindFDA(&r.store, 0, fdaRunningText, &at), stOk);
  // The five bytes are those of "words". A second entry, or a terminating zero stored with the
  // text, would make the sum larger.
  EXPECT_EQ(r.store.used, fdaHeaderSize + 5);  // one entry, nothing else
  // No request, no store: nothing happens.
  EXPECT_EQ(miContentText(path.s, 0, &r.store, nullptr), stOk);
  EXPECT_EQ(miContentText(path.s, 0, nullptr, &o), stOk);
  // Text previews off: no text.
  o = textRequest();
  o.scnTxtPreviews = 0;
  EXPECT_FALSE(readText(path.utf8(), o).present);
}

// ---- location files and shortcuts ------------------------------------------------------------

TEST(locationFiles, WebAndMailLocations) {
  const std::string dir = testenv::freshDir("loc");
  // Ends inside the open "string" element, so a test adds the address and then either the tail or
  // nothing. Leaving out the tail gives the case without a closing tag.
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n\t<key>URL</key>\n"
      "\t<string>";
  const std::string tail = "</string>\n</dict>\n</plist>\n";
  EXPECT_EQ(readText(fileIn(dir, "a.webloc", plist + "https://example.org/a?b=1&amp;c=2" + tail), textRequest()).text,
            "https://example.org/a?b=1&c=2");
  EXPECT_EQ(readText(fileIn(dir, "a.mailtoloc", plist + "mailto:someone@example.org" + tail), textRequest()).text,
            "mailto:someone@example.org");
  // No string element, or one without its closing tag: nothing.
  EXPECT_FALSE(readText(fileIn(dir, "b.webloc", "<plist><dict></dict></plist>"), textRequest()).present);
  EXPECT_FALSE(readText(fileIn(dir, "c.webloc", plist + "https://cut.example"), textRequest()).present);
}

TEST(shortcuts, AddressOfTheUrlLine) {
  struct row {
    const char* what;
    std::string text;
    std::string address;
  };
  // The rows fix where the search begins and ends: a "URL=" line before "[InternetShortcut]" is
  // passed over, and one behind the next section header no longer counts. An address that ends
  // with the text, without a line end, is still taken whole.
  const row rows[] = {
      {"address first", "[InternetShortcut]\r\nURL=https://example.org/\r\nIDList=\r\nModified=0\r\n",
       "https://example.org/"},
      {"address later", "[InternetShortcut]\r\nIDList=\r\nHotKey=0\r\nURL=https://example.org/x\r\nIconIndex=0\r\n",
       "https://example.org/x"},
      {"no IDList, no Modified", "[InternetShortcut]\r\nURL=https://example.org/y\r\n", "https://example.org/y"},
      {"no line end", "[InternetShortcut]\nURL=http://a.b", "http://a.b"},
      {"another section first", "[DEFAULT]\r\nBASEURL=http://base/\r\nURL=http://wrong/\r\n[InternetShortcut]\r\nURL=http://right/\r\n",
       "http://right/"},
      {"address in another section", "[InternetShortcut]\r\nIDList=\r\n[Other]\r\nURL=http://other/\r\n", ""},
      {"no section", "URL=http://nowhere/\r\n", ""},
      {"empty address", "[InternetShortcut]\r\nURL=\r\n", ""},
      {"section at the end", "[InternetShortcut]", ""},
  };
  const std::string dir = testenv::freshDir("url");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    block text(strFromUtf8(r.text));
    // The step is tested alone first, then through a file. An empty address must leave the store
    // without an entry, not with an empty one.
    block a(miShortcutAddress(text.s));
    EXPECT_EQ(a.utf8(), r.address);
    const stored s = readText(fileIn(dir, "a.url", r.text), textRequest());
    EXPECT_EQ(s.text, r.address);
    EXPECT_EQ(s.present, !r.address.empty());
  }
  miReadOptions off = textRequest();
  off.scnTxtPreviews = 0;
  EXPECT_FALSE(readText(fileIn(dir, "b.url", rows[0].text), off).present);
}

// ---- RTF ------------------------------------------------------------------------------------

TEST(rtf, ConvertedOrLogged) {
  const std::string dir = testenv::freshDir("rtf");
  logCapture log;
  const stored s = readText(
      fileIn(dir, "a.rtf", "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\pard Caf\\'e9 au lait\\par second line}"),
      textRequest());
  // Looks for the words rather than for the whole text, so the line breaks and spaces that the
  // converter puts around them are left open. The escape \'e9 has to arrive as the two UTF-8 bytes
  // of "é".
  EXPECT_NE(s.text.find("Caf\xC3\xA9 au lait"), std::string::npos) << s.text;
  EXPECT_NE(s.text.find("second line"), std::string::npos);
  EXPECT_TRUE(s.flagged);
  // Has to stand before the second read, which writes this very line to the same log.
  EXPECT_FALSE(log.has("no RTF content found"));
  // No "\pard": the converter finds no text, and there is no other to ask.
  const stored none = readText(fileIn(dir, "b.rtf", "{\\rtf1 nothing here}"), textRequest());
  EXPECT_EQ(none.status, stOk);
  EXPECT_FALSE(none.present);
  EXPECT_TRUE(log.has("no RTF content found..."));
  EXPECT_TRUE(log.has("b.rtf"));
}

// ---- DOCX -------------------------------------------------------------------------------------

// The archives' member reader as the readers see it, over unzip: the limits
// of the hook are those of the archives' own tests.
strBlock unzipMember(const strBlock& archive, const strBlock& member, uint64_t, uint64_t readLimit) {
  std::string out;
  // A failed run and an empty member both come back as an empty block, from which the reader makes
  // no text.
  if (testenv::run({"unzip", "-p", strToFileName(archive), strToFileName(member)}, &out) != 0 || out.empty())
    return strBlock{};
  if (out.size() > readLimit) out.resize(readLimit);
  return strFromUtf8(out);
}

// Registers unzipMember as the archives' member reader for the length of one test. The test
// framework runs TearDown even after a skip in SetUp, so the hooks are cleared in either case and
// don't reach the tests that follow.
class docx : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testenv::haveTool("unzip")) GTEST_SKIP() << "unzip absent";
    miArchivesHooks h{};
    h.memberText = unzipMember;
    setMiArchivesHooks(&h);
    dir = testenv::freshDir("docx");
  }
  void TearDown() override { setMiArchivesHooks(nullptr); }
  // Builds an archive of two members and returns its path. The document part is stored as given,
  // so the caller is in charge of its markup.
  std::string write(const std::string& name, const std::string& documentXml) {
    const std::string path = dir + "/" + name;
    pf::zipArchive* z = nullptr;
    EXPECT_EQ(pf::zipCreate(path.c_str(), 0644, &z), 0u);
    const std::string types = "<?xml version=\"1.0\"?><Types/>";
    pf::zipAddMemory(z, types.data(), types.size(), "[Content_Types].xml");
    pf::zipAddMemory(z, documentXml.data(), documentXml.size(), "word/document.xml");
    EXPECT_EQ(pf::zipClose(z), 0u);
    return path;
  }
  std::string dir;
};

// The texts go in unescaped, so a caller can pass entities and even elements. Each text gives one
// paragraph end, and the closing "w:sectPr" must add nothing to the result.
std::string paragraphs(const std::vector<std::string>& texts) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>";
  for (const std::string& t : texts) x += "<w:p w:rsidR=\"1\"><w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r></w:p>";
  return x + "<w:sectPr/></w:body></w:document>";
}

TEST_F(docx, ParagraphsAndEntities) {
  logCapture log;
  const std::string path =
      write("a.docx", paragraphs({"Tom &amp; Jerry", "caf&#233; &#x20AC;5", "&lt;w:p&gt; is text",
                                  "<wp:align>center</wp:align>last"}));
  const stored s = readText(path, textRequest());
  EXPECT_EQ(s.status, stOk);
  // The third paragraph shows the order of the steps: the markup has to go before the entities are
  // decoded, or the "<w:p>" made from "&lt;w:p&gt;" would be stripped as a tag. Of "wp:align" the
  // content goes too, not just the tags. The last paragraph gets its CR LF like the others.
  EXPECT_EQ(s.text, "Tom & Jerry\r\ncaf\xC3\xA9 \xE2\x82\xAC" "5\r\n<w:p> is text\r\nlast\r\n");
  EXPECT_TRUE(s.flagged);
  EXPECT_TRUE(log.has("DOCX content loaded..."));
}

TEST_F(docx, CutToTheLimit) {
  std::vector<std::string> many(2000, "paragraph");
  const std::string path = write("long.docx", paragraphs(many));
  // One paragraph gives 11 characters, nine letters and CR LF. A limit of 10 therefore cuts
  // between CR and LF and expects "paragraph\r", while 200000 lies above the 22,000 characters of
  // the whole text.
  for (uint32_t limit : {1u, 10u, 200000u}) {
    SCOPED_TRACE(limit);
    const stored s = readText(path, textRequest(limit));
    const std::string whole = [&] {
      std::string w;
      for (size_t i = 0; i < many.size(); ++i) w += "paragraph\r\n";
      return w;
    }();
    EXPECT_EQ(s.text, whole.substr(0, limit));
  }
}

TEST_F(docx, NoDocumentNoText) {
  logCapture log;
  const std::string path = dir + "/none.docx";
  pf::zipArchive* z = nullptr;
  ASSERT_EQ(pf::zipCreate(path.c_str(), 0644, &z), 0u);
  // A readable archive that lacks "word/document.xml"; the next file is no archive at all. Both
  // must end without an entry.
  pf::zipAddMemory(z, "x", 1, "word/other.xml");
  ASSERT_EQ(pf::zipClose(z), 0u);
  EXPECT_FALSE(readText(path, textRequest()).present);
  EXPECT_FALSE(readText(fileIn(dir, "plain.docx", "not a zip"), textRequest()).present);
  EXPECT_TRUE(log.has("no DOCX content found..."));
  // Without the archives registered, no DOCX gives a text.
  setMiArchivesHooks(nullptr);
  // The document is a good one, so the missing text can come from nothing but the cleared hooks.
  EXPECT_FALSE(readText(write("b.docx", paragraphs({"x"})), textRequest()).present);
}

TEST_F(docx, CorpusDocumentAsUnzipGivesIt) {
  const std::string corpus = testenv::corpusDir();
  const std::string path = corpus + "/exiftool-images/OOXML.docx";
  if (corpus.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
  std::string xml;
  ASSERT_EQ(testenv::run({"unzip", "-p", path, "word/document.xml"}, &xml), 0);
  // Paragraph ends as line breaks, no markup, no entities in it.
  std::string expected;
  for (size_t i = 0; i < xml.size();) {
    // Must be tested before the general "<" branch, which would swallow the paragraph end as a
    // plain tag and lose the line break.
    if (xml.compare(i, 6, "</w:p>") == 0) {
      expected += "\r\n";
      i += 6;
    } else if (xml[i] == '<') {
      const size_t e = xml.find('>', i);
      i = e == std::string::npos ? xml.size() : e + 1;
    } else {
      expected += xml[i++];
    }
  }
  // The loop above decodes no entities, so the comparison holds only for a document without "&".
  // The assertion stops the test here if the corpus file ever has one.
  ASSERT_EQ(expected.find('&'), std::string::npos);
  const stored s = readText(path, textRequest());
  EXPECT_EQ(s.text, expected);
  EXPECT_NE(s.text.find("HI Phil,\r\nExiftool is astounding.\r\nSincerely,"), std::string::npos);
}

// ---- Word 6 to 2003 ------------------------------------------------------------------------

// A compound file as far as the Word reader looks at it: the header sector,
// the file information block of the Word stream at 512 and the text at
// fcMin + 512.
struct wordSpec {
  // Well above the lowest accepted value of 101, so a row that leaves it alone gets past the
  // version check.
  uint16_t nFib = 193;
  uint32_t fcMin = 1024;
  uint32_t fcMac = 0;         // 0: fcMin + the text's length + 1
  std::string text = "Hello";  // the bytes at fcMin + 512
  uint32_t textAt = 0;        // 0: at fcMin + 512
  size_t size = 0;            // 0: just behind the text
};
// Lays out the file from the offsets in the spec without checking them, so a row can describe a
// range that contradicts the file.
std::string wordFile(const wordSpec& w) {
  const uint32_t at = w.textAt ? w.textAt : w.fcMin + 512;
  // The 600 bytes are a lower bound that keeps the fields written below inside the string; the
  // last of them ends at 544. The default spec gives 1024 + 512 + 5 = 1541 bytes.
  std::string f(std::max<size_t>(at + w.text.size(), 600), '\0');
  const char sig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  std::memcpy(f.data(), sig, 8);
  // Low byte first: A5EC puts EC at 512 and A5 at 513. put32 writes the low half and then the high
  // half in the same way.
  auto put16 = [&](size_t o, uint16_t v) { f[o] = char(v & 0xFF), f[o + 1] = char(v >> 8); };
  auto put32 = [&](size_t o, uint32_t v) { put16(o, uint16_t(v)), put16(o + 2, uint16_t(v >> 16)); };
  put16(512, 0xA5EC);
  put16(514, w.nFib);
  put32(512 + 24, w.fcMin);
  // One more than the text's end, because the reader takes fcMac - fcMin - 1 bytes. For "Hello"
  // that is 1030 - 1024 - 1 = 5.
  put32(512 + 28, w.fcMac ? w.fcMac : w.fcMin + uint32_t(w.text.size()) + 1);
  // Replaces as many bytes as it puts in, so nothing behind the text moves.
  f.replace(at, w.text.size(), w.text);
  if (w.size) f.resize(w.size, '\0');
  return f;
}

// Gives UTF-16LE for ASCII input only; the row with the euro sign adds that character as the bytes
// AC 20 by hand.
std::string utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) s += c, s += '\0';
  return s;
}

TEST(wordFiles, TextOfTheRange) {
  struct row {
    const char* what;
    wordSpec w;
    uint32_t limit;
    std::string text;
  };
  // In "empty sector" the first read, eight bytes at 1536, finds zeros; the next, at 2048, finds
  // the text. In the last row the text lies at 6000, beyond the 4,096 where the moving on stops.
  // For equal fcMin and fcMac the length would be -1, a huge number when unsigned. FFFFFF00 + 512
  // wraps to 256 in 32 bits, which would lie inside the file, so that row needs a wider sum.
  const row rows[] = {
      {"8-bit", {.text = "Caf\xE9 \x93quoted\x94\r"}, 200000, "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D\r"},
      {"controls", {.text = "a\x07" "b\tc\x01\x13" "d\r\n"}, 200000, "ab\tcd\r\n"},
      {"16-bit", {.text = utf16("Unicode text\r")}, 200000, "Unicode text\r"},
      {"16-bit beyond Latin-1", {.text = utf16("abcdefghij") + "\xAC\x20" + utf16("klmnopqrst")}, 200000,
       "abcdefghij\xE2\x82\xACklmnopqrst"},
      {"limit 1", {.text = "Hello"}, 1, "H"},
      {"limit 10", {.text = "0123456789abcdef"}, 10, "0123456789"},
      // The text starts in an empty sector: 512 bytes further on.
      {"empty sector", {.fcMin = 1024, .fcMac = 1024 + 9, .text = "Moved on", .textAt = 1024 + 512 + 512}, 200000,
       "Moved on"},
      {"old nFib", {.nFib = 100}, 200000, ""},
      {"fcMac not above fcMin", {.fcMin = 1024, .fcMac = 1024}, 200000, ""},
      {"range past the end", {.fcMin = 1024, .fcMac = 900000}, 200000, ""},
      {"fcMin past the end", {.fcMin = 0xFFFFFF00u, .fcMac = 0xFFFFFFF0u, .textAt = 1536}, 200000, ""},
      {"only zeros up to 4,096", {.fcMin = 1024, .fcMac = 1024 + 10, .text = "late text", .textAt = 6000}, 200000, ""},
  };
  const std::string dir = testenv::freshDir("doc");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const stored s = readText(fileIn(dir, "a.doc", wordFile(r.w)), textRequest(r.limit));
    EXPECT_EQ(s.status, stOk);
    EXPECT_EQ(s.text, r.text);
    EXPECT_EQ(s.present, !r.text.empty());
  }
  // Files too short for the block, and a missing one.
  for (size_t n : {0, 100, 520}) EXPECT_FALSE(readText(fileIn(dir, "s.doc", wordFile({}).substr(0, n)), textRequest()).present);
  EXPECT_FALSE(readText(dir + "/missing.doc", textRequest()).present);
}

// ---- PDF ------------------------------------------------------------------------------------

TEST(pdfText, AsPdftotextGivesIt) {
  if (!testenv::haveTool("pdftotext")) GTEST_SKIP() << "pdftotext absent";
  // Drops what an earlier test may have left of the tools before the record is pointed at the
  // pdftotext found on this machine.
  xpdfRelease();
  optionsRecord* rec = optRecord();
  rec->xpdfFound = true;
  // The record owns its path, so the old one is freed before the next line overwrites the pointer.
  memFreeDA(&rec->prfScnXpdfPath);
  std::string bin;
  testenv::run({"sh", "-c", "dirname \"$(command -v pdftotext)\""}, &bin);
  while (!bin.empty() && bin.back() == '\n') bin.pop_back();
  rec->prfScnXpdfPath = strFromFileName(bin);
  {
    // A block of its own for the call, freed when this scope ends; the record keeps the separate
    // one made above.
    block folder(bin);
    xpdfFindTools(folder.s, true, true);
  }
  const std::string dir = testenv::freshDir("pdf");
  pdftest::pdfSpec spec;
  spec.pages = 2;
  spec.text = "Content of the page";
  const std::string path = fileIn(dir, "a.pdf", pdftest::build(spec));
  std::string reference;
  testenv::run({"pdftotext", "-enc", "UTF-8", path, "-"}, &reference);
  std::string expected;
  // Leaves out control characters other than CR and LF, among them the form feeds that pdftotext
  // writes between pages. The cast matters where char is signed: bytes of 128 and above would be
  // negative and drop out of the expected text.
  for (char c : reference)
    if (uint8_t(c) >= 32 || c == '\r' || c == '\n') expected += c;
  ASSERT_FALSE(expected.empty());

  logCapture log;
  miReadOptions o = textRequest();
  o.scnTxtPreviews = 0;  // the PDF's own switch is enough
  o.scnXpdfReadContent = 1;
  const stored s = readText(path, o);
  EXPECT_EQ(s.text, expected);
  EXPECT_TRUE(s.flagged);
  EXPECT_TRUE(log.has("PDF content loaded..."));
  // Without the switch no text; a PDF without text logs so.
  o.scnXpdfReadContent = 0;
  EXPECT_FALSE(readText(path, o).present);
  o.scnXpdfReadContent = 1;
  // Keeps the two pages and takes away their words, so the file is still a valid PDF and the tool
  // runs but finds no text.
  spec.text = "";
  EXPECT_FALSE(readText(fileIn(dir, "empty.pdf", pdftest::build(spec)), o).present);
  EXPECT_TRUE(log.has("no PDF content found..."));
  // The tools and the options record are shared by the whole test program; both are released so
  // that later tests don't run with this folder.
  xpdfRelease();
  optReleaseRecord();
}

// ---- the corpus -------------------------------------------------------------------------------

TEST(corpus, TextsAsTheToolsGiveThem) {
  const std::string dir = testenv::corpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  const std::string images = dir + "/exiftool-images/";
  const uint32_t limit = 2000;
  for (const char* name : {"Text1.txt", "Text3.txt", "Geotag.log", "Geotag2.log", "Geotag_DJI_2020-12-02_[07-50-31].csv"}) {
    SCOPED_TRACE(name);
    // Passes over a single absent file, so a partial corpus still tests the rest.
    if (!std::filesystem::exists(images + name)) continue;
    // The text as head -c gives it (a UTF-8 mark is kept as the file layer keeps it).
    const std::string head = testenv::readFile(images + name).substr(0, limit);
    // Equal bytes need a file whose start is UTF-8 and a cut at 2,000 that falls between two
    // characters; a cut inside one would give U+FFFD.
    EXPECT_EQ(readText(images + name, textRequest(limit)).text, head);
  }
  if (std::filesystem::exists(images + "Text5.txt")) {
    // UTF-16 with the big-endian mark, as iconv gives it.
    std::string utf8;
    // With the plain name "UTF-16", iconv takes the byte order from the mark. Its output is
    // compared uncut, so the text has to fit into the limit.
    ASSERT_EQ(testenv::run({"iconv", "-f", "UTF-16", "-t", "UTF-8", images + "Text5.txt"}, &utf8), 0);
    EXPECT_EQ(readText(images + "Text5.txt", textRequest(limit)).text, utf8);
  }
  if (std::filesystem::exists(images + "RTF.rtf")) {
    const stored s = readText(images + "RTF.rtf", textRequest(limit));
    EXPECT_TRUE(s.present);
    // A leftover "\rtf" would mean that the raw source was stored in place of the converted words.
    EXPECT_EQ(s.text.find("\\rtf"), std::string::npos) << s.text;
  }
}

}  // namespace
