// The program's private temp folder: one per process, made on first use with
// mkdtemp (mode 0700) under $TMPDIR (when it names a folder) or /tmp, named
// after the program file, and removed with its contents when the process
// ends normally. Files in it are created exclusively (openCreateNew), so no
// other user can see, guess or plant anything there.
#pragma once
#include <string>

namespace pf {

// The folder with a trailing slash, or empty when none could be made.
std::string privateTempFolder();

// Removes the folder and its contents now (it is made anew on the next use).
void removePrivateTempFolder();

}  // namespace pf
