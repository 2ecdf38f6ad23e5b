// The home a benchmark of the program's catalogs runs in: its settings
// folders, the program's registrations without log lines (the other settings
// keep their defaults), and the empty catalog lists over a catalog folder.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
#include "database/database.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "startup/programStart.h"

// Starts the program's side in the home folder.
inline void benchProgramStart(const std::string& home) {
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
  programRegister(programKind::orvisto);
  optSetInt(prfLoggingLevel, 0);
  lsRegisterHooks();
  std::filesystem::create_directories(home + "/catalogs");
  dbInitCatList();
  dbInitCatFldList();
  dbTestRootFolder(home + "/catalogs");
}

// A fresh home of the prefix, started; its path.
inline std::string benchProgramHome(const char* prefix) {
  const std::string home = benchTempFolder(prefix);
  if (home.empty()) std::abort();
  benchProgramStart(home);
  return home;
}
