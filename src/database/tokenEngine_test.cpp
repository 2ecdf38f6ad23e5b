/*
 * Exercises the token engine with googletest: how a Token, a kind with the ids id1 to id4, is
 * built, compared, hashed, climbed to its parent, dropped, edited, deleted and turned into text.
 * Each database fixture fills a small catalog store before the test body runs, and tests that need
 * the owners above the database create a struct whose constructor registers hook tables and whose
 * destructor registers null again. The hooks are captureless lambdas, so what a test wants to
 * script or read back lives in static members. TokenEngine tests pair tokenDb with fakeOwners,
 * TokenDispatch tests pair dispatchDb and fakeMedia with scriptedOwners. Without owners the engine
 * falls back to neutral answers, which some tests check on purpose, so registration has to end
 * with the scope that made it.
 */
#include "database/tokenEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "prefs/options.h"
#include "prefs/optionIds.h"
#include "database/dbCodes.h"
#include "database/dbCatHeader.h"
#include "core/stringList.h"
#include "system/uiServices.h"
#include "database/dbRename.h"
#include "prefs/optionsLabels.h"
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
#include "dbRecorder.h"
#include "hexBytes.h"
#include "logCapture.h"
#include "golden.h"
#include "testEnv.h"

namespace {

// The byte fixtures in TokenBytes pin the values: M1 is 0xFFFFFFFF and M2 is 0xFFFFFFFE, so
// failure messages print them as -1 and -2.
constexpr uint32_t M1 = tokenNoId, M2 = tokenMissingId;

// Casts to signed types, so that the id M1 reads as -1 and kind 0xFFFF as -1. Token{1, 8, M1, M1,
// 4} prints as {1, 8, -1, -1, 4}.
std::string show(const Token& t) {
  return "{" + std::to_string(static_cast<int16_t>(t.kind)) + ", " + std::to_string(static_cast<int32_t>(t.id1)) +
         ", " + std::to_string(static_cast<int32_t>(t.id2)) + ", " + std::to_string(static_cast<int32_t>(t.id3)) +
         ", " + std::to_string(static_cast<int32_t>(t.id4)) + "}";
}
// Compares bytes and not tokenCompare, which skips ids depending on the kind and never finds kinds
// 85 and 86 equal. This works because Token has no gap between its fields: CompareByKind finds id1
// at byte 2, right behind the 16-bit kind.
bool same(const Token& a, const Token& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// A wanted token written with braces needs parentheses around it, as in (Token{1, 2, 3, 4, 5}),
// because the preprocessor would take its commas for argument separators. The streamed show(got)
// is evaluated on failure only, so a call with side effects runs once as long as the check passes.
#define EXPECT_TOKEN(got, want) EXPECT_PRED2(same, got, want) << show(got) << " wanted " << show(want)

// Value-initialises the record first, so whatever a test does not set, such as size, type code or
// creator, starts at zero. A parent of 0 puts the item at the top level of its catalog.
itemInfo item(uint32_t id, uint32_t parent, bool folder = false) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.flags = folder ? uint32_t{itemFlagFolder} : 0u;
  return r;
}

// Copies the four bytes as they lie in memory, least significant first on a little-endian host: 1
// becomes 01 00 00 00. The explicit length keeps the zero bytes, at which a C string would end.
std::string le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The database of the tests: folders 0 (root), 4 and 6 below it, 8 below 4;
// catalog 7 in folder 8 with the items 1 / 2 / 3 (3 shows the preview of
// item 1) and the pair 5, 6 that name each other as parent; catalog 9 in
// folder 4.
class tokenDb {
 public:
  // The member storage_ is constructed before this body runs, so there is a store to add to. The
  // tests spell out ids from this set, for example {3, 8, 7, 3, 0} for item 3, so a changed id
  // here breaks their tables.
  tokenDb() {
    // The first element names std::pair and fixes the type for the braced ones after it. The
    // root's parent is M1, so folder 8 climbs 8, 4, 0 and ends there.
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
    // Starts from a fresh header, so nothing set for catalog 7 carries over. Catalog 9 gets no
    // name and no items; tests use it as the catalog that does not hold item 3.
    h = dbTestHeader(9);
    h.parentFolderId = 4;
    dbTestAdd(h);
    // Item 3 sits two levels deep: its parent is item 2, whose parent is item 1 at the top level.
    // A climb from it therefore passes 2, 1, catalog 7, folder 8 and folder 4.
    itemInfo tagged = item(3, 2);
    // Goes with the ieTagged entry loaded for item 3 below. NormaliseAndDrop expects a resolving
    // tokenNormalize to turn item 3 into item 1 on the strength of that entry.
    tagged.flags |= itemFlagTagged;
    // Items 5 and 6 are each other's parent, so a climb from either never reaches the catalog.
    // CyclesEndTheClimb depends on this pair.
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
  // Registers the four hook tables that tokenParent, tokenNormalize and the constructors ask.
  // Hooks not assigned here keep what value initialisation gives them.
  fakeOwners() {
    tokenCollectionHooks c{};
    // Groups are looked up by id1, albums and smart folders by id2, so the kind has to be tested
    // first. Album 11 answers group 3; group 3 answers 1; group 1 answers 0, which marks the top.
    // An id in neither map answers M1.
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
    // Answers a token kind: 6 for the album groups, 8 for the smart-folder groups. With it
    // tokenCollectionGroup(5) becomes {8, 5, M1, M1, 2}, where the last id is the parent that
    // parentGroupId supplies.
    c.groupKind = [](uint32_t g) -> uint32_t { return g == 1 || g == 3 ? 6 : g == 2 || g == 5 ? 8 : M1; };
    tokenSetCollectionHooks(&c);
    tokenVocabularyHooks v{};
    // Writes the parent only when it returns stOk; on the two failures the caller's variable stays
    // as it was.
    v.keywordParent = [](uint32_t id, uint32_t* parent) -> statusCode {
      static const std::map<uint32_t, uint32_t> kw{{10, 0}, {12, 10}, {13, 12}, {16, 15}, {19, 18}, {20, 21}, {21, 20}};
      // Has to come before the map look-up: 17 and 18 have no entry, so they would otherwise
      // answer stNotFound, and the rows that tell a failed look-up from a missing keyword would
      // lose their difference. 19 does have an entry, so it is the second look-up, the one for its
      // parent 18, that fails.
      if (id == 17 || id == 18) return stFail;
      auto it = kw.find(id);
      if (it == kw.end()) return stNotFound;
      *parent = it->second;
      return stOk;
    };
    tokenSetVocabularyHooks(&v);
    tokenInspectorHooks i{};
    // Labels a row by its own field and a group by the group id. {97, 65228, 2000, M1, 0} looks up
    // 2000 and gets 9001; {97, 65228, M1, 9100, 0} has no id2 and looks up 65228, which gives
    // 9100. An unknown id answers 0.
    i.fieldLabelId = [](const Token* t) -> uint32_t {
      static const std::map<uint32_t, uint32_t> labels{{65228, 9100}, {64223, 9150}, {2000, 9001}};
      auto it = labels.find(t->id2 != M1 ? t->id2 : t->id1);
      return it == labels.end() ? 0 : it->second;
    };
    tokenSetInspectorHooks(&i);
    dbFindHooks f{};
    // Hit 2 reports item 0, which stands for the catalog itself. That is why its parent is
    // expected to be the catalog token {2, 8, 7, M1, 0}, while hit 1 yields its parent item 2.
    f.hitInfo = [](uint32_t find, uint32_t hit, itemSummary* out) -> statusCode {
      if (find != 4 || (hit != 1 && hit != 2)) return stNotFound;
      out->catalogId = 7;
      out->itemId = hit == 1 ? 3 : 0;
      out->parentId = hit == 1 ? 2 : 0;
      return stOk;
    };
    // Gives the catalog object behind the hit as a complete token, folder 8 included, whereas
    // hitInfo gives only the bare ids. A find or hit outside the script answers stNotFound.
    f.hitRef = [](uint32_t find, uint32_t hit, Token* out) -> statusCode {
      if (find != 4 || (hit != 1 && hit != 2)) return stNotFound;
      *out = hit == 1 ? Token{tokenKindItem, 8, 7, 3, 0} : Token{tokenKindCatalog, 8, 7, M1, 0};
      return stOk;
    };
    // The find's copy of hit 1 shows the preview of item 2.
    f.hitData = [](uint32_t find, uint32_t hit, uint32_t type, uint8_t** copy, uint32_t* length) -> statusCode {
      // Names item 2 as the preview where the catalog's own record of item 3 names item 1. The
      // difference lets NormaliseAndDrop see which of the two copies was read.
      if (find != 4 || hit != 1 || type != ieTagged) return stNotFound;
      std::string bytes = dbTestTagged(tvPreviewItem, le32(2));
      *copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
      // The bytes go out in a malloc block of which the hook keeps no pointer, so ownership passes
      // to the caller.
      std::memcpy(*copy, bytes.data(), bytes.size());
      *length = static_cast<uint32_t>(bytes.size());
      return stOk;
    };
    dbSetFindHooks(&f);
  }
  // The registrations are global, so they must not outlive this object. The defaults pass of the
  // constructor table also relies on null bringing the unregistered behaviour back.
  ~fakeOwners() {
    tokenSetCollectionHooks(nullptr);
    tokenSetVocabularyHooks(nullptr);
    tokenSetInspectorHooks(nullptr);
    dbSetFindHooks(nullptr);
  }
};

// Googletest builds a new fixture object for each test, so what one test adds to the database does
// not reach the next. The owners are not a member, which leaves each test to choose whether it
// runs with or without them.
class TokenEngine : public ::testing::Test {
 protected:
  tokenDb db_;
};

TEST_F(TokenEngine, EdgeCases) {
  fakeOwners owners;
  // tokenMake takes the id1 of a catalog token from the database, folder 8 for catalog 7 and
  // folder 4 for catalog 9, so these lines need db_ filled. folder6 is written out by hand and
  // gives its parent, the root, in id4.
  const Token folder6{1, 6, M1, M1, 0}, cat7 = tokenMake(2, 7, 0), cat9 = tokenMake(2, 9, 0);
  const Token root = tokenSpecial(tokenSpecialLibrary);
  // Each row carries its own check as a function, because the rows test different calls. The
  // lambdas that capture by reference use locals of this test, which live until the loop at the
  // end has run them.
  struct row {
    const char* what;
    std::function<void()> check;
  } rows[] = {
      {"tokenMake(88, 0, -1) is the duplicate finder's results",
       [] {
         // Kind 88 turns into 87, the second argument lands in id3 and the third in id2.
         Token t = tokenMake(88, 0, M1);
         EXPECT_TOKEN(t, (Token{87, M1, M1, 0, 0}));
         // tokenSpecialDuplicates has 0 in id2 and this token M1. They still compare equal because
         // kind 87 compares none of its ids.
         EXPECT_EQ(tokenCompare(t, tokenSpecial(tokenSpecialDuplicates)), 0);
       }},
      {"kind 85 never compares equal",
       [] {
         Token t{85, 1, 2, 3, 4};
         // A token of this kind is not even equal to itself, so tokenCompare cannot be used to
         // find one in a list.
         EXPECT_EQ(tokenCompare(t, t), -1);
       }},
      {"keywords with parents 0 and 12 differ",
       [] { EXPECT_EQ(tokenCompare(Token{77, 0, 0, 13, 0}, Token{77, 12, 0, 13, 0}), -1); }},
      {"the root folder is its own parent",
       [&] {
         // tokenParent answers the root itself and not an empty token, so a loop that follows
         // parents must stop on tokenHasParent or on an unchanged token.
         EXPECT_TOKEN(tokenParent(root), root);
         EXPECT_FALSE(tokenHasParent(root));
       }},
      {"containment of catalogs and items",
       [&] {
         EXPECT_TRUE(tokenIsWithin(tokenItem(7, 3), cat7));
         // A catalog is not within itself, unlike a folder, which OwnIdHasParentAndContainment
         // expects to count as within itself.
         EXPECT_FALSE(tokenIsWithin(cat7, cat7));
         EXPECT_TRUE(tokenIsWithin(cat9, root));
         // Catalog 1234 is not in the database and yet counts as being below the root.
         EXPECT_TRUE(tokenIsWithin(tokenMake(2, 1234, 0), root));
       }},
      {"a top-level keyword's parent is the keyword root",
       [] { EXPECT_TOKEN(tokenParent(Token{77, 0, 0, 10, 0}), (Token{78, 0, 0, 0, 0})); }},
      {"inspector rows 2172 and 2000",
       [] {
         // Row 2172 belongs to the inner group 64223, row 2000 directly to the field group 65228.
         // The parent's id3 is the label the inspector hook gives for that group, 9150 or 9100.
         EXPECT_TOKEN(tokenParent(Token{97, 65228, 2172, M1, 0}), (Token{97, 65228, 64223, 9150, 0}));
         EXPECT_TOKEN(tokenParent(Token{97, 65228, 2000, M1, 0}), (Token{97, 65228, M1, 9100, 0}));
       }},
      {"own id of an inspector group and row",
       [] {
         // A group has M1 in id2, so its own id is id1; a row's own id is id2.
         EXPECT_EQ(tokenOwnId(Token{97, 65228, M1, 9100, 0}), 65228u);
         EXPECT_EQ(tokenOwnId(Token{97, 65228, 2000, M1, 0}), 2000u);
       }},
      {"a found item of a closed find normalises to the empty token",
       [] {
         // The script knows find 4 only, so the look-up for find 99 fails. The token is a named
         // variable because tokenNormalize may write to the one it is given.
         Token t{5, M1, 99, 1, 0};
         EXPECT_TOKEN(tokenNormalize(t, false), Token{});
       }},
      {"drops onto a folder",
       [&] {
         // The third argument is what comes back when the target does not take this kind of token.
         // Neither line may return it: a catalog moves, which changes its id1 from 4 to 6, and an
         // item dropped on a folder gives the empty token.
         Token any{9, 1, 1, 1, 1};
         EXPECT_TOKEN(tokenAfterDrop(Token{2, 4, 9, M1, 0}, Token{1, 6, M1, M1, 0}, any, 1), (Token{2, 6, 9, M1, 0}));
         EXPECT_TOKEN(tokenAfterDrop(tokenItem(7, 3), folder6, any, 1), Token{});
       }},
      {"valid kinds",
       [] {
         // 0, 10, 45, 79 and 100 lie between or outside the known kinds. 0x8001 has the valid kind
         // 1 in its low byte, so a check that looked at that byte alone would accept it.
         for (uint16_t k : {0, 10, 45, 79, 100, 0x8001, 0xFFFF}) EXPECT_FALSE(tokenIsValidKind(k)) << k;
         // Valid does not mean comparable or constructible: tokenMake(85, ...) gives the empty
         // token, and two tokens of kind 85 never compare equal.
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
  // make is a function and not a ready token, because each row is built twice, once while the
  // owners are registered and once after they are gone.
  struct row {
    const char* what;
    std::function<Token()> make;
    Token withOwners, withDefaults;
  };
  // With nobody to name the group's kind, the token gets kind 0xFFFF but keeps the group id.
  const Token noGroup{0xFFFF, 3, M1, M1, M1};
  // A keyword that could not be found has M2 in both id1 and id3, which keeps it apart from the
  // empty token and from the keyword root {78, 0, 0, 0, 0}.
  const Token kwMissing{77, M2, 0, M2, 0};
  // tokenMake takes the kind, the object's own id and its container, and the kind decides where
  // they go: an item's ids land in id3 and id2, a find result's id in id4. For folders and groups
  // id4 holds the parent, which is why {6, 3, M1, M1, 1} becomes {6, 3, M1, M1, M1} without
  // owners. A container that can be looked up is not believed: make 2 passes 5 and still gets
  // folder 8.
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
    // The optional is destroyed at the end of each pass, which unregisters the hooks. The second
    // pass therefore meets the defaults although the first one had owners.
    std::optional<fakeOwners> fakes;
    if (owners) fakes.emplace();
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (owners ? " (owners)" : " (defaults)"));
      EXPECT_TOKEN(r.make(), owners ? r.withOwners : r.withDefaults);
    }
  }
  // The preferences-page row takes its wanted value from optGroupToken itself, so it would also
  // pass if that left id3 at 0. This check rules that out.
  EXPECT_NE(optGroupToken(240).id3, 0u);
}

// Which ids each kind compares: every id changed in turn.
TEST_F(TokenEngine, CompareByKind) {
  // Bit n of the mask says whether id(n+1) counts. Kind 77 has 0b0101, so id1 (parent) and id3
  // (keyword) count; kind 1 has 0b1001, so a folder also differs by its parent in id4. With a mask
  // of 0 two tokens of the kind are equal whatever their ids.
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
      // The ids start at byte 2, so they may not be aligned for a 32-bit access; memcpy reads them
      // at 2, 6, 10 and 14 without that requirement.
      std::memcpy(&v, reinterpret_cast<uint8_t*>(&other) + 2 + 4 * id, 4);
      v += 10;
      std::memcpy(reinterpret_cast<uint8_t*>(&other) + 2 + 4 * id, &v, 4);
      // The shift binds tighter than the and. For kind 3 with 0b0110, id 0 gives 0 and the tokens
      // must be equal, while id 1 gives 1 and they must differ.
      EXPECT_EQ(tokenCompare(base, other), (k.compared >> id & 1) ? -1 : 0) << "kind " << k.kind << " id" << id + 1;
      // Tokens that compare equal hash alike (the ids not compared change nothing).
      uint64_t hb = 0, ho = 0;
      // An assert and not an expect: a key that was refused would leave hb and ho both at 0, and
      // the comparison below would say nothing.
      ASSERT_TRUE(tokenHashKey(base, &hb) && tokenHashKey(other, &ho)) << k.kind;
      if (!(k.compared >> id & 1)) EXPECT_EQ(hb, ho) << "kind " << k.kind << " id" << id + 1;
      else EXPECT_NE(hb, ho) << "kind " << k.kind << " id" << id + 1;
    }
    Token otherKind = base;
    // Kind 1 is swapped for 2 and every other kind for 1, so the kinds always differ while the ids
    // stay the same.
    otherKind.kind = k.kind == 1 ? 2 : 1;
    EXPECT_EQ(tokenCompare(base, otherKind), -1);
  }
  // Kinds that never compare equal must have no hash key either, because two equal keys would
  // claim a match that tokenCompare denies.
  for (uint16_t k : {0, 85, 86, 10, 100}) {
    EXPECT_EQ(tokenCompare(Token{k, 1, 2, 3, 4}, Token{k, 1, 2, 3, 4}), -1) << k;
    uint64_t h = 0;
    EXPECT_FALSE(tokenHashKey(Token{k, 1, 2, 3, 4}, &h)) << k;
  }
  // The same ids under another kind hash apart.
  uint64_t h2 = 0, h7 = 0;
  // Kinds 2 and 7 both compare id1 and id2, so with the same ids only the kind can separate their
  // keys.
  ASSERT_TRUE(tokenHashKey(Token{2, 1, 2, 3, 4}, &h2) && tokenHashKey(Token{7, 1, 2, 3, 4}, &h7));
  EXPECT_NE(h2, h7);
}

TEST_F(TokenEngine, OwnIdHasParentAndContainment) {
  fakeOwners owners;
  // Which id is the token's own depends on the kind: id1 for a folder, id2 for a catalog, id3 for
  // an item, id4 for a find result. Kinds without one answer M1. hasParent is narrower than
  // tokenParent: a found item and a keyword answer false although tokenParent gives them a parent,
  // and so does a group whose id4 is 0.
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
  // The smart-folder case climbs through the collection hooks: smart folder 12 is in group 5,
  // group 5 is below group 2, and group 2 is what tokenSpecial(23851) names. The inspector cases
  // turn on id1: a row of 65222 is not within the group of 65228 although the row id is the same.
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
  // Only the catalog id 7 is right here. tokenNormalize takes the folder from the database again
  // (99 becomes 8) and clears the ids a catalog does not use to M1 and 0.
  Token stale{2, 99, 7, 5, 3};
  EXPECT_TOKEN(tokenNormalize(stale, true), (Token{2, 8, 7, M1, 0}));
  // An item resolves to the item whose preview it shows, in the caller's token too.
  Token it = tokenItem(7, 3);
  // Has to run before the resolving call, which overwrites the variable; afterwards item 3 could
  // not be tested unresolved any more.
  EXPECT_TOKEN(tokenNormalize(it, false), (Token{3, 8, 7, 3, 0}));
  EXPECT_EQ(it.id3, 3u);
  EXPECT_TOKEN(tokenNormalize(it, true), (Token{3, 8, 7, 1, 0}));
  EXPECT_EQ(it.id3, 1u);
  // A found item becomes its catalog object; resolving reads the find's copy.
  Token hit{5, M1, 4, 1, 0};
  EXPECT_TOKEN(tokenNormalize(hit, false), (Token{3, 8, 7, 3, 0}));
  EXPECT_TOKEN(tokenNormalize(hit, true), (Token{3, 8, 7, 2, 0}));
  // The found token stays as it was, unlike the item above, whose variable was changed.
  EXPECT_TOKEN(hit, (Token{5, M1, 4, 1, 0}));
  Token catHit{5, M1, 4, 2, 0};
  // A hit on a catalog has no item to resolve, so the answer is the same as without resolving.
  EXPECT_TOKEN(tokenNormalize(catHit, true), (Token{2, 8, 7, M1, 0}));
  Token album{7, 3, 11, M1, 0};
  EXPECT_TOKEN(tokenNormalize(album, true), album);

  // Comes back where the target does not take the dragged kind. It is a smart folder, which none
  // of the drops below produces with these ids, so it cannot be mistaken for a result.
  const Token fallback{9, 5, 12, M1, 0};
  // d is dragged onto t, and kind is the kind of t. The result is d under its new container, and
  // the id that changes depends on d: folder 8 dropped on folder 6 gets id4 6, catalog 7 gets id1
  // 6, keyword 13 dropped on keyword 10 gets id1 10 and on the keyword root 0. An empty result
  // means the drop has no outcome, which is not the same as the fallback.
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
      {{7, 3, 11, M1, 0}, {6, 4, M1, M1, 1}, 6, {7, 4, 11, M1, 0}},    // an album into an album group
      {{6, 5, M1, M1, 1}, {6, 4, M1, M1, 1}, 6, {6, 5, M1, M1, 4}},    // a group under a group
      {{9, 2, 12, M1, 0}, {8, 13, M1, M1, 2}, 8, {9, 13, 12, M1, 0}},  // a smart folder
      {{9, 2, 12, M1, 0}, {6, 4, M1, M1, 1}, 6, fallback},             // another family
  };
  for (const auto& c : drops) EXPECT_TOKEN(tokenAfterDrop(c.d, c.t, fallback, c.kind), c.want);
}

// Needs no database, so it uses no fixture.
TEST(TokenBytes, FixturesAndLists) {
  // The stored form is 18 bytes: a two-byte kind and four four-byte ids, least significant byte
  // first. 0x01020304 as 04 03 02 01 shows the order, and M1 and M2 show that the two markers
  // survive.
  const struct {
    Token t;
    const char* hex;
  } fixtures[] = {{{3, 4, 9, 17, 0}, "0300 04000000 09000000 11000000 00000000"},
                  {{5, M1, M2, 7, 0x01020304}, "0500 ffffffff feffffff 07000000 04030201"}};
  std::vector<uint8_t> block;
  for (const auto& f : fixtures) {
    uint8_t b[tokenByteSize];
    tokenToBytes(f.t, b);
    // Compares hex strings, so that a failure shows the bytes in readable form.
    EXPECT_EQ(testenv::hex(b, sizeof b), testenv::hex(testenv::fromHex(f.hex).data(), tokenByteSize));
    EXPECT_TOKEN(tokenFromBytes(b), f.t);
    block.insert(block.end(), b, b + sizeof b);
  }
  DA list{};
  ASSERT_EQ(tokenListFromBytes(block.data(), block.size(), &list), stOk);
  ASSERT_EQ(list.count, 2u);
  // Reads the second element, so a wrong step between tokens would show here although the first
  // one came out right.
  EXPECT_TOKEN(*static_cast<Token*>(memAtDA(&list, 1)), fixtures[1].t);
  memFreeDA(&list);
  // 35 bytes are not a whole number of tokens, so the list is refused and not cut down to one
  // token.
  EXPECT_EQ(tokenListFromBytes(block.data(), block.size() - 1, &list), stFail);
  // Null with a length of 0 is a valid empty list and not a failure.
  EXPECT_EQ(tokenListFromBytes(nullptr, 0, &list), stOk);
  EXPECT_EQ(list.count, 0u);
  memFreeDA(&list);
}

// Items that name each other as parent, and keywords that do, end the climb
// at its bound with one log line, in bounded time and without recursion.
TEST_F(TokenEngine, CyclesEndTheClimb) {
  fakeOwners owners;
  logCapture log(1);
  // Item 5 leads to 6 and back to 5, so folder 6 is never met. The log count rises by one per
  // climb that is cut off, and the checks below go on from the same count.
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
  // Until the upcall table is installed, the log has no way to ask for the parent, and its name is
  // missing from the line.
  EXPECT_FALSE(log.has("Trip"));
  dbInstallUpcalls();
  logToken("sel", &t, LOGSRC, __LINE__);
  // The number part is kind, folder, catalog and item: 3-8.7.3. Folder 8 has no name yet, so the
  // path begins with the catalog.
  EXPECT_TRUE(log.has("sel : 3-8.7.3 - Holiday - Trip - beach.jpg")) << log.all().back();
  // The folder's name comes from the folder-name store.
  dbSetCatFldText(8, cfName, u"Trips");
  logToken("sel", &t, LOGSRC, __LINE__);
  EXPECT_TRUE(log.has("sel : 3-8.7.3 - Trips - Holiday - Trip - beach.jpg")) << log.all().back();
  Token p{};
  ASSERT_EQ(dbUp().tokenParent(&p, &t), stOk);
  EXPECT_TOKEN(p, (Token{3, 8, 7, 2, 0}));
  EXPECT_TRUE(dbUp().tokenIsValidKind(&t));
  // The table is global. Taking it out again keeps the tests that follow from logging through it.
  setDbUpcalls(nullptr);
}


// ---- the dispatch to the owners of the kinds ------------------------------------------------

std::u16string text(strBlock s) { return strTake(s); }

// A catalog folder "Photos" (4) below the root with catalog 7 "Holiday":
// folder item 1 "Trip" holding the picture 2 "beach.jpg" (640 x 480) and the
// sub-folder 4, and the song 3 at the top level.
class dispatchDb {
 public:
  // Capacity 5000 and free space 1500 are chosen to differ, so that ValuesByKindAndField can tell
  // them from the used space, 3500. The header's counts agree with the items loaded below: two
  // files and two folders.
  dispatchDb() {
    dbTestRootFolder("/home/user/Catalogs");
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
    // The sizes of the picture and the song differ as well, so a value test shows which item
    // answered.
    beach.size = 1000;
    beach.flags |= itemFlagMetadata;
    song.size = 300;
    // The media record is 16 bytes, the two bytes 03 E9 (1001, high byte first) and 14 zeros,
    // which is just the length that miIsImage accepts. The explicit lengths are needed because the
    // record contains zero bytes.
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
    // Tests the length before it looks at the bytes, so a short record is answered with false and
    // not read past its end.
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
  // Has to stay the first member: members are initialised in the order of declaration, and the
  // tokens below look up their folder ids in the database that db_ fills. Declared after them, the
  // store would still be empty at that moment.
  dispatchDb db_;
  fakeMedia media_;
  const Token root_ = tokenCatFolder(0), photos_ = tokenCatFolder(4), cat_ = tokenMake(2, 7, 0);
  const Token trip_ = tokenItem(7, 1), beach_ = tokenItem(7, 2), song_ = tokenItem(7, 3);
};

// Kinds 1 to 3: every field the texts know answers as the database does.
TEST_F(TokenDispatch, CatalogKindsAnswerAsTheDatabase) {
  std::vector<std::pair<Token, std::vector<uint32_t>>> asks;
  std::vector<uint32_t> items;
  // The ranges include their last field.
  for (const dbFieldRange& r : dbItemTextFieldRanges())
    for (uint32_t f = r.first; f <= r.last; ++f) items.push_back(f);
  for (uint16_t f : dbCatTextFieldIds(1)) asks.push_back({root_, {f}}), asks.push_back({photos_, {f}});
  for (uint16_t f : dbCatTextFieldIds(2)) asks.push_back({cat_, {f}});
  for (const Token& t : {trip_, beach_, song_}) asks.push_back({t, items});
  // Counts the comparisons, because the loops below would also pass if the field lists came back
  // empty.
  size_t compared = 0;
  for (const auto& [t, fields] : asks)
    for (uint32_t f : fields) {
      // Leaves out 6223 and 6301 to 6304; the fields between them, 6224 to 6300, are still
      // compared.
      if (f >= 6223 && f <= 6304 && (f == 6223 || f >= 6301)) continue;  // the engine's own
      if (f == tokenFieldShortInfo || f == 555) continue;  // 555 holds the time its statistics took
      SCOPED_TRACE(std::to_string(t.kind) + "/" + std::to_string(t.id3) + " field " + std::to_string(f));
      // Both calls get the same limits, so the texts must agree in full and not just in their
      // beginnings.
      EXPECT_EQ(text(tokenGetText(t, f, 0, -1)), text(dbTokenText(t, f, 0, -1)));
      ++compared;
    }
  EXPECT_GT(compared, 100u);
  EXPECT_EQ(text(tokenGetText(beach_, fieldFileName)), u"beach.jpg");
  EXPECT_EQ(text(tokenGetText(cat_, fieldName)), u"Holiday");
  // The temporary form carries the mark.
  strBlock temp = tokenTextTemp(trip_, fieldName);
  // Asked before the next line, which hands the block to strTake.
  EXPECT_TRUE(strHasTempMark(temp));
  EXPECT_EQ(text(temp), u"Trip");
}

TEST_F(TokenDispatch, SpecialFieldsAndFixedTexts) {
  // The debug id joins kind, id1, id2 and id3: {3, 4, 7, 2} reads 3-4.7.2. Inspector rows and
  // preferences pages take their text from the label id in id3, of which the low 16 bits count: 72
  // and 0x10000 + 72 both give the same word. Unknown kinds and the empty token give an empty
  // text.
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
    // Holds for the rows with an empty text too, so a caller can use the block without asking
    // whether there was one.
    EXPECT_TRUE(s.data && s.capacity);  // never unallocated
    EXPECT_EQ(text(s), r.want);
  }
  // Puts the info text together from its parts, the kind's name, a separator and field 101, so the
  // expectation follows the database when that field changes.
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
  // Two answers mean nothing to report: -1 for a field the object does not have, 0 for an object
  // that is missing or a kind without values. A folder sums the catalogs below it, so the root
  // reaches 1500 through folder 4. Field 108 depends on the kind: for a catalog it is 5000 - 1500
  // = 3500, for an item its size.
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
  // A list's values at once are the same, item runs of one catalog (missing
  // items among them) read together, every other kind one by one.
  std::vector<Token> list;
  for (const row& r : rows) list.push_back(r.t);
  // Adds an existing folder item and sub-folder, a missing id, the top level and dbNoItem, all in
  // catalog 7, so they form one run that is read together and must keep its places despite the
  // gaps.
  for (uint32_t id : {1u, 4u, 999u, 0u, dbNoItem}) list.push_back(tokenItem(beach_.id2, id));
  list.push_back(Token{tokenKindFoundItem, tokenNoId, 3, 1, 0});  // no find engine here
  for (const row& r : rows) {
    // Filled with -7, which none of the rows expects, so a slot that tokenValues64 leaves out
    // shows up as a difference.
    std::vector<int64_t> values(list.size(), -7);
    tokenValues64(list.data(), list.size(), r.field, values.data());
    for (size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(values[i], tokenValue64(list[i], r.field)) << "field " << r.field << ", token " << i;
  }
  // Capacity is no count, so tokenCountValue answers -1 for it although tokenValue64 knows the
  // field.
  EXPECT_EQ(tokenCountValue(cat_, 105), -1);
  EXPECT_EQ(tokenCountValue(cat_, fieldFileCount), 2);
  EXPECT_EQ(tokenCountValue(root_, 300), 1);  // catalogs in sub-folders too
  EXPECT_EQ(tokenCountValue(beach_, 1708), -1);
  EXPECT_EQ(tokenCountValue(Token{77, 0, 0, 3, 0}, 300), 0);
  // A catalog has no item flags and answers with every bit set. Testing a bit of the result
  // therefore means nothing until the kind is known to be an item.
  EXPECT_EQ(tokenFlags(cat_), M1);
  EXPECT_EQ(tokenFlags(trip_) & itemFlagFolder, uint32_t{itemFlagFolder});
  EXPECT_EQ(tokenKindId(beach_, nullptr), kindIdImage);
  EXPECT_EQ(tokenKindId(photos_, nullptr), kindIdCatFolder);
  EXPECT_EQ(tokenKindId(cat_, nullptr), kindIdCatalog);
}

TEST_F(TokenDispatch, ChildrenOfContainers) {
  // Reduces the children to their own ids in list order and frees the list, so the calls below
  // need no cleanup.
  auto kids = [](const Token& t, uint32_t field) {
    DA l = tokenChildren(t, field);
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < memCountDA(&l); ++i) ids.push_back(tokenOwnId(tokenListAt(&l, i)));
    memFreeDA(&l);
    return ids;
  };
  // Takes over the list it is given and frees it together with the engine's own.
  auto same = [](const Token& t, DA l) {
    DA mine = tokenChildren(t, 0);
    EXPECT_EQ(tokenListSameSet(&mine, &l), 0);
    // Needed beside the set test, which lets repeated tokens pass: ListEdgeCases finds {beach,
    // beach} the same set as {beach, song}.
    EXPECT_EQ(memCountDA(&mine), memCountDA(&l));
    memFreeDA(&mine);
    memFreeDA(&l);
  };
  DA l{};
  dbListFolderTokens(0, &l, false);
  same(root_, l);
  // The lambda freed the data through its own copy of l, so this one still holds the old pointer
  // and has to be emptied before it is filled again.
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
  // The filter removes the picture 2 and leaves the sub-folder 4. For a catalog folder, as tested
  // above, the same field changes nothing.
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
  // Without the find hooks the same token has no children, which shows that the list before came
  // through hitRef.
  EXPECT_TRUE(kids(Token{5, M1, 4, 1, 0}, 0).empty());
}

// Every kind whose owner has not registered gives the neutral answers.
TEST_F(TokenDispatch, KindsWithoutOwnersAnswerNeutrally) {
  // No owner struct is created in this test, so whatever comes back is the engine's fallback.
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
    // From 78 on the kinds have fixed texts of their own, so an empty text is expected below that
    // only.
    if (t.kind < 78) {
      EXPECT_EQ(text(tokenGetText(t, 1)), u"");
      // The description of an album or a smart folder keeps its caption even when the value behind
      // it is empty.
      EXPECT_EQ(text(tokenDescription(t, 0)), t.kind == 7 ? u"\r\n\r\nModified : " : t.kind == 9 ? u"\r\nModified : " : u"");
    }
    EXPECT_EQ(tokenGetLabel(t), t.kind == 5 || t.kind == 7 ? 0 : -1);
    EXPECT_EQ(tokenRating(t), -1);
    const statusCode set = tokenSetText(t, 1, strBlock{});
    // A kind that its owner would have to write fails, while for kinds without editable text the
    // call does nothing and still answers stOk.
    EXPECT_EQ(set, (t.kind >= 5 && t.kind <= 9) || (t.kind >= 44 && t.kind <= 77) ? stFail : stOk);
    // 85 and 86 are the exceptions among the duplicate finder's kinds: they do not count as
    // read-only.
    EXPECT_EQ(tokenIsReadOnly(t), t.kind == 78 || t.kind == 84 || t.kind >= 87);
  }
}


// ---- edge cases of the dispatch, against scripted owners ---------------------------------------

// The owners above the database, scripted with state the tests look at:
// found item (4, 1) stands for item 2 of catalog 7 and answers its fields
// from hitFields; albums 11 and 13 carry labels; keywords form the chain of
// kwParent; the duplicate finder and the collections record what they were
// asked.
struct scriptedOwners {
  // Static because the hooks cannot capture an object. It outlives a test, so the constructor sets
  // the starting values again.
  static inline std::map<uint32_t, std::u16string> hitFields;
  static inline uint32_t hitFlags = 0;
  static inline statusCode hitSetResult = stOk;
  static inline std::map<uint32_t, uint32_t> kwParent;
  static inline statusCode kwRefuse = stOk;
  static inline std::vector<std::string> calls;
  static inline std::map<uint32_t, std::string> hitEntries;  // entry type -> bytes

  scriptedOwners() {
    hitFields = {{1, u"beach.jpg"}, {5, u"beach.jpg"}, {6, u"/Trip"}};
    hitFlags = 0;
    hitSetResult = stOk;
    kwParent = {{10, 0}, {12, 10}, {13, 12}};
    calls.clear();
    hitEntries.clear();
    dbFindHooks f{};
    // Only hit 1 of find 4 exists. It stands for item 2, the picture beach.jpg, so tests can
    // compare what the hit says with what the catalog says.
    f.hitRef = [](uint32_t find, uint32_t hit, Token* out) -> statusCode {
      if (find != 4 || hit != 1) return stNotFound;
      *out = tokenItem(7, 2);
      return stOk;
    };
    // Agrees with item 2 as dispatchDb loads it, parent 1 and size 1000; just the flags come from
    // the script, so a test can turn the hit into a movie or a book.
    f.hitInfo = [](uint32_t find, uint32_t hit, itemSummary* out) -> statusCode {
      if (find != 4 || hit != 1) return stNotFound;
      *out = itemSummary{7, 2, 1, hitFlags, 1000, 0, 0, 0, 0, 0};
      return stOk;
    };
    f.itemFlags = [](const Token*) { return hitFlags; };
    f.columnValue = [](const Token*, uint16_t field, uint32_t maxChars, int32_t) -> strBlock {
      auto it = hitFields.find(field);
      // An unscripted field answers an unallocated block and not an empty text.
      if (it == hitFields.end()) return strBlock{};
      std::u16string v = it->second;
      // A limit of 0 means no limit. With 5, beach.jpg is cut to beach.
      if (maxChars && v.size() > maxChars) v.resize(maxChars);
      return strFromView(v);
    };
    f.setHitValue = [](const Token*, uint16_t field, const strBlock& text) -> statusCode {
      // The value is stored only when the script accepts it, so after a refusal hitFields still
      // shows what was there before.
      if (hitSetResult == stOk) hitFields[field] = std::u16string(strView(text));
      return hitSetResult;
    };
    f.hitData = [](uint32_t, uint32_t, uint32_t type, uint8_t** copy, uint32_t* length) -> statusCode {
      auto it = hitEntries.find(type);
      if (it == hitEntries.end()) return stNotFound;
      *copy = static_cast<uint8_t*>(std::malloc(it->second.size() + 1));
      // The block is one byte longer than the entry, so an empty entry does not ask malloc for
      // zero bytes, which may give null. The reported length is the entry's own.
      std::memcpy(*copy, it->second.data(), it->second.size());
      *length = static_cast<uint32_t>(it->second.size());
      return stOk;
    };
    dbSetFindHooks(&f);
    tokenCollectionHooks c{};
    // M1 stands for an album that is not found; tokenGetLabel is expected to turn it into 0.
    c.albumLabel = [](const Token* t) -> uint32_t { return t->id2 == 11 ? 2 : t->id2 == 13 ? 3 : M1; };
    // Records the call and changes nothing, so albumLabel goes on answering 2 for album 11
    // afterwards.
    c.setAlbumLabel = [](const Token* t, uint32_t label) -> statusCode {
      calls.push_back("label " + std::to_string(t->id2) + " " + std::to_string(label));
      return stOk;
    };
    c.tokenText = [](const Token* t, uint32_t) -> strBlock {
      return strFromView(t->kind == tokenKindSmartFolder && t->id1 == 0 && t->id2 == 0 ? u"Find Items..." : u"");
    };
    // Notes whether a list came along and whether the move is a copy; that is how DropEdgeCases
    // tells a single token from a list.
    c.moveCopyTokens = [](const Token*, DA* list, const Token*, bool copy) -> statusCode {
      calls.push_back(std::string("moveCopy ") + (list ? "list" : "none") + (copy ? " copy" : " move"));
      return stOk;
    };
    c.albumRemoveToken = [](const Token* album, const Token* t) -> statusCode {
      calls.push_back("unalbum " + std::to_string(album->id2) + " " + std::to_string(t->id3));
      return stOk;
    };
    c.deleteToken = [](const Token* t) -> statusCode {
      calls.push_back("delete " + std::to_string(t->kind) + " " + std::to_string(t->id2));
      return stOk;
    };
    tokenSetCollectionHooks(&c);
    tokenVocabularyHooks v{};
    v.keywordParent = [](uint32_t id, uint32_t* parent) -> statusCode {
      auto it = kwParent.find(id);
      if (it == kwParent.end()) return stNotFound;
      *parent = it->second;
      return stOk;
    };
    // Compares with id3, which is 0 in the keyword root {78, 0, 0, 0, 0}, so the root lists the
    // top-level keywords by the same line. The map keeps the ids in ascending order.
    v.keywordChildren = [](const Token* t, DA* out) -> statusCode {
      memInitDA(out, sizeof(Token), 4, false);
      for (auto [id, parent] : kwParent)
        if (parent == t->id3) {
          Token k{tokenKindKeyword, parent, 0, id, 0};
          memAppendDA(out, &k);
        }
      return stOk;
    };
    v.setKeywordParent = [](uint32_t id, uint32_t parent) -> statusCode {
      // The script does not check for loops; a refusal has to be set by the test through kwRefuse.
      if (kwRefuse != stOk) return kwRefuse;
      kwParent[id] = parent;
      return stOk;
    };
    tokenSetVocabularyHooks(&v);
  }
  ~scriptedOwners() {
    dbSetFindHooks(nullptr);
    tokenSetCollectionHooks(nullptr);
    tokenSetVocabularyHooks(nullptr);
  }
};

// Asks for room for at least one element even when the list is empty. The caller owns the result
// and frees it with memFreeDA.
DA listOf(std::initializer_list<Token> tokens) {
  DA l{};
  memInitDA(&l, sizeof(Token), tokens.size() ? tokens.size() : 1, false);
  for (const Token& t : tokens) memAppendDA(&l, &t);
  return l;
}
// Frees the list it is given, so it can be called around an expression. Copies four bytes at each
// element's start, which fits lists whose elements begin with an id, not lists of tokens, which
// begin with the kind.
std::vector<uint32_t> idsOf(DA l) {
  std::vector<uint32_t> v;
  for (uint64_t i = 0; i < memCountDA(&l); ++i) {
    uint32_t id = 0;
    std::memcpy(&id, l.data + i * l.elementSize, 4);
    v.push_back(id);
  }
  memFreeDA(&l);
  return v;
}

TEST_F(TokenDispatch, ListEdgeCases) {
  scriptedOwners owners;
  const Token found{5, M1, 4, 1, 0}, found2{5, M1, 4, 2, 0};
  DA l = listOf({photos_, found, found2});
  // 0x9 has bits 0 and 3 set although the list holds the kinds 1 and 5, while kind 6 below gives
  // bit 6. A bit must therefore not be worked out as 1 shifted by the kind.
  EXPECT_EQ(tokenListKindMask(&l), 0x9u);
  memFreeDA(&l);
  l = listOf({Token{6, 3, M1, M1, 1}});
  EXPECT_EQ(tokenListKindMask(&l), 0x40u);
  memFreeDA(&l);
  DA none{};
  // An empty list answers with all bits set, so a caller that tests single bits has to rule it out
  // first.
  EXPECT_EQ(tokenListKindMask(&none), M1);
  // Removing a token that stands twice in a row removes both.
  l = listOf({cat_, beach_, beach_, song_});
  EXPECT_EQ(tokenListRemove(beach_, &l), stOk);
  // Four tokens less the two neighbours leave the catalog and the song. A loop that steps on after
  // a removal would skip the second of the pair.
  EXPECT_EQ(memCountDA(&l), 2u);
  EXPECT_FALSE(tokenListContains(beach_, &l));
  EXPECT_EQ(tokenListRemove(beach_, &none), stFail);
  memFreeDA(&l);
  // The ids of a list.
  const Token c5 = Token{2, 0, 5, M1, 0}, i512 = Token{3, 0, 5, 12, 0};
  l = listOf({c5, i512, c5});
  // M1 takes every kind and true keeps each id once: the catalog gives its id2 5, the item its id3
  // 12, and the second catalog falls away. Asking for kind 2 without that gives 5 twice.
  EXPECT_EQ(idsOf(tokenListIds(&l, M1, true)), (std::vector<uint32_t>{5, 12}));
  EXPECT_EQ(idsOf(tokenListIds(&l, 2, false)), (std::vector<uint32_t>{5, 5}));
  memFreeDA(&l);
  // A list from ids skips -1.
  DA ids{};
  memInitDA(&ids, 4, 3, false);
  for (uint32_t id : {1u, M1, 3u}) memAppendDA(&ids, &id);
  DA made = tokenListFromIds(&ids, tokenKindItem, 7);
  ASSERT_EQ(memCountDA(&made), 2u);
  // Index 1 is song_, item 3: the ids after the skipped one move up and leave no hole.
  EXPECT_EQ(tokenCompare(tokenListAt(&made, 1), song_), 0);
  EXPECT_TRUE(daHasLeadingKey(3, &ids));
  EXPECT_FALSE(daHasLeadingKey(2, &ids));
  memFreeDA(&made);
  memFreeDA(&ids);
  // The catalogs a list covers, each once.
  CatHeader h = dbTestHeader(9);
  h.parentFolderId = 4;
  dbTestAdd(h, {{1, "Other"}});
  l = listOf({beach_, cat_, photos_, found});
  // The picture, the catalog itself and the hit all lead to catalog 7, and the folder adds 7 again
  // and 9. The result names each once, in the order first met.
  DA cats = tokenListCatalogs(&l);
  EXPECT_EQ(idsOf(tokenListIds(&cats, 2, false)), (std::vector<uint32_t>{7, 9}));
  memFreeDA(&cats);
  memFreeDA(&l);
  // Same sets: containment and count.
  DA a = listOf({beach_, song_}), b = listOf({song_, beach_}), aa = listOf({beach_, beach_});
  EXPECT_EQ(tokenListSameSet(&none, &none), 0);
  EXPECT_EQ(tokenListSameSet(&a, &b), 0);
  // Passes because both tokens of the first list occur in the second and both lists have two
  // elements. The test is containment one way plus the count, not a full comparison of sets.
  EXPECT_EQ(tokenListSameSet(&aa, &a), 0);
  EXPECT_EQ(tokenListSameSet(&a, &none), -1);
  // Appending what is missing, into an unallocated list.
  DA into{};
  EXPECT_EQ(tokenListAppendUnique(&aa, &into), stOk);
  // aa holds the same token twice, so the second is already there when its turn comes.
  EXPECT_EQ(memCountDA(&into), 1u);
  // The first list names what goes, the second is changed: into loses beach_, and song_, which it
  // never had, does no harm.
  EXPECT_EQ(tokenListSubtract(&a, &into), stOk);
  EXPECT_EQ(memCountDA(&into), 0u);
  for (DA* d : {&a, &b, &aa, &into}) memFreeDA(d);
}

TEST_F(TokenDispatch, ValueAndLabelEdgeCases) {
  scriptedOwners owners;
  dbRecorder rec;
  CatHeader h = dbTestHeader(9);
  h.parentFolderId = 4;
  dbTestAdd(h, {{1, "Other"}});
  const Token cat9 = tokenMake(2, 9, 0);
  DA l = listOf({root_, cat_});
  EXPECT_EQ(tokenListSum(&l, 300), 3);  // two catalogs below the root, and one
  memFreeDA(&l);
  l = listOf({cat_, cat9});
  EXPECT_EQ(tokenListSum(&l, 3001), 2);
  // A catalog without the value adds 0 and does not spoil the sum; a token of an invalid kind,
  // further down, turns the whole sum into -1.
  EXPECT_EQ(tokenListSum(&l, 105), 5000);  // catalog 9 has no capacity: 0
  memFreeDA(&l);
  DA none{};
  EXPECT_EQ(tokenListSum(&none, 105), -1);
  l = listOf({cat_, Token{10, 0, 0, 0, 0}});
  EXPECT_EQ(tokenListSum(&l, 105), -1);  // an invalid token
  memFreeDA(&l);
  // Common values: labels, and a catalog without an auto-update entry.
  ASSERT_EQ(tokenSetLabel(beach_, 2), stOk);
  ASSERT_EQ(tokenSetLabel(song_, 2), stOk);
  ASSERT_EQ(tokenSetLabel(cat_, 2), stOk);
  l = listOf({beach_, song_, cat_});
  // 14 is the field of the label here. An item, another item and a catalog agree on 2, so the
  // kinds in a list need not be the same.
  EXPECT_EQ(tokenListCommonInt(&l, 14), 2);
  uint32_t result = 0;
  EXPECT_EQ(text(tokenListCommonText(&l, 14, &result)), text(optGetLabelName(2)));
  EXPECT_EQ(result, 2u);
  memFreeDA(&l);
  ASSERT_EQ(tokenSetLabel(song_, 3), stOk);
  l = listOf({beach_, song_});
  // -2 means that the values differ, -1 further down that the field has no value at all. The text
  // for differing labels is various without brackets, while captions give <various>.
  EXPECT_EQ(tokenListCommonInt(&l, 14), -2);
  EXPECT_EQ(text(tokenListCommonText(&l, 14, &result)), u"various");
  memFreeDA(&l);
  l = listOf({cat_, cat9});
  EXPECT_EQ(tokenListCommonInt(&l, 405), 0);
  EXPECT_EQ(tokenListCommonInt(&l, 4711), -1);
  memFreeDA(&l);
  // A label outside 0 to 15 changes nothing.
  rec.events().clear();
  EXPECT_EQ(tokenSetLabel(beach_, 16), stFail);
  EXPECT_EQ(tokenSetLabel(beach_, -1), stFail);
  EXPECT_EQ(tokenGetLabel(beach_), 2);
  EXPECT_TRUE(rec.events().empty());
  // Labelling two albums answers 0, and each is announced.
  l = listOf({Token{7, 3, 11, M1, 0}, Token{7, 3, 13, M1, 0}});
  EXPECT_EQ(tokenListSetInt(&l, 14, 5), stOk);
  EXPECT_EQ(owners.calls, (std::vector<std::string>{"label 11 5", "label 13 5"}));
  EXPECT_EQ(rec.events().size(), 2u);
  EXPECT_EQ(rec.events()[0].id, uint32_t{appEventObjectChanged});
  memFreeDA(&l);
  // Still 2 although 5 was set, since the scripted hook only records the call. What is tested is
  // that the call was passed on.
  EXPECT_EQ(tokenGetLabel(Token{7, 3, 11, M1, 0}), 2);
  EXPECT_EQ(tokenGetLabel(Token{7, 3, 99, M1, 0}), 0);  // an album not found
  // Kind ids: a name without a known kind.
  EXPECT_EQ(tokenKindId(tokenItem(7, 4), nullptr), uint32_t{kindIdBase});  // "More"
}


TEST_F(TokenDispatch, EditEdgeCases) {
  scriptedOwners owners;
  dbRecorder rec;
  const Token found{5, M1, 4, 1, 0};
  // A found item's text goes to its catalog item too.
  strBlock nice = strFromView(u"nice");
  EXPECT_EQ(tokenSetText(found, 2, nice), stOk);
  EXPECT_EQ(text(tokenGetText(beach_, 2)), u"nice");
  // Both places hold the text now, the find's copy and the catalog item.
  EXPECT_EQ(scriptedOwners::hitFields[2], u"nice");
  // The find engine refuses: the catalog item is not touched.
  scriptedOwners::hitSetResult = -7;
  strBlock other = strFromView(u"other");
  // The find engine is asked first. Its code comes back unchanged, and the catalog item keeps its
  // text because the call ends there.
  EXPECT_EQ(tokenSetText(found, 2, other), -7);
  EXPECT_EQ(text(tokenGetText(beach_, 2)), u"nice");
  // A read-only catalog refuses: the failure comes back and the hit shows
  // its item's text again.
  scriptedOwners::hitSetResult = stOk;
  dbGetCatPtr(7)->fileAccess = catAccessReadOnly;
  EXPECT_EQ(tokenSetText(found, 2, other), stAccessDenied);
  EXPECT_EQ(text(tokenGetText(beach_, 2)), u"nice");
  // The hook had accepted the new text before the catalog refused it, so nice stands here only
  // because the item's text was written back to the hit.
  EXPECT_EQ(scriptedOwners::hitFields[2], u"nice");
  // The tag rows below edit the same catalog and would be refused otherwise.
  dbGetCatPtr(7)->fileAccess = catAccessWritable;
  memFreeDA(&nice);
  memFreeDA(&other);
  // Tags: add, remove, set; each change announced.
  struct tagRow {
    uint32_t op;
    const char16_t* tag;
    const char16_t* want;
  } tagRows[] = {{strMergeReplace, u"a\rb", u"a\rb"}, {strMergeAdd, u"c", u"a\rb\rc"},
                 {strMergeRemove, u"a", u"b\rc"},    {strMergeReplace, u"c", u"c"}};
  // The rows build on each other and must stay in order: a, b, then a, b, c, then b, c, then c. A
  // carriage return separates the tags.
  for (const tagRow& r : tagRows) {
    rec.events().clear();
    strBlock tag = strFromView(r.tag);
    EXPECT_EQ(tokenEditTags(beach_, r.op, tag), stOk);
    memFreeDA(&tag);
    EXPECT_EQ(text(tokenGetText(beach_, 142)), r.want);
    // An assert, because the next lines read the second event.
    ASSERT_EQ(rec.events().size(), 2u);
    EXPECT_EQ(rec.events()[1].id, uint32_t{appEventInspectorShowField});
    EXPECT_EQ(rec.events()[1].value, 142);
  }
  // Three items of which only the first fails: the last decides.
  rec.events().clear();
  strBlock tag = strFromView(u"x");
  DA l = listOf({tokenItem(7, 99), song_, trip_});
  // Item 99 does not exist and fails, yet the answer is stOk, since trip_ is the last and
  // succeeds. A caller cannot conclude from stOk that each item was changed.
  EXPECT_EQ(tokenListEditTags(&l, strMergeAdd, tag), stOk);
  EXPECT_EQ(rec.events().back().id, uint32_t{appEventInspectorRefresh});
  memFreeDA(&l);
  // A read-only token is refused and announces nothing.
  dbGetCatPtr(7)->fileAccess = catAccessReadOnly;
  rec.events().clear();
  EXPECT_EQ(tokenEditTags(song_, strMergeAdd, tag), stFail);
  EXPECT_TRUE(rec.events().empty());
  dbGetCatPtr(7)->fileAccess = catAccessWritable;
  memFreeDA(&tag);
}

TEST_F(TokenDispatch, DropEdgeCases) {
  scriptedOwners owners;
  const Token root = tokenSpecial(tokenSpecialKeywords);
  const Token kw13{77, 12, 0, 13, 0}, kw10{77, 0, 0, 10, 0};
  // Onto the root the new parent is 0, onto a keyword its id; the keyword
  // list's answer comes back as it is (the list refuses what breaks its tree).
  EXPECT_EQ(tokenDrop(kw13, nullptr, root, false, 77), stOk);
  // kw13 claimed parent 12 in its id1; the drop on the root replaces it by 0, which makes 13 a
  // top-level keyword.
  EXPECT_EQ(scriptedOwners::kwParent[13], 0u);
  // Allowed only because the drop before moved 13 to the top. While 13 was below 12 and 12 below
  // 10, this would have closed a loop.
  EXPECT_EQ(tokenDrop(kw10, nullptr, kw13, false, 76), stOk);
  EXPECT_EQ(scriptedOwners::kwParent[10], 13u);
  scriptedOwners::kwRefuse = stInvalid;
  EXPECT_EQ(tokenDrop(kw13, nullptr, kw10, false, 76), stInvalid);
  EXPECT_EQ(scriptedOwners::kwParent[13], 0u);
  // Put back here because the constructor of scriptedOwners does not set this one.
  scriptedOwners::kwRefuse = stOk;
  // Targets that take no drop.
  EXPECT_EQ(tokenDrop(beach_, nullptr, Token{4, M1, M1, M1, 3}, false, 3), stFail);
  EXPECT_EQ(tokenDrop(beach_, nullptr, Token{9, 5, 12, M1, 0}, false, 8), stFail);
  EXPECT_EQ(tokenDrop(beach_, nullptr, Token{5, M1, 4, 1, 0}, false, 4), stFail);
  // A single token onto a group: the collections' move without a list.
  EXPECT_EQ(tokenDrop(Token{7, 3, 11, M1, 0}, nullptr, Token{6, 3, M1, M1, 1}, false, 5), stOk);
  // No list and no copy: the token is passed alone, so the list pointer the hook sees is null.
  EXPECT_EQ(scriptedOwners::calls, std::vector<std::string>{"moveCopy none move"});
  EXPECT_TRUE(scriptedOwners::calls.size() == 1);
}

TEST_F(TokenDispatch, DeleteEdgeCases) {
  scriptedOwners owners;
  dbRecorder rec;
  const Token album{7, 3, 11, M1, 0};
  // From an album context: only taken out of the album, no 32770.
  DA l = listOf({beach_, song_});
  // The last two arguments are whether to delete the files as well and whether to ask first. With
  // an album as the context the scripted collections see one call per item, named by album and
  // item id.
  EXPECT_EQ(deleteTokenList(&l, album, false, true), stOk);
  EXPECT_EQ(scriptedOwners::calls, (std::vector<std::string>{"unalbum 11 2", "unalbum 11 3"}));
  EXPECT_TRUE(rec.removed().empty());
  EXPECT_EQ(rec.shown(), std::vector<uint32_t>{uiDlgConfirmDeletion});  // items only: asked once
  memFreeDA(&l);
  // Declined: nothing deleted.
  rec.shown().clear();
  rec.answer() = uiAnswerCancel;
  l = listOf({beach_, song_});
  EXPECT_EQ(deleteTokenList(&l, Token{}, false, true), stCancelled);
  // Item 2 carries itemFlagMetadata, so an answer other than 0 shows that its record is still
  // there.
  EXPECT_NE(dbItemFlags(7, 2), 0u);
  memFreeDA(&l);
  rec.answer() = uiAnswerOk;
  // Catalogs and items mixed, 200 rows: one question for the whole list;
  // declined, nothing is deleted.
  rec.shown().clear();
  rec.answer() = uiAnswerCancel;
  memInitDA(&l, sizeof(Token), 200, false);
  const Token catalog7{2, 8, 7, M1, 0};
  memAppendDA(&l, &catalog7);
  // Adds 199 more tokens behind the catalog, 100 times the picture and 99 times the song. One
  // question for 200 rows proves that it is not asked per token.
  for (int i = 1; i < 200; ++i) memAppendDA(&l, i % 2 ? &beach_ : &song_);
  EXPECT_EQ(deleteTokenList(&l, Token{}, false, true), stCancelled);
  EXPECT_EQ(rec.shown(), std::vector<uint32_t>{uiDlgConfirmDeletion});
  EXPECT_NE(dbItemFlags(7, 2), 0u);
  EXPECT_TRUE(rec.removed().empty());
  memFreeDA(&l);
  rec.answer() = uiAnswerOk;
  // A smart folder among them: the collections ask for their own.
  rec.shown().clear();
  l = listOf({Token{9, 5, 12, M1, 0}, song_});
  EXPECT_EQ(deleteTokenList(&l, Token{}, false, true), stOk);
  memFreeDA(&l);
  // Two smart folders: both deleted, each announced.
  scriptedOwners::calls.clear();
  rec.events().clear();
  l = listOf({Token{9, 5, 12, M1, 0}, Token{9, 5, 14, M1, 0}});
  EXPECT_EQ(deleteTokenList(&l, Token{}, false, false), stOk);
  // The scripted hook notes kind and id2, and the order shows that the list is worked from front
  // to back.
  EXPECT_EQ(scriptedOwners::calls, (std::vector<std::string>{"delete 9 12", "delete 9 14"}));
  memFreeDA(&l);
  // With files an item inside an archive stops the list after what went before.
  itemInfo* r = nullptr;
  ASSERT_EQ(dbItemIndex(7, 2, &r, -1), stOk);
  // r points into the catalog's own table, so setting the bit changes the item for the calls that
  // follow.
  r->flags |= itemFlagInArchive;
  l = listOf({Token{9, 5, 15, M1, 0}, beach_, Token{9, 5, 16, M1, 0}});
  scriptedOwners::calls.clear();
  EXPECT_EQ(deleteTokenList(&l, Token{}, true, false), stFail);
  // Smart folder 15 was deleted, beach_ stopped the run, and 16 was never reached. What went
  // before is not undone.
  EXPECT_EQ(scriptedOwners::calls, std::vector<std::string>{"delete 9 15"});
  memFreeDA(&l);
  // Groups are not deleted.
  EXPECT_EQ(deleteToken(Token{6, 3, M1, M1, 1}, Token{}, false, false), stFail);
  // An album whose file stayed is not announced as removed.
  tokenCollectionHooks failing{};
  failing.deleteToken = [](const Token*) -> statusCode { return 5; };
  // Replaces the scripted collections for the rest of the test. The destructor of owners registers
  // null in any case, so nothing needs to be put back here.
  tokenSetCollectionHooks(&failing);
  rec.events().clear();
  // The hook's own code comes back as it is.
  EXPECT_EQ(deleteToken(album, Token{}, false, false), 5);
  EXPECT_TRUE(rec.removed().empty());
}

TEST_F(TokenDispatch, SetIntSkipsReadOnlyAndAudioCds) {
  CatHeader h = dbTestHeader(9);
  h.parentFolderId = 4;
  h.mediumKind = 5;
  dbTestAdd(h, {{1, "CD"}});
  h = dbTestHeader(10);
  h.parentFolderId = 4;
  h.fileAccess = catAccessReadOnly;
  dbTestAdd(h, {{1, "Locked"}});
  DA l = listOf({cat_, tokenMake(2, 9, 0), tokenMake(2, 10, 0)});
  // The answer is stOk even though two of the three catalogs are passed over: 9 keeps its kind 5
  // as an audio CD, and 10 is read-only and stays at 0.
  EXPECT_EQ(tokenListSetInt(&l, 103, 3), stOk);
  EXPECT_EQ(dbCatKind(7), 3);
  EXPECT_EQ(dbCatKind(9), 5);
  EXPECT_EQ(dbCatKind(10), 0);
  // -1 and -2 are what tokenListCommonInt answers for no value and for differing values, so
  // handing such an answer back must not store it.
  EXPECT_EQ(tokenListSetInt(&l, 103, -1), stFail);
  EXPECT_EQ(tokenListSetInt(&l, 103, -2), stFail);
  DA none{};
  EXPECT_EQ(tokenListSetInt(&none, 103, 3), stFail);
  memFreeDA(&l);
}

TEST_F(TokenDispatch, TestsAndContentsEdgeCases) {
  scriptedOwners owners;
  EXPECT_TRUE(tokenIsReadOnly(tokenSpecial(tokenSpecialKeywords)));
  EXPECT_FALSE(tokenIsReadOnly(Token{7, 3, 11, M1, 0}));
  EXPECT_FALSE(tokenIsReadOnly(Token{55, 0, 0, 3, 0}));
  EXPECT_FALSE(tokenTestFlag(cat_, attrFolder));
  EXPECT_FALSE(tokenTestFlag(Token{7, 3, 11, M1, 0}, attrFolder));
  EXPECT_TRUE(tokenTestFlag(trip_, attrFolder));
  EXPECT_TRUE(tokenHasAttribute(beach_, kindIdImage));
  EXPECT_TRUE(tokenHasAttribute(trip_, kindIdFolder));
  EXPECT_FALSE(tokenHasAttribute(cat_, kindIdFolder));
  EXPECT_TRUE(tokenHasAttribute(song_, attrAudioExt));
  DA none{};
  // 255 is a third answer beside 0 and 1, for a list with nothing in it. A caller that treats the
  // result as a truth value would take it for yes.
  EXPECT_EQ(tokenListAnyContactInfo(&none), 255);
  EXPECT_EQ(tokenListAllReadOnly(&none), 255);
  DA l = listOf({beach_, tokenSpecial(tokenSpecialKeywords)});
  // One token that can be written is enough to make the answer 0.
  EXPECT_EQ(tokenListAllReadOnly(&l), 0);
  EXPECT_EQ(tokenListAnyContactInfo(&l), 0);
  memFreeDA(&l);
  // An item in an archive answers 13762 false whatever its catalog says.
  dbGetCatPtr(7)->catOptions |= catOptionFileCheck;
  EXPECT_TRUE(tokenTestFlag(beach_, catOptFileCheck));
  itemInfo* r = nullptr;
  ASSERT_EQ(dbItemIndex(7, 2, &r, -1), stOk);
  r->flags |= itemFlagInArchive;
  // The catalog's option is still set; the archive flag on the item alone turns the answer round.
  EXPECT_FALSE(tokenTestFlag(beach_, catOptFileCheck));
  // Records too short for the word the tests read answer false.
  dbTestLoadItems(7, {item(1, 0, true), item(2, 1)},
                  {{2, ieExif, std::string(51, '\x01')}, {1, ieName, "Trip"}, {2, ieName, "seq.sequence"}});
  // 51 bytes are enough to count as Exif but one too few for the position test, which needs 52.
  // The reload below adds that one byte and nothing else to the record.
  EXPECT_TRUE(tokenTestFlag(beach_, attrExif));
  EXPECT_FALSE(tokenTestFlag(beach_, attrGps));
  dbTestLoadItems(7, {item(2, 0)}, {{2, ieExif, std::string(52, '\x01')}});
  EXPECT_TRUE(tokenTestFlag(beach_, attrGps));
  const Token found{5, M1, 4, 1, 0};
  // The same kind of limit for a hit's IPTC entry, read through hitData: 61 bytes are too few, 62
  // are enough.
  scriptedOwners::hitEntries[ieIptc] = std::string(61, '\x01');
  EXPECT_FALSE(tokenHasAnnotations(found));
  scriptedOwners::hitEntries[ieIptc] = std::string(62, '\x01');
  EXPECT_TRUE(tokenHasAnnotations(found));
  // A sequence made by the scan: creator and type 'META', a ".sequence" name.
  itemInfo seq = item(2, 0);
  seq.typeCode = seq.creator = 0x4D455441;
  dbTestLoadItems(7, {seq}, {{2, ieName, "IMG_0001.sequence"}});
  EXPECT_TRUE(tokenTestFlag(beach_, attrContainerItems));
}

TEST_F(TokenDispatch, AudioCdsByTheirItems) {
  CatHeader h = dbTestHeader(9);
  h.parentFolderId = 4;
  h.mediumKind = 5;
  dbTestAdd(h, {{1, "CD"}});
  itemInfo track = item(1, 0);
  track.typeCode = itemTypeCdTrack;
  dbTestLoadItems(9, {track});
  EXPECT_TRUE(tokenIsAudioCD(tokenMake(2, 9, 0)));
  // An item id of 0 stands for the top level of the catalog and answers as the catalog does, while
  // the track itself, below, is no audio CD.
  EXPECT_TRUE(tokenIsAudioCD(Token{3, 4, 9, 0, 0}));
  EXPECT_FALSE(tokenIsAudioCD(tokenItem(9, 1)));
  // An extended audio CD whose ids have a gap: the next item in the table.
  h = dbTestHeader(10);
  h.parentFolderId = 4;
  h.mediumKind = 11;
  dbTestAdd(h, {{1, "Enhanced"}});
  itemInfo data = item(1, 0), t5 = item(5, 0), t9 = item(9, 0);
  t5.typeCode = 0;
  t9.typeCode = itemTypeCdTrack;
  // With the ids 1, 5 and 9, adding one to an id would find nothing. The question for an item is
  // whether the next one in the table is a track: 1 is followed by 5, which is none, 5 by 9, which
  // is one, and 9 by nothing.
  dbTestLoadItems(10, {data, t5, t9});
  EXPECT_FALSE(tokenIsAudioCD(tokenItem(10, 1)));  // item 5 is no track
  EXPECT_TRUE(tokenIsAudioCD(tokenItem(10, 5)));   // item 9, no item 6
  EXPECT_FALSE(tokenIsAudioCD(tokenItem(10, 9)));  // nothing after it
  EXPECT_FALSE(tokenIsAudioCD(tokenMake(2, 10, 0)));
}


// ---- the composed texts, against golden texts --------------------------------------------------

std::string goldenOf(strBlock s) {
  // The text is copied out before the block is freed on the next line, because strView points into
  // it. The caller must not use or free the block afterwards.
  std::string t = testenv::goldenLine(strView(s));
  memFreeDA(&s);
  return t;
}


// The descriptions and short info texts of a fixture set: catalog folders
// with and without catalogs, catalogs (audio CDs among them), found items
// (a picture with f-stop and ISO only, a movie with tracks, subtitles and
// chapters, an EPUB book), an album and a smart folder.
TEST_F(TokenDispatch, DescriptionsAndShortInfo) {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  // Together with the locale set above, these options fix how sizes, numbers and dates are
  // written. The golden texts hold for these settings.
  optSetBool(prfUseDecimalBytes, 0);
  optSetBool(prfWriteExtendedCatalogs, 1);
  // Has to come before the collection hooks registered below, which replace the ones it installs.
  scriptedOwners owners;
  dbCatFileHooks files{};
  // 10 GiB, that is 10737418240 bytes, whichever folder is asked. It keeps the golden texts
  // independent of the disk the test runs on.
  files.folderFreeSpace = [](uint32_t) -> uint64_t { return 10ull << 30; };
  dbSetCatFileHooks(&files);
  tokenCollectionHooks c{};
  // One item for album 11 and 1234 for others, so the golden texts cover both singular and plural.
  c.albumItemCount = [](const Token* t) -> int64_t { return t->id2 == 11 ? 1 : 1234; };
  c.tokenText = [](const Token* t, uint32_t field) -> strBlock {
    static const std::map<uint32_t, std::u16string> album{{1061, u"12.0 MB"}, {5, u"Trips.album"}, {1141, u"2 KB"},
                                                          {118, u"3/4/24"}};
    if (t->kind != tokenKindAlbum && t->kind != tokenKindSmartFolder) return strBlock{};
    if (t->kind == tokenKindSmartFolder && t->id1 == 0 && t->id2 == 0 && field == 1) return strFromView(u"Find Items...");
    auto it = album.find(field);
    return it == album.end() ? strBlock{} : strFromView(it->second);
  };
  tokenSetCollectionHooks(&c);

  dbTestFolder(0, "Empty", 6);
  CatHeader h = dbTestHeader(7);  // replaced with its dates
  dbGetCatPtr(7)->updated = 1000000;
  dbGetCatPtr(7)->modified = 1000010;
  h = dbTestHeader(9);
  h.parentFolderId = 4;
  h.mediumKind = 5;
  h.capacity = 700000000;
  dbTestAdd(h, {{1, "Music CD"}, {5, "Music CD.hlv"}});
  h = dbTestHeader(10);
  h.parentFolderId = 4;
  h.mediumKind = 11;
  h.fileCount = 3;
  h.updated = 1000000;
  h.modified = 1000003;
  dbTestAdd(h, {{1, "Enhanced CD"}, {5, "Enhanced CD.hlv"}});

  const Token found{5, M1, 4, 1, 0};
  // Each entry describes one kind of file as the find engine would report it. The loop below
  // copies it into the statics of scriptedOwners, so the same found token looks like a different
  // file each time.
  struct foundFixture {
    const char* name;
    uint32_t flags;
    std::map<uint32_t, std::u16string> fields;
    std::map<uint32_t, std::string> entries;
  } foundItems[] = {
      {"picture with f-stop and ISO",
       itemFlagMetadata,
       {{1, u"beach.jpg"}, {5, u"beach.jpg"}, {6, u"/Trip"}, {17, u"JPEG, 640 x 480"}, {105, u"1.0 KB"},
        {3100, u"f/2.8"}, {3103, u"200"}, {118, u"1/2/24"}},
       {}},
      {"movie with tracks, subtitles and chapters",
       itemFlagMetadata | itemFlagTagged,
       {{1, u"clip.mp4"}, {5, u"clip.mp4"}, {6, u"/Trip"}, {17, u"H.264, 1920 x 1080"}, {105, u"12.0 MB"},
        {118, u"1/2/24"}, {2000, std::u16string(210, u'c') + u"  "}, {2009, u"Oslo"}},
       {{ieTagged, dbTestTagged(tvAudioStreams, std::string(32, '\0')) + dbTestTagged(tvLanguages, "eng\ndeu") +
                       dbTestTagged(tvSubtitleTracks, le32(1))}}},
      {"EPUB book",
       itemFlagMetadata | itemFlagDocText,
       {{1, u"book.epub"}, {5, u"book.epub"}, {6, u"/Books"}, {105, u"300 bytes"}},
       {{ieDocText, "Creator\nJane Roe\n\nDescription\n" + std::string(230, 'd') + "\n\n"}}},
      {"document text",
       itemFlagMetadata | itemFlagDocText,
       {{1, u"notes.pdf"}, {5, u"notes.pdf"}, {105, u"3 KB"}, {9, u"one\r\n\r\ntwo " + std::u16string(500, u'x')}},
       {}},
      {"file without metadata", 0, {{1, u"a.bin"}, {5, u"a.bin"}, {6, u"/"}, {105, u"5 bytes"}, {118, u"1/2/24"}}, {}},
  };

  std::string out;
  // Writes three texts per token under its name, always in the same order, which the golden file
  // follows. container reaches the description only.
  auto render = [&](const std::string& name, const Token& t, uint16_t container = 0) {
    out += "[" + name + "]\n";
    out += "description = " + goldenOf(tokenDescription(t, container)) + "\n";
    out += "short info = " + goldenOf(tokenShortInfo(t)) + "\n";
    out += "title = " + goldenOf(tokenInfoText(t)) + "\n";
  };
  render("root catalog folder", root_);
  render("catalog folder with a catalog", photos_);
  render("catalog folder without catalogs", tokenCatFolder(6));
  render("catalog", cat_);
  render("audio CD", tokenMake(2, 9, 0));
  render("extended audio CD", tokenMake(2, 10, 0));
  for (const foundFixture& f : foundItems) {
    // Must happen before render, because the hooks read these statics while the texts are
    // composed.
    scriptedOwners::hitFields = f.fields;
    scriptedOwners::hitFlags = f.flags;
    scriptedOwners::hitEntries = f.entries;
    render(std::string("found item: ") + f.name, found);
  }
  render("item in an album", beach_, tokenKindAlbum);
  render("folder item", trip_);
  render("album of one item", Token{7, 3, 11, M1, 0});
  render("album", Token{7, 3, 13, M1, 0});
  render("smart folder", Token{9, 5, 12, M1, 0});
  render("find results", tokenSpecial(tokenSpecialFindResults));
  // Compares the collected texts at once, after the last render. Adding, renaming or moving a
  // render call changes the golden text as well.
  testenv::expectGolden(out, std::string(ORV_TEST_SOURCE_DIR) + "/tokenEngine_descriptions.golden");

  // The destructor of scriptedOwners clears the find, collection and vocabulary hooks, not this
  // one.
  dbSetCatFileHooks(nullptr);
  ::unsetenv("LC_ALL");
}

// The texts of a list and of what its tokens share.
TEST_F(TokenDispatch, ListTexts) {
  DA l = listOf({beach_, song_});
  strBlock s = tokenListText(&l, fieldName, true, false, 0);
  // Each text ends in a zero and the list in one more: 9 + 1 + 8 + 1 + 1 = 20 characters. The
  // length has to be given because the literal contains zeros.
  EXPECT_EQ(text(s), std::u16string(u"beach.jpg\0song.mp3\0\0", 20));
  s = tokenListText(&l, fieldName, false, true, u'\n');
  // Each text is written twice and ends in the separator, with nothing more at the end of the
  // list.
  EXPECT_EQ(text(s), u"beach.jpg\nbeach.jpg\nsong.mp3\nsong.mp3\n");
  DA none{};
  EXPECT_EQ(text(tokenListText(&none, 1, true, false, 0)), u"");
  memFreeDA(&l);
  // Captions that differ in case only are not common.
  dbFindHooks f{};
  f.columnValue = [](const Token* t, uint16_t field, uint32_t, int32_t) -> strBlock {
    if (field != 2000) return strBlock{};
    const char16_t* texts[] = {u"Sea", u"Sea", u"sea", u"Sea", u"Sea", u"Track 02", u"Track 2"};
    // The hit id picks the text, and the bound keeps it inside the array. Hits 1 and 3 both give
    // Sea, 2 gives sea, 5 and 6 differ by a leading zero only.
    return strFromView(t->id3 < 7 ? texts[t->id3] : u"Sea");
  };
  dbSetFindHooks(&f);
  uint32_t result = 0;
  l = listOf({Token{5, M1, 4, 1, 0}, Token{5, M1, 4, 3, 0}});
  EXPECT_EQ(text(tokenListCommonText(&l, 2000, &result)), u"Sea");
  EXPECT_EQ(result, 0u);
  memFreeDA(&l);
  l = listOf({Token{5, M1, 4, 1, 0}, Token{5, M1, 4, 2, 0}});
  EXPECT_EQ(text(tokenListCommonText(&l, 2000, &result)), u"<various>");
  // 254 marks a mixed result; for texts that agree, result is 0.
  EXPECT_EQ(result, 254u);
  EXPECT_EQ(text(tokenListCommonText(&l, 4711, &result)), u"");
  memFreeDA(&l);
  // Nor texts that the locale's comparison reads as one number.
  l = listOf({Token{5, M1, 4, 5, 0}, Token{5, M1, 4, 6, 0}});
  EXPECT_EQ(text(tokenListCommonText(&l, 2000, &result)), u"<various>");
  // A numeric comparison would take 02 and 2 for the same number, so the texts have to be compared
  // by their characters.
  EXPECT_EQ(result, 254u);
  memFreeDA(&l);
  dbSetFindHooks(nullptr);
  // The buffer and the text target.
  char16_t buf[8] = u"keep";
  // The last argument decides what an empty text does: with false the buffer is left alone and
  // still says keep, with true it gets n.a. instead.
  EXPECT_EQ(tokenFieldToBuffer(Token{77, 0, 0, 3, 0}, 1, buf, 7, false), stOk);
  EXPECT_EQ(std::u16string(buf), u"keep");
  EXPECT_EQ(tokenFieldToBuffer(Token{77, 0, 0, 3, 0}, 1, buf, 7, true), stOk);
  EXPECT_EQ(std::u16string(buf), u"n.a.");
  // The limit counts characters without the closing zero, so 4 gives beac and uses five places.
  // That is why the calls above pass 7 for a buffer of 8.
  EXPECT_EQ(tokenFieldToBuffer(beach_, fieldFileName, buf, 4, false), stOk);
  EXPECT_EQ(std::u16string(buf), u"beac");
  // Starts with old, so the first check can tell an empty text that was set from no call at all.
  // tokenSetWindowText does pass on an empty text, unlike tokenFieldToBuffer with false.
  struct target : dbTextTarget {
    std::u16string shown = u"old";
    void setText(std::u16string_view t) override { shown = t; }
  } tgt;
  EXPECT_EQ(tokenSetWindowText(Token{77, 0, 0, 3, 0}, 1, tgt), stOk);
  EXPECT_EQ(tgt.shown, u"");
  EXPECT_EQ(tokenSetWindowText(beach_, fieldFileName, tgt), stOk);
  EXPECT_EQ(tgt.shown, u"beach.jpg");
  EXPECT_EQ(tokenFileType(beach_, false), tokenFileType(beach_, true));
}

}  // namespace
