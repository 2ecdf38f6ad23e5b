// The hand-over of a second start: the message in which a further process
// hands its argument list to the running instance over the local socket
// (singleInstance.h), and its reader on the receiving side.
//
// Message, little-endian: the code (uint32: 32792 URL command, 32796 files),
// the count of arguments (uint32), then each argument as its length in bytes
// (uint32) and its bytes (UTF-8, as the command line gave them; no
// terminator). One message per connection, at most hoMaxMessage bytes whole.
// The arguments are outside input: the reader checks every length against
// what is left of the cap before it takes anything, allocates nothing from an
// unchecked count, and refuses a message with bytes behind its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
  hoCodeUrlCommand = 32792,  // the arguments hold "/cmd"
  hoCodeFiles = 32796,       // the arguments hold "/files"
  hoCodeNone = 28374,        // neither: nothing to hand over
};
constexpr uint32_t hoMaxMessage = 1u << 20;

// True when the argument names a file the program opens, by its ending
// (compared with case): a query, an album or a catalog file.
bool hoIsOpenedFile(const std::string& arg);
// The code of an argument list: 32792 when an argument is exactly "/cmd",
// else 32796 when one is exactly "/files" or names a file the program opens
// and is no switch's value (a start from a file manager or a shell with the
// file alone, which the running instance opens as it does the files of
// "/files"; the query file of "/f" is that switch's), else 28374.
uint32_t hoCodeOf(const std::vector<std::string>& args);

// The message's bytes; false (out empty) when it would pass the cap.
bool hoEncode(uint32_t code, const std::vector<std::string>& args, std::string* out);

// Reads one message from the bytes as they arrive.
class handOverReader {
 public:
  enum state : uint8_t { needMore, whole, refused };

  // Takes the next bytes: needMore until the message is whole; refused (for
  // good) when it passes the cap, a length passes what is left of it, or
  // bytes follow a whole message.
  state feed(const char* bytes, size_t n);
  state current() const { return state_; }
  uint32_t code() const { return code_; }
  // The arguments of a whole message.
  const std::vector<std::string>& arguments() const { return args_; }

 private:
  state refuse();
  state state_ = needMore;
  uint64_t total_ = 0;          // bytes taken so far
  std::string pending_;         // the part of a length field or header read so far
  uint32_t code_ = 0;
  uint32_t count_ = 0;
  bool haveHeader_ = false;
  bool inArgument_ = false;     // reading the bytes of args_.back()
  uint32_t argumentLeft_ = 0;
  std::vector<std::string> args_;
};
