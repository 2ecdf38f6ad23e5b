// Desktop integration after the freedesktop rules: desktop entries in
// $XDG_DATA_HOME/applications and a shared-mime-info package in
// $XDG_DATA_HOME/mime/packages. The user's own choice of default handlers
// (mimeapps.list) is never written here: an entry only offers the program as
// a handler, and whatever default the user chose stays in force.
#pragma once
#include <string>
#include <vector>

namespace pf {

struct desktopEntry {
  std::string name;
  std::string comment;
  std::vector<std::string> exec;      // program and fixed arguments
  std::string fieldCode;              // "%u", "%f" ... appended to the command
  std::vector<std::string> mimeTypes;
  bool noDisplay = true;              // a handler, not a menu entry
};

struct mimeTypeDef {
  std::string type;     // "application/x-..."
  std::string comment;
  std::string glob;     // "*.ext"
};

// One argument of an Exec line, quoted where the desktop-entry rules ask;
// empty when it cannot be written there (a line break, invalid UTF-8).
std::string desktopExecArg(const std::string& arg);

// The file texts; empty when an argument cannot be written.
std::string desktopEntryText(const desktopEntry& e);
std::string mimePackageText(const std::vector<mimeTypeDef>& types);

enum class installResult { unchanged, written, failed };

// Writes the bytes to the file when it is missing or holds other bytes (by a
// temporary file renamed into place, mode 0644); folders are made as needed.
installResult installFile(const std::string& path, const std::string& bytes);

// $XDG_DATA_HOME/applications and $XDG_DATA_HOME/mime.
std::string desktopApplicationsFolder();
std::string desktopMimeFolder();

// Installs the entries and the package and, when something was written, runs
// update-desktop-database and update-mime-database on those folders (when
// they are installed). Returns failed when a file could not be written.
installResult desktopInstall(const std::vector<std::pair<std::string, desktopEntry>>& entries,
                             const std::string& packageName, const std::vector<mimeTypeDef>& types);

}  // namespace pf
