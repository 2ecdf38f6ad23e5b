#include "inspector/ispContentMenus.h"

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "resources/stringTable.h"

namespace {

constexpr uint16_t strSelectVisibleElements = 9224, strShowTooltips = 9207, strShowEditTooltips = 9208,
                   strPreserveModificationDate = 9209, strConfirmMultiItemEdits = 9129, strSetDateTo = 9178;
constexpr uint16_t strCreationDate = 8194, strModificationDate = 8319, strExifRecordingDate = 8470,
                   strXmpRecordingDate = 8388;

std::u16string text(uint16_t id) { return std::u16string(resStringText(id)); }

ispMenuEntry item(uint32_t command, std::u16string t, bool checked = false, bool grey = false) {
  ispMenuEntry e;
  e.command = command;
  e.text = std::move(t);
  e.checked = checked;
  e.grey = grey;
  return e;
}
ispMenuEntry separator() {
  ispMenuEntry e;
  e.kind = menuEntryKind::separator;
  return e;
}

// Every "@@" and "@d@" of string 9178 replaced.
std::u16string setText(const std::u16string& target, const std::u16string& source) {
  std::u16string t = text(strSetDateTo);
  if (size_t at = t.find(u"@@"); at != std::u16string::npos) t.replace(at, 2, target);
  if (size_t at = t.find(u"@d@"); at != std::u16string::npos) t.replace(at, 3, source);
  return t;
}

}  // namespace

std::vector<ispMenuEntry> ispSettingsMenu() {
  const bool tips = optGetBool(prfInspectorShowTooltips) != 0;
  return {item(ispCmdSelectVisibleElements, text(strSelectVisibleElements)),
          separator(),
          item(ispCmdShowTooltips, text(strShowTooltips), tips),
          item(ispCmdShowEditTooltips, text(strShowEditTooltips), optGetBool(prfInspectorShowTooltipsEdit) != 0, !tips),
          separator(),
          item(ispCmdPreserveModificationDate, text(strPreserveModificationDate),
               optGetBool(prfPreserveModificationDate) != 0),
          separator(),
          item(ispCmdConfirmMultiItemEdits, text(strConfirmMultiItemEdits), optGetBool(prfConfirmMultiItemEdits) != 0)};
}

std::vector<ispMenuEntry> ispDateChangeMenu() {
  const std::u16string created = text(strCreationDate), modified = text(strModificationDate);
  const std::u16string exifRecorded = u"EXIF " + text(strExifRecordingDate);
  const std::u16string exifModified = u"EXIF " + modified;
  const std::u16string xmpRecorded = u"XMP " + text(strXmpRecordingDate);
  // The last digit of a file-date command names its source.
  const uint32_t m = amFileDateModifiedFirst;
  return {item(m + 0, setText(modified, created)),
          item(m + 2, setText(modified, exifRecorded)),
          item(m + 3, setText(modified, exifModified)),
          item(m + 4, setText(modified, xmpRecorded)),
          separator(),
          item(amDateFromExif, setText(xmpRecorded, exifRecorded)),
          item(amDateFromModified, setText(xmpRecorded, modified)),
          item(amDateFromCreated, setText(xmpRecorded, created))};
}
