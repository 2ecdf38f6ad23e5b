// Barcode pictures through the outside tool zint: a PDF417 symbol of a text
// written as a PNG file.
//
// zint is looked for in the program's folder, then on PATH, once; the
// answer is kept until a forced check looks again. It runs with an argument
// vector ("-o", the PNG's path, "-b55", "-d", the text), never through a
// shell, so a text holding quotes, blanks, '$', line breaks or leading
// dashes stays one argument of data. It has 12 seconds; a run that fails or
// runs out of time gives no barcode and leaves no file.
//
// The PNG is made in the private temp folder as
// "Orvisto-barcode-<minutes>.<ms>-<process>.<thread>.png", the prefix the
// temp clean-up removes, so barcodes made at the same time on several
// threads or by several processes never share a file.
//
// Any thread: the availability and the folders are kept under a lock.
#pragma once
#include "core/status.h"
#include "core/stringEngine.h"

class gdiPicture;

// The barcode tool's time budget.
constexpr uint32_t barcodeTimeoutMs = 12000;

// Whether zint can be used: the kept answer, or with force a new look (the
// program's folder, then PATH).
bool barcodeAvailable(bool force);
// Whether "zint" lies in the folder (executable), or in the folder zint was
// found in when the folder is empty.
bool barcodeToolExists(const strBlock& folder);
// The barcode of the text as a PNG in the private temp folder: its path,
// which the caller moves or deletes; empty without zint, when zint failed
// or ran out of time (a file it left is deleted).
strBlock barcodeMakePng(const strBlock& text);
// The barcode moved to the path (never over an existing file): the move's
// status; -1 when no barcode was made. A failed move leaves the PNG for the
// temp clean-up.
statusCode barcodeToFile(const strBlock& text, const strBlock& path);
// The barcode as a decoded picture (the caller deletes it), or none; the PNG
// is deleted either way.
gdiPicture* barcodeBitmap(const strBlock& text);
// At shutdown: forgets the folders (a later use looks again). 0.
statusCode barcodeCleanup();

// For tests: forgets the kept answer, so that the next call looks again.
void barcodeForget();
