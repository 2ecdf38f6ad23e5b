#include "scan/scanPrepare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "database/dbCatNames.h"
#include "dbCatalogs.h"
#include "database/dbCodes.h"
#include "driveFixtures_test.h"
#include "prefs/options.h"
#include "scan/scanRun.h"
#include "scan/scanThread.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

using namespace drvtest;

// A disc of the given track starts (frames, lead-in included), data tracks
// marked, and lead-out.
scnDiscToc disc(std::initializer_list<uint32_t> starts, uint32_t leadOut, std::initializer_list<int> data = {}) {
  scnDiscToc t{};
  t.firstTrack = 1;
  t.lastTrack = uint8_t(starts.size());
  int i = 0;
  for (uint32_t s : starts) t.start[i++] = s;
  for (int d : data) t.dataTrack[d] = 1;
  t.leadOut = leadOut;
  return t;
}

// The disc numbers of a table of TOCs: the Windows serial (with the lead-out
// part below three tracks) and the playing time.
TEST(discNumbers, SerialsAndSeconds) {
  const struct {
    const char* what;
    scnDiscToc toc;
    uint32_t serial, freedb, seconds;
  } rows[] = {
      // 00:02:00 and 03:00:00 (13,500 frames), lead-out 05:00:00.
      {"two tracks", disc({150, 13500}, 22500), ((0u << 16) | (2u << 8)) + ((3u << 16)) + (22500 - 150), 0, 298},
      // three tracks: no lead-out part.
      {"three tracks", disc({150, 4650, 9150}, 15000),
       ((0u << 16) | (2u << 8)) + ((1u << 16) | (2u << 8)) + ((2u << 16) | (2u << 8)), 0, 198},
      {"one track with frames", disc({182}, 7607), ((0u << 16) | (2u << 8) | 32u) + (7607 - 182), 0, 99},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(scnAudioCdSerial(r.toc), r.serial);
    EXPECT_EQ(scnTocSeconds(r.toc), r.seconds);
  }
}

struct tocScript {
  scnDiscToc toc{};
  bool has = false;
};
tocScript gToc;

class prepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    standardMachine(fake_);
    gToc = tocScript{};
    scnReaderHooks h{};
    h.readToc = [](uint32_t, scnDiscToc* out) -> statusCode {
      if (!gToc.has) return stFail;
      *out = gToc.toc;
      return stOk;
    };
    scnSetReaderHooks(&h);
    memInitFDA(&texts, 1000, false);
  }
  void TearDown() override {
    memFreeFDA(&texts);
    scnSetReaderHooks(nullptr);
    setUiServices(nullptr);
    optReleaseRecord();
  }
  statusCode prepare(const std::string& path, bool unattended = false) {
    memFreeFDA(&texts);
    memInitFDA(&texts, 1000, false);
    header = CatHeader{};
    header.catalogId = 2;
    r = ScanRecord{};
    r.unattended = unattended;
    strBlock p = strFromFileName(path);
    const statusCode st = scnPrepareVolume(&r, &header, &texts, p);
    memFreeDA(&p);
    if (st == stOk) scnSlot(-1, r.serialized, r.unattended);
    return st;
  }
  std::string entry(uint32_t type) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (memGetFDA(&texts, 2, type, &n, &d) != stOk) return "-";
    return std::string(reinterpret_cast<char*>(d), n);
  }

  fakeSystem fake_;
  FDA texts{};
  CatHeader header{};
  ScanRecord r{};
};

// Volume and folder scans, shares and volumes without a label.
TEST_F(prepareTest, VolumeAndFolderScans) {
  const struct {
    const char* path;
    bool folder;
    const char* name;
    const char* start;   // entry 13, "-" for none
    uint32_t kind;
    const char* unc;     // entry 512
    const char* title;   // the progress window's caption
  } rows[] = {
      {"/media/user/PHOTOS", false, "PHOTOS", "-", 10, "-", "Scanning...  PHOTOS (/media/user/PHOTOS)"},
      {"/media/user/PHOTOS/Photos", true, "Photos", "Photos:", 10, "-", "Scanning...  Photos (/media/user/PHOTOS/Photos)"},
      {"/media/user/PHOTOS/Photos/", true, "Photos", "Photos:", 10, "-", "Scanning...  Photos (/media/user/PHOTOS/Photos/)"},
      {"/media/user/PHOTOS/Photos/2019", true, "2019", "Photos:2019:", 10, "-",
       "Scanning...  2019 (/media/user/PHOTOS/Photos/2019)"},
      {"/mnt/share", false, "share", "-", 9, "\\\\server\\share", "Scanning...  share (/mnt/share \u00B7 //server/share)"},
      {"/", false, "New Catalog", "-", 0, "-", "Scanning...  New Catalog (/)"},
  };
  static std::string title;
  uiServices u{};
  u.progressTitle = [](uint32_t, const strBlock& t) { title = strToFileName(t); };
  setUiServices(&u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    title.clear();
    ASSERT_EQ(prepare(row.path), stOk);
    EXPECT_EQ(title, row.title);
    EXPECT_EQ((header.flags & catFlagFolderCatalog) != 0, row.folder);
    EXPECT_EQ(entry(ceName), row.name);
    EXPECT_EQ(entry(ceStartPath), row.start);
    EXPECT_EQ(entry(ceUncRoot), row.unc);
    if (row.kind) {
      EXPECT_EQ(header.mediumKind, row.kind);
    }
    EXPECT_EQ(entry(ceVolumeSerial).size(), 4u);
    EXPECT_NE(entry(ceFileSystemName), "-");
    EXPECT_EQ(entry(ceUuid).size(), 38u);
    EXPECT_NE(header.uuidChecksum, 0u);
    EXPECT_GT(header.capacity, 0u);
  }
  ASSERT_EQ(prepare("/media/user/PHOTOS"), stOk);
  EXPECT_EQ(entry(ceVolumeName), "PHOTOS");
  EXPECT_EQ(header.capacity, 16 * GB);
  EXPECT_EQ(header.freeBytes, 3 * GB);
  EXPECT_EQ(r.expectedBytes, 13 * GB);
}

// An optical drive holding an audio disc: kind 5, with data tracks 11, both
// with the disc record.
TEST_F(prepareTest, AudioDiscs) {
  gToc.has = true;
  gToc.toc = disc({150, 13500}, 22500);
  gToc.toc.freedbId = 0x0B012A02u;
  ASSERT_EQ(prepare("/media/user/CD ROM"), stOk);
  EXPECT_EQ(header.mediumKind, 5u);
  std::string rec = entry(ceDiscRecord);
  ASSERT_EQ(rec.size(), 24u);
  const auto* b = reinterpret_cast<const uint8_t*>(rec.data());
  EXPECT_EQ(getBE32(b), 298u);
  EXPECT_EQ(getBE32(b + 4), 0x0B012A02u);  // the reader's freedb id as it stands
  EXPECT_EQ(getBE32(b + 20), 1u);
  gToc.toc = disc({150, 13500, 20000}, 22500, {2});
  ASSERT_EQ(prepare("/media/user/CD ROM"), stOk);
  EXPECT_EQ(header.mediumKind, 11u);
  EXPECT_EQ(entry(ceDiscRecord).size(), 24u);
  // A data disc stays a CD-ROM without the record.
  gToc.toc = disc({150}, 22500, {0});
  ASSERT_EQ(prepare("/media/user/CD ROM"), stOk);
  EXPECT_EQ(header.mediumKind, 4u);
  EXPECT_EQ(entry(ceDiscRecord), "-");
}

// An unreadable volume: an unattended scan ends at once with 22501 and
// nothing is ejected; an attended one waits, and "Stop" ends the wait.
TEST_F(prepareTest, UnreadableVolume) {
  ASSERT_EQ(prepare("/dev/sr1", true), stMediumUnavailable);
  uHandle cancel = pf::eventCreate(false);
  r = ScanRecord{};
  std::thread stop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pf::eventSet(cancel);
  });
  header = CatHeader{};
  r.cancelEvent = cancel;
  strBlock p = strFromFileName("/dev/sr1");
  EXPECT_EQ(scnPrepareVolume(&r, &header, &texts, p), stCancelled);
  memFreeDA(&p);
  stop.join();
  pf::eventClose(cancel);
}

// A volume that already has a catalog: the dialog's Update turns the scan
// into an update of it; Cancel ends the preparation; unattended scans never ask.
TEST_F(prepareTest, ExistingCatalog) {
  dbTestStorage storage;
  ASSERT_EQ(prepare("/media/user/PHOTOS"), stOk);
  CatHeader h = header;
  h.catalogId = dbNextCatalogId();
  FDA copy{};
  memInitFDA(&copy, 1000, false);
  memAppendFDA(&texts, &copy, true);
  memSetFDAId(&copy, h.catalogId);
  ASSERT_EQ(dbAddCatalog(h, &copy), stOk);
  static int asked = 0;
  static int32_t answer = 0;
  uiServices u{};
  u.catalogExists = [](uint32_t) -> int32_t {
    ++asked;
    return answer;
  };
  setUiServices(&u);
  answer = -1;
  EXPECT_EQ(prepare("/media/user/PHOTOS"), stFail);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(prepare("/media/user/PHOTOS", true), stOk);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(r.isUpdate);
  answer = uiCatalogCreateNew;
  EXPECT_EQ(prepare("/media/user/PHOTOS"), stOk);
  EXPECT_FALSE(r.isUpdate);
  EXPECT_EQ(entry(ceName), "PHOTOS");
}

}  // namespace
