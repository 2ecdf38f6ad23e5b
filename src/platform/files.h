// File access of the platform layer. File handles are POSIX descriptors
// (-1 = none), opened close-on-exec. Paths are byte strings (UTF-8 or the
// bytes of the name as the file system holds them).
//
// Routines that can fail return 0 or the Windows error number of the failure
// (see sysError.h), which they also record as the thread's last error.
//
// Share modes: every file the program opens lets others read it and no one
// else write it. Between our own processes (and handles) this is kept with an
// open-file-description lock on one byte far beyond any data: a reader holds
// it shared, a writer exclusively. An open that meets another handle's lock
// fails with errSharingViolation (32), so the caller can run its retries.
// Other programs are not bound by these locks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace pf {

using fileHandle = int;
constexpr fileHandle noFile = -1;

// Reads n bytes at the offset, looping over short reads; returns the bytes
// read (less than n only at the end of the file), or -1 with the last error set.
int64_t readAt(fileHandle fd, uint64_t offset, void* buf, size_t n);
// Writes n bytes at the offset, looping over short writes; returns n or -1.
int64_t writeAt(fileHandle fd, uint64_t offset, const void* buf, size_t n);
// As writeAt; *written receives the bytes written before a failure.
int64_t writeAt(fileHandle fd, uint64_t offset, const void* buf, size_t n, uint64_t* written);
// Size of the open file in bytes, or -1 with the last error set.
int64_t fileSizeOf(fileHandle fd);
// True when the handle is a regular file (not a FIFO, device or folder).
bool isRegularFile(fileHandle fd);
// Tells the kernel that the file will be read from start to end, so that it
// reads ahead further; a hint only, failures are ignored.
void adviseSequential(fileHandle fd);

// ---- opening ------------------------------------------------------------------

enum openFlags : unsigned {
  openRead = 0,               // read access, the file must exist
  openReadWrite = 1u << 0,    // read and write access
  openCreateNew = 1u << 1,    // create the file; errFileExists (80) when the name exists
  openInheritable = 1u << 2,  // the handle survives exec (no close-on-exec)
  openFolder = 1u << 3,       // open a folder (read only, for its times); no share lock
};

// Opens the path; *out is noFile until an open succeeds. A folder opened
// without openFolder gives errAccessDenied. New files get mode 0666 less the
// umask. Descriptor 0 is never handed out (callers read 0 as no file).
uint32_t openFile(const char* path, unsigned flags, fileHandle* out);
// The same for a name inside an open folder (dirFd; AT_FDCWD for the
// current folder), a final link followed.
uint32_t openFileAt(int dirFd, const char* name, unsigned flags, fileHandle* out);
// Closes the handle: 0, or the error of a failed close (noFile gives errInvalidHandle).
uint32_t closeFile(fileHandle fd);
// Closes the handle on a thread of its own while the caller goes on: the
// last close of a file that was replaced (or deleted) frees its cached
// pages, which for a file of hundreds of megabytes takes a good part of
// the time its replacement took. Errors are not reported. noFile is ignored.
void closeInBackground(fileHandle fd);
// Waits until every handle given to closeInBackground so far is closed and
// its thread has ended.
void waitBackgroundCloses();

// Opens the path for appending only (O_APPEND), creating a missing file with
// the given permission bits (less the umask). Every write lands at the end of
// the file, also when other handles or processes append meanwhile. No share
// lock is taken: an append-only log may be written by several handles and
// read, moved or packed by anyone. Anything but a regular file gives
// errAccessDenied.
uint32_t openAppend(const char* path, unsigned mode, fileHandle* out);
// Writes the bytes at the end of an append handle with one write, so that the
// bytes of concurrent writers never mix within it (a short write, which only
// a full disk or a signal causes, is continued). n, or -1 with the last error.
int64_t appendWhole(fileHandle fd, const void* buf, size_t n);

// The file position, for the callers that keep one.
uint32_t seekTo(fileHandle fd, uint64_t offset);
// Writes at the end of the file; returns n or -1 (*written as in writeAt).
int64_t appendData(fileHandle fd, const void* buf, size_t n, uint64_t* written = nullptr);
// Sets the end of the file at size.
uint32_t truncateFile(fileHandle fd, uint64_t size);
// Flushes the file's data and metadata to the device.
uint32_t syncFile(fileHandle fd);
// Copies count bytes from the offset of one open file to the offset of
// another inside the kernel (copy_file_range), without passing them through
// a buffer of the process. Returns the bytes copied: all of them, or fewer
// where the source ends or the kernel cannot copy between these files (a
// file system without it, a target opened to append, an error); the caller
// copies the rest its ordinary way, which meets the same end or error.
uint64_t copyRange(fileHandle in, uint64_t inOffset, fileHandle out, uint64_t outOffset, uint64_t count);

// The bytes of a small file read whole (a configuration or /proc file), at
// most maxBytes, through a close-on-exec descriptor (std::ifstream opens
// without one); empty when it cannot be read.
std::string readSmallFile(const char* path, size_t maxBytes = size_t{16} << 20);

// ---- what a path is -----------------------------------------------------------

struct fileInfo {
  bool isFolder = false;
  bool isLink = false;      // the name itself is a symbolic link (only when not followed)
  bool readOnly = false;    // no write bit set
  bool hidden = false;      // the name begins with a dot
  bool hasBirthTime = false;
  bool compressed = false;  // the file system stores it compressed
  bool dosHidden = false;   // the DOS attributes of a FAT volume's entry (dosAttributesAt)
  bool dosSystem = false;
  uint32_t mode = 0;        // st_mode
  uint64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;       // with device: the identity of the file or folder
  timespec created{};       // birth time; the modification time where the file system keeps none
  timespec modified{};
  timespec accessed{};
};

// True when the open folder lies on a FAT volume (vfat, msdos), whose
// entries carry the DOS hidden and system attributes.
bool folderIsFat(int dirFd);
// Reads the DOS hidden and system attributes of a regular file or folder
// of such a folder into *info (links and other entries have none).
uint32_t dosAttributesAt(int dirFd, const char* name, fileInfo* info);

// Sets the DOS hidden attribute of an open regular file where the file
// system keeps one (FAT volumes); elsewhere hidden is a matter of the name and
// nothing is set. 0, or the error of the ioctl on a FAT volume.
uint32_t setHiddenAttribute(fileHandle fd);

// The target a symbolic link stores, as it stores it (maybe relative to the
// link's folder); empty when the name is no link or cannot be read.
std::string linkTargetAt(int dirFd, const char* name);

// Reads what the path is (following a final link unless told otherwise).
// A dangling link is found as the link itself.
uint32_t infoOfPath(const char* path, fileInfo* out, bool followLinks = true);
uint32_t infoOfHandle(fileHandle fd, fileInfo* out);
// For an entry of an open folder (dirFd) by name, not following a final link.
uint32_t infoAt(int dirFd, const char* name, fileInfo* out);

// True when something exists under the name (also a dangling link).
bool pathExists(const char* path);

// The absolute path with every link, "." and ".." resolved; empty when some
// part of it does not exist or cannot be read.
std::string resolvedPath(const char* path);
// Whether the path, resolved, lies inside the folder, resolved (the folder
// itself does not count): a link that leads out of it does not.
bool resolvesInside(const char* path, const char* folder);

// Makes a symbolic link at link that stores target as given: 0, or
// errAlreadyExists when the name is taken, or the mapped error.
uint32_t makeSymlink(const char* target, const char* link);
bool isFolder(const char* path);

// ---- times --------------------------------------------------------------------

// Sets the modification time (null leaves it; the access time is kept).
// Linux has no way to set a creation time: when one is given it is left as
// it is and *creationLeft is set, so that the caller can say so.
uint32_t setFileTimes(fileHandle fd, const timespec* created, const timespec* modified, bool* creationLeft);
uint32_t setPathTimes(const char* path, const timespec* created, const timespec* modified, bool* creationLeft);

// ---- attributes ---------------------------------------------------------------

// Read-only is the absence of every write bit: setting it clears them all,
// clearing it gives the owner the write bit back.
uint32_t setReadOnly(const char* path, bool readOnly);

// ---- whole files --------------------------------------------------------------

// True when one of our handles (in any of our processes) has the regular
// file open, so that deleting or moving it counts as a sharing violation.
bool fileInUse(const char* path);

// Deletes a file (a link itself, not its target). errSharingViolation while
// one of our handles has it open; errAccessDenied for a folder.
uint32_t deleteFile(const char* path);

// Copies a file with its permission bits and times; never overwrites: an
// existing target gives errFileExists (80) and stays as it was. A partial
// target of a failed copy is removed.
uint32_t copyFile(const char* source, const char* target);
// The same from a file the caller holds open (read from its start, whatever
// the handle's position), for a file whose share lock keeps other opens out.
uint32_t copyOpenFile(fileHandle source, const char* target);

// Moves (renames) a file or folder; never overwrites: an existing target
// gives errAlreadyExists (183). Where the file system refuses the atomic
// no-replace rename, a link and unlink (or a checked rename) is used; across
// file systems a file is copied and the source deleted, a folder gives
// errNotSameDevice (17).
uint32_t moveFile(const char* source, const char* target);

// Writes the whole file anew: the bytes go into a new file beside the target,
// which is flushed and then renamed over the target, so that a failure leaves
// the old file whole; the one atomic whole-file write of the program. A new
// file gets mode 0666 less the umask; an existing one keeps its permission
// bits, owner and group (where we may give them) and extended attributes,
// ACLs included; a given mode is what the file then gets in either case. A
// link is followed to the file it names. An existing file without any write
// bit, or one we may not open for writing, is refused with errAccessDenied
// (errWriteProtect on a read-only file system) before anything is written.
// A file with more than one hard link is written in place (cut, written,
// flushed), so that its names stay one file; a failure then can leave it
// short. Temp files that processes no longer running left beside the target
// are removed first.
uint32_t replaceFileContents(const char* path, const void* data, size_t n, int mode = -1);

// The same written piece by piece, for files too large to hold in memory:
// replaceBegin makes the new file beside the target (read and write, no share
// lock: no one else knows it; named by createTempBeside, after the target was
// checked as above and the stale temp files beside it removed), the caller
// writes it through fd, and replaceCommit gives it the old file's owner,
// group, extended attributes and permission bits as far as the caller may (or
// the mode given), flushes it, renames it over the target and flushes the
// folder; a target with several links gets the new bytes in place instead.
// With noReplace the target must not exist: it is taken atomically, and
// errAlreadyExists leaves the new file for another commit under another
// target name. Any other failure, and replaceAbort, delete the new file. The
// old file stays whole until the rename.
struct replacement {
  fileHandle fd = noFile;
  std::string temp;    // the new file
  std::string target;  // the file it replaces (a link followed)
  bool existed = false;
  bool explicitMode = false;  // the mode was given by the caller
  bool linked = false;        // the target has more than one name
  unsigned mode = 0;   // the bits the new file gets
  long owner = -1;     // the old file's owner, -1 none
  long group = -1;     // the old file's group, -1 none
};
uint32_t replaceBegin(const char* path, replacement* r, int mode = -1);
uint32_t replaceCommit(replacement* r, bool noReplace = false);
void replaceAbort(replacement* r);

// Creates a new file exclusively beside the target for writing its next
// content: "." + the target's name + "." + processTempTag() + "-" + eight
// random hexadecimal digits, with the permission bits (less the umask). The
// descriptor (read and write, close-on-exec), or -1 with the last error set.
int createTempBeside(const std::string& target, unsigned mode, std::string* tempPath);
// True for a name that createTempBeside makes, of any target and process
// (".name.tmp-<tag>-xxxxxxxx"): what a whole-file write leaves beside its
// target when it is killed before the rename.
bool isTempBesideName(std::string_view name);
// Removes the temp files of the target (as createTempBeside names them)
// whose process no longer runs, with the files a library rewriting such a
// temp made beside it (its name with "._00_" and the like after it): regular
// files of our own only, never what a link names; those of running
// processes stay.
void removeStaleTempsBeside(const std::string& target);

namespace detail {
// The move that file systems without the no-replace rename get (for tests).
uint32_t moveWithoutNoReplace(const char* source, const char* target);
}  // namespace detail

}  // namespace pf
