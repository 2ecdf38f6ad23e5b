// The catalog selection: a modal tree of check boxes (dialog 184) in which
// the user ticks the objects an operation works on, handed back to the
// caller. Its main use chooses catalogs (kind 2: the catalogs of a find, of
// an XML import's data, of an AutoUpdate entry); the inspector chooses its
// fields and groups with it (kind 97).
//
// The tree shows the offered tokens in their order, each under the node of
// its parent (at the top when the parent has no node), ticks those of the
// selection that have a node, and opens its top node (with expand, every
// filled node). The count line reads the number of ticked nodes of the kind
// and its label ("3 catalogs selected"), rebuilt as ticks change. Select
// All and Select None tick or clear the top level with everything below.
// OK hands back the ticked tokens of the kind found in the tree, in tree
// order; a token of the selection without a node is not among them.
//
// The UI services' token choice (uiServices::selectTokens) runs it: count
// line for catalogs; for the inspector's kind no count line, parents ticked
// with any ticked child, and every node opened. UI thread only.
#pragma once
#include <QString>

#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

// What the dialog shows and what it hands back.
struct catSelRequest {
  const DA* shown = nullptr;  // Tokens, the caller's
  DA* selection = nullptr;    // Tokens: ticked on entry, replaced on OK
  int32_t kind = 2;           // counted and returned: 2 catalogs, 97 inspector rows
  QString prompt;             // control 1221; empty keeps the resource text
  QString title;              // the caption; empty keeps "Orvisto : Catalog selection"
  bool showCount = false;     // the count line (control 1010)
  bool parentsFollowAny = false;
  bool expand = false;
  bool sorted = false;        // kind 2 with option 10
  QString countLabel;         // the text after the number
};

// The count line of the number and its label.
QString catSelCountLine(uint64_t count, const QString& label);

// Runs dialog 184: 0 on OK, the caller's selection freed and replaced by a
// new list of the ticked tokens of the kind (the caller frees it); -1 on
// Cancel (the selection left as it was) or when the dialog cannot be shown.
// The prompt and title (empty: the resource texts) are the caller's.
statusCode dspSelectCatalogs(const DA* shown, DA* selection, int32_t kind, const QString& prompt,
                             const QString& title, bool showCount, bool parentsFollowAny, bool expand);

// Registers the dialog as the UI services' token choice.
void catSelInstall();
