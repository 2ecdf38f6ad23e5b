// The main window's place at start: the stored rectangle (prfMainWndRect)
// made usable and fitted into the work area of the screen that holds it.
//
// A negative left or top becomes 22 (0 stays 0); then, measured from the
// corrected edges, a width below 200 becomes 825 and a height below 200
// becomes 400; then the rectangle is fitted with margin code 2 into the work
// area of the screen it overlaps most, or, when it overlaps none, of the
// screen nearest to it.
#pragma once
#include <vector>

#include "prefs/options.h"

// The corrections before the fit.
optRect mainCorrectedRect(optRect stored);
// The work area (of those given) that the rectangle lies on or is nearest to;
// the rectangle itself when the list is empty.
optRect mainWorkAreaOf(const optRect& r, const std::vector<optRect>& workAreas);
// The whole rule over the given work areas.
optRect mainWindowRect(optRect stored, const std::vector<optRect>& workAreas);
// The work areas of the screens Qt knows.
std::vector<optRect> mainScreenWorkAreas();
