// Module cdDrive: the audio-CD drive requests over the kernel's CD-ROM ioctls
// and libcdio, behind a replaceable table.
#include "platform/cdDrive.h"

#include <cdio/cdio.h>
#include <cdio/disc.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cdio/track.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/sysError.h"

namespace pf {

// Holds up to two separate handles on one node: fd serves the kernel ioctls, cdio the libcdio
// requests. The node's name is kept so that libcdio can open it later.
struct cdDevice {
  int fd = -1;
  std::string node;
  CdIo_t* cdio = nullptr;  // opened on the first ISRC or CD-TEXT request
};

namespace {

// libcdio writes its warnings to standard error; the readers log what
// matters themselves.
void quietCdio(cdio_log_level_t, const char*) {}

cdDevice* openNode(const char* node) {
  if (!node || !*node) {
    setLastErrno(ENOENT);
    return nullptr;
  }
  const int fd = ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    setLastErrnoForPath(errno, node);
    return nullptr;
  }
  auto* d = new cdDevice;
  d->fd = fd;
  d->node = node;
  return d;
}

void closeNode(cdDevice* d) {
  if (!d) return;
  if (d->cdio) cdio_destroy(d->cdio);
  if (d->fd >= 0) ::close(d->fd);
  delete d;
}

// Common gate of the ioctl requests: a null device is refused with EBADF before the kernel is
// asked, and the callers fill their out parameter only after it returns true.
bool ask(cdDevice* d, unsigned long request, void* arg) {
  if (!d || d->fd < 0) {
    setLastErrno(EBADF);
    return false;
  }
  if (::ioctl(d->fd, request, arg) != 0) {
    setLastErrno(errno);
    return false;
  }
  return true;
}

bool readHeader(cdDevice* d, cdTocHeader* out) {
  cdrom_tochdr h{};
  if (!ask(d, CDROMREADTOCHDR, &h)) return false;
  out->firstTrack = h.cdth_trk0;
  out->lastTrack = h.cdth_trk1;
  return true;
}

bool readEntry(cdDevice* d, uint8_t track, cdTocDescriptor* out) {
  cdrom_tocentry e{};
  // The format also decides which member of the cdte_addr union the kernel fills, so it must stay
  // CDROM_MSF as long as msf is read below.
  e.cdte_track = track;
  e.cdte_format = CDROM_MSF;
  if (!ask(d, CDROMREADTOCENTRY, &e)) return false;
  out->track = track;
  out->adr = e.cdte_adr;
  out->control = e.cdte_ctrl;
  out->minute = e.cdte_addr.msf.minute;
  out->second = e.cdte_addr.msf.second;
  out->frame = e.cdte_addr.msf.frame;
  return true;
}

bool readSession(cdDevice* d, cdSession* out) {
  cdrom_multisession m{};
  m.addr_format = CDROM_LBA;
  if (!ask(d, CDROMMULTISESSION, &m)) return false;
  // The kernel's address is signed. A negative one becomes 0; a plain cast would turn -150 into
  // 4294967146.
  out->lastSessionLba = m.addr.lba < 0 ? 0 : uint32_t(m.addr.lba);
  out->xaFlag = m.xa_flag;
  return true;
}

bool readMcn(cdDevice* d, uint8_t out[14]) {
  cdrom_mcn m{};
  if (!ask(d, CDROM_GET_MCN, &m)) return false;
  std::memcpy(out, m.medium_catalog_number, 14);
  out[13] = 0;
  return true;
}

// libcdio opens the node itself, once per open drive.
CdIo_t* cdioOf(cdDevice* d) {
  // The log handler belongs to the whole process, so it is set once, before the first cdio_open,
  // even when drives are used on several threads.
  static std::once_flag quiet;
  std::call_once(quiet, [] { cdio_log_set_handler(quietCdio); });
  if (!d) return nullptr;
  // A failed open leaves cdio null, so the next ISRC or CD-TEXT request tries again.
  if (!d->cdio) d->cdio = cdio_open(d->node.c_str(), DRIVER_LINUX);
  if (!d->cdio) setLastErrno(EIO);
  return d->cdio;
}

bool readIsrc(cdDevice* d, uint8_t track, uint8_t out[13]) {
  CdIo_t* c = cdioOf(d);
  if (!c) return false;
  char* text = cdio_get_track_isrc(c, track);
  if (!text) {
    setLastErrno(EIO);
    return false;
  }
  // Clearing all 13 bytes and copying at most 12 leaves a terminating NUL, also after a shorter
  // text.
  std::memset(out, 0, 13);
  std::memcpy(out, text, strnlen(text, 12));
  cdio_free(text);
  return true;
}

bool readCdText(cdDevice* d, uint8_t* buf, size_t size, size_t* got) {
  *got = 0;
  CdIo_t* c = cdioOf(d);
  if (!c) return false;
  uint8_t* raw = cdio_get_cdtext_raw(c);
  if (!raw) {
    setLastErrno(EIO);
    return false;
  }
  // The first two bytes count the bytes behind them.
  size_t n = (size_t(raw[0]) << 8 | raw[1]) + 2;
  // Length bytes 0x01 0x22 give 290 + 2 = 292 bytes; a 64-byte buffer receives the first 64, and
  // *got says 64.
  if (n > size) n = size;
  std::memcpy(buf, raw, n);
  cdio_free(raw);
  *got = n;
  return true;
}

const cdDriveTable kSystem = {openNode, closeNode, readHeader, readEntry, readSession, readMcn, readIsrc, readCdText};

// The one table in force, shared by the process. cdDrive() hands out a reference to it, so a
// reference kept by a caller sees later replacements.
cdDriveTable& slot() {
  static cdDriveTable t = kSystem;
  return t;
}

}  // namespace

const cdDriveTable& cdDrive() { return slot(); }

void setCdDriveTable(const cdDriveTable* t) {
  // Starts from the system's members, not from the table in force: replacing only open after an
  // earlier call replaced only tocHeader brings the system's tocHeader back.
  cdDriveTable n = kSystem;
  if (t) {
    if (t->open) n.open = t->open;
    if (t->close) n.close = t->close;
    if (t->tocHeader) n.tocHeader = t->tocHeader;
    if (t->tocEntry) n.tocEntry = t->tocEntry;
    if (t->lastSession) n.lastSession = t->lastSession;
    if (t->catalogNumber) n.catalogNumber = t->catalogNumber;
    if (t->isrc) n.isrc = t->isrc;
    if (t->cdTextRaw) n.cdTextRaw = t->cdTextRaw;
  }
  slot() = n;
}

}  // namespace pf
