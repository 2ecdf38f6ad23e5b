// The item labels file: the fifteen label names and colours of an options
// record as a small XML document, written for the user and into the
// configuration archive, and read back when the user picks one.
//
// UTF-8 without a byte-order mark, LF line ends, no indentation:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <labels>
//   <lbl>                     fifteen times, labels 1 to 15
//   <txt>name</txt>           the name, entities encoded
//   <clr>000000ff</clr>       the colour 0x00BBGGRR as "%08x"
//   <rgb>255,0,0</rgb>        red, green, blue
//   </lbl>
//   </labels>
// Names are decoded once on reading; files of earlier versions, which wrote
// names unencoded, read as well.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/options.h"

constexpr char16_t optLabelsFileName[] = u"OrvistoLastUsedLabels.xml";

// The document of the record's labels.
strBlock optLabelsDocument(optionsRecord* r);
// Writes the labels of the record to the path, or to a path the user picks
// when none is given (nothing when the user cancels). 0; -1 without a record.
statusCode optWriteLabels(optionsRecord* r, const strBlock* path);
// Writes the global labels to "OrvistoLastUsedLabels.xml" in the data folder.
void optSaveLabels();
// Reads a labels file the user picks into the record. 0.
statusCode optImportLabels(optionsRecord* r);
// Takes the labels of a document into the record: for each of the first 15
// lbl elements that has content, the name (when it has a txt element) and
// the colour (clr, else rgb, else black). Anything missing leaves its label
// as it was.
void optLabelsFromText(optionsRecord* r, const strBlock& text);
