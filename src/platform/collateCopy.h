// Inside the platform layer only: a private copy of one of the process-wide
// collators, for code that studies the order itself (collateUnits.cpp).
#pragma once
#include <unicode/ucol.h>

namespace pf {

// A new collator of the same locale and settings as collateCompare uses
// (secondary strength when ignoreCase, tertiary otherwise); the caller closes
// it with ucol_close. Null when none can be made.
UCollator* collatorCopy(bool ignoreCase);

}  // namespace pf
