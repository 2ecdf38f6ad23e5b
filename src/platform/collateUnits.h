// Where a plain comparison of code units gives the same answer as the
// locale comparison of collate.h, so that searches and equality tests need
// not call the collator at every position.
//
// A unit is plain when, in the collator's order, it stands for exactly one
// collation element with a primary weight, followed by none or more elements
// without one (a precomposed letter: its base letter and its accents), with
// no contraction it could complete with other plain units, not ignorable and
// leading with a starter (so that any run of plain units is in the canonical
// order the collator expects); and when, among the plain units, two compare
// equal alone exactly when their keys below are equal: the simple case
// folding at the secondary strength (ignoring case), the unit itself at the
// tertiary strength. The secondary weights of the accents' elements never
// occur as the weight of a letter's first element, so the weights of a run
// of plain units fall apart into the units' own. Two texts of plain units
// then compare equal exactly when they have the same length and equal keys
// at every position.
//
// A unit expands when it stands for two or more elements with primary
// weights (the German sharp s for "ss", ligatures), with no contraction and
// not ignorable: a text of as many units holding it has more primary weights
// than a text of plain units, so it never equals one.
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

enum : uint8_t { unitCollator = 0, unitPlain = 1, unitDigit = 2, unitExpands = 3 };

// The key of a unit that expands: no plain unit has it.
constexpr char16_t expandingKey = 0xFFFF;

struct collateUnit {
  char16_t key;  // compared in place of the unit
  uint8_t kind;  // unitCollator, unitPlain, unitDigit or unitExpands
};

struct collateUnits {
  std::array<collateUnit, 65536> unit;
  // Every printable ASCII unit (0x20 to 0x7E) is plain or a digit, keyed by
  // its lower case when ignoring case and by itself otherwise, so a run of
  // them can be keyed without the table.
  bool asciiAsIs = false;
};

// The table for comparisons ignoring case (secondary strength) or with case
// (tertiary strength); null when no collator can be made. Thread-safe.
const collateUnits* collatePlainUnits(bool ignoreCase);

}  // namespace pf
