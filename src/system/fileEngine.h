// The file engine: paths, handles, reads and writes, text files with encoding
// detection, whole-file and folder operations with the retry question, temp
// files and folders, special folders.
//
// Paths are strBlock values. They reach the operating system through the
// lossless file-name form (strToFileName): a name that is not UTF-8 comes
// back from a listing as U+DC80..U+DCFF units and opens again by that text.
// '/' separates the parts of a path. Results are statusCode values (see
// core/status.h); create, copy and move return the system's own error number
// (the Windows numbers of platform/sysError.h) for errors they do not map.
#pragma once
#include <cstdint>
#include <string>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/files.h"

using pf::fileHandle;

// ---- codes -------------------------------------------------------------------------

// textEncodingCode
enum : uint32_t {
  encAnsi = 3654,       // the ANSI code page (Windows-1252)
  encUtf8 = 3655,       // UTF-8, checked against the content
  encUtf16le = 3656,
  encUtf8Unchecked = 3657,
};

// Time selectors of single file times.
enum : uint32_t { feTimeCreation = 354, feTimeModification = 355, feTimeLastAccess = 356 };

// feFolderId: the special folders.
enum : uint32_t {
  feFolderAppData = 43276,
  feFolderLocalAppData = 43277,
  feFolderCommonAppData = 43278,
  feFolderDocuments = 43279,
  feFolderDesktop = 43280,
  feFolderComputer = 43281,
  feFolderNetwork = 43282,
};

// Time values: FILETIME (100 ns since 1601-01-01 UTC) and rwTime (minutes
// since 1960-01-01).
using fileTime = uint64_t;
constexpr uint32_t rwTimeNone = 0xFFFFFFFFu;
inline fileTime feRwTimeToFileTime(uint32_t rw) { return (uint64_t(rw) + 188814240ull) * 600000000ull; }
uint32_t feFileTimeToRwTime(fileTime ft);  // whole minutes, UTC
fileTime feTimespecToFileTime(const timespec& t);  // 0 before 1601

// ---- path form and existence (the platform buffers hold 2,048 units) -----------------

constexpr uint32_t fePathUnits = 2048;
// Copies the path into a buffer of fePathUnits units with a NUL; returns the
// bytes written without the NUL.
uint64_t feLongPath(const strBlock& path, char16_t* buf);
bool feExists(const strBlock& path, uint32_t* sysError = nullptr);
bool feIsFolder(const strBlock& path);
// Appends (removes) one trailing '/': 0.
statusCode feAddBackslash(strBlock* path);
statusCode feRemoveBackslash(strBlock* path);

// ---- handles -------------------------------------------------------------------------

// A file another process holds (a sharing violation) is tried 4 more times
// 10 ms apart, or with longRetry 10 more times 100 ms apart; a violation
// through all of them is stSharingViolation.
statusCode feOpen(const strBlock& path, fileHandle* out, bool write, uint8_t attributes, bool longRetry);
// Tests replace the pause between two such attempts (null restores the real
// one), so that a hold can end between the attempts they choose.
void feSetOpenRetryPauseForTests(void (*pause)(uint32_t ms));
// feOpen of a file by its name inside an open folder (dirFd): walks that
// must not be led elsewhere by a path that changes under them.
statusCode feOpenAt(int dirFd, const std::string& name, fileHandle* out, bool write, bool longRetry);
statusCode feCreate(const strBlock& path, fileHandle* out, bool hidden, bool inheritable);
statusCode feClose(fileHandle h);
statusCode feSeek(fileHandle h, uint64_t offset);
statusCode feTruncate(fileHandle h, uint64_t offset);
statusCode feHandleSize(fileHandle h, int64_t* size);
int64_t feGetSize(fileHandle h, const strBlock& path);

// ---- reads and writes ----------------------------------------------------------------

statusCode readFile(fileHandle h, uint64_t offset, uint64_t count, void* buf, bool quiet);
statusCode feW2f(fileHandle h, uint64_t offset, uint32_t count, const void* buf);
statusCode feA2f(fileHandle h, uint32_t count, const void* buf);
// The text of a file region (count 0xFFFFFFFF: to the end) with encoding
// detection (a UTF-16 byte-order mark of either order, or UTF-8's, decides
// first); an empty string on any failure.
strBlock feRsFile(fileHandle h, uint64_t offset, uint64_t count, uint32_t encoding);
// The UTF-8 test; a sequence may read up to three bytes beyond len.
bool feIsUtf8(const uint8_t* bytes, uint64_t len, bool cutTail);
statusCode feWriteText(fileHandle h, strBlock text, uint32_t encoding, bool append, bool truncate);
// Writes the whole file anew (see pf::replaceFileContents): a failure leaves
// the old file whole. `stFileNotFound` for a missing folder, `stSharingViolation` while another of our
// handles writes the file, else as feW2f.
statusCode feWriteWholeFile(const strBlock& path, const void* bytes, uint64_t n);
// The same written piece by piece (pf::replaceBegin and its companions, for
// files too large to hold in memory) with the file layer's statuses:
// feReplaceCommit with noReplace gives `stFileExists` when the name is taken
// (the new file then waits for another name); pf::replaceAbort drops it.
statusCode feReplaceBegin(const strBlock& path, pf::replacement* r);
statusCode feReplaceCommit(pf::replacement* r, bool noReplace);
statusCode copyFileData(fileHandle source, uint64_t sourceOffset, uint64_t count, fileHandle target,
                        uint64_t targetOffset);

// ---- times (the path forms open the file themselves) -----------------------------------

fileTime feGetFolderTime(const strBlock& path, uint32_t selector);
statusCode feGetFolderTimes(const strBlock& path, fileTime* created, fileTime* modified);
fileTime feGetFileTime(fileHandle h, const strBlock& path, uint32_t selector);
statusCode feGetFileTimes(fileHandle h, const strBlock& path, fileTime* created, fileTime* modified);
// The creation time cannot be set on Linux: a given one is left as it is (and
// logged at level 3); the modification time is set.
statusCode feSetFileTime(fileHandle h, const strBlock& path, uint32_t createdRw, uint32_t modifiedRw, bool local,
                      bool ask, uint32_t* sysError);
statusCode feSetFileTimes(fileHandle h, const strBlock& path, fileTime created, fileTime modified, bool ask,
                       uint32_t* sysError);
statusCode feTouch(const strBlock& path);
// Size, kind and times of a file or folder from one status query, without
// opening it (a file of mode 0000 answers too): 0, or the mapped error.
// created is 0 where the file system keeps no birth time.
struct fileFacts {
  uint64_t size;
  bool isFolder;
  fileTime created;
  fileTime modified;
};
statusCode feFileFacts(const strBlock& path, fileFacts* out);

// ---- folder and file operations ---------------------------------------------------------

statusCode feDelete(strBlock path, bool recycle);
// A file without a write bit cannot be written, whoever asks.
bool feCanWrite(const strBlock& path, bool inUseCounts);
bool fIFW(strBlock folder);
bool feIsReadOnly(const strBlock& path);
statusCode feSetReadOnly(const strBlock& path, bool set);
statusCode feCreateFolder(const strBlock& path, bool ask, uint32_t* sysError);
statusCode feCopyTree(const strBlock& source, const strBlock& target, bool ask, uint32_t mode);
statusCode feSetCurrentFolder(const strBlock& path);
statusCode feCopy(const strBlock& source, const strBlock& target, bool ask, uint32_t* sysError);
statusCode feMove(const strBlock& source, const strBlock& target, bool ask, uint32_t* sysError);
statusCode feCountFolderEntries(const strBlock& folder, uint32_t* files, uint32_t* folders,
                                const char16_t* pattern = nullptr);
statusCode feSetFolderDates(const strBlock& folder, bool recurse, uint32_t* newestRw);
statusCode feRemoveFolder(strBlock path, bool shellDelete, bool freeFlag, bool deleteContents);

// ---- paths, temp files, special folders ----------------------------------------------------

// Names that come from a catalog (one made elsewhere, or an archive's own
// listing, kept as the archive says) are joined into paths on disk only
// through these: a plain name is not empty, not "." or "..", and holds no
// '/' and no NUL, so that it names an entry of the folder it is joined to.
bool feIsPlainName(std::u16string_view name);
bool feIsPlainName(std::string_view name);
// A relative path whose every part between its '/' separators is a plain
// name (separators at its end are ignored; an empty path is plain): false
// for an absolute path and for one with an empty, "." or ".." part.
bool feIsPlainRelativePath(std::u16string_view path);

statusCode feSplitRoot(const strBlock& path, strBlock* rest, strBlock* root);
strBlock feExpandPath(strBlock path, strBlock base);
strBlock feCurrentFolder();
statusCode trimSpaces(char* text);
statusCode feUniquePath(strBlock* path);
statusCode feUniqueChildPath(const strBlock& folder, strBlock* name);
strBlock feGtp(bool defaultOnly);
statusCode feCreateTempFile(fileHandle* out, strBlock* path);
// What temp names are made of: the local time as minutes since 1960 and the
// milliseconds within that minute (the thread id is the third part).
void feTempNameStamp(uint32_t* rw, int64_t* msInMinute);
// A temp name of that stamp: the prefix, "-", the minutes, ".", the
// milliseconds, "-", the thread id, then the suffix ("hlvTempPrcOut-…").
std::string feStampName(const char* prefix, const char* suffix);
strBlock feThreadTempFolder();
statusCode feCleanTempFolder();
statusCode feSpecialFolder(uint32_t id, strBlock* out, bool create);
// The path of the named file in that folder (a new string; made folders as
// feSpecialFolder makes them): 0, or its status with *out unallocated.
statusCode feSpecialFolderFile(uint32_t id, const char* name, strBlock* out, bool create);
strBlock uProgramFileNameW();
uint32_t uProgramFileDate();
