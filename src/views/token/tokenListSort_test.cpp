/*
 * Checks the order of rows after sorts by column, by header click and by menu command, together
 * with the sort state left in the list record. Each test builds its lists over one small catalog
 * through makeList, sorts them, and reads the rows back as plain numbers through itemsOf. The
 * fixture notes every list it makes and destroys them after the test. Expected orders follow from
 * the names, sizes and dates given in SetUp, so a change there changes most of the expectations.
 */
#include "views/token/tokenListSort.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <string>
#include <vector>

#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/models/tokenSortRules.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

itemInfo item(uint32_t id, uint64_t size, uint32_t modified, uint32_t flags = 0) {
  itemInfo r{};
  r.itemId = id;
  r.size = size;
  r.modified = modified;
  r.flags = flags;
  return r;
}

columnEntry column(uint16_t field) {
  columnEntry c = optColumnDef(optColumnResource(field));
  // A field without a definition comes back with fieldId 0. The bare entry still carries the field
  // number, which tlvSort needs to choose the comparison rule.
  if (!c.fieldId) c = columnEntry{field, 8000, 100, 0, 0, 0};
  return c;
}

// A catalog folder "Photos" holding the catalogs "Card" (serial "10") and
// "Box" (serial "9"); Card holds the folder "Trip" and three pictures whose
// names differ in case and digits, two of them modified at the same time.
class TokenListSort : public ::testing::Test {
 public:
  // The folder comes first because its id goes into both catalog headers. Item names are tied to
  // the items by id: 1 is the folder "Trip" with size 1000, 3 is "IMG9.jpg" with size 100.
  void SetUp() override {
    dbTestRootFolder(testenv::freshDir("lib"));
    folder_ = dbTestFolder(0, "Photos");
    CatHeader h = dbTestHeader();
    h.parentFolderId = folder_;
    card_ = dbTestAdd(h, {{ceName, "Card"}, {ceSerialNumber, "10"}});
    CatHeader b = dbTestHeader();
    b.parentFolderId = folder_;
    box_ = dbTestAdd(b, {{ceName, "Box"}, {ceSerialNumber, "9"}});
    dbTestLoadItems(card_,
                    {item(1, 1000, 500, itemFlagFolder), item(2, 300, 400), item(3, 100, 400), item(4, 200, 300)},
                    {{1, ieName, "Trip"}, {2, ieName, "img10.jpg"}, {3, ieName, "IMG9.jpg"}, {4, ieName, "beach.jpg"}});
  }
  void TearDown() override {
    for (uint32_t id : lists_) tlvDestroy(id);
    optReleaseRecord();
  }

  Token it(uint32_t id) const { return tokenItem(card_, id); }
  // A list of the fields' columns holding the tokens.
  uint32_t makeList(std::initializer_list<uint16_t> fields, const std::vector<Token>& rows, QWidget* parent = nullptr) {
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.parentWindow = parent;
    memInitDA(&r.columns, sizeof(columnEntry), fields.size(), false);
    uint16_t at = 0;
    for (uint16_t f : fields) {
      columnEntry c = column(f);
      // Positions follow the order of the fields, so the index given to tlvSort is the field's
      // place in the list: with {1, 105} the sizes are column 1.
      c.position = at++;
      memAppendDA(&r.columns, &c);
    }
    EXPECT_EQ(tlvCreate(&r), stOk);
    memFreeDA(&r.columns);
    DA d{};
    memInitDA(&d, sizeof(Token), rows.size() + 1, false);
    for (const Token& t : rows) memAppendDA(&d, &t);
    // The last argument is false, so the rows keep the order given and each test starts from a
    // known unsorted state.
    EXPECT_EQ(tlvSetItems(r.listId, &d, nullptr, false, false), stOk);
    memFreeDA(&d);
    lists_.push_back(r.listId);
    return r.listId;
  }
  std::vector<uint32_t> itemsOf(uint32_t list) const {
    std::vector<uint32_t> ids;
    const tlvRecord* r = tlvRecordOf(list);
    // A token that is no item has no item id to show, so its kind stands in, moved up by 100 to
    // keep it apart from the small item ids: kind 78 reads as 178.
    for (const Token& t : r->rows->tokens()) ids.push_back(t.kind == tokenKindItem ? t.id3 : 100 + t.kind);
    return ids;
  }
  // The order 3, 1, 4, 2 matches none of the sorted orders expected below, so a sort that did
  // nothing would fail. Item 3 also stands before item 2, which shows that their equal dates are
  // settled by id and not by the order of arrival.
  std::vector<Token> items() const { return {it(3), it(1), it(4), it(2)}; }

  dbTestStorage storage_;
  uint32_t folder_ = 0, card_ = 0, box_ = 0;
  std::vector<uint32_t> lists_;
};

// Each column's rule, ascending and descending.
TEST_F(TokenListSort, ColumnsOrderByTheirFieldsRules) {
  const Token cardT = dbCatToken(card_), boxT = dbCatToken(box_);
  const struct {
    const char* what;
    uint16_t field;
    std::vector<Token> rows;
    std::vector<uint32_t> ascending;  // item ids; other kinds as 100 + kind
  } cases[] = {
      {"names: locale order, case ignored, digits as numbers", 1, items(), {4, 3, 2, 1}},
      {"sizes as numbers", 105, items(), {3, 4, 2, 1}},
      {"equal dates by catalog id, then item id", 118, items(), {4, 2, 3, 1}},
      {"labels: the kinds without one last", 14, {Token{tokenKindKeywordRoot, 0, 0, 0, 0}, it(2)}, {2, 178}},
  };
  // Each case has a list of one column, so the column index is 0 whatever the field.
  for (const auto& c : cases) {
    const uint32_t list = makeList({c.field}, c.rows);
    tlvRecord& r = *tlvRecordOf(list);
    ASSERT_EQ(tlvSort(r, 0, 1, true), stOk) << c.what;
    EXPECT_EQ(itemsOf(list), c.ascending) << c.what;
    ASSERT_EQ(tlvSort(r, 0, -1, true), stOk) << c.what;
    // Descending must be the exact mirror, ties included: the dates give 1, 3, 2, 4, and the kind
    // without a label moves from last to first.
    EXPECT_EQ(itemsOf(list), std::vector<uint32_t>(c.ascending.rbegin(), c.ascending.rend())) << c.what;
  }
  // Serial numbers of digits only compare as numbers, others as texts.
  tlvSortContext s;
  // The comparison is called directly with a hand-made context. Its direction is left at the
  // default, which the first two checks rely on being ascending.
  s.column = 0;
  s.hasField = true;
  s.fieldId = 25;
  // As texts "10" would come before "9", so this result needs the comparison by number.
  EXPECT_GT(tlvCompareTokens(s, cardT, boxT), 0) << "\"10\" after \"9\"";
  strBlock a9 = strFromUtf8("A9", 2);
  ASSERT_EQ(dbSetCatText(box_, ceSerialNumber, a9), stOk);
  memFreeDA(&a9);
  // One serial number with a letter is enough to compare both as texts, where "1" comes before
  // "A".
  EXPECT_LT(tlvCompareTokens(s, cardT, boxT), 0) << "\"10\" before \"A9\"";
  s.direction = -1;
  EXPECT_GT(tlvCompareTokens(s, cardT, boxT), 0);
  // The context counts its comparisons, one for each of the three calls above.
  EXPECT_EQ(s.comparisons, 3u);
}

// A header click: an unsorted right-aligned column sorts descending, a
// left-aligned one ascending, a second click reverses; Shift on the sort
// column orders by kind and object id. The selection and the current row
// stay on their tokens, and the header shows the mark.
TEST_F(TokenListSort, HeaderClicksSortAndKeepTheSelection) {
  QWidget window;
  window.resize(500, 200);
  const uint32_t list = makeList({1, 105}, items(), &window);
  tlvRecord& r = *tlvRecordOf(list);
  ASSERT_EQ(tlvMove(list, QRect(0, 0, 500, 200), 0), stOk);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTreeView* details = window.findChild<QTreeView*>("tlvDetails");
  ASSERT_TRUE(details);
  QHeaderView* header = details->header();
  // The first click on Size is expected to sort descending only because of this alignment.
  ASSERT_EQ(column(105).align, 1) << "Size is right-aligned";

  // Items 4 and 2 selected, item 2 current.
  QItemSelectionModel* sel = details->selectionModel();
  // The rows still stand as 3, 1, 4, 2, so row 2 is item 4 and row 3 is item 2.
  sel->select(r.rows->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Select without Clear keeps item 4 selected while item 2 becomes current.
  sel->setCurrentIndex(r.rows->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  auto selected = [&] {
    tlvSelection s{};
    tlvGetSelection(list, &s);
    std::vector<uint32_t> ids;
    for (const Token& t : s.tokens) ids.push_back(t.id3);
    // Sorted by id, so the comparison tests which items are selected and not where their rows are.
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  ASSERT_EQ(selected(), (std::vector<uint32_t>{2, 4}));

  auto click = [&](int section, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Aims 20 pixels into the section, because a press near its edge would grab the resize handle
    // instead of sorting.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, mods,
                      QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
  };
  // Largest first: 1000, 300, 200, 100 are items 1, 2, 4, 3.
  click(1);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{1, 2, 4, 3}));
  EXPECT_EQ(r.sortColumn, 1);
  EXPECT_EQ(r.sortDirection, -1);
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(selected(), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(r.rows->tokenAt(details->currentIndex().row(), Token{}).id3, 2u);
  testui::saveScreenshot(&window, "tokenListSortedBySize");
  click(1);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{3, 4, 2, 1}));
  EXPECT_EQ(r.sortDirection, 1);
  click(0);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{4, 3, 2, 1}));
  EXPECT_EQ(r.sortDirection, 1);
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  // Shift on the sort column turns the column into -1. tlvSort then settles on direction -1, yet
  // the ids are expected to rise, so this order is not a mirrored one.
  click(0, Qt::ShiftModifier);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(r.sortColumn, -1);
  EXPECT_EQ(r.arrowColumn, 999);
  EXPECT_FALSE(header->isSortIndicatorShown());
  EXPECT_EQ(selected(), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(r.rows->tokenAt(details->currentIndex().row(), Token{}).id3, 2u);
  // A re-sorting fill takes the stored order.
  tlvSort(r, 0, -1, true);
  DA d{};
  memInitDA(&d, sizeof(Token), 4, false);
  for (const Token& t : items()) memAppendDA(&d, &t);
  // The last argument is true here: the rows arrive as 3, 1, 4, 2 and are put by name descending,
  // from "Trip" to "beach.jpg".
  ASSERT_EQ(tlvSetItems(list, &d, nullptr, false, true), stOk);
  memFreeDA(&d);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{1, 2, 3, 4}));
}

// With option 69 in the item list: catalog folders, then catalogs, then
// folder items before file items, in both directions.
TEST_F(TokenListSort, ExplorerOrderPutsKindsAndFoldersFirst) {
  // tlvSort reads the option at each call and heeds it only for lists of kind tlvKindItems, which
  // makeList sets.
  optSetBool(prfSortSimulateExplorer, 1);
  const uint32_t list =
      makeList({1}, {it(2), dbCatToken(card_), it(1), tokenCatFolder(folder_), it(4), dbCatToken(box_)});
  tlvRecord& r = *tlvRecordOf(list);
  ASSERT_EQ(tlvSort(r, 0, 1, true), stOk);
  std::vector<uint32_t> kinds;
  // Kind times 100 plus the item id: 301 is item 1, the folder "Trip". Both catalogs read as 200,
  // so row 1 is compared separately to tell Box from Card.
  for (const Token& t : r.rows->tokens()) kinds.push_back(t.kind * 100 + (t.kind == tokenKindItem ? t.id3 : 0));
  EXPECT_EQ(kinds, (std::vector<uint32_t>{100, 200, 200, 301, 304, 302}));
  EXPECT_EQ(tokenCompare(r.rows->tokenAt(1, Token{}), dbCatToken(box_)), 0) << "Box before Card";
  ASSERT_EQ(tlvSort(r, 0, -1, true), stOk);
  kinds.clear();
  for (const Token& t : r.rows->tokens()) kinds.push_back(t.kind * 100 + (t.kind == tokenKindItem ? t.id3 : 0));
  // Only the order within a group turns round: 304 and 302 swap, while the folder item 301 stays
  // ahead of the files.
  EXPECT_EQ(kinds, (std::vector<uint32_t>{100, 200, 200, 301, 302, 304}));
  EXPECT_EQ(tokenCompare(r.rows->tokenAt(1, Token{}), dbCatToken(card_)), 0);
}

// The column menu's commands and a column the list does not have.
TEST_F(TokenListSort, OrderByCommandsAndAMissingColumn) {
  const uint32_t list = makeList({1, 105}, items());
  tlvRecord& r = *tlvRecordOf(list);
  // The commands count columns from 64400, so 64401 sorts by size and 64400 by name.
  EXPECT_EQ(tlvColumnCommand(list, 64401), stOk);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{3, 4, 2, 1})) << "ascending when the list has no direction";
  EXPECT_EQ(tlvColumnCommand(list, 64400), stOk);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{4, 3, 2, 1}));
  EXPECT_EQ(tlvColumnCommand(list, 64666), stOk);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(r.sortColumn, -1);
  // The list is already ordered by no column, so direction 0 reverses the stored direction; only
  // the column is checked.
  EXPECT_EQ(tlvSortByColumn(list, tlvNoSortColumn, 0), stOk);
  EXPECT_EQ(r.sortColumn, -1);
  // Past the columns: the rows stay as they are and later sorts still work.
  tlvSort(r, 1, -1, true);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{1, 2, 4, 3}));
  // The list has two columns, so 7 has no entry and no field to compare by. Direction 0 takes over
  // the stored -1, the rows stay put, and 7 is kept as the sort column all the same.
  EXPECT_EQ(tlvSort(r, 7, 0, false), stOk);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{1, 2, 4, 3}));
  EXPECT_EQ(r.sortColumn, 7);
  EXPECT_EQ(tlvSort(r, 1, 1, false), stOk);
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{3, 4, 2, 1}));
  EXPECT_EQ(tlvResort(list), stOk);
  EXPECT_EQ(tlvSortByColumn(999999, 0, 0), stNotFound);
}

}  // namespace
