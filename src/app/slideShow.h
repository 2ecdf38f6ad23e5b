// "View in Slideshow" (40041): the pictures behind the selection shown one
// after another by the image viewer found at start (ImageMagick's
// `display`, the program of option 38, for both viewer kinds), started with
// an argument vector and not waited for: the slide-show switches (5 seconds
// a picture, looping, on a full-screen backdrop), then each picture's path
// as one argument. No list file is written: no viewer here reads one.
#pragma once
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// The viewer kinds of option 51.
enum : int32_t { slideShowXnView = 256, slideShowIrfanView = 512 };

// Shows the pictures of the token list (a DA of tokens): found items as the
// items they stand for; folders, members of archives and items whose volume
// is not at hand are passed over. Paths past the system's argument space are
// left out with one log line. Nothing starts for another kind, without a
// viewer or without a picture.
void dspSlideShow(int32_t kind, const DA* tokens);

// The viewer's arguments for the paths (the switches first).
std::vector<strBlock> slideShowArguments(const std::vector<strBlock>& paths);

// Starts the viewer: the default starts it and does not wait; tests record.
using slideShowRunner = statusCode (*)(const strBlock& program, const std::vector<strBlock>& args);
void setSlideShowRunner(slideShowRunner runner);  // nullptr restores the default

// Registers 40041 for the main window, the lists and the trees (an album or
// smart folder shows the items it holds).
void amRegisterSlideShowCommands();
