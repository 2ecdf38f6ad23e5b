// The catalogs of the AutoUpdate window's tests: a catalog folder "Trips"
// with two catalogs and a third in the root, made through the catalog list,
// the auto-update list registered with them (its own clock and file in a
// fresh data folder), and recording stand-ins for the UI services' message
// box, catalog choice, file chooser and for the updates.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/token.h"
#include "database/dbCatNames.h"
#include "database/database.h"
#include "database/dbHooks.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/autoUpdateList.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/autoUpdate/model/aupdModel.h"

namespace aupdtest {

// Monday 28 December 2026, 9:00.
inline rwTime& clockNow() {
  // Returned by reference, so a test can move the time by assigning to it; SetUp puts it back.
  static rwTime now = cnvFields2RwTime(2026, 12, 28, 9, 0, 0);
  return now;
}
// The plain function that aupdSetClock takes. It reads clockNow at each call, so a moved time
// counts at once.
inline rwTime testClock() { return clockNow(); }

struct recorded {
  std::vector<std::u16string> boxTexts, boxCaptions;
  std::vector<Token> offered;       // what the catalog choice offered
  std::vector<Token> choose;        // what it answers (empty: Cancel)
  std::string chooseFile;           // the file chooser's answer ("": Cancel)
  std::vector<bool> chooserSaves;   // each chooser call: a save?
  std::vector<std::vector<Token>> updates;
  // A sixth value follows these: 1 when the caller passed a place for askMedium, else 0.
  std::vector<std::vector<int>> updateArgs;  // onlineOnly, unattended, noProgress, serialized, settingsMode
  std::vector<std::pair<Token, uint32_t>> finds;  // the find popup's searches: token, command
  std::vector<size_t> findSelections;             // the size of each search's selection
};
inline recorded& rec() {
  static recorded r;
  return r;
}

// A null pointer or an array without data gives an empty vector.
inline std::vector<Token> tokensOf(const DA* d) {
  std::vector<Token> out;
  for (uint64_t i = 0; d && d->data && i < memCountDA(d); ++i) out.push_back(tokenListAt(d, i));
  return out;
}

inline uint16_t recordBox(const strBlock& text, uint32_t, const strBlock& caption) {
  // The texts are copied, as the caller's blocks need not outlive the call.
  rec().boxTexts.emplace_back(strView(text));
  rec().boxCaptions.emplace_back(strView(caption));
  return uiAnswerOk;
}
inline statusCode recordChoice(uint32_t, const DA* offered, DA* chosen, uint32_t, uint32_t) {
  rec().offered = tokensOf(offered);
  // Cancel is answered before the output is touched; what was offered is recorded either way.
  if (rec().choose.empty()) return stFail;
  // The caller's former content is released before the array is set up anew, which then belongs to
  // the caller.
  memFreeDA(chosen);
  memInitDA(chosen, sizeof(Token), rec().choose.size(), false);
  for (const Token& t : rec().choose) memAppendDA(chosen, &t);
  return stOk;
}
inline bool recordChooser(strBlock* out, const strBlock&, bool save, uint32_t) {
  rec().chooserSaves.push_back(save);
  // On Cancel the output block stays as the caller passed it.
  if (rec().chooseFile.empty()) return false;
  *out = strFromFileName(rec().chooseFile);
  return true;
}
inline statusCode recordUpdates(const DA* tokens, bool onlineOnly, bool unattended, bool noProgress, bool serialized,
                                uint32_t settingsMode, uint8_t* askMedium) {
  rec().updates.push_back(tokensOf(tokens));
  rec().updateArgs.push_back({onlineOnly, unattended, noProgress, serialized, int(settingsMode), askMedium ? 1 : 0});
  return stOk;
}

inline uint8_t recordFind(const Token& t, uint32_t command, const DA* selection) {
  rec().finds.emplace_back(t, command);
  // A missing selection counts as 0, the same as an empty one.
  rec().findSelections.push_back(selection ? memCountDA(selection) : 0);
  return 1;
}

class Catalogs : public ::testing::Test {
 protected:
  // The order matters: first the fresh folders, then the options record is dropped and the storage
  // made, then the catalogs, and last the auto-update list with its clock and hooks in place
  // before aupdInit.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", testenv::freshDir("data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", testenv::freshDir("state").c_str(), 1);
    optReleaseRecord();
    // The record outlives each test, so calls and prepared answers of the former one are dropped
    // here.
    rec() = recorded{};
    storage_ = std::make_unique<dbTestStorage>();
    dbTestRootFolder(testenv::freshDir("catalogs"));
    optSetBool(prfWriteExtendedCatalogs, 1);
    trips_ = dbTestFolder(0, "Trips");
    a_ = add("Photos", "{11111111-2222-3333-4444-555555555555}", trips_, "stats of Photos");
    b_ = add("Music", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", trips_, "stats of Music");
    c_ = add("Films", "{12345678-ABCD-ABCD-ABCD-123456789ABC}", 0, "stats of Films");
    clockNow() = cnvFields2RwTime(2026, 12, 28, 9, 0, 0);
    aupdSetClock(testClock);
    aupdRegisterHooks();
    optSetBool(prfDoAutoUpdate, 1);
    aupdInit();
    uiServices u{};
    // Starts zeroed, so services not named here are null during the tests.
    u.messageBox = recordBox;
    u.selectTokens = recordChoice;
    u.chooseFile = recordChooser;
    setUiServices(&u);
    aupdServices s{};
    s.updateCatalogs = recordUpdates;
    s.findSimilar = recordFind;
    aupdSetServices(&s);
  }
  void TearDown() override {
    aupdClear(false);
    aupdSetServices(nullptr);
    setUiServices(nullptr);
    aupdSetClock(nullptr);
    dbSetAutoUpdateHooks(nullptr);
    storage_.reset();
    optReleaseRecord();
  }

  // Adds a catalog last changed on Saturday 26 December 2026 at 5:00, two days and four hours
  // before the test clock. The stats text is kept in the ceVolumePath3 entry. Returns the id that
  // cat() takes.
  uint32_t add(const std::string& name, const std::string& uuid, uint32_t folder, const std::string& stats,
               uint16_t access = catAccessWritable) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = folder;
    h.fileAccess = access;
    h.modified = cnvFields2RwTime(2026, 12, 26, 5, 0, 0);
    return dbTestAdd(h, {{ceName, name}, {ceUuid, uuid}, {ceVolumePath3, stats}});
  }
  Token cat(uint32_t catId) const {
    uint32_t folder = 0;
    // Films was added with parent folder 0, Photos and Music under Trips, so their tokens differ
    // in the folder as well.
    dbCatParentFolder(catId, &folder);
    return Token{tokenKindCatalog, folder, catId, tokenNoId, 0};
  }
  std::vector<Token> all() const { return {cat(a_), cat(b_), cat(c_)}; }
  void list(const std::vector<Token>& tokens) {
    DA d{};
    // One entry more than needed, so that an empty vector still asks for a size above zero.
    memInitDA(&d, sizeof(Token), tokens.size() + 1, false);
    for (const Token& t : tokens) memAppendDA(&d, &t);
    ASSERT_EQ(aupdAddItems(&d), stOk);
    memFreeDA(&d);
  }
  std::vector<Token> listed() const {
    // The array handed out is the caller's to free, so it is copied into a vector first.
    DA d = aupdListItems();
    std::vector<Token> out = tokensOf(&d);
    memFreeDA(&d);
    return out;
  }
  std::unique_ptr<dbTestStorage> storage_;
  uint32_t trips_ = 0, a_ = 0, b_ = 0, c_ = 0;
};

}  // namespace aupdtest
