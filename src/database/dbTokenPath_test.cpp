/*
 * Compares the paths and names made from tokens with whole expected strings. The fixture builds
 * the same small library before each test, and single tests add to it: catalogs 33 to 36, folder
 * 9, or an item table for catalog 32. Blocks are turned into UTF-8 text for the comparison, and a
 * log capture is opened just before the calls whose messages matter. The find engine is played by
 * a table of hooks that one test installs and takes out again.
 */
#include "database/dbTokenPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

constexpr uint32_t M1 = 0xFFFFFFFFu;
const std::string kRoot = "/srv/Catalog Library";

std::string path(const Token& t, bool follow = false, bool folderOnly = false, bool noStart = false,
                 bool bounded = false) {
  return dbTestUtf8(dbTokenPath(t, follow, folderOnly, noStart, bounded));
}

// The record starts zeroed, so fields other than these three are 0 in every test item.
itemInfo item(uint32_t id, uint32_t parent, uint32_t flags) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.flags = flags;
  return r;
}

// Root, A (1), B (2) inside A; the folder Linked (3) reached through a
// shortcut whose target lies elsewhere; catalog 30 in B, the folder catalog
// 31 of "Photos/2019" in the root, the volume catalog 32 in A.
class TokenPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder(kRoot);
    dbTestFolder(0, "A", 1);
    dbTestFolder(1, "B", 2);
    dbTestFolder(1, "Linked", 3);
    // The three texts of folder 3 differ on purpose: its own name is used in place, the target
    // when shortcuts are followed, and the .lnk name for the shortcut file, so a mix-up shows in
    // the result.
    dbSetCatFldText(3, cfShortcutName, u"Linked.lnk");
    dbSetCatFldText(3, cfShortcutTarget, u"/mnt/elsewhere");
    // Without the lock, folder 3 would count as a plain folder: its target would be ignored and
    // its shortcut path would be empty.
    dbLockCatFld(3);
    CatHeader h = dbTestHeader(30);
    h.parentFolderId = 2;
    dbTestAdd(h, {{ceFileName, "Disc.orvisto7"}});
    h = dbTestHeader(31);
    h.flags |= catFlagFolderCatalog;
    // The start path is given in its stored form with colons; the paths expected below show it as
    // Photos/2019.
    dbTestAdd(h, {{ceFileName, "Photos.orvisto7"}, {ceStartPath, "Photos:2019:"}});
    // Trips / pack.zip / inner / a.jpg, and an item shown under another name.
    dbTestLoadItems(31,
                    {item(1, 0, itemFlagFolder), item(2, 1, itemFlagArchive | 1), item(3, 2, itemFlagFolder | itemFlagInArchive),
                     item(4, 3, itemFlagInArchive), item(5, 1, itemFlagOriginalName)},
                    {{1, ieName, "Trips"}, {2, ieName, "pack.zip"}, {3, ieName, "inner"}, {4, ieName, "a.jpg"},
                     {5, ieName, "Shown"}, {5, ieOriginalName, "real.jpg"}});
    h = dbTestHeader(32);
    h.parentFolderId = 1;
    dbTestAdd(h, {{ceFileName, "Volume.hlv"}});
  }
  void TearDown() override { optReleaseRecord(); }
  dbTestStorage storage_;
};

// Item 4 of catalog 31 shows how the options cut one chain, 4, 3, 2, 1. Followed, items 4 and 3
// are left out as archive entries, while pack.zip stays because it carries the archive flag
// itself. Bounded, the walk stops on reaching pack.zip, which leaves inner/a.jpg. Folder only, it
// starts at item 3.
TEST_F(TokenPaths, FoldersCatalogsAndItems) {
  const struct {
    const char* what;
    std::string got, want;
  } rows[] = {
      {"root", path(tokenCatFolder(0)), kRoot + "/"},
      {"folder", path(tokenCatFolder(2)), kRoot + "/A/B/"},
      {"catalog", path(dbCatToken(30)), kRoot + "/A/B/Disc.orvisto7"},
      {"catalog folder only", path(dbCatToken(30), false, true), kRoot + "/A/B/"},
      {"linked folder followed", path(tokenCatFolder(3), true), "/mnt/elsewhere/"},
      {"linked folder in its place", path(tokenCatFolder(3)), kRoot + "/A/Linked/"},
      {"linked folder's shortcut", dbTestUtf8(dbCatFldShortcutPath(3)), kRoot + "/A/Linked.lnk"},
      {"plain folder has no shortcut", dbTestUtf8(dbCatFldShortcutPath(2)), ""},
      {"folder not in the list", path(tokenCatFolder(77)), ""},
      {"item display path", path(tokenItem(31, 4)), "Photos/2019/Trips/pack.zip/inner/a.jpg"},
      {"item followed ends at the archive", path(tokenItem(31, 4), true), "Photos/2019/Trips/pack.zip"},
      {"item inside its archive", path(tokenItem(31, 4), false, false, true, true), "inner/a.jpg"},
      {"item's folder", path(tokenItem(31, 4), false, true), "Photos/2019/Trips/pack.zip/inner"},
      {"item without start path", path(tokenItem(31, 4), false, false, true), "Trips/pack.zip/inner/a.jpg"},
      {"catalog root", path(tokenItem(31, 0)), "Photos/2019"},
      {"display name", path(tokenItem(31, 5)), "Photos/2019/Trips/Shown"},
      {"name on disk", path(tokenItem(31, 5), true), "Photos/2019/Trips/real.jpg"},
      {"missing item", path(tokenItem(31, 9)), ""},
      {"other kinds", path(Token{7, 1, 2, M1, 0}), ""},
  };
  // The paths were all made while the table was built; a row that differs is reported by its label
  // and the rest are still compared.
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  // A catalog without a file name has no path.
  CatHeader h = dbTestHeader(33);
  dbTestAdd(h);
  EXPECT_EQ(path(dbCatToken(33)), "");
  EXPECT_EQ(dbTestUtf8(dbCatDisplayName(30)), kRoot + "/A/B/Disc.orvisto7");
  // The mark alone switches the display name from the file's path to the shortcut's target text,
  // which is why the same catalog gives two names here.
  dbGetCatPtr(30)->viaShortcut = 1;
  dbSetCatText(30, ceShortcutTarget, strFromView(u"/mnt/cats/Disc.orvisto7", true));
  EXPECT_EQ(dbTestUtf8(dbCatDisplayName(30)), "/mnt/cats/Disc.orvisto7");
}

// An item 40 levels deep has its whole path; a chain that runs in a circle
// has none.
TEST_F(TokenPaths, DeepChainsAndCircles) {
  std::string want;
  std::vector<itemInfo> records;
  std::vector<dbTestEntry> names;
  // Item i has parent i - 1, so item 1 is at the top. Forty levels are more than the 32 the path
  // code keeps in its fixed array, so the chain moves to the vector on the 33rd.
  for (uint32_t i = 1; i <= 40; ++i) {
    records.push_back(item(i, i - 1, i < 40 ? uint32_t{itemFlagFolder} : 0));
    names.push_back({i, ieName, "d" + std::to_string(i)});
    want += (i > 1 ? "/d" : "d") + std::to_string(i);
  }
  // Items 50 and 51 are each other's parent. Their ids also lie beyond the 42 records of the
  // table, so they are found by search, while ids 1 to 40 sit at their own places.
  records.push_back(item(50, 51, 0));
  records.push_back(item(51, 50, itemFlagFolder));
  names.push_back({50, ieName, "x"});
  names.push_back({51, ieName, "y"});
  CatHeader* h = dbGetCatPtr(32);
  memInitDA(&h->itemTable, sizeof(itemInfo), records.size(), true);
  for (const itemInfo& r : records) memAppendDA(&h->itemTable, &r);
  // The walk is limited by this count and not by the table's, so it has to be set by hand. With 42
  // records it reads 43 steps round the circle and then gives up.
  h->itemCount = records.size();
  memInitFDA(&h->itemData, 256, false);
  for (const dbTestEntry& e : names)
    memChFDA(&h->itemData, e.itemId, e.type, static_cast<uint32_t>(e.bytes.size()), e.bytes.data());
  EXPECT_EQ(path(tokenItem(32, 40)), want);
  // Opened after the good path, so the count covers the circle alone: one line for the whole walk,
  // not one per step.
  logCapture log(1);
  EXPECT_EQ(path(tokenItem(32, 50)), "");
  EXPECT_EQ(log.count("22.002"), 1u);
}

// Names read as the catalog stores them: UTF-8 (an invalid byte becomes
// U+FFFD) or the ANSI code page up to a NUL; separators a name begins with
// are dropped, and an empty name ends the path.
TEST_F(TokenPaths, NamesInBothTextForms) {
  CatHeader h = dbTestHeader(34);
  dbTestAdd(h, {{ceFileName, "Utf8.orvisto7"}});
  dbTestLoadItems(34, {item(1, 0, itemFlagFolder), item(2, 1, itemFlagFolder), item(3, 2, itemFlagFolder), item(4, 3, 0)},
                  {{1, ieName, "Fotos"}, {2, ieName, "/\xC3\x9C" "ber"}, {3, ieName, "/"}, {4, ieName, "a\xFF.jpg"}});
  // Item 3 is only a separator: it adds nothing, yet the path goes on to item 4. The literals are
  // split after the escape because b and e are hex digits and would be read as part of it.
  EXPECT_EQ(path(tokenItem(34, 4)), "Fotos/\xC3\x9C" "ber/a\xEF\xBF\xBD.jpg");
  h = dbTestHeader(35);
  // Clearing the flag makes the names of this catalog be read through the ANSI code page.
  h.flags &= ~uint32_t{catFlagUtf8Texts};
  dbTestAdd(h, {{ceFileName, "Ansi.orvisto7"}});
  dbTestLoadItems(35, {item(1, 0, itemFlagFolder), item(2, 1, itemFlagFolder), item(3, 2, itemFlagFolder), item(4, 3, 0)},
                  {{1, ieName, "\xDC" "ber"}, {2, ieName, std::string("ab\0cd", 5)}, {3, ieName, std::string("\0x", 2)},
                   {4, ieName, "c.jpg"}});
  EXPECT_EQ(path(tokenItem(35, 2)), "\xC3\x9C" "ber/ab");
  // Item 3 begins with a NUL and so counts as empty, which ends the path before c.jpg; the result
  // equals that of item 2. The explicit lengths above keep the bytes from the NUL on in the
  // strings.
  EXPECT_EQ(path(tokenItem(35, 4)), "\xC3\x9C" "ber/ab");
  // Longer ANSI names, read eight bytes at a time: a code page byte or a
  // NUL past the first eight, a name of separators, separators in front.
  h = dbTestHeader(36);
  h.flags &= ~uint32_t{catFlagUtf8Texts};
  dbTestAdd(h, {{ceFileName, "Ansi2.orvisto7"}});
  dbTestLoadItems(36,
                  {item(1, 0, itemFlagFolder), item(2, 1, itemFlagFolder), item(3, 2, itemFlagFolder),
                   item(4, 3, itemFlagFolder), item(5, 4, 0)},
                  {{1, ieName, "Urlaubsfotos 2019 \xC4gypten"}, {2, ieName, "//"}, {3, ieName, "//Sommer"},
                   {4, ieName, std::string("Ausfl\xFCge\0 alt", 13)}, {5, ieName, std::string("0123456789abcdef\0z", 18)}});
  // In the first name 18 plain bytes precede the code page byte: two blocks of eight are copied
  // whole, the next two bytes singly, and the rest is decoded. In the last name the NUL follows
  // exactly two blocks, so the z after it is dropped.
  EXPECT_EQ(path(tokenItem(36, 5)), "Urlaubsfotos 2019 \xC3\x84gypten/Sommer/Ausfl\xC3\xBCge/0123456789abcdef");
}

TEST_F(TokenPaths, FoundItemsThroughTheFindEngine) {
  dbFindHooks f{};
  // Only find 4 is known. Hit 1 stands for item 4 of catalog 31, hit 2 for its folder item 1, and
  // any other hit for the catalog itself.
  f.hitRef = [](uint32_t find, uint32_t hit, Token* out) -> statusCode {
    if (find != 4) return stNotFound;
    *out = hit == 1 ? Token{3, 0, 31, 4, 0} : hit == 2 ? Token{3, 0, 31, 1, 0} : Token{2, 0, 31, M1, 0};
    return stOk;
  };
  f.itemFlags = [](const Token* t) -> uint32_t { return t->id3 == 2 ? uint32_t{itemFlagFolder} : 0u; };
  // Field 6 answers with the parent path and every other field with the name, so a path that asks
  // for the wrong column comes out visibly wrong.
  f.columnValue = [](const Token* t, uint16_t field, uint32_t, int32_t) -> strBlock {
    if (field == 6) return strFromView(t->id3 == 3 ? u"Catalogs" : u"Trips/pack.zip/inner");
    return strFromView(t->id3 == 2 ? u"Trips" : u"a.jpg");
  };
  dbSetFindHooks(&f);
  EXPECT_EQ(path(Token{5, M1, 4, 1, 0}), "Photos/2019/Trips/pack.zip/inner/a.jpg");
  EXPECT_EQ(path(Token{5, M1, 4, 1, 0}, false, true), "Photos/2019/Trips/pack.zip/inner");
  EXPECT_EQ(path(Token{5, M1, 4, 1, 0}, false, false, true), "Trips/pack.zip/inner/a.jpg");
  EXPECT_EQ(path(Token{5, M1, 4, 2, 0}), "Photos/2019/Trips/pack.zip/inner");  // a folder hit: no name
  // For a hit on a catalog the parent path is the whole answer: neither the start path nor a name
  // is joined to it.
  EXPECT_EQ(path(Token{5, M1, 4, 3, 0}), "Catalogs");                           // a catalog hit
  EXPECT_EQ(path(Token{5, M1, 9, 1, 0}), "");                                   // find gone
  // The hooks are set outside the fixture, so they are taken out before f goes out of scope and
  // other tests run. The expectations above do not return early, so this line is reached even when
  // one fails.
  dbSetFindHooks(nullptr);
}

TEST_F(TokenPaths, EightBitPathsFitTheirBuffer) {
  char buf[256];
  Token t = dbCatToken(30);
  // A wrong folder is put in on purpose: the call has to replace it with the catalog's own folder,
  // 2, and build the path from that.
  t.id1 = 0;
  ASSERT_EQ(dbTokenPathA(&t, buf, sizeof buf), stOk);
  EXPECT_STREQ(buf, (kRoot + "/A/B/Disc.orvisto7").c_str());
  EXPECT_EQ(t.id1, 2u);
  logCapture log(1);
  // The path takes 38 bytes and a closing zero. The root alone is 20 bytes long, so even that
  // would not fit here with its zero.
  char small[20];
  EXPECT_EQ(dbTokenPathA(&t, small, sizeof small), stFail);
  EXPECT_TRUE(log.has("too long"));
  // A folder with an empty name is in the list but cannot be part of a path, so it fails like a
  // missing one.
  dbTestFolder(2, "", 9);
  Token unnamed = tokenCatFolder(9);
  EXPECT_EQ(dbTokenPathA(&unnamed, buf, sizeof buf), stNotFound);
  Token item = tokenItem(31, 1);
  // An item token is refused by its kind before the buffer is written to.
  EXPECT_EQ(dbTokenPathA(&item, buf, sizeof buf), stFail);
}

}  // namespace
