// Finding what lies outside the program: 7-Zip's command-line program, the
// image viewers, the world-map picture, and the program's own data files.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/options.h"

// 7-Zip's folder from the registry layer (11003), else the stored
// prfSevenZipPath; checked by the archive readers; sets sevenZipUsable,
// clears prfScnUse7zip when it is not usable and keeps the folder in
// prfSevenZipPath only when it is. 0.
statusCode optFind7Zip(optionsRecord* r, bool log);
// The image converter (11001) and viewer (11002) from the registry layer:
// bits 0x200 and 0x100 of run-time option 52 and their program paths in 37
// and 38; prfSlideShowViewer becomes 512 or 256 while it is 0. 0.
statusCode optFindViewers(optionsRecord* r);
// A viewer's registered command without its "%1" arguments (and, for the
// slide-show viewer, its " -slide " switch), trailing blanks and quotes.
strBlock optViewerProgram(const strBlock& command, bool slideShow);
// A new bitmap of the world map, owned by the caller: "WorldMap.jpg" beside
// the program, else the map pictures the program ships; 0 when imaging
// cannot make any.
uint64_t optMapFile();

// The path of one of the program's data files: beside the program, else in
// the installed data folder; empty when it is in neither.
strBlock optDataFilePath(const strBlock& name);
