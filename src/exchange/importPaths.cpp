/*
 * Splits a file's path into volume name and folder part by its path kind and turns the folder part
 * into a chain of folder items. impFolderForPath takes the folder part, looks it up in the
 * catalog's path cache and creates only the folders still missing, from the root downwards. Cache
 * and last item id live in the volume's record, so all files of one volume must go through the
 * same record.
 */
#include "exchange/importPaths.h"

#include <strings.h>

#include "database/dbItems.h"

namespace {

// The prefix has 16 characters, so the volume's name starts at offset 16.
constexpr std::string_view kVolumes = "file:///Volumes/";

bool startsWithVolumes(std::string_view path) {
  return impStartsWith(path, kVolumes);
}

// The end of the volume's name in a kind-15 path: the first "/" at or after
// the 17th character, or npos.
size_t posixVolumeEnd(std::string_view path) {
  if (!startsWithVolumes(path) || path.size() <= kVolumes.size()) return std::string_view::npos;
  return path.find('/', kVolumes.size());
}

}  // namespace

char impPathSeparator(uint16_t kind) {
  switch (kind) {
    case impPathMac: return ':';
    case impPathPosix: return '/';
    case impPathDos:
    case impPathRelative: return '\\';
    default: return '\0';
  }
}

std::string impPathVolumeName(std::string_view path, uint16_t kind) {
  size_t end = std::string_view::npos;
  size_t start = 0;
  if (kind == impPathMac) {
    end = path.find(':');
  } else if (kind == impPathDos) {
    end = path.find(":\\");
  } else if (kind == impPathPosix) {
    end = posixVolumeEnd(path);
    start = kVolumes.size();
  }
  // This also covers kind 16 and unknown kinds, for which no search was made.
  if (end == std::string_view::npos) return {};
  return std::string(path.substr(start, end - start));
}

std::string impPathFolderPart(std::string_view path, uint16_t kind) {
  if (kind == impPathMac || kind == impPathDos) {
    const char sep = impPathSeparator(kind);
    const size_t first = path.find(sep);
    if (first == std::string_view::npos) return {};
    const size_t last = path.rfind(sep);
    if (last == first) return {};  // one component: the volume's root
    // In "Vol:A:B:file" the separators are at 3 and 7, so three characters from offset 4 give
    // "A:B".
    return std::string(path.substr(first + 1, last - first - 1));
  }
  if (kind == impPathPosix) {
    const size_t j = posixVolumeEnd(path);
    if (j == std::string_view::npos) return {};
    const size_t l = path.rfind('/');
    if (l <= j) return {};
    return std::string(path.substr(j + 1, l - j - 1));
  }
  if (kind == impPathRelative) {
    const size_t l = path.rfind('\\');
    if (l == std::string_view::npos || l == 0) return {};
    return std::string(path.substr(0, l));
  }
  return {};
}

// The separator must be the one that belongs to the kind, otherwise the folder part is not split
// and becomes a single folder.
uint32_t impFolderForPath(impVolumeCatalog* r, std::string_view path, char separator, uint16_t kind) {
  if (!r) return 0;
  const std::string f = impPathFolderPart(path, kind);
  if (f.empty()) return 0;
  impCatalog& c = r->catalog;
  // Without a path cache no folder is made and the file goes to the root.
  if (!c.pathsInUse) return 0;
  if (const int64_t known = fcLookup(c.paths, f); known >= 0) return uint32_t(known);
  uint32_t parent = 0;
  size_t start = 0;
  const size_t lastPos = f.size() - 1;
  // For "A\B" the loop stops at offset 1 with prefix and name "A", then at the last character with
  // prefix "A\B" and name "B".
  for (size_t i = 0; i < f.size(); ++i) {
    const bool last = i == lastPos;
    if (!last && f[i] != separator) continue;
    const std::string_view prefix = last ? std::string_view(f) : std::string_view(f).substr(0, i);
    const std::string_view name = std::string_view(f).substr(start, (last ? f.size() : i) - start);
    if (const int64_t known = fcLookup(c.paths, prefix); known >= 0) {
      parent = uint32_t(known);
    } else {
      itemInfo folder{};
      folder.itemId = ++r->lastId;
      folder.parentId = parent;
      folder.flags = itemFlagFolder;
      impAppendItem(&c, folder, name);
      // The cache keeps the path as the export writes it, even where the stored name was changed,
      // so the next file of the folder finds it again.
      fcRemember(&c.paths, prefix, folder.itemId);
      parent = folder.itemId;
    }
    start = i + 1;
  }
  return parent;
}
