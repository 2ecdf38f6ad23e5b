// The pages of the Preferences sheet reached from the main window as a user
// reaches them, Edit > Preferences... and the page's tab, and what they set
// there read again after a quit and a restart.
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

#include <fstream>
#include <memory>

#include "shell_test.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispRecords.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispWindow.h"
#include "readers/media/pdfBuilder_test.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsLabels.h"
#include "system/debug.h"
#include "uiservices/preferences.h"
#include "uiservices/scanOptionsDialog.h"
#include "uiservices/scanSettingsForm.h"
#include "database/dbCatNames.h"
#include "database/dbCatHeader.h"
#include "database/database.h"

namespace {

// Edit > Preferences..., the page's tab, the page found by its dialog's
// number, edit(page) on it, a screenshot, then OK.
void onPage(mainWindow* w, uint32_t number, const char* dialog, const std::string& shot,
            std::function<void(QWidget*)> edit) {
  // The handler for the sheet is armed before the command is triggered, because nothing after the
  // trigger is sure to run while the sheet is up. A failed ASSERT here leaves only onPage; the
  // calling test goes on.
  QAction* entry = uiMenuFind(w->findChild<QMenu*>("menuEdit"), cmdPreferences);
  ASSERT_NE(entry, nullptr);
  // Both flags are shared pointers because the callback may outlive this call: if the wait below
  // gives up, onPage returns while the handler still holds its copies.
  auto reached = std::make_shared<bool>(false), done = std::make_shared<bool>(false);
  testui::clickWhenShown("Preferences", "ok", [=](QWidget* sheet) {
    auto* tabs = sheet->findChild<QTabWidget*>("pages");
    for (int i = 0; i < tabs->count(); ++i) {
      // Tabs are matched by their pageNumber property, not by position, so a reordered sheet still
      // works. A tab without the property reads as 0 and matches none of the numbers used here.
      if (tabs->widget(i)->property("pageNumber").toUInt() != number) continue;
      // The tab is selected before its dialog is looked up, since a page may be made only when it
      // is first shown.
      tabs->setCurrentIndex(i);
      if (QWidget* page = tabs->widget(i)->findChild<QWidget*>(dialog)) {
        *reached = true;
        edit(page);
        // The sheet may grow for a page made now.
        testui::pumpUntil([] { return false; }, 200);
        // Taken after edit, so the picture shows the changed values, not the stored ones.
        testui::saveScreenshot(sheet, shot);
        break;
      }
    }
    *done = true;
  });
  // The command may open the sheet after the menu's own event.
  entry->trigger();
  // Waits for both the callback and the sheet's disappearance. Waiting for the callback alone
  // would let a caller read the options before OK has been handled.
  ASSERT_TRUE(testui::pumpUntil([done] { return *done && !testui::shownWindow("Preferences"); }, 15000));
  // Still false when no tab has the number, or when the tab holds no child named as dialog; the
  // callback ends normally in both cases, so only this check tells.
  EXPECT_TRUE(*reached) << dialog;
}

// Finds a control by its number, which is the decimal text of its object name: in<QLineEdit>(page,
// 1104) looks for a QLineEdit named "1104". A missing control, or one of another type, is reported
// with its number and gives null. EXPECT is used because ASSERT can't stand in a function that
// returns a value.
template <class T>
T* in(QWidget* page, uint32_t id) {
  T* c = page->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

// The text of a new string, which is freed.
std::string taken(strBlock s) {
  // The text is copied out before the block is freed; the caller must not use or free the string
  // it passed in.
  std::string t = text(s);
  memFreeDA(&s);
  return t;
}

// Gives the lines without their newlines. A file that can't be opened gives an empty vector, so
// callers check the size before they index.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string l; std::getline(in, l);) all.push_back(l);
  return all;
}

// Sets values on three pages, checks them in the running program, then takes the program's state
// down inside the same process and reads the values again from the stored settings.
TEST_F(shell, TheLabelsExtrasAndLoggingPagesFromTheEditMenuAcrossARestart) {
  auto w = started();
  mainRegisterPreferences();
  preferencesHooks p{};
  // The chooser reads g->chosen when the button is pressed, not when the hook is set, so a test
  // can choose the folder later, as long as it does so before onPage runs.
  p.chooseFolder = [](strBlock, strBlock) { return strFromFileName(g->chosen); };
  mergePreferencesHooks(p);

  // The label fields are numbered 1100 plus the label: 1104 sets what optGetLabelName(4) returns,
  // and 1103 in a later test sets label 3.
  onPage(w.get(), 4, "151", "preferencesLabels", [](QWidget* page) {
    in<QLineEdit>(page, 1104)->setText("Tunes");
    // Two clicks bring the box back to its first state, so its handling runs both ways and the
    // setting ends as it began.
    in<QCheckBox>(page, 11191)->click();
    in<QCheckBox>(page, 11191)->click();
  });
  EXPECT_EQ(taken(optGetLabelName(4)), "Tunes");

  // The first field comes back as text entry 1. The other two are joined by optNextTextNumber:
  // "ARC-" and "100" give "ARC-100".
  onPage(w.get(), 5, "158", "preferencesExtras", [](QWidget* page) {
    in<QLineEdit>(page, 7901)->setText("Shelf");
    in<QLineEdit>(page, 7905)->setText("ARC-");
    in<QLineEdit>(page, 7906)->setText("100");
  });

  const std::string logs = testenv::freshDir("my logs");
  // Only the folder is chosen on the page; the program adds the file name, and this full path is
  // what must be stored.
  const std::string log = logs + "/OrvistoEvents.log";
  g->chosen = logs;
  onPage(w.get(), 9, "169", "preferencesLogging", [](QWidget* page) {
    in<QSlider>(page, 1234)->setValue(2);
    in<QPushButton>(page, 1240)->click();
  });
  EXPECT_EQ(text(optRecord()->prfLogFilePath), log);
  // The log is closed before it is read back, so the test doesn't read a file that is still being
  // written.
  logCloseAll();
  const std::vector<std::string> lines = linesOf(log);
  // Fatal, because lines[0] below needs a first line. The level 2 in that line is the slider's
  // value.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Orvisto logfile starting, logLvl 2/1"), std::string::npos) << lines[0];

  // The restart: shutdown runs while the window still exists, then the window goes, then the
  // options record and this thread's settings. Without the last two steps the checks below could
  // be met by values still in memory.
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

// The Helpers page with its folders filled and the frameworks information
// open over it (the program's own text), and the Audio-CD page's address;
// both there after a quit and a restart.
TEST_F(shell, TheHelpersAndAudioCdPagesFromTheEditMenuAcrossARestart) {
  auto w = started();
  mainRegisterPreferences();
  const std::string tools = testenv::freshDir("tools");
  for (const char* t : {"pdftotext", "pdftoppm", "ffmpeg", "ffprobe"}) {
    const std::string p = testenv::writeFile(tools + "/" + t, std::string("#!/bin/sh\necho '") + t + " 1.0'\n");
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }
  preferencesHooks p{};
  p.chooseFolder = [](strBlock, strBlock) { return strFromFileName(g->chosen); };
  mergePreferencesHooks(p);
  g->chosen = tools;
  auto info = std::make_shared<QString>();
  onPage(w.get(), 8, "185", "preferencesHelpers", [info](QWidget* page) {
    // Both buttons ask the same chooser, so the PDF tools and the FFmpeg tools get the same
    // folder, as the two path checks after the restart expect.
    in<QPushButton>(page, 1310)->click();
    in<QPushButton>(page, 1361)->click();
    // setChecked gives the same result whatever state the box starts in, where a click would
    // toggle it.
    in<QCheckBox>(page, 1311)->setChecked(true);
    in<QCheckBox>(page, 1362)->setChecked(true);
    // Armed before the double click that opens the box. No button is named, because the callback
    // accepts the box itself once it has its text and picture.
    testui::clickWhenShown("messageBox", "", [info, page](QWidget* box) {
      *info = static_cast<QMessageBox*>(box)->text();
      // The sheet and the box over it.
      QPixmap both = page->window()->grab();
      QPixmap over = box->grab();
      QPainter paint(&both);
      // Puts the box in the sheet's lower right corner: with a sheet 800 wide and a box 500 wide
      // it starts at x 300.
      paint.drawPixmap(both.width() - over.width(), both.height() - over.height(), over);
      // Painting must end before the pixmap is handed to the label, as a painter may not stay
      // active on a pixmap that is being copied.
      paint.end();
      QLabel shot;
      shot.setPixmap(both);
      shot.resize(both.size());
      testui::saveScreenshot(&shot, "preferencesHelpersFrameworks");
      static_cast<QDialog*>(box)->accept();
    });
    QTest::mouseDClick(in<QLabel>(page, 1262), Qt::LeftButton);
  });
  EXPECT_TRUE(info->startsWith("Orvisto 7.8.7.714 [64bit|")) << info->toStdString();
  EXPECT_TRUE(info->contains("exiftool")) << info->toStdString();
  EXPECT_EQ(text(optRecord()->prfScnXpdfPath), tools);
  EXPECT_EQ(optGetBool(rtXpdfFound), 1);

  onPage(w.get(), 7, "147", "preferencesAudioCd", [](QWidget* page) {
    in<QCheckBox>(page, 1066)->setChecked(true);
    in<QLineEdit>(page, 1083)->setText("listener@example.org");
  });

  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(taken(optGetString(prfScnXpdfPath, false)), tools);
  EXPECT_EQ(taken(optGetString(prfScnFFmpegPath, false)), tools);
  EXPECT_EQ(optGetBool(prfScnXpdfReadContent), 1);
  EXPECT_EQ(optGetBool(prfScnFFmpegReadThumbnail), 1);
  // The record was released above, so this reads a newly loaded one.
  EXPECT_STREQ(optRecord()->prfFreedbUserMail, "listener@example.org");
  EXPECT_EQ(optRecord()->scan.prfQryFreedb, 1);
}

// The Appearance page's tree: a column of the files and folders unchecked,
// the list's layout without it after OK and after a restart.
TEST_F(shell, TheAppearancePageFromTheEditMenuAcrossARestart) {
  auto w = started();
  mainRegisterPreferences();
  // Turns a layout into its columns' resource numbers, in the layout's order. The page's tree
  // items carry the same numbers as their user data, so the two can be compared.
  auto columnsOf = [](const DA& layout) {
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < memCountDA(&layout); ++i)
      ids.push_back(optColumnResource(static_cast<const columnEntry*>(memAtDA(&layout, i))->fieldId));
    return ids;
  };
  std::vector<uint32_t> before = columnsOf(optRecord()->prfLvColsCat);
  // At least three columns, so that one can be dropped from the middle with a neighbour left on
  // each side.
  ASSERT_GE(before.size(), 3u);
  const uint32_t dropped = before[1];
  onPage(w.get(), 6, "157", "preferencesAppearance", [dropped](QWidget* page) {
    in<QPushButton>(page, 1318)->click();
    auto* tree = page->findChild<QTreeWidget*>("columnTree");
    // The iterator also walks nested items, so the column is found under whichever branch it lies.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toUInt() == dropped) (*it)->setCheckState(0, Qt::Unchecked);
  });
  // The expected layout is the old one without its second entry: columns a, b, c become a, c. The
  // comparison therefore checks the order of the rest too.
  before.erase(before.begin() + 1);
  EXPECT_EQ(columnsOf(optRecord()->prfLvColsCat), before);

  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(columnsOf(optRecord()->prfLvColsCat), before);
}

// The poppler tools' folder chosen on the Helpers page and "Read PDF content
// via Xpdf" checked, then OK: a PDF catalogued next, in the same run, shows
// its text in the inspector's content section.
TEST_F(shell, PdfContentSwitchedOnInTheHelpersPageCountsInTheSameRun) {
  std::string folder;
  // Both tools must be in one folder, since the page takes a single folder for them; the first
  // that has both wins.
  for (const char* d : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (std::filesystem::exists(std::string(d) + "/pdftotext") && std::filesystem::exists(std::string(d) + "/pdftoppm")) {
      folder = d;
      break;
    }
  if (folder.empty()) GTEST_SKIP() << "no poppler-utils";
  ispInstall();
  ispRegisterPane();
  // Set before the window starts, so it comes up with the inspector closed but docked.
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 1);
  auto w = started();
  w->resize(1100, 760);
  mainRegisterPreferences();
  preferencesHooks p{};
  p.chooseFolder = [](strBlock, strBlock) { return strFromFileName(g->chosen); };
  mergePreferencesHooks(p);
  g->chosen = folder;
  onPage(w.get(), 8, "185", "preferencesHelpersPoppler", [](QWidget* page) {
    in<QPushButton>(page, 1310)->click();
    in<QCheckBox>(page, 1311)->setChecked(true);
  });
  // Fatal, since the PDF's text can't be expected unless the option is on. The PDF is catalogued
  // only after this, with no restart in between.
  ASSERT_EQ(optGetBool(prfScnXpdfReadContent), 1);

  pdftest::pdfSpec spec;
  spec.text = "Tidewater ledger";
  const std::string docs = testenv::freshDir("documents");
  testenv::writeFile(docs + "/ledger.pdf", pdftest::build(spec));
  auto* list = folderShown(w.get(), docs, 1);
  ASSERT_NE(list, nullptr);
  // The command is sent only when the inspector isn't visible yet, so that it is never sent to one
  // already shown.
  if (!ispWindowObject() || !ispWindowObject()->isVisible()) mainOnCommand(cmdShowInspector);
  ASSERT_NE(ispWindowObject(), nullptr);
  list->details()->setFocus();
  list->details()->setCurrentIndex(list->details()->model()->index(0, 0));
  // Looks for the text anywhere in a row of the content section. It is polled by until, because
  // the section may be filled some time after the row is selected.
  auto contentText = [] {
    for (const ispSection& s : isp().sections)
      if (s.id == ispSecContent)
        for (const ispRow& r : s.rows)
          if (QString::fromStdU16String(r.valueText).contains("Tidewater ledger")) return true;
    return false;
  };
  EXPECT_TRUE(until(contentText)) << "the PDF's text in the content section";
  // The condition is never true, so this just runs the event loop for 300 ms and lets pending
  // painting finish before the screenshot.
  testui::pumpUntil([] { return false; }, 300);
  testui::saveScreenshot(w.get(), "inspectorPdfContent");
}

// A label renamed on the Labels page shows in the item list's label column
// once OK is pressed, with no refresh by hand.
TEST_F(shell, ARenamedLabelShowsInTheListsLabelColumnAfterOk) {
  auto w = started();
  w->resize(1100, 600);
  mainRegisterPreferences();
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  list->details()->setFocus();
  mainOnCommand(cmdViewDetails);
  QAbstractItemModel* rows = list->details()->model();
  // Looks the row up anew on each call, as a refresh may move it or replace the model's indexes.
  // While the row is absent the list is empty and the polling goes on.
  auto cellsOfBeach = [rows] {
    QStringList cells;
    const QModelIndex row = rowNamed(rows, "beach.txt");
    for (int c = 0; row.isValid() && c < rows->columnCount(); ++c) cells << rows->index(row.row(), c).data().toString();
    return cells;
  };
  // Armed before the right click opens the menu. Command 1103 gives the file label 3, whose name
  // must then show in its cells.
  chooseWhenShown(1103);
  rightClick(list, rowNamed(rows, "beach.txt"));
  const QString before = QString::fromStdString(taken(optGetLabelName(3)));
  // The old name must be seen first; otherwise the later check wouldn't show that an existing cell
  // was updated.
  ASSERT_TRUE(until([&] { return cellsOfBeach().contains(before); })) << cellsOfBeach().join(" | ").toStdString();

  onPage(w.get(), 4, "151", "preferencesLabelsRenamed", [](QWidget* page) { in<QLineEdit>(page, 1103)->setText("Proofed"); });
  EXPECT_EQ(taken(optGetLabelName(3)), "Proofed");
  EXPECT_TRUE(until([&] { return cellsOfBeach().contains("Proofed"); })) << cellsOfBeach().join(" | ").toStdString();
  testui::pumpUntil([] { return false; }, 200);
  testui::saveScreenshot(w.get(), "listLabelColumnRenamed");
}

// The scan options dialog as the program shows it: Shift with File › Create
// New Catalog of Folder... shows it (screenshot), "no metadata" catalogues
// the photos without previews; "Edit stored catalog settings" in the
// catalog's context menu opens it to save the catalog's settings; the
// Catalogs page is reached through Edit › Preferences....
TEST_F(shell, TheScanOptionsDialogFromTheFileMenuAndTheCatalogsMenu) {
  const std::string photos = corpusPhotoCopies();
  if (photos.empty()) GTEST_SKIP() << "no corpus";
  uiServices ui = uiUp();
  ui.scanOptions = scanOptionsEntry;
  // Static, so that the lambda below can read it without a capture and still convert to a plain
  // function pointer.
  static uint32_t held = 0;
  ui.modifierKeys = [] { return held; };
  setUiServices(&ui);
  // With confirmation off, the held Shift is what brings the dialog up. Previews are on by
  // default, so their absence later must come from the preset chosen in the dialog.
  optSetBool(prfConfirmScanOpts, 0);
  optSetBool(prfScnImgPreviews, 1);
  auto w = started();
  w->resize(1100, 700);
  mainRegisterPreferences();

  held = uiKeyShift;
  auto shown = std::make_shared<QStringList>();
  testui::clickWhenShown("146", "1", [shown](QWidget* d) {
    *shown << d->windowTitle() << d->findChild<QPushButton*>("1")->text();
    auto* presets = d->findChild<QComboBox*>(QString::number(scnCtlPresets));
    *shown << presets->currentText();
    const int i = presets->findData(scanPresetNoMetadata);
    presets->setCurrentIndex(i);
    // setCurrentIndex doesn't emit activated, which Qt sends only for a user's choice, so it is
    // emitted by hand to make the dialog apply the preset.
    emit presets->activated(i);
    QApplication::processEvents();
    testui::saveScreenshot(d, "scanOptionsDialogNoMetadata");
  });
  const QModelIndex root = catalogOf(w.get(), photos);
  // Shift is released once the catalog is made, so the later steps run without it.
  held = 0;
  ASSERT_TRUE(root.isValid());
  EXPECT_EQ(*shown, (QStringList{"Choose the settings for this catalog :", "Scan", "current default settings"}));
  QTreeView* tree = treeOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  // Exactly one catalog, so the front of the snapshot is the one just made.
  ASSERT_EQ(dbCatCount(), 1u);
  const uint32_t catId = dbCatSnapshot().front()->catalogId;
  ASSERT_NE(catId, 0u);
  EXPECT_FALSE(dbCatHasPreviews(catId)) << "no metadata: no previews";
  EXPECT_EQ(optRecord()->scan.prfScnImgPreviews, 1) << "the defaults stay";

  tree->setCurrentIndex(catalog);
  auto saved = std::make_shared<QString>();
  // The same dialog and button number as for the scan; only the button's text, "Save" instead of
  // "Scan", tells the two uses apart.
  testui::clickWhenShown("146", "1", [saved](QWidget* d) { *saved = d->findChild<QPushButton*>("1")->text(); });
  chooseWhenShown(cmdEditStoredSettings);
  emit tree->customContextMenuRequested(tree->visualRect(catalog).center());
  // Waits until the dialog is gone as well as seen, since the settings are stored only after its
  // button is pressed.
  ASSERT_TRUE(until([&] { return !saved->isEmpty() && !testui::shownWindow("146"); }));
  EXPECT_EQ(*saved, "Save");
  EXPECT_TRUE(dbCatHasEntry37(catId)) << "the catalog's settings stored";

  onPage(w.get(), 3, "146", "preferencesCatalogs", [](QWidget* page) {
    EXPECT_NE(page->findChild<QCheckBox*>(QString::number(scnCtlExtendedFormat)), nullptr);
    // A click toggles, so the 1 expected below relies on the box starting unchecked.
    in<QCheckBox>(page, scnCtlFileCheck)->click();
  });
  EXPECT_EQ(optRecord()->scan.prfScnMD5, 1);
}

}  // namespace
