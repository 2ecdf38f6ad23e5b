/*
 * Shares one pipe between the signal handler and the event loop: endSignalPipe makes it before
 * installing the handlers, so the handler has a descriptor to write to, and readEndSignal returns
 * 0 until then.
 */
#include "platform/signalPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace pf {

namespace {

int g_pipe[2] = {-1, -1};

void onEndSignal(int sig) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  ssize_t ignored = ::write(g_pipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

int endSignalPipe() {
  if (g_pipe[0] >= 0) return g_pipe[0];
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return -1;
  }
  struct sigaction sa{};
  sa.sa_handler = onEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  return g_pipe[0];
}

int readEndSignal() {
  if (g_pipe[0] < 0) return 0;
  unsigned char b = 0;
  return ::read(g_pipe[0], &b, 1) == 1 ? b : 0;
}

}  // namespace pf
