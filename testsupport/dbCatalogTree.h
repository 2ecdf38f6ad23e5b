// A catalog folder on disk for tests of the catalog tree: folders made on
// disk and in the tree, catalogs written by the catalog file writer, and
// folders reached through a symbolic link.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/dbCatFolders.h"
#include "database/dbSave.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"

// A folder below the parent, on disk and in the tree; its id.
inline uint32_t dbTestFolderOnDisk(uint32_t parent, const std::string& name) {
  const uint32_t id = dbTestFolder(parent, name);
  std::filesystem::create_directories(dbTestUtf8(dbTokenPath(tokenCatFolder(id), true)));
  return id;
}

// A new catalog of the name in the folder, saved by the writer; its id.
inline uint32_t dbTestSavedCatalog(uint32_t folderId, const std::string& name) {
  CatHeader h = dbTestHeader();
  h.format = catFormatNew;
  h.changedFlags = catChangedNew;
  h.parentFolderId = folderId;
  const uint32_t id = dbTestAdd(h, {{ceName, name}});
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);
  return id;
}

// A folder of the tree reached through a symbolic link of the name in the
// parent's folder, pointing at the target folder; its id.
inline uint32_t dbTestLinkedFolder(uint32_t parent, const std::string& name, const std::string& target) {
  const std::string at = dbTestUtf8(dbTokenPath(tokenCatFolder(parent), true));
  std::filesystem::create_symlink(target, at + name);
  const uint32_t id = dbTestFolder(parent, name);
  strBlock n = strFromUtf8(name), t = strFromFileName(target);
  dbSetCatFldText(id, cfShortcutName, strView(n));
  dbSetCatFldText(id, cfShortcutTarget, strView(t));
  memFreeDA(&n);
  memFreeDA(&t);
  dbLockCatFld(id);
  return id;
}
