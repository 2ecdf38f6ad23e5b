// Commands registered in one context of the action registry for a test's
// length, all with one handler; taken away again at the end.
#pragma once
#include <initializer_list>
#include <vector>

#include "uiservices/actions.h"

class actScopedCommands {
 public:
  actScopedCommands(std::initializer_list<uint32_t> commands, actHandler handler,
                    actContext context = actContext::mainWindow)
      : commands_(commands), context_(context) {
    for (const uint32_t c : commands_) actRegister(context_, {{c, 0, "test", handler}});
  }
  ~actScopedCommands() {
    for (const uint32_t c : commands_) actUnregister(context_, c);
  }
  actScopedCommands(const actScopedCommands&) = delete;
  actScopedCommands& operator=(const actScopedCommands&) = delete;

 private:
  std::vector<uint32_t> commands_;
  actContext context_;
};
