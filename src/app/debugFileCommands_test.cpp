// The debug menu's file commands reached as a user reaches them: the main
// window with the Debug menu, a catalog of a folder made through the File
// menu, items selected in the list and the command's entry of the menu
// (found by its object name) triggered, or its key pressed.
#include "app/debugFileCommands.h"

#include "app/shell_test.h"
#include "recordingOpener.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "app/debugMenu.h"
#include "app/mainFind.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findWindowRecords.h"
#include "views/token/tokenListView.h"
#include "database/dbFieldIds.h"
#include "database/tokenEngine.h"
#include <set>
#include "search/findEngine.h"
#include "scan/scanHooks.h"
#include "uiservices/catalogChecks.h"
#include "archives/sevenZipEngine.h"
#include "core/log.h"
#include "platform/keyProbe.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "readers/media/miDocTexts.h"
#include "readers/media/miXpdf.h"
#include "platform/process.h"
#include "readers/media/pdfBuilder_test.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "uiservices/display.h"
#include "uiservices/uiServicesQt.h"

namespace {

// What the scripted services answer and what they saw.
std::string g_chosenFile;
uint32_t g_keys = 0, g_modifiers = 0;
std::mutex g_logLock;
std::vector<std::string> g_log;
// The boxes read so far, and what the scripted generator saw: whether it
// ran on the window's thread and whether a box had been read before it.
std::atomic<int> g_boxesRead{0}, g_generatorRuns{0};
std::atomic<bool> g_generatorOnUiThread{false}, g_boxBeforeGenerator{false};
std::thread::id g_uiThread;

std::vector<std::string> logged(const std::string& part) {
  std::lock_guard l(g_logLock);
  std::vector<std::string> lines;
  for (const std::string& s : g_log)
    if (s.find(part) != std::string::npos) lines.push_back(s);
  return lines;
}

time_t modifiedOf(const std::string& f) {
  struct stat st {};
  ::stat(f.c_str(), &st);
  return st.st_mtim.tv_sec;
}

void setModified(const std::string& f, time_t t) {
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ::utimensat(AT_FDCWD, f.c_str(), times, 0);
}

std::string toolText(strBlock text) {
  std::string s = strToFileName(text);
  memFreeDA(&text);
  return s;
}

class debugFiles : public shell {
 protected:
  void SetUp() override {
    shell::SetUp();
    g_chosenFile.clear();
    g_keys = g_modifiers = 0;
    g_boxesRead = g_generatorRuns = 0;
    g_uiThread = std::this_thread::get_id();
    {
      std::lock_guard l(g_logLock);
      g_log.clear();
    }
    uiServices u = uiUp();
    u.chooseFile = [](strBlock* out, const strBlock&, bool, uint32_t) {
      if (g_chosenFile.empty()) return false;
      *out = strFromFileName(g_chosenFile);
      return true;
    };
    u.modifierKeys = [] { return g_modifiers; };
    setUiServices(&u);
    dbgSetKeyProbe([](uint32_t* keys) {
      *keys = g_keys;
      return true;
    });
    logSetTap([](const char* line, size_t len) {
      std::lock_guard l(g_logLock);
      g_log.emplace_back(line, len);
    });
    optSetBool(prfShowDebugMenu, 1);
    // Every box the program shows is read and answered with its escape
    // button (OK for a plain box).
    catcher_ = std::make_unique<QTimer>();
    QObject::connect(catcher_.get(), &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      if (!screenshot_.empty()) {
        testui::saveScreenshot(box, std::exchange(screenshot_, std::string()));
        onScreen_ = box->frameGeometry().height() <= box->screen()->availableGeometry().height();
      }
      boxes_.push_back(box->text().toStdString());
      ++g_boxesRead;
      if (QAbstractButton* no = answerNo_ ? box->button(QMessageBox::No) : nullptr) no->click();
      else if (QAbstractButton* b = box->escapeButton()) b->click();
      else box->reject();
    });
    catcher_->start(10);
    // The shell's opener records what it was asked to open.
    opener_ = std::make_unique<recordingOpener>(home_ + "/bin");
  }
  void TearDown() override {
    until([] { return !dbgFileToolRunning(); });
    catcher_.reset();
    logSetTap(nullptr);
    dbgSetKeyProbe(nullptr);
    opener_.reset();
    shell::TearDown();
  }

  // The main window on a catalog of the folder, its list in details view.
  tokenListWidget* shown(const std::string& folder, int rows) {
    w_ = started();
    if (beforeScan_) beforeScan_();
    w_->resize(1100, 800);
    optSetInt(prfLoggingLevel, 2);
    w_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w_.get(), 20000));
    tokenListWidget* list = folderShown(w_.get(), folder, rows);
    if (list) mainOnCommand(40017);  // View › Details
    return list_ = list;
  }
  // The rows clicked as a user does, Ctrl held from the second on.
  void select(std::initializer_list<const char*> names) {
    QAbstractItemView* view = list_->current();
    view->setFocus();
    Qt::KeyboardModifiers keys{};
    for (const char* n : names) {
      const QModelIndex i = rowNamed(view->model(), n);
      ASSERT_TRUE(i.isValid()) << n;
      view->scrollTo(i);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, view->visualRect(i).topLeft() + QPoint(4, 4));
      keys = Qt::ControlModifier;
    }
    testui::pumpUntil([] { return false; }, 50);
  }
  // The command's entry of the Debug menu triggered; the tool awaited.
  void run(uint32_t command) {
    auto* menu = w_->findChild<QMenu*>("menuDebug");
    ASSERT_NE(menu, nullptr);
    QAction* a = uiMenuFind(menu, command);
    ASSERT_NE(a, nullptr) << command;
    ASSERT_TRUE(a->isEnabled()) << command;
    a->trigger();
    testui::pumpUntil([] { return false; }, 30);
    ASSERT_TRUE(until([] { return !dbgFileToolRunning(); })) << command;
    testui::pumpUntil([] { return false; }, 30);
  }
  // The text of the one box the command showed, "" for none.
  std::string shownBy(uint32_t command) {
    boxes_.clear();
    run(command);
    testui::pumpUntil([this] { return !boxes_.empty(); }, 300);
    return boxes_.size() == 1 ? boxes_[0] : std::string(boxes_.empty() ? "" : "several boxes");
  }
  std::vector<std::string> openedFiles() { return opener_->targets(); }

  std::unique_ptr<mainWindow> w_;
  tokenListWidget* list_ = nullptr;
  std::unique_ptr<QTimer> catcher_;
  std::vector<std::string> boxes_;
  std::string screenshot_;  // the next box saved under this name
  bool onScreen_ = false;   // the photographed box fitted the screen
  bool answerNo_ = false;   // a question is answered No (else its escape button)
  std::function<void()> beforeScan_;  // run once the window started, before the catalog is made
  std::unique_ptr<recordingOpener> opener_;
};

std::string sevenZip() { return testenv::haveTool("7zz") ? "7zz" : "7z"; }

// An EPUB of the package file and a comic archive with its metadata file.
void writeBooks(const std::string& folder, const std::string& opf) {
  const std::string book = testenv::freshDir("book");
  testenv::writeFile(book + "/mimetype", "application/epub+zip");
  testenv::writeFile(book + "/META-INF/container.xml",
                     "<?xml version=\"1.0\"?><container version=\"1.0\" "
                     "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                     "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
                     "</container>");
  testenv::writeFile(book + "/OEBPS/content.opf", opf);
  ASSERT_EQ(testenv::run({sevenZip(), "a", "-tzip", "-bso0", folder + "/book.epub", book + "/mimetype",
                          book + "/META-INF", book + "/OEBPS"}),
            0);
  const std::string comic = testenv::freshDir("comic");
  testenv::writeFile(comic + "/ComicInfo.xml", "<ComicInfo><Series>Harbour Lights</Series></ComicInfo>");
  ASSERT_EQ(testenv::run({sevenZip(), "a", "-tzip", "-bso0", folder + "/issue.cbz", comic + "/ComicInfo.xml"}), 0);
}

// "Test File" picks exiftool, ffprobe, the PDF tools or 7-Zip by the type
// and shows what that tool gives for the file; Shift makes it exiftool, but
// not for "Test File with ffmpeg". A long text's tail is logged once more.
TEST_F(debugFiles, TestFileChoosesTheToolByTypeAndShowsItsText) {
  for (const char* tool : {"ffmpeg", "ffprobe", "exiftool", "pdfinfo"})
    if (!testenv::haveTool(tool)) GTEST_SKIP() << tool << " missing";
  if (!testenv::haveTool("7z") && !testenv::haveTool("7zz")) GTEST_SKIP() << "7-Zip missing";
  const std::string folder = testenv::freshDir("Media");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=5",
                          "-f", "lavfi", "-i", "sine=duration=1", "-shortest", folder + "/clip.mov"}),
            0);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5", folder + "/tone.wav"}),
            0);
  pdftest::pdfSpec pdf;
  pdf.text = "Tidewater ledger";
  testenv::writeFile(folder + "/page.pdf", pdftest::build(pdf));
  writeBooks(folder, "<?xml version=\"1.0\"?><package version=\"2.0\"><metadata>Fjord</metadata></package>");
  testenv::writeFile(folder + "/notes.txt", "a note");
  ASSERT_NE(shown(folder, 6), nullptr);
  // The PDF tools of the system's folder, as the Helpers page sets them.
  optionsRecord* options = optRecord();
  options->xpdfFound = 1;
  memFreeDA(&options->prfScnXpdfPath);
  options->prfScnXpdfPath = strFromFileName(std::filesystem::path(pf::findProgram("pdfinfo")).parent_path().string());
  xpdfFindTools(options->prfScnXpdfPath, true, true);

  // The tool's own text of the file, as the engines give it.
  const auto of = [&](const char* name, strBlock (*tool)(const strBlock&)) {
    strBlock path = strFromFileName(folder + "/" + name);
    std::string text = toolText(tool(path));
    memFreeDA(&path);
    return text;
  };
  const auto exiftool = [](const strBlock& p) { return xftReadXml(p, false); };
  const auto ffprobe = [](const strBlock& p) { return ffeProbe(p, true, false, true); };
  const auto sevenZipList = [](const strBlock& p) { return szeList(p, 0, nullptr); };
  struct testCase {
    const char* name;
    uint32_t command, modifiers;
    std::string expected;
  } cases[] = {
      {"tone.wav", 47430, 0, of("tone.wav", exiftool)},
      {"clip.mov", 47430, 0, of("clip.mov", ffprobe)},
      {"clip.mov", 47430, uiKeyShift, of("clip.mov", exiftool)},
      {"clip.mov", 47431, uiKeyShift, of("clip.mov", ffprobe)},
      {"book.epub", 47430, 0, of("book.epub", sevenZipList)},
      {"page.pdf", 47430, 0, of("page.pdf", miPdfInfoText)},
      {"notes.txt", 47430, 0, ""},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.command));
    select({c.name});
    g_modifiers = c.modifiers;
    EXPECT_EQ(shownBy(c.command), c.expected);
  }
  g_modifiers = 0;
  EXPECT_NE(cases[1].expected, cases[2].expected) << "ffprobe's and exiftool's texts differ";
  // What the box showed is exiftool's own grouped listing of the file.
  std::string direct;
  ASSERT_EQ(testenv::run({"exiftool", "-a", "-u", "-g", "-xmlFormat", folder + "/tone.wav"}, &direct), 0);
  EXPECT_EQ(cases[0].expected, direct);
  EXPECT_NE(cases[5].expected.find("Pages:"), std::string::npos) << cases[5].expected;

  // Alt+T from the list is the same command.
  select({"clip.mov"});
  boxes_.clear();
  QTest::keyClick(list_->current(), Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(dbgFileToolRunning() || !boxes_.empty()) << "Alt+T ran the command";
  ASSERT_TRUE(until([this] { return !dbgFileToolRunning() && !boxes_.empty(); }));
  EXPECT_EQ(boxes_[0], cases[1].expected);

  // The shown text logged under its line, a text over 2,048 characters with
  // its last 1,024 once more.
  {
    std::lock_guard l(g_logLock);
    g_log.clear();
  }
  dbgShowText(strFromUtf8(std::string(2976, 'x') + std::string(24, 'z')), 1157);
  dbgShowText(strFromUtf8(std::string(2048, 'y')), 1157);
  const auto long1 = logged("xxxx"), tail = logged("zzzz"), short1 = logged("yyyy");
  EXPECT_EQ(long1.size(), 2u);
  EXPECT_EQ(tail.size(), 2u) << "the whole text and its tail";
  EXPECT_EQ(short1.size(), 1u);
  if (tail.size() == 2) {
    EXPECT_LT(tail[1].size(), 1024u + 200u);
  }
}

// The packages, the comic metadata, the RAR format and the thumbnails: the
// thumbnails land in the private temp folder under names of their own and a
// "preview.jpg" of the user's desktop stays as it was.
TEST_F(debugFiles, PackagesArchivesAndThumbnails) {
  if (!testenv::haveTool("7z") && !testenv::haveTool("7zz")) GTEST_SKIP() << "7-Zip missing";
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::string folder = testenv::freshDir("Files");
  const std::string opf =
      "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\"><metadata>"
      "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Fjord</dc:title></metadata></package>";
  writeBooks(folder, opf);
  testenv::writeFile(folder + "/notes.txt", "a note");
  const std::string corpus = testenv::corpusDir();
  const bool haveCorpus = !corpus.empty() && std::filesystem::exists(corpus + "/exiftool-images/ZIP.rar");
  if (haveCorpus) {
    std::filesystem::copy_file(corpus + "/exiftool-images/ZIP.rar", folder + "/ZIP.rar");
    std::filesystem::copy_file(corpus + "/exif-samples/jpg/Canon_40D.jpg", folder + "/photo.jpg");
    std::filesystem::permissions(folder + "/photo.jpg", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  ASSERT_NE(shown(folder, haveCorpus ? 5 : 3), nullptr);

  // "Get Comic Meta (7-Zip)" on the EPUB shows its package file; "Get EPUB
  // OPF" on the comic its metadata file.
  select({"book.epub"});
  EXPECT_EQ(shownBy(47435), opf);
  select({"issue.cbz"});
  EXPECT_EQ(shownBy(47434), "<ComicInfo><Series>Harbour Lights</Series></ComicInfo>");
  // Neither: the failure beep, no box.
  select({"notes.txt"});
  dspClearBeeps();
  EXPECT_EQ(shownBy(47434), "");
  EXPECT_EQ(dspBeepsRequested().size(), 1u);
  if (!haveCorpus) GTEST_SKIP() << "the corpus's RAR and JPEG missing";

  select({"ZIP.rar"});
  const std::string rar = shownBy(47436);
  EXPECT_EQ(rar.rfind(folder + "/ZIP.rar is in RAR", 0), 0u) << rar;

  const std::string desktop = testenv::writeFile(home_ + "/Desktop/preview.jpg", "the user's picture");
  select({"photo.jpg"});
  run(47438);
  run(47438);
  ASSERT_TRUE(until([&] { return openedFiles().size() == 2; }));
  const std::vector<std::string> files = openedFiles();
  EXPECT_NE(files[0], files[1]);
  strBlock temp = feThreadTempFolder();
  const std::string tempFolder = strToFileName(temp);
  memFreeDA(&temp);
  for (const std::string& f : files) {
    EXPECT_EQ(std::filesystem::path(f).parent_path(), std::filesystem::path(tempFolder)) << f;
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_EQ(testenv::readFile(f).substr(0, 2), "\xff\xd8") << f;
  }
  EXPECT_EQ(testenv::readFile(desktop), "the user's picture");
}

// While exiftool reads a camera RAW, the window goes on with its events; a
// second tool while one runs only beeps.
TEST_F(debugFiles, TheToolsRunBesideTheWindow) {
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !std::filesystem::exists(corpus + "/exiftool-images/CanonRaw.cr3"))
    GTEST_SKIP() << "the corpus's RAW missing";
  const std::string folder = testenv::freshDir("Raw");
  std::filesystem::copy_file(corpus + "/exiftool-images/CanonRaw.cr3", folder + "/raw.cr3");
  ASSERT_NE(shown(folder, 1), nullptr);
  select({"raw.cr3"});
  QElapsedTimer clock;
  qint64 last = 0, gap = 0;
  QTimer ticks;
  // The gaps between the ticks while the tool runs (the box it shows at
  // the end is the window's own work).
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    if (!dbgFileToolRunning()) return;
    if (last) gap = std::max(gap, clock.elapsed() - last);
    last = clock.elapsed();
  });
  boxes_.clear();
  dspClearBeeps();
  auto* menu = w_->findChild<QMenu*>("menuDebug");
  ASSERT_NE(menu, nullptr);
  clock.start();
  ticks.start(10);
  uiMenuFind(menu, 47420)->trigger();
  uiMenuFind(menu, 47430)->trigger();
  EXPECT_EQ(dspBeepsRequested().size(), 1u) << "the second command beeps";
  ASSERT_TRUE(until([] { return !dbgFileToolRunning(); }));
  const qint64 took = clock.elapsed();
  ticks.stop();
  // Its listing, or on a machine so busy that exiftool outlived its time
  // limit, the failure beep after the second command's.
  ASSERT_TRUE(until([this] { return !boxes_.empty() || dspBeepsRequested().size() > 1; }));
  if (!boxes_.empty()) {
    EXPECT_NE(boxes_[0].find("CR3"), std::string::npos);
  }
  // The shared machine stretches a tick now and then; a run on the window's
  // thread would stop them for all of its time.
  EXPECT_LT(gap, std::max<qint64>(50, took / 3)) << "the run took " << took << " ms";
}

// The dates: from the catalog (a cancelled folder choice changes nothing),
// from a chosen file and from the file of the same name with the chosen
// file's extension (an item without one is skipped).
TEST_F(debugFiles, DatesFromTheCatalogAndFromOtherFiles) {
  const std::string folder = testenv::freshDir("Dates");
  for (const char* f : {"a.jpg", "b.jpg", "notes.txt"}) testenv::writeFile(folder + "/" + f, f);
  const time_t catalogued = 1577934240;  // 2020-01-02, a whole minute as the catalog keeps it
  for (const char* f : {"a.jpg", "b.jpg", "notes.txt"}) setModified(folder + "/" + f, catalogued);
  ASSERT_NE(shown(folder, 3), nullptr);

  select({"notes.txt"});
  setModified(folder + "/notes.txt", catalogued + 86400);
  g_keys = pf::keyAlt;
  g->chosen.clear();
  dspClearBeeps();
  run(47427);
  EXPECT_EQ(modifiedOf(folder + "/notes.txt"), catalogued + 86400) << "the cancelled chooser changes nothing";
  EXPECT_EQ(dspBeepsRequested().size(), 1u);
  g_keys = 0;
  run(47427);
  EXPECT_EQ(modifiedOf(folder + "/notes.txt"), catalogued);

  // Nothing chosen: nothing changes; the chosen file's date.
  const std::string raws = testenv::freshDir("raws");
  const std::string source = testenv::writeFile(raws + "/source.cr3", "raw");
  setModified(source, catalogued - 86400);
  run(47428);
  EXPECT_EQ(modifiedOf(folder + "/notes.txt"), catalogued);
  g_chosenFile = source;
  run(47428);
  EXPECT_EQ(modifiedOf(folder + "/notes.txt"), catalogued - 86400);

  // Each JPEG from the ".cr3" of its name beside the chosen one.
  setModified(testenv::writeFile(raws + "/a.cr3", "raw"), catalogued - 2 * 86400);
  select({"a.jpg", "b.jpg"});
  dspClearBeeps();
  run(47429);
  EXPECT_EQ(modifiedOf(folder + "/a.jpg"), catalogued - 2 * 86400);
  EXPECT_EQ(modifiedOf(folder + "/b.jpg"), catalogued) << "no b.cr3 beside the source";
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk}) << "not every item counted";

  // Nothing selected: the information beep.
  list_->current()->clearSelection();
  list_->current()->selectionModel()->clearCurrentIndex();
  testui::pumpUntil([] { return false; }, 50);
  dspClearBeeps();
  run(47428);
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundDefault});
}

// The audio of each selected video is extracted on the worker and counted;
// the photo counts as failed.
TEST_F(debugFiles, ExtractAudioCountsTheVideos) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  const std::string folder = testenv::freshDir("Films");
  for (const char* f : {"one.mov", "two.mov"})
    ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=5",
                            "-f", "lavfi", "-i", "sine=duration=1", "-shortest", folder + "/" + f}),
              0);
  testenv::writeFile(folder + "/photo.jpg", "not a video");
  ASSERT_NE(shown(folder, 3), nullptr);
  select({"one.mov", "two.mov", "photo.jpg"});
  run(47425);
  EXPECT_EQ(logged("extracted audio from 2 video files, while 1 failed.").size(), 1u);
}

// The Fennick test of an item whose file is gone tells so and starts no
// generator; "Find similar photo" without a stored preview still runs.
TEST_F(debugFiles, GeneratorTestOfAMissingFileAndTheSimilarPhotoFind) {
  const std::string folder = testenv::freshDir("Gone");
  testenv::writeFile(folder + "/gone.txt", "soon gone");
  testenv::writeFile(folder + "/photo.jpg", "no picture");
  mainRegisterFind();
  fndeRegisterHooks();
  ASSERT_NE(shown(folder, 2), nullptr);
  std::filesystem::remove(folder + "/gone.txt");
  select({"gone.txt"});
  {
    std::lock_guard l(g_logLock);
    g_log.clear();
  }
  const std::string told = shownBy(47437);
  EXPECT_FALSE(told.empty());
  EXPECT_TRUE(logged("testSingleFileFennick").empty()) << "no generator asked";

  select({"photo.jpg"});
  EXPECT_EQ(wmPaneShown(nullptr, paneFind), 0);
  run(47445);
  EXPECT_TRUE(until([] { return wmPaneShown(nullptr, paneFind) != 0; })) << "the find pane opened";
  endFinds(w_);
}

// "Find similar photo" over pictures that ImageMagick makes: a copy resized
// and a brightened one are similar to their base, a plasma fractal is not;
// the image engine compares their stored previews.
TEST_F(debugFiles, TheSimilarPhotoFindKeepsTheResizedAndBrightenedCopies) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert)) GTEST_SKIP() << "ImageMagick missing";
  const std::string folder = testenv::freshDir("Similar");
  const std::string base = folder + "/base.jpg";
  ASSERT_EQ(testenv::run({convert, "-size", "400x300", "gradient:navy-gold", "-fill", "white", "-draw",
                          "circle 200 150 200 60", base}),
            0);
  ASSERT_EQ(testenv::run({convert, base, "-resize", "50%", folder + "/smaller.jpg"}), 0);
  ASSERT_EQ(testenv::run({convert, base, "-modulate", "112", folder + "/brighter.jpg"}), 0);
  ASSERT_EQ(testenv::run({convert, "-size", "400x300", "plasma:fractal", folder + "/plasma.jpg"}), 0);
  mainRegisterFind();
  fndeRegisterHooks();
  ASSERT_NE(shown(folder, 4), nullptr);
  select({"base.jpg"});
  run(47445);
  ASSERT_TRUE(until([] { return wmPaneShown(nullptr, paneFind) != 0; })) << "the find pane opened";
  const auto window = uint32_t(wmPaneViewId(paneFind));
  ASSERT_TRUE(until([&] { return fndeRunningFinds() == 0; }, 120000));
  testui::pumpUntil([] { return false; }, 200);
  const int64_t listId = findWndListViewId(window);
  ASSERT_GT(listId, 0);
  DA rows = tlvCopyTokens(uint32_t(listId));
  std::set<std::string> found;
  for (uint64_t i = 0; i < memCountDA(&rows); ++i) {
    strBlock name = tokenGetText(*static_cast<const Token*>(memAtDA(&rows, i)), fieldName);
    found.insert(strViewToUtf8(strView(name)));
    memFreeDA(&name);
  }
  memFreeDA(&rows);
  EXPECT_EQ(found, (std::set<std::string>{"base.jpg", "brighter.jpg", "smaller.jpg"}));
  testui::saveScreenshot(w_.get(), "findSimilarPhotoResults");
  endFinds(w_);
}

// The "Test File" box of a camera JPEG with exiftool's grouped listing, as
// the user sees it.
TEST_F(debugFiles, TheTestFileBoxOfACameraJpegScreenshot) {
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !std::filesystem::exists(corpus + "/exif-samples/jpg/Canon_40D.jpg"))
    GTEST_SKIP() << "the corpus's JPEG missing";
  const std::string folder = testenv::freshDir("Camera");
  std::filesystem::copy_file(corpus + "/exif-samples/jpg/Canon_40D.jpg", folder + "/Canon_40D.jpg");
  ASSERT_NE(shown(folder, 1), nullptr);
  select({"Canon_40D.jpg"});
  screenshot_ = "debugTestFileJpeg";
  const std::string shownText = shownBy(47430);
  EXPECT_NE(shownText.find("Canon EOS 40D"), std::string::npos) << shownText.substr(0, 400);
  EXPECT_TRUE(screenshot_.empty()) << "the box was seen";
  EXPECT_TRUE(onScreen_) << "the long listing scrolls inside a box that fits the screen";
}

// The display picture in the quick preview, the viewer's thumbnail, the
// generator's text preview, and an item pointed at another's preview.
TEST_F(debugFiles, PicturesTheTextPreviewAndAPreviewReference) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert)) GTEST_SKIP() << "ImageMagick missing";
  const std::string folder = testenv::freshDir("Pictures");
  for (const char* f : {"red.jpg", "blue.jpg"})
    ASSERT_EQ(testenv::run({convert, "-size", "320x240", std::string("xc:") + (f[0] == 'r' ? "red" : "blue"),
                            folder + "/" + f}),
              0);
  testenv::writeFile(folder + "/notes.txt", "Harbour ledger, second page");
  ASSERT_NE(shown(folder, 3), nullptr);

  select({"red.jpg"});
  run(47441);
  auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->objectName(), "dialog137");
  preview->close();
  testui::pumpUntil([] { return false; }, 50);

  run(47440);
  ASSERT_TRUE(until([&] { return openedFiles().size() == 1; }));
  EXPECT_EQ(testenv::readFile(openedFiles()[0]).substr(0, 2), "\xff\xd8");

  // The generator is asked for the text; what it answers without one is
  // logged under the command's line, and no box comes.
  select({"notes.txt"});
  {
    std::lock_guard l(g_logLock);
    g_log.clear();
  }
  const std::string text = shownBy(47442);
  if (text.empty()) EXPECT_FALSE(logged("Holmvane ; 1342").empty());
  else EXPECT_EQ(text.find("Harbour ledger, second page"), 0u) << text;
  select({"red.jpg"});
  dspClearBeeps();
  EXPECT_EQ(shownBy(47442), "") << "no text kind";
  EXPECT_EQ(dspBeepsRequested().size(), 1u);

  // Each picture with its own preview refers to the other's.
  select({"red.jpg", "blue.jpg"});
  std::vector<Token> picked;
  Token current{};
  wmCurrentToken(&picked, &current, true, nullptr, nullptr);
  ASSERT_EQ(picked.size(), 2u);
  for (const Token& t : picked) ASSERT_EQ(dbTokenSubInt20(&t), t.id3);
  // The other item is picked from a random place onwards, and none may come
  // up; an item that refers to another is not changed again.
  std::vector<uint32_t> refs;
  for (int i = 0; i < 30; ++i) {
    run(47446);
    refs.clear();
    for (const Token& t : picked) refs.push_back(dbTokenSubInt20(&t));
    if (refs[0] != picked[0].id3 && refs[1] != picked[1].id3) break;
  }
  EXPECT_NE(refs[0], picked[0].id3);
  EXPECT_NE(refs[1], picked[1].id3);
  EXPECT_NE(dbCatChangedFlags(picked[0].id2) & catChangedItemData, 0);
}

// "Repair File with exiftool" rewrites a ".JPG" as it does a ".jpg" (exiftool
// writes the file anew) and leaves a TIFF as it was.
TEST_F(debugFiles, TheRepairTakesJpegsWhateverTheCaseOfTheirExtension) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert)) GTEST_SKIP() << "ImageMagick missing";
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::string folder = testenv::freshDir("Repair");
  for (const char* f : {"upper.JPG", "lower.jpg", "scan.tif"})
    ASSERT_EQ(testenv::run({convert, "-size", "64x48", "xc:teal", folder + "/" + f}), 0);
  const auto inode = [&](const char* f) {
    struct stat st {};
    ::stat((folder + "/" + f).c_str(), &st);
    return st.st_ino;
  };
  ASSERT_NE(shown(folder, 3), nullptr);
  for (const char* f : {"upper.JPG", "lower.jpg"}) {
    SCOPED_TRACE(f);
    const ino_t before = inode(f);
    select({f});
    run(47421);
    EXPECT_TRUE(until([&] { return inode(f) != before; })) << "exiftool wrote the file anew";
  }
  // The program's boxes of the write-back's reports.
  uiRegisterQtMessages();
  const ino_t tif = inode("scan.tif");
  const std::string bytes = testenv::readFile(folder + "/scan.tif");
  select({"scan.tif"});
  boxes_.clear();
  dspClearBeeps();
  run(47421);
  EXPECT_TRUE(until([this] { return !boxes_.empty() || !g->boxes.empty() || !dspBeepsRequested().empty(); }))
      << "the refusal is told";
  EXPECT_EQ(inode("scan.tif"), tif);
  EXPECT_EQ(testenv::readFile(folder + "/scan.tif"), bytes);
  setUiMessages(nullptr);
}

// "Test File with Fennick": an archive shown as a folder is listed by 7-Zip
// first, then the generator reads the file on the worker (the window's
// thread goes on), its report is shown and its log opened; a plain file
// goes to the generator alone.
TEST_F(debugFiles, TheGeneratorTestListsAnArchiveFirstAndRunsOnTheWorker) {
  if (!testenv::haveTool("7z") && !testenv::haveTool("7zz")) GTEST_SKIP() << "7-Zip missing";
  const std::string folder = testenv::freshDir("Packed");
  const std::string inside = testenv::writeFile(testenv::freshDir("inside") + "/inside.txt", "packed away");
  ASSERT_EQ(testenv::run({sevenZip(), "a", "-tzip", "-bso0", folder + "/pack.zip", inside}), 0);
  testenv::writeFile(folder + "/notes.txt", "a note");
  beforeScan_ = [] { optRecord()->scan.prfScanArcZip = 1; };
  ASSERT_NE(shown(folder, 2), nullptr);
  // The generator scripted: its report names the file after a while.
  const scnGeneratorHooks saved = scnGeneratorUp();
  scnGeneratorHooks hooks = saved;
  hooks.testFile = [](const strBlock& path, const scanForm&, strBlock* report) -> statusCode {
    g_generatorOnUiThread = std::this_thread::get_id() == g_uiThread;
    g_boxBeforeGenerator = g_boxesRead > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    *report = strFromUtf8("generator report of " + strToFileName(path));
    ++g_generatorRuns;
    return stOk;
  };
  scnSetGeneratorHooks(&hooks);
  struct restore {
    const scnGeneratorHooks& h;
    ~restore() { scnSetGeneratorHooks(&h); }
  } restoreHooks{saved};
  strBlock archive = strFromFileName(folder + "/pack.zip");
  const std::string listing = toolText(szeList(archive, 0, nullptr));
  memFreeDA(&archive);
  ASSERT_NE(listing.find("inside.txt"), std::string::npos) << listing;

  const auto reportShown = [this](const std::string& file) {
    const std::string report = "generator report of " + file;
    for (const std::vector<std::string>* shownBoxes : {&boxes_, &g->boxes})
      for (const std::string& b : *shownBoxes)
        if (b.find(report) != std::string::npos) return true;
    return false;
  };
  // The generator's log as a run of it leaves it.
  const std::string generatorLog = testenv::writeFile(logFolder() + "/FennickEvents.log", "a generator's lines\n");
  const auto logOpened = [&] {
    for (const std::string& f : openedFiles())
      if (f == generatorLog) return true;
    return false;
  };
  select({"pack.zip"});
  boxes_.clear();
  run(47437);
  ASSERT_TRUE(until([&] { return g_generatorRuns == 1 && reportShown(folder + "/pack.zip") && logOpened(); }))
      << g_generatorRuns << " runs, " << boxes_.size() << " boxes, " << g->boxes.size() << " scripted boxes, "
      << openedFiles().size() << " opened";
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0], listing) << "7-Zip's listing first";
  EXPECT_TRUE(g_boxBeforeGenerator) << "the listing was shown before the generator ran";
  EXPECT_FALSE(g_generatorOnUiThread) << "the generator ran on the worker";

  select({"notes.txt"});
  boxes_.clear();
  g_boxesRead = 0;
  run(47437);
  ASSERT_TRUE(until([&] { return g_generatorRuns == 2 && reportShown(folder + "/notes.txt"); }));
  EXPECT_FALSE(g_boxBeforeGenerator) << "no listing of a plain file";
  for (const std::string& b : boxes_) EXPECT_EQ(b.find("inside.txt"), std::string::npos) << b;
}

// "Check for trailing NULs" (Alt+Shift+N) over three pictures of which one
// is padded: one question names 1 of the 3 files, that file and its padding;
// No cuts nothing.
TEST_F(debugFiles, TrailingNulsOfASelectionAreAskedAboutOnce) {
  const std::string folder = testenv::freshDir("Padded");
  const std::string picture("\xff\xd8\xff\xe0 picture \xff\xd9", 14);
  for (const char* f : {"a.jpg", "c.jpg"}) testenv::writeFile(folder + "/" + f, picture);
  const std::string padded = testenv::writeFile(folder + "/b.jpg", picture + std::string(3000, '\0'));
  ASSERT_NE(shown(folder, 3), nullptr);
  select({"a.jpg", "b.jpg", "c.jpg"});
  answerNo_ = true;
  boxes_.clear();
  QTest::keyClick(list_->current(), Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_TRUE(until([this] { return !boxes_.empty(); }));
  strBlock size = strFromSize(3000, 3);
  const std::string sizeText = strToFileName(size);
  memFreeDA(&size);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("1 of the 3 selected files contain a total of " + sizeText, 0), 0u) << boxes_[0];
  EXPECT_NE(boxes_[0].find(padded + ": " + sizeText), std::string::npos) << boxes_[0];
  EXPECT_EQ(std::filesystem::file_size(padded), 3014u) << "No cuts nothing";
  EXPECT_EQ(std::filesystem::file_size(folder + "/a.jpg"), 14u);
}

}  // namespace
