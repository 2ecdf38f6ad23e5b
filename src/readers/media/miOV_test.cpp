// The reader of the other video kinds over stand-ins of the movie tools:
// the kind table, the type-only record, the codec and kind exiftool gives.
#include "readers/media/miOV.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "readers/media/miMOV.h"
#include "readers/media/toolsHooks.h"
#include "readers/media/videoFixtures_test.h"
#include "strBlocks.h"
#include "system/fileTypeEngine.h"

using namespace videotest;

namespace {

TEST(miOV, KindTable) {
  struct row {
    const char* name;
    uint16_t type;
    bool shell, exiftool;
  } rows[] = {
      {"a.wmv", 2005, true, true},   {"a.mkv", 2006, true, true},   {"a.vob", 2004, false, false},
      {"a.dv", 2007, false, false},  {"a.divx", 2002, false, false}, {"a.3gp", 2009, false, false},
      {"a.mxf", 2011, false, true},  {"a.webm", 2012, false, false}, {"a.r3d", 2010, true, true},
      {"a.insv", 2001, true, true},  {"a.braw", 2013, true, true},  {"a.crm", 2014, true, true},
      {"a.gifv", 2001, false, true}, {"a.nev", 2015, false, true},  {"a.ts", 2004, true, true},
      {"a.mts", 2004, true, true},   {"a.m2ts", 2004, true, true},  {"a.txt", 0, false, false},
  };
  miReadOptions o{};
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    strBlock p = strFromFileName(c.name);
    bool shell = true, exiftool = true, ffmpeg = false;
    EXPECT_EQ(miOVKind(0, p, o, &shell, &exiftool, &ffmpeg), c.type);
    EXPECT_EQ(shell, c.shell);
    EXPECT_EQ(exiftool, c.exiftool);
    EXPECT_TRUE(ffmpeg);
    memFreeDA(&p);
  }
  // The ignore options take their kinds out.
  o.scnIgnoreTS = o.scnIgnoreMTS = o.scnIgnoreVOB = 1;
  for (const char* name : {"a.ts", "a.mts", "a.m2ts", "a.vob"}) {
    strBlock p = strFromFileName(name);
    EXPECT_EQ(miOVKind(0, p, o, nullptr, nullptr), 0) << name;
    memFreeDA(&p);
  }
}

// What the stand-in tools report.
movieInfoRecord g_facts{};
movieInfoRecord standInInfo(const strBlock&, movieCameraRecord*, TLVBuffer* values) {
  const uint32_t rate = 1234;
  memSetTLV(values, 8, 4, &rate);
  return g_facts;
}
const char* g_xml = "";
std::string g_calls;  // the tools' calls in order
statusCode standInMetadata(const strBlock&, bool, bool, FDA*, uint8_t*, uint8_t*, uint8_t*, strBlock* xml,
                           TLVBuffer*) {
  g_calls += "metadata ";
  memFreeDA(xml);
  *xml = strFromUtf8(g_xml);
  return stOk;
}
uint16_t standInKind(const strBlock& xml, uint32_t) { return strLength(xml) && std::strstr(g_xml, "WebM") ? 2012 : 0; }

struct ovRead {
  readerResult r;
  uint8_t result = 0;
  explicit ovRead(const std::string& name) {
    r.req.scnMovieInfos = 1;
    r.req.scnFFmpegReadThumbnail = 1;
    strBlock p = strFromFileName(testenv::writeFile(testenv::freshDir("ov") + "/" + name, "not read"));
    result = miOV(p, 0, &r.store, &r.preview, &r.req);
    memFreeDA(&p);
  }
};

TEST(miOV, RecordsOverTheTools) {
  miMovieTools t{};
  t.movieInfo = standInInfo;
  t.videoKind = standInKind;
  setMiMovieTools(&t);
  miToolsHooks x{};
  x.exiftoolReadMetadata = standInMetadata;
  setMiToolsHooks(&x);

  // Neither size nor running time: the type alone, the values still stored.
  g_facts = {};
  ovRead bare("bare.mkv");
  EXPECT_EQ(bare.result, 1);
  EXPECT_EQ(bare.r.record().type(), 2006);
  EXPECT_EQ(bare.r.record().width(), 0);
  EXPECT_EQ(bare.r.tagged(8).size(), 4u);
  EXPECT_EQ(bare.r.req.mediaType, 2006);

  // A running time without a size: the full record.
  g_facts = {};
  g_facts.duration = 70000.4;
  g_facts.frameRate = 23.976f;
  ovRead timed("timed.wmv");
  EXPECT_EQ(timed.r.record().word2(), 0xFFFF);
  EXPECT_EQ(timed.r.tagged(3).size(), 4u);
  EXPECT_EQ(timed.r.tagged(1).size(), 4u);
  EXPECT_EQ(timed.r.req.duration, 70000u);

  // exiftool's compressor id and kind.
  g_facts = {};
  g_facts.width = 720;
  g_facts.height = 576;
  g_facts.duration = 3;
  g_xml = "<rdf:RDF><Track1:CompressorID>avc1</Track1:CompressorID><File:FileType>WebM</File:FileType></rdf:RDF>";
  ovRead kind("kind.mkv");
  EXPECT_EQ(kind.r.record().type(), 2012);
  EXPECT_EQ(codecText(kind.r.record().word12()), "avc1");
  EXPECT_EQ(kind.r.req.mediaType, 2012);

  // ffmpeg counted no frames: the Matroska track's rate that exiftool gives
  // (the second track when the first has none); ffmpeg's own rate wins.
  g_xml = "<rdf:RDF><Track1:AudioSampleRate>48000</Track1:AudioSampleRate>"
          "<Track2:VideoFrameRate>25</Track2:VideoFrameRate></rdf:RDF>";
  ovRead rated("rated.mkv");
  EXPECT_EQ(rated.r.record().word8(), 25u);
  g_facts.frameRate = 30;
  ovRead counted("counted.mkv");
  EXPECT_EQ(counted.r.record().word8(), 30u);
  g_facts.frameRate = 0;

  // A Canon RAW movie without a codec.
  g_xml = "";
  ovRead crm("clip.crm");
  EXPECT_EQ(codecText(crm.r.record().word12()), "CRAW");

  // Not a kind of this reader: nothing.
  ovRead other("notes.txt");
  EXPECT_EQ(other.result, 0);
  EXPECT_FALSE(other.r.has(fdaMediaInfo));

  setMiToolsHooks(nullptr);
  setMiMovieTools(nullptr);
}

TEST(miOV, ExiftoolsTextAskedForAheadOfTheFrameWhereItIsRead) {
  miMovieTools t{};
  t.movieInfo = [](const strBlock& p, movieCameraRecord* c, TLVBuffer* v) {
    g_calls += "info ";
    return standInInfo(p, c, v);
  };
  setMiMovieTools(&t);
  miToolsHooks x{};
  x.exiftoolReadMetadata = standInMetadata;
  x.exiftoolReadXmlAhead = [](const strBlock&) { g_calls += "ahead "; };
  setMiToolsHooks(&x);
  g_facts = {};
  g_xml = "";
  struct c {
    const char* name;
    uint8_t miReadOptions::*off;  // cleared, or set where it disarms
    const char* calls;
  } cases[] = {
      {"a.mxf", nullptr, "ahead info metadata "},
      {"a.wmv", nullptr, "ahead info metadata "},
      {"a.webm", nullptr, "info "},  // no exiftool kind
      {"a.mxf", &miReadOptions::prfDisarmXFT, "info "},
      {"a.mxf", &miReadOptions::gotExif, "ahead info metadata "},  // the IPTC record is still read
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.name);
    g_calls.clear();
    readerResult r;
    r.req.scnMovieInfos = 1;
    r.req.scnFFmpegReadThumbnail = 1;
    if (k.off) r.req.*k.off = 1;
    strBlock p = strFromFileName(testenv::writeFile(testenv::freshDir("ov") + "/" + k.name, "not read"));
    miOV(p, 0, &r.store, &r.preview, &r.req);
    memFreeDA(&p);
    EXPECT_EQ(g_calls, k.calls);
  }
  // Both records there: exiftool is not asked at all.
  g_calls.clear();
  readerResult r;
  r.req.scnMovieInfos = r.req.scnFFmpegReadThumbnail = r.req.gotExif = r.req.gotIptc = 1;
  strBlock p = strFromFileName(testenv::writeFile(testenv::freshDir("ov") + "/b.mxf", "not read"));
  miOV(p, 0, &r.store, &r.preview, &r.req);
  memFreeDA(&p);
  EXPECT_EQ(g_calls, "info ");
  setMiToolsHooks(nullptr);
  setMiMovieTools(nullptr);
}

}  // namespace
