// The app event: the one QEvent type through which workers and the engine
// reach the user-interface thread. It carries the event number, a copy of a
// token, the value and a typed payload that the event owns and frees with
// itself; a sent event also points at the sender's record, which stays valid
// while the sender waits for the answer (appEvents.h posts and sends them).
#pragma once
#include <QEvent>

#include <cstdint>
#include <memory>

#include "core/stringEngine.h"
#include "core/token.h"

// A payload the event owns: any copy made for the receiver derives from it.
struct appPayload {
  virtual ~appPayload() = default;
};

// A payload holding a value of its own.
template <class T>
struct appPayloadOf final : appPayload {
  explicit appPayloadOf(T v) : value(std::move(v)) {}
  T value;
};

// A message text: the storage of the sender's string passes to the event,
// which frees it.
struct appTextPayload final : appPayload {
  explicit appTextPayload(strBlock taken) : text(taken) {}
  ~appTextPayload() override;
  appTextPayload(const appTextPayload&) = delete;
  appTextPayload& operator=(const appTextPayload&) = delete;
  strBlock text;
};

struct appSendState;

class appEvent final : public QEvent {
 public:
  // The registered event type (one for the program).
  static QEvent::Type eventType();

  // token may be null: the event then holds the empty token, hasToken() false.
  appEvent(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> payload = nullptr,
           void* record = nullptr);
  ~appEvent() override;
  appEvent(const appEvent&) = delete;
  appEvent& operator=(const appEvent&) = delete;

  uint32_t number() const { return number_; }
  const Token& token() const { return token_; }
  bool hasToken() const { return hasToken_; }
  int64_t value() const { return value_; }
  appPayload* payload() const { return payload_.get(); }
  template <class T>
  T* payloadAs() const {
    auto* p = dynamic_cast<appPayloadOf<T>*>(payload_.get());
    return p ? &p->value : nullptr;
  }
  // The text of an appTextPayload, or null.
  strBlock* text() const;
  // The sender's record of a send (null for posted events and timed sends,
  // whose records are copies in the payload).
  void* record() const { return record_; }

  // The waiting sender, when there is one (appEvents.cpp).
  void attachSender(std::shared_ptr<appSendState> s);
  bool hasSender() const { return sender_ != nullptr; }
  // Gives the waiting sender its answer (at most once; later calls do nothing).
  void answer(int64_t value);

 private:
  uint32_t number_;
  Token token_{};
  bool hasToken_ = false;
  int64_t value_;
  std::unique_ptr<appPayload> payload_;
  void* record_;
  std::shared_ptr<appSendState> sender_;
};
