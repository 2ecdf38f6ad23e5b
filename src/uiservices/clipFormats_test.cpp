/*
 * Checks the clipboard formats without a clipboard or a window, by filling QMimeData objects and
 * byte arrays directly. Text cases run through clipTextPosition as a table of inputs and expected
 * fields. Block cases write a value, read it back and compare bytes, then offer blocks of wrong
 * sizes to the readers. The last test covers the link between the format table and the options.
 */
#include "uiservices/clipFormats.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <cmath>
#include <cstring>
#include <limits>

#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// lookAt is inserted as raw markup, so a row can supply heading, tilt and altitude elements or
// leave them out; coordinates are in KML order, longitude first.
QString kml(const QString& lookAt, const QString& coordinates) {
  return QStringLiteral("<?xml version=\"1.0\"?><kml><Placemark><name>Tower</name><LookAt>") + lookAt +
         QStringLiteral("</LookAt><Point><coordinates>") + coordinates +
         QStringLiteral("</coordinates></Point></Placemark></kml>");
}

// Compares the whole memory of both tokens, so a difference in any field counts.
bool same(const Token& a, const Token& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads a double by its place in the record instead of by field name. The record travels as raw
// bytes, so the layout is part of the format and swapped fields must show up.
double at(const geoPosition& p, size_t offset) {
  double v = 0;
  std::memcpy(&v, reinterpret_cast<const char*>(&p) + offset, sizeof v);
  return v;
}

// The texts another program may leave on the clipboard, and the location
// each gives (longitude, latitude, altitude, heading, tilt).
TEST(clipText, LocationsOfTexts) {
  struct row {
    const char* what;
    QString text;
    double longitude, latitude, altitude;
    uint16_t heading, tilt;
  };
  // Expected values follow the struct's order, longitude before latitude, while the coordinate
  // texts put latitude first. Rows expecting only zeros stand for the empty position.
  const row rows[] = {
      {"a placemark: longitude first", kml(QString(), QStringLiteral("2.2945,48.8584,0")), 2.2945, 48.8584, 0, 0, 0},
      {"heading 90 stays 90", kml(QStringLiteral("<heading>90</heading>"), QStringLiteral("2.5,48.5")), 2.5, 48.5, 0,
       90, 0},
      {"a negative heading turns into the circle",
       kml(QStringLiteral("<heading>-30.7</heading><tilt>12.9</tilt><altitude>330</altitude>"),
           QStringLiteral("2.5,48.5")),
       2.5, 48.5, 330, 329, 12},
      {"heading 725 is 5", kml(QStringLiteral("<heading>725</heading>"), QStringLiteral("2.5,48.5")), 2.5, 48.5, 0, 5,
       0},
      {"a NaN heading and tilt leave 0",
       kml(QStringLiteral("<heading>nan</heading><tilt>nan</tilt>"), QStringLiteral("2.5,48.5")), 2.5, 48.5, 0, 0, 0},
      {"1e300 heading and tilt leave 0",
       kml(QStringLiteral("<heading>1e300</heading><tilt>1e300</tilt>"), QStringLiteral("2.5,48.5")), 2.5, 48.5, 0, 0,
       0},
      {"a negative tilt leaves 0", kml(QStringLiteral("<tilt>-4</tilt>"), QStringLiteral("2.5,48.5")), 2.5, 48.5, 0, 0,
       0},
      {"without <Placemark: coordinate text",
       QStringLiteral("48.25, 11.5 <?xml <kml>"), 11.5, 48.25, 0, 0, 0},
      {"a coordinate text", QStringLiteral("48.8584, 2.2945"), 2.2945, 48.8584, 0, 0, 0},
      {"no numbers", QStringLiteral("no place here"), 0, 0, 0, 0, 0},
      {"empty", QString(), 0, 0, 0, 0, 0},
      {"a latitude beyond 90", QStringLiteral("91.5, 2.25"), 0, 0, 0, 0, 0},
      {"a longitude beyond 180", QStringLiteral("45.5, 181.5"), 0, 0, 0, 0, 0},
      {"a placemark beyond the poles", kml(QString(), QStringLiteral("2.5,95.5")), 0, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    // Names the row in each failure message, as all rows share the same checks.
    SCOPED_TRACE(r.what);
    const geoPosition p = clipTextPosition(r.text);
    EXPECT_NEAR(at(p, 0), r.longitude, 1e-9) << "longitude at offset 0";
    EXPECT_NEAR(at(p, 8), r.latitude, 1e-9) << "latitude at offset 8";
    EXPECT_EQ(p.altitude, r.altitude);
    EXPECT_EQ(p.heading, r.heading);
    EXPECT_EQ(p.tilt, r.tilt);
    // No text form supplies a range, so it has to stay 0 in each row.
    EXPECT_EQ(p.range, 0u);
  }
  EXPECT_TRUE(amTextIsKmlPlacemark(rows[0].text));
  // The first two tags are present here; only the lower-case p in placemark makes it fail.
  EXPECT_FALSE(amTextIsKmlPlacemark(QStringLiteral("<?xml?><kml><placemark>")));
}

TEST(clipText, OnlyTheRecordTagWithCaseIsARecord) {
  EXPECT_TRUE(clipTextIsIptcRecord(QStringLiteral("<IPTC><xmpCaption>x</xmpCaption>\n</IPTC>\n")));
  // Each text misses the tag in one way: wrong case, a leading space, nothing at all, or no
  // closing bracket.
  for (const char* none : {"<iptc><xmpCaption>x</xmpCaption>\n</iptc>\n", " <IPTC>", "", "<IPTC"})
    EXPECT_FALSE(clipTextIsIptcRecord(QString::fromLatin1(none))) << none;
}

// The private blocks come back byte for byte, and a block of another size
// reads as none.
TEST(clipBlocks, RecordsReadBackWholeAndOnlyAtTheirSize) {
  // Each field gets a different non-zero value, so that a lost or exchanged field changes the
  // comparison below.
  geoPosition p{};
  p.longitude = -11.5;
  p.latitude = 48.125;
  p.altitude = 519.5;
  p.range = 1200;
  p.heading = 90;
  p.tilt = 45;
  QMimeData data;
  clipPutGps(&data, p);
  geoPosition back{};
  ASSERT_TRUE(clipReadGps(&data, &back));
  EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
  EXPECT_TRUE(clipGpsIsEmpty(geoPosition{}));
  EXPECT_FALSE(clipGpsIsEmpty(p));

  const Token a{tokenKindItem, 3, 7, 11, 0}, b{tokenKindCatalog, 4, 0, 0, 0};
  QMimeData one, two;
  clipPutTokens(&one, {a});
  clipPutTokens(&two, {a, b});
  Token t{};
  ASSERT_TRUE(clipReadToken(&one, &t));
  EXPECT_TRUE(same(t, a));
  std::vector<Token> list;
  // A single token is stored under the one-token type only, so the list reader finds no list.
  EXPECT_FALSE(clipReadTokenList(&one, &list)) << "one token travels alone";
  ASSERT_TRUE(clipReadTokenList(&two, &list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(same(list[1], b));

  struct block {
    const char* mime;
    qsizetype size;
  };
  // The sizes lie one byte either side of 18 and 40. For lists, 37 is two tokens and one byte
  // over, and 0 is a whole number of tokens but holds none.
  for (const block& k : {block{clipTokenMime, 17}, block{clipTokenMime, 19}, block{clipGpsMime, 39},
                         block{clipGpsMime, 41}, block{clipTokenListMime, 37}, block{clipTokenListMime, 0}}) {
    SCOPED_TRACE(std::string(k.mime) + " of " + std::to_string(k.size));
    QMimeData bad;
    bad.setData(QString::fromLatin1(k.mime), QByteArray(k.size, '\x7f'));
    // All three readers get every block: the one whose type matches must refuse the size, the
    // others must refuse for want of their type.
    EXPECT_FALSE(clipReadToken(&bad, &t));
    EXPECT_FALSE(clipReadTokenList(&bad, &list));
    // The list still holds two tokens from above when the loop starts, so the first pass shows
    // that a failed read clears it.
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(clipReadGps(&bad, &back));
  }
}

// Files from a URL list: the raw bytes of each name, a non-UTF-8 byte and a
// long path included; what is not a local file is passed over.
TEST(clipBlocks, FilePathsOfAUriList) {
  const QByteArray longName(5000, 'a');
  // Six lines, of which three are local files: the comment, the http URL and the other host drop
  // out. The last line ends in a bare newline, the others in CRLF.
  const QByteArray list = "# a comment\r\nfile:///tmp/caf%E9.jpg\r\nhttp://example.com/x.jpg\r\nfile://otherhost/x\r\n"
                          "file://localhost/tmp/" + longName + "\r\nfile:///tmp/a%20b\n";
  std::vector<strBlock> paths = clipFilePathsFromUriList(list);
  // Stops the test on a wrong count, since the lines below index the vector.
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(strToFileName(paths[0]), std::string("/tmp/caf\xE9.jpg"));
  EXPECT_EQ(strToFileName(paths[1]), "/tmp/" + longName.toStdString());
  EXPECT_EQ(strToFileName(paths[2]), "/tmp/a b");
  // The strings belong to the caller and the vector does not free them.
  for (strBlock& p : paths) memFreeDA(&p);
  EXPECT_TRUE(clipFilePathsFromUriList("http://example.com/a\n").empty());
}

TEST(clipBlocks, TheFormatsTableNamesItsOptions) {
  // Must run before the options are read, because it is what fills them.
  clipRegisterFormats();
  size_t count = 0;
  const clipFormat* f = clipFormats(&count);
  ASSERT_EQ(count, 3u);
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(optGetInt(f[i].option), int64_t(i + 1)) << f[i].mime;
  EXPECT_EQ(f[0].option, rtClipToken);
  // Ties the table to the 40-byte record; a changed geoPosition would alter the block other
  // running copies exchange.
  EXPECT_EQ(f[2].size, 40u);
}

}  // namespace
