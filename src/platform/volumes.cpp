// Module volumes: the mount table, the drive table and the volume probes.
#include "platform/volumes.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <libmount/libmount.h>
#include <linux/cdrom.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sysError.h"

namespace pf {
namespace {

// ---- sources and probes ------------------------------------------------------------

std::mutex& configLock() {
  static std::mutex m;
  return m;
}
volumeSources& sourcesSlot() {
  static volumeSources s;
  return s;
}

uint32_t statvfsSizes(const char* path, uint64_t* total, uint64_t* free) {
  return freeSpace(path, nullptr, total, free);
}

int cdromAsk(const char* device, unsigned long request, long arg) {
  if (!device || !*device) return -1;
  // O_NONBLOCK: the drive answers even with its tray open or no disc in it.
  int fd = ::open(device, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  int r = ::ioctl(fd, request, arg);
  ::close(fd);
  return r;
}
int cdromDiscStatus(const char* device) { return cdromAsk(device, CDROM_DISC_STATUS, 0); }
int cdromDriveStatus(const char* device) { return cdromAsk(device, CDROM_DRIVE_STATUS, CDSL_CURRENT); }

const volumeProbes kDefaultProbes = {statvfsSizes, probeVolumeIds, cdromDiscStatus, cdromDriveStatus};
volumeProbes& probesSlot() {
  static volumeProbes p = kDefaultProbes;
  return p;
}

// ---- small file helpers ----------------------------------------------------------------

std::string baseName(const std::string& p) {
  size_t end = p.size();
  while (end > 1 && p[end - 1] == '/') --end;
  size_t slash = p.rfind('/', end ? end - 1 : 0);
  return slash == std::string::npos ? p.substr(0, end) : p.substr(slash + 1, end - slash - 1);
}

std::string linkTarget(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The first line of a small sysfs file, without its line end.
std::string firstLine(const std::string& path) {
  std::string s = readSmallFile(path.c_str(), 4096);
  size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  return s;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A whole-name prefix: "/media" holds "/media" and "/media/x", not "/mediax".
bool under(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Kernel device names such as "sr0", "fd1": the prefix followed by digits only.
bool numberedName(const std::string& name, const char* prefix, unsigned* number) {
  size_t n = std::strlen(prefix);
  if (name.size() <= n || name.compare(0, n, prefix) != 0 || name.size() > n + 6) return false;
  unsigned v = 0;
  for (size_t i = n; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    v = v * 10 + static_cast<unsigned>(name[i] - '0');
  }
  *number = v;
  return true;
}

// ---- block devices in /sys --------------------------------------------------------------

struct blockName {
  std::string name;  // "sdb1"
  std::string disk;  // "sdb"
};

// The kernel's names of the device behind a sysfs link (…/block/sdb/sdb1): a
// partition's disk is the folder above it.
bool namesFromLink(const std::string& link, blockName* out) {
  std::string target = linkTarget(link);
  if (target.empty()) return false;
  out->name = baseName(target);
  out->disk = out->name;
  if (exists(link + "/partition")) {
    size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0) out->disk = baseName(target.substr(0, slash));
  }
  return !out->name.empty() && out->name != "." && out->name != "..";
}

// The block device a mount is made of: by its device number, else (file
// systems with anonymous device numbers, such as btrfs) by its source node.
bool blockOf(const mountEntry& m, const volumeSources& s, blockName* out) {
  if (m.major != 0 &&
      namesFromLink(s.sysRoot + "/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor), out))
    return true;
  if (!startsWith(m.source, "/dev/")) return false;
  std::string node = m.source;
  if (char* real = ::realpath(m.source.c_str(), nullptr)) {
    node = real;
    std::free(real);
  }
  std::string name = baseName(node);
  if (name.empty()) return false;
  std::string link = s.sysRoot + "/class/block/" + name;
  if (namesFromLink(link, out)) return true;
  if (!exists(link)) return false;
  out->name = out->disk = name;  // a plain folder (a copied tree) rather than a link
  return true;
}

std::string realPath(const std::string& path) {
  std::string out;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    out = real;
    std::free(real);
  }
  return out;
}

// A disk counts as removable by its own flag (sticks, card readers, optical
// drives), by its bus, USB or MMC (a folder of the device's path below the
// /sys root named "usb..." or "mmc..."; SD cards are "mmcblk" disks), or by a
// hot-plug port on that path (a device's "removable" attribute saying
// "removable", as USB ports tell). Any other disk is fixed, whatever the size
// of its volume.
bool diskRemovable(const volumeSources& s, const std::string& disk) {
  if (disk.empty()) return false;
  const std::string block = s.sysRoot + "/block/" + disk;
  if (firstLine(block + "/removable") == "1" || startsWith(disk, "mmcblk")) return true;
  const std::string sys = realPath(s.sysRoot);
  std::string path = realPath(block);
  if (sys.empty() || !under(path, sys) || path.size() <= sys.size()) return false;
  for (size_t at = sys.size() + 1; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (startsWith(part, "usb") || startsWith(part, "mmc")) return true;
    at = end + 1;
  }
  for (; path.size() > sys.size(); path.resize(path.rfind('/')))
    if (firstLine(path + "/removable") == "removable") return true;
  return false;
}

// The numbered devices of a kind in /sys/block, in the order of their numbers.
std::vector<std::string> numberedDevices(const volumeSources& s, const char* prefix) {
  std::vector<std::pair<unsigned, std::string>> found;
  if (DIR* d = ::opendir((s.sysRoot + "/block").c_str())) {
    while (dirent* e = ::readdir(d)) {
      unsigned n;
      if (numberedName(e->d_name, prefix, &n)) found.emplace_back(n, e->d_name);
    }
    ::closedir(d);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

bool isRamFs(const std::string& t) { return t == "tmpfs" || t == "ramfs"; }

// What a mount is as a drive.
driveEntry entryOf(const mountEntry& m, const volumeSources& s, const blockName* b) {
  driveEntry e;
  e.root = m.mountPoint;
  e.fsType = m.fsType;
  e.source = m.source;
  e.state = mediumState::mounted;
  unsigned n;
  if (b) {
    e.device = "/dev/" + b->name;
    e.disk = b->disk;
    if (numberedName(b->disk, "sr", &n)) e.kind = driveClass::optical;
    else if (numberedName(b->disk, "fd", &n)) e.kind = driveClass::floppy;
    else e.kind = diskRemovable(s, b->disk) ? driveClass::removable : driveClass::fixed;
  } else if (isNetworkFs(m.fsType)) {
    e.kind = driveClass::network;
  } else if (isRamFs(m.fsType)) {
    e.kind = driveClass::ramDisk;
  } else {
    e.kind = driveClass::fixed;
  }
  return e;
}

// A drive of /sys/block without a mounted volume: its device node is its root.
driveEntry unmountedDrive(const std::string& name, driveClass kind) {
  driveEntry e;
  e.device = e.root = "/dev/" + name;
  e.disk = name;
  e.kind = kind;
  e.state = mediumState::empty;
  if (kind == driveClass::optical) {
    int st = volumeProbe().discStatus(e.device.c_str());
    if (st == cdsAudio || st == cdsMixed) e.state = mediumState::audio;
  }
  return e;
}

// ---- hex texts of UUIDs -------------------------------------------------------------------

// The hex digits of a UUID text, separators left out; false at any other character.
bool hexDigits(const std::string& uuid, std::string* out) {
  out->clear();
  for (char c : uuid) {
    if (c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out->push_back(c);
  }
  return true;
}

uint32_t hexValue(const std::string& digits) {
  uint32_t v = 0;
  for (char c : digits)
    v = v << 4 | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
  return v;
}

// ---- the udev links -------------------------------------------------------------------------

// udev writes the bytes of a label that are not plain as "\xNN".
std::string udevUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      out.push_back(static_cast<char>(hexValue(s.substr(i + 2, 2))));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The name of the link in the folder that points at the device, if any.
bool linkNameFor(const std::string& folder, const std::string& deviceName, std::string* name) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (baseName(linkTarget(folder + "/" + e->d_name)) == deviceName) {
      *name = udevUnescape(e->d_name);
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool idsFromCache(const std::string& device, volumeIds* out) {
  blkid_cache cache = nullptr;
  if (blkid_get_cache(&cache, nullptr) != 0 || !cache) return false;
  bool found = false;
  if (blkid_dev dev = blkid_get_dev(cache, device.c_str(), BLKID_DEV_FIND)) {
    blkid_tag_iterate it = blkid_tag_iterate_begin(dev);
    const char *type = nullptr, *value = nullptr;
    std::string secType;
    while (it && blkid_tag_next(it, &type, &value) == 0) {
      if (!type || !value) continue;
      if (!std::strcmp(type, "LABEL")) out->label = value;
      else if (!std::strcmp(type, "UUID")) out->uuid = value;
      else if (!std::strcmp(type, "TYPE")) out->type = value;
      else if (!std::strcmp(type, "SEC_TYPE")) secType = value;
      found = true;
    }
    if (it) blkid_tag_iterate_end(it);
    // The cache keeps no FAT version; a FAT12 or FAT16 volume shows as "msdos" there.
    if (out->type == "vfat" && secType == "msdos") out->version = "FAT16";
  }
  blkid_put_cache(cache);
  return found;
}

bool idsFromUdevLinks(const std::string& device, volumeIds* out) {
  std::string dev = volumeSourcesNow().devRoot, name = baseName(device);
  bool a = linkNameFor(dev + "/disk/by-label", name, &out->label);
  bool b = linkNameFor(dev + "/disk/by-uuid", name, &out->uuid);
  return a || b;
}

// ---- sizes on a worker ---------------------------------------------------------------------

struct sizeJob {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  uint32_t err = 0;
  uint64_t total = 0, free = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The size probes run on detached threads, and a hanging one may still wake
// while the process ends: the table and its lock are never destroyed.
std::mutex& jobsLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::string, std::shared_ptr<sizeJob>>& jobs() {
  static auto* j = new std::map<std::string, std::shared_ptr<sizeJob>>;
  return *j;
}

}  // namespace

// ---- the mount table -------------------------------------------------------------

std::vector<mountEntry> readMountTable() {
  std::vector<mountEntry> out;
  std::string path = volumeSourcesNow().mountTable;
  libmnt_table* tb = mnt_new_table();
  if (!tb) return out;
  // A line that cannot be parsed is left out; the rest of the table stays usable.
  mnt_table_set_parser_errcb(tb, [](libmnt_table*, const char*, int) { return 1; });
  if (mnt_table_parse_file(tb, path.c_str()) == 0) {
    libmnt_iter* it = mnt_new_iter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (it && mnt_table_next_fs(tb, it, &fs) == 0) {
      const char* target = mnt_fs_get_target(fs);
      if (!target || target[0] != '/') continue;
      mountEntry e;
      e.mountPoint = target;
      auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
      e.root = text(mnt_fs_get_root(fs));
      e.source = text(mnt_fs_get_source(fs));
      e.fsType = text(mnt_fs_get_fstype(fs));
      e.superOptions = text(mnt_fs_get_fs_options(fs));
      dev_t d = mnt_fs_get_devno(fs);
      e.major = ::major(d);
      e.minor = ::minor(d);
      out.push_back(std::move(e));
    }
    mnt_free_iter(it);
  }
  mnt_unref_table(tb);
  return out;
}

const mountEntry* mountHolding(const std::vector<mountEntry>& table, const std::string& path) {
  if (path.empty() || path[0] != '/') return nullptr;
  const mountEntry* best = nullptr;
  for (const mountEntry& m : table) {
    // A later mount on the same point hides the earlier one.
    if (under(path, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size())) best = &m;
  }
  return best;
}

// ---- the drive table -------------------------------------------------------------

std::vector<driveEntry> listDriveEntries(bool floppies) {
  volumeSources s = volumeSourcesNow();
  std::vector<std::string> opticalNames = numberedDevices(s, "sr");
  std::vector<std::string> floppyNames = floppies ? numberedDevices(s, "fd") : std::vector<std::string>();
  std::map<std::string, driveEntry> mountedByDisk;  // the first mount of each optical or floppy device
  std::vector<driveEntry> mounts;
  std::vector<std::string> seen;  // device keys already listed

  for (const mountEntry& m : readMountTable()) {
    blockName b;
    bool block = blockOf(m, s, &b);
    std::string key;
    if (block) {
      // A bind mount shows a part of the file system; btrfs subvolumes are whole views.
      if (m.root != "/" && m.fsType != "btrfs") continue;
      if (under(m.mountPoint, "/snap")) continue;
      key = "b:" + b.name;
    } else if (isNetworkFs(m.fsType) ||
               (isRamFs(m.fsType) && m.root == "/" &&
                (under(m.mountPoint, "/media") || under(m.mountPoint, "/mnt") || under(m.mountPoint, "/run/media")))) {
      key = "d:" + std::to_string(m.major) + ":" + std::to_string(m.minor);
    } else {
      continue;  // a pseudo file system
    }
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    driveEntry e = entryOf(m, s, block ? &b : nullptr);
    if (e.kind == driveClass::optical || e.kind == driveClass::floppy) mountedByDisk.emplace(b.disk, std::move(e));
    else mounts.push_back(std::move(e));
  }

  std::vector<driveEntry> out;
  auto addDevices = [&](const std::vector<std::string>& names, driveClass kind) {
    for (const std::string& n : names) {
      auto it = mountedByDisk.find(n);
      out.push_back(it != mountedByDisk.end() ? it->second : unmountedDrive(n, kind));
    }
  };
  addDevices(opticalNames, driveClass::optical);
  for (driveEntry& e : mounts) out.push_back(std::move(e));
  addDevices(floppyNames, driveClass::floppy);
  return out;
}

std::vector<driveEntry> listRamVolumes() {
  std::vector<driveEntry> out;
  std::vector<std::string> seen;
  volumeSources s = volumeSourcesNow();
  for (const mountEntry& m : readMountTable()) {
    if (!isRamFs(m.fsType) || m.root != "/" || under(m.mountPoint, "/media") || under(m.mountPoint, "/mnt") ||
        under(m.mountPoint, "/run/media"))
      continue;
    const std::string key = std::to_string(m.major) + ":" + std::to_string(m.minor);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    out.push_back(entryOf(m, s, nullptr));
  }
  return out;
}

bool driveOfPath(const std::string& path, driveEntry* out) {
  std::vector<mountEntry> table = readMountTable();
  const mountEntry* m = mountHolding(table, path);
  if (!m || !out) return false;
  volumeSources s = volumeSourcesNow();
  blockName b;
  bool block = blockOf(*m, s, &b);
  *out = entryOf(*m, s, block ? &b : nullptr);
  return true;
}

bool isNetworkFs(const std::string& t) {
  return t == "cifs" || t == "smb3" || t == "nfs" || t == "nfs4" || t == "fuse.sshfs";
}

bool isDeviceRoot(const std::string& path) {
  if (!startsWith(path, "/dev/") || path.size() == 5 || path.find('/', 5) != std::string::npos) return false;
  return !isFolder(path.c_str());
}

std::string uncOfSource(const std::string& fsType, const std::string& source) {
  std::string u;
  if (fsType == "cifs" || fsType == "smb3") {
    u = source;
    std::replace(u.begin(), u.end(), '\\', '/');
    if (!startsWith(u, "//")) return {};
  } else if (fsType == "nfs" || fsType == "nfs4" || fsType == "fuse.sshfs") {
    // host:path, the host possibly a "[v6 address]"; sshfs may put "user@" in front.
    std::string s = source;
    size_t colon = s.find(':');
    if (fsType == "fuse.sshfs" && colon != std::string::npos) {
      size_t at = s.rfind('@', colon);
      if (at != std::string::npos) s.erase(0, at + 1);
    }
    std::string host, rest;
    if (!s.empty() && s[0] == '[') {
      size_t close = s.find("]:");
      if (close == std::string::npos) return {};
      host = s.substr(0, close + 1);
      rest = s.substr(close + 2);
    } else {
      colon = s.find(':');
      if (colon == std::string::npos || colon == 0) return {};
      host = s.substr(0, colon);
      rest = s.substr(colon + 1);
    }
    if (host.find('/') != std::string::npos) return {};
    if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
    u = "//" + host + rest;
  } else {
    return {};
  }
  while (u.size() > 2 && u.back() == '/' && u.find('/', 2) != u.size() - 1) u.pop_back();
  return u;
}

// ---- what the system tells about a volume ----------------------------------------------

bool probeVolumeIds(const std::string& device, volumeIds* out) {
  if (!out) return false;
  *out = volumeIds();
  if (device.empty()) return false;
  blkid_probe pr = blkid_new_probe_from_filename(device.c_str());
  if (!pr) return idsFromCache(device, out) || idsFromUdevLinks(device, out);
  blkid_probe_enable_superblocks(pr, 1);
  blkid_probe_enable_partitions(pr, 0);
  blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE |
                                            BLKID_SUBLKS_SECTYPE | BLKID_SUBLKS_VERSION);
  bool found = blkid_do_safeprobe(pr) == 0;
  if (found) {
    auto value = [&](const char* name, std::string* to) {
      const char* data = nullptr;
      size_t len = 0;
      if (blkid_probe_lookup_value(pr, name, &data, &len) == 0 && data) *to = std::string(data, strnlen(data, len));
    };
    value("LABEL", &out->label);
    value("UUID", &out->uuid);
    value("TYPE", &out->type);
    value("VERSION", &out->version);
  }
  blkid_free_probe(pr);
  return found;
}

uint32_t windowsSerial(const std::string& type, const std::string& uuid) {
  std::string hex;
  if (type == "iso9660" || type == "udf" || !hexDigits(uuid, &hex)) return 0;
  if (type == "vfat" || type == "msdos" || type == "exfat") return hex.size() == 8 ? hexValue(hex) : 0;
  if (type == "ntfs" || type == "ntfs3")
    return hex.size() >= 8 && hex.size() <= 16 ? hexValue(hex.substr(hex.size() - 8)) : 0;
  return hex.size() >= 8 ? hexValue(hex.substr(0, 8)) : 0;
}

std::string windowsFsName(const std::string& type, const std::string& version) {
  if (type == "vfat") return version == "FAT12" || version == "FAT16" ? "FAT" : "FAT32";
  if (type == "msdos") return "FAT";
  if (type == "exfat") return "exFAT";
  if (type == "ntfs" || type == "ntfs3") return "NTFS";
  if (type == "iso9660") return "CDFS";
  if (type == "udf") return "UDF";
  return type;
}

uint64_t diskBytes(const std::string& disk) {
  if (disk.empty() || disk.find('/') != std::string::npos) return 0;
  std::string s = firstLine(volumeSourcesNow().sysRoot + "/block/" + disk + "/size");
  if (s.empty() || s.size() > 19) return 0;
  uint64_t sectors = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    sectors = sectors * 10 + static_cast<uint64_t>(c - '0');
  }
  return sectors > (UINT64_MAX >> 9) ? 0 : sectors << 9;
}

bool scsiAddress(const std::string& disk, uint8_t out[4]) {
  if (disk.empty() || disk.find('/') != std::string::npos) return false;
  std::string a = baseName(linkTarget(volumeSourcesNow().sysRoot + "/class/block/" + disk + "/device"));
  unsigned part[4] = {0, 0, 0, 0};
  int n = 0;
  size_t i = 0;
  for (; n < 4; ++n) {
    size_t start = i;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9' && i - start < 4)
      part[n] = part[n] * 10 + static_cast<unsigned>(a[i++] - '0');
    if (i == start || part[n] > 255) return false;
    if (n < 3 && (i >= a.size() || a[i++] != ':')) return false;
  }
  if (i != a.size()) return false;
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(part[k]);
  return true;
}

// ---- a file in a volume's root ---------------------------------------------------------

uint32_t replaceReadOnlyFile(const std::string& folder, const std::string& name, const std::string& bytes,
                             bool* created) {
  if (created) *created = false;
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    setLastError(errInvalidParameter);
    return errInvalidParameter;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return setLastErrnoForPath(errno, folder.c_str());
  if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
    // A folder of that name, or a volume that refuses: the file cannot be made.
    int err = errno;
    ::close(dir);
    return setLastErrno(err);
  }
  int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  int err = errno;
  ::close(dir);
  if (fd < 0) return setLastErrno(err);
  if (created) *created = true;
  uint32_t result = errSuccess;
  if (writeAt(fd, 0, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) result = lastError();
  uint32_t attr = 0;
  if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attr) == 0) {
    attr |= ATTR_HIDDEN;
    ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attr);
  }
  if (::fchmod(fd, 0444) != 0 && result == errSuccess) result = errnoToWin(errno);
  if (::close(fd) != 0 && result == errSuccess) result = errnoToWin(errno);
  setLastError(result);
  return result;
}

// ---- replaceable sources and probes ------------------------------------------------------

void setVolumeSources(const volumeSources* s) {
  std::lock_guard<std::mutex> g(configLock());
  sourcesSlot() = s ? *s : volumeSources();
}

volumeSources volumeSourcesNow() {
  std::lock_guard<std::mutex> g(configLock());
  return sourcesSlot();
}

const volumeProbes& volumeProbe() { return probesSlot(); }

void setVolumeProbes(const volumeProbes* t) {
  volumeProbes p = kDefaultProbes;
  if (t) {
    if (t->sizes) p.sizes = t->sizes;
    if (t->ids) p.ids = t->ids;
    if (t->discStatus) p.discStatus = t->discStatus;
    if (t->driveStatus) p.driveStatus = t->driveStatus;
  }
  probesSlot() = p;
}

uint32_t sizesWithin(const char* path, uint32_t timeoutMs, uint64_t* total, uint64_t* free) {
  if (!path || !*path) {
    setLastError(errInvalidParameter);
    return errInvalidParameter;
  }
  std::shared_ptr<sizeJob> job;
  bool fresh = false;
  {
    std::lock_guard<std::mutex> g(jobsLock());
    auto it = jobs().find(path);
    if (it != jobs().end()) {
      job = it->second;
    } else {
      job = std::make_shared<sizeJob>();
      jobs().emplace(path, job);
      fresh = true;
    }
  }
  if (fresh) {
    auto probe = volumeProbe().sizes;
    std::string p = path;
    auto work = [job, probe, p] {
      uint64_t t = 0, f = 0;
      uint32_t e = probe(p.c_str(), &t, &f);
      {
        std::lock_guard<std::mutex> g(jobsLock());
        jobs().erase(p);
      }
      std::lock_guard<std::mutex> g(job->m);
      job->err = e;
      job->total = t;
      job->free = f;
      job->done = true;
      job->cv.notify_all();
    };
    try {
      std::thread(work).detach();
    } catch (const std::system_error&) {
      work();  // no thread to be had: ask on this one
    }
  }
  std::unique_lock<std::mutex> g(job->m);
  // A probe that another caller started waits only for what is left of its time.
  if (!job->cv.wait_until(g, job->started + std::chrono::milliseconds(timeoutMs), [&] { return job->done; })) {
    setLastError(errSemTimeout);
    return errSemTimeout;
  }
  if (total) *total = job->total;
  if (free) *free = job->free;
  setLastError(job->err);
  return job->err;
}

}  // namespace pf
