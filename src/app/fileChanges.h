// The item list's commands that rewrite the selected files one after the
// other (rotation, the metadata read again, the metadata repair, the stored
// metadata written back, the rating keys, the IPTC date from another date):
// one run on a worker thread behind a progress window, so that the window
// keeps answering while each file waits for the generator or exiftool.
//
// The run works on its own copy of the list. Stop ends it after the file
// being written: a file is never left half-rewritten. At its end, back on
// the user-interface thread, the inspector shows the selection again and a
// failed file beeps. Without a progress window (headless) the run goes on a
// thread of its own and the starter returns when it has ended.
#pragma once
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/token.h"

// Whether files of the four-character type code can be rotated: the rotate
// commands' own test (the write-back's amKindCanRotate), offered by the
// list's context menu and applied to each item of a rotation.
bool amIsRotatableType(uint32_t typeCode);

// Whether the command is one of the runs below: the rotations and flips
// (amRotate*, amFlip*, amResetRotation), 40132, the metadata repair, 40178,
// the ratings 45333 to 45338 and the IPTC dates 40956 to 40958.
bool amIsFileChangeRun(uint32_t command);
// Starts the run of the command over the tokens; turnByExif as for
// amUpdateItemMetadata (Shift held). 0 once the run was started; -1 for an
// empty list or another command, or when no run could be started.
statusCode amRunFileChanges(const std::vector<Token>& tokens, uint32_t command, bool turnByExif);
