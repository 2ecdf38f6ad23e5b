/*
 * Builds small XML exports as strings, imports them through the general file dispatcher and checks
 * what reaches the database. Two helpers assemble the markup, and the importEnv in scope reports
 * the catalogs that were added, so it is created before the dispatch. The checks then pick items
 * by name, read their stored records and unpack them with the same readers the program uses. The
 * thumbnail test also calls the path check directly and works on real image files, so it skips
 * itself where the external tools are missing.
 */
#include "exchange/importIView.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/storedPreview.h"
#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "exchange/import_test.h"
#include "logCapture.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"

namespace {

using imptest::importEnv;
using imptest::itemName;
using imptest::itemsOf;
using imptest::text;

using imptest::entry;

// A text of a holder, which keeps it.
std::string u8(const strBlock& b) { return strViewToUtf8(strView(b)); }

// The item of the catalog with that name.
itemInfo named(uint32_t catId, const std::string& name) {
  // Takes the first item with that name, so a test should keep names unique within a catalog.
  // Without a match the test is marked as failed but runs on with a default itemInfo.
  for (const itemInfo& r : itemsOf(catId))
    if (itemName(catId, r.itemId) == name) return r;
  ADD_FAILURE() << "no item " << name;
  return itemInfo{};
}

// assets lands inside AssetProperties, next to the path and name; rest follows as siblings of that
// element. Size, label, dates, media type and thumbnail therefore go into assets, and user fields,
// media properties, metadata and annotations into rest.
std::string mediaItem(const std::string& path, const std::string& name, const std::string& assets,
                      const std::string& rest = "") {
  return "<MediaItem><AssetProperties><Filepath>" + path + "</Filepath><Filename>" + name + "</Filename>" + assets +
         "</AssetProperties>" + rest + "</MediaItem>\n";
}

// Two user fields are declared, Client and Job, so only the field numbers 1 and 2 are valid in the
// items. pathType decides how the items' paths are split.
std::string catalog(const std::string& pathType, const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CatalogType><Catalog pathType=\"" + pathType +
         "\"/>\n<UserFieldList><UserField_1>Client</UserField_1><UserField_2>Job</UserField_2></UserFieldList>\n"
         "<MediaItemList>\n" +
         items + "</MediaItemList></CatalogType>\n";
}

// Six items on two volumes cover the media types side by side: two pictures, a movie, a song, a
// PDF and a file without a media type. Each carries at least one element that its type must drop
// or treat in its own way.
TEST(IViewImport, VolumesFoldersAndTheRecordsOfEachMediaType) {
  importEnv env;
  // UserField_9 lies past the two declared fields and Whatever is no IPTC field name, so neither
  // may show up in the stored record. The two Keyword elements check that values are joined and
  // not overwritten.
  const std::string photo = mediaItem(
      "file:///Volumes/Disk1/Photos/2010/a.jpg", "a.jpg",
      "<FileSize unit=\"MB\">1.5</FileSize><Label>3</Label><Created>2010-05-01 10:00</Created>"
      "<Modified>2010-05-02</Modified><MediaType>jpeg</MediaType>",
      "<UserFields><UserField_1>ACME</UserField_1><UserField_9>none</UserField_9><UserField_2>42</UserField_2>"
      "</UserFields><MediaProperties><Width>640</Width><Height>480</Height><Depth>24</Depth><Pages>1</Pages>"
      "</MediaProperties><MetaDataFields><ExifVersion>2.2</ExifVersion><Model>EOS</Model><Maker>Canon</Maker>"
      "<ISOSpeedRating>200</ISOSpeedRating><FocalLength>50</FocalLength><ExposureTime>1/125</ExposureTime>"
      "<Aperture>f2,8</Aperture><Flash>ON</Flash></MetaDataFields><AnnotationFields><Caption>c</Caption>"
      "<AuthorTitle>t</AuthorTitle><Author>au</Author><Keyword>k1</Keyword><Keyword>k2</Keyword>"
      "<Whatever>x</Whatever></AnnotationFields>");
  const std::string rated = mediaItem("file:///Volumes/Disk1/Photos/b.jpg", "b.jpg",
                                      "<FileSize unit=\"bytes\">2048</FileSize><Rating>4</Rating><MediaType>JPEG</MediaType>",
                                      "<MetaDataFields><Model>no version: no EXIF</Model></MetaDataFields>");
  const std::string movie = mediaItem("file:///Volumes/Disk2/m.mov", "m.mov", "<FileSize>1000</FileSize><MediaType>MooV</MediaType>",
                                      "<MediaProperties><Depth>24</Depth><Duration>90</Duration></MediaProperties>");
  const std::string song = mediaItem("file:///Volumes/Disk2/s.mp3", "s.mp3", "<MediaType>MP3 </MediaType>",
                                     "<AnnotationFields><Caption>a song</Caption><Product>Title</Product></AnnotationFields>");
  const std::string pdf = mediaItem("file:///Volumes/Disk2/d.pdf", "d.pdf", "<MediaType>PDF </MediaType>",
                                    "<AnnotationFields><Caption>dropped</Caption></AnnotationFields>");
  const std::string plain = mediaItem("file:///Volumes/Disk1/Photos/2010/x.dat", "x.dat", "<Label>16</Label>",
                                      "<MetaDataFields><ExifVersion>2.2</ExifVersion></MetaDataFields>"
                                      "<AnnotationFields><Caption>c</Caption></AnnotationFields>");
  // The volumes alternate on purpose: Disk1, Disk2, Disk1, Disk2, Disk2, Disk1. The catalogs must
  // still come out in the order of first appearance, each with its own run of item ids.
  const std::string xml = catalog("Posix", photo + movie + rated + song + pdf + plain);
  ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("iview.xml", xml)), stOk);
  const std::vector<uint32_t> ids = env.added();
  ASSERT_EQ(ids.size(), 2u);
  const uint32_t d1 = ids[0], d2 = ids[1];
  EXPECT_EQ(text(d1, ceName), "Disk1");
  EXPECT_EQ(text(d2, ceName), "Disk2");
  EXPECT_EQ(text(d1, ceComment), "Imported from iView / Media Expression XML Data by the Orvisto iView Ombrel");

  // Disk1: Photos (2), 2010 (3), a.jpg (4), b.jpg (5), x.dat (6).
  const std::vector<itemInfo> one = itemsOf(d1);
  // Two folders and three files; the volume itself gets no item. Folder ids are given out when the
  // first path needs them, which is why Photos and 2010 come before a.jpg.
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(one[0].itemId, 2u);
  EXPECT_EQ(itemName(d1, 2), "Photos");
  EXPECT_EQ(one[0].typeCode, 2u);  // 2010 and b.jpg
  EXPECT_EQ(one[1].typeCode, 2u);  // a.jpg and x.dat
  // A folder's size covers its whole subtree: a.jpg in the subfolder has 1.5 MB = 1.5 * 1048576 =
  // 1572864 bytes, b.jpg adds 2048, and x.dat without a FileSize adds nothing.
  EXPECT_EQ(one[0].size, 1572864u + 2048u);
  const itemInfo a = named(d1, "a.jpg");
  EXPECT_EQ(a.itemId, 4u);
  EXPECT_EQ(a.parentId, 3u);
  EXPECT_EQ(a.size, 1572864u);
  EXPECT_EQ((a.flags & itemFlagLabelMask) >> itemFlagLabelShift, 3u);
  // Comparing the masked value with both bits demands both flags; a mere test for nonzero would
  // pass with one of them.
  EXPECT_EQ(a.flags & (itemFlagMetadata | itemFlagTagged), uint32_t(itemFlagMetadata | itemFlagTagged));
  // The expected time comes from the same conversion as the import's texts, so the check needs no
  // literal time value.
  EXPECT_EQ(a.created, strToRwTime(strFromAnsi("2010-05-01 10:00"), strBlock{}, true));
  EXPECT_NE(a.modified, 0u);
  const std::string mi = entry(d1, a.itemId, fdaMediaInfo);
  // Must stop the test on any other length, because the copy below reads 16 bytes without looking
  // at the size.
  ASSERT_EQ(mi.size(), 16u);
  mediaInfoRecord m{};
  std::memcpy(m.bytes, mi.data(), 16);
  EXPECT_EQ(m.type(), 1001);
  // For a picture this word holds the Depth of 24; the movie further down has the same Depth and
  // must leave it 0.
  EXPECT_EQ(m.word2(), 24);
  EXPECT_EQ(m.width(), 640);
  EXPECT_EQ(m.height(), 480);
  const std::string ip = entry(d1, a.itemId, iptcEntryType);
  ASSERT_FALSE(ip.empty());
  iptcStrings s{};
  // Unpacking fills the holder with strings that belong to the test, hence the loop that frees
  // each text after the checks.
  iptcGetHeader(reinterpret_cast<const uint8_t*>(ip.data()), uint32_t(ip.size()), &s);
  EXPECT_EQ(u8(s.texts[iptcCaption]), "c");
  EXPECT_EQ(u8(s.texts[iptcBylineTitle]), "t");
  EXPECT_EQ(u8(s.texts[iptcByline]), "au");
  EXPECT_EQ(u8(s.texts[iptcKeywords]), "k1\rk2");
  // The fields are named by the declared list, not by the element names, and follow the order of
  // the item's elements. UserField_9 stands between the two in the XML and leaves no gap.
  EXPECT_EQ(u8(s.texts[iptcCustomFields]), "Client=ACME\nJob=42");
  for (strBlock& t : s.texts) memFreeDA(&t);
  const std::string ex = entry(d1, a.itemId, exifEntryType);
  ASSERT_FALSE(ex.empty());
  exifInfoRecord x{};
  exifUnpackRecord(reinterpret_cast<const uint8_t*>(ex.data()), uint32_t(ex.size()), &x);
  EXPECT_EQ(x.version, 0x32323030u);  // "2200"
  EXPECT_EQ(x.iso, 200);
  EXPECT_EQ(x.focalLength, 50u);
  EXPECT_EQ(x.exposureTime.num, 1);
  EXPECT_EQ(x.exposureTime.den, 125);
  // The comma counts as the decimal mark and the leading f is dropped, so "f2,8" gives the
  // numerator 28.
  EXPECT_EQ(x.fNumber.num, 28);
  EXPECT_EQ(x.flashFired, 1);
  EXPECT_EQ(u8(x.texts[exifModel]), "EOS");
  EXPECT_EQ(u8(x.texts[exifMaker]), "Canon");
  exifFreeInfo(&x);

  // A rating without annotations still reaches the IPTC record; a Model
  // without ExifVersion stores no EXIF record.
  const itemInfo b = named(d1, "b.jpg");
  const std::string bi = entry(d1, b.itemId, iptcEntryType);
  ASSERT_FALSE(bi.empty());
  iptcStrings bs{};
  iptcGetHeader(reinterpret_cast<const uint8_t*>(bi.data()), uint32_t(bi.size()), &bs);
  EXPECT_EQ(bs.rating, 4);
  for (strBlock& t : bs.texts) memFreeDA(&t);
  EXPECT_TRUE(entry(d1, b.itemId, exifEntryType).empty());
  EXPECT_EQ(b.size, 2048u);

  // No media type: no records at all; a label past 15 is ignored.
  const itemInfo plainItem = named(d1, "x.dat");
  // No flag at all may be set: the label 16 is out of range, and without a media type there are
  // neither metadata nor annotations to mark.
  EXPECT_EQ(plainItem.flags, 0u);
  EXPECT_TRUE(entry(d1, plainItem.itemId, fdaMediaInfo).empty());
  EXPECT_TRUE(entry(d1, plainItem.itemId, iptcEntryType).empty());
  EXPECT_TRUE(entry(d1, plainItem.itemId, exifEntryType).empty());

  // Disk2: the movie keeps its running time's word free of the depth.
  const itemInfo mv = named(d2, "m.mov");
  EXPECT_EQ(mv.itemId, 2u);
  EXPECT_EQ(mv.parentId, 0u);
  const std::string mm = entry(d2, mv.itemId, fdaMediaInfo);
  ASSERT_EQ(mm.size(), 16u);
  std::memcpy(m.bytes, mm.data(), 16);
  EXPECT_EQ(m.type(), 2001);
  EXPECT_EQ(m.word2(), 0);
  const itemInfo sg = named(d2, "s.mp3");
  const std::string at = entry(d2, sg.itemId, fdaAudioTagRecord);
  ASSERT_FALSE(at.empty());
  // rec only points into the string at, which has to outlive it.
  const std::span<const uint8_t> rec(reinterpret_cast<const uint8_t*>(at.data()), at.size());
  EXPECT_EQ(dbTestUtf8(audioTagText(rec, atComment)), "a song");
  EXPECT_EQ(dbTestUtf8(audioTagText(rec, atTitle)), "Title");
  // The same Caption element that fills the IPTC caption of a picture went to the audio comment
  // here, so no IPTC record may exist beside it.
  EXPECT_TRUE(entry(d2, sg.itemId, iptcEntryType).empty());
  const itemInfo pd = named(d2, "d.pdf");
  // A PDF belongs to neither the pictures nor the audio files: its caption is dropped, but the
  // media-info record is still written.
  EXPECT_TRUE(entry(d2, pd.itemId, iptcEntryType).empty());
  EXPECT_EQ(entry(d2, pd.itemId, fdaMediaInfo).size(), 16u);

  // Exported to XML, every item is there, and the document is well formed.
  const std::string exported = imptest::exportXml(ids);
  if (testenv::haveTool("xmllint")) {
    EXPECT_EQ(testenv::run({"xmllint", "--noout", exported}), 0);
  }
  const std::string xmlText = imptest::exportedText(exported);
  EXPECT_EQ(imptest::countOf(xmlText, "<Item "), 6u);  // the files; folders are containers
  // a.jpg keeps its item id and its folder's id in the export, matching the ids checked above.
  EXPECT_EQ(imptest::countOf(xmlText, "<Item ID=\"4\" parentID=\"3\""), 1u);

  // Saved at once: the second reader takes both files, and they reload alike.
  imptest::expectReadAndReloaded(ids);
}

// Runs one item through each path type, then an export that has no items.
TEST(IViewImport, PathKindsAndMissingParts) {
  struct row {
    const char* pathType;
    std::string path;
    const char* volume;
    size_t folders;
  };
  // The volume comes out without its separator, "C" for "C:\A\B\f.tif", and folders counts only
  // the levels between volume and file: A and B make 2. The lower-case "posix" shows that letter
  // case does not matter in pathType.
  const row rows[] = {
      {"MAC", "Disk:Photos:2010:img.jpg", "Disk", 2},
      {"DOS", "C:\\A\\B\\f.tif", "C", 2},
      {"posix", "file:///Volumes/V/f.jpg", "V", 0},
      {"", "Disk:Photos:img.jpg", "", 0},  // no path kind: one catalog without a name, all in its root
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.pathType);
    // A fresh environment for each row, so that exactly one added catalog can be expected every
    // time.
    importEnv env;
    const std::string xml = catalog(r.pathType, mediaItem(r.path, "f", "<MediaType>JPEG</MediaType>"));
    ASSERT_EQ(imptest::dispatchFile(imptest::writeFixture("k.xml", xml)), stOk);
    ASSERT_EQ(env.added().size(), 1u);
    EXPECT_EQ(text(env.added()[0], ceName), r.volume);
    EXPECT_EQ(dbGetCatPtr(env.added()[0])->folderCount, r.folders);
  }
  importEnv env;
  // No items means no volume and so no catalog, yet the import still succeeds and shows no
  // message.
  EXPECT_EQ(imptest::dispatchFile(imptest::writeFixture("e.xml", "<CatalogType><MediaItemList/></CatalogType>")), stOk);
  EXPECT_TRUE(env.added().empty());
  EXPECT_TRUE(env.messages().empty());
}

// Checks the path rule on its own first, then the same rule through a whole import.
TEST(IViewImport, ThumbnailsAreReadOnlyInsideTheExportsFolder) {
  if (!testenv::haveTool("convert") || !testenv::haveTool("identify")) GTEST_SKIP() << "ImageMagick missing";
  const std::string dir = testenv::freshDir("export");
  std::filesystem::create_directories(dir + "/Thumbs");
  // The size of 96 by 64 comes back in the last check, where it proves that the stored preview
  // stems from this file.
  ASSERT_EQ(testenv::run({"convert", "-size", "96x64", "gradient:red-blue", dir + "/Thumbs/0001.jpg"}), 0);
  const std::string outside = testenv::freshDir("outside") + "/secret.jpg";
  ASSERT_EQ(testenv::run({"convert", "-size", "32x32", "xc:green", outside}), 0);
  // The link's own path looks harmless and lies in the folder; only resolving it shows that its
  // target is elsewhere.
  ASSERT_EQ(::symlink(outside.c_str(), (dir + "/Thumbs/link.jpg").c_str()), 0);
  std::string path;
  EXPECT_TRUE(ivImpThumbnailPath(dir, "Thumbs:0001.jpg", &path));
  EXPECT_EQ(path, dir + "/Thumbs/0001.jpg");
  // In order: climbing out, an empty component in the middle and at the start, a single dot, the
  // link, climbing with slashes and with backslashes, an empty text, and a well-formed path
  // without a file.
  for (const char* bad : {"..:..:etc:passwd", "Thumbs::0001.jpg", ":Thumbs:0001.jpg", "Thumbs:.:0001.jpg",
                          "Thumbs:link.jpg", "Thumbs/../../x", "Thumbs\\..\\x", "", "Thumbs:missing.jpg"})
    EXPECT_FALSE(ivImpThumbnailPath(dir, bad, &path)) << bad;

  importEnv env;
  logCapture log(2);
  const std::string xml = catalog(
      "Posix", mediaItem("file:///Volumes/V/a.jpg", "a.jpg", "<MediaType>JPEG</MediaType><ThumbnailSource>Thumbs:0001.jpg</ThumbnailSource>") +
                   mediaItem("file:///Volumes/V/b.jpg", "b.jpg", "<MediaType>JPEG</MediaType><ThumbnailSource>..:..:etc:passwd</ThumbnailSource>") +
                   mediaItem("file:///Volumes/V/c.jpg", "c.jpg", "<MediaType>JPEG</MediaType><ThumbnailSource>Thumbs:link.jpg</ThumbnailSource>"));
  // The export is saved next to Thumbs because thumbnail paths are resolved against the folder of
  // the export file.
  testenv::writeFile(dir + "/cat.xml", xml);
  ASSERT_EQ(imptest::dispatchFile(dir + "/cat.xml"), stOk);
  ASSERT_EQ(env.added().size(), 1u);
  const uint32_t id = env.added()[0];
  // One refusal each for b.jpg and c.jpg. Both items are still imported, as the flag checks below
  // find them by name.
  EXPECT_EQ(log.count("a thumbnail outside the export's folder is not read"), 2u);
  const itemInfo a = named(id, "a.jpg");
  EXPECT_NE(a.flags & itemFlagPreview, 0u);
  EXPECT_EQ(named(id, "b.jpg").flags & itemFlagPreview, 0u);
  EXPECT_EQ(named(id, "c.jpg").flags & itemFlagPreview, 0u);

  // The preview comes back from the saved catalog as a JPEG identify reads.
  storedPreviewInstallDbHooks();
  uint32_t size = 0;
  // The returned buffer belongs to the caller and is released with std::free once it has been
  // written to a file.
  uint8_t* bytes = storedPreviewGet(tokenItem(id, a.itemId), &size);
  ASSERT_TRUE(bytes);
  const std::string back = testenv::freshDir("back") + "/p.jpg";
  testenv::writeFile(back, std::string(reinterpret_cast<char*>(bytes), size));
  std::free(bytes);
  std::string out;
  ASSERT_EQ(testenv::run({"identify", "-format", "%m %w %h", back}, &out), 0) << out;
  EXPECT_EQ(out, "JPEG 96 64");
}

}  // namespace
