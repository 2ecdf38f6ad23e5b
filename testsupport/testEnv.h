// Test environment: every test process runs with HOME, the XDG folders and
// TMPDIR pointed into one fresh private folder, so that no test reads or
// changes the machine's own settings, logs or temp files.
#pragma once
#include <string>

namespace testenv {

// The fresh folder of this process (made before the first test runs).
const std::string& root();

// A new, empty folder below root() for one test.
std::string freshDir(const std::string& hint = "t");

// Writes bytes to a file (creating folders as needed); returns the path.
std::string writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Path of the shared media corpus, or empty when it is absent.
std::string corpusDir();

// Runs a shell-free command line given as argv; returns its exit code and
// fills out with its standard output. For making fixtures with real tools.
int run(const std::initializer_list<std::string>& argv, std::string* out = nullptr);

// True when a program is found on PATH.
bool haveTool(const std::string& name);

}  // namespace testenv
