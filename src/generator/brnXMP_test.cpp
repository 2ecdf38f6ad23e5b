// The reading frame: sidecar names, lookup and ownership, the direct scan
// over files in a temporary folder (windows, hostile bytes), the sources in
// their order and the results of the entry points.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "generator/fnkOptions.h"
#include "generator/xmpFixtures_test.h"
#include "logCapture.h"
#include "system/fileTypeEngine.h"

using namespace xmptest;

namespace {

int32_t openFile(const std::string& file, reading* rd, uint8_t open = 1, uint8_t preferential = 0) {
  path p(file);
  uint32_t type = 0;
  ftTypeCodeOfPath(p.s, &type);
  return brnXMPOpenFile(p.s, file, &rd->iptc, &rd->exif, &rd->preview, &rd->result, &rd->tags, &rd->texts, 64, type,
                        preferential, open);
}

std::string titled(const std::string& title, const std::string& more = "") {
  return packet(alt("dc:title", title) + more);
}

TEST(brnXMP, SidecarNames) {
  struct row {
    const char* file;
    std::vector<std::string> names;
  } rows[] = {
      {"/p/a.jpg", {"/p/a.jpg.xmp", "/p/a.jpg.XMP", "/p/a.xmp", "/p/a.XMP"}},
      {"/p/a.tar.gz", {"/p/a.tar.gz.xmp", "/p/a.tar.gz.XMP", "/p/a.tar.xmp", "/p/a.tar.XMP"}},
      {"/p.d/README", {"/p.d/README.xmp", "/p.d/README.XMP"}},
      {"/p/.hidden", {"/p/.hidden.xmp", "/p/.hidden.XMP"}},
      {"a.b", {"a.b.xmp", "a.b.XMP", "a.xmp", "a.XMP"}},
  };
  for (const row& r : rows) EXPECT_EQ(brnXMPSidecarNames(r.file), r.names) << r.file;
}

TEST(brnXMP, SidecarLookupOrder) {
  std::string dir = testenv::freshDir("side");
  std::string raw = testenv::writeFile(dir + "/a.CR2", "raw bytes");
  testenv::writeFile(dir + "/a.xmp", titled("second"));
  EXPECT_EQ(brnXMPFindSidecar(raw, true), dir + "/a.xmp");
  testenv::writeFile(dir + "/a.CR2.XMP", titled("upper"));
  EXPECT_EQ(brnXMPFindSidecar(raw, true), dir + "/a.CR2.XMP");
  testenv::writeFile(dir + "/a.CR2.xmp", "");
  EXPECT_EQ(brnXMPFindSidecar(raw, false), dir + "/a.CR2.xmp");  // an empty one counts for the writers
  EXPECT_EQ(brnXMPFindSidecar(raw, true), dir + "/a.CR2.XMP");
  testenv::writeFile(dir + "/a.CR2.xmp", titled("first"));

  reading rd;
  EXPECT_EQ(openFile(raw, &rd), xmpReadFound);
  EXPECT_EQ(rd.text(iptcObjectName), "first");
  ::unlink((dir + "/a.CR2.xmp").c_str());
  ::unlink((dir + "/a.CR2.XMP").c_str());
  reading second;
  openFile(raw, &second);
  EXPECT_EQ(second.text(iptcObjectName), "second");

  // A folder of the name is passed over; a link counts even where it leads
  // nowhere (its read then finds nothing).
  ASSERT_EQ(::mkdir((dir + "/a.CR2.xmp").c_str(), 0755), 0);
  EXPECT_EQ(brnXMPFindSidecar(raw, true), dir + "/a.xmp");
  ASSERT_EQ(::symlink((dir + "/gone").c_str(), (dir + "/a.CR2.XMP").c_str()), 0);
  EXPECT_EQ(brnXMPFindSidecar(raw, true), dir + "/a.CR2.XMP");
}

TEST(brnXMP, SidecarOwnership) {
  struct row {
    const char* file;
    std::string properties;
    bool belongs;
  } rows[] = {
      {"/p/x.CR2", "", true},
      {"/p/x.CR2", simple("crs:RawFileName", "X.cr2"), true},
      {"/p/x.CR2", simple("crs:RawFileName", "y.CR2"), false},
      {"/p/x.CR2", simple("crs:RawFileName", ""), true},
      {"/p/x.CR2", simple("photoshop:SidecarForExtension", "cr2"), true},
      {"/p/x.CR2", simple("photoshop:SidecarForExtension", ".CR2"), true},
      {"/p/x.CR2", simple("photoshop:SidecarForExtension", "NEF"), false},
      {"/p/README", simple("photoshop:SidecarForExtension", "NEF"), false},
      {"/p/x.CR2", simple("xmpMM:PreservedFileName", "x.cr2"), true},
      {"/p/x.CR2", simple("xmpMM:PreservedFileName", "IMG_1.CR2"), false},
      {"/p/x.CR2", simple("crs:RawFileName", "x.CR2") + simple("xmpMM:PreservedFileName", "z.CR2"), false},
  };
  for (const row& r : rows) {
    path p(r.file);
    EXPECT_EQ(brnXMPSidecarBelongs(p.s, parsed(packet(r.properties))), r.belongs) << r.file << " " << r.properties;
  }
}

// A JPEG whose own XMP names a title, beside a sidecar.
std::string jpegWithTitle(const std::string& dir, const std::string& title) {
  std::string jpg = dir + "/IMG_1.jpg";
  testenv::writeFile(jpg, jpegWithXmp(jpegBytes(), titled(title)));
  return jpg;
}

TEST(brnXMP, SourcesInTheirOrder) {
  std::string dir = testenv::freshDir("src");
  std::string jpg = jpegWithTitle(dir, "in the file");

  {  // A sidecar of another file is discarded; the file is opened with the open flag only.
    testenv::writeFile(dir + "/IMG_1.xmp", titled("raw's", simple("crs:RawFileName", "IMG_1.CR2")));
    for (uint8_t open : {1, 0}) {
      logCapture log;
      reading rd;
      openFile(jpg, &rd, open);
      EXPECT_TRUE(log.has("brnXMP: found sidecar, but doesn't belong! discarding!"));
      EXPECT_EQ(log.has("read XMP via xmpOpenFile"), open == 1);
      EXPECT_EQ(rd.text(iptcObjectName), "in the file");  // by the file's handler, or the second chance
    }
  }
  {  // A sidecar that belongs keeps the handler away; without IPTC data the bytes are still scanned.
    testenv::writeFile(dir + "/IMG_1.xmp", packet(simple("exif:GPSLatitude", "1,30N")));
    logCapture log;
    reading rd;
    EXPECT_EQ(openFile(jpg, &rd), xmpReadFound);
    EXPECT_FALSE(log.has("read XMP via xmpOpenFile"));
    EXPECT_TRUE(log.has("trying XMP direct read"));
    EXPECT_EQ(rd.text(iptcObjectName), "in the file");
    EXPECT_EQ(rd.exif.latitude.dms[0], 1);  // from the sidecar, kept by the second mapping
  }
  {  // IPTC data from the sidecar: no scan.
    testenv::writeFile(dir + "/IMG_1.xmp", titled("sidecar"));
    logCapture log;
    reading rd;
    openFile(jpg, &rd);
    EXPECT_FALSE(log.has("trying XMP direct read"));
    EXPECT_EQ(rd.text(iptcObjectName), "sidecar");
  }
  {  // A PDF whose handler gave a packet without IPTC data is scanned once more and mapped again.
    std::string pdf = testenv::writeFile(dir + "/doc.pdf", "%PDF-1.4\n" + packet(simple("xmpTPg:NPages", "7") + simple("xmp:CreatorTool", "T")) + "\n%%EOF\n");
    logCapture log;
    reading rd;
    EXPECT_EQ(openFile(pdf, &rd), xmpReadNothing);
    EXPECT_TRUE(log.has("read XMP via xmpOpenFile"));
    EXPECT_TRUE(log.has("found XMP data, parsed directly; "));
    EXPECT_EQ(rd.result.pages, 7);
  }
  {  // Beside a RAW of the same name, IMG_1.xmp is the RAW's: the JPEG reads its own XMP,
     // while IMG_1.jpg.xmp is its own still.
    testenv::writeFile(dir + "/IMG_1.CR2", "raw bytes");
    logCapture log;
    reading rd;
    openFile(jpg, &rd);
    EXPECT_TRUE(log.has("brnXMP: the shared sidecar belongs to the other file of the name, not read"));
    EXPECT_EQ(rd.text(iptcObjectName), "in the file");
    testenv::writeFile(dir + "/IMG_1.jpg.xmp", titled("its own"));
    reading own;
    openFile(jpg, &own);
    EXPECT_EQ(own.text(iptcObjectName), "its own");
    reading raw;
    openFile(dir + "/IMG_1.CR2", &raw);
    EXPECT_EQ(raw.text(iptcObjectName), "sidecar");
    ::unlink((dir + "/IMG_1.CR2").c_str());
    ::unlink((dir + "/IMG_1.jpg.xmp").c_str());
  }
  {  // A malformed sidecar is a toolkit error of the frame.
    testenv::writeFile(dir + "/IMG_1.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
    logCapture log;
    reading rd;
    EXPECT_EQ(openFile(jpg, &rd), xmpReadOff);
    EXPECT_TRUE(log.has("brnXMP: Caught XMP_Error 201"));
  }
}

TEST(brnXMP, ResultsOfTheFrame) {
  std::string dir = testenv::freshDir("res");
  // A file the handler opens (by packet scanning) without any packet.
  std::string text = testenv::writeFile(dir + "/notes.txt", "just text, no metadata\n");
  reading rd;
  EXPECT_EQ(openFile(text, &rd), xmpReadNoPacket);
  // Nothing that counts: a packet with page facts only.
  std::string jpg = testenv::writeFile(dir + "/p.jpg", jpegWithXmp(jpegBytes(), packet(simple("xmpTPg:NPages", "3"))));
  reading pages;
  EXPECT_EQ(openFile(jpg, &pages), xmpReadNothing);
  EXPECT_EQ(pages.result.pages, 3);
  // A missing file: the handler declines, the scan finds nothing.
  reading missing;
  EXPECT_EQ(openFile(dir + "/missing.jpg", &missing), xmpReadNothing);
  // Without the toolkit.
  brnXMPSetToolkitReady(false);
  reading off;
  EXPECT_EQ(openFile(jpg, &off), xmpReadOff);
  brnXMPSetToolkitReady(true);

  {
    logCapture log;
    reading rd2;
    path p(dir + "/q.jpg");
    testenv::writeFile(dir + "/q.jpg", jpegWithXmp(jpegBytes(), titled("T")));
    EXPECT_EQ(brnXMPReadFile(p.s, &rd2.iptc, &rd2.exif, nullptr, &rd2.result, nullptr, nullptr, 0, 1, 1), xmpReadFound);
    EXPECT_TRUE(log.has("XMP: found, read and (preferentially) stored XMP data in the file."));
    strBlock empty{};
    EXPECT_EQ(brnXMPReadFile(empty, &rd2.iptc, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 1), -2);
    fnkOptSetBool(1, prfDisarmXMP);
    EXPECT_EQ(brnXMPReadFile(p.s, &rd2.iptc, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 1), xmpReadOff);
    fnkOptSetBool(0, prfDisarmXMP);
  }
}

TEST(brnXMP, PacketInMemory) {
  logCapture log;
  reading rd;
  std::string p = titled("mem", simple("xmp:Rating", "4"));
  EXPECT_EQ(xmpProcessXMPDataFromPointer(p.data(), p.size(), &rd.exif, &rd.iptc, nullptr, &rd.result, &rd.tags,
                                         &rd.texts),
            0);
  EXPECT_EQ(rd.text(iptcObjectName), "mem");
  EXPECT_EQ(rd.iptc.rating, 4);
  EXPECT_TRUE(rd.result.iptcData);
  EXPECT_TRUE(log.has("XMP: found and processed XMP data in the file (noOverWrite)"));
  std::string bad = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF";
  EXPECT_EQ(xmpProcessXMPDataFromPointer(bad.data(), bad.size(), nullptr, &rd.iptc, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(log.has("brnXMP: Caught XMP_Error in xmpProcessXMPDataFromPointer 201"));
}

// ---- the direct scan --------------------------------------------------------------------

// A packet of about n bytes: a title and padding blanks, as writers leave
// room behind the packet.
std::string paddedPacket(const std::string& title, size_t n) {
  std::string p = titled(title);
  size_t at = p.find("</x:xmpmeta>");
  if (n > p.size()) p.insert(at, std::string(n - p.size(), ' '));
  return p;
}

std::string filler(size_t n) { return std::string(n, 'f'); }

// An ASCII packet in UTF-16 of the byte order.
std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out;
  for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

struct scanCase {
  const char* name;
  std::string bytes;
  int32_t answer;
  const char* title;
  bool tail;  // the last window was searched
};

TEST(brnXMP, DirectScanWindows) {
  const size_t W = brnXMPWindow;
  std::string small = titled("small");
  std::string noMarker =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description rdf:about="" xmlns:foo="urn:f"><foo:bar>private</foo:bar></rdf:Description></rdf:RDF>)"
      R"(</x:xmpmeta>)";
  std::vector<scanCase> cases = {
      {"packet at 100,000 of 1 MB, longer than the rest of the window",
       filler(100000) + paddedPacket("moved", 200000) + filler(700000), 1, "moved", false},
      {"file of exactly one window", small + filler(W - small.size()), 1, "small", false},
      {"one window without a packet", filler(W), 0, "", false},
      {"first packet without its markers, then the tail", noMarker + filler(600000) + titled("tail"), 1, "tail", true},
      {"moved window reaches the end of the file", filler(200000) + small + filler(100000), 1, "small", false},
      {"no end marker", filler(1000) + small.substr(0, small.size() - 20), 0, "", false},
      {"marker in the last bytes", filler(W * 2 - 5) + "<x:xm", 0, "", true},
      {"whole marker as the last bytes", filler(W * 2) + "<x:xmpmeta ", 0, "", true},
      {"moved window loses the packet's end", filler(200000) + small.substr(0, 500), 0, "", false},
      {"empty file", "", 0, "", false},
      // Packets in UTF-16 (an APP1 segment's packet of either byte order).
      {"UTF-16 big endian", filler(1000) + utf16(titled("be"), true) + filler(1000), 1, "be", false},
      {"UTF-16 little endian", filler(1000) + utf16(titled("le"), false), 1, "le", false},
      {"UTF-16 packet in the moved window", filler(100000) + utf16(paddedPacket("moved16", 100000), true) +
       filler(700000), 1, "moved16", false},
      {"UTF-16 packet in the tail", filler(600000) + utf16(titled("tail16"), false), 1, "tail16", true},
      {"broken packet", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><dc:x>xmp:</x:xmpmeta>", -1, "", false},
  };
  std::string dir = testenv::freshDir("scan");
  for (const scanCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = testenv::writeFile(dir + "/f.jpg", c.bytes);
    logCapture log;
    pf::xmpMeta meta;
    EXPECT_EQ(brnXMPDirectRead(file, &meta), c.answer);
    std::string title;
    meta.getLocalized(xmpNsDC, "title", &title);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(log.has("in last 256k of image file"), c.tail);
    if (c.answer == -1) {
      EXPECT_TRUE(log.has("(fileOffset: 0)"));
    }
    if (c.answer == 1) {
      EXPECT_TRUE(log.has("found XMP data, parsed directly; "));
    }
  }
  pf::xmpMeta meta;
  EXPECT_EQ(brnXMPDirectRead(dir + "/missing.jpg", &meta), 0);
  ::mkdir((dir + "/folder.jpg").c_str(), 0755);
  EXPECT_EQ(brnXMPDirectRead(dir + "/folder.jpg", &meta), 0);
}

TEST(brnXMP, FindPacketStaysInItsWindow) {
  std::string p = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
  struct row {
    std::string window;
    size_t at, length;
  } rows[] = {
      {p, 0, p.size()},
      {"ab" + p + p, 2, p.size()},
      {"<x:xmpmeta></x:xmpmeta>", 0, 0},          // no blank behind the name
      {"<x:xmpmeta </x:xmpmeta", 0, 0},           // cut end marker
      {"</x:xmpmeta><x:xmpmeta ", 0, 0},          // end before start
      {"<x:xmpmeta </x:xmpmeta>", 0, 23},
  };
  for (const row& r : rows) {
    std::string_view found = brnXMPFindPacket(r.window);
    EXPECT_EQ(found.size(), r.length) << r.window.substr(0, 30);
    if (r.length) {
      EXPECT_EQ(size_t(found.data() - r.window.data()), r.at);
    }
  }
}

}  // namespace
