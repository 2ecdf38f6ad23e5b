#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogfiles/LoadSave.h"
#include "catalogfiles/catalogfilesTestSupport.h"
#include "core/upcalls.h"
#include "database/dbSave.h"
#include "driveTestSupport.h"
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
userScript* g_user = nullptr;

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
      g_user->asked.push_back("box:" + strViewToUtf8(strView(caption)) + "|" + strViewToUtf8(strView(t)));
      return g_user->boxAnswer;
    };
    u.showError = [](uint32_t id) { g_user->asked.push_back("error:" + std::to_string(id)); };
    u.beep = [](uint32_t) { g_user->asked.push_back("beep"); };
    u.askForMedia = [](uiMediaRequest* r) {
      g_user->asked.push_back("media:" + std::to_string(r->dialogMode));
      if (g_user->mediaStatus != stOk) return g_user->mediaStatus;
      const uiMediaRequest& a = g_user->media;
      r->resultKind = a.resultKind, r->drive = a.drive, r->remember = a.remember, r->offlineOverride = a.offlineOverride;
      if (r->path && !g_user->mediaPath.empty()) *r->path = strFromFileName(g_user->mediaPath);
      return statusCode{stOk};
    };
    setUiServices(&u);
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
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
    base_ = testenv::freshDir("access");
    pf::makeFolders(base_ + "/disk/Photos/2019");
    pf::makeFolders(base_ + "/share/music");
    fake_.block("8:33", "sdc", "sdc1", false);
    fake_.volume(base_ + "/disk", 1000 * GB, 10 * GB);
    fake_.volume(base_ + "/share", 2000 * GB, 700 * GB);
    fake_.ids("/dev/sdc1", "DATA", "0badf00d-0000-4000-8000-000000000001", "ext4");
    fake_.install("61 1 8:33 / " + base_ + "/disk rw - ext4 /dev/sdc1 rw\n" +
                  "63 1 0:50 / " + base_ + "/share rw - cifs //server/share rw\n");
    testenv::writeFile(base_ + "/disk/" + drvVolInfoName,
                       "<disk-id>{11111111-2222-3333-4444-555555555555}</disk-id>");
    drveRegisterHooks();
    optSetBool(prfUseVolumeIDs, 0);
    optSetBool(prfIsOffline, 0);
  }
  void TearDown() override {
    dbSaveInjectFailure(0, stOk);
    optReleaseRecord();
  }
  // A saved volume catalog with a preferred path, a share path and a disc id.
  uint32_t catalog() {
    const uint32_t id = cftest::savedCatalog(true, 3, false);
    dbSetCatText(id, cePreferredPath, strFromView(u"/old/place", true));
    dbSetCatText(id, ceUncRoot, strFromView(u"\\\\old\\share", true));
    dbSetCatText(id, ceDiskId, strFromView(u"{OLD}", true));
    EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);
    return id;
  }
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
  EXPECT_EQ(text(id, ceStartPath), "Photos:2019:");
  EXPECT_TRUE(h->flags & catFlagFolderCatalog);
  EXPECT_EQ(h->capacity, 1000 * GB);
  EXPECT_EQ(h->freeBytes, 10 * GB);
  EXPECT_EQ(h->mediumKind, 0u);  // a fixed disk: "Local Disk"
  EXPECT_EQ(text(id, ceVolumeName), "DATA");
  EXPECT_EQ(text(id, ceDiskId), "{11111111-2222-3333-4444-555555555555}");
  EXPECT_FALSE(dbCatHasEntry(id, ceUncRoot));
  EXPECT_FALSE(dbCatHasEntry(id, cePreferredPath));
  EXPECT_EQ(h->changedFlags, 0);  // saved
  EXPECT_TRUE(user.asked("beep"));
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
  ASSERT_EQ(lsReconnectCatalog(id, nullptr), stOk);
  EXPECT_TRUE(user.asked("folder:8819"));
  EXPECT_EQ(text(id, ceVolumeName), "share");
  EXPECT_EQ(text(id, ceUncRoot), "\\\\server\\share");
  EXPECT_EQ(text(id, ceStartPath), "music:");
  EXPECT_EQ(dbGetCatPtr(id)->mediumKind, 9u);  // "Server Disk"
  EXPECT_FALSE(dbCatHasEntry(id, ceDiskId));
}

TEST_F(Access, AReconnectCancelledOrNotSavedChangesWhatItSays) {
  scriptedUser user;
  const uint32_t id = catalog();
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
  EXPECT_EQ(dbGetCatPtr(id)->changedFlags & (catChangedHeader | catChangedTexts), catChangedHeader | catChangedTexts);
  EXPECT_EQ(text(id, ceStartPath), "Photos:");
  EXPECT_EQ(dbGetCatPtr(id)->capacity, 1000 * GB);
  EXPECT_TRUE(user.asked("error:22011"));
  EXPECT_FALSE(user.asked("beep"));
}

}  // namespace
