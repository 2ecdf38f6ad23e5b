// The Appearance page offscreen: the columns of the three kinds of list in
// the tree of column groups, their checks taken into the layouts, the
// defaults, and the live layouts after OK and after a restart.
#include "uiservices/appearancePage.h"

#include <QPushButton>
#include <QTreeWidget>

#include <vector>

#include "prefs/optionsColumns.h"
#include "prefs/optionsDefaults.h"
#include "preferencesSheet_test.h"

namespace {

int g_refills = 0;

class Appearance : public sheetTest {
 protected:
  void SetUp() override {
    sheetTest::SetUp();
    g_refills = 0;
    preferencesHooks h{};
    h.columnsChanged = [] { ++g_refills; };
    mergePreferencesHooks(h);
  }
  QTreeWidgetItem* column(uint32_t id) {
    auto* tree = sheet_->findChild<QTreeWidget*>("columnTree");
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
      for (int c = 0; c < tree->topLevelItem(g)->childCount(); ++c)
        if (tree->topLevelItem(g)->child(c)->data(0, Qt::UserRole).toUInt() == id) return tree->topLevelItem(g)->child(c);
    ADD_FAILURE() << "no column " << id;
    return nullptr;
  }
  void check(uint32_t id, bool on) { column(id)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }
  // The columns and positions of a layout.
  static std::vector<std::pair<uint32_t, uint16_t>> columns(const DA& layout) {
    std::vector<std::pair<uint32_t, uint16_t>> all;
    for (uint64_t i = 0; layout.data && i < memCountDA(&layout); ++i) {
      const auto* e = static_cast<const columnEntry*>(memAtDA(&layout, i));
      all.push_back({optColumnResource(e->fieldId), e->position});
    }
    return all;
  }
  static std::vector<uint32_t> ids(const DA& layout) {
    std::vector<uint32_t> v;
    for (auto [c, p] : columns(layout)) v.push_back(c);
    return v;
  }
};

// "name" stays when unchecked; a middle column leaves with the order kept
// and comes back at the end with its position the count; the checks of a
// kind survive a switch to another kind and back; stored across a restart.
TEST_F(Appearance, ChecksTakenIntoTheLayouts) {
  const std::vector<uint32_t> before = ids(optRecord()->prfLvColsCat);
  ASSERT_GE(before.size(), 4u);
  ASSERT_EQ(before[0], 4276u);
  const uint32_t middle = before[2];
  open(prefsPageAppearance);
  EXPECT_TRUE(control<QPushButton>(1317)->isChecked());
  control<QPushButton>(1318)->click();
  EXPECT_TRUE(control<QPushButton>(1318)->isChecked());
  EXPECT_FALSE(control<QPushButton>(1317)->isChecked());
  EXPECT_EQ(column(middle)->checkState(0), Qt::Checked);
  check(4276, false);
  check(middle, false);
  control<QPushButton>(1319)->click();
  control<QPushButton>(1318)->click();
  EXPECT_EQ(column(middle)->checkState(0), Qt::Unchecked) << "the checks were taken before the switch";
  std::vector<uint32_t> expected = before;
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(ids(copy_->prfLvColsCat), expected);
  control<QPushButton>(1318)->click();  // the kind on show: stays pressed
  EXPECT_TRUE(control<QPushButton>(1318)->isChecked());
  check(middle, true);
  ASSERT_TRUE(ok());
  auto live = columns(optRecord()->prfLvColsCat);
  ASSERT_EQ(live.size(), before.size());
  EXPECT_EQ(live.back(), (std::pair<uint32_t, uint16_t>{middle, uint16_t(before.size() - 1)}));
  EXPECT_EQ(g_refills, 1);
  restart();
  EXPECT_EQ(ids(optRecord()->prfLvColsCat).back(), middle);
}

// "Select None" and OK leave only "name"; OK without a change refills
// nothing; "Set Defaults" replaces all three layouts, the found items'
// being name, size, creation date, volume, path and media info.
TEST_F(Appearance, SelectNoneNoChangeAndTheDefaults) {
  open(prefsPageAppearance);
  ASSERT_TRUE(ok());
  EXPECT_EQ(g_refills, 0);

  open(prefsPageAppearance);
  control<QPushButton>(1319)->click();
  control<QPushButton>(1307)->click();
  ASSERT_TRUE(ok());
  EXPECT_EQ(ids(optRecord()->prfLvColsFind), std::vector<uint32_t>{4276});
  EXPECT_EQ(g_refills, 1);

  open(prefsPageAppearance);
  control<QPushButton>(1306)->click();
  control<QPushButton>(1199)->click();
  ASSERT_TRUE(ok());
  EXPECT_EQ(ids(optRecord()->prfLvColsFind), (std::vector<uint32_t>{4276, 4277, 4279, 4293, 4294, 4289}));
  EXPECT_EQ(columns(optRecord()->prfLvColsFind)[5].second, 5);
  DA catalogs{}, items{};
  optDefaultColumns(&catalogs, 1);
  optDefaultColumns(&items, 2);
  EXPECT_EQ(ids(optRecord()->prfLvColsCF), ids(catalogs));
  EXPECT_EQ(ids(optRecord()->prfLvColsCat), ids(items));
  memFreeDA(&catalogs);
  memFreeDA(&items);
  EXPECT_EQ(g_refills, 2);
}

}  // namespace
