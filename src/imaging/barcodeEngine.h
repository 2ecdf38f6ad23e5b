// Barcode pictures through the outside tool zint: a PDF417 symbol of a text
// written as a PNG file.
//
// zint is looked for in the program's folder, then on PATH, once; the answer
// is kept until a recheck asks again. It runs with an argument vector (the
// text one argument of its own behind "-d"), never through a shell, so a
// text holding quotes, blanks, '$' or leading dashes stays the data.
#pragma once
#include "core/status.h"
#include "core/stringEngine.h"

// Whether the barcode tool can be used; recheck looks afresh.
bool barcodeAvailable(bool recheck);

// Makes the barcode of the text in the private temp folder and copies the
// PNG to the path. 0; -1 without the tool or without a picture from it;
// the tool's status (stTimedOut after 12 seconds) or the copy's.
statusCode barcodeToFile(const strBlock& text, const strBlock& path);

// For tests: forgets the kept answer, so that the next call looks again.
void barcodeForget();
