/*
 * Checks ejecting and loading against a made-up drive table, with probes that write down each call
 * instead of touching a device. A fakeProbes object registers the probes and points g at its
 * script; the test sets errors in that script, runs ejectMedium or loadMedium, then compares the
 * answer and the recorded calls. One test pins the exact call order for each drive class, another
 * where a failing step stops the sequence. The last one works on a real drive and runs only when
 * an environment variable names it.
 */
#include "platform/removableMedia.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using pf::driveClass;
using pf::driveEntry;
using pf::mediaAnswer;
using pf::mediumState;

// The calls the probes got, and what they answer.
struct script {
  std::vector<std::string> calls;
  int openError = 0;   // errno of the open
  int ejectError = 0;  // errno of CDROMEJECT and CDROMCLOSETRAY
  pf::busStatus unmount = pf::busStatus::ok;
  pf::busStatus ejectDrive = pf::busStatus::ok;
};
// The probes are plain function pointers, so their lambdas can capture nothing and reach the
// script through this global. It is null when no fakeProbes is alive.
script* g = nullptr;

// Keep one alive at a time: a second would take over g and the probe table, and the destructor
// resets both. g points into the object, so it must not be copied or moved either.
class fakeProbes {
 public:
  fakeProbes() {
    g = &s;
    // Null members would keep their defaults and reach the real system, so all seven are filled in
    // below.
    pf::removableProbes p{};
    p.openNode = [](const char* node) {
      g->calls.push_back(std::string("open ") + node);
      // 42 stands in for a descriptor; "close 42" in the calls then proves that the opened one was
      // closed.
      return g->openError ? -g->openError : 42;
    };
    p.closeNode = [](int fd) { g->calls.push_back("close " + std::to_string(fd)); };
    p.lockDoor = [](int, bool locked) {
      g->calls.push_back(locked ? "lock" : "unlock");
      return 0;
    };
    p.ejectTray = [](int) {
      g->calls.push_back("eject");
      return g->ejectError;
    };
    p.closeTray = [](int) {
      g->calls.push_back("close tray");
      return g->ejectError;
    };
    p.unmount = [](const std::string& d) {
      g->calls.push_back("udisks unmount " + d);
      // The status comes from the script, the text is fixed; on success the text goes unused.
      return pf::busAnswer{g->unmount, "Error.Fake: said no"};
    };
    p.ejectDrive = [](const std::string& d) {
      g->calls.push_back("udisks eject " + d);
      return pf::busAnswer{g->ejectDrive, "Error.Fake: said no"};
    };
    pf::setRemovableProbes(&p);
  }
  ~fakeProbes() {
    pf::setRemovableProbes(nullptr);
    g = nullptr;
  }
  script s;
};

driveEntry entry(driveClass k, mediumState st, const char* root, const char* device, const char* disk) {
  driveEntry e;
  e.kind = k;
  e.state = st;
  e.root = root;
  e.device = device;
  e.disk = disk;
  return e;
}

// Positions: 0 an empty optical drive, 1 a mounted disc, 2 a stick with two
// mounted partitions (3 is its second), 4 a fixed disk, 5 a share, 6 a RAM disk.
std::vector<driveEntry> machine() {
  // The share and the RAM disk have neither device nor disk. Seven entries make position 9 in the
  // tests out of range.
  return {entry(driveClass::optical, mediumState::empty, "/dev/sr0", "/dev/sr0", "sr0"),
          entry(driveClass::optical, mediumState::mounted, "/media/u/DISC", "/dev/sr1", "sr1"),
          entry(driveClass::removable, mediumState::mounted, "/media/u/STICK", "/dev/sdb1", "sdb"),
          entry(driveClass::removable, mediumState::mounted, "/media/u/STICK2", "/dev/sdb2", "sdb"),
          entry(driveClass::fixed, mediumState::mounted, "/", "/dev/sda1", "sda"),
          entry(driveClass::network, mediumState::mounted, "/mnt/share", "", ""),
          entry(driveClass::ramDisk, mediumState::mounted, "/mnt/ram", "", "")};
}

TEST(RemovableMedia, EjectAndLoadByDriveClass) {
  struct row {
    const char* what;
    size_t position;
    bool load;
    mediaAnswer answer;
    // Compared whole and in order: an unlock after the eject, or a missing close, fails the row.
    // An empty list shows that a refused drive was not touched.
    std::vector<std::string> calls;
  } rows[] = {
      {"optical, empty", 0, false, mediaAnswer::done, {"open /dev/sr0", "unlock", "eject", "close 42"}},
      {"optical, mounted", 1, false, mediaAnswer::done,
       {"udisks unmount /dev/sr1", "open /dev/sr1", "unlock", "eject", "close 42"}},
      {"stick: both volumes, then the drive", 2, false, mediaAnswer::done,
       {"udisks unmount /dev/sdb1", "udisks unmount /dev/sdb2", "udisks eject /dev/sdb1"}},
      {"fixed", 4, false, mediaAnswer::notRemovable, {}},
      {"share", 5, false, mediaAnswer::notRemovable, {}},
      {"RAM disk", 6, false, mediaAnswer::notRemovable, {}},
      {"no drive there", 9, false, mediaAnswer::noDrive, {}},
      {"load: optical", 0, true, mediaAnswer::done, {"open /dev/sr0", "close tray", "close 42"}},
      {"load: mounted optical", 1, true, mediaAnswer::done, {"open /dev/sr1", "close tray", "close 42"}},
      {"load: stick", 2, true, mediaAnswer::notRemovable, {}},
      {"load: fixed", 4, true, mediaAnswer::notRemovable, {}},
      {"load: share", 5, true, mediaAnswer::notRemovable, {}},
      {"load: RAM disk", 6, true, mediaAnswer::notRemovable, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Fresh for each row, so that calls do not pile up from one row to the next.
    fakeProbes f;
    const pf::mediaOutcome o = r.load ? pf::loadMedium(machine(), r.position) : pf::ejectMedium(machine(), r.position);
    EXPECT_EQ(o.answer, r.answer) << o.detail;
    EXPECT_EQ(f.s.calls, r.calls);
  }
}

TEST(RemovableMedia, FailuresOfEachStepStopThereAndSayWhy) {
  struct row {
    const char* what;
    size_t position;
    int openError, ejectError;
    pf::busStatus unmount, ejectDrive;
    mediaAnswer answer;
    // The number of calls shows where the sequence stopped. A refused disc eject counts 4: open,
    // unlock, eject and the close that still follows. A stick refused at the drive counts 3: two
    // unmounts and the eject. A busy first volume counts 1, as the second is not tried.
    size_t calls;
    const char* detail;
  } rows[] = {
      {"disc in use", 0, 0, EBUSY, pf::busStatus::ok, pf::busStatus::ok, mediaAnswer::busy, 4, "eject /dev/sr0"},
      {"eject refused", 0, 0, EIO, pf::busStatus::ok, pf::busStatus::ok, mediaAnswer::failed, 4, "eject /dev/sr0"},
      {"node not opened", 0, EACCES, 0, pf::busStatus::ok, pf::busStatus::ok, mediaAnswer::openFailed, 1,
       "open /dev/sr0"},
      {"mounted disc without udisks", 1, 0, 0, pf::busStatus::absent, pf::busStatus::ok, mediaAnswer::noService, 1,
       "unmount /dev/sr1"},
      {"mounted disc busy", 1, 0, 0, pf::busStatus::busy, pf::busStatus::ok, mediaAnswer::busy, 1,
       "unmount /dev/sr1"},
      {"stick volume busy", 2, 0, 0, pf::busStatus::busy, pf::busStatus::ok, mediaAnswer::busy, 1,
       "unmount /dev/sdb1"},
      {"stick without udisks", 2, 0, 0, pf::busStatus::absent, pf::busStatus::ok, mediaAnswer::noService, 1,
       "unmount /dev/sdb1"},
      {"stick drive refused", 2, 0, 0, pf::busStatus::ok, pf::busStatus::failed, mediaAnswer::failed, 3,
       "eject /dev/sdb1"},
      {"stick eject timed out", 2, 0, 0, pf::busStatus::ok, pf::busStatus::timedOut, mediaAnswer::failed, 3,
       "eject /dev/sdb1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fakeProbes f;
    // Set after construction, before the call: the probes read the script at the moment they run.
    f.s.openError = r.openError;
    f.s.ejectError = r.ejectError;
    f.s.unmount = r.unmount;
    f.s.ejectDrive = r.ejectDrive;
    const pf::mediaOutcome o = pf::ejectMedium(machine(), r.position);
    EXPECT_EQ(o.answer, r.answer);
    EXPECT_EQ(f.s.calls.size(), r.calls);
    // Only the step and the device are looked for, since the system's error text after them may
    // vary.
    EXPECT_NE(o.detail.find(r.detail), std::string::npos) << o.detail;
  }
  // The fakes of the loop are gone by now, so this one has g to itself. ejectError also drives
  // closeTray, which makes the load answer busy.
  fakeProbes f;
  f.s.ejectError = EBUSY;
  EXPECT_EQ(pf::loadMedium(machine(), 0).answer, mediaAnswer::busy);
}

// With a real optical drive named in ORVISTO_TEST_OPTICAL ("/dev/sr0",
// never in CI): its tray is opened and closed again, without a disc.
TEST(RemovableMedia, RealOpticalDriveOpensAndClosesItsTray) {
  const char* node = std::getenv("ORVISTO_TEST_OPTICAL");
  // An unset and an empty variable both skip the test.
  if (!node || !*node) GTEST_SKIP() << "ORVISTO_TEST_OPTICAL names no drive";
  const std::string n = node;
  // The disk name is what follows the last slash: "/dev/sr0" gives "sr0", from which the node is
  // built again as "/dev/sr0". Only a node directly under /dev survives this round trip. The state
  // is empty, so no unmount is attempted.
  std::vector<driveEntry> t{entry(driveClass::optical, mediumState::empty, node, node, n.substr(n.rfind('/') + 1).c_str())};
  const pf::mediaOutcome out = pf::ejectMedium(t, 0);
  EXPECT_EQ(out.answer, mediaAnswer::done) << out.detail;
  // Runs even when the eject failed, as EXPECT does not end the test, so the tray is not left
  // open.
  const pf::mediaOutcome in = pf::loadMedium(t, 0);
  EXPECT_EQ(in.answer, mediaAnswer::done) << in.detail;
}

}  // namespace
