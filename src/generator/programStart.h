// The start-up registrations of both programs: every table through which a
// lower layer calls a higher one is filled here, in one place, so that the
// main program, the generator and the tests that need the real readers all
// start the same way.
//
// programRegister fills, in this order: the preferences answers (the options
// record's in the main program; the generator's own options in Fennick,
// which then reads no record of the main program), the catalog layers'
// hooks, the picture layer with the movie paths (on Qt's offscreen platform
// when no application object exists), the RAW paths, the readers' texts and
// database hooks, the document, media and archive tools' hooks, and the
// readers' table of the in-process reading. It is meant to run once, on the
// main thread, before any worker starts; running it again changes nothing.
#pragma once
#include <cstdint>

enum class programKind : uint8_t { orvisto, generator };

void programRegister(programKind kind);
