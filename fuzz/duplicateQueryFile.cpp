// Feeds bytes to the reader of the last-used duplicate search file: the text
// read into a query, which is then written and read again; the second read
// must give the same query part. Two catalogs with UUIDs are there, so that
// the catalog lists resolve as well as drop their entries.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/database.h"
#include "findui/findDuplicates/model/dupQuery.h"
#include "uuidCatalog.h"

namespace {

bool sameQuery(const dupQuery& a, const dupQuery& b) {
  const auto tokens = [](const std::vector<Token>& x, const std::vector<Token>& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(Token)) == 0);
  };
  return tokens(a.srcCats, b.srcCats) && (a.trgSearchSource || tokens(a.trgCats, b.trgCats)) &&
         a.trgSearchSource == b.trgSearchSource && a.findDup == b.findDup && a.fndUniques == b.fndUniques &&
         a.cmpNames == b.cmpNames && a.cmpSizes == b.cmpSizes && a.cmpDates == b.cmpDates &&
         a.cmpFileChk == b.cmpFileChk && a.cmpISRC == b.cmpISRC && a.ignArcCnt == b.ignArcCnt &&
         a.ignFld == b.ignFld && a.ignHidden == b.ignHidden && a.limitKind == b.limitKind &&
         (!a.limitKind || a.kind == b.kind) && a.limitSize == b.limitSize &&
         (!a.limitSize || (a.sizeOperator == b.sizeOperator && a.size == b.size)) && a.limitDate == b.limitDate &&
         (!a.limitDate || (a.dateOperator == b.dateOperator && a.date == b.date)) &&
         a.pathContains == b.pathContains && (!a.pathContains || a.pathText == b.pathText) &&
         a.limitLevel == b.limitLevel && (!a.limitLevel || (a.level == b.level && a.onlySrc == b.onlySrc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const bool ready = (dbInitCatList(), uuidCatalog("{11111111-2222-3333-4444-555555555555}", {}),
                             uuidCatalog("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", {}), std::atexit(dbFreeCatList), true);
  (void)ready;
  dupQuery q;
  if (fdQueryFromText(std::string(reinterpret_cast<const char*>(data), size), &q) != stOk) return 0;
  dupQuery again;
  if (fdQueryFromText(fdLastQueryText(q), &again) != stOk) std::abort();
  if (!sameQuery(q, again)) std::abort();
  return 0;
}
