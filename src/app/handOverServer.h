// The listening side of the single instance's socket: takes each connection
// of this user, reads one hand-over message from it within the read
// time-out and gives the whole message to the receiver. A connection of
// another user, an oversized or malformed message and one that does not end
// in time are dropped without a word to the receiver.
#pragma once
#include <QLocalServer>
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class QLocalSocket;

class handOverServer : public QObject {
 public:
  using receiver = void (*)(uint32_t code, const std::vector<std::string>& args);

  handOverServer();
  ~handOverServer() override;
  // Listens on the socket path, owner only.
  bool listen(const QString& path);
  // From now on the connections are taken and their messages delivered.
  void accept(receiver r);

 private:
  void takeConnections();
  void readFrom(QLocalSocket* socket);

  QLocalServer server_;
  receiver receiver_ = nullptr;
};
