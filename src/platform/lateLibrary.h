// Libraries loaded at their first use rather than with the program, so that
// a process maps only the ones it needs and starts sooner.
//
// A library is opened by its soname with its symbols kept to itself, and
// its functions are bound by name into a table of the caller's, typed after
// the declarations of the library's headers. The caller decides once
// whether it has the library, and keeps it loaded while its functions are in
// use.
#pragma once

#include <dlfcn.h>

namespace pf {

// The library, or null when it cannot be loaded.
inline void* lateOpen(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Sets fn to the library's function of that name: false when it has none.
template <typename F>
bool lateBind(void* library, const char* name, F* fn) {
  *fn = reinterpret_cast<F>(::dlsym(library, name));
  return *fn != nullptr;
}

}  // namespace pf

// A table member for the library's function `name`, typed after its
// declaration: used with a list of the functions, ORV_X_FUNCTIONS(ORV_LATE_MEMBER).
#define ORV_LATE_MEMBER(name) decltype(&::name) name = nullptr;
