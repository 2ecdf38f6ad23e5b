// The sections of several selected items: "Information" with the counts,
// sizes and playing times of the selection (from the list's summary) and
// the values the items share; then either the "IPTC/XMP" and "Annotations"
// sections of photos and videos, writable or read-only, or the "Catalog"
// section of several catalogs. A value the items do not share shows the
// various mark and carries the number -2, so that the save leaves it alone
// unless the user types a new one.
#pragma once
#include <cstdint>

#include "views/tlvSelection.h"

void ispBuildSelectionSection(const tlvSelection& record);
void ispBuildSelectionCatalogSection(const tlvSelection& record);
void ispBuildSelectionIptcSection(const tlvSelection& record, bool writable);
void ispBuildSelectionAnnotationsSection(const tlvSelection& record, bool writable);

// The multi-selection builder into the content build's builder table.
void ispRegisterSelectionSections();
