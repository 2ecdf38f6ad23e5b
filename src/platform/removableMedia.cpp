// Removable media: eject and load through the CD-ROM ioctls and udisks.
#include "platform/removableMedia.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pf {
namespace {

int openNodeDefault(const char* node) {
  // O_NONBLOCK lets the open succeed on a CD-ROM drive with no disc in it, which loading depends
  // on.
  int fd = ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // One int carries both results: 0 and above is a descriptor, below 0 the negated errno.
  return fd >= 0 ? fd : -errno;
}
void closeNodeDefault(int fd) {
  if (fd >= 0) ::close(fd);
}
int ioctlResult(int rc) { return rc < 0 ? errno : 0; }
int lockDoorDefault(int fd, bool locked) { return ioctlResult(::ioctl(fd, CDROM_LOCKDOOR, locked ? 1 : 0)); }
int ejectTrayDefault(int fd) { return ioctlResult(::ioctl(fd, CDROMEJECT, 0)); }
int closeTrayDefault(int fd) { return ioctlResult(::ioctl(fd, CDROMCLOSETRAY, 0)); }

// Positional initialisation: the order must follow the members of removableProbes. Several share a
// signature, so a swap of ejectTray and closeTray would still compile.
constexpr removableProbes kDefaults{openNodeDefault,  closeNodeDefault, lockDoorDefault, ejectTrayDefault,
                                    closeTrayDefault, udisksUnmount,    udisksEjectDrive};

// The one table in force, built on first use. It has no lock of its own.
removableProbes& slot() {
  static removableProbes p = kDefaults;
  return p;
}

mediaOutcome outcome(mediaAnswer a, int error = 0, std::string detail = {}) {
  mediaOutcome o;
  o.answer = a;
  o.error = error;
  o.detail = std::move(detail);
  return o;
}

// Maps a udisks answer to an outcome. Busy gets EBUSY, so it looks the same as a busy ioctl; a
// time-out counts as failed, with error 0 because there is no errno.
mediaOutcome ofBus(const busAnswer& b, const std::string& step) {
  switch (b.status) {
    case busStatus::ok: return outcome(mediaAnswer::done);
    case busStatus::absent: return outcome(mediaAnswer::noService, 0, step + ": " + b.error);
    case busStatus::busy: return outcome(mediaAnswer::busy, EBUSY, step + ": " + b.error);
    case busStatus::timedOut:
    case busStatus::failed: break;
  }
  return outcome(mediaAnswer::failed, 0, step + ": " + b.error);
}

// For example EBUSY with step "eject /dev/sr0" gives busy, and a detail of that step, a colon and
// the system's error text.
mediaOutcome ofErrno(int err, const std::string& step) {
  return outcome(err == EBUSY ? mediaAnswer::busy : mediaAnswer::failed, err, step + ": " + std::strerror(err));
}

// Unmounts every mounted volume of the entry's disk (a stick may hold several).
mediaOutcome unmountDisk(const std::vector<driveEntry>& table, const driveEntry& e) {
  for (const driveEntry& d : table) {
    // Partitions share the disk name: for "sdb" both /dev/sdb1 and /dev/sdb2 match. An entry
    // without a disk name matches by device alone.
    const bool sameDisk = !e.disk.empty() ? d.disk == e.disk : d.device == e.device;
    if (!sameDisk || d.state != mediumState::mounted || d.device.empty()) continue;
    // The first refusal ends the loop; volumes unmounted before it stay unmounted.
    mediaOutcome o = ofBus(removableProbe().unmount(d.device), "unmount " + d.device);
    if (o.answer != mediaAnswer::done) return o;
  }
  return outcome(mediaAnswer::done);
}

// The drive's device node: the whole disk ("/dev/sr0").
std::string nodeOf(const driveEntry& e) { return e.disk.empty() ? e.device : "/dev/" + e.disk; }

// Opens the node, moves the tray and closes the node again. Results travel as return values rather
// than through errno, so closing the node cannot overwrite the error of the ioctl.
mediaOutcome trayCall(const driveEntry& e, bool open) {
  const std::string node = nodeOf(e);
  const removableProbes& p = removableProbe();
  const int fd = p.openNode(node.c_str());
  if (fd < 0) return outcome(mediaAnswer::openFailed, -fd, "open " + node + ": " + std::strerror(-fd));
  int err = 0;
  std::string step;
  if (open) {
    // A door locked by another program would keep the disc in: unlock it
    // first. A drive that refuses this may still eject, so the eject decides.
    p.lockDoor(fd, false);
    err = p.ejectTray(fd);
    step = "eject " + node;
  } else {
    err = p.closeTray(fd);
    step = "close tray " + node;
  }
  // Reached on success and failure alike, so an opened descriptor is closed exactly once.
  p.closeNode(fd);
  return err ? ofErrno(err, step) : outcome(mediaAnswer::done);
}

// Every other class is turned away before a probe is called.
bool ejectable(driveClass k) {
  return k == driveClass::optical || k == driveClass::removable || k == driveClass::floppy;
}

}  // namespace

const removableProbes& removableProbe() { return slot(); }

void setRemovableProbes(const removableProbes* t) {
  // Starts from the defaults, not from the table in force, so nothing of an earlier registration
  // lingers. The pointers are copied, so the caller's table may be a local.
  removableProbes p = kDefaults;
  if (t) {
    if (t->openNode) p.openNode = t->openNode;
    if (t->closeNode) p.closeNode = t->closeNode;
    if (t->lockDoor) p.lockDoor = t->lockDoor;
    if (t->ejectTray) p.ejectTray = t->ejectTray;
    if (t->closeTray) p.closeTray = t->closeTray;
    if (t->unmount) p.unmount = t->unmount;
    if (t->ejectDrive) p.ejectDrive = t->ejectDrive;
  }
  slot() = p;
}

mediaOutcome ejectMedium(const std::vector<driveEntry>& table, size_t position) {
  if (position >= table.size()) return outcome(mediaAnswer::noDrive);
  const driveEntry& e = table[position];
  if (!ejectable(e.kind)) return outcome(mediaAnswer::notRemovable, 0, e.root);
  // Must come before the eject. Which volumes are mounted is taken from the caller's table, not
  // asked anew, so an outdated table can miss one.
  mediaOutcome o = unmountDisk(table, e);
  if (o.answer != mediaAnswer::done) return o;
  if (e.kind == driveClass::optical) return trayCall(e, true);
  // An entry without a device falls back to its disk: "sdb" gives "/dev/sdb".
  const std::string device = e.device.empty() ? nodeOf(e) : e.device;
  return ofBus(removableProbe().ejectDrive(device), "eject " + device);
}

mediaOutcome loadMedium(const std::vector<driveEntry>& table, size_t position) {
  if (position >= table.size()) return outcome(mediaAnswer::noDrive);
  const driveEntry& e = table[position];
  if (e.kind != driveClass::optical) return outcome(mediaAnswer::notRemovable, 0, e.root);
  // No unmount here: loading only closes the tray, whatever state the entry has.
  return trayCall(e, false);
}

const char* mediaAnswerText(mediaAnswer a) {
  switch (a) {
    case mediaAnswer::done: return "done";
    case mediaAnswer::notRemovable: return "not a removable drive";
    case mediaAnswer::noDrive: return "no such drive";
    case mediaAnswer::busy: return "in use";
    case mediaAnswer::noService: return "udisks is not running: a mounted volume cannot be unmounted";
    case mediaAnswer::openFailed: return "the device could not be opened";
    case mediaAnswer::failed: break;
  }
  // Also the answer for a value outside the enumeration.
  return "failed";
}

}  // namespace pf
