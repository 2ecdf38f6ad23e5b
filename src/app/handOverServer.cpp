#include "app/handOverServer.h"

#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include "app/handOver.h"
#include "app/singleInstance.h"
#include "core/log.h"
#include "platform/socketPeer.h"

handOverServer::handOverServer() { server_.setSocketOptions(QLocalServer::UserAccessOption); }

handOverServer::~handOverServer() { server_.close(); }

bool handOverServer::listen(const QString& path) { return server_.listen(path); }

void handOverServer::accept(receiver r) {
  receiver_ = r;
  connect(&server_, &QLocalServer::newConnection, this, &handOverServer::takeConnections, Qt::UniqueConnection);
  takeConnections();
}

void handOverServer::takeConnections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    uint32_t uid = 0;
    if (!pf::socketPeerUid(socket->socketDescriptor(), &uid) || uid != pf::thisUserId()) {
      logMsg(logNormal, "hand-over refused: the peer is another user", uid, 0, LOGSRC, __LINE__);
      socket->abort();
      socket->deleteLater();
      continue;
    }
    readFrom(socket);
  }
}

void handOverServer::readFrom(QLocalSocket* socket) {
  auto reader = std::make_shared<handOverReader>();
  auto* timer = new QTimer(socket);
  timer->setSingleShot(true);
  auto drop = [socket](const char* why) {
    logMsg(logNormal, why, 0, 0, LOGSRC, __LINE__);
    socket->abort();
    socket->deleteLater();
  };
  connect(timer, &QTimer::timeout, socket, [drop] { drop("hand-over dropped: no whole message in time"); });
  auto take = [this, socket, reader, timer, drop] {
    if (reader->current() != handOverReader::needMore) return;
    char buf[16384];
    for (;;) {
      const qint64 n = socket->read(buf, sizeof buf);
      if (n <= 0) break;
      if (reader->feed(buf, static_cast<size_t>(n)) == handOverReader::refused) {
        timer->stop();
        drop("hand-over dropped: the message is malformed or too long");
        return;
      }
    }
    if (reader->current() == handOverReader::whole) {
      timer->stop();
      const uint32_t code = reader->code();
      const std::vector<std::string> args = reader->arguments();
      socket->disconnectFromServer();
      socket->deleteLater();
      if (receiver_) receiver_(code, args);
    }
  };
  connect(socket, &QLocalSocket::readyRead, this, take);
  connect(socket, &QLocalSocket::disconnected, this, [socket, reader, timer, take] {
    take();
    if (reader->current() == handOverReader::needMore) {
      timer->stop();
      socket->deleteLater();
    }
  });
  timer->start(static_cast<int>(hoReadTimeoutMs));
  take();
}
