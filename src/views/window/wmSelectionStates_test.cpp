/*
 * Checks the menu states computed from selection summaries. The first test feeds hand-made
 * summaries through a table of rows and needs no real objects, while the second uses tokens of a
 * small test library because the label and metadata rules read the first token. SetUp builds that
 * library with one catalog and installs a clipboard hook whose answer the tests switch through a
 * global. States are compared as letters, so that a command left without a state can be told from
 * a greyed one.
 */
#include "views/window/wmSelectionStates.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "frame/submenus/submenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "testEnv.h"
#include "views/window/windowManager.h"

namespace {

// A command's state in the result: greyed (g), enabled (e) or not set (-).
char state(const dspMenuStates& m, uint32_t command) {
  // Looked up with find, so that a missing entry is reported as '-' and not mistaken for some
  // default state.
  const auto it = m.enable.find(command);
  if (it == m.enable.end()) return '-';
  return it->second == dspEnable::greyed ? 'g' : 'e';
}
char popupState(const dspMenuStates& m, dspStatePopup p) {
  const auto it = m.popups.find(p);
  if (it == m.popups.end()) return '-';
  return it->second == dspEnable::greyed ? 'g' : 'e';
}

// Fills in only the count and the kinds; the other fields keep their defaults, and a test sets
// those its rule reads.
tlvSelection summary(uint64_t count, int16_t kinds) {
  tlvSelection s;
  s.count = count;
  s.kinds = kinds;
  return s;
}

// Read by the hook at each call, so a test can change the clipboard between two computations.
// SetUp does not reset it, so a test that sets it has to put it back.
bool g_iptcOnClipboard = false;

class SelectionStates : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder(testenv::freshDir("lib"));
    cat_ = dbTestAddIn(0, "Card");
    itemInfo plain{}, tagged{};
    plain.itemId = 1;
    tagged.itemId = 2;
    // Item 2 gets two tagged values, 26 and 12. Tag 12 lies in the range 11 to 18 that the contact
    // rule looks for; item 1 gets none.
    dbTestLoadItems(cat_, {plain, tagged}, {{2, 0x10008, dbTestTagged(26, "x") + dbTestTagged(12, "Ann")}});
    itemInfo* t = nullptr;
    // The flag is set through the pointer to the item, after loading, and the assertion keeps a
    // failed lookup from being dereferenced.
    ASSERT_EQ(dbItemIndex(cat_, 2, &t, -1), stOk);
    t->flags |= itemFlagTagged;
    dspSubmenuHooks h{};
    h.clipboardHasIptc = [] { return g_iptcOnClipboard; };
    setDspSubmenuHooks(&h);
  }
  void TearDown() override {
    setDspSubmenuHooks(nullptr);
    optReleaseRecord();
  }
  // As a member it is constructed before SetUp builds the library and destroyed after TearDown.
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

// Each row of the rules on a summary built for it.
TEST_F(SelectionStates, EachCommandByItsCondition) {
  const Token album{tokenKindAlbum, 1, 50, 0, 0}, smart{tokenKindSmartFolder, 2, 40, 0, 0};
  // Changes a copy of the summary and returns it, so that a row of the table can be written as one
  // expression.
  const auto with = [](tlvSelection s, auto set) {
    set(s);
    return s;
  };
  // A row names only the commands its case is about; the others are not checked. The two preview
  // rows differ in flag13784: copying the preview needs exactly 1, while the quick preview accepts
  // any value but 0, so 2 greys the first and enables the second.
  const struct {
    const char* what;
    tlvSelection s;
    uint32_t pane;
    Token container;
    std::map<uint32_t, char> states;
  } cases[] = {
      {"nothing selected", summary(0, 0), paneItemList, {},
       {{cmdOpen, 'g'}, {cmdSaveAsNewAlbum, 'g'}, {cmdCopyItemsTo, 'g'}, {cmdCopyName, 'g'}, {cmdCopyComment, 'g'},
        {cmdCopyPath, 'g'}, {cmdCopyFolderPath, 'g'}, {cmdCopyContent, 'g'}, {cmdCopyTags, 'g'}, {cmdShowInExplorer, 'g'}}},
      {"one photo without a position", with(summary(1, tlvKindFileItem), [](tlvSelection& s) { s.pictures = 1; }),
       paneItemList, {},
       {{cmdCopyGeotag, 'g'}, {cmdPhotoContactSheet, 'g'}, {cmdExportPhotos, 'e'}, {cmdOpenWith, 'e'}, {cmdOpen, 'e'},
        {cmdCopyTags, 'e'}, {cmdShowInExplorer, 'e'}}},
      {"two located photos",
       with(summary(2, tlvKindFileItem), [](tlvSelection& s) { s.pictures = 2, s.withPosition = 2; }), paneItemList, {},
       {{cmdPhotoContactSheet, 'e'}, {cmdCopyGeotag, 'e'}, {cmdOpenWith, 'g'}, {cmdShowInExplorer, 'g'},
        {cmdMovieContactSheet, 'g'}}},
      {"a movie", with(summary(1, tlvKindFileItem), [](tlvSelection& s) { s.movies = 1; }), paneItemList, {},
       {{cmdMovieContactSheet, 'e'}, {cmdExportPhotos, 'g'}}},
      {"one catalog", summary(1, tlvKindCatalog), paneItemList, {},
       {{cmdCopyStatistics, 'e'}, {cmdCopyPerformance, 'e'}, {cmdCopyTags, 'g'}, {cmdOpenWith, 'g'}}},
      {"a catalog and a catalog folder", summary(2, tlvKindCatalog | tlvKindCatFolder), paneItemList, {},
       {{cmdCopyStatistics, 'e'}, {cmdCopyPerformance, 'e'}}},
      {"a catalog and an item", summary(2, tlvKindCatalog | tlvKindFileItem), paneItemList, {},
       {{cmdCopyStatistics, 'g'}, {cmdCopyPerformance, 'g'}}},
      {"a stored preview", with(summary(1, tlvKindFileItem), [](tlvSelection& s) { s.flag13784 = 1; }), paneItemList, {},
       {{cmdCopyPreview, 'e'}, {cmdQuickPreview, 'e'}}},
      {"two stored previews", with(summary(2, tlvKindFileItem), [](tlvSelection& s) { s.flag13784 = 2; }),
       paneItemList, {}, {{cmdCopyPreview, 'g'}, {cmdQuickPreview, 'e'}}},
      {"sizes and an IPTC record", with(summary(1, tlvKindCatalog), [](tlvSelection& s) { s.sized = 1, s.withIptc = 1; }),
       paneItemList, {}, {{cmdCopySizesFirst, 'e'}, {cmdCopySizesLast, 'e'}, {cmdCopyXmpRecord, 'e'}}},
      {"no sizes, no record", summary(1, tlvKindFolderItem), paneItemList, {},
       {{cmdCopySizesFirst, 'g'}, {cmdCopyXmpRecord, 'g'}}},
      {"in an album", summary(1, tlvKindFileItem), paneItemList, album,
       {{cmdRemoveFromAlbum, 'e'}, {cmdRemoveFoundItem, 'g'}}},
      {"in a smart folder", summary(1, tlvKindFileItem), paneItemList, smart,
       {{cmdRemoveFromAlbum, 'g'}, {cmdRemoveFoundItem, 'e'}}},
      {"in the find pane", summary(1, tlvKindFileItem), paneFind, {}, {{cmdRemoveFoundItem, 'e'}}},
  };
  for (const auto& c : cases) {
    const dspMenuStates m = wmSelectionMenuStates(c.s, c.pane, c.container);
    for (const auto& [command, s] : c.states) EXPECT_EQ(state(m, command), s) << c.what << ": " << command;
  }
}

// The popups and the metadata commands, which read the first token.
TEST_F(SelectionStates, PopupsAndMetadataFollowTheObjects) {
  // The catalog list's root greys the label popup and its commands.
  tlvSelection root = summary(1, tlvKindCatFolder);
  root.first = tokenSpecial(tokenSpecialLibrary);
  // Not zero, so that only the test for the root can be what greys the label popup.
  root.writable = 1;
  dspMenuStates m = wmSelectionMenuStates(root, paneCatalogTree, {});
  EXPECT_EQ(popupState(m, dspStatePopup::label), 'g');
  // Written as numbers, so the check does not move along if the label constants change.
  for (uint32_t c = 1100; c <= 1115; ++c) EXPECT_EQ(state(m, c), 'g') << c;
  EXPECT_EQ(popupState(m, dspStatePopup::metadata), 'g');
  EXPECT_EQ(state(m, cmdUpdateItemMetadata), 'g');

  // A writable photo: labels, rotation; rating only when its XMP may be written.
  tlvSelection photo = summary(1, tlvKindFileItem);
  photo.first = tokenItem(cat_, 1);
  photo.pictures = photo.writable = 1;
  m = wmSelectionMenuStates(photo, paneItemList, {});
  EXPECT_EQ(popupState(m, dspStatePopup::label), 'e');
  // Outside the root the popup alone carries the state, and its commands get no entry.
  EXPECT_EQ(state(m, 1101), '-');
  EXPECT_EQ(popupState(m, dspStatePopup::rotate), 'e');
  EXPECT_EQ(popupState(m, dspStatePopup::rating), 'g');
  EXPECT_EQ(popupState(m, dspStatePopup::metadata), 'e');
  EXPECT_EQ(state(m, cmdUpdateItemMetadata), 'e');
  EXPECT_EQ(state(m, cmdCopyContactRecord), 'g');
  EXPECT_EQ(state(m, cmdCopyAnnotationsRecord), 'g');
  // The summary's xmpEditable is still 0 here as well, which would grey the command by itself.
  EXPECT_EQ(state(m, cmdPasteXmpRecord), 'g') << "no record on the clipboard";
  EXPECT_EQ(state(m, cmdRename), 'e');
  // Paste XMP record: the option, a record on the clipboard and writable XMP.
  photo.xmpEditable = 1;
  g_iptcOnClipboard = true;
  // With this all three conditions hold, and item 1 has no record of its own that would grey the
  // paste again. Switching off the option alone, a few lines below, then has to grey it.
  optSetBool(prfAllowEditIPTC, 1);
  m = wmSelectionMenuStates(photo, paneItemList, {});
  EXPECT_EQ(state(m, cmdPasteXmpRecord), 'e');
  EXPECT_EQ(popupState(m, dspStatePopup::rating), 'e');
  optSetBool(prfAllowEditIPTC, 0);
  EXPECT_EQ(state(wmSelectionMenuStates(photo, paneItemList, {}), cmdPasteXmpRecord), 'g');
  g_iptcOnClipboard = false;

  // An item whose tagged data holds tag 26 and a contact value: not renamed,
  // its contact record copied, metadata writes greyed.
  tlvSelection tagged = summary(1, tlvKindFileItem);
  tagged.first = tokenItem(cat_, 2);
  m = wmSelectionMenuStates(tagged, paneItemList, {});
  // Renaming depends on the first token's attrContainerItems, which this item has and item 1 has
  // not.
  EXPECT_EQ(state(m, cmdRename), 'g');
  EXPECT_EQ(state(m, cmdCopyContactRecord), 'e');
  // First enabled like that of any single item, then greyed by the closing rule for
  // attrContainerItems.
  EXPECT_EQ(state(m, cmdUpdateItemMetadata), 'g');
  EXPECT_EQ(state(m, cmdWriteMetadataBack), 'g');

  // Several items: 40132 enabled; 40178 with the option and a record among them.
  tlvSelection several = summary(3, tlvKindFileItem | tlvKindFolderItem);
  // One record among the three items is enough for writing back, provided the option is on.
  several.withIptc = 1;
  optSetBool(prfAllowEditIPTC, 1);
  m = wmSelectionMenuStates(several, paneItemList, {});
  EXPECT_EQ(state(m, cmdUpdateItemMetadata), 'e');
  EXPECT_EQ(state(m, cmdWriteMetadataBack), 'e');
  // The first token was never set in this summary; with more than one item the function returns
  // before reading it.
  EXPECT_EQ(state(m, cmdCopyContactRecord), '-') << "the one-object commands stay as they are";
  // A catalog among them: the metadata popup and 40132 greyed.
  several.kinds |= tlvKindCatalog;
  m = wmSelectionMenuStates(several, paneItemList, {});
  EXPECT_EQ(popupState(m, dspStatePopup::metadata), 'g');
  EXPECT_EQ(state(m, cmdUpdateItemMetadata), 'g');
}

}  // namespace
