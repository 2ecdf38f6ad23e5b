// The default smart folders: nine queries the program ships, made in a new
// collection storage and made again, on request, where their file is gone.
#include <string>

#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "platform/files.h"
#include "system/fileEngine.h"

namespace {

// The conditions in the query model's numbers (search/queryEngine.h): the
// attribute (1 kind, 2 name, 0 any text, 4 rating, 7 photo, 10 EXIF, 15 size,
// 16 created), the operator, and the value; kinds 4 photo, 6 movie, 1 song,
// 3 audio track.
constexpr queryCondition kPhotos[] = {{1, 0, queryAdd::kind, nullptr, 4}};
constexpr queryCondition kVideos[] = {{1, 0, queryAdd::kind, nullptr, 6}};
constexpr queryCondition kMusic[] = {{1, 0, queryAdd::kind, nullptr, 1}, {1, 0, queryAdd::kind, nullptr, 3}};
constexpr queryCondition kGeotagged[] = {{10, 36, queryAdd::boolean}};  // exifHasGPS
// Ends with, except ".TIF", which is "contains", so that ".TIFF" matches as well.
constexpr queryCondition kFiletypes[] = {
    {2, 2, queryAdd::string, u".JPG"}, {2, 2, queryAdd::string, u".JPEG"}, {2, 0, queryAdd::string, u".TIF"},
    {2, 2, queryAdd::string, u".AVI"}, {2, 2, queryAdd::string, u".M4V"},  {2, 2, queryAdd::string, u".MP4"},
    {2, 2, queryAdd::string, u".PDF"}};
constexpr queryCondition kUnits[] = {{0, 0, queryAdd::string, u"tomcat"},
                                     {10, 33, queryAdd::number, nullptr, 12},          // focal length more than
                                     {15, 1, queryAdd::number, nullptr, 7340032},      // size less than
                                     {10, 26, queryAdd::rational, nullptr, 0, 1, 125},  // exposure less than
                                     {7, 7, queryAdd::number, nullptr, 1024},          // height more than
                                     {4, 2, queryAdd::rating},                         // rating less than 4
                                     {10, 30, queryAdd::rational, nullptr, 0, 28, 10}};  // f-stop more than
constexpr queryCondition kOnThisDay[] = {{1, 0, queryAdd::kind, nullptr, 4}, {10, 21, queryAdd::boolean}};
constexpr queryCondition kLastTwoWeeks[] = {{16, 9, queryAdd::days, nullptr, 14}};  // in the recent days
constexpr queryCondition kLastMonth[] = {{1, 0, queryAdd::kind, nullptr, 4},
                                         {10, 22, queryAdd::days, nullptr, 30}};  // EXIF created in recent days

template <size_t N>
constexpr sfDefaultSmartFolder folder(uint32_t name, bool isAND, const queryCondition (&c)[N]) {
  return {name, isAND, c, uint32_t(N)};
}

constexpr sfDefaultSmartFolder kDefaults[] = {
    folder(15200, false, kPhotos),     folder(15201, false, kVideos),   folder(15202, false, kMusic),
    folder(15203, false, kGeotagged),  folder(15204, false, kFiletypes), folder(15205, false, kUnits),
    folder(15206, true, kOnThisDay),   folder(15207, true, kLastTwoWeeks), folder(15208, true, kLastMonth),
};

}  // namespace

sfDefaultList sfDefaultSmartFolders() { return {kDefaults, uint32_t(std::size(kDefaults))}; }

uint32_t sfMakeDefaultSmartFolders() {
  sfCreateStorage();  // its answer is not needed: a missing folder fails each file below
  strBlock base = sfStoragePath(sfStorageMode());
  const std::u16string folderPath = std::u16string(strView(base)) + u"smartFolders/";
  memFreeDA(&base);
  const Token root{tokenKindSmartGroup, sfGroupSmartFolders, tokenNoId, tokenNoId, 0};
  uint32_t made = 0;
  for (const sfDefaultSmartFolder& d : kDefaults) {
    strBlock name = strFromResource(d.nameString);
    strBlock path = strFromView(folderPath + std::u16string(strView(name)) + u".query");
    const bool there = feExists(path);
    memFreeDA(&path);
    if (there) {
      memFreeDA(&name);
      continue;  // the user's own file of that name stays as it is
    }
    findQuery* q = sfQueries().fromConditions(d.isAND ? 1 : 0, d.conditions, d.count);
    if (!q) {
      memFreeDA(&name);
      continue;
    }
    const Token t = sfNewSmartFolder(root, name, q);
    sfQueries().freeQuery(q);
    memFreeDA(&name);
    if (t.kind == 0) continue;  // logged by the maker of the file
    ++made;
    Token copy = t;
    shellUp().postMessage(appEventObjectAdded, &copy, 0);
  }
  sfSaveChanged();
  return made;
}
