// The start-up registrations that both programs make to read files: the
// preferences answers, the picture layer with the movie paths (on Qt's
// offscreen platform when no application object exists), the RAW paths,
// the readers' texts, the document, media and archive tools' hooks, and the
// readers' table of the in-process reading. Fennick makes only these; the
// main program makes them within programRegister (startup/programStart.h),
// which adds the catalog layers.
//
// The preferences answers are the options record's in the main program and
// the generator's own options in Fennick, which then reads no record of the
// main program. Meant to run once, on the main thread, before any worker
// starts; running it again changes nothing.
#pragma once
#include <cstdint>

// The two programs: the cataloguer and its metadata generator.
enum class programKind : uint8_t { orvisto, fennick };

void readersRegister(programKind kind);

// Only the preferences answers, the first part of readersRegister: enough to
// read the options (and log) before the picture layer and the readers start.
void readersRegisterOptions(programKind kind);
