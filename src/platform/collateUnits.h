// Where a plain comparison of code units gives the same answer as the
// locale comparison of collate.h, so that searches and equality tests need
// not call the collator at every position.
//
// A unit is plain when, in the collator's order, it stands for exactly one
// collation element with a primary weight of its own (no contraction it could
// complete with other plain units, no expansion, not ignorable, no
// decomposition) and when, among the plain units, two compare equal alone
// exactly when their keys below are equal: the simple case folding at the
// secondary strength (ignoring case), the unit itself at the tertiary
// strength. Two texts of plain units then compare equal exactly when they
// have the same length and equal keys at every position.
//
// ASCII digits are a class of their own: digits compare as numbers, leading
// zeros not counted ("a01" equals "a1"), so a run of digits matches only
// another run, and by its value. A text holding a digit never equals one
// holding none.
//
// The tables are made once per process for the collators' locale and never
// change afterwards; they cover the scripts of most names (Latin, Greek,
// Cyrillic, Armenian, Hebrew, Arabic, common punctuation); every other unit
// is left to the collator.
#pragma once
#include <array>
#include <cstdint>

namespace pf {

enum : uint8_t { unitCollator = 0, unitPlain = 1, unitDigit = 2 };

struct collateUnit {
  char16_t key;  // compared in place of the unit
  uint8_t kind;  // unitCollator, unitPlain or unitDigit
};

struct collateUnits {
  std::array<collateUnit, 65536> unit;
};

// The table for comparisons ignoring case (secondary strength) or with case
// (tertiary strength); null when no collator can be made. Thread-safe.
const collateUnits* collatePlainUnits(bool ignoreCase);

}  // namespace pf
