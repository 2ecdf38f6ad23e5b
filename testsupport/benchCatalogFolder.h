// For the benchmarks of a start: a catalog folder of folders full of copies
// of one saved catalog (a name and a comment of forty bytes, as users write).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchFolder.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "startup/programStart.h"

// A fresh folder in TMPDIR (the program ends if none can be made) that
// holds the settings, the logs and the root catalog folder of a benchmark,
// with the program's registrations made, logging off, and an empty catalog
// list and folder tree: its path.
inline std::string benchCatalogLibrary(const std::string& prefix) {
  const std::string folder = benchTempFolder(prefix);
  if (folder.empty()) std::abort();
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // never the user's settings
  ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
  programRegister(programKind::orvisto);
  optSetInt(prfLoggingLevel, 0);
  dbInitCatList();
  dbInitCatFldList();
  dbTestRootFolder(folder);
  return folder;
}

// Saves one catalog into the root catalog folder in use (the 64-bit form),
// copies it perFolder times into each of the folders "Folder 0" ... below
// lib, and removes the original.
inline void benchFillCatalogFolder(const std::string& lib, int folders, int perFolder) {
  namespace fs = std::filesystem;
  optSetBool(prfWriteExtendedCatalogs, 1);
  CatHeader h = dbTestFreshHeader();
  FDA texts{};
  memInitFDA(&texts, 64, false);
  memAFDae(&texts, h.catalogId, ceName, 5, "Bench");
  memAFDae(&texts, h.catalogId, ceComment, 40, "a comment of forty bytes, as users write");
  dbAddCatalog(h, &texts);
  dbSaveCatalog(h.catalogId, nullptr);
  strBlock p = dbCatFilePath(h.catalogId);
  const std::string one = strToFileName(p);
  memFreeDA(&p);
  for (int f = 0; f < folders; ++f) {
    const std::string folder = lib + "/Folder " + std::to_string(f);
    fs::create_directories(folder);
    for (int i = 0; i < perFolder; ++i) fs::copy_file(one, folder + "/cat" + std::to_string(i) + ".orvisto7");
  }
  fs::remove(one);
}
