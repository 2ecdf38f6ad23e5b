// The system's font configuration (fontconfig), which Qt's fonts are found
// through.
#pragma once

namespace pf {

// Puts an empty font configuration in the place of the current one,
// releasing that one when one was loaded. Qt's font database releases the
// current configuration when the application object ends, and fontconfig
// first loads the whole of it (every rule file and font folder, some ten
// milliseconds) when none was loaded yet, as in a program that never drew
// text: with the empty one in its place that end costs nothing. Only at the
// end of the picture layer, once nothing draws text any more.
void fontConfigSetAside();

}  // namespace pf
