// Icon files: the choice of the image for a wanted size over directories
// made here, and the images of icon files ImageMagick wrote (bitmap entries
// and a PNG entry of 256 pixels), whole, cut short and damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>

#include "core/byteOrder.h"
#include "core/md5.h"
#include "imaging/graphicsIcons.h"
#include "platform/desktopBus.h"
#include "pngFixture.h"
#include "imaging/imagingFixtures_test.h"
#include "prefs/prefsHooks.h"
#include "testEnv.h"

namespace {

// A directory of entries of the sides (0 for 256) and bit counts.
std::string directory(const std::vector<std::pair<uint8_t, uint16_t>>& entries, uint16_t type = 1) {
  std::string d(6 + 16 * entries.size(), '\0');
  auto* p = reinterpret_cast<uint8_t*>(d.data());
  putLE16(p + 2, type);
  putLE16(p + 4, uint16_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = p + 6 + 16 * i;
    e[0] = e[1] = entries[i].first;
    putLE16(e + 6, entries[i].second);
  }
  return d;
}

gdiIcoChoice choose(const std::string& d, uint32_t wanted) {
  gdiIcoChoice c{};
  gdiIcoChoose(reinterpret_cast<const uint8_t*>(d.data()), d.size(), wanted, &c);
  return c;
}

TEST(IconFiles, TheImageChosenForAWantedSize) {
  const std::string four = directory({{16, 32}, {32, 32}, {48, 8}, {0, 32}});
  struct c {
    std::string dir;
    uint32_t wanted;
    uint32_t ln, hn, lg, chosen;
    int32_t index;
  } cases[] = {
      // 32 is at least half of 40: no larger image is taken.
      {four, 40, 32, 48, 256, 32, 1},
      // 48 is below half of 100: the next larger image, 256 (width byte 0).
      {four, 100, 48, 256, 256, 256, 3},
      {four, 48, 48, 256, 256, 48, 2},
      {four, 300, 256, 256, 256, 256, 3},
      {four, 8, 0, 16, 256, 16, 0},
      // Nothing as large as wanted: the largest.
      {directory({{16, 4}, {32, 4}}), 64, 32, 256, 32, 32, 1},
      // Of two images of the chosen size, the one with more bits.
      {directory({{32, 4}, {32, 32}, {32, 8}}), 32, 32, 256, 32, 32, 1},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.wanted);
    const gdiIcoChoice got = choose(x.dir, x.wanted);
    EXPECT_EQ(got.largestNotAbove, x.ln);
    EXPECT_EQ(got.highestAbove, x.hn);
    EXPECT_EQ(got.largest, x.lg);
    EXPECT_EQ(got.chosen, x.chosen);
    EXPECT_EQ(got.index, x.index);
  }
  EXPECT_EQ(choose(four, 40).bits, 32u);  // the largest bit count of all images
}

TEST(IconFiles, BytesThatAreNoIconDirectory) {
  const std::string good = directory({{16, 32}, {32, 32}});
  gdiIcoChoice c{};
  auto refused = [&](const std::string& d) {
    return !gdiIcoChoose(reinterpret_cast<const uint8_t*>(d.data()), d.size(), 32, &c) && c.index == -1;
  };
  EXPECT_TRUE(refused(directory({{16, 32}}, 2)));   // a cursor
  EXPECT_TRUE(refused(directory({})));              // no images
  EXPECT_TRUE(refused(good.substr(0, good.size() - 1)));  // the last entry cut
  EXPECT_TRUE(refused(good.substr(0, 5)));
  std::string reserved = good;
  reserved[0] = 1;
  EXPECT_TRUE(refused(reserved));
  EXPECT_FALSE(gdiIcoChoose(nullptr, 0, 32, &c));
  EXPECT_FALSE(gdiIcoChoose(reinterpret_cast<const uint8_t*>(good.data()), good.size(), 32, nullptr));
}

class iconImages : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MAGICK();
    file = testenv::freshDir("ico") + "/app.ico";
    ASSERT_TRUE(imgtest::convert({"-size", "256x256", "gradient:red-blue", "-define", "icon:auto-resize=256,48,32,16",
                                  file}));
    bytes = testenv::readFile(file);
  }
  std::string file, bytes;
};

TEST_F(iconImages, TheChosenImageOfARealIconFile) {
  imgtest::engineOptions options;
  struct c {
    int32_t wanted;
    uint32_t side;
  } cases[] = {{40, 32}, {100, 256}, {20, 16}, {48, 48}, {1024, 256}};
  for (const auto& x : cases) {
    SCOPED_TRACE(x.wanted);
    imgtest::path p(file);
    imgSizeReport report{};
    imgtest::ownedPicture icon(gdiIcoFileImage(p.s, x.wanted, &report));
    ASSERT_NE(icon.get(), nullptr);
    EXPECT_EQ(icon->width(), x.side);
    EXPECT_EQ(icon->height(), x.side);
    EXPECT_EQ(report.sourceWidth, x.side);
    EXPECT_EQ(report.sourceHeight, x.side);
    EXPECT_EQ(report.depth, 32u);
    // The same bytes in memory give the same image.
    imgtest::ownedPicture same(
        gdiIcoImageOf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), x.wanted, nullptr));
    ASSERT_NE(same.get(), nullptr);
    EXPECT_EQ(same->width(), x.side);
  }
  EXPECT_TRUE(options.logged("found icon sizes: ln 32, hn 48, lg 256, ps 40, ls: 32 ; bpp: 32"));

  // Drawn on the reader's grey square.
  imgtest::path p(file);
  imgtest::ownedPicture icon(gdiIcoFileImage(p.s, 20, nullptr));  // 16 pixels, drawn at 32 in the middle
  imgtest::ownedPicture canvas(gdiIconToImage(icon.get(), 64, 0x4D4D4D));
  ASSERT_NE(canvas.get(), nullptr);
  EXPECT_EQ(canvas->width(), 64u);
  EXPECT_EQ(QColor(canvas->pixels()->pixel(0, 0)), QColor(0x4D, 0x4D, 0x4D));
}

TEST_F(iconImages, DamagedIconFilesGiveNoImage) {
  auto image = [](const std::string& b, int32_t wanted) {
    gdiPicture* p = gdiIcoImageOf(reinterpret_cast<const uint8_t*>(b.data()), b.size(), wanted, nullptr);
    const bool got = p != nullptr;
    delete p;
    return got;
  };
  ASSERT_TRUE(image(bytes, 40));
  // The chosen image's bytes cut short, lying beyond the file, or garbage.
  EXPECT_FALSE(image(bytes.substr(0, bytes.size() - 100), 16));  // the 16-pixel image is the last
  std::string beyond = bytes;
  putLE32(reinterpret_cast<uint8_t*>(beyond.data()) + 6 + 16 * 2 + 12, 0x7FFFFFF0u);
  EXPECT_FALSE(image(beyond, 40));
  std::string huge = bytes;
  putLE32(reinterpret_cast<uint8_t*>(huge.data()) + 6 + 16 * 2 + 8, 0xFFFFFFF0u);
  EXPECT_FALSE(image(huge, 40));
  std::string garbage = bytes;
  const uint32_t at = getLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 6 + 16 * 2 + 12);
  for (uint32_t i = 0; i < 64; ++i) garbage[at + i] = char(0xA5);
  EXPECT_FALSE(image(garbage, 40));
  // Every cut of the file is read safely.
  for (size_t n = 0; n < bytes.size(); n += 97) image(bytes.substr(0, n), 100);
  // Files that are missing or no icon file.
  imgtest::path missing(testenv::freshDir("ico") + "/none.ico");
  EXPECT_EQ(gdiIcoFileImage(missing.s, 32, nullptr), nullptr);
  imgtest::path text(testenv::writeFile(testenv::freshDir("ico") + "/text.ico", "not an icon at all"));
  EXPECT_EQ(gdiIcoFileImage(text.s, 32, nullptr), nullptr);
}

TEST(ShellPreviews, TheDesktopsThumbnailAsJpeg) {
  const std::string file = testenv::writeFile(testenv::freshDir("shell") + "/a.indd", "x");
  imgtest::path p(file);
  uint64_t n = 99;
  EXPECT_EQ(gdiShellPreviewBlob(p.s, 320, &n), nullptr);
  EXPECT_EQ(n, 0u);
  // The thumbnail cache holds a PNG of the file: it comes back as JPEG,
  // scaled down to the edge only when larger.
  const std::string uri = pf::fileUriForThumbnails(file);
  md5Context c;
  md5Init(&c);
  md5Update(&c, uri.data(), uri.size());
  uint8_t d[16];
  md5Final(&c, d);
  std::string name;
  for (uint8_t b : d) name += {"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  testenv::writeFile(std::string(std::getenv("XDG_CACHE_HOME")) + "/thumbnails/large/" + name + ".png",
                     testpng::picture(240, 160, 0x2080F0,
                                      {{"Thumb::URI", uri}, {"Thumb::MTime", std::to_string(st.st_mtime)}}));
  for (const auto& [edge, size] : {std::pair{320, "240x160"}, std::pair{120, "120x80"}}) {
    SCOPED_TRACE(edge);
    uint8_t* jpeg = gdiShellPreviewBlob(p.s, edge, &n);
    ASSERT_NE(jpeg, nullptr);
    const std::string out = testenv::writeFile(testenv::freshDir("shell") + "/preview.jpg",
                                               std::string(reinterpret_cast<char*>(jpeg), n));
    std::free(jpeg);
    if (imgtest::magick().empty()) continue;
    EXPECT_EQ(imgtest::identify(out, "%m %wx%h"), std::string("JPEG ") + size);
  }
}

// ---- the program's pictures and icons, the theme's icons ----

// Whether the program's icons are built into this test (they come with the
// frame's icon set).
bool haveProgramIcons() { return QFile::exists(QStringLiteral(":/icons/806_32.png")); }

// The theme for one test, looked for in the system's icon folder too (the
// test main points XDG_DATA_DIRS elsewhere); restored afterwards.
struct iconTheme {
  explicit iconTheme(const QString& name) : old(QIcon::themeName()), oldPaths(QIcon::themeSearchPaths()) {
    QIcon::setThemeSearchPaths(oldPaths + QStringList{QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(name);
  }
  ~iconTheme() {
    QIcon::setThemeName(old);
    QIcon::setThemeSearchPaths(oldPaths);
  }
  QString old;
  QStringList oldPaths;
};

// Whether two pictures have the same pixels.
bool samePixels(gdiPicture* a, gdiPicture* b) {
  return a && b && a->pixels() && b->pixels() &&
         a->pixels()->convertToFormat(QImage::Format_ARGB32) == b->pixels()->convertToFormat(QImage::Format_ARGB32);
}

TEST(ProgramPictures, EachDecodesAndOthersAreNone) {
  for (auto [id, w, h] : {std::tuple{171, 1200u, 600u}, std::tuple{180, 48u, 48u}, std::tuple{181, 48u, 48u},
                          std::tuple{182, 320u, 40u}, std::tuple{196, 64u, 64u}}) {
    imgtest::ownedPicture p(gdiLoadResourceBitmap(uint16_t(id)));
    ASSERT_NE(p.get(), nullptr) << id;
    EXPECT_EQ(p->width(), w) << id;
    EXPECT_EQ(p->height(), h) << id;
    EXPECT_NE(p->pixels(), nullptr) << id;
  }
  for (uint16_t id : {0, 170, 183, 803}) EXPECT_EQ(gdiLoadResourceBitmap(id), nullptr) << id;
}

// The world map lies in latitude and longitude over the whole picture:
// land where the continents are, water where the oceans and the seas are
// (the places off the grid's lines).
TEST(ProgramPictures, TheWorldMapHasItsLandAndWaterWhereTheyLie) {
  imgtest::ownedPicture p(gdiLoadResourceBitmap(171));
  ASSERT_NE(p.get(), nullptr);
  const QImage& map = *p->pixels();
  const auto water = [&](double longitude, double latitude) {
    const QColor c = map.pixelColor(int((longitude + 180) / 360 * map.width()), int((90 - latitude) / 180 * map.height()));
    return c.blue() > c.red() + 30;
  };
  struct place {
    const char* name;
    double longitude, latitude;
    bool water;
  } places[] = {
      {"Congo", 23, -2, false},       {"Kansas", -100, 39, false},      {"Siberia", 100, 62, false},
      {"Australia", 134, -25, false}, {"Brazil", -55, -10, false},     {"Antarctica", 45, -80, false},
      {"Greenland", -40, 72, false},  {"Atlantic", -25, -15, true},    {"Pacific", -140, -10, true},
      {"Indian Ocean", 75, -25, true}, {"Mediterranean", 18, 35, true}, {"Hudson Bay", -85, 58, true},
  };
  for (const place& at : places) EXPECT_EQ(water(at.longitude, at.latitude), at.water) << at.name;
}

TEST(ThemeIcons, ByTheTypeOfTheExtension) {
  const std::string dir = testenv::freshDir("themed");
  imgtest::path jpg(dir + "/missing.jpg"), pdf(dir + "/a.PDF"), folder(dir), bare(dir + "/README");
  {
    iconTheme adwaita(QStringLiteral("Adwaita"));
    if (QIcon::fromTheme(QStringLiteral("image-x-generic")).isNull()) GTEST_SKIP() << "no icon theme installed";
    // A file that does not exist still gets its type's icon.
    imgtest::ownedPicture a(gdiShellFileIcon(jpg.s, 32)), b(gdiShellFileIcon(pdf.s, 32));
    ASSERT_TRUE(a.get() && b.get());
    EXPECT_EQ(a->width(), 32u);
    EXPECT_EQ(b->height(), 32u);
    EXPECT_FALSE(samePixels(a.get(), b.get()));
    imgtest::ownedPicture small(gdiShellFileIcon(jpg.s, 16));
    ASSERT_NE(small.get(), nullptr);
    EXPECT_EQ(small->width(), 16u);
    if (haveProgramIcons()) {
      imgtest::ownedPicture generic(gdiResourceIcon(gdiIconFile, 32));
      EXPECT_FALSE(samePixels(a.get(), generic.get()));
    }
  }
  if (!haveProgramIcons()) GTEST_SKIP() << "the program's icons are not built in";
  iconTheme none(QStringLiteral("no-such-theme"));
  imgtest::ownedPicture generic(gdiResourceIcon(gdiIconFile, 32)), folderIcon(gdiResourceIcon(gdiIconFolder, 32));
  ASSERT_TRUE(generic.get() && folderIcon.get());
  for (const imgtest::path* p : {&jpg, &pdf, &bare}) {
    imgtest::ownedPicture icon(gdiShellFileIcon(p->s, 32));
    EXPECT_TRUE(samePixels(icon.get(), generic.get())) << strToFileName(p->s);
  }
  imgtest::ownedPicture f(gdiShellFileIcon(folder.s, 32));
  EXPECT_TRUE(samePixels(f.get(), folderIcon.get()));
}

TEST(IconBitmaps, OnTheButtonColourAndForFiles) {
  imgtest::ownedPicture red(imgtest::solid(8, 8, 0xFFFF0000)), clear(imgtest::solid(8, 8, 0x00000000));
  imgtest::ownedPicture onButton(gdiIconBitmap(red.get(), 16)), empty(gdiIconBitmap(clear.get(), 16));
  ASSERT_TRUE(onButton.get() && empty.get());
  EXPECT_EQ(onButton->width(), 16u);
  EXPECT_EQ(QColor(onButton->pixels()->pixel(8, 8)), QColor(Qt::red));
  EXPECT_EQ(QColor(empty->pixels()->pixel(8, 8)), QGuiApplication::palette().color(QPalette::Button));
  EXPECT_EQ(gdiIconBitmap(nullptr, 16), nullptr);

  // A picture file's own picture fitted on the background; another file
  // its type's icon on the button colour.
  const std::string dir = testenv::freshDir("forfiles");
  testenv::writeFile(dir + "/wide.png", imgtest::encoded(QImage(64, 32, QImage::Format_RGB32), "png"));
  imgtest::path png(dir + "/wide.png"), text(dir + "/notes.txt");
  imgtest::ownedPicture own(gdiIconForFile(png.s, 100, 0x00FF00));
  ASSERT_NE(own.get(), nullptr);
  EXPECT_EQ(own->width(), 32u);
  EXPECT_EQ(own->height(), 32u);
  EXPECT_EQ(QColor(own->pixels()->pixel(16, 2)), QColor(Qt::green));  // above the 32 x 16 picture
  iconTheme adwaita(QStringLiteral("Adwaita"));
  imgtest::ownedPicture typed(gdiIconForFile(text.s, 100, 0x00FF00));
  if (!typed.get() && !haveProgramIcons()) return;  // neither a theme icon nor the program's
  ASSERT_NE(typed.get(), nullptr);
  EXPECT_EQ(typed->width(), 32u);
}

TEST(IconBitmaps, SmallIconsOfTheProgram) {
  imgtest::engineOptions log;
  EXPECT_EQ(gdiSmallIconBitmap(65000), nullptr);
  EXPECT_TRUE(log.logged("-1LL : 65.000 ;")) << "the id without a picture is logged";
  if (!haveProgramIcons()) GTEST_SKIP() << "the program's icons are not built in";
  imgtest::ownedPicture small(gdiSmallIconBitmap(gdiIconFile));
  ASSERT_NE(small.get(), nullptr);
  EXPECT_EQ(small->width(), 13u);
  EXPECT_EQ(small->height(), 13u);
  // The preferences' hooks hand out the same pictures behind their handles.
  const uint64_t handle = prefsImaging().smallIconBitmap(gdiIconFile);
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(samePixels(reinterpret_cast<gdiPicture*>(uintptr_t(handle)), small.get()));
  prefsImaging().deleteBitmap(handle);
}

}  // namespace
