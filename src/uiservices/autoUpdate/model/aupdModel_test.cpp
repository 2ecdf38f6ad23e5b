/*
 * Checks the window's model without a window: menus, schedule views and placements are compared as
 * plain values, while commands run against a recording port. Effects are then read back from the
 * options, the catalogs' token fields, the port, or rec(), which holds the fixture's answers for
 * the choosers and the calls handed to other parts. Most catalog tests fill the auto-update list
 * first, because the times and flags they set belong to listed catalogs. Port counters and
 * recorded calls add up within a test, so later expectations include what earlier commands did.
 */
#include "uiservices/autoUpdate/model/aupdModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbTokenValues.h"
#include "logCapture.h"
#include "system/debug.h"
#include "uiservices/autoUpdate/aupdFixture_test.h"
#include "uiservices/keyTracker.h"

namespace {

using aupdtest::rec;

// Gives a pointer into the menu's own storage, or null when the command was removed from the menu.
// It is valid only until that vector is reassigned or destroyed, so look an entry up again after
// each rebuild of the menu. Command 0 would find just the first separator.
const aupdMenuEntry* entry(const std::vector<aupdMenuEntry>& menu, uint32_t command) {
  auto it = std::find_if(menu.begin(), menu.end(), [&](const aupdMenuEntry& e) { return e.command == command; });
  return it == menu.end() ? nullptr : &*it;
}
// The commands of a menu in order, 0 for a separator.
std::vector<uint32_t> commands(const std::vector<aupdMenuEntry>& menu) {
  // Keeping the zeros lets one comparison check the order, the removed entries and the separators
  // left between groups.
  std::vector<uint32_t> out;
  for (const aupdMenuEntry& e : menu) out.push_back(e.command);
  return out;
}

// Records what the commands ask of the window. The counters and refreshed grow over a port's whole
// life, whereas removed and clipboard hold only the last call's value; a test that reuses a port
// must allow for both.
class port final : public aupdWindowPort {
 public:
  void redrawRows() override { ++redraws; }
  void refreshRows(const std::vector<Token>& t) override { refreshed.insert(refreshed.end(), t.begin(), t.end()); }
  void refillRows() override { ++refills; }
  void removeRows(const std::vector<Token>& t) override { removed = t; }
  void followSwitch() override { ++follows; }
  void emptyLog() override { ++logEmptied; }
  void setClipboard(const std::u16string& t) override { clipboard = t; }
  int redraws = 0, refills = 0, follows = 0, logEmptied = 0;
  std::vector<Token> refreshed, removed;
  std::u16string clipboard;
};

// Position and code are independent: Sunday has code 10 yet stands last of the weekdays, at index
// 20, after Monday to Saturday with codes 11 to 16 at indexes 14 to 19. A selection must therefore
// be mapped through the entry's code, not its index.
TEST(AutoUpdateIntervals, TheBoxListsItsEntriesInOrderWithTheirCodes) {
  const std::vector<aupdIntervalEntry> e = aupdIntervalEntries();
  const std::vector<int32_t> codes = {17, 1, 2, 18, 3, 4, 5, 6, -1, 0, 7, 8, 9, -1,
                                      11, 12, 13, 14, 15, 16, 10, -1, 19, 20, 21, 22, 23};
  // Must stop the test on a mismatch, since the loop and the fixed indexes below, up to 26, would
  // read past a shorter list.
  ASSERT_EQ(e.size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(e[i].code, codes[i]) << i;
  EXPECT_EQ(e[0].text, u"every 30 minutes");
  EXPECT_EQ(e[1].text, u"every hour");
  EXPECT_EQ(e[3].text, u"every 3 hours");
  EXPECT_EQ(e[8].text, u"-");
  EXPECT_EQ(e[9].text, u"every day");
  EXPECT_EQ(e[12].text, u"every 4 days");
  // The expected name comes from the same locale lookup, so the test also passes on a system that
  // is not English. Days count from 1 for Monday to 7 for Sunday.
  EXPECT_EQ(e[14].text, strTake(strWeekdayName(1, false)));  // Monday
  EXPECT_EQ(e[20].text, strTake(strWeekdayName(7, false)));  // Sunday, code 10
  EXPECT_EQ(e[22].text, u"every 10 days");
  EXPECT_EQ(e[26].text, u"every 5 weeks");
  for (int64_t code : {10, 13, 16}) EXPECT_TRUE(aupdIsWeekdayCode(code));
  // 9 and 17 lie directly outside the weekday range 10 to 16, and -1 is the code of a "-" line.
  for (int64_t code : {-1, 0, 9, 17}) EXPECT_FALSE(aupdIsWeekdayCode(code));
}

using AutoUpdateModel = aupdtest::Catalogs;

// Covers how the option, write access, the number of rows and their agreement each affect the
// controls. Values are shown even where the controls are disabled.
TEST_F(AutoUpdateModel, TheSelectionEnablesTheScheduleControls) {
  list(all());
  const uint32_t readOnly = add("Archive", "{99999999-2222-3333-4444-555555555555}", 0, "", catAccessReadOnly);
  list({cat(readOnly)});
  aupdSetTimes(cat(readOnly), 100, 0, -1);
  aupdSetTimes(cat(a_), 600, 3, -1);
  aupdSetFlag(cat(a_), aupdFlagWeekend, 0);
  aupdSetTimes(cat(b_), 600, 3, -1);
  aupdSetTimes(cat(c_), 700, 12, -1);  // Tuesday

  // One expectation, days, serves both day boxes, as they are enabled and disabled together.
  struct row {
    const char* name;
    std::vector<Token> selection;
    bool on;
    bool picker, interval, updateNow, days;
    int32_t minutes, code;
    bool setDays;
  };
  // Switching option 430 off disables the schedule but not "Update Selected Now". A read-only row
  // disables everything when alone, yet not beside a writable one. A weekday code disables the day
  // boxes only if it is the common code: c_ alone has 12, but a_ and c_ together have 3 and 12,
  // which gives -1 and leaves the boxes enabled. The day checks are taken over from a single row
  // only.
  const row rows[] = {
      {"none", {}, true, false, false, false, false, -1, -1, false},
      {"one", {cat(a_)}, true, true, true, true, true, 600, 3, true},
      {"one, switch 430 off", {cat(a_)}, false, false, false, true, false, 600, 3, true},
      {"one on a weekday", {cat(c_)}, true, true, true, true, false, 700, 12, false},
      {"one read-only", {cat(readOnly)}, true, false, false, false, false, 100, 0, true},
      {"two alike", {cat(a_), cat(b_)}, true, true, true, true, true, 600, 3, false},
      // Times and intervals that differ: no time and no entry (the box keeps its own).
      {"differing", {cat(a_), cat(c_)}, true, true, true, true, true, -1, -1, false},
      {"with a read-only one", {cat(a_), cat(readOnly)}, true, true, true, true, true, -1, -1, false},
  };
  for (const row& r : rows) {
    const aupdScheduleView v = aupdSelectionView(r.selection, r.on);
    EXPECT_EQ(v.picker, r.picker) << r.name;
    EXPECT_EQ(v.interval, r.interval) << r.name;
    EXPECT_EQ(v.updateNow, r.updateNow) << r.name;
    EXPECT_EQ(v.weekdays, r.days) << r.name;
    EXPECT_EQ(v.weekends, r.days) << r.name;
    EXPECT_EQ(v.minutes, r.minutes) << r.name;
    EXPECT_EQ(v.code, r.code) << r.name;
    EXPECT_EQ(v.setDays, r.setDays) << r.name;
  }
  // The two checks are looked at separately because the table holds only setDays. a_ had its
  // weekend flag cleared above, so the boxes must differ.
  const aupdScheduleView one = aupdSelectionView({cat(a_)}, true);
  EXPECT_TRUE(one.weekdayChecked);
  EXPECT_FALSE(one.weekendChecked);
}

// Follows one pair of catalogs through successive writes, so each step also proves that the fields
// it should leave alone kept their earlier values.
TEST_F(AutoUpdateModel, TheScheduleIsWrittenIntoTheSelectionAsTheControlsHoldIt) {
  list(all());
  aupdSetTimes(cat(a_), 600, 3, -1);
  aupdSetTimes(cat(b_), 700, 9, -1);
  // Sunday disables the day boxes, but their states are still stored.
  EXPECT_EQ(aupdApplySchedule({cat(a_)}, {8 * 60, 10, false, true}), 1u);
  // 8 * 60 is 480 minutes after midnight.
  EXPECT_EQ(aupdGetTime(cat(a_), aupdTimeValue), 480u);
  EXPECT_EQ(aupdGetMode(cat(a_)), 10);
  EXPECT_EQ(aupdGetFlag(cat(a_), aupdFlagWeekday), 0u);
  EXPECT_EQ(aupdGetFlag(cat(a_), aupdFlagWeekend), 1u);
  // A "-" line (or an entry the user did not choose) leaves the interval; a
  // picker without a time leaves the times of rows that differ.
  aupdApplySchedule({cat(a_), cat(b_)}, {-1, -1, true, true});
  // The two rows still hold 480 and 700 minutes and intervals 10 and 9: with -1 in both places,
  // only the day flags are written.
  EXPECT_EQ(aupdGetTime(cat(a_), aupdTimeValue), 480u);
  EXPECT_EQ(aupdGetTime(cat(b_), aupdTimeValue), 700u);
  EXPECT_EQ(aupdGetMode(cat(a_)), 10);
  EXPECT_EQ(aupdGetMode(cat(b_)), 9);
  EXPECT_EQ(aupdGetFlag(cat(a_), aupdFlagWeekday), 1u);
  aupdApplySchedule({cat(a_), cat(b_)}, {21 * 60 + 15, 2, true, true});
  // 21 * 60 + 15 is 1275, and both rows now share it, although their times differed before.
  EXPECT_EQ(aupdGetTime(cat(b_), aupdTimeValue), 1275u);
  EXPECT_EQ(aupdGetMode(cat(b_)), 2);
  // Read-only catalogs are skipped.
  const uint32_t readOnly = add("Archive", "{99999999-2222-3333-4444-555555555555}", 0, "", catAccessReadOnly);
  list({cat(readOnly)});
  EXPECT_EQ(aupdApplySchedule({cat(readOnly)}, {100, 1, true, true}), 0u);
  // The count of 0 alone would not show that the field stayed untouched, so the stored time is
  // compared with the rejected 100 as well.
  EXPECT_NE(aupdGetTime(cat(readOnly), aupdTimeValue), 100u);
  // One day box always stays on.
  EXPECT_TRUE(aupdOtherDayBox(false, false));
  // Unchecking the clicked box forces the other one on, whatever its state; checking it leaves the
  // other as it was.
  EXPECT_TRUE(aupdOtherDayBox(false, true));
  EXPECT_FALSE(aupdOtherDayBox(true, false));
}

// The work area starts at 0,0 and measures 1920 x 1080, so edges and sizes can be compared
// directly.
TEST(AutoUpdatePlacement, TheStoredRectangleIsEnlargedIgnoredOrFitted) {
  const uRect work{0, 0, 1920, 1080};
  uRect out{};
  EXPECT_FALSE(aupdPlacement(uRect{}, work, &out));
  ASSERT_TRUE(aupdPlacement(uRect{100, 50, 400, 250}, work, &out));  // 300 x 200
  // Both sides are below the minimum, so the corner 100,50 stays and the far edges become 100 +
  // 486 = 586 and 50 + 560 = 610.
  EXPECT_EQ(out, (uRect{100, 50, 586, 610}));
  // Only the width is too small here (300 < 486, but 700 >= 560), which makes the stored place be
  // ignored rather than enlarged.
  EXPECT_FALSE(aupdPlacement(uRect{100, 50, 400, 750}, work, &out));  // 300 x 700
  ASSERT_TRUE(aupdPlacement(uRect{1700, 700, 2300, 1400}, work, &out));  // off the work area
  EXPECT_TRUE(uRectInside(out, work));
  // The 600 x 700 rectangle reaches to 2300,1400 but would fit the work area, so it is moved
  // inside with its width kept.
  EXPECT_EQ(out.width(), 600);
}

// The menu is built anew from the options and keys on each call, so every change below needs
// another aupdToolsMenu call before it shows.
TEST_F(AutoUpdateModel, TheToolsMenuFollowsTheOptionsAndTheKeys) {
  optSetBool(prfDoAutoUpdate, 0);
  optSetBool(prfDoAutoUpdateSerialized, 1);
  optSetBool(prfShowDebugMenu, 0);
  std::vector<aupdMenuEntry> m = aupdToolsMenu(0);
  // Without Shift and with the debug menu off, 44310 and 44355 are missing altogether, not greyed.
  EXPECT_EQ(commands(m), (std::vector<uint32_t>{44300, 44301, 44309, 0, 44302, 0, 44303, 44304, 0, 44305, 0,
                                                44306, 44307, 44308}));
  // This entry shows the inverse of its option: prfDoAutoUpdate is 0, so suppression is checked.
  EXPECT_TRUE(entry(m, aupdCmdSuppress)->checked);
  EXPECT_TRUE(entry(m, aupdCmdSerializeAll)->checked);
  EXPECT_FALSE(entry(m, aupdCmdPreferStoredAll)->checked);
  for (const aupdMenuEntry& e : m) EXPECT_FALSE(e.grey) << e.command;

  // Shift shows the extensive logging, greyed below logging level 2; the
  // debug menu shows "Serialize all updates".
  optSetBool(prfShowDebugMenu, 1);
  optSetBool(prfDoAutoUpdateSerializedAll, 1);
  optSetInt(prfLoggingLevel, 1);
  m = aupdToolsMenu(keyHeldRightShift);
  // Guards the pointer uses that follow, because the entry is absent without Shift.
  ASSERT_TRUE(entry(m, aupdCmdExtensiveLog));
  EXPECT_TRUE(entry(m, aupdCmdExtensiveLog)->grey);
  EXPECT_TRUE(entry(m, aupdCmdSerializeEvery)->checked);
  optSetInt(prfLoggingLevel, 2);
  optSetBool(prfAupdExtensiveLogging, 1);
  m = aupdToolsMenu(keyHeldLeftShift);
  EXPECT_FALSE(entry(m, aupdCmdExtensiveLog)->grey);
  EXPECT_TRUE(entry(m, aupdCmdExtensiveLog)->checked);

  // Another instance handles the auto-updates: the switches, the save and
  // the log's flush are greyed.
  optSetBool(rtAutoUpdateThisRun, 1);
  m = aupdToolsMenu(0);
  // 44355 can be looked up here only because the debug menu option is still on from above; entry()
  // would otherwise give null.
  for (uint32_t c : {44300u, 44301u, 44355u, 44309u, 44302u, 44308u}) EXPECT_TRUE(entry(m, c)->grey) << c;
  for (uint32_t c : {44303u, 44304u, 44305u, 44306u, 44307u}) EXPECT_FALSE(entry(m, c)->grey) << c;
}

// Starts from the shortest menu and then changes one condition after another; the options set on
// the way stay in force for the later menus.
TEST_F(AutoUpdateModel, TheContextMenuFollowsTheSelectionTheOptionsAndTheKeys) {
  list(all());
  aupdSetFlag(cat(a_), aupdFlagPreferStored, 1);
  optSetBool(prfScnShowPerformanceStats, 0);
  optSetBool(prfShowDebugMenu, 0);
  // Without Alt the removal and its separator are gone; without 83 and 89
  // the statistics and the two checks.
  std::vector<aupdMenuEntry> m = aupdContextMenu({cat(a_)}, 0);
  EXPECT_EQ(commands(m), (std::vector<uint32_t>{44350, 40009, 0, 44351, 0, 44352, 44353, 0, 40118}));
  EXPECT_TRUE(entry(m, aupdCmdPreferStored)->checked);
  EXPECT_FALSE(entry(m, aupdCmdSerialize)->checked);
  for (const aupdMenuEntry& e : m) EXPECT_FALSE(e.grey) << e.command;

  optSetBool(prfScnShowPerformanceStats, 1);
  m = aupdContextMenu({cat(a_)}, keyHeldLeftAlt);
  EXPECT_EQ(commands(m), (std::vector<uint32_t>{44350, 40009, 0, 44354, 44356, 44357, 0, 44351, 0, 44352, 44353, 0,
                                                40118, 0, 44358}));
  // No row: all but the checks and the removal greyed.
  m = aupdContextMenu({}, keyHeldRightAlt);
  for (const aupdMenuEntry& e : m) {
    // Separators carry no grey state worth checking. The removal can be looked at here because Alt
    // is held.
    if (e.command) {
      EXPECT_EQ(e.grey, e.command != 44356 && e.command != 44357 && e.command != 44358) << e.command;
    }
  }
  // Several rows: the one-row entries greyed, the flags checked only when all have them.
  m = aupdContextMenu({cat(a_), cat(b_)}, 0);
  for (uint32_t c : {44350u, 40009u, 44351u}) EXPECT_TRUE(entry(m, c)->grey) << c;
  for (uint32_t c : {40118u, 44352u, 44353u}) EXPECT_FALSE(entry(m, c)->grey) << c;
  // a_ has the flag and b_ does not, so the mixed selection shows unchecked until b_ gets it too.
  EXPECT_FALSE(entry(m, aupdCmdPreferStored)->checked);
  aupdSetFlag(cat(b_), aupdFlagPreferStored, 1);
  // The pointer refers to a temporary menu, which lives to the end of this statement; it must not
  // be stored.
  EXPECT_TRUE(entry(aupdContextMenu({cat(a_), cat(b_)}, 0), aupdCmdPreferStored)->checked);
  // A read-only catalog: no settings to edit, no update.
  const uint32_t readOnly = add("Archive", "{99999999-2222-3333-4444-555555555555}", 0, "", catAccessReadOnly);
  list({cat(readOnly)});
  m = aupdContextMenu({cat(readOnly)}, 0);
  EXPECT_TRUE(entry(m, aupdCmdEditSettings)->grey);
  EXPECT_TRUE(entry(m, aupdCmdUpdateNow)->grey);
  // Another instance: the two flags greyed.
  optSetBool(rtAutoUpdateThisRun, 1);
  m = aupdContextMenu({cat(a_)}, 0);
  EXPECT_TRUE(entry(m, aupdCmdPreferStored)->grey);
  EXPECT_TRUE(entry(m, aupdCmdSerialize)->grey);
}

// The new value is decided once for the whole selection, not row by row, so a mixed selection ends
// up uniform instead of having each flag inverted.
TEST_F(AutoUpdateModel, TheFlagEntriesOnSeveralRowsSetAllUnlessAllHaveIt) {
  list(all());
  port w;
  aupdSetFlag(cat(a_), aupdFlagPreferStored, 1);
  aupdSetFlag(cat(b_), aupdFlagPreferStored, 1);
  ASSERT_EQ(aupdContextCommand(aupdCmdPreferStored, all(), 0, w), 1);
  // Only c_ lacked the flag, so the first command sets it everywhere; the second finds it on all
  // rows and clears it.
  for (const Token& t : all()) EXPECT_EQ(aupdGetFlag(t, aupdFlagPreferStored), 1u);
  aupdContextCommand(aupdCmdPreferStored, all(), 0, w);
  for (const Token& t : all()) EXPECT_EQ(aupdGetFlag(t, aupdFlagPreferStored), 0u);
  // Two commands on three rows each, as refreshRows appends.
  EXPECT_EQ(w.refreshed.size(), 6u);
  // One row inverts its own flag.
  aupdContextCommand(aupdCmdSerialize, {cat(c_)}, 0, w);
  EXPECT_EQ(aupdGetFlag(cat(c_), aupdFlagSerialize), 1u);
  EXPECT_EQ(aupdGetFlag(cat(a_), aupdFlagSerialize), 0u);
  // The "Find" popup's searches go to the shell; a command of no menu is not taken.
  EXPECT_EQ(aupdContextCommand(45001, all(), 0, w), 1);
  ASSERT_EQ(rec().finds.size(), 1u);
  EXPECT_EQ(rec().finds[0].second, 45001u);
  EXPECT_EQ(aupdContextCommand(12345, all(), 0, w), 0);
}

// The message boxes are recorded in order: index 0 is the single catalog's, index 1 the combined
// one's.
TEST_F(AutoUpdateModel, PerformanceStatisticsShowOneOrTheCombinedText) {
  list(all());
  port w;
  aupdContextCommand(aupdCmdPerfStats, {cat(b_)}, 0, w);
  ASSERT_EQ(rec().boxTexts.size(), 1u);
  EXPECT_EQ(rec().boxTexts[0], u"stats of Music");
  EXPECT_EQ(rec().boxCaptions[0], u"Music");
  EXPECT_TRUE(w.clipboard.empty());
  // Several rows, one catalog twice: each catalog's statistics once after its
  // name; Shift puts the text on the clipboard too.
  aupdContextCommand(aupdCmdPerfStats, {cat(a_), cat(c_), cat(a_)}, keyHeldLeftShift, w);
  ASSERT_EQ(rec().boxTexts.size(), 2u);
  EXPECT_EQ(rec().boxCaptions[1], u"combined performance statistics...");
  const std::u16string& text = rec().boxTexts[1];
  const size_t photos = text.find(u"Photos"), films = text.find(u"Films");
  ASSERT_NE(photos, std::u16string::npos);
  ASSERT_NE(films, std::u16string::npos);
  // Each catalog's name must come before its own statistics.
  EXPECT_LT(photos, text.find(u"stats of Photos"));
  EXPECT_LT(films, text.find(u"stats of Films"));
  // The first and last occurrence coincide, so a_, selected twice, is reported once.
  EXPECT_EQ(text.find(u"stats of Photos"), text.rfind(u"stats of Photos"));
  EXPECT_EQ(w.clipboard, text);
  // The left Alt key does it too; the right one does not.
  w.clipboard.clear();
  aupdContextCommand(aupdCmdPerfStats, {cat(a_), cat(c_)}, keyHeldRightAlt, w);
  EXPECT_TRUE(w.clipboard.empty());
}

// The two Shift keys differ here, unlike in the commands where either one will do: only the right
// one sets catOptIncomplete.
TEST_F(AutoUpdateModel, CheckingContentWithTheRightShiftMarksTheCatalogForRepair) {
  list(all());
  itemInfo one{};
  one.itemId = 1;
  one.size = 100;
  dbTestLoadItems(a_, {one}, {});
  dbTestLoadItems(b_, {one}, {});
  std::vector<std::u16string> reports;
  // The upcall is a plain function pointer, so its lambda cannot capture; it reaches the local
  // vector through this static pointer.
  static std::vector<std::u16string>* g_reports;
  g_reports = &reports;
  shellUpcalls s{};
  s.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
    if (event == appEventMessageText) {
      // The receiver owns the posted text: it copies the characters first, then frees the string's
      // data and the block itself.
      auto* text = static_cast<strBlock*>(payload);
      g_reports->emplace_back(strView(*text));
      memFreeDA(text);
      delete text;
    }
    return 0;
  };
  // s is a local, so the upcalls must be reset before the test returns. Up to that reset only
  // EXPECT is used, because a failing ASSERT would return early and leave the pointer dangling.
  setShellUpcalls(&s);
  port w;
  aupdContextCommand(aupdCmdCheckContent, {cat(a_)}, keyHeldLeftShift, w);
  EXPECT_FALSE(dbCatOptionBit(a_, catOptIncomplete));
  aupdContextCommand(aupdCmdCheckContent, {cat(b_)}, keyHeldRightShift, w);
  EXPECT_TRUE(dbCatOptionBit(b_, catOptIncomplete));
  setShellUpcalls(nullptr);
  ASSERT_EQ(reports.size(), 2u);
  const std::u16string mark = u"\nCatalog was marked for repair/thoroughUpdate.";
  EXPECT_EQ(reports[0].find(mark), std::u16string::npos);
  // Without this check a shorter report would make the unsigned subtraction below wrap around, and
  // substr would throw.
  ASSERT_GE(reports[1].size(), mark.size());
  EXPECT_EQ(reports[1].substr(reports[1].size() - mark.size()), mark);
}

// Each switch command inverts its option; Shift also copies the new state into the flags of the
// listed catalogs.
TEST_F(AutoUpdateModel, TheSwitchesOfAllEntriesFollowWithShiftAndLogOneLine) {
  list(all());
  port w;
  logCapture log;
  optSetBool(prfDoAutoUpdateSerialized, 0);
  aupdToolsCommand(aupdCmdSerializeAll, 0, w);
  EXPECT_EQ(optGetBool(prfDoAutoUpdateSerialized), 1);
  for (const Token& t : all()) EXPECT_EQ(aupdGetFlag(t, aupdFlagSerialize), 0u);
  // Turns the option back to 0, so that the next command, with Shift, turns it on and has a 1 to
  // pass on.
  aupdToolsCommand(aupdCmdSerializeAll, 0, w);
  aupdToolsCommand(aupdCmdSerializeAll, keyHeldLeftShift, w);
  EXPECT_EQ(optGetBool(prfDoAutoUpdateSerialized), 1);
  for (const Token& t : all()) EXPECT_EQ(aupdGetFlag(t, aupdFlagSerialize), 1u);
  EXPECT_EQ(log.count("set aupdCatSerialize for all scheduled autoUpdate catalogs!"), 1u);
  // Of the three commands so far only the one with Shift changed rows, hence one redraw and one
  // log line for all catalogs together.
  EXPECT_EQ(w.redraws, 1);
  aupdToolsCommand(aupdCmdPreferStoredAll, keyHeldRightShift, w);
  for (const Token& t : all()) EXPECT_EQ(aupdGetFlag(t, aupdFlagPreferStored), 1u);
  EXPECT_EQ(log.count("set aupdCatPreferStoredSettings for all scheduled autoUpdate catalogs!"), 1u);
  // The suppression switch and the window's check box.
  aupdToolsCommand(aupdCmdSuppress, 0, w);
  EXPECT_EQ(optGetBool(prfDoAutoUpdate), 0);
  EXPECT_EQ(w.follows, 1);
  EXPECT_EQ(aupdToolsCommand(12345, 0, w), 0);
}

// The selection names c_ twice to show that duplicates are dropped before the updates start.
TEST_F(AutoUpdateModel, UpdateNowStampsTheLastStartAndHandsTheCatalogsToTheUpdates) {
  list(all());
  port w;
  // A fixed clock lets the stamped start time be compared exactly.
  aupdtest::clockNow() = cnvFields2RwTime(2026, 12, 28, 14, 30, 0);
  aupdContextCommand(aupdCmdUpdateNow, {cat(c_), cat(a_), cat(c_)}, 0, w);
  ASSERT_EQ(rec().updates.size(), 1u);
  EXPECT_EQ(rec().updates[0].size(), 2u);  // each catalog once
  EXPECT_EQ(rec().updateArgs[0], (std::vector<int>{1, 1, 0, 0, 2, 0}));
  EXPECT_EQ(aupdGetTime(cat(a_), aupdLastStart), aupdtest::clockNow());
  EXPECT_EQ(aupdGetTime(cat(c_), aupdLastStart), aupdtest::clockNow());
  // b_ was not selected and keeps 0, its value before any start.
  EXPECT_EQ(aupdGetTime(cat(b_), aupdLastStart), 0u);
  EXPECT_EQ(w.redraws, 1);
}

// Kind 465 takes its catalogs from the single token, 466 from the vector; the argument not used is
// passed empty.
TEST_F(AutoUpdateModel, DropsAddTheCatalogsTheyBring) {
  std::vector<Token> added;
  // A catalog folder brings every catalog below it.
  EXPECT_EQ(aupdDrop(465, Token{tokenKindCatFolder, trips_, tokenNoId, tokenNoId, 0}, {}, &added), 0);
  EXPECT_EQ(added.size(), 2u);
  EXPECT_EQ(listed().size(), 2u);
  // An album brings nothing.
  added.clear();
  EXPECT_EQ(aupdDrop(465, Token{tokenKindAlbum, 5, tokenNoId, tokenNoId, 0}, {}, &added), 255);
  EXPECT_TRUE(added.empty());
  // A list: its catalogs, the listed one not twice.
  aupdDrop(466, {}, {cat(a_), cat(c_), Token{tokenKindAlbum, 5, tokenNoId, tokenNoId, 0}}, &added);
  EXPECT_EQ(added.size(), 2u);
  EXPECT_EQ(listed().size(), 3u);
  EXPECT_EQ(aupdDrop(467, {}, {}, &added), 0);
}

// The fixture answers the choice with rec().choose, which must be set before the call;
// rec().offered keeps what was put up for choosing.
TEST_F(AutoUpdateModel, PlusOffersTheCatalogsNotYetListedAndAddsTheChosen) {
  list({cat(a_)});
  rec().choose = {cat(b_), cat(c_)};
  const std::vector<Token> added = aupdChooseAndAdd();
  EXPECT_EQ(added.size(), 2u);
  EXPECT_EQ(listed().size(), 3u);
  // The kind is compared too, as the offer may hold tokens other than catalogs.
  for (const Token& t : rec().offered) EXPECT_FALSE(t.kind == tokenKindCatalog && t.id2 == a_);
  // An empty answer stands for a cancelled choice.
  rec().choose.clear();
  EXPECT_TRUE(aupdChooseAndAdd().empty());
}

// Makes a full round trip: save, empty the list, load. The flush in between ensures that what is
// found afterwards came from the file.
TEST_F(AutoUpdateModel, TheListFileIsSavedAsAndLoadedThroughTheChooser) {
  list({cat(a_), cat(b_)});
  // Gives b_ a time and interval of its own, so that the reload proves the file carries the
  // schedule and not just the catalogs.
  aupdSetTimes(cat(b_), 1275, 2, -1);
  port w;
  rec().chooseFile = testenv::freshDir("lists") + "/mine.xml";
  aupdToolsCommand(aupdCmdSaveListAs, 0, w);
  ASSERT_TRUE(std::filesystem::exists(rec().chooseFile));
  aupdToolsCommand(aupdCmdFlushList, 0, w);
  EXPECT_TRUE(listed().empty());
  aupdToolsCommand(aupdCmdLoadList, 0, w);
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_EQ(aupdGetTime(cat(b_), aupdTimeValue), 1275u);
  EXPECT_EQ(aupdGetMode(cat(b_)), 2);
  // The flush and the load each refill the rows; saving does not.
  EXPECT_EQ(w.refills, 2);
  // true marks the chooser opened for saving, false the one for loading; the flush opens none.
  EXPECT_EQ(rec().chooserSaves, (std::vector<bool>{true, false}));
  // A cancelled chooser changes nothing.
  rec().chooseFile.clear();
  aupdToolsCommand(aupdCmdLoadList, 0, w);
  EXPECT_EQ(listed().size(), 2u);
}

// A line is logged first so that there is a file to delete.
TEST_F(AutoUpdateModel, FlushingTheLogDeletesItsFile) {
  strBlock line = strFromView(u"a line", true);
  logAupdLine(line, false);
  strBlock path = aupdLogPath();
  const std::string file = strToFileName(path);
  // The caller owns the returned path and frees it once the std::string copy is made.
  memFreeDA(&path);
  // Without this the later absence would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(file));
  port w;
  aupdToolsCommand(aupdCmdFlushLog, 0, w);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(w.logEmptied, 1);
}

}  // namespace
