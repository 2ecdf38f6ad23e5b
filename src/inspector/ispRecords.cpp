#include "inspector/ispRecords.h"

#include <array>

namespace {

// The title string of each section, by id - 65222.
constexpr std::array<uint16_t, ispSectionCount> sectionTitles = {
    8459,   // 65222 "Information"
    8359,   // 65223 "Database"
    9124,   // 65224 "ID3"
    8443,   // 65225 "Preview"
    8429,   // 65226 "Photo"
    8412,   // 65227 "EXIF"
    8364,   // 65228 "IPTC/XMP"
    9084,   // 65229 "Annotations"
    8504,   // 65230 "Video"
    8,      // 65231 "Catalog"
    8763,   // 65232 "Content"
    8510,   // 65233 "Document"
    8629,   // 65234 "Audio"
    9202,   // 65235 "AutoTags"
    16400,  // 65236 "Statistics"
};

struct kindControl {
  uint16_t kind;
  uint16_t control;
};

constexpr kindControl kindControls[] = {
    {ispKindText, ispCtlValue},         {ispKindTextAlt, ispCtlValue},     {ispKindPicture, ispCtlPicture},
    {ispKindFullText, ispCtlValue},     {ispKindPlainText, ispCtlLabel},   {ispKindValueOnly, ispCtlNoControl},
    {ispKindValueOnly2, ispCtlNoControl}, {ispKindEdit, ispCtlEdit},       {ispKindMultiEdit, ispCtlMultiEdit},
    {ispKindTallEdit, ispCtlMultiEdit}, {ispKindList, ispCtlList},         {ispKindCombo, ispCtlCombo},
    {ispKindDate, ispCtlDate},          {ispKindPicture2, ispCtlPicture},  {ispCtlCancelEditing, ispCtlCancelEditing},
    {ispCtlEditValues, ispCtlEditValues}, {ispCtlPopOut, ispCtlPopOut},
};

}  // namespace

uint16_t ispSectionTitleId(uint32_t sectionId) {
  return sectionId >= ispSecFirst && sectionId <= ispSecLast ? sectionTitles[sectionId - ispSecFirst] : 0;
}

uint16_t ispControlKindOfViewKind(uint16_t kind) {
  for (const kindControl& k : kindControls)
    if (k.kind == kind) return k.control;
  return 0;
}
