// A small HTTP/1.1 server on 127.0.0.1 for tests of the internet layer. It
// runs one thread that answers one connection at a time through the test's
// handler, and stops by itself when destroyed or after its lifetime ends,
// whichever comes first; every wait in it is bounded.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testenv {

struct httpReply {
  httpReply(int status_ = 200, std::string body_ = {}, std::vector<std::string> headers_ = {},
            bool withLength_ = true, int stallMs_ = 0)
      : status(status_), body(std::move(body_)), headers(std::move(headers_)), withLength(withLength_),
        stallMs(stallMs_) {}
  int status;
  std::string body;
  std::vector<std::string> headers;  // extra "Name: value" lines
  bool withLength;                   // false: the body ends when the connection closes
  int stallMs;                       // wait this long (or until the client leaves) before answering
};

// n bytes of printable text without short repeats, for bodies that must
// arrive whole and in order.
std::string patternBytes(size_t n);

class loopbackHttp {
 public:
  // The handler gets the request target ("/path?query") and the whole
  // request head.
  using handler = std::function<httpReply(const std::string& target, const std::string& head)>;

  explicit loopbackHttp(handler h, int lifetimeMs = 30000);
  ~loopbackHttp();
  loopbackHttp(const loopbackHttp&) = delete;
  loopbackHttp& operator=(const loopbackHttp&) = delete;

  std::string url(const std::string& target) const;
  int port() const { return port_; }
  // Request heads received so far.
  std::vector<std::string> requests() const;

  // The value of a header in a request head, empty when absent.
  static std::string header(const std::string& head, const std::string& name);

 private:
  void serve(int lifetimeMs);
  void answer(int fd);

  handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace testenv
