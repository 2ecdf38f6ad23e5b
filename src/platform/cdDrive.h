// Audio-CD drive access of the platform layer: the only code that opens an
// optical drive to read what its disc says about itself (the table of
// contents, the last session, the catalog number, the tracks' ISRCs and
// the raw CD-TEXT).
//
// A drive is opened by its device node ("/dev/sr0") read-only and without
// blocking (O_RDONLY | O_NONBLOCK | O_CLOEXEC), so that a drive answers
// with its tray open or no disc in it. The table of contents, the session
// and the catalog number come from the kernel's CD-ROM ioctls
// (linux/cdrom.h: CDROMREADTOCHDR, CDROMREADTOCENTRY in MSF form by track
// number with the lead-out 0xAA, CDROMMULTISESSION, CDROM_GET_MCN); the
// ISRCs and the CD-TEXT through libcdio on the same node
// (cdio_get_track_isrc, cdio_get_cdtext_raw).
//
// Every entry point is one member of a replaceable table: tests install
// their own members that answer with recorded numbers and bytes, as the
// drive table's probes (volumes.h) are replaced. The answers are handed up
// as the drive gives them; making sense of them is the readers' work
// (readers/media/audioCd.h).
//
// An open drive belongs to one caller and one thread. Each answer is
// complete or the call fails: false with the system error set (sysError.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pf {

// An open drive; what it holds belongs to the table that opened it.
struct cdDevice;

// The track number of the lead-out in table-of-contents requests.
constexpr uint8_t cdLeadOutTrack = 0xAA;

// CDROMREADTOCHDR: the first and the last track number.
struct cdTocHeader {
  uint8_t firstTrack;
  uint8_t lastTrack;
};

// CDROMREADTOCENTRY of one track (or the lead-out) in MSF form: the
// address kind and the control nibble (bit 2 set: a data track), and the
// start as minute, second and frame of the disc's time.
struct cdTocDescriptor {
  uint8_t track;
  uint8_t adr;
  uint8_t control;
  uint8_t minute, second, frame;
};

// CDROMMULTISESSION: the start of the first track of the disc's last
// session as a logical block address (0 on a single-session disc; the disc
// time is this plus 150 frames) and the XA flag of the disc.
struct cdSession {
  uint32_t lastSessionLba;
  uint8_t xaFlag;
};

// Room of the raw CD-TEXT answer: the 4-byte header and at most 255 packs
// of 18 bytes, the most the answer's 16-bit length can describe in whole
// packs of one block set.
constexpr size_t cdTextAnswerMax = 4 + 255 * 18;

struct cdDriveTable {
  // Opens the device node; null with the system error when it cannot be
  // opened.
  cdDevice* (*open)(const char* node);
  // Closes what open returned (null is ignored).
  void (*close)(cdDevice* d);
  bool (*tocHeader)(cdDevice* d, cdTocHeader* out);
  // The descriptor of a track number, or of cdLeadOutTrack.
  bool (*tocEntry)(cdDevice* d, uint8_t track, cdTocDescriptor* out);
  bool (*lastSession)(cdDevice* d, cdSession* out);
  // The media catalog number as the drive answers it: 13 digits and a NUL
  // in 14 bytes (all NUL when the disc has none).
  bool (*catalogNumber)(cdDevice* d, uint8_t out[14]);
  // The ISRC of a track as the drive answers it: at most 12 characters and
  // a NUL in 13 bytes.
  bool (*isrc)(cdDevice* d, uint8_t track, uint8_t out[13]);
  // The raw CD-TEXT answer (the 4-byte header, then the packs) copied into
  // buf, at most size bytes; *got gets the bytes copied.
  bool (*cdTextRaw)(cdDevice* d, uint8_t* buf, size_t size, size_t* got);
};

// The table in force.
const cdDriveTable& cdDrive();
// Registers members; null members keep the system's, nullptr restores all.
void setCdDriveTable(const cdDriveTable* t);

}  // namespace pf
