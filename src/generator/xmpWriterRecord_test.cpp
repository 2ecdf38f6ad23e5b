// The XMP-string command and the metadata record XML, written into JPEGs
// and read back by exiftool.
#include <gtest/gtest.h>

#include "generator/xmpFixtures_test.h"
#include "generator/xmpWriter.h"
#include "logCapture.h"

using namespace xmptest;

namespace {

// A JPEG holding a caption, a date, keywords with a path and a city.
std::string picture() {
  // Each value is a baseline that a case replaces or finds untouched. IPTC Core keywords are left
  // out, on which the case that empties the keywords relies.
  std::string file = makeFile(testenv::freshDir("record"), "a.jpg");
  if (file.empty() || !haveExiftool()) return {};
  bool ok = exiftool({"-q", "-overwrite_original", "-XMP-dc:Description=Old caption",
                      "-XMP-photoshop:DateCreated=2020:01:02 03:04", "-XMP-dc:Subject=K",
                      "-XMP-lr:HierarchicalSubject=K|L", "-XMP-photoshop:City=Old city", file});
  return ok ? file : std::string();
}

struct expect {
  const char* tag;
  const char* value;  // nullptr: the tag is absent
};

// One record XML applied to a picture. after lists just the tags that the case is about; others
// are not checked.
struct recordCase {
  const char* name;
  std::u16string_view xml;
  // 0 as soon as one element was applied, even if another was refused; xmpWNotStored when none
  // was.
  int16_t status;
  std::vector<expect> after;
};

TEST(xmpWriterRecord, RecordXml) {
  // An element without text is skipped, while "(null)" passes on an empty value, which removes the
  // date and empties the keyword arrays. With "someday" the date is refused and stays 2020:01:02
  // 03:04, but the source is stored, so the status is 0. The keywords A|B and C give the flat
  // subject A, B, C and the hierarchy A|B, C.
  std::vector<recordCase> cases = {
      {"entities decoded", u"<IPTC><xmpHeadline>A &amp; B</xmpHeadline></IPTC>", 0,
       {{"XMP-photoshop:Headline", "A & B"}, {"XMP-dc:Description", "Old caption"}}},
      {"(null) date removes it", u"<r><xmpDateCreated>(null)</xmpDateCreated></r>", 0,
       {{"XMP-photoshop:DateCreated", nullptr}}},
      {"(null) keywords empty them", u"<r><xmpKeywords>(null)</xmpKeywords></r>", 0,
       // The arrays stay, without items; IPTC Core's keywords were never there.
       {{"XMP-dc:Subject", ""}, {"XMP-lr:HierarchicalSubject", ""}, {"XMP-iptcCore:Keywords", nullptr}}},
      {"empty elements leave the caption", u"<r><xmpCaption/><xmpCity>Rome</xmpCity></r>", 0,
       {{"XMP-dc:Description", "Old caption"}, {"XMP-photoshop:City", "Rome"}}},
      {"start and end tag without text", u"<r><xmpCaption></xmpCaption><xmpCity>Rome</xmpCity></r>", 0,
       {{"XMP-dc:Description", "Old caption"}}},
      {"the first of two", u"<r><xmpCity>First</xmpCity><xmpCity>Second</xmpCity></r>", 0,
       {{"XMP-photoshop:City", "First"}}},
      {"names match with case", u"<r><xmpcity>Rome</xmpcity></r>", xmpWNotStored, {{"XMP-photoshop:City", "Old city"}}},
      {"attributes allowed", u"<r><xmpCountry lang=\"en\">France</xmpCountry></r>", 0,
       {{"XMP-photoshop:Country", "France"}}},
      {"a date that is no date is not applied",
       u"<r><xmpDateCreated>someday</xmpDateCreated><xmpSource>S</xmpSource></r>", 0,
       {{"XMP-photoshop:DateCreated", "2020:01:02 03:04"}, {"XMP-photoshop:Source", "S"}}},
      {"keywords and people replaced", u"<r><xmpKeywords>A|B\nC</xmpKeywords><xmpPeople>Anna\nBob</xmpPeople></r>", 0,
       {{"XMP-dc:Subject", "A\rB\rC"}, {"XMP-lr:HierarchicalSubject", "A|B\rC"}, {"XMP-iptcExt:PersonInImage", "Anna\rBob"}}},
      {"every element",
       u"<r><xmpCaption>c</xmpCaption><xmpObjectName>o</xmpObjectName><xmpCaptionWriter>w</xmpCaptionWriter>"
       u"<xmpHeadline>h</xmpHeadline><xmpInstructions>i</xmpInstructions><xmpByline>b</xmpByline>"
       u"<xmpBylineTitle>t</xmpBylineTitle><xmpCredit>cr</xmpCredit><xmpSource>s</xmpSource>"
       u"<xmpLocation>l</xmpLocation><xmpCity>ci</xmpCity><xmpState>st</xmpState><xmpCountry>co</xmpCountry>"
       u"<xmpCopyright>(c)</xmpCopyright><xmpUsageTerms>u</xmpUsageTerms>"
       u"<xmpDateCreated>2022-02-03 04:05:00</xmpDateCreated><xmpRating>2</xmpRating><xmpKeywords>k</xmpKeywords>"
       u"<xmpPeople>p</xmpPeople><xmpTransmission>tr</xmpTransmission><xmpCustomFields>F=1</xmpCustomFields>"
       u"<xmpContactAddress>a</xmpContactAddress><xmpContactCity>cc</xmpContactCity>"
       u"<xmpContactState>cs</xmpContactState><xmpContactZIPCode>z</xmpContactZIPCode>"
       u"<xmpContactCountry>cy</xmpContactCountry><xmpContactPhone>ph</xmpContactPhone>"
       u"<xmpContactEmail>e@x.org</xmpContactEmail><xmpContactWebsite>https://x.org</xmpContactWebsite></r>",
       0,
       {{"XMP-dc:Description", "c"},
        {"XMP-dc:Title", "o"},
        {"XMP-photoshop:CaptionWriter", "w"},
        {"XMP-photoshop:Headline", "h"},
        {"XMP-photoshop:Instructions", "i"},
        {"XMP-dc:Creator", "b"},
        {"XMP-photoshop:AuthorsPosition", "t"},
        {"XMP-photoshop:Credit", "cr"},
        {"XMP-photoshop:Source", "s"},
        {"XMP-iptcCore:Location", "l"},
        {"XMP-photoshop:City", "ci"},
        {"XMP-photoshop:State", "st"},
        {"XMP-photoshop:Country", "co"},
        {"XMP-dc:Rights", "(c)"},
        {"XMP-xmpRights:UsageTerms", "u"},
        {"XMP-photoshop:DateCreated", "2022:02:03 04:05"},
        {"XMP-xmp:Rating", "2"},
        {"XMP-dc:Subject", "k"},
        {"XMP-iptcExt:PersonInImage", "p"},
        {"XMP-photoshop:TransmissionReference", "tr"},
        {"XMP-mediapro:UserFields", "F=1"},
        {"XMP-iptcCore:CreatorAddress", "a"},
        {"XMP-iptcCore:CreatorCity", "cc"},
        {"XMP-iptcCore:CreatorRegion", "cs"},
        {"XMP-iptcCore:CreatorPostalCode", "z"},
        {"XMP-iptcCore:CreatorCountry", "cy"},
        {"XMP-iptcCore:CreatorWorkTelephone", "ph"},
        {"XMP-iptcCore:CreatorWorkEmail", "e@x.org"},
        {"XMP-iptcCore:CreatorWorkURL", "https://x.org"}}},
  };
  for (const recordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that no case sees what an earlier one stored.
    std::string file = picture();
    if (file.empty()) GTEST_SKIP() << "ImageMagick or exiftool missing";
    std::string before = testenv::readFile(file);
    path p(file), xml("");
    xml.s = strFromView(c.xml);
    logCapture log;
    // The record id sends the text through xmpWSetFileXMPString to xmpWmulti, whose status comes
    // back unchanged.
    EXPECT_EQ(xmpWSetFileXMPString(p.s, xmpIdRecord, xml.s, 0), c.status);
    EXPECT_TRUE(log.has("xmpWmulti: applying XMP record XML "));
    // Logged inside the callback that xmpWRun gets, after the loop over the elements and before
    // the status is chosen, so it also appears when nothing was applied.
    EXPECT_TRUE(log.has("xmpWmulti: applied XMP record XML "));
    // With nothing applied the file must keep its bytes; the tag checks below still run.
    if (c.status != 0) {
      EXPECT_EQ(testenv::readFile(file), before);
    }
    std::string out;
    // -G1 puts the group into each key, as the expected tags are written, and -n turns off
    // exiftool's print conversion. The JSON is an array with one object per file, hence at(0).
    exiftool({"-j", "-G1", "-n", "-XMP:all", file}, &out);
    QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array().at(0).toObject();
    for (const expect& e : c.after) {
      // Absence is tested with contains, because operator[] gives an undefined value for a missing
      // key, which a text check could take for an array without items.
      if (e.value) {
        EXPECT_EQ(jsonText(j[e.tag]), e.value) << e.tag;
      } else {
        EXPECT_FALSE(j.contains(e.tag)) << e.tag;
      }
    }
  }
}

// The rows share one picture and build on each other: the row with id 24 expects the H stored
// before it, and the empty record expects the Berlin of the city row. Reordering them can break
// these checks.
TEST(xmpWriterRecord, XmpStringCommand) {
  std::string file = picture();
  if (file.empty()) GTEST_SKIP() << "ImageMagick or exiftool missing";
  path p(file);
  struct row {
    uint32_t id;
    // "A\na\nB" is stored as A and B, the first spelling kept. xmpWSetPeople itself keeps doubles
    // on a replace, so for people they go when xmpWSetFileXMPString splits the value into lines.
    std::u16string_view value;
    int16_t status;
    const char* tag;
    const char* expected;
  } rows[] = {
      {xmpIdKeywords, u"A\na\nB", 0, "XMP-dc:Subject", "A\rB"},
      {xmpIdPeople, u"Bob\nbob\nAnn", 0, "XMP-iptcExt:PersonInImage", "Bob\rAnn"},
      {xmpIdCity, u"Berlin", 0, "XMP-photoshop:City", "Berlin"},
      {xmpIdHeadline, u"H", 0, "XMP-photoshop:Headline", "H"},
      {24, u"x", xmpWNotStored, "XMP-photoshop:Headline", "H"},
      {xmpIdRecord, u"", xmpWNotStored, "XMP-photoshop:City", "Berlin"},
  };
  for (const row& r : rows) {
    path v("");
    v.s = strFromView(r.value);
    logCapture log;
    EXPECT_EQ(xmpWSetFileXMPString(p.s, r.id, v.s, 0), r.status) << r.id;
    if (r.status == 0) {
      // The 0 at the end is the sidecar argument.
      EXPECT_TRUE(log.has("xmpW: set File XMP string - " + std::to_string(r.id) + ", 0"));
    } else {
      EXPECT_TRUE(log.has("xmpW: setting File XMP string(" + std::to_string(r.id) + ") failed - err: "));
    }
    // Read after refused rows as well, where the earlier value must still stand.
    EXPECT_EQ(jsonText(exiftoolJson(file)[r.tag]), r.expected) << r.id;
  }
  QJsonObject j = exiftoolJson(file);
  EXPECT_EQ(jsonText(j["XMP-dc:Description"]), "Old caption");  // the location left the rest alone
}

}  // namespace
