// A seeded generator of catalogs for tests and benchmarks of the modules that
// read many items: a folder tree by depth and fan-out, files spread over its
// folders, item ids ascending with gaps, names of which a share holds
// characters beyond ASCII, and shares of items carrying EXIF, IPTC,
// media-info and tagged-value records (made by the readers' own writers), in
// UTF-8 or 8-bit (Windows-1252) texts. The same seed gives the same catalog.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"

struct genCatalogSpec {
  uint32_t seed = 1;
  uint64_t files = 10000;
  uint32_t depth = 3;   // folder levels below the top
  uint32_t fanOut = 6;  // subfolders of each folder above the last level
  uint32_t maxIdGap = 3;   // ids advance by 1 to this
  uint32_t nonAsciiPercent = 10;
  uint32_t exifPercent = 30, iptcPercent = 10, mediaInfoPercent = 50, taggedPercent = 20;
  uint32_t commentPercent = 10;
  bool utf8 = true;
};

// What a generated catalog holds.
struct genCatalog {
  uint32_t catalogId = dbNoCatalog;
  uint64_t folders = 0, files = 0;
  uint32_t lastId = 0;
};

namespace gen {

inline std::string be16(uint16_t v) { return std::string{char(v >> 8), char(v)}; }

// A few distinct records of each kind, made once by the writers and shared
// round robin by the items that carry one.
struct recordPool {
  std::vector<std::string> exif, iptc, media, tagged;
  explicit recordPool(std::mt19937& g) {
    const char16_t* makers[] = {u"Kestrel Optics", u"Norvane", u"Tillmark", u"Quellfoto"};
    const char16_t* places[] = {u"Harbour", u"M\u00fcnchen", u"Lakeside", u"S\u00e3o Paulo", u"Old Town"};
    for (int i = 0; i < 16; ++i) {
      exifInfoRecord e{};
      e.version = 0x30323330;
      e.dateTimeOriginal = 29000000 + uint32_t(g() % 4000000);
      e.iso = uint16_t(100 << (g() % 5));
      e.texts[exifMaker] = strFromView(makers[g() % 4]);
      e.texts[exifModel] = strFromView(u"Model " + std::u16string(1, char16_t(u'A' + i)));
      DA x = exifPackRecord(e);
      exif.emplace_back(reinterpret_cast<const char*>(x.data), size_t(x.count));
      memFreeDA(&x);
      exifFreeInfo(&e);
      iptcStrings s{};
      s.texts[iptcCaption] = strFromView(u"A day at the " + std::u16string(places[g() % 5]));
      s.texts[iptcCity] = strFromView(places[g() % 5]);
      s.texts[iptcKeywords] = strFromView(u"holiday\rsea");
      DA r = iptcBuildRecord(&s);
      iptc.emplace_back(reinterpret_cast<const char*>(r.data), size_t(r.count));
      memFreeDA(&r);
      iptcFreeParsed(&s);
      std::string m = be16(i % 2 ? 1001 : 2001) + be16(24) + be16(4000) + be16(3000) + std::string(8, '\0');
      media.push_back(m);
      tagged.push_back(dbTestTagged(tvLens, "Lens " + std::to_string(i)) +
                       dbTestTagged(tvExtDescription, "An extended description number " + std::to_string(i)));
    }
  }
};

inline const std::u16string& nameWord(std::mt19937& g, bool beyondAscii) {
  static const std::vector<std::u16string> plain = {u"IMG", u"holiday", u"report", u"beach", u"family",
                                                    u"scan", u"draft", u"track", u"clip", u"notes"};
  static const std::vector<std::u16string> other = {u"M\u00fcller", u"\u00e9t\u00e9", u"Stra\u00dfe",
                                                    u"\u0130stanbul", u"cafe\u0301", u"\u65e5\u672c"};
  return beyondAscii ? other[g() % other.size()] : plain[g() % plain.size()];
}

inline std::u16string digits(uint64_t v) {
  const std::string d = std::to_string(v);
  return std::u16string(d.begin(), d.end());
}

inline std::string textIn(const std::u16string& t, bool utf8) {
  return utf8 ? strViewToUtf8(t) : strViewToAnsi(t);
}

}  // namespace gen

// Adds a catalog of the spec to the catalog list with its items in memory;
// the catalog storage (dbTestStorage) is the caller's.
inline genCatalog genMakeCatalog(const genCatalogSpec& spec) {
  std::mt19937 g(spec.seed);
  genCatalog out;
  CatHeader h = dbTestHeader();
  if (!spec.utf8) h.flags &= ~catFlagUtf8Texts;
  out.catalogId = dbTestAdd(h);
  if (out.catalogId == dbNoCatalog) return out;
  gen::recordPool pool(g);

  // The folders, depth first (parents before children, ids ascending).
  struct folderAt {
    uint32_t id, parent, level;
  };
  std::vector<folderAt> folders;
  uint32_t nextId = 0;
  auto newId = [&] { return nextId += 1 + (spec.maxIdGap > 1 ? g() % spec.maxIdGap : 0); };
  std::vector<folderAt> order;
  auto grow = [&](auto&& self, uint32_t parent, uint32_t level) -> void {
    if (level > spec.depth) return;
    for (uint32_t i = 0; i < spec.fanOut; ++i) {
      folderAt f{newId(), parent, level};
      order.push_back(f);
      self(self, f.id, level + 1);
    }
  };
  // Ids come in table order: the folders of the tree first, then the files.
  grow(grow, 0, 1);
  CatHeader* hp = dbGetCatPtr(out.catalogId);
  memFreeDA(&hp->itemTable);
  memFreeFDA(&hp->itemData);
  memInitDA(&hp->itemTable, sizeof(itemInfo), order.size() + spec.files + 1, true);
  memInitFDA(&hp->itemData, 64 * (order.size() + spec.files) + 1024, false);
  for (const folderAt& f : order) {
    itemInfo it{};
    it.itemId = f.id;
    it.parentId = f.parent;
    it.flags = itemFlagFolder;
    it.created = 28000000 + uint32_t(g() % 5000000);
    it.modified = it.created;
    memAppendDA(&hp->itemTable, &it);
    const std::string name = gen::textIn(gen::nameWord(g, g() % 100 < spec.nonAsciiPercent) + u" " +
                                             gen::digits(f.id), spec.utf8);
    memAFDae(&hp->itemData, f.id, ieName, uint32_t(name.size()), name.data());
  }
  static const char16_t* extensions[] = {u".jpg", u".NEF", u".mov", u".mp3", u".pdf", u".txt", u".zip", u".png"};
  for (uint64_t i = 0; i < spec.files; ++i) {
    itemInfo it{};
    it.itemId = newId();
    it.parentId = order.empty() ? 0 : order[g() % order.size()].id;
    it.size = g() % 50000000;
    it.created = 28000000 + uint32_t(g() % 5000000);
    it.modified = g() % 4 ? it.created + uint32_t(g() % 100000) : it.created;
    it.flags = uint32_t(g() % 16) << itemFlagLabelShift;
    const std::u16string stem = gen::nameWord(g, g() % 100 < spec.nonAsciiPercent);
    const std::string name = gen::textIn(stem + u"_" + gen::digits(i) + extensions[g() % 8], spec.utf8);
    memAFDae(&hp->itemData, it.itemId, ieName, uint32_t(name.size()), name.data());
    if (g() % 100 < spec.commentPercent) {
      const std::string c = gen::textIn(u"comment on " + stem, spec.utf8);
      memAFDae(&hp->itemData, it.itemId, ieComment, uint32_t(c.size()), c.data());
      it.flags |= itemFlagComment;
    }
    const size_t k = g() % 16;
    if (g() % 100 < spec.mediaInfoPercent)
      memAFDae(&hp->itemData, it.itemId, fdaMediaInfo, uint32_t(pool.media[k].size()), pool.media[k].data());
    if (g() % 100 < spec.iptcPercent)
      memAFDae(&hp->itemData, it.itemId, iptcEntryType, uint32_t(pool.iptc[k].size()), pool.iptc[k].data());
    if (g() % 100 < spec.exifPercent)
      memAFDae(&hp->itemData, it.itemId, exifEntryType, uint32_t(pool.exif[k].size()), pool.exif[k].data());
    if (g() % 100 < spec.taggedPercent) {
      memAFDae(&hp->itemData, it.itemId, ieTagged, uint32_t(pool.tagged[k].size()), pool.tagged[k].data());
      it.flags |= itemFlagTagged;
    }
    memAppendDA(&hp->itemTable, &it);
  }
  memIndexFDA(&hp->itemData, 0);
  hp->itemCount = hp->itemTable.count;
  out.folders = order.size();
  out.files = spec.files;
  out.lastId = nextId;
  return out;
}
