// Sets LC_ALL for the scope of a test and puts back what was there.
#pragma once
#include <cstdlib>
#include <string>

class localeGuard {
 public:
  explicit localeGuard(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old, had_ = true;
    setenv("LC_ALL", value, 1);
  }
  ~localeGuard() {
    if (had_) setenv("LC_ALL", old_.c_str(), 1);
    else unsetenv("LC_ALL");
  }
  localeGuard(const localeGuard&) = delete;
  localeGuard& operator=(const localeGuard&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};
