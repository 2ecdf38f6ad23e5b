#include "platform/xdgFolders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

TEST(SpecialFolders, UserDirsFileIsReadThroughACloseOnExecDescriptor) {
  // A pipe in the file's place holds the reader while its descriptor is
  // looked at (a child started meanwhile by another thread must not get it).
  std::string file = configHome() + "/user-dirs.dirs";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  char* real = ::realpath(file.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string target = real;
  std::free(real);
  std::string found;
  std::thread reader([&] { found = userFolder("DOCUMENTS"); });
  // Opened for reading and writing, a pipe opens at once and lets the reader
  // open; the reader then waits for the bytes.
  int w = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  int flags = -1;
  for (int tries = 0; w >= 0 && tries < 1000 && flags < 0; ++tries) {
    for (int fd = 0; fd < 1024 && flags < 0; ++fd) {
      if (fd == w) continue;
      char link[64], to[PATH_MAX];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
      ssize_t n = ::readlink(link, to, sizeof to - 1);
      if (n > 0 && target == std::string(to, static_cast<size_t>(n))) flags = ::fcntl(fd, F_GETFD);
    }
    if (flags < 0) ::usleep(1000);
  }
  const std::string text = "XDG_DOCUMENTS_DIR=\"/data/docs\"\n";
  if (w >= 0) {
    EXPECT_EQ(::write(w, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(w);
  }
  reader.join();
  ::unlink(file.c_str());
  EXPECT_EQ(found, "/data/docs");
  ASSERT_GE(flags, 0);
  EXPECT_TRUE(flags & FD_CLOEXEC);
}

}  // namespace
