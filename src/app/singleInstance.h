// The single instance: the first process of the user holds the lock file
// "Orvisto.lock" and listens on the local socket "Orvisto", both in the
// user's runtime folder; a later start with "/cmd" or "/files" among its
// arguments hands its argument list over that socket (handOver.h) and ends,
// every other start goes on as a further instance.
//
// The runtime folder is $XDG_RUNTIME_DIR; where that is unset, a folder of
// this user (mode 0700, made exclusively, never a link) under $TMPDIR or /tmp.
// The lock of a process that died is taken over. The socket is the owner's
// alone, a stale one is removed before listening, and the listener drops
// every connection whose peer runs as another user. A connection delivers
// one message within hoReadTimeoutMs, at most hoMaxMessage bytes; anything
// else is dropped unread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

constexpr uint32_t hoWriteTimeoutMs = 2000;
constexpr uint32_t hoReadTimeoutMs = 2000;
constexpr const char* siLockName = "Orvisto.lock";
constexpr const char* siServerName = "Orvisto";

// The folder of the lock and the socket with no trailing slash; empty when
// none is usable.
std::string siRuntimeFolder();

// 1 when this process holds the lock (set by mainSingleInstance).
extern bool firstInstance;

// Takes the lock, or hands the arguments to the running instance: 0 goes on
// (first or further instance); -1 ends the process (the hand-over went
// through). The first instance's socket listens from here on; its
// connections are taken once siAcceptHandOvers runs.
int16_t mainSingleInstance(const std::vector<std::string>& args);

// Sends the arguments to the instance listening in the runtime folder: 0
// when the whole message was written within hoWriteTimeoutMs; -1 for an
// empty list or when the write failed (nobody listens, time-out); 28374 when
// the list holds neither "/cmd" nor "/files".
int16_t mainSendToFirstInstance(const std::vector<std::string>& args);

// What a received message is given to (on the user-interface thread).
using siReceiver = void (*)(uint32_t code, const std::vector<std::string>& args);
// Starts taking the connections of the socket (needs the Qt application):
// every whole message goes to the receiver. Nothing without a socket.
void siAcceptHandOvers(siReceiver receiver);

// Closes the socket and gives up the lock (the process's end; tests).
void siRelease();
