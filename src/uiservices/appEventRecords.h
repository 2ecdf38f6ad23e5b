// The payload records of the app events that their signals carry. Posted
// and notified events carry copies owned by the event; sent events point at
// the sender's record, which lives until the send returns.
#pragma once
#include <cstdint>
#include <vector>

#include "core/stringEngine.h"
#include "core/token.h"

// The notice record of the find engine (events 32799 to 32808): the
// find window's id in the low 32 bits of the first word, then the notice's values.
struct wmFindNotice {
  uint64_t word1 = 0;
  uint64_t word2 = 0;
  uint32_t word3 = 0;
  uint16_t word4 = 0;
  uint32_t findWindowId() const { return uint32_t(word1); }
};

// The notice of event 32809: the record with its own copy of the token list
// that the second word pointed to.
struct wmFindListNotice {
  wmFindNotice notice;
  std::vector<Token> tokens;
};

// The record of 32887 (32 bytes, as its senders lay it out): the progress
// window, the range or count, the position or value, a text.
struct wmProgressRecord {
  uint32_t progressId = 0;
  uint64_t range = 0;
  uint64_t position = 0;
  const strBlock* text = nullptr;
};
static_assert(sizeof(wmProgressRecord) == 32, "the progress record is 32 bytes");

// The record of 32789: the dragged object, the further dragged tokens, the
// drop target, and whether the sources stay (a copy was made).
struct wmMoveRecord {
  Token dragged{};
  std::vector<Token> further;
  Token target{};
  uint8_t keep = 0;
};

// The record of 32794: whose selection changed and what it holds.
struct wmSelChangeRecord {
  Token first{};
  uint64_t count = 0;
  int16_t kinds = 0;
  uint32_t viewId = 0;
};
