// Volumes and drives of the platform layer: the mount table, the drive
// table built from it, and what the system tells about a drive's volume
// (label, UUID, file system, sizes, optical disc state, SCSI address).
//
// The drive table stands in for the drive letters of the design: a drive is
// a position in this list.
// - Optical drives (/sys/block/sr*) come first, in the order of their
//   numbers, whether or not a disc is mounted: a position chosen for a disc
//   drive keeps naming that drive while discs come and go. A mounted disc's
//   entry has the mount point as root; a drive without a mounted disc has
//   its device node as root and is "empty", or "audio" when the disc status
//   says audio or mixed (an audio CD has no file system to mount).
// - Then the mounts, in mount-table order, one per device: of block
//   devices the first mount of the whole file system (a bind mount of a part
//   of it, or a repeated mount, is dropped; a device mounted only through
//   such binds is not a drive), network file systems (cifs, smb3, nfs, nfs4,
//   fuse.sshfs) and tmpfs or ramfs mounted below /media, /mnt or /run/media
//   as RAM disks. Pseudo file systems and snap images are no drives.
// - Floppy drives (/sys/block/fd*) last, and only when asked for: they
//   stand for drive A:, which the design leaves out of lists unless asked.
//
// The sources of the table (the mount table file, the /sys and /dev trees)
// and the probes that ask devices and volumes can be replaced for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

// ---- the mount table -------------------------------------------------------------

struct mountEntry {
  std::string mountPoint;    // the raw bytes, escapes undone
  std::string root;          // the mount's root within its file system ("/" for the whole)
  std::string source;        // "/dev/sdb1", "//server/share", "server:/export", "tmpfs"
  std::string fsType;        // "ext4", "vfat", "cifs", "fuse.sshfs"
  std::string superOptions;  // the file system's own options ("subvol=/@" ...)
  uint32_t major = 0, minor = 0;
};

// The mount table in its order; empty when it cannot be read.
std::vector<mountEntry> readMountTable();

// The entry of the table whose mount point holds the absolute path: the
// longest one that is a whole-name prefix of its text (a later mount on the
// same point hides the earlier one). Null for a relative path.
const mountEntry* mountHolding(const std::vector<mountEntry>& table, const std::string& path);

// ---- the drive table -------------------------------------------------------------

enum class driveClass : uint8_t { fixed, removable, optical, floppy, network, ramDisk };
enum class mediumState : uint8_t { mounted, empty, audio };

struct driveEntry {
  std::string root;    // the mount point, or the device node of a drive without a mounted volume
  std::string device;  // the device node ("/dev/sdb1"); empty for network shares and RAM disks
  std::string disk;    // the kernel's name of the whole disk ("sdb", "sr0"); empty when none
  std::string fsType;  // of the mount table; empty without a mounted volume
  std::string source;  // of the mount table
  driveClass kind = driveClass::fixed;
  mediumState state = mediumState::mounted;
};

// The drive list as described above; floppies adds the floppy drives.
std::vector<driveEntry> listDriveEntries(bool floppies);

// The RAM volumes (tmpfs, ramfs) the drive list leaves out, those mounted
// outside /media, /mnt and /run/media ("/tmp", "/dev/shm"), each once, in
// the order of the table, as RAM disks: where the volume of a catalog made of
// a folder on one is looked for when no drive matched.
std::vector<driveEntry> listRamVolumes();

// The mount that holds an absolute path (the longest mount point of the
// table that is a whole-name prefix of its text), classified as in the
// drive list: a tmpfs or ramfs anywhere is a RAM disk, a pseudo file system
// a fixed drive. False for a relative path or an unreadable table.
bool driveOfPath(const std::string& path, driveEntry* out);

// Whether the kind of file system is one of the network ones above.
bool isNetworkFs(const std::string& fsType);

// True for a device node given as a drive root ("/dev/sr1": a name directly
// below /dev that is no folder). Such a root has no volume to measure.
bool isDeviceRoot(const std::string& path);

// The share path of a network mount's source, written with '/':
// "//server/share" for cifs and smb3, "//server/export/path" for NFS's
// "server:/export/path", "//host/path" for sshfs's "user@host:path"; a
// trailing '/' after the share is dropped. Empty for other sources.
std::string uncOfSource(const std::string& fsType, const std::string& source);

// ---- what the system tells about a volume ----------------------------------------------

struct volumeIds {
  std::string label;    // UTF-8 as the file system holds it
  std::string uuid;     // as blkid writes it ("1234-ABCD", "3EAE4AD3006FF893", "5fbf8693-...")
  std::string type;     // blkid's type ("vfat", "ntfs", "ext4")
  std::string version;  // "FAT32", "FAT16" ...; empty when not known
};

// Reads label, UUID and type of the file system on a device or image file
// with libblkid. When the device cannot be opened (a user without access to
// block devices), from blkid's cache, else from the udev links below
// /dev/disk/by-label and /dev/disk/by-uuid. False when nothing is known.
bool probeVolumeIds(const std::string& device, volumeIds* out);

// The volume serial Windows reports for the file system, so that catalogs
// made there still match: "ABCD-1234" of vfat and exFAT gives 0xABCD1234,
// NTFS the low 32 bits of its 64-bit serial, ISO 9660 and UDF 0, other file
// systems the first four bytes of their UUID (its first eight hex digits).
// 0 without a UUID.
uint32_t windowsSerial(const std::string& type, const std::string& uuid);

// The file-system name Windows reports where there is one: "FAT32", "FAT",
// "exFAT", "NTFS", "CDFS", "UDF"; other types keep their own name.
std::string windowsFsName(const std::string& type, const std::string& version);

// Capacity of a whole disk from /sys/block/<disk>/size; 0 when unknown.
uint64_t diskBytes(const std::string& disk);

// The SCSI address host:channel:target:lun of a disk (from its device link
// in /sys/class/block); false when it has none or a part exceeds 255.
bool scsiAddress(const std::string& disk, uint8_t out[4]);

// Answers of the optical drive ioctls (linux/cdrom.h).
enum : int {
  cdsNoInfo = 0,
  cdsNoDisc = 1,
  cdsTrayOpen = 2,
  cdsDriveNotReady = 3,
  cdsDiscOk = 4,
  cdsAudio = 100,
  cdsData1 = 101,
  cdsData2 = 102,
  cdsXa21 = 103,
  cdsXa22 = 104,
  cdsMixed = 105,
};

// ---- a file in a volume's root ---------------------------------------------------------

// Writes a small file of the program into a folder anew, read-only (mode
// 0444) and hidden (by its leading dot; on FAT volumes also by the hidden
// attribute), never through a link: an old entry of that name is removed as
// itself (a symbolic link goes, its target stays untouched), the new file is
// made exclusively without following links, and its mode is set through its
// descriptor. *created tells whether the file came to exist (a write that
// failed after that leaves it in place). 0 or the Windows error number.
uint32_t replaceReadOnlyFile(const std::string& folder, const std::string& name, const std::string& bytes,
                             bool* created);

// ---- replaceable sources and probes ------------------------------------------------------

struct volumeSources {
  std::string mountTable = "/proc/self/mountinfo";
  std::string sysRoot = "/sys";
  std::string devRoot = "/dev";
};
// Points the drive table at other files (tests); nullptr restores the system's.
void setVolumeSources(const volumeSources* s);
volumeSources volumeSourcesNow();

struct volumeProbes {
  // Total and free bytes of the whole volume holding the path: 0 or the
  // Windows error number. Default: statvfs (freeSpace).
  uint32_t (*sizes)(const char* path, uint64_t* total, uint64_t* free);
  // Default: probeVolumeIds.
  bool (*ids)(const std::string& device, volumeIds* out);
  // CDROM_DISC_STATUS and CDROM_DRIVE_STATUS of a device node; -1 when the
  // device cannot be opened or asked.
  int (*discStatus)(const char* device);
  int (*driveStatus)(const char* device);
};
const volumeProbes& volumeProbe();
// Registers probes; null entries keep their defaults, nullptr restores all.
void setVolumeProbes(const volumeProbes* t);

// The sizes probe run on a worker thread and waited for at most timeoutMs,
// for volumes whose answer may never come (a dead share). A time-out gives
// errSemTimeout (121), and while that probe of the path still hangs, further
// calls for it give the same at once instead of starting another.
uint32_t sizesWithin(const char* path, uint32_t timeoutMs, uint64_t* total, uint64_t* free);

}  // namespace pf
