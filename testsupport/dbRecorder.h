// For tests of the database and the modules above it: records the app events
// the code under test sends to the main window (with the token each carries)
// and the messages, questions and dialogs it puts to the user, who answers
// as scripted. Registers the shell's and the UI services' tables while it
// lives.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/token.h"
#include "core/upcalls.h"
#include "system/uiServices.h"

struct dbRecorder {
  struct event {
    uint32_t id;
    Token token;
    int64_t value;
  };
  static std::vector<event>& events() {
    static std::vector<event> v;
    return v;
  }
  // Question, message and dialog numbers, and the verbs of system errors shown.
  static std::vector<uint32_t>& shown() {
    static std::vector<uint32_t> v;
    return v;
  }
  // The answer to every question and dialog.
  static std::atomic<uint16_t>& answer() {
    static std::atomic<uint16_t> a{uiAnswerOk};
    return a;
  }

  dbRecorder() {
    events().clear();
    shown().clear();
    answer() = uiAnswerOk;
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t v) -> uint16_t {
      events().push_back({ev, payload ? *static_cast<Token*>(payload) : Token{}, v});
      return 0;
    };
    setShellUpcalls(&s);
    uiServices u{};
    u.ask = [](uint32_t id) -> uint16_t {
      shown().push_back(id);
      return answer();
    };
    u.dialog = [](uint32_t id, void*) -> uint16_t {
      shown().push_back(id);
      return answer();
    };
    u.showSysError = [](uint32_t, uint32_t verb, const strBlock&) { shown().push_back(verb); };
    setUiServices(&u);
    uiMessages m{};
    m.couldNotSave = [](uint32_t code, statusCode, const Token*) { shown().push_back(code); };
    setUiMessages(&m);
  }
  ~dbRecorder() {
    setShellUpcalls(nullptr);
    setUiServices(nullptr);
    setUiMessages(nullptr);
  }
  dbRecorder(const dbRecorder&) = delete;
  dbRecorder& operator=(const dbRecorder&) = delete;

  // The objects announced as removed (app event 32770), in order: catalog
  // ids for catalogs, folder ids for catalog folders.
  static std::vector<uint32_t> removed() {
    std::vector<uint32_t> v;
    for (const event& e : events())
      if (e.id == 32770) v.push_back(e.token.kind == tokenKindCatalog ? e.token.id2 : e.token.id1);
    return v;
  }
};
