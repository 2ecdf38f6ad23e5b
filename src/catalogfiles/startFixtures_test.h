// The start-up tests' world: a fresh home with its XDG folders (Documents
// named in user-dirs.dirs), an empty settings store, scripted answers of the
// user (the Retry/Cancel question, the folder chooser, message boxes) and a
// record of the app events, the questions and the recent-list additions.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "database/dbCatNames.h"
#include "core/upcalls.h"
#include "platform/settingsStore.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace starttest {

// Gives each start-up test a private home, an empty settings store and scripted callbacks, and
// records what the code under test asks of them. The callbacks capture nothing, so they reach both
// the answers and the records through the one static script that now() returns. SetUp resets that
// script, and a test fills in its answers afterwards, before it runs the start-up code. TearDown
// unhooks the callbacks and puts the environment back. The dump at the end turns the loaded
// registries into text, so two loads can be compared as strings.
struct script {
  std::vector<std::pair<uint32_t, int64_t>> events;  // app events (event, value)
  std::vector<std::string> questions;                // paths of the Retry/Cancel questions
  std::vector<uint16_t> answers;                     // answers to them in turn (then Cancel)
  std::function<void(size_t)> onQuestion;            // runs before question n (0 first) is answered
  std::vector<std::string> boxTexts;                 // the texts of the message boxes
  int choosers = 0;
  std::string chosen;                                // the chooser's answer; empty: Cancel
  std::vector<std::pair<std::string, uint32_t>> recent;
};
inline script& now() {
  static script s;
  // The static lives as long as the process, so what one test records stays in it until the next
  // SetUp assigns a fresh script.
  return s;
}

inline std::string text(const strBlock& s) { return strToFileName(s); }

class world : public ::testing::Test {
 protected:
  void SetUp() override {
    now() = script{};
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(v);
      // nullopt keeps an unset variable apart from one set to an empty string; TearDown needs the
      // difference to choose between setenv and unsetenv.
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    // Both are let go before the variables change, so that settings opened under the earlier home
    // are not carried into this test. TearDown does the same before it restores them.
    optReleaseRecord();
    pf::settingsCloseThread();
    home_ = testenv::freshDir("home");
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    docs_ = home_ + "/Documents";
    // $HOME goes into the file literally; expanded with the value set above it gives docs_.
    testenv::writeFile(home_ + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    lsSetArguments({});

    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t value) -> uint16_t {
      // The payload is read as a strBlock for the retry question alone; other events are recorded
      // with their value and answered 0.
      if (ev != appEventAskRetryFolder) {
        now().events.emplace_back(ev, value);
        return 0;
      }
      // Taken before the push, so n is this question's own index. With one scripted answer,
      // question 0 gets answers[0] and question 1 gets Cancel.
      const size_t n = now().questions.size();
      now().questions.push_back(text(*static_cast<strBlock*>(payload)));
      // Runs after the path is recorded but before the answers are looked at, so it can change the
      // folders on disk or still append the answer to this very question.
      if (now().onQuestion) now().onQuestion(n);
      return n < now().answers.size() ? now().answers[n] : uint16_t{uiAnswerCancel};
    };
    setShellUpcalls(&s);
    uiServices ui{};
    ui.chooseFolder = [](strBlock* out, uint32_t promptId, const strBlock&) {
      ++now().choosers;
      EXPECT_EQ(promptId, 11u);
      if (now().chosen.empty()) return false;
      *out = strFromFileName(now().chosen);
      return true;
    };
    ui.messageBox = [](const strBlock& t, uint32_t, const strBlock&) -> uint16_t {
      now().boxTexts.push_back(text(t));
      return uiAnswerOk;
    };
    setUiServices(&ui);
    prefsFrameHooks f{};
    f.recentListAdd = [](const strBlock& t, uint32_t list) { now().recent.emplace_back(text(t), list); };
    setPrefsFrameHooks(&f);
  }
  void TearDown() override {
    lsReleaseStorage();
    // SetUp installs no storage hooks; this clears those a test may have set itself.
    lsSetStorageHooks(nullptr);
    lsSetArguments({});
    setShellUpcalls(nullptr);
    setUiServices(nullptr);
    setPrefsFrameHooks(nullptr);
    optReleaseRecord();
    pf::settingsCloseThread();
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  // The stored catalog folder, as the settings store holds it.
  static std::string stored() {
    strBlock s = optRegReadString(RootCatFolder);
    // The text is copied into a std::string first, because the block is freed before the return.
    std::string t = text(s);
    memFreeDA(&s);
    return t;
  }
  static void store(const std::string& folder) {
    strBlock s = strFromFileName(folder);
    optRegWriteString(RootCatFolder, s);
    memFreeDA(&s);
  }
  static std::string rcf() {
    strBlock s = lsRcfPath();
    std::string t = text(s);
    memFreeDA(&s);
    return t;
  }
  // Reads the same option as stored(), but with optGetString instead of optRegReadString, so a
  // test can compare the two values.
  static std::string inMemory() {
    strBlock s = optGetString(RootCatFolder, false);
    std::string t = text(s);
    memFreeDA(&s);
    return t;
  }
  static size_t posted(uint32_t ev, int64_t value) {
    size_t n = 0;
    // Each match adds 1: for the events (5,1), (5,2), (5,1), posted(5, 1) gives 2. Retry questions
    // are kept in questions, not events, so they count as 0 here.
    for (const auto& [e, v] : now().events) n += e == ev && v == value;
    return n;
  }
  // Ends in a slash, so a file name can be appended directly.
  std::string defaultFolder() const { return docs_ + "/Orvisto Catalog Library/"; }
  std::string cachePath() const { return home_ + "/.local/share/Orvisto/" + lsQlcFileName; }

  std::string home_, docs_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A catalog file in the folder, of the 64-bit form, with a name and a comment.
inline void catalogFile(const std::string& path, const std::string& name) {
  cftest::catalogSpec spec;
  // The spec keeps its default 64-bit form and has no items; catalogBytes works out the header's
  // sizes from these two texts.
  spec.texts = {{1, ceName, name}, {1, ceComment, "comment of " + name}};
  testenv::writeFile(path, cftest::catalogBytes(spec));
}

// The registries and counters as text, field by field: two loads that give
// the same text gave the same tree.
inline std::string registryDump() {
  std::string d = "counters " + std::to_string(dbLastCatFldId()) + " " + std::to_string(dbLastCatalogId()) + "\n";
  auto add = [&](const char* name, uint64_t v) { d += std::string(" ") + name + "=" + std::to_string(v); };
  for (const catFld& r : dbCatFldRecords()) {
    d += "folder";
    add("id", r.folderId), add("parent", r.parentId), add("created", r.created), add("modified", r.modified);
    add("stamp", r.folderStamp), add("word", r.infoWord), add("editable", r.editable), add("label", r.label);
    add("infoDate", r.infoDate), add("byteA", r.infoByteA), add("expanded", r.expanded), add("locked", r.locked);
    for (uint32_t type : {cfName, cfComment, cfShortcutName, cfShortcutTarget}) {
      strBlock t = dbCatFldText(r.folderId, type);
      // The brackets keep an empty text visible as [] and the four texts apart.
      d += " [" + text(t) + "]";
      memFreeDA(&t);
    }
    d += "\n";
  }
  for (const CatHeader& h : dbCatHeaderCopies()) {
    d += "catalog";
// #f makes the field's spelling its label, so F(itemTable.capacity) prints itemTable.capacity=N. A
// header field missing from this list can differ between two loads without the dump showing it.
#define F(f) add(#f, static_cast<uint64_t>(h.f))
    F(catalogId), F(format), F(capacity), F(freeBytes), F(created), F(modified), F(updated), F(volumeCreated);
    F(volumeModified), F(mediumKind), F(fileSystem), F(fileCount), F(folderCount), F(itemCount), F(headerSize);
    F(ceSize), F(itemInfoSize), F(inSize), F(blobZoneSize), F(flags), F(createdBy), F(modifiedBy), F(updatedBy);
    F(catOptions), F(fileWord2), F(formatRevision), F(fileWord3), F(parentFolderId), F(changedFlags), F(fileAccess);
    F(catFileSize), F(fileShort), F(fileReadOnly), F(viaShortcut), F(blobZoneOffset), F(usedSizeCache);
    F(trackCountCache), F(uuidChecksum), F(itemTable.capacity);
#undef F
    d += "\n";
  }
  // Held until the return, because the texts are copied straight out of the shared block. The copy
  // goes by the used length, so zero bytes inside do not cut it short.
  dbCatNamesLock lock;
  if (FDA* names = dbCatNames()) d += "texts " + std::string(reinterpret_cast<const char*>(names->data), names->used);
  return d;
}

}  // namespace starttest
