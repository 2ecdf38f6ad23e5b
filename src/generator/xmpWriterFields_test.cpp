// Rating, date, location and the property table, written into JPEGs and
// read back by exiftool.
#include <gtest/gtest.h>

#include "generator/xmpFixtures_test.h"
#include "generator/xmpWriter.h"
#include "logCapture.h"

using namespace xmptest;

namespace {

// A JPEG of its own folder, with the properties of the exiftool arguments.
std::string picture(const std::vector<std::string>& tags = {}) {
  // An empty path tells the test that a tool is missing; NEED turns it into a skip.
  std::string file = makeFile(testenv::freshDir("fields"), "a.jpg");
  if (file.empty() || !haveExiftool()) return {};
  if (!tags.empty()) {
    // Without -overwrite_original exiftool would leave a copy of the old file beside the picture.
    std::vector<std::string> args = {"-q", "-overwrite_original"};
    args.insert(args.end(), tags.begin(), tags.end());
    args.push_back(file);
    // A failed tagging also returns an empty path, so the test is skipped and does not run on a
    // picture without its starting values.
    if (!exiftool(args)) return {};
  }
  return file;
}

// The raw packet, for checks that need the structure of the XMP and not exiftool's view of it. The
// result of the call is not checked, so a failure shows up in the caller's expectations.
std::string packetOf(const std::string& file) {
  std::string out;
  exiftool({"-xmp", "-b", file}, &out);
  return out;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// before the first use of the file.
#define NEED(file)                                                   \
  if ((file).empty()) GTEST_SKIP() << "ImageMagick or exiftool missing"

TEST(xmpWriterFields, Ratings) {
  std::string file = picture();
  NEED(file);
  path p(file);
  // Each rating overwrites the one before in the same file. The 0 after -1 shows that zero is
  // stored as a value, and the default -99 lies outside the list, so a missing property cannot
  // pass for a rating.
  for (int16_t r : {3, -1, 0, 5}) {
    EXPECT_EQ(xmpWSetRating(p.s, r, 0), 0);
    EXPECT_EQ(exiftoolJson(file)["XMP-xmp:Rating"].toInt(-99), r);
  }
}

TEST(xmpWriterFields, DatesCreated) {
  std::string file = picture();
  NEED(file);
  path p(file);
  // Goes through the setter that takes an rwTime; the second half of the test takes the text
  // route, which has to parse the date first.
  EXPECT_EQ(xmpWSetDateCreated(p.s, cnvFields2RwTime(2024, 5, 6, 7, 8, 0), 0), 0);
  EXPECT_EQ(jsonText(exiftoolJson(file)["XMP-photoshop:DateCreated"]), "2024:05:06 07:08");  // no zone
  EXPECT_EQ(xmpWSetDateCreated(p.s, 0, 0), 0);
  // Date 0 must remove the property, not leave an empty one behind.
  EXPECT_FALSE(exiftoolJson(file).contains("XMP-photoshop:DateCreated"));

  // Through the XMP-string command: a date text, an empty text, and one that is no date.
  path date(""), empty(""), junk("");
  date.s = strFromView(u"2021-03-04 05:06:00");
  empty.s = strFromView(u"");
  junk.s = strFromView(u"next Tuesday");
  EXPECT_EQ(xmpWSetFileXMPString(p.s, xmpIdDateCreated, date.s, 0), 0);
  EXPECT_EQ(jsonText(exiftoolJson(file)["XMP-photoshop:DateCreated"]), "2021:03:04 05:06");
  // Taken after a good date was stored, so the comparison below proves both that the date survived
  // and that the file was not written again.
  std::string kept = testenv::readFile(file);
  EXPECT_EQ(xmpWSetFileXMPString(p.s, xmpIdDateCreated, junk.s, 0), xmpWNotStored);
  // The same text through the second entry point, which must refuse it as well.
  EXPECT_EQ(xmpWSetField(p.s, junk.s, xmpIdDateCreated, 0), xmpWNotStored);
  EXPECT_EQ(testenv::readFile(file), kept);
  // An empty text deletes the date, in contrast to the junk text above, which leaves it.
  EXPECT_EQ(xmpWSetFileXMPString(p.s, xmpIdDateCreated, empty.s, 0), 0);
  // A missing key reads as an undefined value, which is no string.
  EXPECT_FALSE(exiftoolJson(file)["XMP-photoshop:DateCreated"].isString());
}

TEST(xmpWriterFields, LocationFieldsOneAtATime) {
  std::string file = picture({"-XMP-iptcCore:Location=L0", "-XMP-photoshop:City=C0", "-XMP-photoshop:State=S0",
                              "-XMP-photoshop:Country=K0"});
  NEED(file);
  path p(file);
  // Each row holds one write and the state of all four properties after it. The rows build on each
  // other: "Mitte" is written second and still expected in the rows after it, so their order
  // matters.
  struct row {
    uint32_t id;
    const char16_t* value;
    const char* location;
    const char* city;
    const char* state;
    const char* country;
  } rows[] = {
      {xmpIdCity, u"Berlin", "L0", "Berlin", "S0", "K0"},
      {xmpIdLocation, u"Mitte", "Mitte", "Berlin", "S0", "K0"},
      {xmpIdState, u"BE", "Mitte", "Berlin", "BE", "K0"},
      {xmpIdCountry, u"Germany", "Mitte", "Berlin", "BE", "Germany"},
  };
  for (const row& r : rows) {
    path v("");
    v.s = strFromView(r.value);
    EXPECT_EQ(xmpWSetFileXMPString(p.s, r.id, v.s, 0), 0);
    QJsonObject j = exiftoolJson(file);
    // All four are compared after every write, so a writer that touched a neighbouring property
    // fails at the row that did it.
    EXPECT_EQ(jsonText(j["XMP-iptcCore:Location"]), r.location);
    EXPECT_EQ(jsonText(j["XMP-photoshop:City"]), r.city);
    EXPECT_EQ(jsonText(j["XMP-photoshop:State"]), r.state);
    EXPECT_EQ(jsonText(j["XMP-photoshop:Country"]), r.country);
  }
  std::string bytes = testenv::readFile(file);
  // With no text given the writer reports success without storing, which only the comparison of
  // the whole file can show.
  EXPECT_EQ(xmpWSetLocation(p.s, nullptr, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(testenv::readFile(file), bytes);
}

TEST(xmpWriterFields, EveryIdOfThePropertyTable) {
  // A JPEG with the EXIF block a camera writes, which the toolkit's JPEG
  // handler brings in line with the XMP.
  std::string file = picture({"-n", "-IFD0:XResolution=72", "-IFD0:YResolution=72", "-IFD0:ResolutionUnit=2",
                              "-IFD0:YCbCrPositioning=1", "-ExifIFD:ExifVersion=0232",
                              "-ExifIFD:ComponentsConfiguration=1 2 3 0", "-ExifIFD:FlashpixVersion=0100",
                              "-ExifIFD:ColorSpace=1", "-ExifIFD:ExifImageWidth=64", "-ExifIFD:ExifImageHeight=48",
                              "-XMP-dc:Creator=A", "-XMP-dc:Creator=B", "-XMP-dc:Creator=C",
                              "-XMP-mediapro:UserFields=Owner=Y", "-XMP-mediapro:UserFields=Client=Old"});
  NEED(file);
  path p(file);
  // The starting values matter for the rows that keep old content: the byline N replaces only
  // creator A of A, B, C, and "Client=Acme" replaces "Client=Old" while Owner=Y stays.
  struct row {
    uint32_t id;
    const char16_t* value;
    const char* tag;
    const char* expected;  // lists as their items joined with CR
  } rows[] = {
      {xmpIdCaption, u"Caption", "XMP-dc:Description", "Caption"},
      {xmpIdObjectName, u"Title", "XMP-dc:Title", "Title"},
      {xmpIdHeadline, u"Head & line", "XMP-photoshop:Headline", "Head & line"},
      {xmpIdCaptionWriter, u"CW", "XMP-photoshop:CaptionWriter", "CW"},
      {xmpIdInstructions, u"Embargo", "XMP-photoshop:Instructions", "Embargo"},
      {xmpIdByline, u"N", "XMP-dc:Creator", "N\rB\rC"},
      {xmpIdCredit, u"Cred", "XMP-photoshop:Credit", "Cred"},
      {xmpIdSource, u"Src", "XMP-photoshop:Source", "Src"},
      {xmpIdCopyright, u"(c) Ann", "XMP-dc:Rights", "(c) Ann"},
      {xmpIdUsageTerms, u"No reuse", "XMP-xmpRights:UsageTerms", "No reuse"},
      {xmpIdBylineTitle, u"Staff", "XMP-photoshop:AuthorsPosition", "Staff"},
      {xmpIdKeywords, u"A|B\nC", "XMP-dc:Subject", "A\rB\rC"},
      {xmpIdRating, u"4", "XMP-xmp:Rating", "4"},
      {xmpIdDateCreated, u"2024-05-06 07:08:00", "XMP-photoshop:DateCreated", "2024:05:06 07:08"},
      {xmpIdPeople, u"Anna\nBob\nAnna", "XMP-iptcExt:PersonInImage", "Anna\rBob\rAnna"},
      {xmpIdTransmission, u"TR-1", "XMP-photoshop:TransmissionReference", "TR-1"},
      {xmpIdCustomFields, u"Client=Acme", "XMP-mediapro:UserFields", "Client=Acme\rOwner=Y"},
      {xmpIdLocation, u"Mitte", "XMP-iptcCore:Location", "Mitte"},
      {xmpIdCity, u"Berlin", "XMP-photoshop:City", "Berlin"},
      {xmpIdState, u"BE", "XMP-photoshop:State", "BE"},
      {xmpIdCountry, u"Germany", "XMP-photoshop:Country", "Germany"},
      {xmpIdContactAddress, u"Street 1", "XMP-iptcCore:CreatorAddress", "Street 1"},
      {xmpIdContactCity, u"Lyon", "XMP-iptcCore:CreatorCity", "Lyon"},
      {xmpIdContactState, u"Rhone", "XMP-iptcCore:CreatorRegion", "Rhone"},
      {xmpIdContactZip, u"69000", "XMP-iptcCore:CreatorPostalCode", "69000"},
      {xmpIdContactCountry, u"FR", "XMP-iptcCore:CreatorCountry", "FR"},
      {xmpIdContactPhone, u"+33 1", "XMP-iptcCore:CreatorWorkTelephone", "+33 1"},
      {xmpIdContactEmail, u"a@example.org", "XMP-iptcCore:CreatorWorkEmail", "a@example.org"},
      {xmpIdContactWebsite, u"https://example.org", "XMP-iptcCore:CreatorWorkURL", "https://example.org"},
      {xmpIdAltText, u"Alt", "XMP-iptcCore:AltTextAccessibility", "Alt"},
      {xmpIdExtDescription, u"Longer", "XMP-iptcCore:ExtDescrAccessibility", "Longer"},
  };
  // Taken before the first write, so that warnings the picture already had do not count against
  // the writers.
  std::string warnings = validationWarnings(file);
  // All rows are written into one file before any is read back, so a write that damaged the
  // property of an earlier row is caught too.
  for (const row& r : rows) {
    path v("");
    v.s = strFromView(r.value);
    EXPECT_EQ(xmpWSetField(p.s, v.s, r.id, 0), 0) << r.id;
  }
  std::string out;
  // -G1 puts the group into the keys, as in "XMP-dc:Subject", and -n turns off exiftool's print
  // conversion, so the stored values are compared.
  exiftool({"-j", "-G1", "-n", "-XMP:all", file}, &out);
  // exiftool answers with an array that holds one object per file, here a single one.
  QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array().at(0).toObject();
  for (const row& r : rows) EXPECT_EQ(jsonText(j[r.tag]), r.expected) << r.id << " " << r.tag;
  // The keyword row fills three arrays: the path "A|B" stays whole here, while the flat ones get
  // its levels as separate items.
  EXPECT_EQ(jsonText(j["XMP-lr:HierarchicalSubject"]), "A|B\rC");
  EXPECT_EQ(jsonText(j["XMP-iptcCore:Keywords"]), "A\rB\rC");
  // The people row was checked in one array above; the other two must hold the same list, the
  // repeated Anna included.
  EXPECT_EQ(jsonText(j["XMP-expressionmedia:People"]), "Anna\rBob\rAnna");
  EXPECT_EQ(jsonText(j["XMP-mediapro:People"]), "Anna\rBob\rAnna");
  // The picture started with user fields in the mediapro array only, so this one was made by the
  // write, from the merged entries and not just from the line given.
  EXPECT_EQ(jsonText(j["XMP-expressionmedia:UserFields"]), "Client=Acme\rOwner=Y");
  // Only the XMP changed: the file's IIM block was not rewritten (a copy of
  // the date there would have a time without a zone, which exiftool warns
  // about).
  EXPECT_EQ(newWarnings(warnings, validationWarnings(file)), std::vector<std::string>{});

  // Outside the table, or no value at all: nothing stored.
  std::string bytes = testenv::readFile(file);
  path v(""), none("");
  v.s = strFromView(u"x");
  // Id 24 follows directly on the last of the first block of ids, xmpIdBylineTitle, and lies in no
  // table.
  EXPECT_EQ(xmpWSetField(p.s, v.s, 24, 0), xmpWNotStored);
  // The string of none was never given a text, unlike the one of empty below, which is allocated
  // with length 0 and therefore stored.
  EXPECT_EQ(xmpWSetField(p.s, none.s, xmpIdHeadline, 0), xmpWNotStored);
  EXPECT_EQ(testenv::readFile(file), bytes);
  // An empty text is an empty value.
  path empty("");
  empty.s = strFromView(u"");
  EXPECT_EQ(xmpWSetField(p.s, empty.s, xmpIdHeadline, 0), 0);
  j = exiftoolJson(file);
  // Asked separately because an empty text alone would not tell an empty property from a missing
  // one.
  EXPECT_TRUE(j.contains("XMP-photoshop:Headline"));
  EXPECT_EQ(jsonText(j["XMP-photoshop:Headline"]), "");
}

TEST(xmpWriterFields, CreatorOfAFileWithout) {
  // No tags, so there is no creator to replace and setCreator has to take its append branch.
  std::string file = picture();
  NEED(file);
  path p(file), v("");
  v.s = strFromView(u"N");
  EXPECT_EQ(xmpWSetField(p.s, v.s, xmpIdByline, 0), 0);
  uint32_t bits = 0;
  // The packet is parsed with the toolkit because exiftool's JSON shows a list of one item as a
  // plain string, which would hide whether an array was made.
  EXPECT_TRUE(parsed(packetOf(file)).get(xmpNsDC, "creator", nullptr, &bits));
  EXPECT_TRUE(bits & pf::xmpPropArrayIsOrdered);  // an rdf:Seq
  EXPECT_EQ(jsonText(exiftoolJson(file)["XMP-dc:Creator"]), "N");
}

TEST(xmpWriterFields, KeywordsPathWritesTheHierarchy) {
  // Starts with an old path and no plain keywords, so the first row also shows that the write
  // replaces the hierarchy and does not add to it.
  std::string file = picture({"-XMP-lr:HierarchicalSubject=Old|Path"});
  NEED(file);
  path p(file);
  struct row {
    const char16_t* lines;
    const char* subject;
    const char* hierarchy;
  } rows[] = {{u"A|B\nC", "A\rB\rC", "A|B\rC"}, {u"A\nC", "A\rC", ""}};
  // The second row depends on the first: its keywords have no levels, so the "A|B" just written
  // must be gone afterwards, not left beside the new flat list.
  for (const row& r : rows) {
    path v("");
    v.s = strFromView(r.lines);
    EXPECT_EQ(xmpWSetField(p.s, v.s, xmpIdKeywords, 0), 0);
    QJsonObject j = exiftoolJson(file);
    EXPECT_EQ(jsonText(j["XMP-dc:Subject"]), r.subject);
    EXPECT_EQ(jsonText(j["XMP-iptcCore:Keywords"]), r.subject);
    EXPECT_EQ(jsonText(j["XMP-lr:HierarchicalSubject"]), r.hierarchy);
  }
}

}  // namespace
