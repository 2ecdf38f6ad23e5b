// A query written down as data: its conditions in the query model's terms,
// for the queries the program ships (the default smart folders). The search
// engine builds a query from them (queryFromConditions); the layers that
// keep such tables need not know the query model.
#pragma once
#include <cstdint>

// Which of the query model's add operations a condition goes through.
enum class queryAdd : uint8_t {
  string,    // the text
  kind,      // the kind-list value (number)
  boolean,   // no value
  number,    // the number
  rational,  // numerator / denominator
  days,      // a date relative to the present: the number of days
  rating,    // the fixed row "rating less than 4" (a label-list value)
};

struct queryCondition {
  int16_t kind;  // the attribute
  int16_t op;
  queryAdd add;
  const char16_t* text = nullptr;
  int64_t number = 0;
  uint16_t numerator = 0, denominator = 0;
};
