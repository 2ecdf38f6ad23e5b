// "Copy Item(s) to...": the files and folders behind tokens copied from
// their media into one folder of this computer. One file is copied at once
// on the caller's thread; several tokens, or one copied as a folder tree,
// go to a worker behind a progress window, one after another in catalog
// order, so that a medium is asked for once. A run with failures ends with
// a message of how many of how many could not be copied.
// A name already taken in the folder brings the "File Exists" question
// (Replace moves the old file to the trash, Rename numbers the new name,
// Skip and Cancel copy nothing); nothing is ever overwritten in place.
#pragma once
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// Copies the tokens of the list (a DA of Token, may be null), or the token
// alone, into *destination; an empty destination is asked for with the
// folder chooser and written back. *choice (may be null) carries the "File
// Exists" answer from one name to the next; applyToAll offers "Apply to
// All". 0 when copied, skipped, not a kind that is copied (collections, a
// member of an archive) or handed to the worker; -1 when no folder was
// chosen or the source cannot be found; else the copy's error.
statusCode dspCopyTokensToFolder(const DA* tokens, Token token, strBlock* destination, int32_t* choice,
                                 bool applyToAll);

// The work of a run behind the progress window, owned by its worker:
// several tokens (in catalog order), or one copied as a folder tree.
struct dspCopyTask {
  std::vector<Token> tokens;
  strBlock destination{};
};
// The run's worker: copies the task's tokens with the "File Exists" answer
// carried from one to the next, counts the failures into its end message,
// and frees the task.
void dspCopyWorker(uint32_t window, void* task);
// Frees a task (one that no worker took).
void dspCopyTaskFree(dspCopyTask* task);
