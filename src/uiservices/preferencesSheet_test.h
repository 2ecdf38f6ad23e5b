// For the tests of the Preferences sheet's pages: a fresh options record
// over an empty settings store, the sheet opened offscreen on a page over a
// working copy, the controls found by their ids, and what the pages ask of
// the shell, the UI services and the layers above recorded or scripted.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "prefs/optionsEditing.h"
#include "prefs/optionsSave.h"
#include "prefs/prefsEnv_test.h"
#include "qtAnswers.h"
#include "system/utilityRegistry.h"
#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/preferences.h"
#include "uiservices/preferencesPage.h"

namespace sheetScript {

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The settings store exported as text to the path, and its bytes.
inline std::string exported(const std::string& path) {
  strBlock p = strFromFileName(path);
  uRegExport(p);
  memFreeDA(&p);
  return fileBytes(path);
}

struct recorder {
  std::vector<uint32_t> posts;   // app events posted
  std::string chosenFolder;      // the folder chooser's answer; empty: Cancel
  std::string chosenFile;        // the file chooser's answer; empty: Cancel
  uint32_t modifiers = 0;        // uiKeyShift, uiKeyAlt
  std::vector<std::pair<uint32_t, bool>> menuStates;  // main-menu commands enabled or greyed
  std::vector<std::string> opened;                    // paths and addresses opened
  int saves = 0;                                      // optSave calls that reached the store
};
inline recorder* g = nullptr;

}  // namespace sheetScript

class sheetTest : public prefsTest {
 protected:
  void SetUp() override {
    prefsTest::SetUp();
    optRegisterUpcalls();
    appEventsInstall();
    rec_ = std::make_unique<sheetScript::recorder>();
    sheetScript::g = rec_.get();
    preferencesHooks h{};
    h.chooseFolder = [](strBlock, strBlock) {
      auto* g = sheetScript::g;
      return g->chosenFolder.empty() ? strBlock{} : strFromFileName(g->chosenFolder);
    };
    h.openPath = [](const strBlock& p, bool reveal) {
      sheetScript::g->opened.push_back((reveal ? "reveal " : "open ") + strToFileName(p));
      return stOk;
    };
    h.openAddress = [](const strBlock& a) {
      sheetScript::g->opened.push_back(strToFileName(a));
      return stOk;
    };
    h.enableMainMenuCommand = [](uint32_t command, bool on) { sheetScript::g->menuStates.push_back({command, on}); };
    setPreferencesHooks(&h);
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void*, int64_t) -> uint16_t {
      sheetScript::g->posts.push_back(event);
      return 0;
    };
    setShellUpcalls(&s);
    uiServices ui{};
    ui.chooseFile = [](strBlock* out, const strBlock&, bool, uint32_t) {
      if (sheetScript::g->chosenFile.empty()) return false;
      *out = strFromFileName(sheetScript::g->chosenFile);
      return true;
    };
    ui.modifierKeys = [] { return sheetScript::g->modifiers; };
    setUiServices(&ui);
    optSetSaveWatch([] { ++sheetScript::g->saves; });
    dspClearBeeps();
  }
  void TearDown() override {
    sheet_.reset();
    optFreeCopy(copy_);
    copy_ = nullptr;
    optSetSaveWatch(nullptr);
    setPreferencesHooks(nullptr);
    setShellUpcalls(nullptr);
    sheetScript::g = nullptr;
    prefsTest::TearDown();
  }

  // The sheet shown on the page over a fresh working copy.
  preferencesSheet* open(uint32_t page) {
    sheet_.reset();
    optFreeCopy(copy_);
    copy_ = optCopyForEditing();
    sheet_ = std::make_unique<preferencesSheet>(copy_, page, nullptr);
    sheet_->show();
    return sheet_.get();
  }
  template <class T = QWidget>
  T* control(uint32_t id) {
    T* c = sheet_->findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
  }
  // The tab of the page by its number.
  void showPage(uint32_t number) {
    auto* tabs = sheet_->findChild<QTabWidget*>("pages");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->property("pageNumber").toUInt() == number) tabs->setCurrentIndex(i);
  }
  uint32_t shownPage() {
    auto* tabs = sheet_->findChild<QTabWidget*>("pages");
    return tabs->currentWidget()->property("pageNumber").toUInt();
  }
  // OK: true when the sheet closed.
  bool ok() {
    sheet_->accept();
    return !sheet_->isVisible();
  }
  void cancel() { sheet_->reject(); }
  // The quit and the next start: the options saved, the record and the
  // settings store released, the record read again from the store.
  void restart() {
    sheet_.reset();
    optFreeCopy(copy_);
    copy_ = nullptr;
    optSave();
    optReleaseRecord();
    pf::settingsCloseThread();
    optRecord();
  }
  std::unique_ptr<sheetScript::recorder> rec_;
  std::unique_ptr<preferencesSheet> sheet_;
  optionsRecord* copy_ = nullptr;
};
