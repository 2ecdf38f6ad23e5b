/*
 * Tests the stored export record, the format lookups and the handling of a selection. The Stored
 * fixture writes raw bytes to a settings store in a fresh folder and reads back what the options
 * load makes of them. The plain tests compare the record's fields, format names and chooser kinds
 * with fixed values. The Selection fixture builds two small catalogs and passes token lists over
 * them to the summary, the container test and the HTML expansion. Lists are freed by the test that
 * made them, and replaced hooks are taken out again.
 */
#include "exchange/exportSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "exchange/exchangeInstall.h"
#include "hexBytes.h"
#include "platform/settingsStore.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "testEnv.h"

namespace {

// The defaults of a fresh record: format 0, column headers on, levels 9999,
// date format 2894, every field switch on but the four left alone, three
// columns, thumbnails and linked images on at 256 and 1024 pixels, font 12.
const char* kDefaultsHex =
    "00000000 00000000 01000000 0f270000 4e0b0000"
    "01010001 00010101 01010101 01000101 01010101 0100"
    "0300 00 01 0001 01 00 0004 0c00";

// Gives a new copy on each call, so a test may change its bytes without affecting the next one.
std::vector<uint8_t> defaults() { return testenv::fromHex(kDefaultsHex); }

class Stored : public ::testing::Test {
 protected:
  // Drops any record held in memory, then points the configuration folder at an empty one, so that
  // neither earlier tests nor the user's own settings reach the load.
  void SetUp() override {
    optReleaseRecord();
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    exchangeInstall();
  }
  void TearDown() override {
    optReleaseRecord();
    setPrefsExportHooks(nullptr);
    pf::settingsCloseThread();
  }
  // The record the options load keeps for the stored bytes.
  static std::vector<uint8_t> loaded(const std::vector<uint8_t>& stored) {
    // The bytes are written with their own length, so a record that is too long reaches the load
    // as such. EXPECT is used because gtest's ASSERT macros cannot stand in a function that
    // returns a value.
    EXPECT_EQ(pf::settingsWrite(pf::settingsStorePath(), "SOFTWARE\\QOR\\Orvisto", "prfExport", 3, stored.data(),
                                stored.size()),
              pf::storeStatus::ok);
    std::vector<uint8_t> out(expSettingsSize);
    optGetExportSettings(out.data());
    return out;
  }
};

// A record that fails the check is replaced as a whole: the result must equal the defaults in
// every byte, including fields that were fine in the stored one.
TEST_F(Stored, TheLoadKeepsAValidRecordAndDefaultsTheOthers) {
  ASSERT_EQ(defaults().size(), expSettingsSize);
  std::vector<uint8_t> good = defaults();
  exportSettings s = expSettingsFromBytes(good.data());
  s.format = expFormatXml;
  s.chooserKind = 2;
  s.levels = 12345;   // levels are not checked
  s.dateFormat = -1;  // the locale's date format stays chosen
  s.linkedImages = 0;
  expSettingsToBytes(s, good.data());

  // Each entry spoils one thing in an otherwise valid record. The low byte comes first, so
  // changing byte 0 from 0xB1 to 0xB4 turns format 7345 into 7348, the first code past the table.
  struct {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  } bad[] = {
      {"56 bytes", [](std::vector<uint8_t>& b) { b.resize(56, 0); }},
      {"format 7348", [](std::vector<uint8_t>& b) { b[0] = 0xB4; }},  // 7348 = 0x1CB4
      {"date 2903", [](std::vector<uint8_t>& b) { b[16] = 0x57; }},   // 2903 = 0x0B57
      {"chooser 3", [](std::vector<uint8_t>& b) { b[4] = 3; }},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    c.spoil(b);
    EXPECT_EQ(testenv::hex(loaded(b).data(), expSettingsSize), testenv::hex(defaults().data(), expSettingsSize));
    // Without this the next pass could be answered from the record already in memory instead of
    // the newly stored bytes.
    optReleaseRecord();
  }
  const std::vector<uint8_t> kept = loaded(good);
  EXPECT_EQ(kept, good);
  EXPECT_EQ(expSettingsFromBytes(kept.data()).levels, 12345);
  EXPECT_EQ(expSettingsFromBytes(kept.data()).dateFormat, -1);
}

TEST(ExportSettings, FieldsLieAtTheirOffsets) {
  const std::vector<uint8_t> d = defaults();
  const exportSettings s = expSettingsFromBytes(d.data());
  // The levels start at byte 12, after two 4-byte fields and four switches; 0f 27 00 00 read low
  // byte first is 0x270F, or 9999.
  EXPECT_EQ(s.levels, 9999);
  EXPECT_EQ(s.dateFormat, 2894);
  EXPECT_EQ(s.columns, 3);
  EXPECT_EQ(s.thumbnailSize, 256);
  EXPECT_EQ(s.imageSize, 1024);
  EXPECT_EQ(s.fontSize, 12);
  EXPECT_EQ(s.includeIptc, 1);
  // Switched off in the defaults while its neighbours are on, so a field shifted by one byte would
  // show here.
  EXPECT_EQ(s.includeContent, 0);
  uint8_t back[expSettingsSize];
  expSettingsToBytes(s, back);
  // Compares the reserved bytes as well, which no named check above covers.
  EXPECT_EQ(std::memcmp(back, d.data(), expSettingsSize), 0);
  EXPECT_FALSE(expSettingsValid(nullptr));
}

TEST(ExportFormats, NamesAndChooserKinds) {
  struct {
    const char16_t* name;
    int32_t code;
  } names[] = {{u"htmlcs", expFormatHtmlSheet}, {u"Xml", expFormatXml}, {u"TXT", expFormatText},
               {u"csv", expFormatCsv},          {u"HTMLSH", expFormatHtmlStructured},
               {u"html", expFormatHtmlReport},  {u"HTML5", 0}, {u"", 0}, {u"XM", 0}};
  // No free follows, because expFormatFromName itself disposes of temporary names. "HTML5" and
  // "XM" show that neither a longer name nor a prefix matches.
  for (const auto& n : names) EXPECT_EQ(expFormatFromName(strFromView(n.name, true)), n.code) << int(n.code);

  struct {
    int32_t code;
    int32_t kind;
  } kinds[] = {{0, 0}, {7342, 0}, {7343, 1}, {7344, 5}, {7345, 2}, {7346, 5}, {7347, 5}, {7348, 0}, {-1, 0}};
  for (const auto& k : kinds) EXPECT_EQ(expFormatDefault(k.code), k.kind) << k.code;
}

// Catalogs A (three items) and B (one), as the catalog list holds them.
class Selection : public ::testing::Test {
 protected:
  // In catalog A item 1 is a folder that holds items 2 and 3, so A has three items but a single
  // top-level one. The expected counts below rest on this shape.
  void SetUp() override {
    a_ = dbTestAdd(dbTestHeader(), {{ceName, "A"}});
    b_ = dbTestAdd(dbTestHeader(), {{ceName, "B"}});
    dbTestLoadItems(a_, {item(1, 0, itemFlagFolder), item(2, 1, 0), item(3, 1, 0)});
    dbTestLoadItems(b_, {item(1, 0, 0)});
    dbGetCatPtr(a_)->parentFolderId = 0;
  }
  static itemInfo item(uint32_t id, uint32_t parent, uint32_t flags) {
    itemInfo it{};
    it.itemId = id;
    it.parentId = parent;
    it.flags = flags;
    it.size = 100 * id;
    return it;
  }
  Token itemOf(uint32_t cat, uint32_t id) const { return Token{tokenKindItem, 0, cat, id, 0}; }
  // The caller owns the returned list and must free it. The extra element of capacity gives even
  // an empty list a table.
  static DA list(std::initializer_list<Token> ts) {
    DA d{};
    memInitDA(&d, sizeof(Token), ts.size() + 1, false);
    for (const Token& t : ts) memAppendDA(&d, &t);
    return d;
  }
  dbTestStorage storage_;
  uint32_t a_ = 0, b_ = 0;
};

TEST_F(Selection, CatalogsCountAtEveryChangeOfCatalog) {
  uint32_t cats = 0, found = 0, boxes = 0;
  uint64_t items = 0;
  // Three tokens of A form one run and the token of B another, hence two catalogs.
  DA one = list({itemOf(a_, 1), itemOf(a_, 2), itemOf(a_, 3), itemOf(b_, 1)});
  EXPECT_EQ(expSelectionSummary(one, &cats, &items, &found, &boxes, nullptr), stOk);
  EXPECT_EQ(cats, 2u);
  EXPECT_EQ(items, 4u);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(boxes, 1u);  // the folder item
  DA aba = list({itemOf(a_, 2), itemOf(a_, 3), itemOf(b_, 1), itemOf(a_, 2)});
  EXPECT_EQ(expSelectionSummary(aba, &cats, nullptr, nullptr, nullptr, nullptr), stOk);
  EXPECT_EQ(cats, 3u);
  // A catalog adds its item count; a found item one item.
  DA mixed = list({dbCatToken(a_), Token{tokenKindFoundItem, tokenNoId, 7, 1, 0}});
  // A adds its 3 items and the found item 1, which makes 4. The found item adds no catalog, and
  // the one container is A itself.
  EXPECT_EQ(expSelectionSummary(mixed, &cats, &items, &found, &boxes, nullptr), stOk);
  EXPECT_EQ(cats, 1u);
  EXPECT_EQ(items, 4u);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(boxes, 1u);
  // A count beyond the table stops the walk.
  mixed.count = mixed.capacity + 5;
  EXPECT_EQ(expSelectionSummary(mixed, &cats, nullptr, nullptr, nullptr, nullptr), stNotFound);
  // The true count is put back before the list is freed, so the free sees a consistent block.
  mixed.count = 2;
  for (DA* d : {&one, &aba, &mixed}) memFreeDA(d);
}

TEST_F(Selection, ContainersAndTheHtmlExpansion) {
  EXPECT_TRUE(expTokenIsContainer(dbCatToken(a_)));
  EXPECT_TRUE(expTokenIsContainer(itemOf(a_, 0)));  // the catalog's root
  EXPECT_TRUE(expTokenIsContainer(itemOf(a_, 1)));
  EXPECT_FALSE(expTokenIsContainer(itemOf(a_, 2)));
  EXPECT_TRUE(expTokenIsContainer(tokenCatFolder(0)));

  // One catalog: its top-level items, and the catalog as the source.
  DA cat = list({dbCatToken(a_)});
  Token source{};
  ASSERT_EQ(expHtmlExpandSelection(&cat, &source), stOk);
  // Only item 1 lies at the top level; items 2 and 3 are its children and are not listed.
  ASSERT_EQ(cat.count, 1u);
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&cat, 0))->id3, 1u);
  EXPECT_EQ(source.kind, tokenKindCatalog);
  EXPECT_EQ(source.id2, a_);
  // One catalog folder: its catalogs.
  DA folder = list({tokenCatFolder(0)});
  source = Token{};
  ASSERT_EQ(expHtmlExpandSelection(&folder, &source), stOk);
  EXPECT_EQ(folder.count, 2u);
  EXPECT_EQ(source.kind, tokenKindCatFolder);
  // One item and two tokens stay as they are.
  for (DA d : {list({itemOf(a_, 1)}), list({dbCatToken(a_), dbCatToken(b_)})}) {
    const uint64_t before = d.count;
    source = Token{};
    EXPECT_EQ(expHtmlExpandSelection(&d, &source), stOk);
    EXPECT_EQ(d.count, before);
    EXPECT_EQ(source.kind, 0);
    memFreeDA(&d);
  }
  // A found item that stands for a catalog expands as the catalog does; one
  // whose find is gone stays.
  static uint32_t catOfHit;
  // The hook captures nothing and so reads a static. It is assigned separately because an
  // initialiser would run only the first time.
  catOfHit = a_;
  dbFindHooks hits{};
  hits.hitRef = [](uint32_t findId, uint32_t, Token* out) -> statusCode {
    if (findId != 7) return stNotFound;
    *out = dbCatToken(catOfHit);
    return stOk;
  };
  dbSetFindHooks(&hits);
  DA found = list({Token{tokenKindFoundItem, tokenNoId, 7, 0, 0}});
  source = Token{};
  EXPECT_EQ(expHtmlExpandSelection(&found, &source), stOk);
  ASSERT_EQ(found.count, 1u);
  // The hit has been replaced by the top-level item of the catalog it stands for, not by the
  // catalog's own token.
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&found, 0))->kind, tokenKindItem);
  EXPECT_EQ(source.id2, a_);
  // The hook knows only find 7, so 99 cannot be resolved. The token stays a found item, and the
  // call still succeeds.
  DA gone = list({Token{tokenKindFoundItem, tokenNoId, 99, 0, 0}});
  source = Token{};
  EXPECT_EQ(expHtmlExpandSelection(&gone, &source), stOk);
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&gone, 0))->kind, tokenKindFoundItem);
  // Taken out before hits goes out of scope, so that later tests do not run with this hook.
  dbSetFindHooks(nullptr);
  for (DA* d : {&cat, &folder, &found, &gone}) memFreeDA(d);
}

}  // namespace
