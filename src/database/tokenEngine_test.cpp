#include "database/tokenEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenValues.h"
#include "database/dbTokenLists.h"
#include "database/dbItemTree.h"
#include "database/dbItemTexts.h"
#include "database/dbCatTexts.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "prefs/optionsColumns.h"
#include "system/debug.h"
#include "dbCatalogs.h"
#include "hexBytes.h"
#include "logCapture.h"
#include "testEnv.h"

namespace {

constexpr uint32_t M1 = tokenNoId, M2 = tokenMissingId;

std::string show(const Token& t) {
  return "{" + std::to_string(static_cast<int16_t>(t.kind)) + ", " + std::to_string(static_cast<int32_t>(t.id1)) +
         ", " + std::to_string(static_cast<int32_t>(t.id2)) + ", " + std::to_string(static_cast<int32_t>(t.id3)) +
         ", " + std::to_string(static_cast<int32_t>(t.id4)) + "}";
}
bool same(const Token& a, const Token& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
#define EXPECT_TOKEN(got, want) EXPECT_PRED2(same, got, want) << show(got) << " wanted " << show(want)

itemInfo item(uint32_t id, uint32_t parent, bool folder = false) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.flags = folder ? uint32_t{itemFlagFolder} : 0u;
  return r;
}

std::string le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The database of the tests: folders 0 (root), 4 and 6 below it, 8 below 4;
// catalog 7 in folder 8 with the items 1 / 2 / 3 (3 shows the preview of
// item 1) and the pair 5, 6 that name each other as parent; catalog 9 in
// folder 4.
class tokenDb {
 public:
  tokenDb() {
    for (auto [id, parent] : {std::pair{0u, M1}, {4u, 0u}, {6u, 0u}, {8u, 4u}}) {
      catFld f{};
      f.folderId = id;
      f.parentId = parent;
      f.editable = 1;
      dbAddCatFld(f);
    }
    CatHeader h = dbTestHeader(7);
    h.parentFolderId = 8;
    dbTestAdd(h, {{1, "Holiday"}});
    h = dbTestHeader(9);
    h.parentFolderId = 4;
    dbTestAdd(h);
    itemInfo tagged = item(3, 2);
    tagged.flags |= itemFlagTagged;
    dbTestLoadItems(7, {item(1, 0, true), item(2, 1, true), tagged, item(5, 6, true), item(6, 5, true)},
                    {{2, ieName, "Trip"}, {3, ieName, "beach.jpg"}, {3, ieTagged, dbTestTagged(tvPreviewItem, le32(1))}});
  }

 private:
  dbTestStorage storage_;
};

// The owners above the database, scripted: album groups 1 (root, parent 0)
// and 3 below it with album 11; smart-folder groups 2 (root) and 5 below it
// with smart folder 12; keywords 10 (top), 12 below 10, 13 below 12, 16 below
// the missing 15, 19 below 18 whose look-up fails, 17 whose look-up fails, and
// the pair 20, 21 that name each other; find 4 with hit 1 (item 3 of catalog 7)
// and hit 2 (catalog 7 itself); labels by field or group id.
struct fakeOwners {
  fakeOwners() {
    tokenCollectionHooks c{};
    c.parentGroupId = [](const Token* t) -> uint32_t {
      static const std::map<uint32_t, uint32_t> groupParent{{1, 0}, {3, 1}, {2, 0}, {5, 2}};
      static const std::map<uint32_t, uint32_t> memberGroup{{11, 3}, {12, 5}};
      if (t->kind == tokenKindAlbumGroup || t->kind == tokenKindSmartGroup) {
        auto it = groupParent.find(t->id1);
        return it == groupParent.end() ? M1 : it->second;
      }
      auto it = memberGroup.find(t->id2);
      return it == memberGroup.end() ? M1 : it->second;
    };
    c.groupKind = [](uint32_t g) -> uint32_t { return g == 1 || g == 3 ? 6 : g == 2 || g == 5 ? 8 : M1; };
    tokenSetCollectionHooks(&c);
    tokenVocabularyHooks v{};
    v.keywordParent = [](uint32_t id, uint32_t* parent) -> statusCode {
      static const std::map<uint32_t, uint32_t> kw{{10, 0}, {12, 10}, {13, 12}, {16, 15}, {19, 18}, {20, 21}, {21, 20}};
      if (id == 17 || id == 18) return stFail;
      auto it = kw.find(id);
      if (it == kw.end()) return stNotFound;
      *parent = it->second;
      return stOk;
    };
    tokenSetVocabularyHooks(&v);
    tokenInspectorHooks i{};
    i.fieldLabelId = [](const Token* t) -> uint32_t {
      static const std::map<uint32_t, uint32_t> labels{{65228, 9100}, {64223, 9150}, {2000, 9001}};
      auto it = labels.find(t->id2 != M1 ? t->id2 : t->id1);
      return it == labels.end() ? 0 : it->second;
    };
    tokenSetInspectorHooks(&i);
    dbFindHooks f{};
    f.hitInfo = [](uint32_t find, uint32_t hit, itemSummary* out) -> statusCode {
      if (find != 4 || (hit != 1 && hit != 2)) return stNotFound;
      out->catalogId = 7;
      out->itemId = hit == 1 ? 3 : 0;
      out->parentId = hit == 1 ? 2 : 0;
      return stOk;
    };
    f.hitRef = [](uint32_t find, uint32_t hit, Token* out) -> statusCode {
      if (find != 4 || (hit != 1 && hit != 2)) return stNotFound;
      *out = hit == 1 ? Token{tokenKindItem, 8, 7, 3, 0} : Token{tokenKindCatalog, 8, 7, M1, 0};
      return stOk;
    };
    // The find's copy of hit 1 shows the preview of item 2.
    f.hitData = [](uint32_t find, uint32_t hit, uint32_t type, uint8_t** copy, uint32_t* length) -> statusCode {
      if (find != 4 || hit != 1 || type != ieTagged) return stNotFound;
      std::string bytes = dbTestTagged(tvPreviewItem, le32(2));
      *copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
      std::memcpy(*copy, bytes.data(), bytes.size());
      *length = static_cast<uint32_t>(bytes.size());
      return stOk;
    };
    dbSetFindHooks(&f);
  }
  ~fakeOwners() {
    tokenSetCollectionHooks(nullptr);
    tokenSetVocabularyHooks(nullptr);
    tokenSetInspectorHooks(nullptr);
    dbSetFindHooks(nullptr);
  }
};

class TokenEngine : public ::testing::Test {
 protected:
  tokenDb db_;
};

TEST_F(TokenEngine, EdgeCases) {
  fakeOwners owners;
  const Token folder6{1, 6, M1, M1, 0}, cat7 = tokenMake(2, 7, 0), cat9 = tokenMake(2, 9, 0);
  const Token root = tokenSpecial(tokenSpecialLibrary);
  struct row {
    const char* what;
    std::function<void()> check;
  } rows[] = {
      {"tokenMake(88, 0, -1) is the duplicate finder's results",
       [] {
         Token t = tokenMake(88, 0, M1);
         EXPECT_TOKEN(t, (Token{87, M1, M1, 0, 0}));
         EXPECT_EQ(tokenCompare(t, tokenSpecial(tokenSpecialDuplicates)), 0);
       }},
      {"kind 85 never compares equal",
       [] {
         Token t{85, 1, 2, 3, 4};
         EXPECT_EQ(tokenCompare(t, t), -1);
       }},
      {"keywords with parents 0 and 12 differ",
       [] { EXPECT_EQ(tokenCompare(Token{77, 0, 0, 13, 0}, Token{77, 12, 0, 13, 0}), -1); }},
      {"the root folder is its own parent",
       [&] {
         EXPECT_TOKEN(tokenParent(root), root);
         EXPECT_FALSE(tokenHasParent(root));
       }},
      {"containment of catalogs and items",
       [&] {
         EXPECT_TRUE(tokenIsWithin(tokenItem(7, 3), cat7));
         EXPECT_FALSE(tokenIsWithin(cat7, cat7));
         EXPECT_TRUE(tokenIsWithin(cat9, root));
         EXPECT_TRUE(tokenIsWithin(tokenMake(2, 1234, 0), root));
       }},
      {"a top-level keyword's parent is the keyword root",
       [] { EXPECT_TOKEN(tokenParent(Token{77, 0, 0, 10, 0}), (Token{78, 0, 0, 0, 0})); }},
      {"inspector rows 2172 and 2000",
       [] {
         EXPECT_TOKEN(tokenParent(Token{97, 65228, 2172, M1, 0}), (Token{97, 65228, 64223, 9150, 0}));
         EXPECT_TOKEN(tokenParent(Token{97, 65228, 2000, M1, 0}), (Token{97, 65228, M1, 9100, 0}));
       }},
      {"own id of an inspector group and row",
       [] {
         EXPECT_EQ(tokenOwnId(Token{97, 65228, M1, 9100, 0}), 65228u);
         EXPECT_EQ(tokenOwnId(Token{97, 65228, 2000, M1, 0}), 2000u);
       }},
      {"a found item of a closed find normalises to the empty token",
       [] {
         Token t{5, M1, 99, 1, 0};
         EXPECT_TOKEN(tokenNormalize(t, false), Token{});
       }},
      {"drops onto a folder",
       [&] {
         Token any{9, 1, 1, 1, 1};
         EXPECT_TOKEN(tokenAfterDrop(Token{2, 4, 9, M1, 0}, Token{1, 6, M1, M1, 0}, any, 1), (Token{2, 6, 9, M1, 0}));
         EXPECT_TOKEN(tokenAfterDrop(tokenItem(7, 3), folder6, any, 1), Token{});
       }},
      {"valid kinds",
       [] {
         for (uint16_t k : {0, 10, 45, 79, 100, 0x8001, 0xFFFF}) EXPECT_FALSE(tokenIsValidKind(k)) << k;
         EXPECT_TRUE(tokenIsValidKind(85));
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    r.check();
  }
}

// Every constructor, tokenMake row, special and parent rule, once with the
// scripted owners and once with the defaults.
TEST_F(TokenEngine, ConstructorsAndParentsWithOwnersAndDefaults) {
  struct row {
    const char* what;
    std::function<Token()> make;
    Token withOwners, withDefaults;
  };
  const Token noGroup{0xFFFF, 3, M1, M1, M1};
  const Token kwMissing{77, M2, 0, M2, 0};
  const row rows[] = {
      {"tokenCatFolder", [] { return tokenCatFolder(8); }, {1, 8, M1, M1, 4}, {1, 8, M1, M1, 4}},
      {"tokenCatFolder missing", [] { return tokenCatFolder(99); }, {1, 99, M1, M1, M1}, {1, 99, M1, M1, M1}},
      {"tokenItem", [] { return tokenItem(7, 3); }, {3, 8, 7, 3, 0}, {3, 8, 7, 3, 0}},
      {"tokenAlbum", [] { return tokenAlbum(3, 11); }, {7, 3, 11, M1, 0}, {7, 3, 11, M1, 0}},
      {"tokenAlbum group looked up", [] { return tokenAlbum(M1, 11); }, {7, 3, 11, M1, 0}, {7, M1, 11, M1, 0}},
      {"tokenCollectionGroup album", [] { return tokenCollectionGroup(3); }, {6, 3, M1, M1, 1}, noGroup},
      {"tokenCollectionGroup smart", [] { return tokenCollectionGroup(5); }, {8, 5, M1, M1, 2}, {0xFFFF, 5, M1, M1, M1}},
      {"make 1", [] { return tokenMake(1, 8, 0); }, {1, 8, M1, M1, 4}, {1, 8, M1, M1, 4}},
      {"make 2", [] { return tokenMake(2, 7, 5); }, {2, 8, 7, M1, 0}, {2, 8, 7, M1, 0}},
      {"make 3", [] { return tokenMake(3, 3, 7); }, {3, 8, 7, 3, 0}, {3, 8, 7, 3, 0}},
      {"make 4", [] { return tokenMake(4, 42, 5); }, {4, M1, M1, M1, 42}, {4, M1, M1, M1, 42}},
      {"make 5", [] { return tokenMake(5, 1, 4); }, {5, M1, 4, 1, 0}, {5, M1, 4, 1, 0}},
      {"make 6", [] { return tokenMake(6, 3, 0); }, {6, 3, M1, M1, 1}, {6, 3, M1, M1, M1}},
      {"make 7", [] { return tokenMake(7, 11, 3); }, {7, 3, 11, M1, 0}, {7, 3, 11, M1, 0}},
      {"make 7 group looked up", [] { return tokenMake(7, 11, M1); }, {7, 3, 11, M1, 0}, {7, M1, 11, M1, 0}},
      {"make 8", [] { return tokenMake(8, 5, 0); }, {8, 5, M1, M1, 2}, {8, 5, M1, M1, M1}},
      {"make 9", [] { return tokenMake(9, 12, 5); }, {9, 5, 12, M1, 0}, {9, 5, 12, M1, 0}},
      {"make 44", [] { return tokenMake(44, 3, 9); }, {44, 0, 0, 3, 0}, {44, 0, 0, 3, 0}},
      {"make 55", [] { return tokenMake(55, 3, 9); }, {55, 0, 0, 3, 0}, {55, 0, 0, 3, 0}},
      {"make 66", [] { return tokenMake(66, 3, 9); }, {66, 0, 0, 3, 0}, {66, 0, 0, 3, 0}},
      {"make 77", [] { return tokenMake(77, 13, 12); }, {77, 0, 0, 13, 0}, {77, 0, 0, 13, 0}},
      {"make 84", [] { return tokenMake(84, 1, 2); }, {84, M1, 2, 1, 0}, {84, M1, 2, 1, 0}},
      {"make 87", [] { return tokenMake(87, 1, 2); }, {87, M1, 2, 1, 0}, {87, M1, 2, 1, 0}},
      {"make 88", [] { return tokenMake(88, 1, 2); }, {87, M1, 2, 1, 0}, {87, M1, 2, 1, 0}},
      {"make 97", [] { return tokenMake(97, 2000, 65228); }, {97, 65228, 2000, M1, 0}, {97, 65228, 2000, M1, 0}},
      {"make 98", [] { return tokenMake(98, 240, 7); }, {98, 240, M1, M1, 0}, {98, 240, M1, M1, 0}},
      {"make 99", [] { return tokenMake(99, 4300, 240); }, {99, 240, 4300, M1, 0}, {99, 240, 4300, M1, 0}},
      {"make 78", [] { return tokenMake(78, 1, 2); }, {}, {}},
      {"make 85", [] { return tokenMake(85, 1, 2); }, {}, {}},
      {"make 86", [] { return tokenMake(86, 1, 2); }, {}, {}},
      {"make 10", [] { return tokenMake(10, 1, 2); }, {}, {}},
      {"special library", [] { return tokenSpecial(23845); }, {1, 0, M1, M1, M1}, {1, 0, M1, M1, M1}},
      {"special find results", [] { return tokenSpecial(23846); }, {9, 0, 0, M1, 0}, {9, 0, 0, M1, 0}},
      {"special find query", [] { return tokenSpecial(23847); }, {9, 0, 1, M1, 0}, {9, 0, 1, M1, 0}},
      {"special quick find", [] { return tokenSpecial(23848); }, {9, 0, 2, M1, 0}, {9, 0, 2, M1, 0}},
      {"special duplicates", [] { return tokenSpecial(23849); }, {87, M1, 0, 0, 0}, {87, M1, 0, 0, 0}},
      {"special albums", [] { return tokenSpecial(23850); }, {6, 1, M1, M1, 0}, {6, 1, M1, M1, M1}},
      {"special smart folders", [] { return tokenSpecial(23851); }, {8, 2, M1, M1, 0}, {8, 2, M1, M1, M1}},
      {"special keywords", [] { return tokenSpecial(23852); }, {78, 0, 0, 0, 0}, {78, 0, 0, 0, 0}},
      {"special below", [] { return tokenSpecial(23844); }, {}, {}},
      {"special above", [] { return tokenSpecial(23853); }, {}, {}},
      {"parent of a folder", [] { return tokenParent(tokenCatFolder(8)); }, {1, 4, M1, M1, 0}, {1, 4, M1, M1, 0}},
      {"parent of a folder not in the list", [] { return tokenParent(tokenCatFolder(99)); }, {1, M1, M1, M1, M1},
       {1, M1, M1, M1, M1}},
      {"parent of a catalog", [] { return tokenParent(Token{2, 8, 7, M1, 0}); }, {1, 8, M1, M1, 4}, {1, 8, M1, M1, 4}},
      {"parent of an item", [] { return tokenParent(tokenItem(7, 3)); }, {3, 8, 7, 2, 0}, {3, 8, 7, 2, 0}},
      {"parent of a top-level item", [] { return tokenParent(tokenItem(7, 1)); }, {2, 8, 7, M1, 0}, {2, 8, 7, M1, 0}},
      {"parent of a missing item", [] { return tokenParent(tokenItem(7, 50)); }, {2, 8, 7, M1, 0}, {2, 8, 7, M1, 0}},
      {"parent of a found item", [] { return tokenParent(Token{5, M1, 4, 1, 0}); }, {3, 8, 7, 2, 0}, {}},
      {"parent of a found top-level hit", [] { return tokenParent(Token{5, M1, 4, 2, 0}); }, {2, 8, 7, M1, 0}, {}},
      {"parent of an album group", [] { return tokenParent(Token{6, 3, M1, M1, 1}); }, {6, 1, M1, M1, 0},
       {6, 1, M1, M1, M1}},
      {"parent of an album", [] { return tokenParent(Token{7, 3, 11, M1, 0}); }, {6, 3, M1, M1, 1}, {6, 3, M1, M1, M1}},
      {"parent of a smart-folder group", [] { return tokenParent(Token{8, 5, M1, M1, 2}); }, {8, 2, M1, M1, 0},
       {8, 2, M1, M1, M1}},
      {"parent of a smart folder", [] { return tokenParent(Token{9, 5, 12, M1, 0}); }, {8, 5, M1, M1, 2},
       {8, 5, M1, M1, M1}},
      {"parent of a keyword", [] { return tokenParent(Token{77, 12, 0, 13, 0}); }, {77, 10, 0, 12, 0}, kwMissing},
      {"parent of a top keyword", [] { return tokenParent(Token{77, 0, 0, 10, 0}); }, {78, 0, 0, 0, 0}, kwMissing},
      {"parent of a keyword not in the list", [] { return tokenParent(Token{77, 0, 0, 14, 0}); }, kwMissing, kwMissing},
      {"parent of a keyword below a missing one", [] { return tokenParent(Token{77, 0, 0, 16, 0}); },
       {77, M2, 0, 15, 0}, kwMissing},
      {"parent of a keyword whose look-up fails", [] { return tokenParent(Token{77, 0, 0, 17, 0}); },
       {78, 0, 0, 0, 0}, kwMissing},
      {"parent of a keyword whose parent's look-up fails", [] { return tokenParent(Token{77, 0, 0, 19, 0}); },
       {77, 0, 0, 18, 0}, kwMissing},
      {"parent of a creator contact row", [] { return tokenParent(Token{97, 65228, 2005, M1, 0}); },
       {97, 65228, 64223, 9150, 0}, {97, 65228, 64223, 0, 0}},
      {"parent of an inspector row", [] { return tokenParent(Token{97, 65228, 2000, M1, 0}); },
       {97, 65228, M1, 9100, 0}, {97, 65228, M1, 0, 0}},
      {"parent of a preferences page", [] { return tokenParent(Token{99, 240, 4300, M1, 0}); }, optGroupToken(240),
       optGroupToken(240)},
      {"parent of a find result", [] { return tokenParent(Token{4, M1, M1, M1, 3}); }, {}, {}},
      {"parent of a keyword root", [] { return tokenParent(tokenSpecial(23852)); }, {}, {}},
      {"parent of a person", [] { return tokenParent(Token{66, 0, 0, 3, 0}); }, {}, {}},
      {"parent of a preferences group", [] { return tokenParent(Token{98, 240, M1, 1, 0}); }, {}, {}},
  };
  for (bool owners : {true, false}) {
    std::optional<fakeOwners> fakes;
    if (owners) fakes.emplace();
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (owners ? " (owners)" : " (defaults)"));
      EXPECT_TOKEN(r.make(), owners ? r.withOwners : r.withDefaults);
    }
  }
  EXPECT_NE(optGroupToken(240).id3, 0u);
}

// Which ids each kind compares: every id changed in turn.
TEST_F(TokenEngine, CompareByKind) {
  const struct {
    uint16_t kind;
    uint8_t compared;  // bit 0 id1 ... bit 3 id4
  } kinds[] = {{1, 0b1001}, {2, 0b0011}, {3, 0b0110}, {4, 0b1000}, {5, 0b0110}, {6, 0b0001},  {7, 0b0011},
               {8, 0b0001}, {9, 0b0011}, {44, 0b0100}, {55, 0b0100}, {66, 0b0100}, {77, 0b0101}, {78, 0},
               {84, 0},     {87, 0},     {88, 0},     {97, 0b0011}, {98, 0b0001}, {99, 0b0011}};
  for (const auto& k : kinds) {
    Token base{k.kind, 1, 2, 3, 4};
    EXPECT_EQ(tokenCompare(base, base), 0) << k.kind;
    for (int id = 0; id < 4; ++id) {
      Token other = base;
      uint32_t v;
      std::memcpy(&v, reinterpret_cast<uint8_t*>(&other) + 2 + 4 * id, 4);
      v += 10;
      std::memcpy(reinterpret_cast<uint8_t*>(&other) + 2 + 4 * id, &v, 4);
      EXPECT_EQ(tokenCompare(base, other), (k.compared >> id & 1) ? -1 : 0) << "kind " << k.kind << " id" << id + 1;
      // Tokens that compare equal hash alike (the ids not compared change nothing).
      uint64_t hb = 0, ho = 0;
      ASSERT_TRUE(tokenHashKey(base, &hb) && tokenHashKey(other, &ho)) << k.kind;
      if (!(k.compared >> id & 1)) EXPECT_EQ(hb, ho) << "kind " << k.kind << " id" << id + 1;
      else EXPECT_NE(hb, ho) << "kind " << k.kind << " id" << id + 1;
    }
    Token otherKind = base;
    otherKind.kind = k.kind == 1 ? 2 : 1;
    EXPECT_EQ(tokenCompare(base, otherKind), -1);
  }
  for (uint16_t k : {0, 85, 86, 10, 100}) {
    EXPECT_EQ(tokenCompare(Token{k, 1, 2, 3, 4}, Token{k, 1, 2, 3, 4}), -1) << k;
    uint64_t h = 0;
    EXPECT_FALSE(tokenHashKey(Token{k, 1, 2, 3, 4}, &h)) << k;
  }
  // The same ids under another kind hash apart.
  uint64_t h2 = 0, h7 = 0;
  ASSERT_TRUE(tokenHashKey(Token{2, 1, 2, 3, 4}, &h2) && tokenHashKey(Token{7, 1, 2, 3, 4}, &h7));
  EXPECT_NE(h2, h7);
}

TEST_F(TokenEngine, OwnIdHasParentAndContainment) {
  fakeOwners owners;
  const struct {
    Token t;
    uint32_t own;
    bool hasParent;
  } ids[] = {{{1, 8, M1, M1, 4}, 8, true},      {{1, 0, M1, M1, M1}, 0, false},  {{2, 8, 7, M1, 0}, 7, true},
             {{3, 8, 7, 3, 0}, 3, true},        {{4, M1, M1, M1, 5}, 5, false},  {{5, M1, 4, 1, 0}, 1, false},
             {{6, 3, M1, M1, 1}, 3, true},      {{6, 1, M1, M1, 0}, 1, false},   {{7, 3, 11, M1, 0}, 11, true},
             {{8, 5, M1, M1, 2}, 5, true},      {{8, 2, M1, M1, 0}, 2, false},   {{9, 5, 12, M1, 0}, 12, true},
             {{77, 12, 0, 13, 0}, 13, false},   {{98, 240, M1, 1, 0}, 240, false}, {{99, 240, 4300, M1, 0}, 4300, true},
             {{44, 0, 0, 3, 0}, M1, false},     {{87, M1, 0, 0, 0}, M1, false},  {{0, 0, 0, 0, 0}, M1, false}};
  for (const auto& c : ids) {
    EXPECT_EQ(tokenOwnId(c.t), c.own) << show(c.t);
    EXPECT_EQ(tokenHasParent(c.t), c.hasParent) << show(c.t);
  }
  const struct {
    Token a, b;
    bool within;
  } cases[] = {
      {tokenItem(7, 3), tokenCatFolder(4), true},    // item, catalog, folder 8, then 8's parent 4
      {tokenItem(7, 3), tokenCatFolder(8), true},
      {tokenItem(7, 3), tokenCatFolder(6), false},
      {tokenCatFolder(8), tokenCatFolder(4), true},
      {tokenCatFolder(4), tokenCatFolder(8), false},
      {tokenCatFolder(8), tokenCatFolder(8), true},  // a folder counts as within itself
      {tokenItem(7, 3), tokenItem(7, 2), false},     // only folders, catalogs and groups hold
      {tokenItem(7, 3), tokenMake(2, 9, 0), false},
      {tokenMake(2, 9, 0), tokenCatFolder(8), false},
      {Token{5, M1, 4, 1, 0}, tokenMake(2, 7, 0), true},  // a found item climbs through its hit
      {Token{7, 3, 11, M1, 0}, tokenCollectionGroup(1), true},
      {Token{7, 3, 11, M1, 0}, tokenCollectionGroup(5), false},
      {Token{9, 5, 12, M1, 0}, tokenSpecial(23851), true},
      {tokenCatFolder(8), tokenCollectionGroup(1), false},
      {Token{97, 65228, 2000, M1, 0}, Token{97, 65228, M1, 9100, 0}, true},
      {Token{97, 65228, 2000, M1, 0}, Token{97, 65228, 2001, M1, 0}, false},
      {Token{97, 65222, 2000, M1, 0}, Token{97, 65228, M1, 9100, 0}, false},
      {Token{99, 240, 4300, M1, 0}, Token{98, 240, M1, 1, 0}, true},
      {Token{99, 241, 4300, M1, 0}, Token{98, 240, M1, 1, 0}, false},
      {Token{77, 12, 0, 13, 0}, Token{77, 0, 0, 10, 0}, false},  // keywords hold nothing
      {Token{77, 12, 0, 13, 0}, tokenSpecial(23852), false},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenIsWithin(c.a, c.b), c.within) << show(c.a) << " in " << show(c.b);
}

TEST_F(TokenEngine, NormaliseAndDrop) {
  fakeOwners owners;
  Token stale{2, 99, 7, 5, 3};
  EXPECT_TOKEN(tokenNormalize(stale, true), (Token{2, 8, 7, M1, 0}));
  // An item resolves to the item whose preview it shows, in the caller's token too.
  Token it = tokenItem(7, 3);
  EXPECT_TOKEN(tokenNormalize(it, false), (Token{3, 8, 7, 3, 0}));
  EXPECT_EQ(it.id3, 3u);
  EXPECT_TOKEN(tokenNormalize(it, true), (Token{3, 8, 7, 1, 0}));
  EXPECT_EQ(it.id3, 1u);
  // A found item becomes its catalog object; resolving reads the find's copy.
  Token hit{5, M1, 4, 1, 0};
  EXPECT_TOKEN(tokenNormalize(hit, false), (Token{3, 8, 7, 3, 0}));
  EXPECT_TOKEN(tokenNormalize(hit, true), (Token{3, 8, 7, 2, 0}));
  EXPECT_TOKEN(hit, (Token{5, M1, 4, 1, 0}));
  Token catHit{5, M1, 4, 2, 0};
  EXPECT_TOKEN(tokenNormalize(catHit, true), (Token{2, 8, 7, M1, 0}));
  Token album{7, 3, 11, M1, 0};
  EXPECT_TOKEN(tokenNormalize(album, true), album);

  const Token fallback{9, 5, 12, M1, 0};
  const struct {
    Token d, t;
    uint16_t kind;
    Token want;
  } drops[] = {
      {{1, 8, M1, M1, 4}, {1, 6, M1, M1, 0}, 1, {1, 8, M1, M1, 6}},
      {{2, 8, 7, M1, 0}, {1, 6, M1, M1, 0}, 1, {2, 6, 7, M1, 0}},
      {{1, 8, M1, M1, 4}, {2, 8, 7, M1, 0}, 2, {}},
      {{3, 8, 7, 3, 0}, {3, 8, 7, 2, 0}, 3, {}},
      {{7, 3, 11, M1, 0}, {1, 6, M1, M1, 0}, 1, fallback},
      {{5, M1, 4, 1, 0}, {7, 3, 11, M1, 0}, 7, {3, 8, 7, 3, 0}},
      {{5, M1, 99, 1, 0}, {7, 3, 11, M1, 0}, 7, {}},
      {{3, 8, 7, 3, 0}, {7, 3, 11, M1, 0}, 7, {3, 8, 7, 3, 0}},
      {{77, 12, 0, 13, 0}, {77, 0, 0, 10, 0}, 77, {77, 10, 0, 13, 0}},
      {{77, 12, 0, 13, 0}, {78, 0, 0, 0, 0}, 78, {77, 0, 0, 13, 0}},
      {{66, 0, 0, 3, 0}, {77, 0, 0, 10, 0}, 77, fallback},
      {{77, 12, 0, 13, 0}, {6, 3, M1, M1, 1}, 6, fallback},
  };
  for (const auto& c : drops) EXPECT_TOKEN(tokenAfterDrop(c.d, c.t, fallback, c.kind), c.want);
}

TEST(TokenBytes, FixturesAndLists) {
  const struct {
    Token t;
    const char* hex;
  } fixtures[] = {{{3, 4, 9, 17, 0}, "0300 04000000 09000000 11000000 00000000"},
                  {{5, M1, M2, 7, 0x01020304}, "0500 ffffffff feffffff 07000000 04030201"}};
  std::vector<uint8_t> block;
  for (const auto& f : fixtures) {
    uint8_t b[tokenByteSize];
    tokenToBytes(f.t, b);
    EXPECT_EQ(testenv::hex(b, sizeof b), testenv::hex(testenv::fromHex(f.hex).data(), tokenByteSize));
    EXPECT_TOKEN(tokenFromBytes(b), f.t);
    block.insert(block.end(), b, b + sizeof b);
  }
  DA list{};
  ASSERT_EQ(tokenListFromBytes(block.data(), block.size(), &list), stOk);
  ASSERT_EQ(list.count, 2u);
  EXPECT_TOKEN(*static_cast<Token*>(memAtDA(&list, 1)), fixtures[1].t);
  memFreeDA(&list);
  EXPECT_EQ(tokenListFromBytes(block.data(), block.size() - 1, &list), stFail);
  EXPECT_EQ(tokenListFromBytes(nullptr, 0, &list), stOk);
  EXPECT_EQ(list.count, 0u);
  memFreeDA(&list);
}

// Items that name each other as parent, and keywords that do, end the climb
// at its bound with one log line, in bounded time and without recursion.
TEST_F(TokenEngine, CyclesEndTheClimb) {
  fakeOwners owners;
  logCapture log(1);
  EXPECT_FALSE(tokenIsWithin(tokenItem(7, 5), tokenCatFolder(6)));
  EXPECT_EQ(log.count("containment climb stopped"), 1u);
  EXPECT_FALSE(tokenIsWithin(Token{77, 21, 0, 20, 0}, tokenMake(2, 7, 0)));
  EXPECT_EQ(log.count("containment climb stopped"), 2u);
  // Folders that name each other, as a damaged quick launch cache may have them.
  for (auto [id, parent] : {std::pair{31u, 32u}, {32u, 31u}}) {
    catFld f{};
    f.folderId = id;
    f.parentId = parent;
    dbAddCatFld(f);
  }
  EXPECT_FALSE(tokenIsWithin(tokenCatFolder(31), tokenCatFolder(6)));
  EXPECT_EQ(log.count("containment climb stopped"), 3u);
  // A chain that ends is not cut.
  EXPECT_TRUE(tokenIsWithin(tokenItem(7, 3), tokenCatFolder(4)));
  EXPECT_EQ(log.count("containment climb stopped"), 3u);
}

// The events log's token lines name an item's parent once the engine is in
// the upcall table.
TEST_F(TokenEngine, LogTokenWritesTheParent) {
  logCapture log(1);
  Token t = tokenItem(7, 3);
  logToken("sel", &t, LOGSRC, __LINE__);
  EXPECT_FALSE(log.has("Trip"));
  dbInstallUpcalls();
  logToken("sel", &t, LOGSRC, __LINE__);
  EXPECT_TRUE(log.has("sel : 3-8.7.3 - Holiday - Trip - beach.jpg")) << log.all().back();
  // The folder's name comes from the folder-name store.
  dbSetCatFldText(8, cfName, u"Trips");
  logToken("sel", &t, LOGSRC, __LINE__);
  EXPECT_TRUE(log.has("sel : 3-8.7.3 - Trips - Holiday - Trip - beach.jpg")) << log.all().back();
  Token p{};
  ASSERT_EQ(dbUp().tokenParent(&p, &t), stOk);
  EXPECT_TOKEN(p, (Token{3, 8, 7, 2, 0}));
  EXPECT_TRUE(dbUp().tokenIsValidKind(&t));
  setDbUpcalls(nullptr);
}


// ---- the dispatch to the owners of the kinds ------------------------------------------------

std::u16string text(strBlock s) { return strTake(s); }

// A catalog folder "Photos" (4) below the root with catalog 7 "Holiday":
// folder item 1 "Trip" holding the picture 2 "beach.jpg" (640 x 480) and the
// sub-folder 4, and the song 3 at the top level.
class dispatchDb {
 public:
  dispatchDb() {
    dbTestRootFolder(testenv::freshDir("catalogs"));
    dbTestFolder(0, "Photos", 4);
    CatHeader h = dbTestHeader(7);
    h.parentFolderId = 4;
    h.capacity = 5000;
    h.freeBytes = 1500;
    h.fileCount = 2;
    h.folderCount = 2;
    dbTestAdd(h, {{1, "Holiday"}, {5, "Holiday.hlv"}});
    itemInfo trip = item(1, 0, true), beach = item(2, 1), song = item(3, 0), sub = item(4, 1, true);
    trip.typeCode = 2;
    beach.size = 1000;
    beach.flags |= itemFlagMetadata;
    song.size = 300;
    dbTestLoadItems(7, {trip, beach, song, sub},
                    {{1, ieName, "Trip"},
                     {2, ieName, "beach.jpg"},
                     {2, ieMediaInfo, std::string("\x03\xE9", 2) + std::string(14, '\0')},
                     {3, ieName, "song.mp3"},
                     {4, ieName, "More"}});
  }

 private:
  dbTestStorage storage_;
};

// The media readers of the tests: a record of media type 1001 is a
// picture of 640 x 480.
struct fakeMedia {
  fakeMedia() {
    dbMediaReaderHooks m{};
    m.miIsImage = [](const uint8_t* r, uint32_t n) { return n >= 16 && r[0] == 0x03 && r[1] == 0xE9; };
    m.miImageValue = [](const uint8_t*, uint32_t, uint32_t code) -> uint32_t {
      return code == 221 ? 640 : code == 222 ? 480 : 0;
    };
    dbSetMediaReaderHooks(&m);
  }
  ~fakeMedia() { dbSetMediaReaderHooks(nullptr); }
};

class TokenDispatch : public ::testing::Test {
 protected:
  dispatchDb db_;
  fakeMedia media_;
  const Token root_ = tokenCatFolder(0), photos_ = tokenCatFolder(4), cat_ = tokenMake(2, 7, 0);
  const Token trip_ = tokenItem(7, 1), beach_ = tokenItem(7, 2), song_ = tokenItem(7, 3);
};

// Kinds 1 to 3: every field the texts know answers as the database does.
TEST_F(TokenDispatch, CatalogKindsAnswerAsTheDatabase) {
  std::vector<std::pair<Token, std::vector<uint32_t>>> asks;
  std::vector<uint32_t> items;
  for (const dbFieldRange& r : dbItemTextFieldRanges())
    for (uint32_t f = r.first; f <= r.last; ++f) items.push_back(f);
  for (uint16_t f : dbCatTextFieldIds(1)) asks.push_back({root_, {f}}), asks.push_back({photos_, {f}});
  for (uint16_t f : dbCatTextFieldIds(2)) asks.push_back({cat_, {f}});
  for (const Token& t : {trip_, beach_, song_}) asks.push_back({t, items});
  size_t compared = 0;
  for (const auto& [t, fields] : asks)
    for (uint32_t f : fields) {
      if (f >= 6223 && f <= 6304 && (f == 6223 || f >= 6301)) continue;  // the engine's own
      if (f == tokenFieldShortInfo || f == 555) continue;  // 555 holds the time its statistics took
      SCOPED_TRACE(std::to_string(t.kind) + "/" + std::to_string(t.id3) + " field " + std::to_string(f));
      EXPECT_EQ(text(tokenGetText(t, f, 0, -1)), text(dbTokenText(t, f, 0, -1)));
      ++compared;
    }
  EXPECT_GT(compared, 100u);
  EXPECT_EQ(text(tokenGetText(beach_, fieldFileName)), u"beach.jpg");
  EXPECT_EQ(text(tokenGetText(cat_, fieldName)), u"Holiday");
  // The temporary form carries the mark.
  strBlock temp = tokenTextTemp(trip_, fieldName);
  EXPECT_TRUE(strHasTempMark(temp));
  EXPECT_EQ(text(temp), u"Trip");
}

TEST_F(TokenDispatch, SpecialFieldsAndFixedTexts) {
  struct row {
    Token t;
    uint32_t field;
    std::u16string want;
  } rows[] = {
      {beach_, tokenFieldDebugId, u"3-4.7.2"},
      {trip_, tokenFieldKindName, u"Folder"},
      {beach_, tokenFieldKindName, u"Item"},
      {cat_, tokenFieldKindName, u"Catalog"},
      {photos_, tokenFieldKindName, u"Catalog Folder"},
      {Token{5, M1, 4, 1, 0}, tokenFieldKindName, u"Found Item"},
      {Token{7, 3, 11, M1, 0}, tokenFieldKindName, u"Album"},
      {Token{6, 3, M1, M1, 1}, tokenFieldKindName, u"Albums"},
      {Token{8, 5, M1, M1, 2}, tokenFieldKindName, u"Smart Folders"},
      {Token{9, 5, 12, M1, 0}, tokenFieldKindName, u"Smart Folder"},
      {Token{77, 0, 0, 3, 0}, tokenFieldKindName, u""},
      {tokenSpecial(tokenSpecialKeywords), 1, u"Keywords"},
      {tokenSpecial(tokenSpecialKeywords), 2000, u"Keywords"},
      {Token{84, M1, 0, 0, 0}, 1, u"Uniques..."},
      {Token{85, M1, 0, 0, 0}, 1, u"Items with duplicates"},
      {Token{86, M1, 0, 0, 0}, 1, u"Duplicate items"},
      {Token{87, M1, 0, 0, 0}, 1, u"Duplicates..."},
      {Token{88, M1, 0, 0, 0}, 1, u"Find Duplicates Results..."},
      {Token{97, 65228, 2000, 8366, 0}, 1, u"Caption"},
      {Token{97, 65228, 2000, 8366, 0}, 117, u"Caption"},
      {Token{99, 240, 4300, 72, 0}, 1, u"Catalog"},
      {Token{99, 240, 4300, 0x10000 + 72, 0}, 1, u"Catalog"},
      {Token{10, 1, 2, 3, 4}, 1, u""},
      {Token{}, 1, u""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.t.kind) + " field " + std::to_string(r.field));
    strBlock s = tokenGetText(r.t, r.field);
    EXPECT_TRUE(s.data && s.capacity);  // never unallocated
    EXPECT_EQ(text(s), r.want);
  }
  EXPECT_EQ(text(tokenInfoText(cat_)), u"Catalog : " + text(dbTokenText(cat_, 101, 0, -1)));
  EXPECT_EQ(text(tokenGetText(cat_, tokenFieldTitle)), text(tokenInfoText(cat_)));
  EXPECT_EQ(text(tokenKindName(cat_, true)), u"Catalog :");
  // The name fields by kind.
  EXPECT_EQ(tokenNameField(2), 5u);
  EXPECT_EQ(tokenNameField(3), 0u);
  EXPECT_EQ(tokenNameField(76), 1u);
  EXPECT_EQ(tokenNameField(0), 1u);
  EXPECT_EQ(tokenNameField(77), 0u);
}

TEST_F(TokenDispatch, ValuesByKindAndField) {
  struct row {
    const char* what;
    Token t;
    uint32_t field;
    int64_t want;
  } rows[] = {
      {"catalog capacity", cat_, 105, 5000},
      {"catalog free", cat_, 107, 1500},
      {"catalog capacity less free", cat_, 108, 3500},
      {"catalog unknown field", cat_, 1701, -1},
      {"missing catalog", tokenMake(2, 99, 0), 105, 0},
      {"folder capacity", photos_, 105, 5000},
      {"root folder free", root_, 107, 1500},
      {"folder unknown field", photos_, 1701, -1},
      {"item width", beach_, 1701, 640},
      {"item height", beach_, 1702, 480},
      {"item field 108 is its size", beach_, 108, 1000},
      {"item any field is its size", song_, 4711, 300},
      {"item without media: width 0", song_, 1701, 0},
      {"chapters absent", beach_, 1763, 0},
      {"top level", tokenItem(7, 0), 105, 0},
      {"album without collections", Token{7, 3, 11, M1, 0}, 105, 0},
      {"kind without values", Token{77, 0, 0, 3, 0}, 105, 0},
  };
  for (const row& r : rows) EXPECT_EQ(tokenValue64(r.t, r.field), r.want) << r.what;
  EXPECT_EQ(tokenCountValue(cat_, 105), -1);
  EXPECT_EQ(tokenCountValue(cat_, fieldFileCount), 2);
  EXPECT_EQ(tokenCountValue(root_, 300), 1);  // catalogs in sub-folders too
  EXPECT_EQ(tokenCountValue(beach_, 1708), -1);
  EXPECT_EQ(tokenCountValue(Token{77, 0, 0, 3, 0}, 300), 0);
  EXPECT_EQ(tokenFlags(cat_), M1);
  EXPECT_EQ(tokenFlags(trip_) & itemFlagFolder, uint32_t{itemFlagFolder});
  EXPECT_EQ(tokenKindId(beach_, nullptr), kindIdImage);
  EXPECT_EQ(tokenKindId(photos_, nullptr), kindIdCatFolder);
  EXPECT_EQ(tokenKindId(cat_, nullptr), kindIdCatalog);
}

TEST_F(TokenDispatch, ChildrenOfContainers) {
  auto kids = [](const Token& t, uint32_t field) {
    DA l = tokenChildren(t, field);
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < memCountDA(&l); ++i) ids.push_back(tokenOwnId(tokenListAt(&l, i)));
    memFreeDA(&l);
    return ids;
  };
  auto same = [](const Token& t, DA l) {
    DA mine = tokenChildren(t, 0);
    EXPECT_EQ(tokenListSameSet(&mine, &l), 0);
    EXPECT_EQ(memCountDA(&mine), memCountDA(&l));
    memFreeDA(&mine);
    memFreeDA(&l);
  };
  DA l{};
  dbListFolderTokens(0, &l, false);
  same(root_, l);
  l = DA{};
  dbListItemChildren(7, 0, &l, childrenAll);
  same(cat_, l);
  l = DA{};
  dbListItemChildren(7, 1, &l, childrenAll);
  same(trip_, l);
  EXPECT_EQ(kids(photos_, 0), std::vector<uint32_t>{7});
  EXPECT_EQ(kids(photos_, tokenFieldFoldersOnly), std::vector<uint32_t>{7});  // the field filters items only
  EXPECT_EQ(kids(cat_, 0), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(kids(trip_, 0), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(kids(trip_, tokenFieldFoldersOnly), std::vector<uint32_t>{4});
  // A found item lists what its item holds.
  dbFindHooks f{};
  f.hitRef = [](uint32_t, uint32_t, Token* out) -> statusCode {
    *out = tokenItem(7, 1);
    return stOk;
  };
  dbSetFindHooks(&f);
  EXPECT_EQ(kids(Token{5, M1, 4, 1, 0}, 0), (std::vector<uint32_t>{2, 4}));
  dbSetFindHooks(nullptr);
  EXPECT_TRUE(kids(Token{5, M1, 4, 1, 0}, 0).empty());
}

// Every kind whose owner has not registered gives the neutral answers.
TEST_F(TokenDispatch, KindsWithoutOwnersAnswerNeutrally) {
  const Token tokens[] = {{4, M1, M1, M1, 3}, {5, M1, 4, 1, 0},  {6, 3, M1, M1, 1}, {7, 3, 11, M1, 0},
                          {8, 5, M1, M1, 2},  {9, 5, 12, M1, 0}, {44, 0, 0, 3, 0},  {55, 0, 0, 3, 0},
                          {66, 0, 0, 3, 0},   {77, 0, 0, 3, 0},  {78, 0, 0, 0, 0},  {84, M1, 0, 0, 0},
                          {85, M1, 0, 0, 0},  {86, M1, 0, 0, 0}, {87, M1, 0, 0, 0}, {88, M1, 0, 0, 0}};
  for (const Token& t : tokens) {
    SCOPED_TRACE(t.kind);
    DA kids = tokenChildren(t, 0);
    EXPECT_EQ(memCountDA(&kids), 0u);
    memFreeDA(&kids);
    EXPECT_EQ(tokenValue64(t, 105), 0);
    EXPECT_FALSE(tokenHasContactInfo(t));
    EXPECT_FALSE(tokenHasAnnotations(t));
    EXPECT_FALSE(tokenTestFlag(t, attrFolder));
    if (t.kind < 78) {
      EXPECT_EQ(text(tokenGetText(t, 1)), u"");
      EXPECT_EQ(text(tokenDescription(t, 0)), t.kind == 7 ? u"\r\n\r\nModified : " : t.kind == 9 ? u"\r\nModified : " : u"");
    }
    EXPECT_EQ(tokenGetLabel(t), t.kind == 5 || t.kind == 7 ? 0 : -1);
    EXPECT_EQ(tokenRating(t), -1);
    const statusCode set = tokenSetText(t, 1, strBlock{});
    EXPECT_EQ(set, (t.kind >= 5 && t.kind <= 9) || (t.kind >= 44 && t.kind <= 77) ? stFail : stOk);
    EXPECT_EQ(tokenIsReadOnly(t), t.kind == 78 || t.kind == 84 || t.kind >= 87);
  }
}

}  // namespace
