// The catalog-folder database settings: the lists of "DatabaseSettings.xml"
// in the catalog folder, which tune every scan made into that folder (folders
// not to enter, files to leave out, files without metadata, forced file
// types, the endings that may form image sequences).
//
// The file is a property list written by hand or by other tools: a dict of
// <key> elements, each followed by an <array> of <string> elements. The
// forced-extension key holds an array of pairs (an inner <array> of two
// strings each: a name pattern, an extension). String values are decoded
// once, as every light-XML reader does.
//
// Concurrency: the seven lists form one immutable snapshot behind a
// shared_ptr. dbsLoad and dbsFree (the user-interface thread, at start and
// on a switch of the catalog folder) replace the snapshot in force; a scan
// takes the snapshot with dbsSnapshotNow when it starts and asks its tests
// of that snapshot to its end, so a switch never frees lists a running scan
// reads. The tests without a snapshot argument ask the snapshot in force.
//
// Every test compares ignoring case and stops at the first empty entry of its
// list (the lists are cut there when they are read).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"

constexpr char16_t dbsFileName[] = u"DatabaseSettings.xml";

// The lists, in the order the file is read and logged.
enum dbsListId : uint32_t {
  dbsIgnoreFolders = 0,           // brnIgnoreFolders: folder names and patterns
  dbsIgnoreMetadataSuffixes = 1,  // brnIgnoreMetadataFileSuffixes
  dbsIgnoreFolderSuffixes = 2,    // brnIgnoreMetadataFolderSuffixes
  dbsTotallyIgnoreSuffixes = 3,   // ignoreFileWithSuffixes
  dbsForcedExtensions = 4,        // forceFileExtensionExact: pattern, type code
  dbsSequenceSuffixes = 5,        // possibleSequenceFileSuffixes
  dbsTextSuffixes = 6,            // textFileSuffixes (read and counted only)
  dbsListCount = 7,
};

// One forced file type: files whose name the pattern matches get the code.
struct dbsForcedPair {
  std::u16string pattern;  // "*" at the start: a name ending, else a whole name
  uint32_t typeCode;
};

// One loaded set of lists. Each list is kept as the design's FDA of UTF-8
// text entries (ids 0, 1, …; the forced pairs with their type code as the
// entry type) and, for the tests, as the decoded texts.
struct dbsSnapshot {
  FDA stores[dbsListCount]{};
  int32_t counts[dbsListCount]{-1, -1, -1, -1, -1, -1, -1};  // -1: not counted
  std::vector<std::u16string> texts[dbsListCount];            // all lists but the forced pairs
  std::vector<dbsForcedPair> forced;
  std::u16string path;  // the file read; empty when nothing was loaded

  dbsSnapshot() = default;
  dbsSnapshot(const dbsSnapshot&) = delete;
  dbsSnapshot& operator=(const dbsSnapshot&) = delete;
  ~dbsSnapshot();
};
using dbsSnapshotPtr = std::shared_ptr<const dbsSnapshot>;

// ---- loading ------------------------------------------------------------------------

// Frees the lists in force, then reads the file of the catalog folder (an
// empty path: the stored catalog folder, option RootCatFolder) and puts its
// lists in force. A missing, unreadable or empty file leaves all lists empty
// with the line "dbSettings XML not found. ".
void dbsLoad(const strBlock& folderPath);
// Puts an empty set in force (every count -1); the scans holding the old one
// keep it until they end.
void dbsFree();
// The lists read from a file's text (what dbsLoad does after reading it),
// with the log lines of each list. For the load and the fuzz target.
dbsSnapshotPtr dbsParse(const strBlock& text);
// The snapshot in force (never null).
dbsSnapshotPtr dbsSnapshotNow();
// The cached entry count of a list in force, -1 while not loaded.
int32_t dbsCount(dbsListId list);

// ---- the tests (of the given snapshot, or of the one in force) --------------------------------

// True when the walk must not enter the folder of that name.
bool dbsIgnoreFolder(const dbsSnapshot& s, std::u16string_view folderName);
bool dbsIgnoreFolder(strBlock folderName);
// True when the file is left out of the catalog. The strBlock form takes the
// name over and frees it.
bool dbsIgnoreFile(const dbsSnapshot& s, std::u16string_view fileName);
bool dbsIgnoreFile(strBlock fileName);
// True when the file gets no metadata.
bool dbsIgnoreMetadataFile(const dbsSnapshot& s, std::u16string_view fileName);
bool dbsIgnoreMetadataFile(strBlock fileName);
// True when the forced-extension list holds entries.
bool dbsHasForcedExtensions(const dbsSnapshot& s);
bool dbsHasForcedExtensions();
// The type code forced for the name after the path's last '/', or 0.
uint32_t dbsForcedTypeCode(const dbsSnapshot& s, std::u16string_view path);
uint32_t dbsForcedTypeCode(strBlock path);
// True when the name may be part of an image sequence: it ends with an entry
// of the sequence list, or, while that list is empty, with one of the
// built-in endings.
bool dbsSequenceSuffix(const dbsSnapshot& s, std::u16string_view fileName);
bool dbsSequenceSuffix(strBlock fileName);
// The built-in sequence endings, in the order they are tried.
const std::vector<std::u16string_view>& dbsBuiltInSequenceSuffixes();

// ---- the debug menu ---------------------------------------------------------------------

// One line of the lists' menu: a greyed heading or an entry with its command.
struct dbsMenuLine {
  std::u16string text;
  uint32_t command;
  bool heading;
};
// Command bases of the menu's sections.
enum : uint32_t {
  dbsMenuIgnoreFiles = 100,
  dbsMenuSkipFiles = 300,
  dbsMenuIgnoreFolders = 500,
  dbsMenuIgnoreFolderSuffixes = 700,
  dbsMenuForcedExt = 900,
};
// The menu of the lists in force as plain lines (the frame builds the popup
// from them); empty when the metadata-suffix, totally-ignore, folder-name,
// folder-suffix and forced-extension lists are all empty.
std::vector<dbsMenuLine> dbsListsMenu(const dbsSnapshot& s);
std::vector<dbsMenuLine> dbsListsMenu();
