// The scan's reader hooks over a recorded drive: the table of contents that
// the volume preparation gets (an extended CD's tracks and kinds, its
// lead-out and the freedb id of its audio session).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "generatorlink/scanMetadata.h"
#include "platform/volumes.h"
#include "readers/media/audioCd.h"
#include "readers/media/fakeCdDrive_test.h"
#include "scan/scanHooks.h"
#include "testEnv.h"

namespace {

std::map<uint8_t, pf::cdTocDescriptor> g_entries;
uint32_t g_sessionLba = 0;

TEST(smdScanHooks, ExtendedCdTable) {
  pf::cdDriveTable t{};
  t.open = [](const char* node) -> pf::cdDevice* {
    static int any;
    return std::string(node) == "/dev/sr0" ? reinterpret_cast<pf::cdDevice*>(&any) : nullptr;
  };
  t.close = [](pf::cdDevice*) {};
  t.tocHeader = [](pf::cdDevice*, pf::cdTocHeader* h) {
    *h = {1, 3};
    return true;
  };
  t.tocEntry = [](pf::cdDevice*, uint8_t track, pf::cdTocDescriptor* out) {
    auto it = g_entries.find(track);
    if (it == g_entries.end()) return false;
    *out = it->second;
    return true;
  };
  t.lastSession = [](pf::cdDevice*, pf::cdSession* s) {
    *s = {g_sessionLba, 1};
    return true;
  };
  pf::setCdDriveTable(&t);
  const std::string dir = testenv::freshDir("drives");
  testenv::writeFile(dir + "/mountinfo", "");
  testenv::writeFile(dir + "/sys/block/sr0/size", "0\n");
  pf::volumeSources s;
  s.mountTable = dir + "/mountinfo";
  s.sysRoot = dir + "/sys";
  pf::setVolumeSources(&s);
  pf::volumeProbes p{};
  p.discStatus = [](const char*) { return int(pf::cdsMixed); };
  pf::setVolumeProbes(&p);

  // Two audio tracks, then track 3 in a data session.
  const uint32_t dataStart = 30000 + 11400;
  g_entries = {{1, at(1, 150)}, {2, at(2, 15000)}, {3, at(3, dataStart, true)}, {0xAA, at(0xAA, dataStart + 9000)}};
  g_sessionLba = dataStart - 150;
  smdRegisterScanHooks();
  scnDiscToc toc{};
  ASSERT_EQ(scnReadersUp().readToc(0, &toc), stOk);
  EXPECT_EQ(toc.firstTrack, 1);
  EXPECT_EQ(toc.lastTrack, 3);
  EXPECT_EQ(toc.start[0], 150u);
  EXPECT_EQ(toc.start[2], dataStart);
  EXPECT_EQ(toc.dataTrack[1], 0);
  EXPECT_EQ(toc.dataTrack[2], 1);
  EXPECT_EQ(toc.leadOut, dataStart + 9000);
  // The audio session's id: two tracks up to the adapted lead-out.
  const uint32_t starts[2] = {150, 15000};
  EXPECT_EQ(toc.freedbId, cdFreedbNumber(starts, 2, dataStart - 11400));
  EXPECT_EQ(toc.freedbId & 0xFF, 2u);
  // No drive at the position.
  EXPECT_NE(scnReadersUp().readToc(1, &toc), stOk);

  scnSetReaderHooks(nullptr);
  scnSetGeneratorHooks(nullptr);
  pf::setCdDriveTable(nullptr);
  pf::setVolumeSources(nullptr);
  pf::setVolumeProbes(nullptr);
}

}  // namespace
