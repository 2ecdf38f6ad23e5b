// gtest main of every test binary: points HOME, XDG_* and TMPDIR at a fresh
// private folder before any test runs and removes it afterwards. Built with
// ORV_TEST_EVENTS_LOG for the folders that have the events log, which it then
// installs as the log's writer, as the programs do at start-up. Built with
// ORV_TEST_QAPPLICATION for the user-interface folders: it makes the one
// QApplication, on the offscreen platform unless screenshots are asked for
// under an X server (ORVISTO_SCREENSHOTS=1 with DISPLAY set: xcb, as under
// xvfb-run), with LC_NUMERIC back to "C" as the program does, and without
// the desktop's session bus.
#include <gtest/gtest.h>

#ifdef ORV_TEST_EVENTS_LOG
#include "system/debug.h"
#endif
#ifdef ORV_TEST_QAPPLICATION
#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>

// Leaks inside fontconfig and Qt's platform plugins are theirs (caches kept
// for the process's life), as is OpenSSL's state of the worker threads that
// fetched over the internet layer (the map's tiles); nothing else is
// suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libqoffscreen.so\n"
         "leak:libqxcb.so\n"
         "leak:libcrypto.so\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Libraries loaded while a test runs (Qt's picture plugins, FFmpeg and LibRaw
// on first use) bring thread-local blocks of their own; the leak checker's
// walk of such blocks at exit reads past them on this system's C library and
// ends the process with a fault after every test passed. Their blocks are
// left out of the walk: the tests' own thread-locals are loaded with the
// program and stay in it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace testenv {
void setupProcessEnvironment();
void cleanupProcessEnvironment();
}

int main(int argc, char** argv) {
  testenv::setupProcessEnvironment();
  // Scans read one file at a time unless a test asks for files in flight:
  // a test's own generator hooks count and order their requests.
  setenv("ORV_SCAN_FILES_IN_FLIGHT", "1", 0);
#ifdef ORV_TEST_EVENTS_LOG
  logInstallEventsLog();
#endif
  ::testing::InitGoogleTest(&argc, argv);
#ifdef ORV_TEST_QAPPLICATION
  const char* shots = std::getenv("ORVISTO_SCREENSHOTS");
  const char* display = std::getenv("DISPLAY");
  if (shots && std::strcmp(shots, "1") == 0 && display && *display) setenv("QT_QPA_PLATFORM", "xcb", 1);
  else setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // No UI test talks to the desktop's session bus (under xcb Qt would, and
  // keep a buffer of libdbus to the end).
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  auto app = std::make_unique<QApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
#endif
  int rc = RUN_ALL_TESTS();
#ifdef ORV_TEST_QAPPLICATION
  app.reset();
#endif
  testenv::cleanupProcessEnvironment();
  return rc;
}
