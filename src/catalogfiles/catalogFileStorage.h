// The storage situation of the program's folders: the storage log at start
// (and after a failed save), the free space of the temp folder's and of a
// catalog folder's volume with their 20-second caches, and the clean-up of
// the program's own temporary files and folders in the temp folders.
//
// The folders: the catalog folder (RootCatFolder), the program's data folder
// and the local data folder (the XDG ones of feSpecialFolder), the temp
// folder in effect (feGtp(false): the custom temp folder when usable, else
// the private per-process folder) and the system's (feGtp(true), the private
// folder). Two temp folders are told apart by their identity (device and
// inode): one folder reached under two names is cleaned once, while two names
// that differ only in letter case are two folders here.
//
// Scan threads and the user-interface thread call the space functions; the
// sync thread and the user-interface thread clean up. The two caches and the
// time of the last clean-up sit behind one small lock, never held while a
// volume is measured or a folder cleaned.
//
// The clean-up deletes by descriptor (unlinkat on the listed folder), never
// following a link: a link that carries one of the names is removed as
// itself. Folders go only when empty. With a minimum age of 0 only entries
// last written before this process started go, so that files a running scan
// reads back by path (captured tool output, movie frames) stay.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"

// Labels of the storage log's lines, in their order.
constexpr const char* lsStorageLabels[4] = {"cfs: RCF: ", "cfs: appData: ", "cfs: localAppData: ", "cfs: temp: "};
// A cached measurement is reused while younger than this.
constexpr uint32_t lsSpaceCacheMs = 20000;

// What the storage code asks of the layers above it. The drive engine
// registers its free space (drveGetFreeSpace) and the access path of
// catalog folders in linked folders; tests register counting and failing
// stand-ins.
struct lsStorageHooks {
  // Total and free bytes of the volume that holds the path: 0, else a
  // failure. Default: the platform's measurement of the volume.
  statusCode (*freeSpace)(const strBlock& path, uint64_t* total, uint64_t* free);
  // For a catalog folder inside a linked catalog folder: true and the
  // folder's access path on this computer (drveGtlfp of its token, which may
  // ask for the medium). Default: false (the folder lies in the catalog
  // folder's volume).
  bool (*linkedFolderPath)(uint32_t folderId, strBlock* path);
  // Whether a file can be created and deleted in the folder (fIFW). Default:
  // fIFW.
  bool (*canWriteIn)(const strBlock& folder);

  static constexpr auto members() {
    return std::tuple{&lsStorageHooks::freeSpace, &lsStorageHooks::linkedFolderPath, &lsStorageHooks::canWriteIn};
  }
};
const lsStorageHooks& lsStorageUp();
// Registers a table; null members keep their defaults, nullptr restores all.
void lsSetStorageHooks(const lsStorageHooks* t);

// Logs the catalog folder, the data folder (created when missing), the local
// data folder and the temp folder: label, " (read-only!) " when the file
// test fails, the path; total and free bytes as the values; the catalog
// folder's line at level 1, the others at level 2.
void lsLogStorage();

// Free bytes of the temp folder's volume (0 when it cannot be measured);
// with useCache a measurement younger than 20 s is reused.
uint64_t lsTempFreeSpace(bool useCache);
// Free bytes of the volume that holds the catalog folder (0 when it cannot
// be measured). Folder 0 (the root catalog folder) and any folder that does
// not lie in a linked folder are measured at the catalog folder, with the
// cache when allowed; a folder in a linked folder at its access path.
uint64_t lsFolderFreeSpace(uint32_t folderId, bool useCache);

// Cleans one folder (an empty path: the temp folder in effect) of the
// program's temporary files and folders at least minAge minutes old (0: any
// age, see above): 0, or the listing's failure (the folder is then left
// alone).
statusCode lsCleanTempFolder(const strBlock& folder, uint32_t minAge);
// Cleans the temp folder in effect and the system's when it is another
// folder, and removes the private temp folders that our processes left when
// they ended abnormally; -1 when the last clean-up is less than interval
// minutes old. The result is the last clean-up's.
statusCode lsCleanTemp(uint32_t interval, uint32_t minAge);
// The folders lsCleanTemp cleans: the temp folder in effect, then the
// system's unless it is the same folder.
std::vector<std::string> lsTempFoldersToClean();

// Forgets the caches and the time of the last clean-up (for tests).
void lsResetStorageState();
