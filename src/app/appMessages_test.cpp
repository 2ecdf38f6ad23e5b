// A worker's request to set a text field of an object (32907, 22370003),
// with the records that do not fit their code.
#include "app/appMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appPoster.h"
#include "core/upcalls.h"
#include "catalogfiles/catalogFile.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"

namespace {

class AppMessages : public ::testing::Test {
 protected:
  // The program's poster and entrance of the app events (after any scan of
  // the test, whose requests run on the headless upcalls).
  void installShell() {
    appEventsInstall();
    appSendRestart();
    setAppEventHandler(amOnAppMessage);
    mainRegisterPoster();
  }
  void TearDown() override {
    setAppEventHandler(nullptr);
    appSendRestart();
    setShellUpcalls(nullptr);
  }
};

// A request to set a text field: carried out for an object's token with a
// text; without either it answers 22003 and changes nothing, as every
// record whose parts do not fit its code does.
TEST_F(AppMessages, ATextFieldRequestSetsTheFieldAndAMismatchedRecordChangesNothing) {
  scannedCatalogs catalogs;
  const uint32_t cat = catalogs.scan("Holiday", 0, {{"beach.txt", "sand"}});
  ASSERT_NE(cat, 0u);
  installShell();
  const Token catalog = dbCatToken(cat);
  const auto comment = [&] {
    strBlock t = tokenGetText(catalog, 2, 0, 0);
    const std::string s = strToFileName(t);
    memFreeDA(&t);
    return s;
  };
  strBlock text = strFromView(u"sand and sea");
  const auto run = [](dbCatRequest& r) {
    mainPostMessage(appEventUiRequest, nullptr, int64_t(reinterpret_cast<uintptr_t>(&r)));
    return r.result;
  };
  dbCatRequest noToken{dbRequestSetField, stFail, nullptr, nullptr, Token{}, 2, &text};
  EXPECT_EQ(run(noToken), stInvalid);
  dbCatRequest noText{dbRequestSetField, stFail, nullptr, nullptr, catalog, 2, nullptr};
  EXPECT_EQ(run(noText), stInvalid);
  dbCatRequest addWithoutHeader{dbRequestAddCatalog, stFail, nullptr, nullptr, catalog, 0, nullptr};
  EXPECT_EQ(run(addWithoutHeader), stInvalid);
  lsCatRequest headerWithoutEntries{lsRequestAddHeader, stFail, cat, nullptr, false, catalog};
  mainPostMessage(appEventUiRequest, nullptr, int64_t(reinterpret_cast<uintptr_t>(&headerWithoutEntries)));
  EXPECT_EQ(headerWithoutEntries.result, stInvalid);
  EXPECT_EQ(comment(), "");
  dbCatRequest set{dbRequestSetField, stFail, nullptr, nullptr, catalog, 2, &text};
  EXPECT_EQ(run(set), stOk);
  EXPECT_EQ(comment(), "sand and sea");
  memFreeDA(&text);
}

}  // namespace
