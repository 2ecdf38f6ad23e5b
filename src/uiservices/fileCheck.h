// FileCheck: the files of catalogs scanned with the FileCheck setting read
// again from their media, their MD5 digests compared with the ones the
// catalog holds (item data entry 0x10007). A run works on a worker behind a
// progress window ("Verifying FileCheck data on volume "); every file whose
// digest differs or that is gone from its volume is sent to the user
// interface as app event 32787, whose receiver lists it in the differences
// window (app/fileCheckDifferences.h); the run ends with one message and
// log lines.
//
// A run's result says only what it verified: a file that was not found,
// skipped or could not be read makes the token's and the run's result
// 22303, and "FileCheck found no differences." is shown only when every
// file of the run was compared and matched. A stored digest shorter than
// 16 bytes (a catalog made elsewhere) counts as none.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// The results of one item's check and of one token's.
enum : statusCode {
  fcMatched = 22028,     // item: equal digests; token: every checked item matched
  fcDiffered = 22029,    // item: the digests differ; token: at least one differed
  fcNoFileCheck = 22030, // token: not a catalog or item, or its catalog holds no FileCheck values
  fcFailed = 22036,      // item: the digest could not be computed, or the run was stopped
  fcSkipAll = 22064,     // item: Skip All in the medium request
  fcSkipped = 22101,     // item: the medium request skipped or cancelled
  fcNotChecked = 22301,  // item: an empty file, or one inside an archive file
  fcNoDigest = 22302,    // item: the catalog holds no digest for it
  fcNotFound = 22303,    // item: the file is gone; token: one was not found, skipped or failed
  fcNoPath = -1,         // item: its path could not be made
};

// How a token is checked: the whole run, or one token of a list run.
enum class fcMode { single, list };

// The progress window's texts.
constexpr uint32_t fcCaptionId = 8537, fcLabelId = 8619, fcCountLabelId = 8618;

// Starts a run on the focused token, or on the list (a DA of tokens, may be
// null) when it holds more than one token or the focused token is of no
// valid kind: a copy of it goes into the run. 0.
statusCode dspStartFileCheck(const Token& focused, const DA* list);
// The run's worker (the record's token, its owner data the list copy). 1.
int32_t dspFileCheckWorker(uint32_t recordId);
// Checks a catalog or item token (found items as the items they stand for;
// for a folder every file below it). recordId 0: no progress window.
// *lacked (may be null) is set when items had no stored digest; *ask (may
// be null: ask) is the medium request's switch, cleared after Skip All.
// The token's result.
statusCode dspFileCheckToken(Token t, fcMode mode, uint32_t recordId, bool* lacked, bool* ask, bool several);
// Checks one file item. The item's result.
statusCode dspFileCheckItem(const Token& item, uint32_t recordId, bool ask, bool several);
// The run's cleanup (dspPrgEnd calls it): the differences window's Close
// enabled on the user-interface thread. The list copy is freed with the
// run's record.
void dspFileCheckEnd(uint32_t recordId);

// What the differences window gives this module (registered by the
// program; defaults: no window, 22002).
struct fileCheckHooks {
  // Enables the open window's Close button (UI thread): 0, 22002 when none is open.
  statusCode (*enableClose)();
  static constexpr auto members() { return std::tuple{&fileCheckHooks::enableClose}; }
};
const fileCheckHooks& fileCheckUp();
void setFileCheckHooks(const fileCheckHooks* t);
