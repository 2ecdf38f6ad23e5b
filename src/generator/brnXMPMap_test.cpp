// The mapping of XMP objects into the records of a reading, over packets
// held in memory.
#include <gtest/gtest.h>

#include <QImage>

#include "generator/xmpFixtures_test.h"
#include "logCapture.h"

using namespace xmptest;

namespace {

// The mapped lists of keywords, categories, people and custom fields hold their entries in one
// text, parted by a carriage return. Tagged text is the exception and uses a line feed.
const char CR[] = "\r";

// Each row maps one caption property onto a record that already holds "IIM". Flag 0 keeps the old
// text and flag 1 replaces it. A property that is present but empty still counts with flag 1 and
// clears the caption, while an absent property leaves it alone even then.
TEST(brnXMPMap, PrecedenceKeepsOrReplacesByTheFlag) {
  struct row {
    const char* properties;
    uint8_t preferential;
    const char* expected;
  } rows[] = {
      {"<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP</rdf:li></rdf:Alt></dc:description>", 0, "IIM"},
      {"<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP</rdf:li></rdf:Alt></dc:description>", 1, "XMP"},
      {"<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\"></rdf:li></rdf:Alt></dc:description>", 1, ""},
      {"", 1, "IIM"},
  };
  for (const row& r : rows) {
    reading rd;
    setText(&rd.iptc.texts[iptcCaption], "IIM");
    setText(&rd.iptc.texts[iptcCity], "Old town");
    // The city is added to every packet, so each row also checks the flag on a plain property,
    // including the row whose caption property is missing.
    rd.map(packet(std::string(r.properties) + simple("photoshop:City", "Berlin")), r.preferential);
    EXPECT_EQ(rd.text(iptcCaption), r.expected) << r.properties << " flag " << int(r.preferential);
    EXPECT_EQ(rd.text(iptcCity), r.preferential ? "Berlin" : "Old town");
  }
  // Empty targets are filled whatever the flag.
  reading rd;
  // The reading starts with empty texts and the flag is not given. dc:creator holds two names, but
  // the byline takes only the first.
  rd.map(packet(alt("dc:title", "T") + alt("dc:rights", "(c) R") + alt("xmpRights:UsageTerms", "Terms") +
                array("dc:creator", {"First", "Second"}, "Seq") + simple("photoshop:Headline", "H") +
                simple("Iptc4xmpCore:Location", "Spot") + simple("photoshop:TransmissionReference", "TR")));
  EXPECT_EQ(rd.text(iptcObjectName), "T");
  EXPECT_EQ(rd.text(iptcCopyright), "(c) R");
  EXPECT_EQ(rd.text(iptcUsageTerms), "Terms");
  EXPECT_EQ(rd.text(iptcByline), "First");
  EXPECT_EQ(rd.text(iptcHeadline), "H");
  EXPECT_EQ(rd.text(iptcLocation), "Spot");
  EXPECT_EQ(rd.text(iptcTransmission), "TR");
  EXPECT_TRUE(rd.result.iptcData);
}

// Entries that differ only in case are one keyword and the first spelling stays, so "Tree",
// "tree", "Sky" gives "Tree\rSky". Hierarchical subjects go to a slot of their own under the same
// rule, and empty entries are dropped. pdf:Keywords is a single string split at semicolons, commas
// or line breaks, with blanks and quotes stripped; it counts only when dc:subject gave nothing, as
// the last row shows.
TEST(brnXMPMap, KeywordsFromSubjectHierarchyAndPdf) {
  struct row {
    std::string properties;
    const char* keywords;
    const char* hierarchical;
  } rows[] = {
      {array("dc:subject", {"Tree", "tree", "Sky"}), "Tree\rSky", ""},
      {array("lr:hierarchicalSubject", {"Places|Paris", "places|paris", "", "A|B"}), "", "Places|Paris\rA|B"},
      {simple("pdf:Keywords", "a; b; \"c\""), "a\rb\rc", ""},
      {simple("pdf:Keywords", "one, two"), "one\rtwo", ""},
      {simple("pdf:Keywords", "x\ny\r\nz"), "x\ry\rz", ""},
      {simple("pdf:Keywords", "  single  "), "single", ""},
      {array("dc:subject", {"S"}) + simple("pdf:Keywords", "p, q"), "S", ""},
  };
  for (const row& r : rows) {
    reading rd;
    rd.map(packet(r.properties));
    EXPECT_EQ(rd.text(iptcKeywords), r.keywords) << r.properties;
    EXPECT_EQ(rd.text(iptcHierarchicalKeywords), r.hierarchical) << r.properties;
  }
  // Keywords the file's IIM block gave stay without the flag.
  reading rd;
  setText(&rd.iptc.texts[iptcKeywords], "IIM");
  // Both calls work on the same reading: the first must leave "IIM" in place, and the second, with
  // the flag, replaces the list instead of adding to it.
  rd.map(packet(array("dc:subject", {"X"})));
  EXPECT_EQ(rd.text(iptcKeywords), "IIM");
  rd.map(packet(array("dc:subject", {"X"})), 1);
  EXPECT_EQ(rd.text(iptcKeywords), "X");
}

TEST(brnXMPMap, ListsOfPeopleAnnotationsAndCatalogSets) {
  reading rd;
  // People come from three sources: the person list, the expressionmedia list and the names of the
  // regions. They are merged without regard to case, the first spelling wins ("anna" before
  // "Anna", "Zoe" before "zoe"), and the result is sorted the same way. User fields of both
  // vendors are joined alike, with the event as one more "Event=" entry.
  rd.map(packet(array("Iptc4xmpExt:PersonInImage", {"Zoe", "anna"}) + array("expressionmedia:People", {"Anna", "Bob"}) +
                R"(<mwg-rs:Regions rdf:parseType="Resource"><mwg-rs:RegionList><rdf:Bag>)"
                R"(<rdf:li rdf:parseType="Resource"><mwg-rs:Name>Carl</mwg-rs:Name></rdf:li>)"
                R"(<rdf:li rdf:parseType="Resource"><mwg-rs:Name>zoe</mwg-rs:Name></rdf:li>)"
                R"(</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions>)" +
                array("expressionmedia:UserFields", {"b=2", "A=1", "a=1"}) + array("mediapro:UserFields", {"C=3"}) +
                alt("Iptc4xmpExt:Event", "Party") + array("expressionmedia:CatalogSets", {"X", "A|B", "A|B|C"})));
  EXPECT_EQ(rd.text(iptcPersons), std::string("anna") + CR + "Bob" + CR + "Carl" + CR + "Zoe");
  EXPECT_EQ(rd.text(iptcCustomFields), std::string("A=1") + CR + "b=2" + CR + "C=3" + CR + "Event=Party");
  // A set that is only the parent of another is dropped: "A|B" is already contained in "A|B|C", so
  // two lines remain of three sets.
  EXPECT_EQ(rd.text(iptcTaggedText), "A|B|C\nX");

  reading same;
  // Sets that differ only in case are one set, and the spelling that came first is kept.
  same.map(packet(array("expressionmedia:CatalogSets", {"A|B", "a|b"})));
  EXPECT_EQ(same.text(iptcTaggedText), "A|B");

  // mediapro's sets count only without expressionmedia's; its event comes first.
  reading mp;
  mp.map(packet(array("mediapro:CatalogSets", {"M"}) + simple("mediapro:Event", "Gig") +
                alt("Iptc4xmpExt:Event", "Party")));
  EXPECT_EQ(mp.text(iptcTaggedText), "M");
  EXPECT_EQ(mp.text(iptcCustomFields), "Event=Gig");
}

// The category and its supplemental categories share one slot and are kept or replaced as a whole.
// Without the flag an existing "IIM" stays and gets no supplemental entries appended. Supplemental
// categories are enough on their own, and empty ones add neither an entry nor a trailing
// separator.
TEST(brnXMPMap, CategoryKeepsTheSupplementalCategoriesBehindIt) {
  std::string both = simple("photoshop:Category", "SPO") + array("photoshop:SupplementalCategories", {"Ski", "", "Snow"});
  struct row {
    std::string properties;
    const char* before;
    uint8_t preferential;
    const char* expected;
  } rows[] = {
      {both, "", 0, "SPO\rSki\rSnow"},
      {both, "IIM", 0, "IIM"},
      {both, "IIM", 1, "SPO\rSki\rSnow"},
      {array("photoshop:SupplementalCategories", {"Ski"}), "", 0, "Ski"},
      {simple("photoshop:Category", "SPO") + array("photoshop:SupplementalCategories", {""}), "IIM", 1, "SPO"},
  };
  for (const row& r : rows) {
    reading rd;
    setText(&rd.iptc.texts[iptcCategories], r.before);
    rd.map(packet(r.properties), r.preferential);
    EXPECT_EQ(rd.text(iptcCategories), r.expected) << r.properties;
  }
}

// The number is read from the start of the text: leading blanks are skipped, "4.5" is cut to 4,
// and text without a number counts as 0.
TEST(brnXMPMap, RatingAndDates) {
  struct row {
    std::string rating;
    int16_t expected;
  } rows[] = {{"3", 3}, {"-1", -1}, {"", 0}, {"abc", 0}, {"4.5", 4}, {" 2", 2}};
  for (const row& r : rows) {
    reading rd;
    // Starting from 7 shows that the 0 expected for "" and "abc" was really written. It also shows
    // that a rating in the packet replaces the old one without the flag.
    rd.iptc.rating = 7;
    rd.map(packet(simple("xmp:Rating", r.rating)));
    EXPECT_EQ(rd.iptc.rating, r.expected) << r.rating;
  }
  reading none;
  none.iptc.rating = 2;
  // A packet without a rating differs from one with an empty rating: here the old value must stay.
  none.map(packet(""));
  EXPECT_EQ(none.iptc.rating, 2);

  reading rd;
  // photoshop:DateCreated wins over xmp:CreateDate for the creation date. Its clock fields are
  // taken as written, so 05:06:07+02:00 stays 5:06:07 and is not shifted by the zone. The EXIF
  // date goes elsewhere, into the tagged capture date.
  rd.map(packet(simple("photoshop:DateCreated", "2021-03-04T05:06:07+02:00") +
                simple("xmp:CreateDate", "1999-01-01T00:00:00") + simple("exif:DateTimeOriginal", "2020-12-31T23:59:58")));
  EXPECT_EQ(rd.iptc.created, cnvFields2RwTime(2021, 3, 4, 5, 6, 7));
  // This has to be an assertion that stops the test, because the next lines index the first value.
  ASSERT_EQ(rd.tag(xmpTagCaptureDate).size(), 1u);
  packedDate p;
  // The tagged value is a string of raw bytes, so its 8 bytes are copied into the packed date
  // before the fields are read.
  std::memcpy(&p, rd.tag(xmpTagCaptureDate)[0].data(), 8);
  EXPECT_EQ(p.year, 2020);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.second, 58);
  reading fallback;
  // With no photoshop:DateCreated in the packet, xmp:CreateDate fills the creation date.
  fallback.map(packet(simple("xmp:CreateDate", "1999-01-02T03:04:00")));
  EXPECT_EQ(fallback.iptc.created, cnvFields2RwTime(1999, 1, 2, 3, 4, 0));
  // A date taken that the EXIF block gave keeps the capture date away.
  reading taken;
  taken.exif.dateTimeOriginal = 123;
  taken.map(packet(simple("exif:DateTimeOriginal", "2020-12-31T23:59:58")));
  EXPECT_TRUE(taken.tag(xmpTagCaptureDate).empty());
}

TEST(brnXMPMap, TaggedValuesAreSetOncePerKey) {
  // The packet mixes filled and empty properties with a nested contact structure, whose fields
  // each get their own tag number. An empty property must produce no tag at all, not a tag with an
  // empty value.
  std::string p = packet(alt("Iptc4xmpCore:AltTextAccessibility", "Alt") + alt("Iptc4xmpCore:ExtDescrAccessibility", "") +
                         R"(<Iptc4xmpCore:CreatorContactInfo rdf:parseType="Resource">)"
                         R"(<Iptc4xmpCore:CiAdrExtadr>Street 1</Iptc4xmpCore:CiAdrExtadr>)"
                         R"(<Iptc4xmpCore:CiAdrCity>Paris</Iptc4xmpCore:CiAdrCity>)"
                         R"(<Iptc4xmpCore:CiAdrCtry>France</Iptc4xmpCore:CiAdrCtry>)"
                         R"(<Iptc4xmpCore:CiUrlWork>https://example.org</Iptc4xmpCore:CiUrlWork>)"
                         R"(</Iptc4xmpCore:CreatorContactInfo>)");
  reading rd;
  rd.map(p);
  rd.map(p);  // a second mapping of the same read
  EXPECT_EQ(rd.tag(xmpTagAltText), std::vector<std::string>{"Alt"});
  EXPECT_TRUE(rd.tag(xmpTagExtDescription).empty());
  EXPECT_EQ(rd.tag(11), std::vector<std::string>{"Street 1"});
  EXPECT_EQ(rd.tag(12), std::vector<std::string>{"Paris"});
  // Nothing in the packet maps to tag 13, so the numbers around it must not spill into it.
  EXPECT_TRUE(rd.tag(13).empty());
  EXPECT_EQ(rd.tag(15), std::vector<std::string>{"France"});
  EXPECT_EQ(rd.tag(18), std::vector<std::string>{"https://example.org"});
  EXPECT_TRUE(rd.result.taggedValues);
}

// Minutes may carry decimals or be followed by seconds. Decimals turn into hundredths of a second:
// in "48,51.5N" the 0.5 minutes are 30 seconds, stored as 3000/100, whereas "48,51,30N" gives
// 30/1. Text with missing parts, a minus sign, degrees out of range or numbers too large for 16
// bits, such as 70000, is refused.
TEST(brnXMPMap, GpsTexts) {
  struct row {
    const char16_t* text;
    bool written;
    uint16_t d, m, s, sden;
    char ref;
  } rows[] = {
      {u"48,51.5N", true, 48, 51, 3000, 100, 'N'}, {u"48,51,30N", true, 48, 51, 30, 1, 'N'},
      {u"2,20.25W", true, 2, 20, 1500, 100, 'W'},  {u"400,10,10N", false, 0, 0, 0, 0, 0},
      {u"48N", false, 0, 0, 0, 0, 0},              {u",5", false, 0, 0, 0, 0, 0},
      {u"48,1e300N", false, 0, 0, 0, 0, 0},        {u"48,70000,1N", false, 0, 0, 0, 0, 0},
      {u"-5,1.5S", false, 0, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    exifCoordinate g{};
    brnXMPParseGps(r.text, &g);
    SCOPED_TRACE(strViewToUtf8(r.text));
    if (!r.written) {
      // The coordinate starts zeroed and a written one has 1 as the denominator of its degrees, so
      // a 0 here proves that nothing was stored.
      EXPECT_EQ(g.dms[1], 0);
      continue;
    }
    // The six numbers are three pairs of numerator and denominator, for degrees, minutes and
    // seconds.
    EXPECT_EQ(g.dms[0], r.d);
    EXPECT_EQ(g.dms[1], 1);
    EXPECT_EQ(g.dms[2], r.m);
    EXPECT_EQ(g.dms[3], 1);
    EXPECT_EQ(g.dms[4], r.s);
    EXPECT_EQ(g.dms[5], r.sden);
    EXPECT_EQ(g.ref, r.ref);
  }
  reading rd;
  // Only the longitude is set beforehand, so the mapping has to decide for each coordinate by
  // itself: the latitude is filled from the same packet.
  rd.exif.longitude = {{11, 1, 0, 1, 0, 1}, 'E'};
  rd.map(packet(simple("exif:GPSLatitude", "48,51.5N") + simple("exif:GPSLongitude", "2,20.25W") +
                alt("exif:UserComment", "Comment")));
  EXPECT_EQ(rd.exif.latitude.dms[0], 48);
  EXPECT_EQ(rd.exif.latitude.ref, 'N');
  EXPECT_EQ(rd.exif.longitude.dms[0], 11);  // a longitude already there stays
  EXPECT_EQ(rd.exif.gpsVersion, 1u);
  EXPECT_EQ(utf8(rd.exif.texts[exifUserComment]), "Comment");
  EXPECT_TRUE(rd.result.exifData);
}

// Sizes are converted to points, 72 to the inch, and cut to whole numbers: 210 mm / 25.4 * 72 =
// 595.3 gives 595, and 10 picas of 12 points give 120. Pixels are taken as they are. An unknown
// unit, among them "cm", gives 0, and so does a value too large for the 32-bit result.
TEST(brnXMPMap, PageFacts) {
  struct row {
    const char16_t* unit;
    double value;
    int32_t expected;
  } rows[] = {{u"Inches", 8.5, 612}, {u"inch", 1, 72},   {u"mm", 210, 595},       {u"Millimeters", 25.4, 72},
              {u"pica", 10, 120},   {u"point", 3.9, 3}, {u"pixel", 100.7, 100}, {u"cm", 10, 0},
              {u"", 10, 0},         {u"inch", 1e300, 0}};
  for (const row& r : rows) EXPECT_EQ(brnXMPPageUnits(r.unit, r.value), r.expected) << r.value;

  auto pageSize = [](const char* unit, const char* w, const char* h) {
    return R"(<xmpTPg:MaxPageSize rdf:parseType="Resource"><stDim:unit>)" + std::string(unit) + "</stDim:unit><stDim:w>" +
           w + "</stDim:w><stDim:h>" + h + "</stDim:h></xmpTPg:MaxPageSize>";
  };
  reading pdf;
  pdf.map(packet(pageSize("Inches", "8.5", "11") + simple("xmpTPg:NPages", "12")));
  EXPECT_EQ(pdf.result.pageWidth, 612);
  EXPECT_EQ(pdf.result.pageHeight, 792);
  EXPECT_EQ(pdf.result.pages, 12);
  reading cm;
  // The unit "cm" yields no page size, so the TIFF width and height in the same packet take its
  // place.
  cm.map(packet(pageSize("cm", "21", "29.7") + simple("tiff:ImageWidth", "640") + simple("tiff:ImageLength", "480")));
  EXPECT_EQ(cm.result.pageWidth, 640);
  EXPECT_EQ(cm.result.pageHeight, 480);
}

TEST(brnXMPMap, AstronomyLines) {
  // Simple properties are written with a colon, arrays without one and with their items joined by
  // commas. The empty item in Distance is skipped, and the empty Type gives no line.
  std::string p = packet(simple("avm:ID", "x") + array("avm:Distance", {"1", "", "2"}, "Seq") + simple("avm:Type", "") +
                         array("avm:Spectral.ColorAssignment", {"Blue"}, "Seq"));
  reading rd;
  rd.map(p);
  rd.map(p);  // the same text is not stored twice
  EXPECT_EQ(rd.astronomy(), std::vector<std::string>{"AVM ID: x\nAVM Distance 1, 2\nAVM Spectral.ColorAssignment Blue\n"});
  EXPECT_TRUE(rd.result.texts);
  // A row that is no array ends the rows; what came before stays.
  reading bad;
  logCapture log;
  // Distance is a simple property where an array is expected, which raises error 102 inside the
  // astronomy part. The error is caught and logged there, the ID line collected before it is still
  // stored, and nothing of Facility appears.
  bad.map(packet(simple("avm:ID", "y") + simple("avm:Distance", "3") + simple("avm:Facility", "F")));
  EXPECT_EQ(bad.astronomy(), std::vector<std::string>{"AVM ID: y\n"});
  EXPECT_TRUE(log.has("brnXMP: Caught xmpDM:communicatingastronomy error 102"));
}

std::string jpegBase64(int w, int h) { return QByteArray::fromStdString(jpegBytes(w, h)).toBase64().toStdString(); }

// Wraps one image in the structure that both thumbnail properties share. The parameter named array
// hides the fixture function of that name, so that function can't be called in here.
std::string thumbnails(const std::string& array, const std::string& image) {
  return "<xmp:" + array + R"(><rdf:Alt><rdf:li rdf:parseType="Resource"><xmpGImg:format>JPEG</xmpGImg:format>)"
         "<xmpGImg:image>" + image + "</xmpGImg:image></rdf:li></rdf:Alt></xmp:" + array + ">";
}

// Thumbnails is tried first, and PageInfo serves when its data can't be used, as in the third row.
// The flag and the blob have to agree in every row, so a picture that fails to decode leaves
// neither behind.
TEST(brnXMPMap, EmbeddedThumbnail) {
  std::string b64 = jpegBase64(160, 120);
  // Line breaks inside the Base64 text, as writers wrap it.
  std::string wrapped = b64.substr(0, 40) + "&#xA;" + b64.substr(40);
  struct row {
    std::string properties;
    bool made;
  } rows[] = {
      {thumbnails("Thumbnails", wrapped), true},
      {thumbnails("PageInfo", b64), true},
      {thumbnails("Thumbnails", "!!notbase64!!") + thumbnails("PageInfo", b64), true},
      {thumbnails("Thumbnails", "AAAA"), false},  // decodes, but to no picture
      {thumbnails("Thumbnails", ""), false},
  };
  for (const row& r : rows) {
    reading rd;
    // The last argument is the size wanted for the longer side: 160 x 120 scaled to 64 keeps its
    // proportions and becomes 64 x 48.
    rd.map(parsed(packet(r.properties)), 0, 64);
    EXPECT_EQ(rd.result.preview, r.made) << r.properties.substr(0, 60);
    EXPECT_EQ(imgBlobHasData(rd.preview), r.made);
    if (!r.made) continue;
    QImage out = QImage::fromData(rd.preview.data, int(rd.preview.count), "JPEG");
    EXPECT_EQ(out.width(), 64);
    EXPECT_EQ(out.height(), 48);
  }
}

TEST(brnXMPMap, ToolkitErrorEndsTheMappingWithoutFlags) {
  // An array read as a count from a simple property.
  reading rd;
  logCapture log;
  // The 9 is a value the mapping would not set itself, so finding it afterwards proves that the
  // flags were not touched when the mapping broke off.
  rd.result.iptcData = 9;
  // The order in which properties are mapped decides the outcome: the title comes before the
  // faulty list and stays, while the city comes after it and is never reached.
  rd.map(packet(alt("dc:title", "kept") + simple("lr:hierarchicalSubject", "not a list") + simple("photoshop:City", "C")));
  EXPECT_EQ(rd.text(iptcObjectName), "kept");
  EXPECT_EQ(rd.text(iptcCity), "");
  EXPECT_EQ(rd.result.iptcData, 9);
  EXPECT_TRUE(log.has("brnXMP: Caught XMP_Error 102"));
}

// A null record switches off its group. The packet has data for the IPTC, EXIF and astronomy
// groups, and each call must succeed with only the one record it was given.
TEST(brnXMPMap, PartialRecordsOnlyMapTheirGroups) {
  pf::xmpMeta m = parsed(packet(alt("dc:title", "T") + simple("exif:GPSLatitude", "1,1.5N") + simple("avm:ID", "a")));
  exifInfoRecord exif{};
  EXPECT_EQ(brnXMPMapProperties(m, nullptr, &exif, nullptr, 0, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(exif.latitude.dms[0], 1);
  iptcStrings iptc{};
  EXPECT_EQ(brnXMPMapProperties(m, &iptc, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(utf8(iptc.texts[iptcObjectName]), "T");
  // This record belongs to the test alone, so the texts the mapping allocated in it are released
  // here.
  for (auto& t : iptc.texts) memFreeDA(&t);
}

}  // namespace
