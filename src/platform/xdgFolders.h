// The user's folders after the XDG base-directory and user-dirs conventions,
// and the running program's own file. Paths without a trailing slash; empty
// when there is none.
#pragma once
#include <string>

namespace pf {

// $HOME, else the home folder of the user's passwd entry.
std::string homeFolder();

// $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME, $XDG_CACHE_HOME when set
// to an absolute path, else ~/.local/share, ~/.config, ~/.local/state, ~/.cache.
std::string dataHome();
std::string configHome();
std::string stateHome();
std::string cacheHome();

// A folder of user-dirs.dirs in the config folder by its key ("DOCUMENTS",
// "DESKTOP", "PICTURES" …). Where it is not set, DESKTOP is ~/Desktop and
// every other key the home folder itself, as xdg-user-dir answers.
std::string userFolder(const char* key);

// The full path of the running program file (from /proc/self/exe; the
// starter's when a starter ran this program, see childStart.h); empty when
// it cannot be read.
std::string programFilePath();

}  // namespace pf
