/*
 * Checks the main menu's rules as plain data, without a menu bar or toolbar. The first three tests
 * need no database: they pass inputs or masks straight to the functions and compare the returned
 * maps and kinds with a golden text or with expected values. The last two run on a fixture that
 * builds a small catalog with a read-only folder, a folder item, a plain file and a rated file.
 * They follow a token through its mask bit and image kind to the label and rating commands to be
 * checked.
 */
#include "frame/menuState/menuState.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "golden.h"

namespace {

const char* letter(dspEnable e) { return e == dspEnable::enabled ? "E" : "G"; }

// The states as the golden text lists them.
std::string render(const dspMenuStates& s) {
  // The three maps iterate in key order, so the text is the same on each run: popups by enum
  // value, then commands and checks by ascending number. The redrawBar flag is not part of the
  // text, so the caller has to assert it separately.
  std::ostringstream out;
  // The enum value is the index here, so the names must stay in the order of dspStatePopup, and a
  // new popup needs its name added or the lookup reads past the array.
  const char* names[] = {"delete", "label", "rating", "rotate", "metadata"};
  for (const auto& [popup, e] : s.popups) out << "popup " << names[static_cast<int>(popup)] << ' ' << letter(e) << '\n';
  for (const auto& [command, e] : s.enable) out << command << ' ' << letter(e) << '\n';
  for (const auto& [command, on] : s.check) out << "check " << command << ' ' << int(on) << '\n';
  return out.str();
}

TEST(menuState, StatesOfEveryImageKindAgainstTheTables) {
  std::string all;
  // Eight kinds times two flags times two options give 32 blocks. The nesting of the loops sets
  // their order in the golden text, so reordering the loops or the kinds changes the file.
  for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 11u, 16u})
    for (bool multiple : {false, true})
      for (bool fileDelete : {false, true}) {
        dspMenuInputs in;
        in.imageKind = kind;
        in.multiple = multiple;
        in.fileDelete = fileDelete;
        // These inputs stay fixed in every round, so two blocks can differ only through the kind,
        // the multiple flag or the file-delete option.
        in.showToolTips = true;
        in.loggingLevel = 1;
        in.viewMode = 2;
        in.look = 6548;
        in.historyPosition = 1;
        in.historyCount = 2;
        in.canGoUp = true;
        const dspMenuStates s = dspUpdateMainMenu(in);
        EXPECT_TRUE(s.redrawBar);
        all += "[kind " + std::to_string(kind) + " multiple " + std::to_string(multiple) + " fileDelete " +
               std::to_string(fileDelete) + "]\n" + render(s);
      }
  testenv::expectGolden(all, ORV_TEST_SOURCE_DIR "/menuState_states.golden");
}

TEST(menuState, CommonRulesAndEdgeCases) {
  dspMenuInputs in;
  in.imageKind = 5;
  // An empty history: Previous and Next greyed; no logging: no log file.
  dspMenuStates s = dspUpdateMainMenu(in);
  EXPECT_EQ(s.enable.at(40025), dspEnable::greyed);
  EXPECT_EQ(s.enable.at(40026), dspEnable::greyed);
  EXPECT_EQ(s.enable.at(40027), dspEnable::greyed);
  EXPECT_EQ(s.enable.at(40053), dspEnable::greyed);
  EXPECT_FALSE(s.check.at(40019));
  // Option 470 decides 40126 whatever the kind.
  EXPECT_EQ(s.enable.at(40126), dspEnable::greyed) << "a single item, 470 off";
  // The same inputs object is reused to the end of the test: fileDelete stays on from here, and
  // the view mode and look set below also carry over into the later checks.
  for (uint32_t kind : {0u, 1u, 2u, 16u}) {
    in.imageKind = kind;
    in.fileDelete = true;
    EXPECT_EQ(dspUpdateMainMenu(in).enable.at(40126), dspEnable::enabled) << kind;
  }
  // View modes and looks outside the radio groups leave the checks.
  in.viewMode = 3;
  in.look = 1;
  s = dspUpdateMainMenu(in);
  // An absent key means that the check mark is left as it is, which differs from a false entry
  // that clears it; hence the count instead of at, which would throw here.
  for (uint32_t c : {40016u, 40017u, 40028u, 40043u, 40044u}) EXPECT_EQ(s.check.count(c), 0u) << c;
  EXPECT_TRUE(dspViewModeChecks(3).empty());
  EXPECT_EQ(dspViewModeChecks(4), (std::map<uint32_t, bool>{{40016, false}, {40017, false}, {40028, true}}));
  // Kind 0 applies no row of the kinds' table; never the AutoUpdate or Help commands.
  in.imageKind = 0;
  s = dspUpdateMainMenu(in);
  EXPECT_EQ(s.enable.count(40009), 0u);
  EXPECT_TRUE(s.popups.empty());
  for (uint32_t k : {1u, 5u, 11u}) {
    in.imageKind = k;
    s = dspUpdateMainMenu(in);
    for (uint32_t c : {40091u, 39961u, 40045u}) EXPECT_EQ(s.enable.count(c), 0u) << c;
  }
  // Two catalogs: Properties, Rename, Reconnect and Barcode greyed; Renumber,
  // Update and Export enabled.
  in.imageKind = dspImageKindOfMask(2, false);
  // The mask tells only which kinds are selected, not how many tokens, so two catalogs need the
  // mask 2 and the multiple flag together.
  in.multiple = true;
  s = dspUpdateMainMenu(in);
  for (uint32_t c : {40009u, 40007u, 40096u, 44014u}) EXPECT_EQ(s.enable.at(c), dspEnable::greyed) << c;
  for (uint32_t c : {40038u, 40020u, 40012u}) EXPECT_EQ(s.enable.at(c), dspEnable::enabled) << c;
  // Kind 5: 44017 follows the Copy rows.
  in.imageKind = 5;
  EXPECT_EQ(dspUpdateMainMenu(in).enable.at(44017), dspEnable::greyed);
  in.multiple = false;
  EXPECT_EQ(dspUpdateMainMenu(in).enable.at(44017), dspEnable::enabled);
}

TEST(menuState, KindOfTheMask) {
  // Masks are sums of the kind bits. A mix such as 5 (catalog folder 1 and item folder 4) gives
  // kind 0, yet 15, with all four low bits, gives 5; 80 and 96 give 16, but 112 gives 0.
  const std::pair<uint16_t, uint32_t> rows[] = {{0, 1},   {1, 3},   {2, 4},   {3, 5},   {4, 5},  {8, 5},
                                                {12, 5},  {15, 5},  {16, 16}, {32, 16}, {64, 16}, {80, 16},
                                                {96, 16}, {5, 0},   {6, 0},   {9, 0},   {17, 0}, {112, 0}};
  for (const auto& [mask, kind] : rows) EXPECT_EQ(dspImageKindOfMask(mask, false), kind) << mask;
  EXPECT_EQ(dspImageKindOfMask(1, true), 2u);
  EXPECT_EQ(dspImageKindOfMask(3, true), 5u) << "catalog folders with catalogs count as items";
}

class tokenMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder("/tmp/library");
    locked_ = dbTestFolder(0, "locked");
    catFld* f = nullptr;
    ASSERT_EQ(dbFindCatFld(locked_, &f), stOk);
    // The pointer leads to the stored folder record, so clearing the flag makes the folder
    // read-only for the functions under test.
    f->editable = 0;
    optSetBool(prfWriteExtendedCatalogs, 1);
    cat_ = dbTestAdd(dbTestHeader());
    itemInfo folder{}, file{}, rated{};
    folder.itemId = 1;
    folder.flags = itemFlagFolder;
    file.itemId = 2;
    rated.itemId = 3;
    // An IPTC record whose flags word (offset 66) holds rating 5.
    std::string iptc(80, '\0');
    // The word starts at offset 66, so this is its second byte; 5 << 1 stores 10 and leaves bit 0
    // clear.
    iptc[67] = 5 << 1;
    // Only item 3 gets a record. Item 2 must stay without one, as the test of the missing rating
    // depends on it.
    dbTestLoadItems(cat_, {folder, file, rated}, {{3, ieIptc, iptc}});
  }
  Token root() const {
    catFld* r = nullptr;
    dbFindCatFld(0, &r);
    return Token{tokenKindCatFolder, 0, tokenNoId, tokenNoId, r ? r->parentId : 0};
  }
  Token item(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }

  dbTestStorage storage_;
  uint32_t locked_ = 0, cat_ = 0;
};

TEST_F(tokenMenus, KindsOfTokensAndSelections) {
  const Token lockedFolder{tokenKindCatFolder, locked_, tokenNoId, tokenNoId, 0};
  // A single read-only catalog folder: 11; the read-only root stays 2 for a
  // selection but is 11 as a shown token.
  EXPECT_EQ(dspCheckTokenMenus(lockedFolder, 1, dspTokenKindMask(lockedFolder)).imageKind, 11u);
  catFld* r = nullptr;
  ASSERT_EQ(dbFindCatFld(0, &r), stOk);
  r->editable = 0;
  EXPECT_TRUE(dspTokenIsRootFolder(root()));
  EXPECT_EQ(dspCheckTokenMenus(root(), 1, dspTokenKindMask(root())).imageKind, 2u);
  EXPECT_EQ(dspTokenImageKind(root()), 11u);
  // Setting the flag back turns the same token from 11 into 2, so the read-only state alone made
  // the difference.
  r->editable = 1;
  EXPECT_EQ(dspTokenImageKind(root()), 2u);
  EXPECT_EQ(dspTokenImageKind(lockedFolder), 11u);
  EXPECT_EQ(dspTokenImageKind(Token{tokenKindCatalog, 0, cat_, tokenNoId, 0}), 4u);
  EXPECT_EQ(dspTokenImageKind(item(2)), 5u);
  EXPECT_EQ(dspTokenImageKind(Token{tokenKindAlbum, 1, 2, tokenNoId, 0}), 1u);
  // The mask bits.
  EXPECT_EQ(dspTokenKindMask(item(1)), 4u);
  EXPECT_EQ(dspTokenKindMask(item(2)), 8u);
  EXPECT_EQ(dspTokenKindMask(Token{tokenKindAlbumGroup, 1, tokenNoId, tokenNoId, 0}), 64u);
  EXPECT_EQ(dspTokenKindMask(Token{tokenKindFindResult, tokenNoId, tokenNoId, tokenNoId, 3}), 0u);
  // A file and a folder count as items; several: multiple.
  const dspSelectionState both = dspCheckTokenMenus(item(1), 2, 4 | 8);
  EXPECT_EQ(both.imageKind, 5u);
  EXPECT_TRUE(both.multiple);
  EXPECT_EQ(both.labelCommand, -1) << "no checks for several";
}

TEST_F(tokenMenus, LabelAndRatingChecks) {
  // Label 4 leads to command 1100 + 4 = 1104, and the fixture's rating 5 to 45333 + 5 = 45338.
  ASSERT_EQ(tokenSetLabel(item(3), 4), stOk);
  dspSelectionState s = dspCheckTokenMenus(item(3), 1, 8);
  EXPECT_EQ(s.labelCommand, 1104);
  EXPECT_EQ(s.ratingCommand, 45338);
  // No rating (-1: no record) checks nothing.
  s = dspCheckTokenMenus(item(2), 1, 8);
  EXPECT_EQ(s.ratingCommand, -1);
  // No label still checks a command, that of label 0, whereas a missing rating checks none.
  EXPECT_EQ(s.labelCommand, 1100);
  // A catalog has no rating check.
  EXPECT_EQ(dspCheckTokenMenus(Token{tokenKindCatalog, 0, cat_, tokenNoId, 0}, 1, 2).ratingCommand, -1);
}

}  // namespace
