// Gathering a vocabulary list's entries from the catalogs, shared by the
// keyword list and the people list: the walk over the items' IPTC records
// (and, for the keywords, their tags), the splitting of long lines, the
// progress window and the hand-over.
//
// The walk may run on a progress worker while the user-interface thread
// shows and edits the list, so the worker never touches the store: it tests
// the texts it meets against keys taken from the store before it started
// and collects the new ones in a list of its own. At the end one hand-over
// on the user-interface thread gives them to the list, which adds them in
// one batch; a hand-over that arrives after the list was released (the
// exit, a reload) is dropped. On the user-interface thread (msgPCA) the
// hand-over runs at once.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "vocabularies/vocabularyLists.h"

// What a list gives the gathering.
struct vocGatherList {
  uint32_t titleId;       // the progress window's title and first line
  uint32_t countLabelId;  // "... found"
  uint32_t askTextId, askCaptionId;
  const char* longLine;      // log line of a long line taken for several entries
  const char* invalidLine;   // log line of an entry ending in NUL
  const char* cancelLine;    // log line of a cancelled gathering
  const char* summaryFormat; // catalogs, new, total, ms, s, loading ms, walking ms
  bool withTags;             // the items' tags (entry type 10) too
  uint32_t iptcField;        // the IPTC record's field of the entries
  bool paths;                // a text holding "|" is a path
  std::atomic<uint64_t>* generation;  // counted up by every release of the list
  // The list's texts now (user-interface thread): their keys and count.
  void (*snapshot)(vocDuplicateSet* known, uint64_t* count);
  // The hand-over (user-interface thread): the new texts into the list.
  void (*add)(const std::vector<std::u16string>& found, bool noRebuild);
  // Each line of the text is a name=value pair and its name the entry (no
  // splitting of long lines).
  bool pairKeys;
};

// Gathers on the calling thread (the user-interface thread): the walk's
// status, 22036 when cancelled.
statusCode vocGather(const vocGatherList& list, bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet,
                     bool noRebuild);
// Asks the list's question, then starts the walk over every catalog on a
// progress worker: -1 when the user declines, else the start's status.
statusCode vocGatherAsk(const vocGatherList& list);
// The worker's body (job: what vocGatherAsk prepared, taken over).
statusCode vocGatherRun(uint32_t progressId, void* job);
// The walk's step over one item data entry (context: the job).
bool vocGatherItem(uint32_t itemId, uint32_t type, uint32_t length, const uint8_t* data, void* context);
// The shutdown: every running gathering is told to stop and waited for, at
// most boundMs; their hand-overs are dropped. True when none runs.
bool vocGatherStop(uint32_t boundMs);
// The list was released: a hand-over on its way is dropped.
void vocGatherListReleased(const vocGatherList& list);
