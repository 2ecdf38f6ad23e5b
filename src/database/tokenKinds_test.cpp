#include "database/tokenKinds.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "database/tokenEngine.h"

namespace {

// The neutral answers, as the invalid kind 0 has them.
const tokenKindOps& neutral() { return tokenKindOpsOf(0); }

TEST(TokenKinds, EveryKindHasOneEntryAndOthersTheNeutralOne) {
  std::set<uint16_t> listed;
  for (const tokenKindFacts& f : tokenKindList()) {
    EXPECT_TRUE(listed.insert(f.kind).second) << "kind " << f.kind << " listed twice";
    EXPECT_EQ(&tokenKindFactsOf(f.kind), &f) << f.name;
    EXPECT_TRUE(tokenIsValidKind(f.kind)) << f.name;
    EXPECT_NE(f.name, nullptr);
    // Every operation answers, the kind's own or the neutral one.
    const tokenKindOps& ops = tokenKindOpsOf(f.kind);
    std::apply([&](auto... m) { EXPECT_TRUE(((ops.*m != nullptr) && ...)) << f.name; }, tokenKindOps::members());
  }
  const std::set<uint16_t> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 44, 55, 66, 77, 78, 84, 85, 86, 87, 88, 97, 98, 99};
  EXPECT_EQ(listed, expected);

  for (uint16_t kind : {0, 10, 43, 79, 83, 89, 96, 100, 255, 0x8000, 0xFFFF}) {
    SCOPED_TRACE(kind);
    const tokenKindFacts& f = tokenKindFactsOf(kind);
    EXPECT_EQ(f.kind, 0);
    EXPECT_EQ(f.caps, 0u);
    EXPECT_FALSE(tokenIsValidKind(kind));
    EXPECT_EQ(&tokenKindOpsOf(kind), &neutral());
    const Token t{kind, 1, 2, 3, 4};
    EXPECT_EQ(tokenCompare(t, t), -1);
    EXPECT_EQ(tokenMake(kind, 1, 2).kind, 0);
    EXPECT_EQ(tokenParent(t).kind, 0);
    EXPECT_EQ(tokenGetLabel(t), -1);
    EXPECT_EQ(tokenSetLabel(t, 1), stFail);
    EXPECT_EQ(deleteToken(t, Token{}, false, false), stFail);
    EXPECT_EQ(tokenOwnId(t), tokenNoId);
    EXPECT_FALSE(tokenRegisterKindOps(kind, &neutral()));
  }
}

// What each kind allows, and the facts that say it agree with what its
// operations do: a kind that may be deleted has a deletion, one that takes
// a drop has a drop, one that has a label reads it, a container lists.
TEST(TokenKinds, CapabilitiesPerKind) {
  struct row {
    uint16_t kind;
    bool files, collection, rename, remove, label, container, dropTarget;
  };
  const row rows[] = {
      // kind                   files  coll.  rename remove label  cont.  drop
      {tokenKindCatFolder,      true,  false, true,  true,  true,  true,  true},
      {tokenKindCatalog,        true,  false, true,  true,  true,  true,  true},
      {tokenKindItem,           true,  false, true,  true,  true,  true,  true},
      {tokenKindFindResult,     false, false, false, false, false, false, false},
      {tokenKindFoundItem,      true,  false, true,  true,  true,  true,  false},
      {tokenKindAlbumGroup,     false, true,  true,  false, false, true,  true},
      {tokenKindAlbum,          false, true,  true,  true,  true,  true,  true},
      {tokenKindSmartGroup,     false, true,  true,  false, false, true,  true},
      {tokenKindSmartFolder,    false, true,  true,  true,  false, false, false},
      {tokenKindAnnotation,     false, false, true,  false, false, false, false},
      {tokenKindPreset,         false, false, true,  false, false, false, false},
      {tokenKindPerson,         false, false, true,  false, false, false, false},
      {tokenKindKeyword,        false, false, true,  false, false, true,  true},
      {tokenKindKeywordRoot,    false, false, false, false, false, false, true},
      {tokenKindUniques,        false, false, false, false, false, true,  false},
      {tokenKindHasDuplicates,  false, false, false, false, false, true,  false},
      {tokenKindDuplicates,     false, false, false, false, false, true,  false},
      {tokenKindDupResults,     false, false, false, false, false, true,  false},
      {tokenKindDupPane,        false, false, false, false, false, false, false},
      {tokenKindInspectorRow,   false, false, false, false, false, false, false},
      {tokenKindColumnGroup,    false, false, false, false, false, false, false},
      {tokenKindColumn,         false, false, false, false, false, false, false},
  };
  EXPECT_EQ(std::size(rows), tokenKindList().size());
  for (const row& r : rows) {
    const tokenKindFacts& f = tokenKindFactsOf(r.kind);
    SCOPED_TRACE(f.name);
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapHasFiles), r.files);
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapCollection), r.collection);
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapRename), r.rename);
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapDelete), r.remove);
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapLabel), r.label);
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapContainer), r.container);
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapDropTarget), r.dropTarget);

    const tokenKindOps& ops = tokenKindOpsOf(r.kind);
    EXPECT_EQ(r.rename, f.nameField != 0);
    EXPECT_EQ(r.rename, tokenNameField(r.kind - 1u) != 0);
    EXPECT_EQ(r.remove, ops.remove != neutral().remove);
    EXPECT_EQ(r.label, ops.label != neutral().label);
    EXPECT_EQ(r.label, ops.setLabel != neutral().setLabel);
    EXPECT_EQ(r.container, ops.children != neutral().children);
    EXPECT_EQ(r.dropTarget, ops.drop != neutral().drop);
    // The kinds that stand for files answer every question of the database.
    if (r.files) {
      EXPECT_NE(ops.path, neutral().path);
      EXPECT_NE(ops.rename, neutral().rename);
      EXPECT_NE(ops.storedText, neutral().storedText);
      EXPECT_NE(ops.readOnly, neutral().readOnly);
    }
    // Items and found items take metadata; nothing else does.
    EXPECT_EQ(tokenKindAllows(r.kind, tokenCapMetadata), r.kind == tokenKindItem || r.kind == tokenKindFoundItem);
    // A kind with a list mask or a menu mask has a kind of its own there.
    if (f.kind <= tokenKindSmartFolder && f.kind != tokenKindFindResult) {
      EXPECT_NE(f.listMask, 0u);
      EXPECT_NE(f.menuMask, 0u);
      EXPECT_NE(f.kindName, 0u);
    }
  }
}

// The ids each kind compares: tokens that differ only in ids the kind does
// not compare are the same object and hash alike.
TEST(TokenKinds, ComparedIdsDecideEqualityAndHash) {
  for (const tokenKindFacts& f : tokenKindList()) {
    SCOPED_TRACE(f.name);
    const Token a{f.kind, 1, 2, 3, 4};
    if (f.compared & tokenCmpNever) {
      EXPECT_EQ(tokenCompare(a, a), -1);
      uint64_t h = 0;
      EXPECT_FALSE(tokenHashKey(a, &h));
      continue;
    }
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t ids[4] = {a.id1, a.id2, a.id3, a.id4};
      ids[i] = 77;
      const Token b{a.kind, ids[0], ids[1], ids[2], ids[3]};
      const bool compared = (f.compared & (1u << i)) != 0;
      EXPECT_EQ(tokenCompare(a, b) == 0, !compared) << "id" << i + 1;
      uint64_t ha = 0, hb = 0;
      ASSERT_TRUE(tokenHashKey(a, &ha));
      ASSERT_TRUE(tokenHashKey(b, &hb));
      if (!compared) {
        EXPECT_EQ(ha, hb) << "id" << i + 1;
      }
    }
  }
}

// A layer registers answers of a kind it owns; null members keep what is
// in use, the other kinds keep theirs, and nullptr restores the table's own.
TEST(TokenKinds, ALayerRegistersAnswersOfAKind) {
  const Token person{tokenKindPerson, 0, 0, 12, 0};
  const Token preset{tokenKindPreset, 0, 0, 12, 0};
  EXPECT_EQ(tokenGetLabel(person), -1);
  tokenKindOps ops{};
  ops.label = [](const Token& t) { return static_cast<int32_t>(t.id3 % 16); };
  ASSERT_TRUE(tokenRegisterKindOps(tokenKindPerson, &ops));
  EXPECT_EQ(tokenGetLabel(person), 12);
  EXPECT_EQ(tokenGetLabel(preset), -1);
  EXPECT_EQ(tokenMake(tokenKindPerson, 5, 0).id3, 5u);  // its own constructor stays
  tokenKindOps more{};
  more.ownId = [](const Token& t) { return t.id3; };
  ASSERT_TRUE(tokenRegisterKindOps(tokenKindPerson, &more));
  EXPECT_EQ(tokenGetLabel(person), 12);  // merged, not replaced
  EXPECT_EQ(tokenOwnId(person), 12u);
  ASSERT_TRUE(tokenRegisterKindOps(tokenKindPerson, nullptr));
  EXPECT_EQ(tokenGetLabel(person), -1);
  EXPECT_EQ(tokenOwnId(person), tokenNoId);
}

// A layer's own columns: the kinds named, alone or together, answer their
// row; every other kind, kind 0 and numbers beyond the kinds the neutral one.
TEST(TokenKinds, ALayersColumnsAnswerPerKindAndNeutralElsewhere) {
  struct column {
    int (*answer)(const Token& t);
    int plain;
  };
  constexpr tokenKindColumns<column> kColumns{
      {{tokenKindCatalog}, {[](const Token& t) { return int(t.id2); }, 1}},
      {{tokenKindItem, tokenKindFoundItem}, {nullptr, 2}},
  };
  const struct {
    uint16_t kind;
    bool named;
    int plain;
  } cases[] = {{tokenKindCatalog, true, 1}, {tokenKindItem, true, 2},      {tokenKindFoundItem, true, 2},
               {tokenKindAlbum, false, 0},  {0, false, 0},                {tokenKindLimit, false, 0},
               {0xFFFF, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(kColumns.names(c.kind), c.named);
    EXPECT_EQ(kColumns.of(c.kind).plain, c.plain);
    EXPECT_EQ(kColumns.of(c.kind).answer != nullptr, c.kind == tokenKindCatalog);
  }
  EXPECT_EQ(kColumns.of(Token{tokenKindCatalog, 0, 7, 0, 0}).answer(Token{tokenKindCatalog, 0, 7, 0, 0}), 7);
  for (const tokenKindFacts& f : tokenKindList()) EXPECT_LT(f.kind, tokenKindLimit) << f.name;
}

}  // namespace
