// The item writer of the text, CSV and XML exports: one catalog item, one
// container (a folder, a catalog's root, a catalog or catalog folder) or one
// found item, with its fixed fields, its four metadata groups, its FileCheck
// digest, the debug id and its preview picture.
//
// Each item's output is built in memory, each metadata group in a buffer of
// its own first (so that a section's start tag goes in front only when the
// group has something to enclose), and reaches the file in one append.
//
// XML: a file item is an element "Item" with the attributes ID and parentID
// (a found item: ID, its number in its result set, and catID, the catalog
// id of the catalog item it stands for); a container has no element of its
// own, its field elements stand in the enclosing element. Text and CSV: one
// line of cells ending in CR LF, laid out as the item header line
// (expItemHeader) labels it, with the item id cell last when the debug menu
// or the performance statistics are on.
//
// Fields of a catalog's root (item id 0) are read from the catalog's token,
// so the root shows the catalog's name, size and dates. Records are read by
// the item's catalog id and item id, a found item's through the find
// engine's hooks (dbFind().hitData, hitRef, itemFlags); a record that cannot
// be read leaves its elements out and its cells empty.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "exchange/exportSettings.h"
#include "platform/files.h"

// Writes the item (a token of kind 3; kinds 1 and 2, and item id 0, are
// written as containers). The picture of its stored preview needs the job
// (its output path); without one no picture is written. The write's status
// (logged when it failed).
statusCode expWriteItem(pf::fileHandle file, const Token& item, const exportSettings& s, const exportJob* job);

// Writes the found item (a token of kind 5) as the catalog item it stands
// for names it. 0 and nothing written for a found item that resolves to no
// catalog item (22002); else the write's status.
statusCode expWriteFoundItem(pf::fileHandle file, const Token& found, const exportSettings& s, const exportJob* job);

// The metadata groups of the token, appended to the line: the media group
// (field 17, the Audio or Video section, tracks, subtitles, frame rates),
// the audio tags (the ID3 section; ISRC and bpm in XML only), the EXIF and
// the IPTC group. In text and CSV each group has all its cells whether or
// not the record exists. Always 0.
statusCode expWriteMediaGroup(strBlock* line, const Token& t, const exportSettings& s);
statusCode expWriteAudioTags(strBlock* line, const Token& t, const exportSettings& s);
statusCode expWriteExifGroup(strBlock* line, const Token& t, const exportSettings& s);
statusCode expWriteIptcGroup(strBlock* line, const Token& t, const exportSettings& s);
