// The user's locale for one category, as ICU names it, from the environment:
// LC_ALL, then the category's variable (LC_COLLATE, LC_NUMERIC …), then LANG,
// without encoding and modifier (de_DE.UTF-8@euro gives de_DE); empty (the
// root locale) for C, POSIX or nothing.
#pragma once
#include <string>

namespace pf {

std::string localeFromEnvironment(const char* categoryVariable);

}  // namespace pf
