#include "inspector/ispContentMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// An entry list as lines: "-" for a separator, else the command, the text
// and [x] for a check mark, (grey) for a grey item.
std::vector<std::string> lines(const std::vector<ispMenuEntry>& menu) {
  std::vector<std::string> out;
  for (const ispMenuEntry& e : menu) {
    if (e.kind == menuEntryKind::separator) {
      out.push_back("-");
      continue;
    }
    std::string l = std::to_string(e.command) + " " + std::string(e.text.begin(), e.text.end());
    if (e.checked) l += " [x]";
    if (e.grey) l += " (grey)";
    out.push_back(l);
  }
  return out;
}

TEST(ContentMenus, TheSettingsFollowTheOptions) {
  struct optionsCase {
    uint8_t tips, editTips, preserve, confirm;
    std::vector<std::string> want;
  };
  const optionsCase cases[] = {
      {1, 1, 0, 1,
       {"40171 Select visible elements...", "-", "40168 Show content tooltips [x]",
        "40169 Show tooltips for edit controls too [x]", "-", "40170 Preserve file modification date", "-",
        "40153 Confirm Multi-Item Edits [x]"}},
      // The edit controls' tooltips are grey while the content tooltips are off.
      {0, 1, 1, 0,
       {"40171 Select visible elements...", "-", "40168 Show content tooltips",
        "40169 Show tooltips for edit controls too [x] (grey)", "-", "40170 Preserve file modification date [x]", "-",
        "40153 Confirm Multi-Item Edits"}},
  };
  for (const optionsCase& c : cases) {
    optSetBool(prfInspectorShowTooltips, c.tips);
    optSetBool(prfInspectorShowTooltipsEdit, c.editTips);
    optSetBool(prfPreserveModificationDate, c.preserve);
    optSetBool(prfConfirmMultiItemEdits, c.confirm);
    EXPECT_EQ(lines(ispSettingsMenu()), c.want);
  }
}

TEST(ContentMenus, SeveralItemsDatesNeverSetTheCreationTime) {
  EXPECT_EQ(lines(ispDateChangeMenu()),
            (std::vector<std::string>{"40960 Set Modification Date to Creation Date",
                                      "40962 Set Modification Date to EXIF Recording Date",
                                      "40963 Set Modification Date to EXIF Modification Date",
                                      "40964 Set Modification Date to XMP Recording Date", "-",
                                      "40956 Set XMP Recording Date to EXIF Recording Date",
                                      "40958 Set XMP Recording Date to Modification Date",
                                      "40957 Set XMP Recording Date to Creation Date"}));
}

}  // namespace
