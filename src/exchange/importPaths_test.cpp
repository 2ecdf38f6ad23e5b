/*
 * Checks how paths of the four kinds are split and how folder items are made from them. The first
 * test needs no catalog and runs a table of paths through both split functions; the others build a
 * record, let impFolderForPath add folders to it and then read the item table and the names back.
 * Ids depend on the order of the calls, because each new folder takes the next one.
 */
#include "exchange/importPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/dbItemData.h"
#include "database/dbItems.h"

namespace {

TEST(ImportPaths, VolumeNamesAndFolderParts) {
  struct row {
    uint16_t kind;
    const char* path;
    const char* volume;
    const char* folder;
  };
  // Besides the plain cases the rows hold the edges: a prefix in other letter case, a volume
  // without a closing slash, doubled separators, and kinds that do not exist.
  const row rows[] = {
      {impPathPosix, "file:///Volumes/Disk/a.jpg", "Disk", ""},
      {impPathPosix, "FILE:///volumes/Disk/x/b.jpg", "Disk", "x"},
      {impPathPosix, "file:///Volumes/Vol/A/B/file", "Vol", "A/B"},
      {impPathPosix, "file:///Users/me/a.jpg", "", ""},
      {impPathPosix, "file:///Volumes/NoSlash", "", ""},
      {impPathPosix, "file:///Volumes/", "", ""},
      {impPathMac, "Vol:A:B:file", "Vol", "A:B"},
      {impPathMac, "Disk:img.jpg", "Disk", ""},  // one separator: the file lies in the root
      {impPathMac, "Vol:", "Vol", ""},
      {impPathMac, "nothing", "", ""},           // no separator: the root too
      {impPathMac, "A::B:f", "A", ":B"},
      {impPathDos, "C:\\A\\B\\file", "C", "A\\B"},
      {impPathDos, "C:\\file", "C", ""},
      {impPathDos, "file", "", ""},
      {impPathRelative, "Folder\\file.mp3", "", "Folder"},
      {impPathRelative, "A\\B\\file", "", "A\\B"},
      {impPathRelative, "file.mp3", "", ""},      // no backslash: the root
      {impPathRelative, "\\file.mp3", "", ""},
      {0, "C:\\A\\file", "", ""},
      {99, "Vol:A:file", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + " " + r.path);
    EXPECT_EQ(impPathVolumeName(r.path, r.kind), r.volume);
    EXPECT_EQ(impPathFolderPart(r.path, r.kind), r.folder);
  }
}

// A catalog under construction with its path cache, freed again when the record goes out of scope.
struct record {
  impVolumeCatalog r;
  explicit record(char separator) {
    EXPECT_EQ(impStartCatalog(&r.catalog, 0), stOk);
    EXPECT_EQ(fcInit(&r.catalog.paths, 1, separator), stOk);
    // Without this flag impFolderForPath would return 0 for each path.
    r.catalog.pathsInUse = true;
    // Id 1 counts as given, so the first folder gets id 2.
    r.lastId = 1;
    r.separator = separator;
  }
  ~record() { impFreeCatalog(&r.catalog); }
  // Copies the raw item table into a vector, in the order in which the items were appended.
  std::vector<itemInfo> items() const {
    const auto* p = reinterpret_cast<const itemInfo*>(r.catalog.header.itemTable.data);
    return std::vector<itemInfo>(p, p + r.catalog.header.itemTable.count);
  }
  std::string name(uint32_t id) {
    uint32_t len = 0;
    uint8_t* data = nullptr;
    if (memGetFDA(&r.catalog.header.itemData, id, ieName, &len, &data) != stOk) return "(none)";
    return std::string(reinterpret_cast<char*>(data), len);
  }
};

TEST(ImportPaths, FoldersAreMadeOnceAndChainedToTheirParents) {
  record mac(':');
  // Two folders are missing, so Photos becomes 2 and 2010 becomes 3; the id of the innermost one
  // is returned. The next two calls find both in the cache and add nothing.
  EXPECT_EQ(impFolderForPath(&mac.r, "Disk:Photos:2010:img.jpg", ':', impPathMac), 3u);
  EXPECT_EQ(impFolderForPath(&mac.r, "Disk:Photos:img2.jpg", ':', impPathMac), 2u);
  EXPECT_EQ(impFolderForPath(&mac.r, "Disk:Photos:2010:again.jpg", ':', impPathMac), 3u);
  EXPECT_EQ(impFolderForPath(&mac.r, "Disk:loose.jpg", ':', impPathMac), 0u);
  // The folder part "A::B" has the prefixes "A", "A:" and "A::B", which become the folders 4, 5
  // and 6.
  EXPECT_EQ(impFolderForPath(&mac.r, "Disk:A::B:f", ':', impPathMac), 6u);  // an empty name between A and B
  EXPECT_EQ(impFolderForPath(&mac.r, "Disk:photos:f", ':', impPathMac), 7u);  // case counts
  const std::vector<itemInfo> items = mac.items();
  struct want {
    uint32_t id, parent, children;
    const char* name;
  };
  const want rows[] = {{2, 0, 1, "Photos"}, {3, 2, 0, "2010"}, {4, 0, 1, "A"},
                       {5, 4, 1, ""},       {6, 5, 0, "B"},    {7, 0, 0, "photos"}};
  ASSERT_EQ(items.size(), std::size(rows));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(items[i].itemId, rows[i].id);
    EXPECT_EQ(items[i].parentId, rows[i].parent);
    // For a folder, typeCode holds the number of its direct children: Photos has one, 2010 has
    // none.
    EXPECT_EQ(items[i].typeCode, rows[i].children);
    EXPECT_EQ(items[i].flags, uint32_t(itemFlagFolder));
    EXPECT_EQ(items[i].size, 0u);
    EXPECT_EQ(mac.name(rows[i].id), rows[i].name);
  }
  EXPECT_EQ(mac.r.catalog.header.folderCount, 6u);
  // Six folders were added to a start of 1; the look-ups that hit the cache and the file in the
  // root used no id.
  EXPECT_EQ(mac.r.lastId, 7u);

  // Two DOS volumes each make their own A and A\B.
  record c('\\'), d('\\');
  EXPECT_EQ(impFolderForPath(&c.r, "C:\\A\\B\\f.tif", '\\', impPathDos), 3u);
  EXPECT_EQ(impFolderForPath(&d.r, "D:\\A\\B\\f.tif", '\\', impPathDos), 3u);
  EXPECT_EQ(c.items().size(), 2u);
  EXPECT_EQ(d.items().size(), 2u);
  // The cached path leaves out the drive, so the same key exists in both records without a clash.
  EXPECT_EQ(fcLookup(c.r.catalog.paths, "A\\B"), 3);
}

TEST(ImportPaths, NamesThatWouldLeaveTheirFolderAreChanged) {
  record posix('/');
  // A Mac name may hold "/"; ".." as a component names no parent here.
  EXPECT_EQ(impFolderForPath(&posix.r, "file:///Volumes/V/../x/f", '/', impPathPosix), 3u);
  EXPECT_EQ(posix.name(2), "_");
  EXPECT_EQ(posix.name(3), "x");
  record mac(':');
  impFolderForPath(&mac.r, "V:a/b:f", ':', impPathMac);
  // The slash is no separator in a path with colons, so "a/b" is one folder, and its slash is
  // replaced in the stored name.
  EXPECT_EQ(mac.name(2), "a_b");
}

}  // namespace
