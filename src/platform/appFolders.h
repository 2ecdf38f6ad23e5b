// The per-user folders of the freedesktop base-directory rules that the
// settings store, the key file and the desktop integration live in.
#pragma once
#include <string>

namespace pf {

// $XDG_CONFIG_HOME, or $HOME/.config when it is unset or not absolute.
std::string xdgConfigHome();
// $XDG_DATA_HOME, or $HOME/.local/share when it is unset or not absolute.
std::string xdgDataHome();

// The program's configuration folder, $XDG_CONFIG_HOME/Orvisto. With create,
// missing folders are made (the program's own one with mode 0700); returns
// an empty text when it cannot be made.
std::string appConfigFolder(bool create);

// Makes the folder and its missing parents; the last one gets the mode, the
// parents 0700. True when the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned mode);

}  // namespace pf
