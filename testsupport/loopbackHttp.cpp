/*
 * Listens on a loopback port and answers each connection on one background thread, one request per
 * connection. The constructor opens the socket and starts the thread; serve accepts connections
 * and hands each to answer, which reads the head, records it, calls the handler on that same
 * thread and sends the reply. Waits are cut into short polls so that the stop flag, set by the
 * destructor, is soon noticed. The list of request heads is shared with the test's thread under a
 * mutex.
 */
#include "loopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <strings.h>

namespace testenv {
namespace {

using clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as an endless wait; a remainder below 1 ms
// already counts as 0.
int msLeft(clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// True only when all the data was handed to the socket. send may take just a part, so the loop
// goes on from there; MSG_NOSIGNAL turns a client that has left into an error instead of a SIGPIPE
// that ends the process.
bool sendAll(int fd, const std::string& data, const std::atomic<bool>& stop) {
  size_t done = 0;
  while (done < data.size() && !stop) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return done == data.size();
}

}  // namespace

std::string patternBytes(size_t n) {
  std::string s(n, 0);
  // Steps of 31 modulo 90 run through 90 characters from ' ' to 'y', and i / 977 shifts the series
  // by one every 977 bytes: i = 0, 1, 2, 3 give ' ', '?', '^', '#'.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(' ' + (i * 31 + i / 977) % 90);
  return s;
}

loopbackHttp::loopbackHttp(handler h, int lifetimeMs) : handler_(std::move(h)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname reads back.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("loopbackHttp: cannot listen");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this, lifetimeMs] { serve(lifetimeMs); });
}

loopbackHttp::~loopbackHttp() {
  stop_ = true;
  // Joined before the close, so that the thread never polls a closed descriptor.
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
}

std::string loopbackHttp::url(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + target;
}

std::vector<std::string> loopbackHttp::requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}

std::string loopbackHttp::header(const std::string& head, const std::string& name) {
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    size_t start = pos + 2;
    size_t end = head.find("\r\n", start);
    std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t colon = line.find(':');
    // The colon must stand right after a name of the same length, so "Host" does not match
    // "Host-Id: 1".
    if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
      size_t v = line.find_first_not_of(' ', colon + 1);
      return v == std::string::npos ? "" : line.substr(v);
    }
    pos = end;
  }
  return {};
}

void loopbackHttp::serve(int lifetimeMs) {
  auto deadline = clock::now() + std::chrono::milliseconds(lifetimeMs);
  while (!stop_ && clock::now() < deadline) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    answer(fd);
    ::close(fd);
  }
}

void loopbackHttp::answer(int fd) {
  // The request head: at most 64 KiB, within 2 s.
  std::string head;
  auto until = clock::now() + std::chrono::seconds(2);
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stop_) {
    pollfd p{fd, POLLIN, 0};
    int left = msLeft(until);
    if (left == 0 || ::poll(&p, 1, left < 100 ? left : 100) < 0) return;
    if (!(p.revents & POLLIN)) continue;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<size_t>(n));
  }
  {
    // Held for the append alone, so the handler may itself call requests().
    std::lock_guard<std::mutex> g(lock_);
    requests_.push_back(head);
  }
  size_t sp1 = head.find(' ');
  size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
  // "GET /a?b HTTP/1.1" has its blanks at 3 and 8, which gives the 4 characters "/a?b".
  std::string target = sp2 == std::string::npos ? "/" : head.substr(sp1 + 1, sp2 - sp1 - 1);
  httpReply r = handler_(target, head);

  if (r.stallMs > 0) {
    // Say nothing until the time is up or the client gives up.
    auto stallEnd = clock::now() + std::chrono::milliseconds(r.stallMs);
    while (!stop_ && msLeft(stallEnd) > 0) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buf[512];
        // Bytes that arrive meanwhile are dropped; 0 or an error means the client left, and no
        // reply is sent.
        if (::recv(fd, buf, sizeof buf, 0) <= 0) return;
      }
    }
  }
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  for (const std::string& h : r.headers) out += h + "\r\n";
  if (r.withLength) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (sendAll(fd, out, stop_)) sendAll(fd, r.body, stop_);
  ::shutdown(fd, SHUT_WR);
}

}  // namespace testenv
