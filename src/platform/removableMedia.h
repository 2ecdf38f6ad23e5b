// Ejecting and loading the media of the drives of the drive table
// (volumes.h).
//
// - An optical drive is opened by its device node read-only and without
//   blocking (O_RDONLY | O_NONBLOCK | O_CLOEXEC), its door unlocked
//   (CDROM_LOCKDOOR 0) and the disc ejected (CDROMEJECT); loading closes the
//   tray (CDROMCLOSETRAY). The kernel refuses to eject a mounted disc, so a
//   mounted one is first unmounted through udisks.
// - A removable drive (a USB stick, a card reader) or a floppy drive: every
//   mounted volume of its disk is unmounted through udisks, then the drive
//   is ejected through udisks. Only optical drives can be loaded.
// - Fixed disks, network shares and RAM disks are never asked.
//
// Without udisks a mounted volume cannot be unmounted, so its drive cannot
// be ejected (noService). The steps are a replaceable table of probes, as
// the drive table's are, so that tests see every call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktopBus.h"
#include "platform/volumes.h"

namespace pf {

enum class mediaAnswer : uint8_t {
  done,
  notRemovable,  // a fixed disk, a share, a RAM disk; loading: anything but an optical drive
  noDrive,       // no drive at that position
  busy,          // the volume or the drive is in use (EBUSY, udisks' DeviceBusy)
  noService,     // udisks is not there to unmount or eject
  openFailed,    // the device node could not be opened
  failed,        // an ioctl or a udisks call failed
};

struct mediaOutcome {
  mediaAnswer answer = mediaAnswer::failed;
  int error = 0;       // errno of a failed open or ioctl
  std::string detail;  // the step that failed and the device, the bus's error text
};

struct removableProbes {
  // The device node opened as above: a descriptor, or -errno.
  int (*openNode)(const char* node);
  void (*closeNode)(int fd);
  // CDROM_LOCKDOOR, CDROMEJECT, CDROMCLOSETRAY: 0 or the errno.
  int (*lockDoor)(int fd, bool locked);
  int (*ejectTray)(int fd);
  int (*closeTray)(int fd);
  // Default: udisksUnmount, udisksEjectDrive (desktopBus.h).
  busAnswer (*unmount)(const std::string& device);
  busAnswer (*ejectDrive)(const std::string& device);
};
const removableProbes& removableProbe();
// Registers probes; null members keep their defaults, nullptr restores all.
void setRemovableProbes(const removableProbes* t);

// The medium of the drive at the position of the table.
mediaOutcome ejectMedium(const std::vector<driveEntry>& table, size_t position);
mediaOutcome loadMedium(const std::vector<driveEntry>& table, size_t position);

// A short English name of the answer, for log lines.
const char* mediaAnswerText(mediaAnswer a);

}  // namespace pf
