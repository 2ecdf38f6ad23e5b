#include "frame/submenus/submenus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/byteOrder.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "imaging/barcodeEngine.h"
#include "readers/image/exifReader.h"
#include "frame/submenus/menuModelShape_test.h"

namespace {

namespace fs = std::filesystem;

// An EXIF record as our reader stores it, with or without a position.
std::string exifRecord(bool gps) {
  std::string r(exiHeaderSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(r.data());
  std::memcpy(p, "exi1", 4);
  putBE16(p + exiHeaderSizeField, exiHeaderSize);
  if (gps) {
    p[exiGpsVersion] = 2;
    putBE16(p + exiLatitude, 48), putBE16(p + exiLatitude + 2, 1);
    p[exiLatitudeRef] = 'N';
    putBE16(p + exiLongitude, 2), putBE16(p + exiLongitude + 2, 1);
    p[exiLongitudeRef] = 'E';
  }
  return r;
}

// An IPTC record whose city text is five characters long.
std::string iptcWithCity() {
  std::string r(80, '\0');
  r[20 + 2 * 9 + 1] = 5;
  return r;
}

bool g_clipboardIptc = false;
bool clipboardIptc() { return g_clipboardIptc; }

// Whether the barcode tool is found: PATH at an empty folder or at one
// holding a stand-in "zint", then a forced look.
class barcodeTool {
 public:
  explicit barcodeTool(bool present) {
    const char* p = std::getenv("PATH");
    saved_ = p ? p : "";
    dir_ = fs::temp_directory_path() / "submenusZint";
    fs::create_directories(dir_);
    if (present) {
      std::ofstream(dir_ / "zint") << "#!/bin/sh\n";
      fs::permissions(dir_ / "zint", fs::perms::owner_all);
    }
    setenv("PATH", dir_.c_str(), 1);
    barcodeAvailable(true);
  }
  ~barcodeTool() {
    setenv("PATH", saved_.c_str(), 1);
    fs::remove_all(dir_);
    barcodeAvailable(true);
  }

 private:
  std::string saved_;
  fs::path dir_;
};

class submenus : public ::testing::Test {
 protected:
  void SetUp() override {
    optSetBool(prfWriteExtendedCatalogs, 1);
    optSetBool(prfEnableFileDelete, 0);
    dspSubmenuHooks h{};
    h.clipboardHasIptc = clipboardIptc;
    setDspSubmenuHooks(&h);
    g_clipboardIptc = false;
    cat_ = dbTestAdd(dbTestHeader(), {{2, "a comment"}});
    itemInfo commented = item(4);
    commented.flags |= itemFlagComment;
    dbTestLoadItems(cat_, {item(1), item(2), item(3), commented, item(5)},
                    {{1, ieName, "gps.jpg"},
                     {1, ieExif, exifRecord(true)},
                     {2, ieName, "song.mp3"},
                     {2, ieAudioTags, std::string(64, '\0')},
                     {3, ieName, "notes.txt"},
                     {4, ieName, "plain.jpg"},
                     {4, ieIptc, iptcWithCity()},
                     {4, ieTagged, dbTestTagged(11, "Mail")},
                     {5, ieName, "box.jpg"},
                     {5, ieTagged, dbTestTagged(tvContainerItems, "x")}});
  }
  void TearDown() override { setDspSubmenuHooks(nullptr); }
  static itemInfo item(uint32_t id) {
    itemInfo r{};
    r.itemId = id;
    return r;
  }
  Token itemToken(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }
  Token catalogToken() const { return Token{tokenKindCatalog, 0, cat_, tokenNoId, 0}; }

  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

TEST_F(submenus, CopyMenuGroupsForEachKindOfToken) {
  const Token preset{tokenKindPreset, 0, 0, 3, 0};
  struct row {
    const char* what;
    Token token;
    bool zint;
    const char* shape;
  };
  const row rows[] = {
      // The main menu's skeleton and the several rows' popup: four groups,
      // every entry enabled (the selection decides later; several rows copy
      // their comments too).
      {"empty", Token{}, true,
       "44002 44004 44005 44003 | 44006 44012 44007 44017 44000@ | 44013 44014 44015 | 44009 44010 44011 44008"},
      {"empty without zint", Token{}, false,
       "44002 44004 44005 44003 | 44006 44012 44007 44017 44000@ | 44013 44014- 44015 | 44009 44010 44011 44008"},
      // A JPEG with a position and nothing else: the item group only.
      {"jpeg with gps", itemToken(1), true, "44002 44004 44005 44003- | 44006- 44012 44007- 44017- 44000@"},
      // A song: basic, item and audio groups.
      {"song", itemToken(2), true,
       "44002 44004 44005 44003- | 44006- 44012 44007- 44017- 44000-@ | 44009 44010 44011 44008"},
      // A commented item with an IPTC record.
      {"commented", itemToken(4), true, "44002 44004 44005 44003 | 44006- 44012 44007- 44017 44000-@"},
      {"catalog", catalogToken(), true, "44002 44004 44005 44003 | 44013 44014 44015"},
      {"catalog without zint", catalogToken(), false, "44002 44004 44005 44003 | 44013 44014- 44015"},
      {"preset", preset, true, "44002 44004 44005 44003- | 44017"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    barcodeTool tool(r.zint);
    const dspMenuModel m = dspCopyMenu(r.token);
    EXPECT_EQ(shape(m, true), r.shape);
  }
  // The texts that are not plain string lookups.
  const dspMenuModel m = dspCopyMenu(Token{});
  EXPECT_EQ(m.entries.size(), 16u);
  EXPECT_EQ(m.find(44017)->text, u"XMP");
  EXPECT_EQ(m.find(44000)->text, u"Geotag(GPS)");
  EXPECT_EQ(m.find(44005)->text, u"Folder Path");
}

TEST_F(submenus, MetadataMenuGreying) {
  struct row {
    const char* what;
    Token token;
    bool noCopy, repair, clipboard, readOnly;
    const char* shape;
  };
  const row rows[] = {
      {"empty", Token{}, false, false, false, false, "44017- 44018- | 40156- 40158- | 40179- | 40132 40178-"},
      // IPTC record, contact info tag, a JPEG: all enabled; with repair.
      {"full item", itemToken(4), false, true, true, false, "44017 44018 | 40156- 40158 | 40179 | 40132 40178 | 47421"},
      {"several selected", itemToken(4), true, false, true, false,
       "44017- 44018 | 40156- 40158- | 40179 | 40132 40178"},
      // Read-only: no paste and no update, even with a record on the clipboard.
      {"read-only", itemToken(4), false, false, true, true, "44017 44018- | 40156- 40158 | 40179 | 40132- 40178"},
      // A container's items: no paste, update or write-back.
      {"container items", itemToken(5), false, false, true, false,
       "44017- 44018- | 40156- 40158- | 40179- | 40132- 40178-"},
      // A text file cannot carry XMP.
      {"text file", itemToken(3), false, false, false, false, "44017- 44018- | 40156- 40158- | 40179- | 40132 40178-"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    g_clipboardIptc = r.clipboard;
    optSetBool(prfWriteExtendedCatalogs, r.readOnly ? 0 : 1);
    EXPECT_EQ(shape(dspXmpMenu(r.token, r.noCopy, r.repair), true), r.shape);
  }
  EXPECT_EQ(dspXmpMenu(Token{}, false, false).find(44017)->text, u"Copy XMP record");
}

TEST_F(submenus, DeleteAndRenameMenus) {
  struct row {
    bool catalog, found, album, duplicates, fileDelete;
    const char* shape;
  };
  const row rows[] = {
      {true, true, true, false, false, "40125 40127 40010 40126-"},
      {true, true, true, true, true, "40125 40127 40010 40126 | 41140 41141 | 41142"},
      // A duplicate-finder list: no leading separator, all greyed without 470.
      {false, false, false, true, false, "41140- 41141- | 41142-"},
      {false, false, false, true, true, "41140 41141 | 41142"},
      {false, false, false, false, true, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.shape);
    optSetBool(prfEnableFileDelete, r.fileDelete);
    EXPECT_EQ(shape(dspDeleteMenu(r.catalog, r.found, r.album, r.duplicates), true), r.shape);
  }
  EXPECT_EQ(dspDeleteMenu(true, false, false, false).find(40010)->text, u"Delete from catalog\tCtrl+R");
  EXPECT_EQ(dspDeleteMenu(true, false, false, false, u"&Delete").find(40010)->text, u"&Delete");
  const dspMenuModel rename = dspRenameMenu();
  EXPECT_EQ(shape(rename, true), "40007 40128");
  EXPECT_EQ(rename.entries[1].text, u"Rename item and original file");
}

}  // namespace
