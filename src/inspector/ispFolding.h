// Folding and unfolding sections, and giving the rows' controls back to the
// pool. A fold takes a section's rows off the screen (their controls go back
// to the pool) and moves the sections below it up; an unfold lays the rows
// out again under the header and moves the later sections down. The
// expanded flags outlive the sections, so a fold lasts across items.
//
// What the user typed into an editable control of a section being folded is
// kept as the row's pending content and put back when it unfolds; a release
// drops it with the controls.
#pragma once
#include <cstdint>

#include "core/status.h"

// Every header and row control goes back to the pool; full also frees the
// rows and empties the section list. For an item shown, the section at the
// top of the view is remembered for the next layout. Label ids restart at 0.
void ispReleaseRows(bool full);
// Unfolds / folds one shown section. -1 (logged) for the id -1 or with no
// section shown, 22002 (logged) for a section that is not shown.
statusCode ispExpandSection(uint32_t sectionId);
statusCode ispCollapseSection(uint32_t sectionId);
// Moves every section after the index down (positive distance) or up.
void ispShiftSections(uint32_t index, int32_t distance);

// The controls of every section back to the pool, the rows kept (what a
// release keeping the rows does, without its remembering): the layout runs
// it before placing anything.
void ispGiveBackControls();
