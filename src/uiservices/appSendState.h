// The waiting side of a send to the user-interface thread: the sender waits
// on its state until the receiver answers, the event is dropped, the time of
// a timed send runs out or shutdown begins. One lock and one condition for
// every send; no other lock is held while a sender waits.
#pragma once
#include <cstdint>
#include <memory>

struct appSendState {
  explicit appSendState(int64_t cancel) : cancelAnswer(cancel) {}
  const int64_t cancelAnswer;  // the answer when the event is dropped or shutdown begins
  bool done = false;
  int64_t result = 0;

  // Gives the answer (the first one counts) and wakes the sender.
  void finish(int64_t value);
};

// Waits for the answer of s: the answer; s->cancelAnswer once shutdown began;
// timeoutAnswer when timeoutMs (>= 0) passed first.
int64_t appSendWait(const std::shared_ptr<appSendState>& s, int timeoutMs, int64_t timeoutAnswer);

// Shutdown begins: every waiting sender returns its cancel answer now, and
// every later wait at once.
void appSendShutdown();
bool appSendShuttingDown();
// For tests: undoes appSendShutdown.
void appSendRestart();
