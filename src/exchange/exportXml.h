// The frame of the XML export: the declaration and the root element
// "OrvistoExport" with its attributes version, catalogs, items and levels,
// written as unsigned 32-bit decimals (levels -1 gives 4294967295); its end
// tag when the export finishes. Lines end in LF, without indentation.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "exchange/exportSettings.h"

// Prepares the picture folder "thumbs" beside the output file when the
// export has thumbnails or catalog barcodes (an empty one left by an
// earlier export is made anew, one with files stays), then writes the
// declaration and the root start tag. The root tag's write status; -1
// without an open file.
statusCode expXmlHeader(exportJob* job, uint32_t catalogs, uint32_t items);

// Writes the root end tag: the write's status; -1 without an open file.
statusCode expXmlFooter(exportJob* job);
