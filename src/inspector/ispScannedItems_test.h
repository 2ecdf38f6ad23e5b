// The inspector's tests over real items: a catalog of two JPEG-named files
// ("a.jpg" and "b.jpg" of the size given) made by the landed scan, and its
// item tokens, "a.jpg" first.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispTestRows_test.h"
#include "scannedCatalogs.h"

// The catalog's id (0 when the scan failed) and its items.
inline std::pair<uint32_t, std::vector<Token>> ispScanTwoItems(scannedCatalogs& lib, const std::string& name,
                                                               size_t bytes) {
  const uint32_t folder = lib.folder(0, "Photos");
  const uint32_t cat = lib.scan(name, folder, {{"a.jpg", std::string(bytes, 'a')}, {"b.jpg", std::string(bytes, 'b')}});
  std::vector<Token> items;
  DA list{};
  if (cat && dbListItemChildren(cat, 0, &list, childrenAll) == stOk)
    for (uint64_t i = 0; i < list.count; ++i) items.push_back(*static_cast<const Token*>(memAtDA(&list, i)));
  memFreeDA(&list);
  if (items.size() == 2) {
    strBlock first = tokenGetText(items[0], 1);
    if (strView(first) != std::u16string_view(u"a.jpg")) std::swap(items[0], items[1]);
    memFreeDA(&first);
  }
  return {cat, items};
}

// A scanned catalog whose sizes differ from field to field: its one item of
// 1,234 bytes, 1,234,567,890 bytes free on its volume, a catalog file of
// 7,654,321 bytes. Its id, 0 when the scan failed.
inline uint32_t ispScanSizedCatalog(scannedCatalogs& lib) {
  const uint32_t cat = lib.scan("Volume", lib.folder(0, "Volumes"), {{"a.txt", std::string(1234, 'a')}});
  if (CatHeader* h = cat ? dbGetCatPtr(cat) : nullptr) {
    h->freeBytes = 1234567890ull;
    h->catFileSize = 7654321ull;
  }
  return cat;
}

// That catalog shown with its size rows (size, unused, catalog file); false
// when the scan failed.
inline bool ispShowSizedCatalog(scannedCatalogs& lib) {
  const uint32_t cat = ispScanSizedCatalog(lib);
  if (!cat) return false;
  isp().shown = Token{tokenKindCatalog, 0, cat, 0xFFFFFFFFu, 0};
  isp().sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 105, 8192, u"3.7 GB"),
                                                              ispMakeRow(ispKindText, 0, 107, 8341, u"1.1 GB"),
                                                              ispMakeRow(ispKindText, 0, 114, 8464, u"7.3 MB")}));
  return true;
}
