// The drive engine: drive records and the drive list, free space, path kinds
// and share paths.
//
// A drive letter of the design is a position in the drive table of the
// platform layer (platform/volumes.h): optical drives first, then the mounted
// volumes in mount-table order, floppy drives last. The Removable Media
// dialog, the drive choosers and the batch keep positions as data; the
// design's "lowest letter" is the lowest position. Floppy drives stand for
// drive A: and are listed only when asked for; since they come last, the
// positions of all other drives are the same with or without them.
//
// A drive's root is its mount point, as lossless file-name bytes; an optical
// or floppy drive without a mounted volume has its device node as root
// ("/dev/sr1"), which has no sizes: asking for them fails with -1 and the
// not-ready error (21). An audio CD, which has no file system to mount, is
// such a drive with a volume (noVolume 0), so that waiting for media and the
// audio-CD code see it.
//
// Share paths ("//server/share/…", also "\\server\share\…" as catalogs made
// on Windows store them) name the mount point of a mounted network share of
// that source; every comparison of share texts treats '\' and '/' alike and
// ignores case. A share path is never tested as a local path.
//
// Sizes are those of the whole volume (statvfs), not the user's share of it.
// A network share is asked on a worker thread with a time-out, so that a dead
// share cannot block the caller: it then shows noVolume 1 and probeMs 65,535.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "platform/files.h"
#include "platform/waitable.h"

constexpr uint32_t drvRootBytes = 4096;  // a mount point of at most PATH_MAX bytes, NUL included
constexpr uint32_t drvNameChars = 256;
constexpr uint32_t drvUncChars = 2048;
constexpr uint32_t drvListCapacity = 10;
constexpr uint16_t drvProbeMsMax = 65535;
// How long a network share may take to tell its sizes.
constexpr uint32_t drvNetProbeMs = 3000;
// The pause between two looks of drveWaitNewMedia.
constexpr uint32_t drvWaitPollMs = 1000;

// SCSI state of a record.
enum : uint8_t { drvScsiNone = 0, drvScsiValid = 1, drvScsiNotAsked = 255 };

// What volume identification writes into a record it tests.
struct drvMatch {
  uint8_t size;       // 1 differs, 2 equal
  uint8_t kind;       // 1 differs, 2 equal, 3 possible
  uint8_t fileSystem; // 1 differs, 2 equal
  uint8_t serial;     // 0 not tested, 1 differs, 2 equal
  uint8_t discId;     // 0 not tested, 1 differs, 2 equal or not decidable
  uint8_t name;       // 1 differs, 2 equal
  uint8_t unc;        // 0 not tested, 1 differs, 2 equal
  uint8_t startPath;  // 0 not tested, 1 folder not found, 2 found
  uint8_t score;      // 0 to 7
};
static_assert(sizeof(drvMatch) == 9, "nine match bytes");

// One drive at the moment it was probed.
struct drvInfo {
  char rootPath[drvRootBytes];  // mount point (or device node) bytes, NUL-terminated
  char16_t volumeName[drvNameChars];
  uint32_t volumeSerial;        // what Windows reports for the volume (see pf::windowsSerial)
  int32_t mediaKind;            // cnvMediaKind of drive type and capacity; 0 until the sizes are known
  uint32_t fileSystemCode;      // cnvFileSystemCode
  uint64_t totalBytes;
  uint64_t freeBytes;
  uint8_t removable;
  uint8_t noVolume;             // 1: no readable volume, or its sizes could not be read
  uint32_t driveType;           // dtRemovable … dtRamDisk (core/conversion.h)
  uint8_t scsiState;
  uint8_t scsiAddress[4];       // host, channel, target, lun
  char16_t uncPath[drvUncChars];  // "//server/share" of a network drive
  char16_t uncServer[drvNameChars];
  char16_t uncShare[drvNameChars];
  char16_t fileSystemName[drvNameChars];  // "FAT32", "NTFS", "CDFS" … or the Linux name
  drvMatch match;
  uint16_t probeMs;
};

// ---- free space ----------------------------------------------------------------------

// Capacity and free bytes of the volume that holds the root (any existing
// folder of it, or a share path): 0, stAccessDenied, or -1 with the system
// error (Windows numbers) in sysError. Each out may be null. With log the line
// "called pGetDiskFreeSpaceExW... " with the root and both sizes.
statusCode drveVolumeSizes(const strBlock& root, uint64_t* total, uint64_t* free, uint32_t* sysError, bool log);
// The same for any path on the volume, without the log line.
statusCode drveGetFreeSpace(const strBlock& path, uint64_t* total, uint64_t* free, uint32_t* sysError);

// ---- drive records ----------------------------------------------------------------------

// Fills the record of the drive at the position (see above); always 0. A
// position without a drive gives drive type dtNoRoot and noVolume 1. With
// timingLog each step writes its timing line; withScsi asks for the SCSI
// address.
statusCode drvGdI(uint32_t drive, drvInfo* out, bool withScsi, bool timingLog);
// The same for the volume holding a path (a drive root, a mount point, any
// path on it, or a share path); no SCSI address, no timing lines. rootPath is
// the mount point of a local path and empty for a share path.
statusCode drveGetPathInfo(const strBlock& path, drvInfo* out);
// Initialises *list as a DA of drvInfo (capacity 10) and appends a record
// for every drive, each with the milliseconds its probe took; includeA adds
// the floppy drives. removableScsi is set when a listed drive is removable
// and has a known SCSI address. A list that cannot be made has no capacity.
// The caller frees it with memFreeDA.
DA* drveListDrives(DA* list, bool withScsi, bool* removableScsi, bool includeA, bool timingLog);
// The same for the RAM volumes outside the drive list (pf::listRamVolumes),
// positions counted from 0 within this list.
DA* drveListRamVolumes(DA* list);
// Waits until the drive holds a readable volume, looking about once a
// second (an optical drive by its drive status first): 0, or stCancelled
// as soon as the cancel event (a manual-reset event, or 0) is set.
statusCode drveWaitNewMedia(uint32_t drive, uHandle cancel);

// The drive root as a string (lossless file-name form).
strBlock drveRootOf(const drvInfo& d);

// ---- path kinds and share paths ------------------------------------------------------------

// -1 for an empty path; stVolumeRootPath for the root of its volume (a
// mount point or a drive's device node); stSharePath for a share path;
// stNetOrCdPath for a path on a network share or a CD-ROM (medium kind 9 or
// 4; a DVD does not count); 0 otherwise (also for a relative path).
statusCode drveIsNetPath(const strBlock& path);

// The share path of the drive when it is a network share, else empty.
strBlock drveUncOfDrive(uint32_t drive);
// "server" of "//server/share/…": the text between the first two
// consecutive separators and the next one; empty when either is missing.
strBlock drveUncServer(const strBlock& unc);
// "share": after the server's closing separator up to the next separator or
// the end; empty without a server part.
strBlock drveUncShare(const strBlock& unc);
// Share texts equal with '\' and '/' alike, ignoring case and trailing
// separators.
bool drveUncEqual(std::u16string_view a, std::u16string_view b);

// The path as this computer reaches it: a share path as the mounted share's
// mount point and the rest below it, an absolute path as it is; empty for a
// share that is not mounted and for a path that is not absolute here.
std::string drveLocalPath(const strBlock& path);

// True when the mount point of the volume holding the path is found: for a
// local absolute path always (the root of the system holds it), for a share
// path when a network share of that source is mounted. root receives the
// mount point (a new string) when given.
bool drvePathKind(const strBlock& path, strBlock* root = nullptr);

// The SCSI address of the drive's disk: 0, or -1 with 255 in all four bytes.
statusCode drveScsiAddress(uint32_t drive, uint8_t out[4]);

// ---- the volume info file ------------------------------------------------------------
//
// A small hidden file of the program in the root of a catalogued volume (the
// mount point of the volume that holds a path; for a share path the mount
// point of that share) carries the volume's disk id, a GUID made once, which
// tells otherwise alike volumes apart. Three lines, UTF-8, line feeds: the XML
// declaration, <disk-id>{GUID}</disk-id>, <program-id>…</program-id>. It is
// written only while prfUseVolumeIDs is on, read always. A path that is not
// absolute here (a drive path stored on Windows) gives no folder and is never
// resolved against the current folder.

constexpr const char* drvVolInfoName = ".kestrune.orvisto.volinfo.xml";
// The file holds three short lines: no more than this is read of it.
constexpr uint32_t drvVolInfoReadMax = 65536;

// The text of the first disk-id element of the file in the volume's root
// (empty when there is no file, no such element, or the file is no regular
// file): 0, or -1 when the path gives no folder. diskId gets a new string.
statusCode drveReadDiskId(const strBlock& path, strBlock* diskId);
// Whether the volume's root holds the file.
bool drveHasVolInfo(const strBlock& path);
// Writes the file anew with a new disk id (handed back when diskId is
// given): 0, or -1 when prfUseVolumeIDs is off, the path gives no folder or
// the file cannot be written.
statusCode drveCreateVolInfo(const strBlock& path, strBlock* diskId);
// The volume's disk id, the file made when it has none; empty when there is
// none and none could be made.
strBlock drveGetDiskId(const strBlock& path);

// ---- relocating joins, finding volumes, the match log ------------------------------------

// Joins base and relative with one '/' and tests the result for existence.
// When it is missing, the relative path loses its first folder and the join
// is tried again, so that Photos/2019/a.jpg under /media/x is tried as
// /media/x/Photos/2019/a.jpg, /media/x/2019/a.jpg and /media/x/a.jpg: a
// folder that moved up on its volume is still found. When found and rewrite
// is set, *relative becomes the joined path that exists; otherwise it is
// left shortened and must not be used as a path. A base that is not absolute
// here is missing without touching the disk.
bool drveJoinExisting(const strBlock& base, strBlock* relative, bool rewrite);

// The root of the first listed drive (floppies included) that has a volume
// whose label is the name (exactly) or whose share path contains it
// (ignoring case, '\' and '/' alike); empty when none does.
strBlock drveFindVolume(const strBlock& name);

// Appends the match line of one record of the list (index), or of every
// record (index -1), ending with CR LF: root, probe time, share path or
// label, kind, file system, size and score, then the match and fail tokens.
void drveMatchLog(strBlock* log, const DA& list, int64_t index);

// ---- volume identification ------------------------------------------------------------
//
// Which root on this computer holds a catalog's volume now: the catalog's
// preferred path when it exists (and offline mode is off), else the first
// listed drive whose volume matches what the catalog remembers (medium kind,
// size, label, share path, serial, disc id, and for a folder catalog its
// folder), else the catalog's share path when that share is mounted. The
// root is handed back as a local path: a drive's mount point, a preferred
// path as it is here, the mount point of a share. Stored paths that are not
// absolute here (a drive path from Windows) count as missing.

// The match threshold and the share points.
constexpr uint8_t drvMatchThreshold = 3;
constexpr uint8_t drvMatchThresholdShare = 5;
constexpr uint8_t drvMatchSharePoints = 3;

// 1 with the root in *result (when given) when a root was found, else 0.
// With matchLog the match log is appended to it (found or not) and written to
// the events log; offlineOverride replaces prfIsOffline for this call;
// detailLog adds the lines of every drive and the probe timings.
int32_t drvIVfCO(uint32_t catId, strBlock* result, strBlock* matchLog, const uint8_t* offlineOverride,
                 bool detailLog);
// drvIVfCO without the detail log: the entry of the access paths.
int32_t drveCatalogPath(uint32_t catId, strBlock* result, strBlock* matchLog, const uint8_t* offlineOverride);
// False only when the catalog has a disc id, the volume holding the path has
// a disk id, and the two differ (case ignored).
bool drveDiscIdMatches(const strBlock& path, uint32_t catId);
// A share path in the form catalogs store it ("\\server\share").
strBlock drveUncToStored(std::u16string_view unc);

// ---- access paths of tokens ------------------------------------------------------------
//
// The one door through which the operations that reach catalogued files get
// their paths: the access root of the catalog's volume (volume
// identification, or the user's answer to the Removable Media dialog) joined
// with the item's path below it. Names and start paths come from catalog
// files made elsewhere: a path with an empty, "." or ".." part, or a name
// holding '/', is refused (stPathNotMatched), and no path outside the root is returned.

// Modes of the Removable Media dialog.
enum : uint16_t {
  drvDialogIgnoreAll = 16463,  // with "Ignore All"; Cancel reads "Ignore"
  drvDialogSkipAll = 16464,    // with "Skip All"; Cancel reads "Skip"
};

// The full path of a catalog folder, catalog, item or found item now, or an
// empty string; the status in *status when given: 0; stVolumeNotFound volume not found
// (not asked); stFolderMissing the catalogued folder missing (reconnecting not
// offered); stPathNotMatched no match on the volume or a path leading outside it; stFileNotFound
// mustExist and the path does not exist; stCancelled cancelled, the dialog failed
// or the volume still not found; stSkipAll "Skip All" / "Ignore All". A catalog
// token may come back as the token of its root item (kind 3, item 0).
// askForMedia shows the Removable Media dialog, offerReconnect the reconnect
// question (both through the UI services, which block a worker until the
// user interface answers); offlineOverride replaces prfIsOffline; logFlag
// writes the volume-match log on failure.
strBlock drveGtlfp(Token* t, bool askForMedia, bool offerReconnect, uint16_t dialogMode, statusCode* status,
                   uint8_t* offlineOverride, bool logFlag, bool mustExist);
// ---- eject and load --------------------------------------------------------------------
//
// The drive is its position in the drive list. An optical drive's disc is
// unmounted (when mounted) and ejected through the CD-ROM ioctls; a removable
// drive's volumes are unmounted and the drive ejected through udisks
// (platform/removableMedia.h). 0 when done; -1 with a log line for a fixed
// disk, a share or a RAM disk, a device that could not be opened, a volume or
// drive in use, a missing udisks and a failed eject, so that the caller asks
// for the medium to be taken out by hand. Loading closes the tray of an
// optical drive; any other drive gives -1.
statusCode drveEject(uint8_t drive);
statusCode drveLoadMedia(uint8_t drive);

// ---- opening, revealing and running -------------------------------------------------------
//
// The desktop's side: files open with xdg-open; a file is revealed selected
// in the file manager (org.freedesktop.FileManager1), or its folder opened
// where there is none; Open With is the desktop portal's application
// chooser. A path is always one whole argument, never cut or quoted into a
// command text, and no shell ever sees it.

// Opens the path with the desktop's opener, or with reveal shows it in the
// file manager: 0; -1 for an empty path or when the opener ended with an
// error within its first two seconds (logged); stPathNotMatched (no opener
// run) when the path does not exist. App event 32879 goes with 1 before and
// with 0 after the call.
statusCode drveShellOpenPath(const strBlock& path, bool reveal);
// Opens (with reveal: shows) the file or folder of a token: a catalog
// folder's folder, the path of a catalog, item or found item on its volume
// (ask: the Removable Media dialog may be shown; skip: with its Skip
// buttons), the file of a collection (album group, album, smart-folder
// group, smart folder). stCancelled, stSkipAll or stVolumeNotFound as the
// path's look-up ended; stPathNotMatched without a path; else
// drveShellOpenPath's answer.
statusCode drveOpenToken(const Token& t, bool reveal, bool ask, bool skip);
// Opens every token of the list (a DA of 18-byte tokens) in turn, asking for
// missing media with the Skip buttons: "Skip" (stCancelled) passes over one
// item, "Skip All" (stSkipAll) stops asking for the rest. The last result
// other than 0 and stCancelled, or 0.
statusCode drveOpenTokens(const DA* tokens);
// The application chooser for an item's file (other kinds: 0): the status of
// its path's look-up when that fails, 0 without a path, else
// drveOpenWithDialog's answer.
statusCode drveOpenWith(const Token& t);
// Hands a read-only descriptor of the file to the desktop portal's OpenFile
// with ask set, which shows the application chooser: 0 (also when there is
// no portal, which is logged and shows nothing); -1 when the file cannot be
// opened or the portal refused.
statusCode drveOpenWithDialog(const strBlock& path);
// Starts a program (an absolute path, or a name looked up on PATH) with its
// arguments, each one whole, and does not wait for it: 0, or -1 with a log
// line when it could not be started.
statusCode drveRunCommandLine(const strBlock& program, const std::vector<strBlock>& args);

// ---- desktop thumbnails ---------------------------------------------------------------------

// The desktop's thumbnail of the file as PNG bytes (system/shellThumbnail.h):
// width 0 means 256; height 0 asks for a square of the width. False (png
// left empty) when the file does not exist or no thumbnail was found.
bool drveShellThumbnail(const strBlock& path, uint16_t width, uint16_t height, std::string* png);
// The same for an item path below the volume root of a catalog, found where
// the catalog's volume is now (drveCatalogPath, drveJoinExisting).
bool drveItemShellThumbnail(uint32_t catId, const strBlock& itemPath, uint16_t width, uint16_t height,
                            std::string* png);

// ---- drop lists -------------------------------------------------------------------------------

// The "text/uri-list" bytes of a file list in the form drvGtllfp builds: the
// file URI of each absolute path (its lossless name bytes percent-encoded),
// each followed by CR LF. Empty for an empty list.
std::string drveMakeDropFiles(const strBlock& list);
// The paths of a list of tokens (a DA of 18-byte tokens) as a file list:
// each path followed by a zero character, one more at the end; empty for an
// empty list. excludeLongPaths leaves paths of 260 characters and more out
// (with a line each).
strBlock drvGtllfp(const DA* tokens, bool excludeLongPaths);
// The catalog's start path (text 13) names a share ("//server/share/...",
// stored by old versions) that is mounted, and the rest exists below it.
bool drveStartPathIsLiveUnc(uint32_t catId);

// ---- shortcut targets ------------------------------------------------------------------
//
// A symbolic link resolves to its target (made absolute against the link's
// folder; a dangling link to its stored target). A ".lnk" shortcut file of
// Windows is read by its layout: the link-info block's local base path with
// its common path suffix, or its network share name with the suffix, handed
// back as stored (a Windows path). Anything else gives an empty path.

// The target (at most 2,048 characters), or an empty string. With target,
// the target's entry when it is an absolute path that exists here (else a
// cleared record): a Windows path is never looked up.
strBlock drveResolveLink(const strBlock& path, pf::fileInfo* target = nullptr);
// The target stored in the bytes of a ".lnk" file; empty for anything else.
std::u16string drveLinkTargetOfBytes(const uint8_t* bytes, size_t n);

// Registers the drive engine in the hook tables of the layers below it (the
// preferences' path kind of the catalog folder, the database's online test
// of a catalog, the free space of the storage log and the scans' checks);
// called at start-up.
void drveRegisterHooks();
