// The freedesktop trash (the desktop's recycle bin): a file or folder is moved
// into the trash of its file system with a .trashinfo record beside it, so
// that file managers can list and restore it.
//
// Files on the file system of the data folder go to $XDG_DATA_HOME/Trash
// (the record names the absolute path); files elsewhere go to the volume's
// own $topdir/.Trash/$uid (when that folder is sticky and no link) or
// $topdir/.Trash-$uid (the record names the path relative to $topdir). A
// file whose trash cannot be used stays where it is and the error is
// returned: nothing is ever deleted in the trash's place.
#pragma once
#include <cstdint>
#include <string>

namespace pf {

// 0 or the Windows error number (also the thread's last error). trashedAs
// receives the path of the file inside the trash.
uint32_t moveToTrash(const char* path, std::string* trashedAs = nullptr);

}  // namespace pf
