// The working copy of the options that the Preferences sheet edits.
//
// optCopyForEditing makes a second options record: a flat copy of the live
// one (optGetAll, which loads the options first when that has not happened
// yet), in which the members that the pages change get storage of their own
// holding a copy of the live contents: the item labels (331), the custom
// field names (353), the recent catalog folders (834), the four list-column
// layouts (346 to 349), the CDDB site list (322), and the strings of the
// catalog folder (34), the log file (47), the Xpdf tools' folder (398),
// ffmpeg's folder (416) and 7-Zip's folder (421). Every other member is a
// plain value copy; its lists and strings stay the live record's and are
// only read through the copy.
//
// One owner: the sheet makes the copy and releases it once with optFreeCopy
// after it has closed; no page frees or keeps a member of it. A page that
// replaces one of the owned members frees the old one itself (as
// optSetCatFolder does), so the copy always owns exactly those members.
//
// User-interface thread only.
#pragma once
#include <cstdint>

#include "prefs/options.h"

// The options whose members the copy owns, in the order they are released.
inline constexpr uint32_t optEditingOwned[] = {prfLabels,       prfCstFlds,      prfRecentRCFs,  prfLvColsCF,
                                               prfLvColsCat,    prfLvColsAudio,  prfLvColsFind,  prfFreedbSites,
                                               RootCatFolder,   prfLogFilePath,  prfScnXpdfPath, prfScnFFmpegPath,
                                               prfSevenZipPath};

// The new working copy, or null when memory ran out (nothing is left over).
optionsRecord* optCopyForEditing();
// Releases the owned members and the record; null is accepted.
void optFreeCopy(optionsRecord* copy);

// Tests: called with the option id of each member optFreeCopy releases
// (null: none).
void optSetCopyReleaseWatch(void (*watch)(uint32_t optionId));
