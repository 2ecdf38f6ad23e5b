#include "app/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/tokenCommands.h"
#include "catalogmedia/itemPositions.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "uiservices/qtStrings.h"
#include "imaging/barcodeEngine.h"
#include "qtAnswers.h"
#include "uiservices/clipFormats.h"
#include "uiservices/clipboard.h"

namespace {

geoPosition place(double longitude, double latitude) {
  geoPosition p{};
  p.longitude = longitude;
  p.latitude = latitude;
  return p;
}

void putText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// A copied location comes back byte for byte, beside its text; an empty one
// is never copied.
TEST(clipboardGps, ACopiedLocationReadsBackWhole) {
  geoPosition p = place(-11.5, 48.125);
  p.altitude = 519.5;
  p.range = 1200;
  p.heading = 90;
  p.tilt = 45;
  ASSERT_TRUE(amCopyGpsPosition(p));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("N 48° 7' 30.000\" , W 11° 30' 0.000\""));
  EXPECT_TRUE(amClipboardHasGps());
  const geoPosition back = amGetClipboardGps();
  EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);

  putText(QStringLiteral("kept"));
  EXPECT_FALSE(amCopyGpsPosition(place(0, 0)));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

// What other programs leave on the clipboard: a globe viewer's placemark,
// a coordinate text, text without a place, a record of the wrong size.
TEST(clipboardGps, LocationsFromOtherProgramsTexts) {
  const QString kml = QStringLiteral(
      "<?xml version=\"1.0\"?><kml><Placemark><name>Tower</name><LookAt><heading>-30.7</heading>"
      "<tilt>12.9</tilt><altitude>330</altitude></LookAt><Point><coordinates>2.2945,48.8584,0</coordinates>"
      "</Point></Placemark></kml>");
  putText(kml);
  EXPECT_TRUE(amClipboardHasGps());
  geoPosition p = amGetClipboardGps();
  EXPECT_NEAR(p.longitude, 2.2945, 1e-9) << "the placemark's first number is the longitude";
  EXPECT_NEAR(p.latitude, 48.8584, 1e-9);
  EXPECT_EQ(p.altitude, 330);
  EXPECT_EQ(p.heading, 329);
  EXPECT_EQ(p.tilt, 12);

  putText(QStringLiteral("48.8584, 2.2945"));
  EXPECT_TRUE(amClipboardHasGps());
  p = amGetClipboardGps();
  EXPECT_NEAR(p.latitude, 48.8584, 1e-9);
  EXPECT_NEAR(p.longitude, 2.2945, 1e-9);

  for (const char* none : {"no place here", ""}) {
    SCOPED_TRACE(none);
    putText(QString::fromUtf8(none));
    EXPECT_FALSE(amClipboardHasGps());
    const geoPosition nothing = amGetClipboardGps();
    EXPECT_EQ(nothing.longitude, 0);
    EXPECT_EQ(nothing.latitude, 0);
  }
  // A placemark cut short reads as no place, whatever it held.
  putText(kml.left(kml.indexOf(QLatin1String("2.29"))));
  EXPECT_EQ(amGetClipboardGps().longitude, 0);

  // A record of another size under the private type is not taken.
  auto* data = new QMimeData;
  data->setData(QLatin1String(clipGpsMime), QByteArray(39, '\x7f'));
  data->setText(QStringLiteral("10.5, 20.25"));
  QGuiApplication::clipboard()->setMimeData(data);
  p = amGetClipboardGps();
  EXPECT_NEAR(p.latitude, 10.5, 1e-9);
  EXPECT_NEAR(p.longitude, 20.25, 1e-9);
}

// The gateway's text: an empty text leaves what was there, a text of any
// script comes back whole, a marked string is freed either way.
TEST(clipboardText, TextsGoAndComeWhole) {
  putText(QStringLiteral("kept"));
  EXPECT_FALSE(amSetClipboardText(QString()));
  strBlock empty = strFromUtf8("");
  strSetTempMark(&empty);
  EXPECT_FALSE(amSetClipboardText(empty, false));
  EXPECT_EQ(amClipboardText(), "kept");

  const QString world = QString::fromUtf8("Grüße · Привет · 東京 · 🌍\nzweite Zeile");
  strBlock text = strFromQt(world);
  ASSERT_TRUE(amSetClipboardText(text, true));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), world);
  strBlock back = amGetClipboardText();
  EXPECT_EQ(qtText(back), world);
  memFreeDA(&back);

  EXPECT_FALSE(amClipboardHasIPTC());
  putText(QStringLiteral("<IPTC><xmpCaption>x</xmpCaption>\n</IPTC>\n"));
  EXPECT_TRUE(amClipboardHasIPTC());
  putText(QStringLiteral("<iptc><xmpCaption>x</xmpCaption>\n</iptc>\n"));
  EXPECT_FALSE(amClipboardHasIPTC());
}

// One build of the data, set once: the location text and its record.
TEST(clipboardText, ALocationCopiesTextAndRecordAtOnce) {
  ASSERT_TRUE(amCopyGpsPosition(place(2.25, 48.5)));
  const QMimeData* data = amClipboardData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasText());
  EXPECT_TRUE(data->hasFormat(QLatin1String(clipGpsMime)));
  EXPECT_TRUE(amClipboardHasGps());
  EXPECT_EQ(amClipboardText(), QString::fromUtf8("N 48° 30' 0.000\" , E 2° 15' 0.000\""));
}

// Another program's side of the X clipboard (xclip), under an X server.
std::string xclip() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (std::filesystem::exists(std::string(dir) + "/xclip")) return std::string(dir) + "/xclip";
  return {};
}

// What the program copies another program pastes, and the other way round.
TEST(clipboardX11, TextsCrossToAndFromAnotherProgram) {
  const std::string tool = xclip();
  if (tool.empty()) GTEST_SKIP() << "needs xclip under an X server (ORVISTO_SCREENSHOTS=1 xvfb-run)";
  ASSERT_TRUE(amSetClipboardText(QStringLiteral("beach.jpg")));
  QProcess out;
  out.start(QString::fromStdString(tool), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  // The program serves the selection while the other reads it.
  ASSERT_TRUE(testui::pumpUntil([&] { return out.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(out.readAllStandardOutput(), QByteArray("beach.jpg"));

  const QByteArray kml =
      "<?xml version=\"1.0\"?><kml><Placemark><Point><coordinates>2.2945,48.8584,0</coordinates></Point>"
      "</Placemark></kml>";
  QProcess in;
  in.start(QString::fromStdString(tool), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  ASSERT_TRUE(in.waitForStarted());
  in.write(kml);
  in.closeWriteChannel();
  ASSERT_TRUE(testui::pumpUntil([] { return amClipboardText().startsWith(QLatin1String("<?xml")); }, 10000));
  EXPECT_TRUE(amClipboardHasGps());
  const geoPosition p = amGetClipboardGps();
  EXPECT_NEAR(p.longitude, 2.2945, 1e-9);
  EXPECT_NEAR(p.latitude, 48.8584, 1e-9);
  in.waitForFinished(2000);
}

class clipboardItems : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder("/tmp/clipboardLibrary");
    cat_ = dbTestAdd(dbTestHeader(), {{1, "Summer"}});
    itemInfo a{}, b{}, c{};
    a.itemId = 1;
    b.itemId = 2;
    c.itemId = 3;
    dbTestLoadItems(cat_, {a, b, c}, {{1, ieName, "a.jpg"}, {2, ieName, "b.jpg"}, {3, ieName, "c.jpg"}});
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

// "Copy Geotag" copies the location the located items share.
TEST_F(clipboardItems, CopyGeotagTakesTheSharedLocation) {
  const geoPosition tower = place(2.25, 48.75);
  ASSERT_EQ(gpsSetItemPosition(tokenItem(cat_, 1), tower), stOk);
  ASSERT_EQ(gpsSetItemPosition(tokenItem(cat_, 2), tower), stOk);
  DA shared = amTokenList({tokenItem(cat_, 1), tokenItem(cat_, 2), tokenItem(cat_, 3)});
  ASSERT_TRUE(amCopyTokensGps(&shared)) << "the item without a position is passed over";
  const geoPosition back = amGetClipboardGps();
  EXPECT_NEAR(back.longitude, 2.25, 1e-6);
  EXPECT_NEAR(back.latitude, 48.75, 1e-6);
  memFreeDA(&shared);

  ASSERT_EQ(gpsSetItemPosition(tokenItem(cat_, 3), place(2.5, 48.75)), stOk);
  DA differing = amTokenList({tokenItem(cat_, 1), tokenItem(cat_, 3)});
  putText(QStringLiteral("kept"));
  EXPECT_FALSE(amCopyTokensGps(&differing));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  memFreeDA(&differing);
}

// "Paste Geotag" with nothing usable changes nothing; with a location the
// items get it (the geotag run; their files are not there).
TEST_F(clipboardItems, PasteGeotagPlacesTheItems) {
  DA list = amTokenList({tokenItem(cat_, 1), tokenItem(cat_, 2)});
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(amPasteGpsToTokens(&list)) << "an empty clipboard";
  putText(QStringLiteral("nowhere"));
  EXPECT_TRUE(amPasteGpsToTokens(&list));
  EXPECT_FALSE(gpsTokenHasPosition(tokenItem(cat_, 1)));

  ASSERT_TRUE(amCopyGpsPosition(place(13.375, 52.5)));
  EXPECT_TRUE(amPasteGpsToTokens(&list));
  for (uint32_t item : {1u, 2u}) {
    geoPosition p{};
    ASSERT_EQ(gpsGetItemPosition(tokenItem(cat_, item), &p), stOk) << item;
    EXPECT_NEAR(p.longitude, 13.375, 1e-4);
    EXPECT_NEAR(p.latitude, 52.5, 1e-4);
  }
  memFreeDA(&list);
}

// A text from another program is pasted as a record only when it is one,
// and not longer than a record can be: else 9017 and nothing changes.
TEST_F(clipboardItems, OnlyARecordOfARecordsSizeIsPasted) {
  DA list = amTokenList({tokenItem(cat_, 1)});
  DA none{};
  EXPECT_FALSE(amPasteIptcToTokens(&none));
  EXPECT_FALSE(amPasteIptcToTokens(nullptr));
  const QString big = QStringLiteral("<IPTC><xmpCaption>") + QString(2 << 20, QLatin1Char('x')) +
                      QStringLiteral("</xmpCaption>\n</IPTC>\n");
  for (const QString& text : {QStringLiteral("<iptc><xmpCaption>Harbour</xmpCaption>\n</iptc>\n"), big}) {
    putText(text);
    QString shown;
    testui::clickWhenShown(QStringLiteral("messageBox"), QStringLiteral("ok"), [&](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) shown = box->text();
    });
    EXPECT_TRUE(amPasteIptcToTokens(&list));
    EXPECT_EQ(shown, qtResource(9017)) << text.size();
  }
  strBlock caption = tokenGetText(tokenItem(cat_, 1), 2000);
  EXPECT_EQ(strLength(caption), 0u) << "the item got a caption";
  memFreeDA(&caption);
  memFreeDA(&list);
}

// The Copy popup's pictures: the barcode of a name needs zint; an item
// without a preview or a file copies nothing.
TEST_F(clipboardItems, PicturesOnlyWhereThereIsOne) {
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(amCopyTokenPreview(tokenItem(cat_, 1)));
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
  if (!barcodeAvailable(true)) GTEST_SKIP() << "zint is not installed";
  ASSERT_TRUE(amCopyTokenBarcode(tokenItem(cat_, 1)));
  const QImage code = QGuiApplication::clipboard()->image();
  EXPECT_FALSE(code.isNull());
  EXPECT_GT(code.width(), 20);
}

}  // namespace
