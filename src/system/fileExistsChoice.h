// The "File Exists" choice without any window: the choice codes, which
// button gives which code, carrying a choice out on the existing file, and
// the whole question with the choice remembered over one run (a copy, an
// export). The dialog itself (177) is the UI services' dialog entry, so
// headless callers (workers, the generator, tests) take the same path and
// get its headless answer.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"

// The choices of "File Exists", also the answers of its dialog.
enum : uint16_t {
  fileExistsCancel = 3,
  fileExistsReplace = 4,
  fileExistsRename = 5,
  fileExistsSkip = 6,
  fileExistsAppend = 7,
  fileExistsReplaceAll = 8,
  fileExistsRenameAll = 9,
  fileExistsSkipAll = 10,
};

// The buttons of the dialog.
enum class fileExistsButton : uint8_t { cancel, replace, append, skip, rename };

// The choice a button gives: Replace, Skip and Rename give their "for all"
// code when " Apply to All" was offered and is ticked.
uint16_t dspFileExistsChoice(fileExistsButton button, bool applyOffered, bool applyTicked);

// Carries the choice out on the existing file: Replace (4, 8) moves it to
// the trash, Append (7) leaves it, Rename (5, 9) numbers the path ("name1.ext")
// in *existing; true when the operation may go on. Cancel and Skip (3, 6, 10)
// and codes outside 3..10 answer false; 3, 6 and 10 free the path. A file
// that the trash refuses stays where it is and answers false (logged with
// the system error).
bool dspFileExistsApply(strBlock* existing, uint16_t choice);

// The question for one conflict. With " Apply to All" offered and a
// remembered Cancel the answer is true at once (nothing asked); an existing
// path that names nothing is no conflict (false). A remembered choice of 8 or
// more is taken without asking, else the dialog asks. With apply the choice
// is carried out (dspFileExistsApply); the choice goes into *remembered
// (when given). False when there was no conflict or when the carried-out
// choice lets the operation go on; true otherwise (without apply after every
// choice: the caller reads *remembered).
bool dspFileExistsAsk(const strBlock& newPath, strBlock* existing, bool offerApplyToAll, bool offerAppend,
                      int32_t* remembered, bool apply, bool allowReplace);
