// Folders of the platform layer: creating, removing (also whole trees, by
// descriptor and never following links), listing with the names' raw bytes,
// the current folder and free space. Results as in files.h: 0 or the Windows
// error number, also recorded as the thread's last error.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace pf {

// Creates one folder (mode 0777 less the umask; missing parents are not
// made): errAlreadyExists (183) when the name exists, errPathNotFound (3)
// when the parent is missing.
uint32_t makeFolder(const char* path);
// Creates the folder and its missing parents with the given mode (0700 for
// private ones); an existing folder is success.
uint32_t makeFolders(const std::string& path, unsigned mode = 0777);

// A folder that only this user can enter: made with mode 0700 when missing
// (its parent must exist); an existing one is accepted only when it is a
// folder itself (no link), owned by this user and of mode 0700, otherwise
// errAccessDenied (5). For folders of predictable names in shared places.
uint32_t makePrivateFolder(const char* path);

// Removes an empty folder: errDirNotEmpty (145) when it holds anything,
// errDirectory (267) when the path is no folder.
uint32_t removeFolder(const char* path);
// Removes the folder and everything below it. The walk goes by descriptor
// (openat, unlinkat) and never follows a symbolic link: a link is removed as
// itself, also when the path names one. Returns the first error met.
uint32_t removeTree(const char* path);

struct folderEntry {
  std::string name;   // the raw bytes of the name
  bool isFolder = false;  // a real folder (a link to a folder is a link)
  bool isLink = false;
  fileInfo info;      // filled when details were asked for
};

// The entries of a folder in the order the file system gives them, without
// "." and "..", optionally only those matching a wildcard pattern (see
// wildcardMatch). With details each entry's fileInfo is read (links not followed).
uint32_t listFolder(const char* path, std::vector<folderEntry>* out, bool details = false,
                    const char* pattern = nullptr);

// The entries of the folder whose name wanted() accepts and that belong to
// this user, with their st_mode; read by descriptor, links not followed.
// For the clean-ups of what our own processes left behind.
struct ownEntry {
  std::string name;
  uint32_t mode = 0;
};
std::vector<ownEntry> listOwnEntries(const char* folder, bool (*wanted)(std::string_view name, const void* ctx),
                                     const void* ctx);

// Wildcards as the program's patterns use them: '*' any run, '?' one byte,
// ASCII letters compared without case; "*.*" matches every name.
bool wildcardMatch(const char* pattern, const char* name);

// The process's current folder (no trailing slash), or empty on failure.
std::string currentFolder();
uint32_t setCurrentFolder(const char* path);

// The mount point under which the absolute path lies (by its text: the
// longest mount point of /proc/self/mountinfo that is a prefix of it); "/"
// when the table cannot be read, empty for a relative path.
std::string mountPointOf(const std::string& path);

// Space of the volume holding the path: free for this user, total, free in all.
uint32_t freeSpace(const char* path, uint64_t* freeToUser, uint64_t* total, uint64_t* totalFree);

// ---- folders by descriptor ------------------------------------------------------
//
// For walks and clean-ups that must not be led elsewhere by a name that
// changes under them: a folder is opened once and its entries are listed,
// read and removed relative to that descriptor.

// Opens a folder: with dirFd < 0 the path (links in it followed), else the
// name inside the open folder dirFd, a final link never followed
// (errDirectory for a link or anything that is no folder). *fd receives a
// close-on-exec descriptor for closeFolderFd.
uint32_t openFolderFd(int dirFd, const char* name, int* fd);
void closeFolderFd(int fd);
// The entries of an open folder, as listFolder gives them.
uint32_t listFolderFd(int fd, std::vector<folderEntry>* out, bool details, const char* pattern = nullptr);
// Removes one entry of an open folder by name, never following a link: a
// file, link or other entry is unlinked (a link as itself); a folder only
// when empty (errDirNotEmpty otherwise).
uint32_t removeEntryAt(int dirFd, const char* name, bool folder);

}  // namespace pf
