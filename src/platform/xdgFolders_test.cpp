#include "platform/xdgFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testEnv.h"

namespace {

using namespace pf;

// Sets an environment variable for the life of the guard.
class envGuard {
 public:
  envGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~envGuard() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1); else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

TEST(SpecialFolders, XdgBaseFolders) {
  std::string home = testenv::root() + "/home";
  EXPECT_EQ(homeFolder(), home);
  EXPECT_EQ(dataHome(), home + "/.local/share");
  EXPECT_EQ(configHome(), home + "/.config");
  {
    envGuard a("XDG_DATA_HOME", "relative/ignored");
    envGuard b("XDG_STATE_HOME", nullptr);
    envGuard c("XDG_CACHE_HOME", "/somewhere/cache/");
    EXPECT_EQ(dataHome(), home + "/.local/share");
    EXPECT_EQ(stateHome(), home + "/.local/state");
    EXPECT_EQ(cacheHome(), "/somewhere/cache");
  }
}

TEST(SpecialFolders, UserDirsFile) {
  std::string home = homeFolder();
  std::string file = configHome() + "/user-dirs.dirs";
  EXPECT_EQ(userFolder("DESKTOP"), home + "/Desktop");  // nothing configured
  EXPECT_EQ(userFolder("DOCUMENTS"), home);
  testenv::writeFile(file,
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                     "XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"/\"\n"
                     "XDG_MUSIC_DIR=\"relative\"\n"
                     "  XDG_PICTURES_DIR = \"$HOME/Pictures\"\n");
  EXPECT_EQ(userFolder("DESKTOP"), home + "/Schreibtisch");
  EXPECT_EQ(userFolder("DOCUMENTS"), "/data/My \"Docs\"");
  EXPECT_EQ(userFolder("MUSIC"), home);  // invalid value: the default
  EXPECT_EQ(userFolder("PICTURES"), home + "/Pictures");
  ::unlink(file.c_str());
}

}  // namespace
