// The first contact over a fresh home and a settings store the test sets
// (the first start's time and the version that wrote the settings), with a
// set clock: the very first start, a later one with several catalogs, one
// two days on with the sample alone, and a new version after four days.
// Also the sample catalog that ships with the program made again
// (scripts/makeDemoCatalog writes it).
#include "app/firstContact.h"

#include <QImage>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <fstream>

#include "shell_test.h"
#include "core/itemEntries.h"
#include "database/dbCatFile.h"
#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "prefs/optionsRegistry.h"
#include "system/systemInfo.h"
#include "system/utilityRegistry.h"
#include "uiservices/menus.h"

namespace {

const std::string kSample = "Orvisto Demo Catalog.hlv";

rwTime g_now = 0;
rwTime setClock() { return g_now; }

std::string programFolder() {
  strBlock p{};
  uProgramPathW(&p);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

// What the settings of an earlier run hold: its first start and the version
// that wrote them (0: none).
void storeEarlierRun(rwTime firstStart, uint32_t version) {
  ASSERT_EQ(uRegWrite(0, strFromView(optFirstStartName, true), optKindDword, &firstStart, 4), stOk);
  if (version) {
    ASSERT_EQ(optRegWrite(spPrfVersion, &version, 4), stOk);
  }
}

struct greeting {
  int status = -99;
  std::vector<std::string> questions;  // the texts of the boxes answered
  bool lightTable = false;
  Token selected{};  // the item list's first selected token
};

class firstContact : public shell {
 protected:
  static void watchDefaults() {
    sfSetDefaultSmartFoldersEntry([]() -> uint32_t {
      step("defaultSmartFolders");
      return 0;
    });
  }
  void SetUp() override {
    shell::SetUp();
    amRegisterFirstContact();
    amSetFirstContactClock(setClock);
    watchDefaults();
    mainHooks h{};
    h.historyReset = [] { step("historyReset"); };
    mergeMainHooks(h);
    sample_ = programFolder() + kSample;
    library_ = home_ + "/Documents/Orvisto Catalog Library/";
  }
  void TearDown() override {
    amSetFirstContactClock(nullptr);
    sfSetDefaultSmartFoldersEntry(nullptr);
    shell::TearDown();
  }
  // The greeting of the started window, the helper question (when asks, it
  // is awaited) answered No.
  greeting greet(mainWindow* w, bool asks, const std::string& screenshot = {}) {
    greeting r;
    g->steps.clear();  // the start's own provision of the smart folders aside
    // The program's registrations made the real maker the entry: watch it again.
    watchDefaults();
    // The question answered No; the watch ends with this greeting.
    auto asked = std::make_shared<std::vector<std::string>>();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [asked, w, screenshot] {
      auto* box = qobject_cast<QMessageBox*>(testui::shownWindow("messageBox"));
      if (!box) return;
      asked->push_back(box->text().toStdString());
      if (!screenshot.empty()) {
        // The question over the main window, as the user sees them.
        QPixmap shot = w->grab();
        QPainter p(&shot);
        const QPixmap question = box->grab();
        p.drawPixmap((shot.width() - question.width()) / 2, (shot.height() - question.height()) / 2, question);
        p.end();
        QLabel board;
        board.setPixmap(shot);
        board.resize(shot.size());
        testui::saveScreenshot(&board, screenshot);
      }
      if (auto* no = box->findChild<QAbstractButton*>("no")) no->click();
    });
    watch.start(10);
    r.status = amFirstContact();
    // The question comes through the posted event: delivered here, it is
    // asked (and answered by the watch) before this returns.
    QCoreApplication::sendPostedEvents();
    testui::pumpUntil([asked] { return !asked->empty(); }, asks ? 60000 : 200);
    r.questions = *asked;
    const uint32_t listId = mainOrderByList();
    r.lightTable = tlvRecordOf(listId) && tlvRecordOf(listId)->viewMode == 4 && tlvGetDisplayMode(listId) == 6548 &&
                   uiCommandAction(40044)->isChecked();
    auto* list = w->findChild<tokenListWidget*>("itemList");
    tlvSelection s{};
    if (list && tlvGetSelection(list->property(tokenListWidget::listIdProperty).toUInt(), &s) == stOk) r.selected = s.first;
    return r;
  }
  // The first item of the sample's item table.
  static Token firstItemOfSample() {
    for (const CatHeader* h : dbCatSnapshot()) {
      uint32_t first = 0;
      if (dbItemIdAt(h->catalogId, 0, &first) == stOk) return tokenItem(h->catalogId, first);
    }
    return Token{};
  }
  bool sampleShips() const { return std::filesystem::exists(sample_); }
  bool smartFoldersProvided() const {
    return std::find(g->steps.begin(), g->steps.end(), "defaultSmartFolders") != g->steps.end();
  }
  std::string sample_, library_;
};

TEST_F(firstContact, AVeryFirstStartShowsTheSampleInTheLightTableAndAsks) {
  if (!sampleShips()) GTEST_SKIP() << "no sample catalog beside the program";
  // The inspector docked beside the list and the collections named, as the program has them.
  ispInstall();
  ispRegisterPane();
  mainRegisterCollections();
  optSetBool(prfInspectorIsDocked, 1);
  g_now = cnvNowRwTime(true);
  auto w = started();
  w->resize(1100, 700);
  const greeting r = greet(w.get(), true, "firstContactSampleAndQuestion");
  EXPECT_EQ(r.status, stOk);
  EXPECT_TRUE(std::filesystem::exists(library_ + kSample)) << "the sample provided";
  ASSERT_EQ(dbCatCount(), 1u);
  EXPECT_TRUE(smartFoldersProvided());
  EXPECT_TRUE(r.lightTable);
  EXPECT_EQ(optGetBool(prfInspectorIsOpen), 1);
  ASSERT_NE(ispWindowObject(), nullptr);
  EXPECT_TRUE(ispWindowObject()->isVisible());
  const Token first = firstItemOfSample();
  ASSERT_EQ(first.kind, tokenKindItem);
  // The sample's first item in its folder, not what the collections tree
  // showed before (the sample came into the catalog tree selected).
  EXPECT_EQ(tokenCompare(r.selected, first), 0);
  EXPECT_EQ(namesIn(listOf(w.get())), (QStringList{"Landscapes", "Shapes"}));
  ASSERT_EQ(r.questions.size(), 1u);
  EXPECT_NE(r.questions[0].find("fleet of helpers"), std::string::npos) << r.questions[0];
  EXPECT_EQ(g->steps.front(), "historyReset");
  testui::saveScreenshot(w.get(), "firstContactSample");
}

// The later starts of the Part's cases: the settings of the first run, the
// catalogs already in the library.
struct laterStart {
  const char* what;
  uint32_t minutesLater;
  bool sameVersion;
  std::vector<std::string> catalogs;  // copies of the sample in the library
  bool lightTable, asked, provided;
};

class laterStarts : public firstContact, public ::testing::WithParamInterface<laterStart> {};

TEST_P(laterStarts, GreetOnlyAsTheirTimeAndVersionSay) {
  const laterStart& c = GetParam();
  if (!sampleShips()) GTEST_SKIP() << "no sample catalog beside the program";
  const rwTime first = cnvNowRwTime(true) - 10 * 1440;
  g_now = first + c.minutesLater;
  storeEarlierRun(first, c.sameVersion ? cnvOwnVersionStamp : cnvOwnVersionStamp - 1);
  std::filesystem::create_directories(library_);
  for (const std::string& name : c.catalogs) std::filesystem::copy_file(sample_, library_ + name);
  auto w = started();
  ASSERT_EQ(dbCatCount(), c.catalogs.size());
  const greeting r = greet(w.get(), c.asked);
  EXPECT_EQ(r.status, stOk);
  EXPECT_EQ(r.lightTable, c.lightTable);
  EXPECT_EQ(r.questions.size(), c.asked ? 1u : 0u);
  EXPECT_EQ(smartFoldersProvided(), c.asked);
  EXPECT_EQ(dbCatCount(), c.catalogs.size() + (c.provided ? 1 : 0));
  if (c.lightTable) {
    if (!c.provided) {
      EXPECT_EQ(tokenCompare(r.selected, firstItemOfSample()), 0) << "the first item of its item table";
    }
  } else {
    QTreeView* tree = treeOf(w.get());
    EXPECT_EQ(tree->currentIndex(), tree->model()->index(0, 0)) << "the root catalog folder selected";
  }
}

INSTANTIATE_TEST_SUITE_P(
    firstContact, laterStarts,
    ::testing::Values(
        laterStart{"20 minutes on, several catalogs", 20, true, {kSample, "Other.hlv"}, false, false, false},
        laterStart{"two days on, the sample alone", 2 * 1440, true, {kSample}, true, false, false},
        laterStart{"four days on, a new version", 4 * 1440, false, {}, false, false, false},
        laterStart{"a first start of a new version, minutes on", 5, false, {}, true, true, true},
        laterStart{"a clock before the first start", uint32_t(-60), false, {}, false, false, false}),
    [](const auto& info) {
      std::string n;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
      return n;
    });

// The names of a catalog's items, folders among them, in order.
std::vector<std::string> itemNames(uint32_t catalog) {
  std::vector<std::string> names;
  uint32_t item = 0;
  for (uint64_t i = 0; dbItemIdAt(catalog, i, &item) == stOk; ++i)
    names.push_back(dbTestUtf8(dbItemText(catalog, item, ieName)));
  std::sort(names.begin(), names.end());
  return names;
}

// The sample catalog made again: pictures drawn here, catalogued by the
// program's own scan. The one that ships holds the same folders and files,
// so a scan or a catalog file that the shipped one no longer matches shows
// here. With ORVISTO_DEMO_CATALOG set the made file is written there
// (scripts/makeDemoCatalog).
TEST_F(shell, TheSampleCatalogIsWhatTheScanMakesOfItsPictures) {
  const std::string root = testenv::freshDir("demo") + "/Orvisto Demo Catalog";
  struct picture {
    const char* path;
    QColor from, to;
    const char* words;
  } pictures[] = {
      {"Landscapes/Dawn over the hills.jpg", QColor(255, 170, 90), QColor(60, 40, 120), "Dawn"},
      {"Landscapes/Lake at noon.jpg", QColor(120, 200, 255), QColor(20, 90, 60), "Lake"},
      {"Landscapes/Evening field.jpg", QColor(250, 120, 60), QColor(80, 120, 30), "Field"},
      {"Shapes/Circles.jpg", QColor(240, 240, 230), QColor(200, 210, 240), "Circles"},
      {"Shapes/Squares.jpg", QColor(40, 40, 60), QColor(90, 90, 140), "Squares"},
      {"Shapes/Stripes.jpg", QColor(250, 230, 120), QColor(230, 120, 120), "Stripes"},
  };
  int n = 0;
  for (const picture& p : pictures) {
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter paint(&image);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, p.from);
    sky.setColorAt(1, p.to);
    paint.fillRect(image.rect(), sky);
    paint.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
      paint.setBrush(QColor::fromHsv((n * 60 + i * 37) % 360, 160, 230, 180));
      paint.setPen(Qt::NoPen);
      if (std::string(p.path).rfind("Shapes/", 0) == 0)
        paint.drawRect(80 + i * 120, 150 + (i % 2) * 120, 110, 110);
      else
        paint.drawEllipse(QPoint(120 + i * 140, 420 - i * 30), 160 - i * 20, 60);
    }
    paint.setPen(Qt::white);
    paint.setFont(QFont(QStringLiteral("Sans"), 48, QFont::Bold));
    paint.drawText(image.rect().adjusted(0, 40, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(p.words));
    paint.end();
    const std::string file = root + "/" + p.path;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(file), "JPEG", 85)) << file;
    ++n;
  }
  auto w = started();
  ASSERT_TRUE(catalogOf(w.get(), root).isValid());
  ASSERT_EQ(dbCatCount(), 1u);
  const uint32_t made = dbCatSnapshot().front()->catalogId;
  const std::vector<std::string> names = itemNames(made);
  EXPECT_EQ(names, (std::vector<std::string>{"Circles.jpg", "Dawn over the hills.jpg", "Evening field.jpg",
                                             "Lake at noon.jpg", "Landscapes", "Shapes", "Squares.jpg",
                                             "Stripes.jpg"}));
  // The shipped sample beside it, provided as a first start provides it.
  if (std::filesystem::exists(programFolder() + kSample)) {
    ASSERT_EQ(lsProvideSampleCatalog(), stOk);
    uint32_t shipped = 0;
    for (const CatHeader* h : dbCatSnapshot())
      if (h->catalogId != made) shipped = h->catalogId;
    ASSERT_NE(shipped, 0u);
    EXPECT_EQ(itemNames(shipped), names) << "the shipped sample is made again by scripts/makeDemoCatalog";
  }
  mainShutdown();  // the catalog saved
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(home_ + "/Documents/Orvisto Catalog Library"))
    if (e.path().stem() == "Orvisto Demo Catalog" && e.path().extension() != ".hlv") file = e.path().string();
  ASSERT_FALSE(file.empty());
  uint8_t header[catHeaderSize32]{};
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_NE(dbCatFileForm(header, sizeof header), uint32_t(catFormatNew));
  if (const char* out = std::getenv("ORVISTO_DEMO_CATALOG"))
    std::filesystem::copy_file(file, out, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
