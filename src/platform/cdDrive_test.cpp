// The drive table of audio CDs: the system's members on nodes that are no
// drives (this machine has none), and the replacement of single members.
#include "platform/cdDrive.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sysError.h"
#include "testEnv.h"

namespace {

using namespace pf;

TEST(cdDrive, NodesThatAreNoDrivesFailEachRequest) {
  EXPECT_EQ(cdDrive().open("/nonexistent/sr9"), nullptr);
  EXPECT_NE(lastError(), 0u);
  EXPECT_EQ(cdDrive().open(""), nullptr);
  cdDrive().close(nullptr);

  // A plain file opens, but answers no CD-ROM request.
  const std::string file = testenv::writeFile(testenv::freshDir() + "/not-a-drive", "x");
  cdDevice* d = cdDrive().open(file.c_str());
  ASSERT_NE(d, nullptr);
  cdTocHeader h{};
  cdTocDescriptor e{};
  cdSession s{};
  uint8_t mcn[14], isrc[13], text[64];
  size_t got = 99;
  EXPECT_FALSE(cdDrive().tocHeader(d, &h));
  EXPECT_NE(lastError(), 0u);
  EXPECT_FALSE(cdDrive().tocEntry(d, 1, &e));
  EXPECT_FALSE(cdDrive().tocEntry(d, cdLeadOutTrack, &e));
  EXPECT_FALSE(cdDrive().lastSession(d, &s));
  EXPECT_FALSE(cdDrive().catalogNumber(d, mcn));
  EXPECT_FALSE(cdDrive().isrc(d, 1, isrc));
  EXPECT_FALSE(cdDrive().cdTextRaw(d, text, sizeof text, &got));
  EXPECT_EQ(got, 0u);
  cdDrive().close(d);
}

int g_opens = 0;
cdDevice* countingOpen(const char*) {
  ++g_opens;
  return nullptr;
}
bool fixedHeader(cdDevice*, cdTocHeader* out) {
  *out = {1, 12};
  return true;
}

TEST(cdDrive, MembersAreReplacedOneByOne) {
  cdDriveTable t{};
  t.open = countingOpen;
  t.tocHeader = fixedHeader;
  setCdDriveTable(&t);
  EXPECT_EQ(cdDrive().open("/dev/sr0"), nullptr);
  EXPECT_EQ(g_opens, 1);
  cdTocHeader h{};
  EXPECT_TRUE(cdDrive().tocHeader(nullptr, &h));
  EXPECT_EQ(h.lastTrack, 12);
  // Members left null keep the system's: a null device is refused.
  uint8_t mcn[14];
  EXPECT_FALSE(cdDrive().catalogNumber(nullptr, mcn));
  setCdDriveTable(nullptr);
  EXPECT_FALSE(cdDrive().tocHeader(nullptr, &h));
  EXPECT_EQ(cdDrive().open("/nonexistent/sr0"), nullptr);
  EXPECT_EQ(g_opens, 1);
}

}  // namespace
