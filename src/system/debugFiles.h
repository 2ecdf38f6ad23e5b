// What the parts of the log module share: the guarded log files, the cuts of
// texts, the log folders. (The time and number texts of the lines are the
// log port's: core/log.h.)
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/stringEngine.h"
#include "platform/files.h"
#include "platform/sysError.h"

namespace logFiles {

// One log file, opened on first use and written by any thread. Writers share
// the handle under a shared lock; closing takes the lock exclusively, so a
// handle is never closed (and its number reused) under a writer's feet. The
// opening runs without the lock, since it may itself write lines (which wait
// in memory until the file is open) or call code that writes them; a failed
// opening is remembered until close.
class guardedFile {
 public:
  using opener = pf::fileHandle (*)();

  // Appends the bytes (one write); false when nothing was written.
  bool append(std::string_view bytes, opener open);
  // The open handle, opening it when needed; noFile when it cannot be opened
  // or another thread is opening it right now.
  pf::fileHandle handle(opener open);
  // The size of the open file, or -1.
  int64_t openSize();
  // Closes the file and forgets a failed opening.
  void close();

 private:
  enum class state : uint8_t { closed, opening, open, failed };
  // With the exclusive lock held: runs the opening and writes what waited.
  pf::fileHandle openLocked(std::unique_lock<std::shared_mutex>& held, opener open);

  std::shared_mutex lock_;
  state state_ = state::closed;
  pf::fileHandle fd_ = pf::noFile;
  std::vector<std::string> waiting_;
  size_t waitingBytes_ = 0;
};

// The UTF-8 text of the block, cut to at most maxBytes without splitting a
// character.
std::string utf8Cut(const strBlock& s, size_t maxBytes);
void cutUtf8(std::string& s, size_t maxBytes);

// The folder of a path (without the trailing '/'), and its last part.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// $XDG_STATE_HOME/Orvisto: the default log folder and the home of the side
// logs. Empty when there is no home.
std::string defaultFolder();

// The paths of the side logs: "hlvAutoUpdate.log" and
// "OrvistoCatalogStatistics.log" in the default folder.
std::string autoUpdateLogPath();
std::string statisticsLogPath();

// The auto-update log's file; here, so that closing the events log closes it
// too without calling up into the side logs.
guardedFile& autoUpdateLog();

// The size of the open events log, or -1.
int64_t eventsLogOpenSize();

// A moved-aside events log ("hlv.sik.log") waits to be packed.
extern std::atomic<bool> archivePending;

// The file name of the moved-aside events log.
constexpr const char* movedAsideName = "hlv.sik.log";

}  // namespace logFiles
