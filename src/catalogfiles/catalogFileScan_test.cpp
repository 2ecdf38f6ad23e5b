/*
 * Exercises adding catalog headers and scanning a catalog folder against temporary directories and
 * a test database, checking records, texts, counters, posted events and log lines. The addition
 * tests install fake shell upcalls that record events and answer requests on the spot, so a
 * worker's hand-over to the user-interface thread runs without a second thread. The scan tests
 * first build a real directory tree, then open a fresh storage and load that tree into it.
 * Expected totals follow from the tree's construction, so a file added there changes several of
 * the numbers checked below it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "logCapture.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

// Takes over the block: it is freed here once its text is copied, so the argument must not be used
// or freed again by the caller.
std::string u8(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}

// The app events posted (event, catalog id), and an answer for request 22370001.
struct events {
  // Held in a function-level static because the upcalls are plain function pointers and their
  // lambdas cannot capture an object. All events objects therefore share one list and one answer.
  static std::vector<std::pair<uint32_t, uint32_t>>& posted() {
    static std::vector<std::pair<uint32_t, uint32_t>> p;
    return p;
  }
  static statusCode& answer() {
    static statusCode a = stOk;
    return a;
  }
  // Starting a second object clears what the first recorded and replaces its upcalls, so counts
  // cover just the time since the latest construction.
  explicit events(bool uiThread) {
    posted().clear();
    answer() = stOk;
    shellUpcalls s{};
    // The unary plus turns each lambda into a function pointer; two different lambda types would
    // have no common type for the conditional.
    s.onUiThread = uiThread ? +[] { return true; } : +[] { return false; };
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      if (ev == appEventUiRequest) {
        auto* r = static_cast<lsCatRequest*>(payload);
        posted().emplace_back(ev, r->code);
        // With a failing answer the request is not run; its result alone is set, as if the
        // user-interface thread had refused the work.
        if (answer() != stOk) {
          r->result = answer();
        } else {
          // Runs the request synchronously, so its result is there when postMessage returns to the
          // waiting caller.
          lsRunCatRequest(r);
        }
        return 0;
      }
      posted().emplace_back(ev, payload ? static_cast<Token*>(payload)->id2 : 0);
      return 0;
    };
    setShellUpcalls(&s);
  }
  ~events() { setShellUpcalls(nullptr); }
  size_t count(uint32_t ev) const {
    size_t n = 0;
    for (const auto& [e, c] : posted()) n += e == ev;
    return n;
  }
};

// Without a file argument no ceFileName entry is added, which lets a test tell a name already in
// the texts from one passed to lsAddCatHeader.
FDA textsOf(const std::string& name, const std::string& file = "") {
  FDA f{};
  memInitFDA(&f, 256, false);
  memAFDae(&f, 1, ceName, static_cast<uint32_t>(name.size()), name.data());
  if (!file.empty()) memAFDae(&f, 1, ceFileName, static_cast<uint32_t>(file.size()), file.data());
  return f;
}

// The first two additions differ in the ninth argument and in whether the texts bring a file name:
// the first keeps its own, the second gets the given one. The later two go through the worker
// path, once succeeding and once refused.
TEST(AddCatHeader, IdsFileNamesAndTheUserInterfaceThread) {
  dbTestStorage storage;
  cftest::useRootFolder(testenv::freshDir("root"));
  lsRegisterHooks();
  events ev(true);
  CatHeader a = dbTestHeader(), b = dbTestHeader();
  FDA ta = textsOf("A", "kept.hlv"), tb = textsOf("B");
  strBlock name = strFromView(u"given.hlv");
  uint32_t idA = 0, idB = 0;
  ASSERT_EQ(lsAddCatHeader(&a, &ta, 0, &name, false, nullptr, true, 7, false, false, &idA), stOk);
  ASSERT_EQ(lsAddCatHeader(&b, &tb, 0, &name, false, nullptr, true, 7, true, false, &idB), stOk);
  EXPECT_EQ(idB, idA + 1);
  EXPECT_EQ(dbCatSnapshot().back()->catalogId, idB);
  EXPECT_EQ(u8(dbCatText(idA, ceFileName)), "kept.hlv");  // no set-file-name flag: the entry kept
  EXPECT_EQ(u8(dbCatText(idB, ceFileName)), "given.hlv");
  EXPECT_EQ(ev.count(appEventCatalogAdded), 2u);

  // A worker's addition goes to the user-interface thread; its failure there ends it.
  events worker(false);
  // The shared list was emptied by the worker object, so the two additions above no longer count.
  CatHeader c = dbTestHeader();
  FDA tc = textsOf("C");
  uint32_t idC = 0;
  ASSERT_EQ(lsAddCatHeader(&c, &tc, 0, &name, true, nullptr, true, 0, true, true, &idC), stOk);
  EXPECT_EQ(worker.count(appEventUiRequest), 1u);
  EXPECT_NE(dbGetCatPtr(idC)->format, uint32_t{catFormatNew});  // saved
  events::answer() = stFail;
  events::posted().clear();
  CatHeader d = dbTestHeader();
  FDA td = textsOf("D");
  // Taken before the refused addition, so that the comparison shows that no header stayed behind.
  const uint32_t before = dbCatCount();
  EXPECT_EQ(lsAddCatHeader(&d, &td, 0, &name, true, nullptr, true, 0, true, true), stFail);
  EXPECT_EQ(worker.count(appEventCatalogAdded), 0u);
  EXPECT_EQ(dbCatCount(), before);
  memFreeDA(&name);
}

TEST(AddCatHeader, AFailedAppendLeavesNoTextsOfItsId) {
  dbTestStorage storage;
  cftest::useRootFolder(testenv::freshDir("root"));
  events ev(true);
  CatHeader a = dbTestHeader(), b = dbTestHeader();
  FDA ta = textsOf("A"), tb = textsOf("Orphan");
  uint32_t idA = 0;
  ASSERT_EQ(lsAddCatHeader(&a, &ta, 0, nullptr, false, nullptr, false, 0, false, false, &idA), stOk);
  // The counter set back (as a stale cache could): the next id is taken, its header append fails.
  dbSetLastCatalogId(idA - 1);
  logCapture log(1);
  EXPECT_NE(lsAddCatHeader(&b, &tb, 0, nullptr, false, nullptr, true, 0, false, false), stOk);
  // The taken id already has texts: undoing the second addition must remove "Orphan" and still
  // leave the first catalog's name in place.
  EXPECT_EQ(u8(dbCatText(idA, ceName)), "A");
  EXPECT_EQ(dbCatCount(), 1u);
  EXPECT_EQ(ev.count(appEventCatalogAdded), 0u);
  EXPECT_TRUE(log.has("lsAddCatHeader: failed "));
}

// ---- the header scan ---------------------------------------------------------------

// A catalog written by the catalog writer, copied to the path.
void catalogAt(const std::string& path, bool form64, const std::string& name) {
  // This storage lives only for the call, so the written catalogs reach the scan test as files and
  // not as records left in memory.
  dbTestStorage storage;
  const uint32_t id = cftest::savedCatalog(form64, 2, false, name);
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(cftest::pathOf(id), path, fs::copy_options::overwrite_existing);
}

struct treeNode {
  std::string path;  // folder names from the root, "/"-joined
  bool linked;
};

TEST(HeaderScan, AGeneratedCatalogFolder) {
  const std::string base = testenv::freshDir("scan"), root = base + "/Library", elsewhere = base + "/Elsewhere";
  // Ten catalogs go into each level, numbered 0 to 29 throughout. Odd numbers get the 64 form and
  // the other extension: 25 becomes /A/B/cat25.orvisto7, named C25.
  const char* levels[] = {"", "/A", "/A/B"};
  int n = 0;
  for (const char* level : levels)
    for (int i = 0; i < 10; ++i, ++n)
      catalogAt(root + level + "/cat" + std::to_string(n) + (n % 2 ? ".orvisto7" : ".hlv"), n % 2, "C" + std::to_string(n));
  catalogAt(root + "/Shared.Database.Information/hidden.hlv", false, "Hidden");
  catalogAt(root + "/shared.database.information/walked.hlv", false, "Walked");
  catalogAt(elsewhere + "/far1.hlv", false, "Far1");
  catalogAt(elsewhere + "/far2.orvisto7", true, "Far2");
  catalogAt(base + "/target.hlv", false, "Target");
  testenv::writeFile(root + "/notes.txt", "no catalog");
  // This copy and the next hold a valid catalog's bytes, so only their names can be the reason
  // they are skipped.
  fs::copy_file(root + "/cat0.hlv", root + "/._cat0.hlv");
  fs::copy_file(root + "/cat0.hlv", root + "/.cat0.hlv.tmp-123-456-0123abcd");  // left by a killed save
  fs::permissions(root + "/cat2.hlv", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory_symlink(elsewhere, root + "/Linked");
  // A relative link target is resolved from the folder holding the link, so ".." in /A means the
  // root.
  fs::create_directory_symlink("..", root + "/A/Back");  // leads back to the catalog folder
  fs::create_symlink(base + "/target.hlv", root + "/Shortcut.hlv");
  fs::create_symlink(base + "/gone.hlv", root + "/Dangling.hlv");
  const std::string cwd = pf::currentFolder();

  // Opened after the tree is written, because catalogAt uses a storage of its own on each call.
  dbTestStorage storage;
  cftest::useRootFolder(root);
  lsRegisterHooks();
  if (geteuid() == 0) lsInjectCatalogOpenFailure(stAccessDenied, "cat2.hlv");  // root opens 0444 files for writing
  catScanStats stats;
  logCapture log(2);
  strBlock r = strFromFileName(root);
  ASSERT_EQ(loadCatFolders(r, 0, 0, true, &stats), stOk);
  memFreeDA(&r);
  // Ends the injected failure, which would otherwise stay in force for later opens of that file
  // name.
  lsInjectCatalogOpenFailure(stOk);
  lsLogScanStats(stats);
  EXPECT_EQ(pf::currentFolder(), cwd);

  // The folders: names below the root, their parents and the linked one.
  std::map<uint32_t, std::string> folderPath{{0, ""}};
  std::vector<treeNode> folders;
  for (const auto& [id, parent] : dbCatFldLinks()) {
    if (id == 0) continue;
    // Paths are built in one pass, so a parent has to be listed before its children: "/A" must be
    // known when B is joined to give "/A/B".
    ASSERT_TRUE(folderPath.count(parent)) << id;
    folderPath[id] = folderPath[parent] + "/" + u8(dbCatFldText(id, cfName));
    folders.push_back({folderPath[id], dbCatFldLocked(id)});
  }
  std::vector<std::string> names;
  for (const auto& f : folders) names.push_back(f.path + (f.linked ? " (linked)" : ""));
  // The comparison is bytewise, which puts capitals before small letters and so "/shared..." last.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"/A", "/A/B", "/Elsewhere (linked)", "/shared.database.information"}));

  // The catalogs: each under its folder, the read-only and the shortcut marked.
  std::map<std::string, std::string> catalogs;
  for (const CatHeader* h : dbCatSnapshot()) {
    std::string mark = h->fileReadOnly ? " ro" : "";
    if (h->viaShortcut) mark += " via " + u8(dbCatText(h->catalogId, ceShortcutTarget));
    catalogs[folderPath[h->parentFolderId] + "/" + u8(dbCatText(h->catalogId, ceName))] = mark;
  }
  // 30 generated, Walked, Far1, Far2 and Target. The map is keyed by path, so the size also shows
  // that no two catalogs landed on the same one. It is checked before the lookups below, since
  // operator[] adds missing keys.
  EXPECT_EQ(catalogs.size(), 34u);
  EXPECT_EQ(catalogs["/C2"], " ro");
  EXPECT_EQ(catalogs["/A/B/C25"], "");
  EXPECT_EQ(catalogs["/Elsewhere/Far2"], "");
  EXPECT_EQ(catalogs["/shared.database.information/Walked"], "");
  EXPECT_EQ(catalogs["/Target"], " via " + base + "/target.hlv");
  EXPECT_EQ(catalogs.count("/Hidden"), 0u);
  EXPECT_EQ(catalogs.count("/shared.database.information/Hidden"), 0u);

  // Files: 30 + walked + 2 far + notes + four links; "._", temp and info files skipped.
  EXPECT_EQ(stats.v[scanHeaders], 34u);
  EXPECT_EQ(stats.v[scanFilesFound], 38u);  // the two links to folders count as files too
  EXPECT_EQ(stats.v[scanOtherFiles], 2u);  // the text file and the dangling link
  EXPECT_EQ(stats.v[scanReadOnly], 1u);
  // The 15 odd-numbered catalogs and Far2; the 18 of the next line are the 15 even ones with
  // Walked, Far1 and Target.
  EXPECT_EQ(stats.v[scanKind4], 16u);
  EXPECT_EQ(stats.v[scanKind23], 18u);
  // The root counts too, along with the four folders listed above.
  EXPECT_EQ(stats.v[scanFolders], 5u);
  EXPECT_TRUE(log.has("shortcut leads back into the walked folders, skipped"));
  EXPECT_TRUE(log.has("38 files found in 5 (0) folders. Loaded 34 headers (0/18/16)"));
  // Every folder below the root got its folder-info file.
  EXPECT_TRUE(fs::exists(root + "/A/B/Brontal Folder Info"));
}

// Even with nothing in it the root is recorded as a folder, hence one folder and no headers.
TEST(HeaderScan, AnEmptyCatalogFolder) {
  dbTestStorage storage;
  const std::string root = testenv::freshDir("empty");
  cftest::useRootFolder(root);
  catScanStats stats;
  logCapture log(2);
  strBlock r = strFromFileName(root);
  ASSERT_EQ(loadCatFolders(r, 0, 0, false, &stats), stOk);
  memFreeDA(&r);
  lsLogScanStats(stats);
  EXPECT_EQ(dbCatFldCount(), 1u);
  EXPECT_TRUE(log.has("0 files found in 1 (1) folders. Loaded 0 headers"));
  // Level 1 writes only when something is wrong.
  log.setLevel(1);
  // The capture still holds the line logged at level 2, so the check is that the count does not
  // grow.
  const size_t lines = log.count("files found in");
  lsLogScanStats(stats);
  EXPECT_EQ(log.count("files found in"), lines);
}

}  // namespace
