/*
 * Checks the icon choice on hand-built facts first, then the Qt side on real pictures. The
 * ImageSets fixture loads a catalog of five items into test storage and installs a hook that
 * serves stored previews from the map in stored(), so a test's item ids decide which path is
 * taken. The quick preview tests need no catalog: they construct the dialog directly and wait for
 * it to be deleted.
 */
#include "frame/tokenIcons.h"

#include <gtest/gtest.h>

#include "database/dbItems.h"

namespace {

constexpr uint32_t kM4a = iconTypeM4a, kAudioCd = itemTypeCdTrack, kJpg = 0x47504A2E;

// The default third id is none, which keeps catalogImage from answering 16 before it looks at the
// medium kind.
iconFacts catalog(uint32_t kind, bool summed, bool known = true, uint32_t id3 = tokenNoId) {
  iconFacts f;
  f.token = f.resolved = Token{tokenKindCatalog, 0, 7, id3, 0};
  f.catalogKnown = known;
  f.mediumKind = kind;
  f.summed = summed;
  return f;
}
iconFacts item(uint32_t flags, uint32_t code = 0, bool audioCd = false, uint16_t kind = tokenKindItem) {
  iconFacts f;
  f.token = Token{kind, 0, 7, 12, 0};
  // Were this left at its default, itemIcon could take a found item for some other object and
  // answer with that object's icon.
  f.resolved = Token{tokenKindItem, 0, 7, 12, 0};  // a found item as the item it stands for
  f.itemFlags = flags;
  f.typeCode = code;
  f.audioCd = audioCd;
  return f;
}
// A first id other than 0 makes a catalog folder an ordinary one; passing 0 gives the root, which
// has its own icon.
iconFacts ofKind(uint16_t kind, uint32_t id1 = 5) {
  iconFacts f;
  f.token = f.resolved = Token{kind, id1, tokenNoId, tokenNoId, 0};
  return f;
}

TEST(TokenIcons, CatalogsByMediumKind) {
  // In each row but the one for kind 20 the image is the resource less 800; kind 20 pairs resource
  // 816 with image 7.
  const struct {
    uint32_t kind;
    bool summed;
    uint16_t resource;
    int32_t image;
  } rows[] = {
      {0, false, 810, 10},  {1, false, 808, 8},   {2, false, 814, 14},  {3, false, 815, 15},  {10, false, 815, 15},
      {22, false, 815, 15}, {4, false, 807, 7},   {5, false, 812, 12},  {11, false, 812, 12}, {6, false, 820, 20},
      {21, false, 820, 20}, {8, false, 821, 21},  {9, false, 811, 11},  {12, false, 823, 23}, {15, false, 828, 28},
      {19, false, 827, 27}, {20, false, 816, 7},  {23, false, 816, 16}, {30, false, 816, 16}, {4, true, 822, 22},
      {20, true, 822, 22},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kind);
    const iconFacts f = catalog(r.kind, r.summed);
    EXPECT_EQ(iconResourceFor(f), r.resource);
    EXPECT_EQ(iconIndexFor(f, false, false).image, r.image);
    EXPECT_EQ(iconIndexFor(f, false, false).next, iconIndexRule::fixed);
  }
  // A catalog not in the list is one of kind 0 without flags.
  EXPECT_EQ(iconResourceFor(catalog(20, true, false)), 810);
  // These facts carry kind 20 and the summed flag, yet neither counts while catalogKnown is false;
  // otherwise the answers would be 822 and 22.
  EXPECT_EQ(iconIndexFor(catalog(20, true, false), false, false).image, 10);
  // No catalog id, and a third id other than -1 and 0.
  iconFacts none = catalog(4, false);
  // Changing token is enough, as iconIndexFor takes the resolved token only for found items. With
  // an id, medium kind 4 would give image 7.
  none.token.id2 = tokenNoId;
  EXPECT_EQ(iconIndexFor(none, true, false).image, 5);
  EXPECT_EQ(iconIndexFor(catalog(4, false, true, 3), false, false).image, 16);
}

TEST(TokenIcons, ItemsAndFixedKinds) {
  using R = iconIndexRule;
  // The 1 is the archive format, the lowest that isArchive accepts; the row without it falls
  // through to the folder's image.
  const uint32_t archive = itemFlagArchive | 1, archiveFolder = archive | itemFlagFolder;
  // The resource column ignores previews and selection: a selected folder moves from image 2 to 3
  // but keeps 803. For preview and typeIcon rows the image column is the fallback, 5, and a
  // resource of 0 means the file's own type icon.
  const struct {
    const char* what;
    iconFacts f;
    bool previews, selected;
    R::step next;
    int32_t image;
    uint16_t resource;
  } rows[] = {
      {"M4A track", item(0, kM4a), false, false, R::fixed, 19, 819},
      {"audio-CD track", item(0, kAudioCd), false, false, R::fixed, 19, 819},
      {"track with a stored preview, previews on", item(itemFlagPreview, kAudioCd), true, false, R::preview, 5, 819},
      {"audio-CD folder", item(itemFlagFolder, 0, true), false, false, R::fixed, 12, 812},
      {"archive as a file", item(archive), false, false, R::fixed, 17, 817},
      {"archive as a folder", item(archiveFolder), false, false, R::fixed, 18, 818},
      {"archive flag without a format", item(itemFlagArchive | itemFlagFolder), false, false, R::fixed, 2, 803},
      {"folder", item(itemFlagFolder), false, false, R::fixed, 2, 803},
      {"folder selected", item(itemFlagFolder), false, true, R::fixed, 3, 803},
      {"JPEG with a preview, previews on", item(itemFlagPreview, kJpg), true, false, R::preview, 5, 0},
      {"JPEG with a preview, previews off", item(itemFlagPreview, kJpg), false, false, R::typeIcon, 5, 0},
      {"file without a preview", item(0, kJpg), true, false, R::typeIcon, 5, 0},
      {"found item", item(itemFlagFolder, 0, false, tokenKindFoundItem), false, false, R::fixed, 2, 803},
      {"root catalog folder", ofKind(tokenKindCatFolder, 0), false, false, R::fixed, 13, 100},
      {"catalog folder", ofKind(tokenKindCatFolder), false, false, R::fixed, 0, 801},
      {"catalog folder selected", ofKind(tokenKindCatFolder), false, true, R::fixed, 1, 801},
      {"find set", ofKind(tokenKindFindResult), false, false, R::fixed, 5, 806},
      {"album group", ofKind(tokenKindAlbumGroup), false, false, R::fixed, 24, 824},
      {"album", ofKind(tokenKindAlbum), false, false, R::fixed, 26, 826},
      {"smart group", ofKind(tokenKindSmartGroup), false, false, R::fixed, 24, 824},
      {"smart folder", ofKind(tokenKindSmartFolder), false, false, R::fixed, 25, 825},
      {"annotation", ofKind(tokenKindAnnotation), false, false, R::fixed, 29, 829},
      {"person", ofKind(tokenKindPerson), false, false, R::fixed, 31, 831},
      {"keyword", ofKind(tokenKindKeyword), false, false, R::fixed, 29, 829},
      {"keyword root", ofKind(tokenKindKeywordRoot), false, false, R::fixed, 29, 806},
      {"duplicates", ofKind(tokenKindDupResults), false, false, R::fixed, 5, 897},
      {"preferences group", ofKind(tokenKindColumnGroup), false, false, R::fixed, 3, 803},
      {"preferences page", ofKind(tokenKindColumn), false, false, R::fixed, 30, 830},
      {"unknown kind", ofKind(200), false, false, R::fixed, 5, 806},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const R rule = iconIndexFor(r.f, r.previews, r.selected);
    EXPECT_EQ(rule.next, r.next);
    EXPECT_EQ(rule.image, r.image);
    EXPECT_EQ(iconResourceFor(r.f), r.resource);
  }
  // Without an item id; and a found item that stands for a catalog is that catalog.
  iconFacts noId = item(0, kJpg);
  // itemImage tests the third id before anything else, so neither the previews switch nor the type
  // code matters here.
  noId.token.id3 = tokenNoId;
  EXPECT_EQ(iconIndexFor(noId, true, false).image, 5);
  iconFacts found = catalog(20, false);
  // resolved is still the catalog of kind 20. Its missing third id is the one catalogImage sees,
  // not the 9 of the found item, so the image is 7 and not 16; the resource arrives through
  // itemIcon's second call.
  found.token = Token{tokenKindFoundItem, tokenNoId, 3, 9, 0};
  EXPECT_EQ(iconIndexFor(found, false, false).image, 7);
  EXPECT_EQ(iconResourceFor(found), 816);
}

}  // namespace

// ---- the Qt side: image-list sets, type icons, previews, the quick preview ----

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <map>
#include <string>

#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "frame/quickPreviewDialog.h"
#include "frame/iconPictures.h"
#include "frame/imageListSet.h"
#include "frame/tokenPreview.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsIcons.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"

namespace {

// JPEG is lossy, so tests on these pictures compare colours against thresholds instead of exact
// values.
std::string jpegOf(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "JPG", 90);
  return bytes.toStdString();
}

// The stored previews of the test catalog: item id -> JPEG bytes.
std::map<uint32_t, std::string>& stored() {
  static std::map<uint32_t, std::string> m;
  return m;
}
// Stands in for the reader of stored previews. It ignores the catalog id, and it sets up the array
// only when the item has an entry, so on stNotFound the array is left untouched.
statusCode storedPreview(uint32_t, uint32_t itemId, DA* out) {
  auto it = stored().find(itemId);
  if (it == stored().end()) return stNotFound;
  memInitDA(out, 1, it->second.size(), false);
  for (char c : it->second) memAppendDA(out, &c);
  return stOk;
}

// Copies exactly four bytes, so code must have at least four; the folder passes four zero
// characters for that reason.
itemInfo itemOf(uint32_t id, uint32_t flags, const char* code) {
  itemInfo it{};
  it.itemId = id;
  it.parentId = 0;
  it.flags = flags;
  std::memcpy(&it.typeCode, code, 4);
  return it;
}

class ImageSets : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, since the pictures below are made and loaded through
  // the graphics engine.
  static void SetUpTestSuite() { gdiStart(); }
  void SetUp() override {
    dspInitIconTheme();
    // The map is static and outlives each test, so it is emptied before this test's preview is put
    // in.
    stored().clear();
    dbMediaReaderHooks m{};
    m.photoPreview = storedPreview;
    dbMergeMediaReaderHooks(m);
    CatHeader h = dbTestHeader();
    h.parentFolderId = 0;
    cat_ = dbTestAdd(h, {{ceName, "Photos"}});
    stored()[1] = jpegOf(QSize(64, 48), Qt::red);
    // Six bytes are below the 16 that a media-info record needs, so item 4 counts as having no
    // sides at all.
    const std::string shortRecord(6, '\x01');
    std::string record(16, '\0');
    // Each side is two bytes with the high one first: 0x0FA0 is 4000 at offset 4 and 0x07D0 is
    // 2000 at offset 6.
    record[4] = char(0x0F), record[5] = char(0xA0), record[6] = char(0x07), record[7] = char(0xD0);  // 4000 x 2000
    // Each item stands for one case: 1 has a stored preview, 2 has neither preview nor record, 3
    // is a folder, 4 has a short record and 5 a full one.
    dbTestLoadItems(cat_,
                    {itemOf(1, itemFlagPreview, ".JPG"), itemOf(2, 0, ".JPG"), itemOf(3, itemFlagFolder, "\0\0\0\0"),
                     itemOf(4, 0, ".JPG"), itemOf(5, 0, ".JPG")},
                    {{1, ieName, "sunset.jpg"}, {2, ieName, "plain.jpg"}, {3, ieName, "folder"},
                     {4, ieName, "short.jpg"}, {4, ieMediaInfo, shortRecord}, {5, ieName, "long.jpg"},
                     {5, ieMediaInfo, record}});
  }
  // The hooks are global, so they are taken out again or later tests would still be served from
  // the map.
  void TearDown() override { dbSetMediaReaderHooks(nullptr); }
  Token item(uint32_t id) const { return tokenItem(cat_, id); }

  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

TEST_F(ImageSets, PreviewsAreAddedOnEveryCallAndTypeIconsOnce) {
  // 600 is above the largest preview size; loading the set brings it down to 256 and stores that
  // in the option.
  optSetInt(prfDspImgThumbnailSize, 600);
  dspImageListSet set;
  ASSERT_EQ(dspLoadImageList(&set), stOk);
  EXPECT_EQ(optGetInt(prfDspImgThumbnailSize), 256u) << "written back";
  EXPECT_EQ(set.bigSize, 256);
  EXPECT_EQ(set.last, 31);
  ASSERT_EQ(set.count(), 32);

  // Previews are not looked up again, so two calls for one item take neighbouring indexes. Callers
  // that want to keep an index have to remember it themselves.
  const int32_t first = dspTokenIconIndex(item(1), &set, true, false);
  const int32_t second = dspTokenIconIndex(item(1), &set, true, false);
  EXPECT_GT(first, 31);
  EXPECT_EQ(second, first + 1) << "a new image on every call";
  const int32_t type = dspTokenIconIndex(item(1), &set, false, false);
  EXPECT_GT(type, second);
  EXPECT_EQ(dspTokenIconIndex(item(1), &set, false, false), type) << "the cached type icon";
  // Item 2 lacks the preview flag, so its rule is the type icon, and its name ends like that of
  // item 1, which finds the cached entry.
  EXPECT_EQ(dspTokenIconIndex(item(2), &set, true, false), type) << "no preview: the same type";
  EXPECT_EQ(dspTokenIconIndex(item(3), &set, true, false), 2);
  EXPECT_EQ(dspTokenIconIndex(item(3), &set, true, true), 3);
  EXPECT_EQ(dspTokenIconIndex(dbCatToken(cat_), &set, true, false), 10);

  // One index names the same picture in the three lists, at their sizes.
  for (int32_t i : {0, first, type}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set.small[size_t(i)].size(), QSize(16, 16));
    EXPECT_EQ(set.large[size_t(i)].size(), QSize(32, 32));
    EXPECT_EQ(set.picture(i, set.bigSize).size(), QSize(256, 256));
  }
  // Measured in the middle, well inside the picture, because a 64 x 48 preview does not have the
  // shape of the square image.
  const QColor centre = set.big[size_t(first)].toImage().pixelColor(128, 128);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);
  EXPECT_GT(set.small[size_t(first)].toImage().pixelColor(8, 8).red(), 200);

  // Without a set: the rules' fallback.
  EXPECT_EQ(dspAddTokenImage(nullptr, item(1)), -1);
  // The rule for this item is its type icon; with no set to ask, the rule's own image, 5, is the
  // answer.
  EXPECT_EQ(dspTokenIconIndex(item(2), nullptr, false, false), 5);
  EXPECT_EQ(dspAddTokenImage(&set, dbCatToken(cat_)), -1);
}

TEST_F(ImageSets, TheCacheTakesNoPreviewBeyondItsCap) {
  dspImageListSet set;
  ASSERT_EQ(dspLoadImageList(&set, 16), stOk);
  // Every call adds a new image even for the same item, which is how one item can fill the cache
  // up to cacheCap.
  for (uint32_t n = 0; n < dspImageListSet::cacheCap; ++n) ASSERT_GE(dspAddTokenImage(&set, item(1), 16), 0) << n;
  EXPECT_EQ(dspAddTokenImage(&set, item(1), 16), -1) << "the 1,225th";
}

TEST_F(ImageSets, TypeIconsComeFromTheTheme) {
  // Images of different formats never compare equal in Qt, so both sides are brought to one format
  // before their pixels are compared.
  auto pixels = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); };
  // Icon 806 as the picture layer gives it.
  gdiPicture* icon806 = gdiResourceIcon(806, 32);
  ASSERT_NE(icon806, nullptr);
  const QImage fallback = pixels(QPixmap::fromImage(*icon806->pixels()));
  // The caller owns the picture; its pixels have been copied into fallback by now.
  delete icon806;
  for (const char* name : {"x.jpg", "x.mp3", "x.pdf"}) {
    const QPixmap p = dspShellIcon(name, 32);
    ASSERT_FALSE(p.isNull()) << name;
    EXPECT_NE(pixels(p), fallback) << name << " from the theme";
  }
  EXPECT_EQ(pixels(dspShellIcon("x.unknownkind", 32)), fallback);
  // The theme name belongs to the whole application, so it is kept here and put back below for the
  // tests that follow.
  const QString theme = QIcon::themeName();
  QIcon::setThemeName("no-such-theme");
  EXPECT_EQ(pixels(dspShellIcon("x.jpg", 32)), fallback) << "without a theme icon";
  QIcon::setThemeName(theme);
  // Single icons.
  EXPECT_FALSE(dspTokenIcon(dbCatToken(cat_), 32).isNull());
  EXPECT_FALSE(dspTokenIcon(item(3), 48).isNull());
  EXPECT_FALSE(dspTokenIcon(Token{tokenKindPerson, 0, 0, 1, 0}, 16).isNull());
  EXPECT_EQ(dspLabelBitmap(0).toImage().pixelColor(3, 3), QColor(Qt::white));
  EXPECT_EQ(dspLabelBitmap(16).size(), QSize(16, 16));
}

TEST_F(ImageSets, PreviewsAndTheirSizes) {
  // A stored preview at its own size and at a size.
  dspPreviewGeometry g{};
  // Size 0 asks for the stored preview as it is, and g receives the full width along with it.
  const QImage own = dspTokenPreview(item(1), 0, &g);
  EXPECT_EQ(own.size(), QSize(64, 48));
  EXPECT_EQ(g.fullWidth, 64);
  EXPECT_EQ(dspTokenPreview(item(1), 32).width(), 32);
  EXPECT_TRUE(dspTokenPreview(item(3), 0).isNull()) << "a folder";
  EXPECT_TRUE(dspTokenPreview(dbCatToken(cat_), 0).isNull());
  // The file's size from the media-info record: a short entry gives none.
  const std::string shortRecord(6, '\x01');
  EXPECT_TRUE(dspPreviewTargetSize(reinterpret_cast<const uint8_t*>(shortRecord.data()), 6, 0).isEmpty());
  // Item 4 has no stored preview and no usable sides, so the target size is empty and no file is
  // looked for.
  EXPECT_TRUE(dspTokenPreview(item(4), 0).isNull());
  std::string record(16, '\0');
  record[4] = char(0x0F), record[5] = char(0xA0), record[6] = char(0x07), record[7] = char(0xD0);
  const auto* r = reinterpret_cast<const uint8_t*>(record.data());
  EXPECT_EQ(dspPreviewTargetSize(r, 16, 0), QSize(4000, 2000));
  // The height follows the width: 2000 * 400 / 4000 = 200.
  EXPECT_EQ(dspPreviewTargetSize(r, 16, 400), QSize(400, 200));
  // 0x8000 is the first width refused; 32,767 is the last one accepted when a size is given.
  record[4] = char(0x80), record[5] = 0;  // 32,768 wide
  EXPECT_TRUE(dspPreviewTargetSize(r, 16, 400).isEmpty());
}

TEST(QuickPreview, FitsTheScreenAndClosesOnItsKeysAndAClick) {
  // Less 8 pixels a side the area is 1904 x 1024. The factors are 0.476 and 0.512; the smaller
  // gives 1904 x 952.
  EXPECT_EQ(quickPreviewFit(QSize(4000, 2000), QSize(1920, 1040)), QSize(1904, 952));
  EXPECT_EQ(quickPreviewFit(QSize(800, 600), QSize(1920, 1040)), QSize(800, 600));
  // Here the height decides: 1024 / 3000 is about 0.341, and the width of 341.3 is cut to 341.
  EXPECT_EQ(quickPreviewFit(QSize(1000, 3000), QSize(1920, 1040)), QSize(341, 1024));

  QImage big(4000, 2000, QImage::Format_RGB32);
  big.fill(QColor(40, 90, 160));
  for (int x = 0; x < 4000; x += 200)
    for (int y = 0; y < 2000; ++y) big.setPixelColor(x, y, Qt::white);
  auto* d = new quickPreviewDialog(big, QRect(0, 0, 1920, 1040), nullptr);
  EXPECT_EQ(d->objectName(), "Dialog137");
  // The window is 8 pixels larger than the picture in each direction: 1904 + 8 by 952 + 8.
  EXPECT_EQ(d->size(), QSize(1912, 960));
  EXPECT_EQ(d->picture()->pixmap().size(), QSize(1904, 952));
  EXPECT_EQ(d->findChild<QLabel*>("1308"), d->picture());
  d->show();
  testui::saveScreenshot(d, "quickPreviewFitted");
  // Turns null when the dialog is deleted, so waiting for that shows that the key closed the
  // window and also that closing it frees it.
  QPointer<quickPreviewDialog> alive(d);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(d, &escape);
  EXPECT_TRUE(testui::pumpUntil([&] { return alive.isNull(); }, 30000)) << "Escape";

  auto* small = new quickPreviewDialog(QImage(800, 600, QImage::Format_RGB32), QRect(0, 0, 1920, 1040), nullptr);
  EXPECT_EQ(small->size(), QSize(808, 608));
  small->show();
  alive = small;
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QCoreApplication::sendEvent(small, &space);
  EXPECT_TRUE(testui::pumpUntil([&] { return alive.isNull(); }, 30000)) << "Space";

  auto* clicked = new quickPreviewDialog(QImage(300, 200, QImage::Format_RGB32), QRect(0, 0, 1920, 1040), nullptr);
  clicked->show();
  alive = clicked;
  const QPointF at(10, 10);
  // The press goes to the picture's label, which covers the point a user would hit, and not to the
  // dialog itself.
  QMouseEvent press(QEvent::MouseButtonPress, at, clicked->picture()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(clicked->picture(), &press);
  EXPECT_TRUE(testui::pumpUntil([&] { return alive.isNull(); }, 30000)) << "a click on the picture";
}

}  // namespace
