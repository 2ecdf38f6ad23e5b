// The pages of the Preferences sheet reached from the main window as a user
// reaches them, Edit > Preferences... and the page's tab, and what they set
// there read again after a quit and a restart.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <fstream>
#include <memory>

#include "shell_test.h"
#include "prefs/optionsLabels.h"
#include "system/debug.h"
#include "uiservices/preferences.h"

namespace {

// Edit > Preferences..., the page's tab by its dialog's number, edit(page)
// on it, a screenshot, then OK.
void onPage(mainWindow* w, const char* dialog, const std::string& shot, std::function<void(QWidget*)> edit) {
  QAction* entry = uiMenuFind(w->findChild<QMenu*>("menuEdit"), cmdPreferences);
  ASSERT_NE(entry, nullptr);
  auto reached = std::make_shared<bool>(false);
  testui::clickWhenShown("Preferences", "ok", [=](QWidget* sheet) {
    auto* tabs = sheet->findChild<QTabWidget*>("pages");
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      if (QWidget* page = tabs->widget(i)->findChild<QWidget*>(dialog)) {
        *reached = true;
        edit(page);
        QApplication::processEvents();
        testui::saveScreenshot(sheet, shot);
        return;
      }
    }
  });
  entry->trigger();
  ASSERT_TRUE(testui::pumpUntil([] { return !testui::shownWindow("Preferences"); }, 10000));
  EXPECT_TRUE(*reached) << dialog;
}

template <class T>
T* in(QWidget* page, uint32_t id) {
  T* c = page->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

// The text of a new string, which is freed.
std::string taken(strBlock s) {
  std::string t = text(s);
  memFreeDA(&s);
  return t;
}

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string l; std::getline(in, l);) all.push_back(l);
  return all;
}

TEST_F(shell, TheLabelsExtrasAndLoggingPagesFromTheEditMenuAcrossARestart) {
  auto w = started();
  mainRegisterPreferences();
  preferencesHooks p{};
  p.chooseFolder = [](strBlock, strBlock) { return strFromFileName(g->chosen); };
  mergePreferencesHooks(p);

  onPage(w.get(), "151", "preferencesLabels", [](QWidget* page) {
    in<QLineEdit>(page, 1104)->setText("Tunes");
    in<QCheckBox>(page, 11191)->click();
    in<QCheckBox>(page, 11191)->click();
  });
  EXPECT_EQ(taken(optGetLabelName(4)), "Tunes");

  onPage(w.get(), "158", "preferencesExtras", [](QWidget* page) {
    in<QLineEdit>(page, 7901)->setText("Shelf");
    in<QLineEdit>(page, 7905)->setText("ARC-");
    in<QLineEdit>(page, 7906)->setText("100");
  });

  const std::string logs = testenv::freshDir("my logs");
  const std::string log = logs + "/OrvistoEvents.log";
  g->chosen = logs;
  onPage(w.get(), "169", "preferencesLogging", [](QWidget* page) {
    in<QSlider>(page, 1234)->setValue(2);
    in<QPushButton>(page, 1240)->click();
  });
  EXPECT_EQ(text(optRecord()->prfLogFilePath), log);
  logCloseAll();
  const std::vector<std::string> lines = linesOf(log);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Orvisto logfile starting, logLvl 2/1"), std::string::npos) << lines[0];

  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(taken(optGetLabelName(4)), "Tunes");
  EXPECT_EQ(taken(optGetTextEntry(1)), "Shelf");
  EXPECT_EQ(taken(optNextTextNumber()), "ARC-100");
  EXPECT_EQ(optGetInt(prfLoggingLevel), 2u);
  EXPECT_EQ(taken(optGetString(prfLogFilePath, false)), log);
  logCloseAll();
}

}  // namespace
