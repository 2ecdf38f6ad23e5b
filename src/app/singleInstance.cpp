/*
 * Decides at start whether this process becomes the first instance or passes its arguments on.
 * mainSingleInstance tries the lock in the folder from siRuntimeFolder; the winner keeps lock and
 * listening server in two globals, and a loser goes through mainSendToFirstInstance, where success
 * alone ends the process. Failures on the way (no folder, nobody listening, time-out) lead to a
 * further instance rather than a refused start. Connections are accepted after siAcceptHandOvers,
 * and siRelease undoes it all.
 */
#include "app/singleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <memory>

#include "app/handOver.h"
#include "app/handOverServer.h"
#include "core/log.h"
#include "platform/folders.h"
#include "platform/socketPeer.h"
#include "platform/sysInfo.h"
#include "platform/thisProcess.h"

bool firstInstance = false;

namespace {

// Kept for as long as this process is the first instance: destroying a QLockFile gives up its
// lock.
std::unique_ptr<QLockFile> g_lock;
std::unique_ptr<handOverServer> g_server;

// For the log line only, since an argument with spaces can't be told apart here; the message
// itself is encoded from the list.
std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) {
    if (!s.empty()) s += ' ';
    s += a;
  }
  return s;
}

}  // namespace

std::string siRuntimeFolder() {
  std::optional<std::string> runtime = pf::environmentValue("XDG_RUNTIME_DIR");
  // A relative value counts as unset, because it would name a different folder for each working
  // directory.
  if (runtime && !runtime->empty() && (*runtime)[0] == '/') {
    while (runtime->size() > 1 && runtime->back() == '/') runtime->pop_back();
    return *runtime;
  }
  std::optional<std::string> tmp = pf::environmentValue("TMPDIR");
  std::string root = tmp && !tmp->empty() && (*tmp)[0] == '/' ? *tmp : std::string("/tmp");
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // The user id keeps users apart under a shared root: TMPDIR "/tmp/" and user 1000 give
  // "/tmp/orvisto-1000".
  const std::string folder = root + "/orvisto-" + std::to_string(pf::thisUserId());
  if (pf::makePrivateFolder(folder.c_str()) != 0) {
    logMsg(logNormal, "single instance: no private runtime folder", 0, 0, LOGSRC, __LINE__);
    return std::string();
  }
  return folder;
}

int16_t mainSendToFirstInstance(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  const uint32_t code = hoCodeOf(args);
  // Nothing to hand over, so no socket is opened; the value is not 0, and the caller goes on as a
  // further instance.
  if (code == hoCodeNone) return static_cast<int16_t>(hoCodeNone);
  logMsg(logDetail,
         code == hoCodeUrlCommand ? "!----- second instance, sending URL command !----------"
                                  : "!----- second instance, sending files command !----------",
         pf::processId(), 0, LOGSRC, __LINE__);
  const std::string text = joined(args);
  logFmt(logDetail, LOGSRC, __LINE__, "%hs : %lu : %lu", text.c_str(), static_cast<unsigned long>(text.size()),
         static_cast<unsigned long>(code));
  std::string message;
  if (!hoEncode(code, args, &message)) {
    logMsg(logNormal, "second instance: the arguments are too long to hand over", int64_t(message.size()), 0,
           LOGSRC, __LINE__);
    return -1;
  }
  const std::string folder = siRuntimeFolder();
  if (folder.empty()) return -1;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(folder + "/" + siServerName));
  if (!socket.waitForConnected(hoWriteTimeoutMs)) {
    logMsg(logNormal, "second instance: no running instance answers", socket.error(), 0, LOGSRC, __LINE__);
    return -1;
  }
  // The write gets its own time, counted after the connect, which may itself have taken up to
  // hoWriteTimeoutMs.
  const uint32_t start = pf::tickCount();
  socket.write(message.data(), static_cast<qint64>(message.size()));
  // One wait may write just part of the message, so the loop runs on what is left of the time:
  // after 500 ms the next wait is at most 1500 ms. The unsigned difference stays right when the
  // tick count wraps.
  while (socket.bytesToWrite() > 0) {
    const uint32_t spent = pf::tickCount() - start;
    if (spent >= hoWriteTimeoutMs || !socket.waitForBytesWritten(int(hoWriteTimeoutMs - spent))) {
      logMsg(logNormal, "second instance: the hand-over timed out", int64_t(socket.bytesToWrite()), 0, LOGSRC,
             __LINE__);
      // Drops the unsent rest at once; disconnectFromServer would first wait for it to be written.
      socket.abort();
      return -1;
    }
  }
  socket.disconnectFromServer();
  return 0;
}

int16_t mainSingleInstance(const std::vector<std::string>& args) {
  firstInstance = false;
  const std::string folder = siRuntimeFolder();
  if (!folder.empty()) {
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(folder + "/" + siLockName));
    // Only a lock whose process is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    // Does not wait: a held lock means another process is first.
    if (lock->tryLock(0)) {
      firstInstance = true;
      logMsg(logDetail, "single instance: this is the first instance", pf::processId(), 0, LOGSRC, __LINE__);
      g_lock = std::move(lock);
      const QString path = QString::fromStdString(folder + "/" + siServerName);
      // Must come after the lock is won, or a later start would remove the socket of the running
      // first instance.
      QLocalServer::removeServer(path);  // a socket left by a process that died
      g_server = std::make_unique<handOverServer>();
      if (!g_server->listen(path)) {
        logMsg(logNormal, "single instance: the hand-over socket could not listen", 0, 0, LOGSRC, __LINE__);
        // The lock is kept without a server: this process stays the first instance, and later
        // starts find nobody to connect to and go on by themselves.
        g_server.reset();
      }
      return 0;
    }
  }
  // A further process: hand over, or go on as a further instance.
  if (mainSendToFirstInstance(args) == 0) return -1;
  logMsg(logDetail, "single instance: going on as a further instance", pf::processId(), 0, LOGSRC, __LINE__);
  return 0;
}

void siAcceptHandOvers(siReceiver receiver) {
  if (g_server) g_server->accept(receiver);
}

void siRelease() {
  // The socket goes before the lock, so no other process can become first while this one still
  // listens.
  g_server.reset();
  if (g_lock) g_lock->unlock();
  g_lock.reset();
  firstInstance = false;
}
