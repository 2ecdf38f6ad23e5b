// Catalogs for the duplicate finder's tests: items with names, original
// names, ISRC texts and FileCheck digests, put into the database as a
// loaded catalog holds them; and a view that records what a run shows.
#pragma once
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "findui/findDuplicates/model/dupSearch.h"

struct dupTestItem {
  uint32_t id, parent;
  uint64_t size;
  uint32_t flags, created, modified;
  std::string name{}, original{}, isrc{}, digest{};  // digest: 16 bytes or empty
};

inline uint32_t dupTestCatalog(const std::vector<dupTestItem>& items, bool fileCheck, const std::string& name = "C") {
  CatHeader h = dbTestHeader();
  if (fileCheck) h.catOptions |= catOptionFileCheck;
  const uint32_t id = dbTestAdd(h, {{1, name}});
  std::vector<dupTestItem> sorted = items;
  std::sort(sorted.begin(), sorted.end(), [](const dupTestItem& a, const dupTestItem& b) { return a.id < b.id; });
  std::vector<itemInfo> records;
  std::vector<dbTestEntry> entries;
  for (const dupTestItem& i : sorted) {
    records.push_back(itemInfo{i.id, i.parent, i.size, i.flags | (i.original.empty() ? 0u : itemFlagOriginalName), 0, 0,
                               i.created, i.modified});
    if (!i.name.empty()) entries.push_back({i.id, 1, i.name});
    if (!i.original.empty()) entries.push_back({i.id, 4, i.original});
    if (!i.isrc.empty()) entries.push_back({i.id, 11, i.isrc});
    if (!i.digest.empty()) entries.push_back({i.id, 0x10007, i.digest});
  }
  dbTestLoadItemsOf(id, records, entries);
  return id;
}

inline Token dupCatToken(uint32_t catId) { return Token{tokenKindCatalog, 0, catId, tokenNoId, 0}; }

// What a run showed: the tree's nodes by parent, texts, posted events.
class dupRecordingView : public dupRunView {
 public:
  std::vector<std::pair<Token, Token>> added;  // (token, parent)
  std::map<uint16_t, std::u16string> nodeTexts;
  std::vector<std::pair<uint32_t, int64_t>> posts;
  std::vector<std::u16string> labels;
  std::u16string report;
  int cancelAfterCounts = -1;  // stop once this many counts were set
  int counts = 0;
  bool stop = false;

  void clear() override { added.clear(); }
  void add(const Token& t, const Token& parent) override { added.push_back({t, parent}); }
  void setText(const Token& t, const std::u16string& text) override { nodeTexts[t.kind] = text; }
  void expandRoot() override {}
  void select(const Token&) override {}
  void progressText(uint32_t field, const std::u16string& text) override {
    if (field == 49261) labels.push_back(text);
  }
  bool progressCount(uint64_t) override {
    ++counts;
    if (cancelAfterCounts >= 0 && counts > cancelAfterCounts) stop = true;
    return stop;
  }
  void progressRange(uint64_t) override {}
  bool progressPosition(uint64_t) override { return stop; }
  bool cancelled() override { return stop; }
  void post(uint32_t e, int64_t v, const std::u16string* text) override {
    posts.push_back({e, v});
    if (text) report = *text;
  }
  size_t under(uint16_t parentKind) const {
    return size_t(std::count_if(added.begin(), added.end(), [&](const auto& p) { return p.second.kind == parentKind; }));
  }
  bool posted(uint32_t e, int64_t v) const {
    return std::find(posts.begin(), posts.end(), std::pair<uint32_t, int64_t>{e, v}) != posts.end();
  }
};
