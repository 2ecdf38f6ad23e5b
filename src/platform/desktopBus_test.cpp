/*
 * Checks the file URI functions on fixed pairs and the bus calls against a fake desktop on a
 * private bus. Each bus test starts a fakeDesktop with the services it names, makes the calls and
 * then compares the fake's record of what arrived, as tab-separated lines in order of arrival.
 * Services that were not named are absent, which is how the absent status is tested. The bus tests
 * are skipped when no private bus can be had.
 */
#include "platform/desktopBus.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "privateBus.h"
#include "testEnv.h"

namespace {

using testbus::fakeDesktop;

// ---- file URIs ----------------------------------------------------------------------

TEST(FileUris, EveryByteOutsideTheUnreservedSetIsEscapedAndDecodesBack) {
  // The second and third strings differ only where a path holds sub-delimiters, as in "it's
  // (1)+[2]": the thumbnail form keeps the apostrophe, brackets and plus but still escapes the
  // square ones.
  struct row {
    std::string path, uri, thumbnailUri;
  } rows[] = {
      {"/a/b.jpg", "file:///a/b.jpg", "file:///a/b.jpg"},
      {"/x/a b\"c%d.jpg", "file:///x/a%20b%22c%25d.jpg", "file:///x/a%20b%22c%25d.jpg"},
      {"/x/caf\xc3\xa9 \xff.png", "file:///x/caf%C3%A9%20%FF.png", "file:///x/caf%C3%A9%20%FF.png"},
      {"/x/it's (1)+[2]#?.txt", "file:///x/it%27s%20%281%29%2B%5B2%5D%23%3F.txt",
       "file:///x/it's%20(1)+%5B2%5D%23%3F.txt"},
      {"/x/-v.jpg~", "file:///x/-v.jpg~", "file:///x/-v.jpg~"},
      {"/x/a\nb\\c", "file:///x/a%0Ab%5Cc", "file:///x/a%0Ab%5Cc"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(pf::fileUri(r.path), r.uri);
    EXPECT_EQ(pf::fileUriForThumbnails(r.path), r.thumbnailUri);
    // Both forms must decode to the same bytes, the lone 0xFF included.
    for (const std::string& u : {r.uri, r.thumbnailUri}) {
      std::string back;
      ASSERT_TRUE(pf::pathOfFileUri(u, &back));
      EXPECT_EQ(back, r.path);
    }
  }
  // Carries a known value through all refusals, to show that a failed decode does not touch the
  // output.
  std::string p = "unchanged";
  for (const char* bad : {"http://host/a", "file:///a%2", "file:///a%zz", "file://host/a", "file:relative", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(pf::pathOfFileUri(bad, &p));
  }
  EXPECT_EQ(p, "unchanged");
  ASSERT_TRUE(pf::pathOfFileUri("file://localhost/a%20b", &p));
  EXPECT_EQ(p, "/a b");
}

// ---- the services on a private bus ------------------------------------------------------

class DesktopBus : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the bodies may rely on the bus.
  void SetUp() override {
    if (!testbus::privateBus()) GTEST_SKIP() << "no dbus-daemon";
  }
};

TEST_F(DesktopBus, ShowItemsHandsTheUrisAndAnAbsentServiceAnswersAbsent) {
  {
    // The inner scope ends the fake before the last call of the test, which then finds the file
    // manager gone.
    fakeDesktop fake({"fm"});
    ASSERT_TRUE(fake.ok());
    const std::string uri = pf::fileUri("/x/a b\xff.jpg");
    EXPECT_EQ(pf::showItems({uri}).status, pf::busStatus::ok);
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"ShowItems\t" + uri});
    // The portal and the thumbnail service are not there.
    const pf::busAnswer a = pf::openFileChooser(0);
    EXPECT_EQ(a.status, pf::busStatus::absent);
    // The error text must keep the D-Bus name, since it is what reaches the log.
    EXPECT_NE(a.error.find("ServiceUnknown"), std::string::npos) << a.error;
    EXPECT_EQ(pf::queueThumbnail(uri, "image/jpeg", "large").status, pf::busStatus::absent);
  }
  EXPECT_EQ(pf::showItems({pf::fileUri("/x")}).status, pf::busStatus::absent);
}

TEST_F(DesktopBus, ThePortalGetsAReadOnlyDescriptorOfTheFileAndAsks) {
  fakeDesktop fake({"portal"});
  ASSERT_TRUE(fake.ok());
  const std::string file = testenv::writeFile(testenv::freshDir("portal") + "/open me.txt", "x");
  // Opened read-only on purpose: the fake reports the access mode of the descriptor it receives.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(pf::openFileChooser(fd).ok());
  ::close(fd);
  const std::vector<std::string> calls = fake.calls();
  ASSERT_EQ(calls.size(), 1u);
  std::string recorded;
  ASSERT_TRUE(pf::pathOfFileUri("file://" + calls[0].substr(calls[0].rfind('\t') + 1), &recorded));
  EXPECT_EQ(calls[0].substr(0, calls[0].rfind('\t')), "OpenFile\task\tread-only");
  EXPECT_EQ(recorded, file);
}

TEST_F(DesktopBus, UdisksUnmountsAndEjectsByTheBlockDeviceAndTellsBusy) {
  fakeDesktop fake({"udisks"});
  ASSERT_TRUE(fake.ok());
  EXPECT_TRUE(pf::udisksUnmount("/dev/sdb1").ok());
  EXPECT_TRUE(pf::udisksEjectDrive("/dev/sdb1").ok());
  const pf::busAnswer busy = pf::udisksUnmount("/dev/busy1");
  EXPECT_EQ(busy.status, pf::busStatus::busy);
  EXPECT_NE(busy.error.find("target is busy"), std::string::npos);
  // The full order matters: each operation looks its device up anew, and the eject reads Drive
  // between the look-up and Eject.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"ResolveDevice\t/dev/sdb1", "Unmount\tsdb1",
                                                    "ResolveDevice\t/dev/sdb1", "Get\tsdb1\tDrive", "Eject\tsdb1",
                                                    "ResolveDevice\t/dev/busy1", "Unmount\tbusy1"}));
}

TEST_F(DesktopBus, TheThumbnailServiceIsQueuedOneFileWithItsTypeAndFlavour) {
  fakeDesktop fake({"thumb"});
  ASSERT_TRUE(fake.ok());
  const std::string uri = pf::fileUriForThumbnails("/x/nothumb.jpg");
  EXPECT_TRUE(pf::queueThumbnail(uri, "image/jpeg", "x-large").ok());
  EXPECT_EQ(fake.calls(), std::vector<std::string>{"Queue\t" + uri + "\timage/jpeg\tx-large"});
  // Only the types of "file" URIs count.
  std::vector<std::string> types{"old"};
  EXPECT_TRUE(pf::thumbnailTypes(&types).ok());
  // The earlier "old" must be gone, as the list is replaced and not extended.
  EXPECT_EQ(types, (std::vector<std::string>{"image/jpeg", "image/png"}));
}

}  // namespace
