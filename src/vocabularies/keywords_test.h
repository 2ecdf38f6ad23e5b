// The keyword tests' fixture: a fresh home with a catalog folder and a data
// folder, the locale pinned, the store released around each test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "database/tokenEngine.h"
#include "logCapture.h"
#include "platform/xdgFolders.h"
#include "prefs/optionIds.h"
#include "readers/image/iptcReader.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "platform/settingsStore.h"
#include "testEnv.h"
#include "vocabularies/keywords.h"

namespace kwtest {

namespace fs = std::filesystem;

// The sort order of the tests does not depend on the machine's locale.
[[maybe_unused]] inline const bool g_locale = [] {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  return true;
}();

inline std::string dataFolder() { return pf::dataHome() + "/Orvisto"; }
inline std::string utf8(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}
inline strBlock path(const std::string& p) { return strFromFileName(p); }

// The store as an indented outline, one entry a line: the tree the user
// sees, walked through the children listing.
inline void outline(uint32_t parent, int depth, std::string* out) {
  DA kids = kwListEntries(keywordStore(), parent, nullptr, -1);
  for (uint64_t i = 0; i < memCountDA(&kids); ++i) {
    const Token t = tokenListAt(&kids, i);
    *out += std::string(depth, ' ') + utf8(kwTokenText(t, 1)) + "\n";
    outline(t.id3, depth + 1, out);
  }
  memFreeDA(&kids);
}
inline std::string outline() {
  std::string out;
  outline(0, 0, &out);
  return out;
}

// Loads a tab list given as text into the store (the way kwLoad does).
inline void loadText(const std::string& text) {
  kwSave(false);
  ASSERT_EQ(kwReadTextBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr), stOk);
  kwRebuild(keywordStore());
}
inline void loadXml(const std::string& text) {
  kwSave(false);
  kwReadXmlBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr);
  kwRebuild(keywordStore());
}
inline std::string xmlOf(const std::string& entries, const std::string& childs = "1") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<keywordVersion>126289684</keywordVersion>\n"
         "<keywordDate>1</keywordDate>\n<keywordList>\n<keywordCount>3</keywordCount>\n<keywordChilds>" +
         childs + "</keywordChilds>\n" + entries + "</keywordList>\n";
}
inline std::string textsOf(const DA& tokens) {
  std::string out;
  for (uint64_t i = 0; i < memCountDA(&tokens); ++i) out += (i ? "," : "") + utf8(kwTokenText(tokenListAt(&tokens, i), 1));
  return out;
}
inline uint32_t idOf(const std::string& text) {
  DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  uint32_t id = 0;
  for (uint64_t i = 0; i < memCountDA(&all) && !id; ++i)
    if (utf8(kwTokenText(tokenListAt(&all, i), 1)) == text) id = tokenListAt(&all, i).id3;
  memFreeDA(&all);
  return id;
}

class Keywords : public ::testing::Test {
 protected:
  void SetUp() override {
    optReleaseRecord();
    pf::settingsCloseThread();
    home_ = testenv::freshDir("home");
    for (auto [var, sub] : {std::pair{"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"}, {"XDG_STATE_HOME", "/state"}})
      ::setenv(var, (home_ + sub).c_str(), 1);
    optRegisterUpcalls();
    catalogs_ = home_ + "/catalogs";
    fs::create_directories(catalogs_);
    setCatalogFolder(catalogs_);
    fs::create_directories(dataFolder());
    kwSave(false);
    kwInstall();
  }
  void TearDown() override {
    kwSave(false);
    kwSetArchiveForTests(nullptr);
    tokenSetVocabularyHooks(nullptr);
    setPrefsVocabularyHooks(nullptr);
    optReleaseRecord();
    pf::settingsCloseThread();
  }
  static void setCatalogFolder(const std::string& folder) {
    strBlock s = strFromFileName(folder);
    optSetString(RootCatFolder, s, 0);
    memFreeDA(&s);
  }
  std::string shared() const { return catalogs_ + "/Shared.Database.Information"; }

  std::string home_, catalogs_;
};

// The stored IPTC record of the slots' texts, as the readers' writer makes it.
inline std::string iptcRecordOf(std::initializer_list<std::pair<uint32_t, std::u16string>> fields) {
  iptcStrings t{};
  for (const auto& [slot, text] : fields) t.texts[slot] = strFromView(text);
  DA bytes = iptcBuildRecord(&t);
  std::string r(reinterpret_cast<const char*>(bytes.data), bytes.count);
  memFreeDA(&bytes);
  for (const auto& [slot, text] : fields)
    if (slot > iptcLocation && slot != iptcPersons) memFreeDA(&t.texts[slot]);  // slots the parsed record's free leaves
  iptcFreeParsed(&t);
  return r;
}

}  // namespace kwtest
