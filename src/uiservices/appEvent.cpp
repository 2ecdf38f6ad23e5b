#include "uiservices/appEvent.h"

#include "core/memoryEngine.h"
#include "uiservices/appSendState.h"

appTextPayload::~appTextPayload() { memFreeDA(&text); }

QEvent::Type appEvent::eventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

appEvent::appEvent(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> payload,
                   void* record)
    : QEvent(eventType()), number_(number), value_(value), payload_(std::move(payload)), record_(record) {
  if (token) {
    token_ = *token;
    hasToken_ = true;
  }
}

appEvent::~appEvent() {
  // An event dropped unhandled (its receiver gone, the queue discarded at
  // exit) still releases its sender, with the cancel answer.
  if (sender_) sender_->finish(sender_->cancelAnswer);
}

strBlock* appEvent::text() const {
  auto* t = dynamic_cast<appTextPayload*>(payload_.get());
  return t ? &t->text : nullptr;
}

void appEvent::attachSender(std::shared_ptr<appSendState> s) { sender_ = std::move(s); }

void appEvent::answer(int64_t value) {
  if (sender_) sender_->finish(value);
}
