/*
 * Checks the composed message boxes as plain values, so no window is opened. Each call's text is
 * turned into UTF-8 and compared with the expected wording, and its style, caption, sound flag and
 * shown flag are compared directly. The catalog-dependent cases run in a fixture that fills a test
 * library before each test, because the texts take catalog names, folder names and item paths from
 * it. Where a box also writes to the events log, a capture object must exist before the compose
 * call. The cutting and system-error tests need no library and run without the fixture.
 */
#include "uiservices/messageTexts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>

#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"

namespace {

// Goes through a strBlock because dbTestUtf8 takes one, while the composed texts are
// std::u16string.
std::string utf8(const std::u16string& s) {
  strBlock b = strFromView(s);
  return dbTestUtf8(b);
}

bool endsWith(const std::string& s, const std::string& end) {
  // The length test must come first: the sizes are unsigned, so a longer end would wrap the
  // subtraction to a huge position and compare would throw std::out_of_range.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

itemInfo item(uint32_t id, uint32_t parent, uint32_t flags) {
  // The braces zero the fields that are not set below, so an item carries no stray values into the
  // store.
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.flags = flags;
  return r;
}

// Catalog 30 "Holiday" in the folder "Trips" (its text 512 the volume root
// "/media/u/HOLIDAY") with DCIM/a.jpg; catalog 31, written in the 64-bit
// format, for the update texts.
class MessageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder("/srv/Catalog Library");
    dbTestFolder(0, "Trips", 1);
    CatHeader h = dbTestHeader(30);
    // The parent folder is what puts "Trips" beside "Holiday" in the expected "(Holiday, Trips)"
    // of the 22011 row.
    h.parentFolderId = 1;
    dbTestAdd(h, {{ceName, "Holiday"}, {ceFileName, "Holiday.orvisto7"}, {ceUncRoot, "/media/u/HOLIDAY"}});
    // Item 2 has item 1 as its parent, so its path is built as root, then DCIM, then a.jpg. The
    // 22101 row expects exactly that.
    dbTestLoadItems(30, {item(1, 0, itemFlagFolder), item(2, 1, 0)}, {{1, ieName, "DCIM"}, {2, ieName, "a.jpg"}});
    h = dbTestHeader(31);
    h.parentFolderId = 1;
    dbTestAdd(h, {{ceName, "Archive"}, {ceFileName, "Archive.orvisto7"}});
  }
  // The tests set options, so the option record is released after each of them.
  void TearDown() override { optReleaseRecord(); }
  // As a member it is constructed before SetUp fills the library and destroyed only after TearDown
  // has run.
  dbTestStorage storage_;
};

TEST_F(MessageTexts, StatusRowsAndTheirDetails) {
  logCapture log;
  // The 22502 row expects its "(xcf)" mark with this option off, so the mark has to come from the
  // catalog and not from the setting.
  optSetBool(prfWriteExtendedCatalogs, 0);
  // The last value, 3, is what the 22047 row expects at the start of its details, "(3|". The
  // sub-code -108 of that row appears there as its 32-bit two's complement, 0xffffff94.
  const Token fourthId{tokenKindItem, 0, 5, 1, 3};  // a catalog id below 22 names no catalog
  const Token volumeCat = dbCatToken(30), update = dbCatToken(31), picture = tokenItem(30, 2);
  // Read through the same function as the composer uses, so the expectation follows the setting
  // instead of a fixed address.
  const std::string address = utf8(dspSupportAddress());
  struct row {
    const char* what;
    uint32_t code;
    int16_t subCode;
    const Token* token;
    std::string text;  // the whole text, its end or a part of it
    uint32_t style;
    // Rows that leave this out are compared whole. The other two modes suit long texts of which
    // only one detail matters to the row.
    char match = '=';  // '=' whole, '$' the end, '~' a part
  };
  // Some sub-codes are sets of bits: 5 is 4 + 1 and names two helpers in the 22046 row, and 3 is 2
  // + 1 and gives both reasons in the 22051 row. Others are message numbers themselves, such as
  // 22041 or 22102, which add a reason and then the number in parentheses.
  const row rows[] = {
      {"22011 alone", 22011, 0, nullptr,
       "The catalog file could not be saved.\nThe catalog folder is write-protected or write-access is denied - or "
       "there was not enough free space.",
       uiBoxInformation},
      {"22011 with the catalog", 22011, 0, &volumeCat, "The catalog file (Holiday, Trips) could not be saved.\n",
       uiBoxInformation, '~'},
      {"22047 out of memory", 22047, -108, &fourthId, " (3|there was not enough free memory; 0xffffff94.b)",
       uiBoxInformation, '$'},
      {"22047 without a sub-code", 22047, 0, nullptr, "free space. (b)", uiBoxInformation, '$'},
      {"22013 with 22041", 22013, 22041, nullptr,
       "The scan was not completed, but encountered errors and was prematurely aborted.failed. Insufficient free "
       "Temp disc space. (22041)",
       uiBoxInformation},
      {"22013 with -1", 22013, -1, nullptr, "prematurely aborted. (-1)", uiBoxInformation, '$'},
      {"22046 Fennick and Xpdf", 22046, 5, nullptr,
       "At least one helper (Fennick, Xpdf) could not be found at the configured location and is therefore not "
       "available.\r\nPlease check the helper configuration to reconfigure and keep using it.",
       uiBoxWarning},
      {"22051 both reasons", 22051, 3, nullptr,
       "The album '' was not loaded completely. Some of the referenced items could no longer be found. Some of the "
       "referenced catalogs are missing. (22051)",
       uiBoxWarning},
      {"22101 with a token", 22101, 0, &picture,
       "/media/u/HOLIDAY/DCIM/a.jpg\n\nA file or path could not be found on the original volume.\nThis probably "
       "means that the catalogs contents is no longer up to date.\n\nTo fix this, try updating or reconnecting the "
       "catalog. Or perhaps just\nrefresh the catalog database (F5), or wait for AutoSync to do so.",
       uiBoxWarning},
      {"22101 with a sub-code", 22101, 7, nullptr, "wait for AutoSync to do so. (22101)", uiBoxWarning, '$'},
      {"22502 in the 64-bit format", 22502, 0, &update, "Update of catalog 'Archive' failed. Catalog is read-only. (xcf)",
       uiBoxInformation},
      {"22036 without a token", 22036, 0, nullptr, "Update of catalog failed. User canceled.", uiBoxInformation},
      {"22504 busy", 22504, 2, nullptr,
       "Update of catalog averted. Catalog is already being updated, edited or otherwise busy. (2)", uiBoxInformation},
      {"22055 without a token", 22055, 0, nullptr,
       "Not all selected files could be updated with the given IPTC/XMP record data, probably due to file access "
       "rights or conflicts. Check the resulting files, and/or the logfile if available for the extent of the "
       "changes. (22055)",
       uiBoxWarning},
      {"22056 for an item", 22056, 4, &picture, "a.jpg could not be updated", uiBoxWarning, '~'},
      {"22060 access denied", 22060, 22102, nullptr, "The Catalog could not be loaded, file access was denied. (22102)",
       uiBoxWarning},
      {"22060 alone", 22060, 0, nullptr, "The Catalog could not be loaded.", uiBoxWarning},
      {"22039 a file left as it was", 22039, 0, nullptr,
       "The file holds nothing this command changes and was left as it was.", uiBoxInformation},
      {"22038 without a sub-code", 22038, 0, nullptr, "if this problem persists. (22038)", uiBoxWarning, '$'},
      {"22025 names the support", 22025, 9, nullptr, address + " for further assistance. (9)", uiBoxWarning, '$'},
      {"22020", 22020, 0, nullptr, "It is strongly recommended", uiBoxError, '~'},
      {"22023 task-modal", 22023, 0, nullptr, "with the freedb-server !", uiBoxWarning | uiBoxTaskModal, '$'},
  };
  for (const row& r : rows) {
    // The trace names the row in a failure, and since the checks are EXPECT and not ASSERT, the
    // remaining rows still run.
    SCOPED_TRACE(r.what);
    const dspMessage m = dspComposeCouldNotSave(r.code, false, r.subCode, r.token);
    const std::string text = utf8(m.text);
    if (r.match == '$') EXPECT_TRUE(endsWith(text, r.text)) << text;
    else if (r.match == '~') EXPECT_NE(text.find(r.text), std::string::npos) << text;
    else EXPECT_EQ(text, r.text);
    EXPECT_EQ(m.style, r.style);
    EXPECT_TRUE(m.shown);
  }
  // 22056 adds its advice after a blank line.
  const std::string advice = utf8(dspComposeCouldNotSave(22056, false, 4, &picture).text);
  // One search string spans the code, the sub-code, the blank line and the advice, so their order
  // is checked too.
  EXPECT_NE(advice.find("(22056|4)\n\nYou can copy or save"), std::string::npos) << advice;
  // The save box is captioned with the version and the time, and logged.
  const dspMessage saved = dspComposeCouldNotSave(22011, false, 0, nullptr);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(utf8(saved.caption).rfind("Orvisto 7.8.7.714 - ", 0), 0u) << utf8(saved.caption);
  // The time changes from run to run, so only the presence of something after the prefix is
  // checked.
  EXPECT_GT(saved.caption.size(), std::u16string(u"Orvisto 7.8.7.714 - ").size());
  EXPECT_TRUE(log.has("dspErrCouldNotSaveMsg: Orvisto 7.8.7.714"));
  // This line was logged by the 22502 row in the loop above, which is why the capture is opened at
  // the top of the test.
  EXPECT_TRUE(log.has("Update of catalog 'Archive' failed. Catalog is read-only. (xcf)"));
}

TEST_F(MessageTexts, UnknownCodesFallBackAfterALogLine) {
  logCapture log;
  const std::string fallback = "An unexplained error occurred. If this is recurring,\nplease activate and consult the "
                               "error log, and\ncontact " + utf8(dspSupportAddress()) + " for support.";
  // The two cases take different routes: 12345 is looked up as a status code, 65000 as a string
  // number. Both miss, and the error line shows the number with dots between the thousands, so
  // 12345 becomes 12.345.
  for (const auto& [code, plain, logged] : {std::tuple{12345u, false, "; 12.345 ;"}, std::tuple{65000u, true, "; 65.000 ;"}}) {
    SCOPED_TRACE(code);
    const dspMessage m = dspComposeCouldNotSave(code, plain, 0, nullptr);
    EXPECT_EQ(utf8(m.text), fallback);
    EXPECT_EQ(m.style, uiBoxWarning);
    EXPECT_TRUE(log.has(logged));
  }
  // A plain number in the table is its notice.
  const dspMessage notice = dspComposeCouldNotSave(8533, true, 0, nullptr);
  EXPECT_EQ(utf8(notice.text), "FileCheck found no differences.");
  EXPECT_EQ(notice.style, uiBoxInformation);
}

TEST_F(MessageTexts, WorkerBoxesQuestionsAndPlainBoxes) {
  strBlock name = strFromView(u"Holiday");
  const dspMessage partial = dspComposeErrMsgW(24005, 0, &name);
  // The message holds its own std::u16string, so the name can be freed before the caption is
  // checked.
  memFreeDA(&name);
  EXPECT_EQ(utf8(partial.caption), "Catalog: \"Holiday\"");
  EXPECT_EQ(partial.style, uiBoxYesNo | uiBoxQuestion | uiBoxDefault2);
  // A name that already has quotes must not get a second pair: the caption is the same as for the
  // bare name.
  strBlock quoted = strFromView(u"\"Holiday\"");
  EXPECT_EQ(utf8(dspComposeErrMsgW(22013, 22048, &quoted).caption), "Catalog: \"Holiday\"");
  memFreeDA(&quoted);
  EXPECT_TRUE(endsWith(utf8(dspComposeErrMsgW(22013, 22048, nullptr).text),
                       "aborted. The Library and/or its database folder are read-only and catalogs' data can not be "
                       "stored. (22048)"));
  EXPECT_EQ(utf8(dspComposeErrMsgW(22011, 0, nullptr).text).rfind("The catalog file could not be saved.", 0), 0u);
  // Without a name the caption stays empty, which stands for the program's name.
  EXPECT_TRUE(dspComposeErrMsgW(22021, 0, nullptr).caption.empty());
  EXPECT_FALSE(dspComposeErrMsgW(22012, 0, nullptr).shown);

  const dspMessage quit = dspComposeAsk(24012);
  // The second button of a Yes/No box is No, so pressing Enter does not quit while tasks run.
  EXPECT_EQ(quit.style, uiBoxYesNo | uiBoxQuestion | uiBoxDefault2);
  EXPECT_EQ(dspComposeAsk(24007).style, uiBoxYesNoCancel | uiBoxWarning | uiBoxDefault2);
  EXPECT_EQ(dspComposeAsk(22063).style, uiBoxYesNo | uiBoxQuestion);
  EXPECT_FALSE(dspComposeAsk(4711).shown);
  // The question sound of 22030 follows the sound option.
  optSetBool(prfPlaySound, 1);
  EXPECT_TRUE(dspComposeAsk(22030).sound);
  EXPECT_FALSE(dspComposeAsk(22031).sound);
  optSetBool(prfPlaySound, 0);
  EXPECT_FALSE(dspComposeAsk(22030).sound);

  // A caption alone is not enough to show a box.
  EXPECT_FALSE(dspComposeMsgBox(u"", -1, -1, u"x").shown);
  const dspMessage plain = dspComposeMsgBox(u"Saved.", -1, -1, u"");
  EXPECT_EQ(plain.style, uiBoxInformation);
  EXPECT_EQ(dspComposeMsgBox(u"Go?", uiBoxYesNo, uiBoxQuestion, u"").style, uiBoxYesNo | uiBoxQuestion);
  const std::u16string longText(30000, u'x');
  // All units are plain letters, so the cut lands exactly on the limit. With a surrogate pair
  // across it the text would be one unit shorter.
  EXPECT_EQ(dspComposeMsgBox(longText, -1, -1, u"").text.size(), dspMsgBoxLimit);
}

TEST(MessageTextCuts, LimitsNeverSplitASurrogatePair) {
  EXPECT_EQ(dspCutText(u"abcdef", 4), u"abcd");
  // The emoji takes two units, so the text has five. A cut after four would keep half of the pair,
  // so the result drops to three. In the next case the pair ends exactly at unit four and stays.
  EXPECT_EQ(dspCutText(u"abc\U0001F600", 4), u"abc");
  EXPECT_EQ(dspCutText(u"ab\U0001F600", 4), u"ab\U0001F600");
  EXPECT_EQ(dspCutText(u"ab", 4), u"ab");
}

TEST(SysErrTexts, RetryQuestionAndPlainError) {
  const dspMessage ask = dspComposeSysErr(112, 8624, u"/media/card/a.jpg", true);
  // Windows error 112, disk full, is expected with the system's text for ENOSPC. It is asked from
  // strerror because that wording depends on the C library and locale.
  EXPECT_EQ(utf8(ask.text), std::string("When copying /media/card/a.jpg the following error occurred : ") +
                                std::strerror(ENOSPC) +
                                ". Do you want to cancel the operation, try again, or continue ?");
  // The third button is Continue, the default of the retry box.
  EXPECT_EQ(ask.style, uiBoxCancelTryContinue | uiBoxWarning | uiBoxDefault3);
  const dspMessage plain = dspComposeSysErr(32, 9085, u"/x", false);
  EXPECT_EQ(utf8(plain.text), "When cataloging /x the following error occurred : The file is in use by another process.");
  EXPECT_EQ(plain.style, uiBoxOk | uiBoxError);
  // A path longer than its room is cut, and the text stays within its own.
  const dspMessage longPath = dspComposeSysErr(5, 8625, std::u16string(3000, u'p'), false);
  EXPECT_LE(longPath.text.size(), dspSysErrLimit);
}

}  // namespace
