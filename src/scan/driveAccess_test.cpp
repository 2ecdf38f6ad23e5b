/*
 * Checks how catalogs are reconnected to a new place and how tokens become paths, on real folders
 * in a test directory that a fake system presents as a disk and a share. The Access fixture builds
 * that system, and AccessPath adds small catalogs in memory whose items match, or miss, the files
 * a test writes. Dialogs are answered by a scriptedUser, which has to exist before the call that
 * asks and records each request for later checks. Options, hooks and the injected save failure are
 * global, so they are set up or reset around the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "database/dbItemData.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "logCapture.h"
#include "core/upcalls.h"
#include "database/dbSave.h"
#include "driveFixtures_test.h"
#include "platform/folders.h"
#include "scan/driveEngine.h"
#include "system/uiServices.h"

namespace {

using namespace drvtest;

std::string text(uint32_t catId, uint32_t type) { return dbTestUtf8(dbCatText(catId, type)); }

// What the user interface was asked, and the answers it gives.
struct userScript {
  std::vector<std::string> asked;  // what was shown: "folder:<prompt id>", "box:<text>", "error:<id>", "beep"
  std::string folder;              // the folder chosen in the chooser; empty: cancel
  uint16_t boxAnswer = uiAnswerNo;
  statusCode mediaStatus = stCancelled;
  uiMediaRequest media{};
  std::string mediaPath;
  std::vector<Token> changed;      // app event 32771
};
// The services are plain functions made from lambdas without captures, so they reach the script
// through this pointer. It is null while no scriptedUser is alive.
userScript* g_user = nullptr;

// Installs the scripted answers for its lifetime and takes them out again at the end. Only one may
// live at a time, since a second would take over the pointer and clear it for both.
class scriptedUser {
 public:
  scriptedUser() {
    g_user = &script;
    uiServices u{};
    u.chooseFolder = [](strBlock* out, uint32_t prompt, const strBlock&) {
      g_user->asked.push_back("folder:" + std::to_string(prompt));
      if (g_user->folder.empty()) return false;
      *out = strFromFileName(g_user->folder);
      return true;
    };
    u.messageBox = [](const strBlock& t, uint32_t, const strBlock& caption) {
      // Caption and text are kept in one entry, parted by "|", so a test can check both with a
      // single search.
      g_user->asked.push_back("box:" + strViewToUtf8(strView(caption)) + "|" + strViewToUtf8(strView(t)));
      return g_user->boxAnswer;
    };
    u.showError = [](uint32_t id) { g_user->asked.push_back("error:" + std::to_string(id)); };
    u.beep = [](uint32_t) { g_user->asked.push_back("beep"); };
    u.askForMedia = [](uiMediaRequest* r) {
      // Recorded before the answer is chosen, so cancelled and skipped requests are counted too.
      g_user->asked.push_back("media:" + std::to_string(r->dialogMode));
      if (g_user->mediaStatus != stOk) return g_user->mediaStatus;
      const uiMediaRequest& a = g_user->media;
      // Only the answer fields are copied; the catalog and the mode that the request came with
      // stay. The path is written only if the script has one, as the drive answers need none.
      r->resultKind = a.resultKind, r->drive = a.drive, r->remember = a.remember, r->offlineOverride = a.offlineOverride;
      if (r->path && !g_user->mediaPath.empty()) *r->path = strFromFileName(g_user->mediaPath);
      return statusCode{stOk};
    };
    setUiServices(&u);
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      // Only object-changed events with a token are kept; the token is copied, as the payload
      // belongs to the sender.
      if (ev == appEventObjectChanged && payload) g_user->changed.push_back(*static_cast<Token*>(payload));
      return 0;
    };
    setShellUpcalls(&s);
  }
  ~scriptedUser() {
    setUiServices(nullptr);
    setShellUpcalls(nullptr);
    g_user = nullptr;
  }
  // Matches any part of an entry, so "beep" or the start of a longer text is enough.
  bool asked(const std::string& what) const {
    for (const auto& a : script.asked)
      if (a.find(what) != std::string::npos) return true;
    return false;
  }
  userScript script;
};

// A disk with a folder Photos/2019 and a volume info file, and a share.
class Access : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders really exist, because the code under test looks at the disk; only the devices,
    // sizes and mounts are made up.
    base_ = testenv::freshDir("access");
    pf::makeFolders(base_ + "/disk/Photos/2019");
    pf::makeFolders(base_ + "/share/music");
    fake_.block("8:33", "sdc", "sdc1", false);
    fake_.volume(base_ + "/disk", 1000 * GB, 10 * GB);
    fake_.volume(base_ + "/share", 2000 * GB, 700 * GB);
    fake_.ids("/dev/sdc1", "DATA", "0badf00d-0000-4000-8000-000000000001", "ext4");
    // Two lines in the form of Linux's mountinfo: the local disk comes first and is drive 0 in the
    // tests below, the network share is drive 1.
    fake_.install("61 1 8:33 / " + base_ + "/disk rw - ext4 /dev/sdc1 rw\n" +
                  "63 1 0:50 / " + base_ + "/share rw - cifs //server/share rw\n");
    // Only the disk gets an id file. That lets the tests tell a reconnect that takes over a disc
    // id from one that must remove the old id.
    testenv::writeFile(base_ + "/disk/" + drvVolInfoName,
                       "<disk-id>{11111111-2222-3333-4444-555555555555}</disk-id>");
    drveRegisterHooks();
    optSetBool(prfUseVolumeIDs, 0);
    optSetBool(prfIsOffline, 0);
  }
  void TearDown() override {
    // The injected failure is global; it is cleared here so that a test which set it can't break
    // the saves of the next one.
    dbSaveInjectFailure(0, stOk);
    optReleaseRecord();
  }
  // A saved volume catalog with a preferred path, a share path and a disc id.
  uint32_t catalog() {
    const uint32_t id = cftest::savedCatalog(true, 3, false);
    // Old values that fit neither the disk nor the share, so that a test sees whether a reconnect
    // replaced, removed or kept each of them. The save at the end clears the change marks.
    dbSetCatText(id, cePreferredPath, strFromView(u"/old/place", true));
    dbSetCatText(id, ceUncRoot, strFromView(u"\\\\old\\share", true));
    dbSetCatText(id, ceDiskId, strFromView(u"{OLD}", true));
    EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);
    return id;
  }
  // Gives a new block for a path below the test directory; the caller frees it.
  strBlock path(const std::string& below) { return strFromFileName(base_ + below); }

  fakeSystem fake_;
  std::string base_;
  dbTestStorage storage_;
};

TEST_F(Access, ReconnectToAFolderBelowAMountPoint) {
  scriptedUser user;
  const uint32_t id = catalog();
  strBlock p = path("/disk/Photos/2019");
  ASSERT_EQ(lsReconnectCatalog(id, &p), stOk);
  memFreeDA(&p);
  const CatHeader* h = dbGetCatPtr(id);
  // The start path is what lies between the mount point and the folder, stored with ':' behind
  // each part.
  EXPECT_EQ(text(id, ceStartPath), "Photos:2019:");
  EXPECT_TRUE(h->flags & catFlagFolderCatalog);
  EXPECT_EQ(h->capacity, 1000 * GB);
  EXPECT_EQ(h->freeBytes, 10 * GB);
  EXPECT_EQ(h->mediumKind, 0u);  // a fixed disk: "Local Disk"
  EXPECT_EQ(text(id, ceVolumeName), "DATA");
  EXPECT_EQ(text(id, ceDiskId), "{11111111-2222-3333-4444-555555555555}");
  // The new place is a local disk, so the old share path has to go, and so does the preferred
  // path, which named the old place.
  EXPECT_FALSE(dbCatHasEntry(id, ceUncRoot));
  EXPECT_FALSE(dbCatHasEntry(id, cePreferredPath));
  EXPECT_EQ(h->changedFlags, 0);  // saved
  EXPECT_TRUE(user.asked("beep"));
  // Exactly one change message is expected, and it must name this catalog.
  ASSERT_EQ(user.script.changed.size(), 1u);
  EXPECT_EQ(user.script.changed[0].id2, id);

  // Its volume's root itself: no start path, no folder catalog.
  p = path("/disk");
  ASSERT_EQ(lsReconnectCatalog(id, &p), stOk);
  memFreeDA(&p);
  EXPECT_FALSE(dbCatHasEntry(id, ceStartPath));
  EXPECT_FALSE(dbGetCatPtr(id)->flags & catFlagFolderCatalog);
}

TEST_F(Access, ReconnectToAShareAndThroughTheChooser) {
  scriptedUser user;
  const uint32_t id = catalog();
  user.script.folder = base_ + "/share/music";
  // With no path given, the folder comes from the chooser, which the script answers with the
  // share's folder.
  ASSERT_EQ(lsReconnectCatalog(id, nullptr), stOk);
  EXPECT_TRUE(user.asked("folder:8819"));
  EXPECT_EQ(text(id, ceVolumeName), "share");
  // The share path is taken from the mount's source, "//server/share", and kept with backslashes.
  EXPECT_EQ(text(id, ceUncRoot), "\\\\server\\share");
  EXPECT_EQ(text(id, ceStartPath), "music:");
  EXPECT_EQ(dbGetCatPtr(id)->mediumKind, 9u);  // "Server Disk"
  // The share holds no id file, so the old "{OLD}" must be removed and not left on the new place.
  EXPECT_FALSE(dbCatHasEntry(id, ceDiskId));
}

TEST_F(Access, AReconnectCancelledOrNotSavedChangesWhatItSays) {
  scriptedUser user;
  const uint32_t id = catalog();
  // A copy, not the pointer: the header behind the pointer could change with the call, and the
  // comparison below would then prove nothing.
  const CatHeader before = *dbGetCatPtr(id);
  // The headless chooser cancels: nothing changes.
  EXPECT_EQ(lsReconnectCatalog(id, nullptr), stFail);
  EXPECT_EQ(dbGetCatPtr(id)->changedFlags, 0);
  EXPECT_EQ(dbGetCatPtr(id)->capacity, before.capacity);
  EXPECT_EQ(text(id, ceDiskId), "{OLD}");
  // A save that fails keeps the changes with their marks and says so.
  dbSaveInjectFailure(saveStepFile, stDiskFull);
  strBlock p = path("/disk/Photos");
  EXPECT_EQ(lsReconnectCatalog(id, &p), stDiskFull);
  memFreeDA(&p);
  // Both marks must still be set, or a later save would not know that the header and the texts are
  // unsaved.
  EXPECT_EQ(dbGetCatPtr(id)->changedFlags & (catChangedHeader | catChangedTexts), catChangedHeader | catChangedTexts);
  EXPECT_EQ(text(id, ceStartPath), "Photos:");
  EXPECT_EQ(dbGetCatPtr(id)->capacity, 1000 * GB);
  EXPECT_TRUE(user.asked("error:22011"));
  EXPECT_FALSE(user.asked("beep"));
}

// ---- access paths ---------------------------------------------------------------------

itemInfo fileItem(uint32_t id, uint32_t parent) { return itemInfo{id, parent, 10, 0, 0, 0, 0, 0}; }
// Differs from a file item by the folder flag, among others; parent 0 puts an item at the top
// level.
itemInfo folderItem(uint32_t id, uint32_t parent) { return itemInfo{id, parent, 10, itemFlagFolder, 1, 0, 0, 0}; }

struct pathResult {
  statusCode st;
  std::string path;
  // The token as the call left it, since drveGtlfp may turn a catalog token into an item token.
  Token token;
};
// Takes the token by value, so the caller's stays untouched. The status starts at -99, so a call
// that did not set it would fail the comparison. Logging is on, which takes the logging branches
// too.
pathResult access(Token t, bool ask = false, bool reconnect = false, bool mustExist = false) {
  statusCode st = -99;
  strBlock p = drveGtlfp(&t, ask, reconnect, drvDialogSkipAll, &st, nullptr, true, mustExist);
  pathResult r{st, strToFileName(p), t};
  memFreeDA(&p);
  return r;
}

// A volume catalog of the disk (found by its preferred path) with the items
// Photos (1), Photos/2019 (2), Photos/2019/a.jpg (3), b.jpg (4).
class AccessPath : public Access {
 protected:
  // With located false there is no preferred path, and the volume is then not found by itself:
  // that is how the dialog tests get their question.
  uint32_t volumeCatalog(bool located = true) {
    CatHeader h = dbTestHeader();
    h.capacity = 1000 * GB;
    const uint32_t id = located ? dbTestAdd(h, {{ceName, "Disk"}, {cePreferredPath, base_ + "/disk"}})
                                : dbTestAdd(h, {{ceName, "Disk"}});
    dbTestLoadItems(id, {folderItem(1, 0), folderItem(2, 1), fileItem(3, 2), fileItem(4, 0)},
                    {{1, ieName, "Photos"}, {2, ieName, "2019"}, {3, ieName, "a.jpg"}, {4, ieName, "b.jpg"}});
    return id;
  }
  // A folder catalog of Photos/2019 with the item a.jpg (1).
  uint32_t folderCatalog(const char* start = "Photos:2019:", bool located = true) {
    // The start path is given in its stored form, "Photos:2019:". The item's parent is 0, so its
    // path is the start path followed by its own name.
    CatHeader h = dbTestHeader();
    h.flags |= catFlagFolderCatalog;
    const uint32_t id = located ? dbTestAdd(h, {{ceName, "Year"}, {ceStartPath, start}, {cePreferredPath, base_ + "/disk"}})
                                : dbTestAdd(h, {{ceName, "Year"}, {ceStartPath, start}});
    dbTestLoadItems(id, {fileItem(1, 0)}, {{1, ieName, "a.jpg"}});
    return id;
  }
  void touch(const std::string& below) { testenv::writeFile(base_ + below, "x"); }
};

TEST_F(AccessPath, VolumeAndFolderCatalogsOnTheirFoundVolume) {
  touch("/disk/Photos/2019/a.jpg");
  const uint32_t vol = volumeCatalog();
  pathResult r = access(Token{tokenKindCatalog, 0, vol, dbNoItem, 0});
  EXPECT_EQ(r.st, stOk);
  EXPECT_EQ(r.path, base_ + "/disk");
  EXPECT_EQ(r.token.kind, tokenKindCatalog);  // a volume catalog found: its token stays
  r = access(tokenItem(vol, 3));
  EXPECT_EQ(r.st, stOk);
  EXPECT_EQ(r.path, base_ + "/disk/Photos/2019/a.jpg");

  const uint32_t folder = folderCatalog();
  r = access(Token{tokenKindCatalog, 0, folder, dbNoItem, 0});
  EXPECT_EQ(r.st, stOk);
  EXPECT_EQ(r.path, base_ + "/disk/Photos/2019");
  // The start folder has to be added to the root, so the catalog token was turned into the item
  // with id 0, whose path is the start folder itself.
  EXPECT_EQ(r.token.kind, tokenKindItem);  // the catalog's root item
  EXPECT_EQ(r.token.id3, 0u);
  r = access(tokenItem(folder, 1), false, false, true);
  EXPECT_EQ(r.st, stOk);
  EXPECT_EQ(r.path, base_ + "/disk/Photos/2019/a.jpg");
}

TEST_F(AccessPath, RelocatedAndMissingItems) {
  const uint32_t vol = volumeCatalog();
  touch("/disk/2019/a.jpg");  // the folder 2019 moved up to the root
  // The full "Photos/2019/a.jpg" is not on the disk, so the path is matched by its later parts
  // "2019/a.jpg".
  pathResult r = access(tokenItem(vol, 3));
  EXPECT_EQ(r.st, stOk);
  EXPECT_EQ(r.path, base_ + "/disk/2019/a.jpg");
  // b.jpg was not written. The same missing file ends in two ways: without mustExist no match is
  // found, with it the exact path is built and then tested.
  r = access(tokenItem(vol, 4));
  EXPECT_EQ(r.st, stPathNotMatched);
  EXPECT_EQ(r.path, "");
  r = access(tokenItem(vol, 4), false, false, true);
  EXPECT_EQ(r.st, stFileNotFound);
  // The folder of a folder catalog missing: its volume does not match; on
  // the drive the user gives, the folder is missing.
  const uint32_t folder = folderCatalog("Photos:2020:");
  EXPECT_EQ(access(tokenItem(folder, 1)).st, stVolumeNotFound);
  scriptedUser user;
  user.script.mediaStatus = stOk;  // drive 0, the disk
  // Reconnecting is not offered here, so the missing start folder ends the access without a
  // question.
  EXPECT_EQ(access(tokenItem(folder, 1), true).st, stFolderMissing);
}

TEST_F(AccessPath, TheRemovableMediaDialog) {
  touch("/disk/Photos/2019/a.jpg");
  touch("/share/a.jpg");
  scriptedUser user;
  const uint32_t vol = volumeCatalog(false);
  // Each row is one answer of the dialog and the status and path it must lead to. The first row
  // uses an answer that would succeed, to show that it is not even requested.
  struct row {
    const char* what;
    statusCode answer;
    int32_t kind;
    uint32_t drive;
    std::string folder;
    uint8_t remember;
    statusCode st;
    std::string path;
  } rows[] = {
      {"not asked", stOk, 0, 0, "", 0, stVolumeNotFound, ""},
      {"cancelled", stCancelled, 0, 0, "", 0, stCancelled, ""},
      {"Skip All", stSkipAll, 0, 0, "", 0, stSkipAll, ""},
      {"the volume appeared but is still not found", stOk, -1, 0, "", 0, stCancelled, ""},
      {"a folder", stOk, -2, 0, base_ + "/disk/Photos", 0, stOk, base_ + "/disk/Photos/2019/a.jpg"},
      {"a drive, remembered", stOk, 0, 0, "", 1, stOk, base_ + "/disk/Photos/2019/a.jpg"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The rows that succeed store a preferred path. Left in place, it would let the next row find
    // the volume without asking, and its answer would go untested.
    dbDeleteCatNameEntry(vol, cePreferredPath);
    dbGetCatPtr(vol)->changedFlags = 0;
    user.script.mediaStatus = r.answer;
    user.script.media = uiMediaRequest{};
    user.script.media.resultKind = r.kind;
    user.script.media.drive = r.drive;
    user.script.media.remember = r.remember;
    user.script.mediaPath = r.folder;
    user.script.asked.clear();
    pathResult got = access(tokenItem(vol, 3), std::string(r.what) != "not asked");
    EXPECT_EQ(got.st, r.st);
    // For the folder row the given "/disk/Photos" already contains the item's first part, so the
    // match must drop "Photos" and not look for "Photos/Photos".
    EXPECT_EQ(got.path, r.path);
  }
  // Without remember the preferred path is set for this run only.
  user.script.mediaStatus = stOk;
  user.script.media = uiMediaRequest{};
  user.script.media.resultKind = -2;
  user.script.mediaPath = base_ + "/disk";
  dbGetCatPtr(vol)->changedFlags = 0;
  EXPECT_EQ(access(tokenItem(vol, 3), true).st, stOk);
  EXPECT_EQ(text(vol, cePreferredPath), base_ + "/disk");
  // The text is there but no change mark is, so this place would not be written to the catalog
  // file.
  EXPECT_EQ(dbGetCatPtr(vol)->changedFlags, 0);
  EXPECT_TRUE(user.asked("media:16464"));
  // A drive remembered: the preferred path and the share's path, saved with the catalog.
  user.script.media.resultKind = 0;
  user.script.media.drive = 1;  // the share
  user.script.media.remember = 1;
  const uint32_t share = volumeCatalog(false);
  // Replaces the items with a single file at the top level, because the share holds a.jpg right
  // below its root.
  dbTestLoadItems(share, {fileItem(1, 0)}, {{1, ieName, "a.jpg"}});
  pathResult got = access(tokenItem(share, 1), true);
  EXPECT_EQ(got.st, stOk);
  EXPECT_EQ(got.path, base_ + "/share/a.jpg");
  EXPECT_EQ(text(share, cePreferredPath), base_ + "/share");
  // Set only because the drive is remembered and has a share path; the disk used before has none
  // to note.
  EXPECT_EQ(text(share, ceUncRoot), "\\\\server\\share");
  EXPECT_TRUE(dbGetCatPtr(share)->changedFlags & catChangedTexts);
}

TEST_F(AccessPath, TheReconnectQuestion) {
  scriptedUser user;
  cftest::useRootFolder(testenv::freshDir("root"));  // where the reconnected catalog gets its file
  const uint32_t folder = folderCatalog("Photos:2020:");
  user.script.mediaStatus = stOk;  // the user gives drive 0, the disk
  user.script.boxAnswer = uiAnswerNo;
  // The answer is No and the file must exist, so the access ends here and does not try the rest of
  // the path.
  EXPECT_EQ(access(tokenItem(folder, 1), true, true, true).st, stPathNotMatched);
  // The text says "given volume" because a drive was chosen and not a folder. It shows the start
  // path with '/' and not in its stored form.
  EXPECT_TRUE(user.asked("box:Item : |The folder 'Photos/2020' could not be found on the given volume ('" + base_ +
                         "/disk'). Do you want to reconnect this catalog to a new volume or path ?"));
  // Yes, and a folder chosen: the catalog is reconnected to it.
  user.script.boxAnswer = uiAnswerYes;
  user.script.folder = base_ + "/disk/Photos/2019";
  // A catalog token this time: once reconnected, the chosen folder is the whole answer and no item
  // path is added.
  pathResult r = access(Token{tokenKindCatalog, 0, folder, dbNoItem, 0}, true, true);
  EXPECT_EQ(r.st, stOk);
  EXPECT_EQ(r.path, base_ + "/disk/Photos/2019");
  EXPECT_TRUE(user.asked("folder:8819"));
  EXPECT_EQ(text(folder, ceStartPath), "Photos:2019:");
}

TEST_F(AccessPath, NamesThatWouldLeadOutsideTheRootAreRefused) {
  // A backslash is an ordinary character in a file name here, so this is one file in the root and
  // not a file y in a folder x.
  touch("/disk/x\\y");
  CatHeader h = dbTestHeader();
  const uint32_t vol = dbTestAdd(h, {{ceName, "Disk"}, {cePreferredPath, base_ + "/disk"}});
  dbTestLoadItems(vol, {fileItem(1, 0), fileItem(2, 0), fileItem(3, 0), fileItem(4, 0), folderItem(5, 0), fileItem(6, 5)},
                  {{1, ieName, ".."}, {2, ieName, "."}, {3, ieName, "a/b"}, {4, ieName, "x\\y"}, {5, ieName, ".."},
                   {6, ieName, "passwd"}});
  // Item 6 has a plain name and is refused for its parent, named "..": the whole chain is checked,
  // not only the item itself.
  const std::pair<uint32_t, statusCode> rows[] = {
      {1, stPathNotMatched}, {2, stPathNotMatched}, {3, stPathNotMatched}, {4, stOk}, {6, stPathNotMatched}};
  for (const auto& [item, st] : rows) {
    // The names are checked before any matching on disk, so both modes must give the same status.
    for (bool mustExist : {false, true}) {
      pathResult r = access(tokenItem(vol, item), false, false, mustExist);
      EXPECT_EQ(r.st, st) << item << " " << mustExist;
      if (st == stOk) { EXPECT_EQ(r.path, base_ + "/disk/x\\y"); }
      if (st != stOk) { EXPECT_EQ(r.path, ""); }
    }
  }
  // From disk, "../../x" goes up to the test directory's parent and into x. The folder is made to
  // exist, so the refusal below can't come from a folder that is merely missing.
  pf::makeFolders(base_ + "/../x");  // where the start path would lead
  const uint32_t folder = folderCatalog("..:..:x:");
  EXPECT_EQ(access(tokenItem(folder, 1)).st, stPathNotMatched);
  EXPECT_EQ(access(Token{tokenKindCatalog, 0, folder, dbNoItem, 0}).st, stPathNotMatched);
}

TEST_F(AccessPath, AShareStartPathIsLiveOnlyWhenMountedAndThere) {
  // The old form of a share start path ("::server:share:x:") names //server/share/x.
  const std::pair<const char*, bool> rows[] = {
      {"::server:share:music:", true}, {"::server:share:nothing:", false}, {"::other:share:music:", false},
      {"music:", false}};
  // Of the four only the first passes: the second names a folder that is not there, the third a
  // server that is not mounted, and the last is no share path at all.
  for (const auto& [start, live] : rows) EXPECT_EQ(drveStartPathIsLiveUnc(folderCatalog(start, false)), live) << start;
}

TEST_F(AccessPath, OpeningAListOfAnAbsentDiscsItemsAndSkipAll) {
  scriptedUser user;
  CatHeader h = dbTestHeader();
  h.capacity = 1000 * GB;
  const uint32_t disc = dbTestAdd(h, {{ceName, "Disc"}});
  std::vector<itemInfo> items;
  std::vector<dbTestEntry> names;
  DA list{};
  // Tokens are kept as 18 bytes each, the form tokenToBytes writes and the list functions read
  // back.
  memInitDA(&list, 18, 10, false);
  uint8_t bytes[18];
  for (uint32_t i = 1; i <= 10; ++i) {
    items.push_back(fileItem(i, 0));
    names.push_back({i, ieName, "IMG_" + std::to_string(i) + ".JPG"});
    tokenToBytes(tokenItem(disc, i), bytes);
    memAppendDA(&list, bytes);
  }
  dbTestLoadItemsOf(disc, items, names);
  struct row {
    const char* what;
    // asked is the number of requests expected for the ten items, kept the status that
    // drveOpenTokens must return for the whole list.
    statusCode answer;
    size_t asked;
    statusCode kept;
  } rows[] = {
      // "Skip All" in the first request: no more requests; the items after it
      // end with the volume not found, which is kept.
      {"Skip All", stSkipAll, 1, stVolumeNotFound},
      // "Skip" for each item: every item asks, and skipping is no failure.
      {"Skip", stCancelled, 10, stOk},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    user.script.asked.clear();
    user.script.mediaStatus = r.answer;
    EXPECT_EQ(drveOpenTokens(&list), r.kept);
    EXPECT_EQ(user.script.asked.size(), r.asked);
    // Also shows that nothing but the media request was opened: no error box, no beep and no
    // question.
    for (const std::string& a : user.script.asked) EXPECT_EQ(a, "media:16464");
  }
  memFreeDA(&list);
}

TEST_F(AccessPath, TheFileListOfADrop) {
  touch("/disk/Photos/2019/a.jpg");
  const uint32_t vol = volumeCatalog();
  const uint32_t saved = cftest::savedCatalog(true, 1, false);
  const std::string catalogFile = cftest::pathOf(saved);
  static Token hit;
  // Static because the hook below is a function without captures and can't reach a local variable.
  hit = tokenItem(vol, 3);
  dbFindHooks f{};
  f.hitRef = [](uint32_t, uint32_t, Token* out) {
    *out = hit;
    return statusCode{stOk};
  };
  dbSetFindHooks(&f);
  DA list{};
  memInitDA(&list, 18, 4, false);
  uint8_t bytes[18];
  // One token for each way to a path: a catalog gives its file, an item its path on the disk, and
  // a found item goes through the hook to the same a.jpg, which is listed twice because duplicates
  // are kept.
  for (const Token& t : {Token{tokenKindCatalog, 0, saved, dbNoItem, 0}, tokenItem(vol, 3),
                         Token{tokenKindFoundItem, 0, 7, 1, 0}}) {
    tokenToBytes(t, bytes);
    memAppendDA(&list, bytes);
  }
  strBlock files = drvGtllfp(&list, true);
  const std::string a = base_ + "/disk/Photos/2019/a.jpg";
  // Each path ends with a zero and the list with one more, so two zeros stand at the end.
  EXPECT_EQ(strViewToUtf8(strView(files)), catalogFile + '\0' + a + '\0' + a + '\0' + '\0');
  memFreeDA(&files);

  // A path of 300 characters: left out, or kept.
  const std::string name(140, 'd');
  // The two names make 281 characters with their separator, and "/disk/" and "/long.jpg" bring
  // that to 296 before the test directory is added, so the limit of 260 is passed wherever the
  // tests run. Two folders are used because a single name is usually limited to 255 bytes.
  std::string deep = "/disk/" + name + "/" + name;
  pf::makeFolders(base_ + deep);
  touch(deep + "/long.jpg");
  const uint32_t longOne = volumeCatalog();
  dbTestLoadItems(longOne, {folderItem(1, 0), folderItem(2, 1), fileItem(3, 2)},
                  {{1, ieName, name}, {2, ieName, name}, {3, ieName, "long.jpg"}});
  // Empties the list for reuse, so that the long path is the only one and its exclusion leaves
  // nothing.
  memClearDA(&list);
  tokenToBytes(tokenItem(longOne, 3), bytes);
  memAppendDA(&list, bytes);
  logCapture log(1);
  files = drvGtllfp(&list, true);
  // A list without paths is really empty: not even the closing zeros are written.
  EXPECT_EQ(strLength(files), 0u);
  EXPECT_TRUE(log.has("drvGtllfp: path excluded: "));
  memFreeDA(&files);
  files = drvGtllfp(&list, false);
  EXPECT_EQ(strViewToUtf8(strView(files)), base_ + deep + "/long.jpg" + '\0' + '\0');
  memFreeDA(&files);
  memFreeDA(&list);
  // The hooks are global too and are taken out, so later tests do not get this test's hit.
  dbSetFindHooks(nullptr);
}

}  // namespace
