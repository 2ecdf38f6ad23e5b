// Catalogs made by the real scan of folders a test writes, for the tests of
// the views above the scan: a fresh settings folder and root catalog folder,
// catalog folders on disk and in the tree, and scanStart with scnJoinScan on
// the headless upcalls (requests to the database run on the scan's thread
// while the test waits).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "catalogfiles/catalogFile.h"
#include "core/memoryEngine.h"
#include "database/dbItemTree.h"
#include "dbCatalogTree.h"
#include "prefs/options.h"
#include "scan/scanRun.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

class scannedCatalogs {
 public:
  scannedCatalogs() {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    ftInitTypeTable();
    lsRegisterHooks();
    dbTestRootFolder(testenv::freshDir("catalogs"));
    optSetBool(prfWriteExtendedCatalogs, 1);
  }
  ~scannedCatalogs() {
    ftRelease();
    optReleaseRecord();
  }
  scannedCatalogs(const scannedCatalogs&) = delete;
  scannedCatalogs& operator=(const scannedCatalogs&) = delete;

  // A catalog folder below the parent, on disk and in the tree; its id.
  uint32_t folder(uint32_t parent, const std::string& name) { return dbTestFolderOnDisk(parent, name); }

  // Writes the files (relative path, contents) into a fresh folder of the
  // name, scans it into the catalog folder and waits: the new catalog's id,
  // 0 when the scan failed.
  uint32_t scan(const std::string& name, uint32_t catalogFolder,
                std::initializer_list<std::pair<std::string, std::string>> files) {
    const std::string root = testenv::freshDir("volumes") + "/" + name;
    lastRoot_ = root;
    std::filesystem::create_directories(root);
    for (const auto& [path, bytes] : files) {
      std::filesystem::create_directories(std::filesystem::path(root + "/" + path).parent_path());
      testenv::writeFile(root + "/" + path, bytes);
    }
    return scanFolder(root, catalogFolder);
  }

  // Scans the folder as it stands into the catalog folder and waits: the
  // new catalog's id, 0 when the scan failed.
  uint32_t scanFolder(const std::string& root, uint32_t catalogFolder) {
    strBlock p = strFromFileName(root);
    strSetTempMark(&p);
    uint32_t scanId = 0;
    if (scanStart(&p, catalogFolder, true, &scanId) != stOk) return 0;
    statusCode st = stFail;
    if (!scnJoinScan(scanId, 60000, &st) || st != stOk) return 0;
    return dbLastCatalogId();
  }

  // The folder the last scan() wrote.
  const std::string& lastRoot() const { return lastRoot_; }

  // The tokens of the catalog's top items (the caller frees the list).
  static DA topItems(uint32_t catId) {
    DA items{};
    if (dbListItemChildren(catId, 0, &items, childrenAll) != stOk) memFreeDA(&items);
    return items;
  }

 private:
  dbTestStorage storage_;
  std::string lastRoot_;
};
