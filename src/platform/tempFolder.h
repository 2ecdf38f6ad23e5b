// The program's private temp folder: one per process, made on first use with
// mkdtemp (mode 0700) under $TMPDIR (when it names a folder) or /tmp, named
// after the program file and the process ("<program>-" processTempTag() "-"
// and six random characters), and removed with its contents when the process
// ends normally. Files in it are created exclusively (openCreateNew), so no
// other user can see, guess or plant anything there. A process killed
// meanwhile (the generator above all) leaves its folder behind: the next
// process of ours to make its folder removes those first.
#pragma once
#include <string>

namespace pf {

// The folder with a trailing slash, or empty when none could be made.
std::string privateTempFolder();

// Removes the folder and its contents now (it is made anew on the next use).
void removePrivateTempFolder();

// Removes the private temp folders of our processes that no longer run:
// only folders of our own with mode 0700 and a name of that form, never a
// link or what it names, never the folder of a running process.
void removeStaleTempFolders();

}  // namespace pf
