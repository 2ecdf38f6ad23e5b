// Finding outside programs on PATH, and the path of the running program.
#pragma once
#include <string>

namespace pf {

// The absolute path of the first executable regular file of that name in the
// folders of PATH; empty when there is none. Only absolute PATH entries are
// searched (an empty or relative entry would mean the working folder), and a
// name holding '/' is not searched at all.
std::string findOnPath(const std::string& name);

// The running program's file (/proc/self/exe); empty when unknown.
std::string programFile();

}  // namespace pf
