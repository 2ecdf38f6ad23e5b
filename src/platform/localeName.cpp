/*
 * Takes the first variable that is not empty and cuts it at the first dot or at sign; C or POSIX
 * there ends the search, whatever later variables say.
 */
#include "platform/localeName.h"

#include <cstdlib>

namespace pf {

std::string localeFromEnvironment(const char* categoryVariable) {
  for (const char* var : {"LC_ALL", categoryVariable, "LANG"}) {
    const char* v = var ? std::getenv(var) : nullptr;
    if (!v || !*v) continue;
    std::string name(v);
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return std::string();
    return name;
  }
  return std::string();
}

}  // namespace pf
