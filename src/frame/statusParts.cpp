/*
 * Works out the status bar's geometry and builds its texts as plain values, leaving it to the
 * caller to put them on the bar. The edge functions return lists of right edges, and statusPartAt
 * looks a position up in such a list. The text functions fetch their words from the string
 * resources on each call and combine them with the numbers. An empty text means that there is no
 * value to show.
 */
#include "frame/statusParts.h"

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEngine.h"
#include "platform/localeFormat.h"

namespace {

constexpr uint32_t strCatalogFolder = 9, strCatalogs = 10;
constexpr uint32_t strSize = 8192, strItem = 8206, strItems = 8207, strOf = 8246;
constexpr uint32_t strUsed = 8357, strFree = 8872;
constexpr size_t kCountWordMax = 19;
constexpr uint32_t kSizeTextMax = 31;

// Copies the resource string and frees its block before returning; a max of 0 means no cut.
std::u16string word(uint32_t id, size_t max = 0) {
  strBlock s = strFromResource(id);
  std::u16string w(strView(s));
  memFreeDA(&s);
  if (max && w.size() > max) w.resize(max);
  return w;
}

// Widens each byte by itself, so it suits 7-bit text only, such as digits.
std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The short unit form of a byte count ("4.5 MB").
std::u16string bytesText(uint64_t bytes) {
  char buf[kSizeTextMax] = {};
  cnvBytesToText(bytes, buf, 4, sizeof buf);
  return ascii(buf);
}

// The count grouped for the user's locale; false (logged) when it cannot be.
bool grouped(uint32_t n, std::u16string* out) {
  if (pf::formatGrouped(n, out)) return true;
  logErr(stFail, LOGSRC, __LINE__, n);
  out->clear();
  return false;
}

// Words joined by blanks, leaving out the empty ones (a number that could not
// be formatted).
void join(std::u16string* text, const std::u16string& w) {
  if (w.empty()) return;
  if (!text->empty()) text->push_back(u' ');
  text->append(w);
}

}  // namespace

std::array<int, statusMainParts> statusPartEdges(int width, int firstEnd) {
  // 64 bits keep 3 * rest from overflowing. Width 1000 with firstEnd 202 gives rest 798 and the
  // edges 202, 401, 601, 800, -1.
  const int64_t rest = int64_t(width) - firstEnd;
  return {firstEnd, int(firstEnd + rest / 4), int(firstEnd + 2 * rest / 4), int(firstEnd + 3 * rest / 4), -1};
}

std::vector<int> statusEqualEdges(int width, uint32_t parts) {
  std::vector<int> ends;
  if (parts == 0 || parts > statusMaxParts) return ends;
  // The division drops the remainder: width 100 in 3 parts gives 33, 66, 99, and statusPartAt
  // finds no part at x = 99.
  const int each = width / int(parts);
  for (uint32_t i = 1; i <= parts; ++i) ends.push_back(each * int(i));
  return ends;
}

int statusPartAt(const std::vector<int>& edges, int x) {
  if (x < 0) return -1;
  // Edges are exclusive: with 33, 66, 99 the position 33 already belongs to part 1.
  for (size_t i = 0; i < edges.size(); ++i)
    if (edges[i] < 0 || x < edges[i]) return int(i);
  return -1;
}

std::u16string statusCountsText(uint32_t catalogs, uint32_t folders) {
  return ascii(std::to_string(catalogs)) + u" " + word(strCatalogs, kCountWordMax) + u", " +
         ascii(std::to_string(folders)) + u" " + word(strCatalogFolder, kCountWordMax);
}

std::u16string statusSelectionText(uint32_t selected, uint64_t bytes, uint32_t total) {
  if (selected == statusNoCount) return {};
  std::u16string n, m, text;
  // A failed grouping leaves n empty and join then skips it, so no doubled blank appears.
  grouped(selected, &n);
  join(&text, n);
  if (total != statusNoCount) {
    grouped(total, &m);
    join(&text, word(strOf));
    join(&text, m);
  }
  join(&text, word(selected == 1 ? strItem : strItems));
  if (bytes != 0 && bytes != statusNoBytes) text += u", " + word(strSize) + u": " + bytesText(bytes);
  return text;
}

std::u16string statusMemoryText(const memStatus& m, bool debug) {
  if (m.workingSet == 0) return {};
  std::u16string text = bytesText(m.workingSet);
  if (debug) text += u"/" + bytesText(m.allocatedBytes) + u" RAM";
  else text += u" RAM " + word(strUsed);
  text += u", " + bytesText(m.availPhysical) + u" " + word(strFree) + u" (64bit)";
  return text;
}
