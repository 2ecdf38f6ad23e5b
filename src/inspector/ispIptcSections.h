// The "IPTC/XMP" and "Annotations" sections of one shown item, from the
// item's stored IPTC record (readers/image/iptcReader.h): which rows exist,
// in which order, with which label, value and edit kind. The same rows serve
// for reading and, while the metadata can be written, for editing: the
// writable form lists every visible field (empty ones too, so that the user
// can fill them), the read-only form only what the record stores.
//
// The record is outside bytes kept in the catalog: it is read only through
// the IPTC reader's bounds-checked access routines and a header test.
//
// An annotation row stands for one line "name=value" of the item's
// annotations text; its label string id (63000 + its place) marks it. Only
// the first 1,001 lines become rows (ids 63000 to 64000); the rest are left
// out of the section, logged once, and stay untouched in the file since the
// save sends only changed lines.
#pragma once
#include <cstdint>
#include <tuple>
#include <vector>

#include "core/stringList.h"
#include "core/token.h"
#include "inspector/ispRecords.h"

// What the builders take from the token layer and the vocabularies.
struct ispIptcHooks {
  // The text of a token field (default tokenGetText).
  strBlock (*tokenText)(const Token& t, uint32_t fieldId);
  // Whether the item has creator contact info (default tokenHasContactInfo).
  bool (*hasContactInfo)(const Token& t);
  // The names of the global annotation field list, in its order, into a
  // new list (default: no names).
  void (*annotationNames)(strList* out);

  static constexpr auto members() {
    return std::tuple{&ispIptcHooks::tokenText, &ispIptcHooks::hasContactInfo, &ispIptcHooks::annotationNames};
  }
};
const ispIptcHooks& ispIptcUp();
void ispSetIptcHooks(const ispIptcHooks* t);
void ispMergeIptcHooks(const ispIptcHooks& t);

// The most annotation lines that become rows.
constexpr uint32_t ispAnnotationRowsMax = 1001;

// Appends the IPTC/XMP section (nothing when 65228 is not a visible
// element) and then the Annotations section. record is null (length 0) only
// for a writable item without a stored record.
void ispBuildIptcSection(const Token& shown, const uint8_t* record, uint32_t length, bool writable);
// Appends the Annotations section; nothing for a null record or when 65229
// is not visible. Sets the inspector's has-annotations flag when the record
// holds annotation lines.
void ispBuildAnnotationsSection(const Token& shown, const uint8_t* record, uint32_t length, bool writable);

// The rows of annotation lines ("name=value"), ids 63000 + place: writable,
// the lines matched against the global field list (ansMatchList), lines
// without "=" dropped, blanks trimmed, an edit of 1493 up to 40 characters
// else 1494; read-only, every line as it is. At most ispAnnotationRowsMax
// rows (the rest logged). The lines are left for the caller to free.
void ispAppendAnnotationRows(std::vector<ispRow>* rows, strList* lines, bool writable);

// Matches an item's annotation lines against the global field list: one
// line "name=" per listed field in the list's order, each replaced by the
// first item line whose name part (up to and including the first "=")
// equals it ignoring case; then the item's other lines in their order.
// Lines without "=" or with an empty name are dropped. The list is replaced.
void ansMatchList(strList* lines);

// The builder into the content build's builder table.
void ispRegisterIptcSections();
