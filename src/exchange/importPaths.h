// Volume paths of imported items: the path of a file as another program's
// export writes it (a classic Mac path with colons, a Windows path with its
// drive, a file URL below /Volumes, a Windows path relative to the volume)
// turned into the name of the volume it lies on, which picks the catalog,
// and into the chain of folder items above it inside that catalog.
//
// Path kinds (16-bit numbers in the exports' records):
//   13 "MAC"    ':'   Volume:Folder:Sub:file
//   14 "DOS"    '\'   X:\Folder\Sub\file
//   15 "Posix"  '/'   file:///Volumes/Volume/Folder/Sub/file
//   16 (WinCatalog) '\'  Folder\Sub\file, relative to the volume's root
// Any other kind gives empty volume names and empty folder parts.
//
// Paths are UTF-8. The searches for ":", ":\" and "/" and the test for
// "file:///Volumes/" ignore letter case. A file with a path of one component
// lies in the volume's root (kinds 13, 14 and 16 alike; "Vol:file",
// "C:\file" and "file" have no folder part), as a file directly on the
// volume does in kind 15.
//
// The folders of one catalog are cached by their path relative to the
// volume, without a leading separator, components joined by the separator
// as the export writes it; look-ups are exact, with case ("A/B" and "A/b"
// are two folders), and a path cached twice keeps its first folder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/importerTools.h"

enum : uint16_t {
  impPathMac = 13,
  impPathDos = 14,
  impPathPosix = 15,
  impPathRelative = 16,
};

// One catalog under construction of an importer that meets several volumes
// in one file: the catalog, its volume's name (the key, compared with case)
// and the last item id given (a new item takes the next).
struct impVolumeCatalog {
  impCatalog catalog;
  std::string volume;
  uint32_t lastId = 0;
  char separator = '\\';
};

// The separator of a path kind ('\0' for none).
char impPathSeparator(uint16_t kind);

// The name of the volume the path lies on, empty when it names none: kind
// 13 the text before the first ":", kind 14 the text before the first ":\",
// kind 15 the component after "file:///Volumes/" (when a "/" ends it).
std::string impPathVolumeName(std::string_view path, uint16_t kind);

// The folder part of the path inside its volume, empty when the file lies
// in the root: kinds 13 and 14 the text between the first and the last
// separator, kind 15 the text between the volume's name and the last "/",
// kind 16 the text before the last "\" (one at the first character counts
// as none).
std::string impPathFolderPart(std::string_view path, uint16_t kind);

// The id of the folder item that holds the file of the path (0: the
// catalog's root), made with every missing folder above it: each new folder
// takes the next item id of the record, its name as item data entry 1, its
// record (parent, folder flag) appended, its parent's child count raised,
// the header's folder count raised, and its path cached.
uint32_t impFolderForPath(impVolumeCatalog* r, std::string_view path, char separator, uint16_t kind);
