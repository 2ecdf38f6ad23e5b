// Recent lists: the texts the user typed into QuickFind (list 101) and the
// catalog folders the program used (list 102), newest first, kept in the
// options record; and the combo boxes filled from such lists.
//
// A list is an FDA of text entries (id 0, the list's number as the entry
// type), index 0 the newest. Adding a text removes the entries equal to it
// and puts it first in its new spelling; the list is then cut behind index N
// (option 404 for list 101, 20 otherwise), so it keeps at most N + 1 texts.
// QuickFind texts are UTF-8 and compare as the collator does, ignoring case.
// Catalog folders are file names as prefs/optionsCatFolder.h keeps them (the
// name's bytes) and compare exactly, as Linux names do.
//
// The list routines use no widget; the fillers and the export run on the UI
// thread, as the additions to the options' lists do.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

class QComboBox;

enum : uint32_t { recentQuickFinds = 101, recentCatalogFolders = 102 };
// The last index kept by lists other than 101, and the entries the QuickFind
// box's drop-down shows.
constexpr uint64_t recentLastIndex = 20;
constexpr uint32_t recentQuickFindsShown = 20;

// ---- without widgets ----

// Puts the bytes first in the list as an entry (0, type): the entries whose
// text equals them (ignoring case when asked) go first, and the list is cut
// behind lastIndex. A list without storage gets some. Empty bytes change
// nothing. 0, or the store's failure.
statusCode recentListPut(FDA* list, std::string_view bytes, uint32_t type, uint64_t lastIndex, bool ignoreCase);
// The texts of the first entries, at most max, up to the first entry that is
// missing, of another type or without text (catalog folders as file names).
std::vector<std::u16string> recentListTexts(FDA* list, uint32_t type, uint32_t max);
// The QuickFind history export: the XML declaration, "recentQuickFinds" with
// the amount, one "oneQkFnd" per text with its entities encoded, the closing
// tag; UTF-8, LF line ends, no indentation. The amount is the list's count;
// the elements stop at the first empty text.
std::string recentQuickFindsXml(const std::vector<std::u16string>& texts, uint64_t amount);

// ---- the options' lists and the combo boxes ----

// Adds the text to list 101 or 102 of the options record, or for any other
// number to the list given (nothing without one) as an entry of the type. 0.
statusCode dspRecentListAdd(const strBlock& text, uint32_t list, FDA* other = nullptr, uint32_t type = 0);
// Empties the box and adds the texts of the list's entries of the type as
// recentListTexts gives them, leaving out a text the box already holds in
// any letter case (at most 2,047 characters a text); then selects the index
// (-1: nothing). The index selected, or -1. Plain and wide boxes are one kind
// of box here; the switch is kept for the callers.
int32_t dspFillRecentCombo(QComboBox* box, FDA* list, uint32_t type, int32_t select, uint32_t maxCount, bool wide);
// Refills the QuickFind box from list 101: at most 20 texts, nothing
// selected. The other arguments make no difference. 0.
statusCode dspFillQuickFindCombo(QComboBox* box, uint32_t list = recentQuickFinds, uint32_t shown = 20,
                                 uint32_t length = 255, uint32_t wide = 1, uint32_t flag = 1);
// Fills the box with the locations (field 24) of the catalogs in the scope
// (dbCatLocationChoices), the current token's own first and selected. 0.
statusCode dspFillValuesCombo(QComboBox* box, const Token& scope, const Token& current);
// Asks for a file (the save chooser, XML, "recentQuickFinds") and writes the
// QuickFind history into it: -1 when the list has no storage, else 0 (also
// when the user cancelled: nothing is written then).
statusCode dspExportQuickFindHistory(uint32_t list = recentQuickFinds, uint32_t unused = 0);

// Fills the preferences' recent-list hook (prefsFrameHooks::recentListAdd);
// the program's entry calls it before the first option is read.
void dspRegisterRecentLists();
