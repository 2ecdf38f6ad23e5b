// The picture files of an export: the barcode of a catalog's name and the
// stored preview of an item, written into the folder "thumbs" beside the
// output file, and named in the document by their file names.
//
// A picture's name comes from the token's name: its extension cut, ".png"
// or ".jpg" added, made safe for a file name, every '&' (for barcodes every
// '#' too) a '-', and every unit U+DC80 to U+DCFF (a byte of a name that is
// not UTF-8) a '_', so that the name is plain text in XML and HTML. A name
// that exists in the folder is numbered.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "exchange/exportSettings.h"

// The picture folder of an output path: its folder, then "thumbs" (no
// closing '/').
strBlock expPictureFolder(const strBlock& outputPath);

// The file name of a picture of that token name ('.png' for a barcode, then
// '#' is replaced too), before numbering.
strBlock expPictureFileName(const strBlock& tokenName, bool barcode);

// The barcode picture of a catalog token's name. -1 at once without the
// barcode tool; else the status of making the file. *fileName (when given)
// receives the final name (numbering included, no folder).
statusCode expBarcodePicture(const Token& catalog, const strBlock& outputPath, strBlock* fileName);

// The item's stored preview as a JPEG file of quality 95 at its own size,
// and, once the file is written, the element "image" naming it appended to
// the item text. -1 when the settings have thumbnails off, else 0 whether or
// not a picture was written.
statusCode expItemPreviewPicture(strBlock* itemText, const Token& item, const exportSettings& settings,
                                 const strBlock& outputPath);
