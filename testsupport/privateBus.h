// A private D-Bus for the tests of the desktop's services: one bus daemon
// per test process (the D-Bus connections of Qt live as long as the
// process), on a socket in the test's own folder, with no service that
// could be started on demand, so that no real desktop service ever answers.
// Both DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS name it.
//
// The stand-in services of orv_fakeDesktopBus run as a child process for
// as long as a fakeDesktop lives; each call they get is a line of their
// record.
#pragma once
#include <string>
#include <vector>

namespace testbus {

// Starts the bus once (before the first D-Bus connection of the process):
// false when dbus-daemon is not installed or does not come up.
bool privateBus();

class fakeDesktop {
 public:
  // Starts the services named ("fm", "portal", "thumb", "udisks") and waits
  // until they own their names.
  explicit fakeDesktop(const std::vector<std::string>& services);
  ~fakeDesktop();
  fakeDesktop(const fakeDesktop&) = delete;
  fakeDesktop& operator=(const fakeDesktop&) = delete;
  bool ok() const { return pid_ > 0; }
  // The calls so far, one line each, the fields separated by tabs.
  std::vector<std::string> calls() const;
  void clear() const;

 private:
  int pid_ = -1;
  std::string record_;
};

}  // namespace testbus
