// Two short diagnostic texts of the program: the report of the repairs that
// the keys held at start made, shown once the main window is initialised,
// and the frameworks information (the program's version, bitness and
// process, which outside tools and which abilities of Fennick are there)
// that the external tools' preferences show. User-interface thread.
#pragma once
#include <string>

#include "core/status.h"
#include "core/stringEngine.h"

// The report's text for the repairs made: the heading (16301), then the
// line of each repair in the order of the keys (16302 to 16306), at most
// 20,480 characters. Empty when no start-up key was used.
std::u16string mainStartupReportText();
// Shows the report when a start-up key was used: the information beep with
// prfPlaySound, the box captioned "Orvisto" with the information icon and
// OK. 0.
statusCode mainStartupReport();
// Appends the frameworks information to *out and returns it: "Orvisto
// 7.8.7.714 [64bit|<pid>]", then a line for Fennick, exiftool, ffmpeg and
// 7-Zip each, and when Fennick was found what it reports of itself (a value
// not yet reported counts as on).
strBlock mainFrameworksInfo(strBlock* out);
