/*
 * The tests here drive token lists through the public tlv functions and check them against small
 * catalogs, some loaded straight into memory and some scanned from files on disk. A test fills a
 * creator record, passes it to tlvCreate, fills the list with a DA of tokens and then reads the
 * result back as tokens, totals, a selection summary or cells of the model that the details and
 * icon views show. tlvRecordOf gives the live record in the table; the creator's record serves
 * afterwards for the list id and the window. Options, hooks, the filter panel and app events are
 * shared by the whole program, so a test that installs something pointing at its own locals takes
 * it out again before it ends. Widgets used as a parent live on the test's stack, and a list made
 * in one goes with it, at the latest when the test returns.
 */
#include "views/token/tokenListView.h"
#include "views/token/viewOwner_test.h"

#include <gtest/gtest.h>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QApplication>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBrush>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenValues.h"
#include "platform/desktopBus.h"
#include "platform/folders.h"
#include "frame/filter/dspFilterManager.h"
#include "dbCatalogs.h"
#include "frame/iconPictures.h"
#include "frame/imageListSet.h"
#include "frame/submenus/submenus.h"
#include "imaging/graphicsEngine.h"
#include "modelFaults.h"
#include "uiservices/actions_test.h"
#include "uiservices/menus.h"
#include "uiservices/appSignals.h"
#include "uiservices/qtStrings.h"
#include "database/dbItemTree.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "scan/driveEngine.h"
#include "testEnv.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/models/tokenViewTexts.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenListSort.h"
#include "views/window/windowLayout.h"
#include "prefs/optionsLabels.h"
#include "core/stringStores.h"

namespace {


// Everything but the id and the size stays zero, so no flag marks the item as a folder or an
// archive and the selection summary counts it as tlvKindFileItem. A name comes only from a text
// entry loaded beside it.
itemInfo item(uint32_t id, uint64_t size) {
  itemInfo r{};
  r.itemId = id;
  r.size = size;
  return r;
}

// A catalog folder with one catalog of twenty items, item i of i * 100 bytes
// named "item i".
class TokenListView : public ::testing::Test {
 public:
  // The order matters: the root folder comes first, then the folder in it, then the catalog added
  // to that folder, and the items last, as they need the catalog's id.
  void SetUp() override {
    dbTestRootFolder(testenv::freshDir("lib"));
    folder_ = dbTestFolder(0, "Photos");
    cat_ = dbTestAddIn(folder_, "Card");
    // Name texts are loaded for items 1 to 3, so a test that reads a name cell should use one of
    // these rows. The sizes are multiples of 100 so that a wrong total shows at once which item
    // was counted or left out.
    dbTestLoadItems(cat_,
                    {item(1, 100), item(2, 200), item(3, 300), item(4, 400), item(5, 500), item(6, 600),
                     item(7, 700), item(8, 800), item(9, 900), item(10, 1000), item(11, 1100), item(12, 1200),
                     item(13, 1300), item(14, 1400), item(15, 1500), item(16, 1600), item(17, 1700),
                     item(18, 1800), item(19, 1900), item(20, 2000)},
                    {{1, ieName, "item 1"}, {2, ieName, "item 2"}, {3, ieName, "item 3"}});
  }
  // lists_ also holds ids that a test destroyed itself or that went with a parent widget.
  // tlvDestroy answers stNotFound for those and the result is ignored here. The options record is
  // released after the lists, which read options.
  void TearDown() override {
    for (uint32_t id : lists_) tlvDestroy(id);
    optReleaseRecord();
  }

  Token it(uint32_t id) const { return tokenItem(cat_, id); }
  // A new list with a name and a size column.
  uint32_t makeList(QWidget* parent = nullptr) {
    // The zeroed record leaves the view mode at 0, which the list turns into details mode (2), so
    // header widths count from the start. labelColours, allowDrag and the other creator flags are
    // off; a test that needs them builds its own record.
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.parentWindow = parent;
    memInitDA(&r.columns, sizeof(columnEntry), 2, false);
    // Field 1 is the name and field 105 the size. Their order in the DA makes them columns 0 and
    // 1, the numbers used throughout for model indexes, sort columns and the commands 64400 and
    // 64401.
    columnEntry name = optColumnDef(optColumnResource(1)), size = optColumnDef(optColumnResource(105));
    name.width = 200;
    size.position = 1;
    memAppendDA(&r.columns, &name);
    memAppendDA(&r.columns, &size);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(tlvCreate(&r), stOk);
    // The list works on its own copy of the columns, so the creator's DA is freed right after
    // creation, and by whoever made it.
    memFreeDA(&r.columns);
    lists_.push_back(r.listId);
    return r.listId;
  }
  // A DA of item tokens.
  DA tokens(std::initializer_list<uint32_t> ids) const {
    // The caller owns the returned DA and frees it with memFreeDA.
    DA d{};
    // The capacity is at least 1 even for an empty list of ids; the count still starts at 0.
    memInitDA(&d, sizeof(Token), ids.size() ? ids.size() : 1, false);
    for (uint32_t i : ids) {
      const Token t = it(i);
      memAppendDA(&d, &t);
    }
    return d;
  }
  // No parent token and no re-sort are passed, so the rows stand in the order of ids and the
  // list's parent token stays what it was.
  void set(uint32_t list, std::initializer_list<uint32_t> ids, bool append) {
    DA d = tokens(ids);
    EXPECT_EQ(tlvSetItems(list, &d, nullptr, append, false), stOk);
    memFreeDA(&d);
  }
  // Reads the item ids in store order. id3 is the item's id within its catalog, so items of two
  // catalogs cannot be told apart here. The DA from tlvCopyTokens is a new one and is freed after
  // the copy.
  std::vector<uint32_t> itemsOf(uint32_t list) const {
    DA d = tlvCopyTokens(list);
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < d.count; ++i) ids.push_back(static_cast<Token*>(memAtDA(&d, i))->id3);
    memFreeDA(&d);
    return ids;
  }
  // which picks the total: 0 is the size in bytes, 1 the number of rows. The status is dropped, so
  // a test that cares about an unknown list calls tlvGetTotals itself.
  uint64_t total(uint32_t list, int which) const {
    uint64_t t[4] = {};
    tlvGetTotals(list, t, nullptr);
    return t[which];
  }

  // As a member it exists before SetUp builds the catalog and goes only after TearDown has
  // destroyed the lists that show the catalog's items.
  dbTestStorage storage_;
  uint32_t folder_ = 0, cat_ = 0;
  std::vector<uint32_t> lists_;
};

// The list's edge cases, each on a fresh list.
TEST_F(TokenListView, EdgeCases) {
  // A failed ASSERT inside a check returns from that lambda alone, so the later cases still run.
  // Each check gets the fixture as f because the lambdas capture nothing.
  const struct {
    const char* what;
    std::function<void(TokenListView&, uint32_t list)> check;
  } cases[] = {
      {"ids count up and are never given again",
       [](TokenListView& f, uint32_t list) {
         // Only a lower bound can be given, as lists made earlier in the same process have already
         // used up ids.
         EXPECT_GE(list, tlvFirstListId);
         const uint32_t next = f.makeList();
         EXPECT_EQ(next, list + 1);
         tlvDestroy(next);
         // Were the id of the destroyed list given out again, this would read next and not next +
         // 1.
         EXPECT_EQ(f.makeList(), next + 1) << "a destroyed list's id is not given again";
       }},
      {"an empty token list changes only the parent token",
       [](TokenListView& f, uint32_t list) {
         f.set(list, {1, 2}, false);
         // Initialised but with no element: the count is 0 although the capacity is 1.
         DA empty{};
         memInitDA(&empty, sizeof(Token), 1, false);
         const Token parent = tokenCatFolder(f.folder_);
         // Replace and re-sort are both asked for, and still the two rows stay: with no tokens the
         // call stores the parent token and stops there.
         EXPECT_EQ(tlvSetItems(list, &empty, &parent, false, true), stOk);
         memFreeDA(&empty);
         Token got{};
         uint64_t t[4] = {};
         EXPECT_EQ(tlvGetTotals(list, t, &got), stOk);
         EXPECT_EQ(tokenCompare(got, parent), 0);
         EXPECT_EQ(f.itemsOf(list), (std::vector<uint32_t>{1, 2}));
         // Items 1 and 2: 100 + 200 bytes.
         EXPECT_EQ(t[0], 300u);
         EXPECT_EQ(t[1], 2u);
       }},
      {"append 5 to 10 gives 15; replace holds exactly the new tokens",
       [](TokenListView& f, uint32_t list) {
         f.set(list, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false);
         f.set(list, {11, 12, 13, 14, 15}, true);
         EXPECT_EQ(tlvTokenCount(list), 15u);
         EXPECT_EQ(f.total(list, 1), 15u);
         // Items 1 to 15: 100 * (1 + 2 + ... + 15) = 100 * 120 = 12000. An append has to add to
         // the running totals, not start them anew.
         EXPECT_EQ(f.total(list, 0), 12000u);
         f.set(list, {20, 3}, false);
         // The order given is kept, 20 before 3, and the total is that of the new rows alone: 2000
         // + 300 = 2300.
         EXPECT_EQ(f.itemsOf(list), (std::vector<uint32_t>{20, 3}));
         EXPECT_EQ(f.total(list, 1), 2u);
         EXPECT_EQ(f.total(list, 0), 2300u);
       }},
      {"the refuse flag gives 22003 and one row, without it two rows",
       [](TokenListView& f, uint32_t list) {
         EXPECT_EQ(tlvAddToken(list, f.it(4), true), stOk);
         EXPECT_EQ(tlvAddToken(list, f.it(4), true), stInvalid);
         EXPECT_EQ(tlvTokenCount(list), 1u);
         // Without the flag the same token gets a second row; look-ups and removals by token then
         // take the first equal row.
         EXPECT_EQ(tlvAddToken(list, f.it(4), false), stOk);
         EXPECT_EQ(tlvTokenCount(list), 2u);
       }},
      {"removing a row takes its size off; a token without a row gives -1",
       [](TokenListView& f, uint32_t list) {
         f.set(list, {1, 2, 3}, false);
         EXPECT_EQ(tlvRemoveToken(list, f.it(2)), stOk);
         // 100 + 300 remain once the 200 bytes of item 2 are gone.
         EXPECT_EQ(f.total(list, 0), 400u);
         EXPECT_EQ(f.total(list, 1), 2u);
         // The first call removed the row and the second finds none. A failed removal must leave
         // both totals alone, which is checked again after item 19, a token that never had a row.
         EXPECT_EQ(tlvRemoveToken(list, f.it(2)), stFail);
         EXPECT_EQ(tlvRemoveToken(list, f.it(19)), stFail);
         EXPECT_EQ(f.total(list, 0), 400u);
         EXPECT_EQ(f.total(list, 1), 2u);
         DA none{};
         memInitDA(&none, sizeof(Token), 1, false);
         EXPECT_EQ(tlvRemoveTokens(list, &none), stFail) << "an empty list";
         memFreeDA(&none);
         // The tokens come in the reverse of the row order, so the removal has to look each one up
         // and cannot count on positions.
         DA two = f.tokens({3, 1});
         EXPECT_EQ(tlvRemoveTokens(list, &two), stOk);
         memFreeDA(&two);
         EXPECT_EQ(tlvTokenCount(list), 0u);
         EXPECT_EQ(f.total(list, 0), 0u);
       }},
      {"tlvClear with refill keeps the rows and their order",
       [](TokenListView& f, uint32_t list) {
         // Item 2 stands twice on purpose: the refill has to bring back duplicates and their
         // places, and the total counts both rows, 900 + 200 + 700 + 200 = 2000.
         f.set(list, {9, 2, 7, 2}, false);
         EXPECT_EQ(tlvClear(list, true, false, -1), stOk);
         EXPECT_EQ(f.itemsOf(list), (std::vector<uint32_t>{9, 2, 7, 2}));
         EXPECT_EQ(f.total(list, 0), 2000u);
         // Without refill the rows are gone for good, whatever is asked about pictures; the totals
         // go to 0 with them.
         EXPECT_EQ(tlvClear(list, false, true, 64), stOk);
         EXPECT_EQ(tlvTokenCount(list), 0u);
         EXPECT_EQ(f.total(list, 0), 0u);
       }},
      {"tlvIsList with -1 is true for every list view and false for another widget",
       [](TokenListView& f, uint32_t list) {
         const uint32_t other = f.makeList();
         // Both records are looked up after the second list is made, as a pointer from tlvRecordOf
         // holds only until the table changes.
         tlvRecord* a = tlvRecordOf(list);
         tlvRecord* b = tlvRecordOf(other);
         ASSERT_TRUE(a && b);
         EXPECT_TRUE(tlvIsList(a->window, -1));
         EXPECT_TRUE(tlvIsList(b->window, -1));
         EXPECT_TRUE(tlvIsList(a->window, list));
         EXPECT_FALSE(tlvIsList(a->window, other));
         QWidget plain;
         EXPECT_FALSE(tlvIsList(&plain, -1));
         EXPECT_FALSE(tlvIsList(a->window->details(), -1)) << "a child of the list's window";
         EXPECT_FALSE(tlvIsList(nullptr, -1));
         // tlvIsList compares with the list's own window, while tlvListOfWidget also finds the
         // list from a widget deep inside it, here the viewport of the details view.
         EXPECT_EQ(tlvListOfWidget(a->window->details()->viewport()), list);
       }},
      {"refreshes, look-ups and pictures",
       [](TokenListView& f, uint32_t list) {
         // Item 5 has rows 0 and 2, item 6 has row 1. This lets the checks below tell the first
         // equal row from a later one.
         f.set(list, {5, 6, 5}, false);
         tlvRecord& r = *tlvRecordOf(list);
         // Starts at a value no row has, so a position that was not written would show.
         int64_t position = -2;
         const int64_t key = tlvFindRowKey(r, f.it(5), &position);
         EXPECT_EQ(position, 0) << "the first equal row";
         int32_t picture = 0;
         tlvSetRowPicture(r, f.it(5), 12);
         // The key belongs to the row and not to its place, so the token and the picture set above
         // come back through it.
         EXPECT_EQ(tokenCompare(tlvTokenByKey(r, static_cast<uint32_t>(key), &picture), f.it(5)), 0);
         EXPECT_EQ(picture, 12);
         tlvSetRowPicture(r, Token{tokenKindItem, 0, 999, 5, 0}, 3);  // a catalog not in the list: kept none
         EXPECT_EQ(tlvRefreshToken(list, f.it(5)), stOk);
         tlvTokenByKey(r, static_cast<uint32_t>(key), &picture);
         EXPECT_EQ(picture, -1) << "a refresh forgets the picture";
         EXPECT_EQ(tlvRefreshToken(list, f.it(8)), stNotFound);
         EXPECT_EQ(tokenCompare(tlvTokenByIndex(r, 1, Token{}), f.it(6)), 0);
         // Index 3 is one past the last of three rows. The fallback is returned then, an empty
         // token of kind 0.
         EXPECT_EQ(tlvTokenByIndex(r, 3, Token{}).kind, 0);
         EXPECT_EQ(tlvFindRowIndex(r, f.it(6), nullptr), 1);
         EXPECT_EQ(tlvRedrawAll(list), stOk);
         DA two = f.tokens({6, 8});
         // Item 6 has a row and item 8 has none. The loop goes on to the end and returns what item
         // 8 gave.
         EXPECT_EQ(tlvRefreshTokens(list, &two), stNotFound) << "the result of the last";
         memFreeDA(&two);
       }},
      {"a size column shows its long form from 78 pixels on; a live resize paints three columns",
       [](TokenListView& f, uint32_t list) {
         f.set(list, {1, 12}, false);
         tlvRecord& r = *tlvRecordOf(list);
         QHeaderView* h = r.window->details()->header();
         // The index of item 12's size cell stays valid over both resizes, as no row or column
         // changes in between; the text is made when it is asked for, from the header's width at
         // that moment.
         const QModelIndex size = r.rows->index(1, 1);
         auto text = [&](uint32_t field) { return dbTestUtf8(tokenGetText(f.it(12), field)); };
         // Were both forms equal, the width check below would pass whichever of them the cell
         // showed.
         ASSERT_NE(text(1053), text(105)) << "the fixture's two forms differ";
         // The two widths stand on either side of the limit: 78 pixels give field 1053, the long
         // form, and 77 still give field 105.
         for (const auto& [width, field] : {std::pair{78, 1053u}, std::pair{77, 105u}}) {
           h->resizeSection(1, width);
           EXPECT_EQ(size.data().toString().toStdString(), text(field)) << width;
         }
         DA four{};
         memInitDA(&four, sizeof(columnEntry), 4, false);
         // Columns 2 and 3 show the same field, the name, and row 0 is item 1, which has one. An
         // empty cell in column 3 can therefore come only from its number.
         for (const uint32_t field : {1u, 105u, 1u, 1u}) {
           columnEntry c = optColumnDef(optColumnResource(field));
           // The count before the append is the entry's place, so the positions run 0, 1, 2, 3.
           c.position = static_cast<uint16_t>(four.count);
           memAppendDA(&four, &c);
         }
         ASSERT_EQ(tlvSetColumns(list, &four), stOk);
         memFreeDA(&four);
         // While a live resize is on, cells from column 3 on give an empty text; once it ends, the
         // same cell has its text back without a refill.
         wmBeginLiveResize();
         EXPECT_FALSE(r.rows->index(0, 2).data().toString().isEmpty());
         EXPECT_TRUE(r.rows->index(0, 3).data().toString().isEmpty());
         wmEndLiveResize();
         EXPECT_FALSE(r.rows->index(0, 3).data().toString().isEmpty());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t list = makeList();
    c.check(*this, list);
  }
}

// After tlvDestroy the id answers as an unknown one, whatever is called.
// The widget's signals follow the rows, the selection, an opened row and
// the context menu, with or without an owner.
TEST_F(TokenListView, TheWidgetsSignalsFollowTheUser) {
  // The order of the steps carries the test: the rows have to be there before one can be selected
  // and opened, and the clearing comes last, as it takes away the rows the earlier steps used.
  const uint32_t list = makeList();
  tokenListWidget* w = tlvRecordOf(list)->window;
  int contents = 0, selections = 0;
  std::vector<Token> opened;
  std::vector<QPoint> menus;
  // The receivers go with the test's counters (the list outlives them until TearDown).
  QObject counters;
  QObject::connect(w, &tokenListWidget::contentsChanged, &counters, [&] { ++contents; });
  QObject::connect(w, &tokenListWidget::selectionChanged, &counters, [&] { ++selections; });
  QObject::connect(w, &tokenListWidget::tokenActivated, &counters, [&](const Token& t) { opened.push_back(t); });
  QObject::connect(w, &tokenListWidget::menuRequested, &counters, [&](const QPoint& at) { menus.push_back(at); });
  set(list, {1, 2, 3}, false);
  // One fill may announce itself more than once, so this asks only for some signal. The selection
  // below is checked for exactly one.
  EXPECT_GT(contents, 0);
  const QModelIndex second = w->details()->model()->index(1, 0);
  w->selection()->select(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // No event loop runs between the selection and this check, so the signal has to come straight
  // from the change and not from the timer that gathers a burst for tlvSelectionChanged.
  EXPECT_EQ(selections, 1);
  std::vector<Token> asked;
  QObject::connect(w, &tokenListWidget::openWanted, &counters,
                   [&](const viewNotice& n) { asked.push_back(n.selection.first); });
  // The view's signal is emitted by hand in place of a double click. It has to reach both
  // tokenActivated, with the row's token, and openWanted, whose selection summary names the same
  // token as its first. Row 1 is item 2.
  emit w->details()->activated(second);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id3, 2u);
  ASSERT_EQ(asked.size(), 1u) << "the owner asked to open the row";
  EXPECT_EQ(asked[0].id3, 2u);
  // A double click on the empty space asks nothing.
  EXPECT_EQ(tlvNotify(list, tlvNotification::doubleClick, tlvNotifyArgs{w->details(), QModelIndex(), {}, -1}), 0);
  EXPECT_EQ(asked.size(), 1u) << "empty space";
  // The context menu (none to show without an owner's: the list's own, closed at once).
  QTimer::singleShot(20, [] {
    // This runs inside the event loop of the open menu, which would otherwise wait for the user.
    if (QWidget* m = QApplication::activePopupWidget()) m->close();
  });
  // The emit returns only when the menu has been dismissed, which is why the timer has to be
  // started before it.
  emit w->details()->customContextMenuRequested(QPoint(3, 4));
  EXPECT_EQ(menus.size(), 1u);
  const int before = contents;
  // Clearing must announce itself just as filling does, or a window that counts the rows would
  // keep the old number.
  tlvClear(list, false, false, -1);
  EXPECT_GT(contents, before);
}

// Goes through the calls that take a list id, once the list is destroyed. The answers differ by
// function: most give stNotFound, tlvRefreshToken gives stFail, and the functions that return a
// value give 0, an empty rectangle, false or an empty DA.
TEST_F(TokenListView, DestroyedListAnswersAsUnknown) {
  QWidget parent;
  const uint32_t list = makeList(&parent);
  set(list, {1, 2, 3}, false);
  // Kept only to ask tlvIsList about it after the destroy. The test itself must not use the widget
  // through this pointer any more.
  QWidget* window = tlvRecordOf(list)->window;
  EXPECT_EQ(tlvDestroy(list), stOk);
  DA d = tokens({1});
  const Token t = it(1);
  uint64_t totals[4] = {1, 1, 1, 1};
  tlvSelection sel{};
  EXPECT_EQ(tlvDestroy(list), stNotFound);
  EXPECT_EQ(tlvSetItems(list, &d, nullptr, false, false), stNotFound);
  EXPECT_EQ(tlvAddToken(list, t, false), stNotFound);
  EXPECT_EQ(tlvRemoveToken(list, t), stNotFound);
  EXPECT_EQ(tlvRemoveTokens(list, &d), stNotFound);
  EXPECT_EQ(tlvClear(list, true, false, -1), stNotFound);
  EXPECT_EQ(tlvSetParentToken(list, t), stNotFound);
  EXPECT_EQ(tlvGetTotals(list, totals, nullptr), stNotFound);
  // The one status here that is not stNotFound: for tlvRefreshToken, stNotFound already means that
  // a known list has no row for the token.
  EXPECT_EQ(tlvRefreshToken(list, t), stFail);
  EXPECT_EQ(tlvRefreshTokens(list, &d), stNotFound);
  EXPECT_EQ(tlvRedrawAll(list), stNotFound);
  EXPECT_EQ(tlvMove(list, QRect(0, 0, 10, 10), 0), stNotFound);
  EXPECT_EQ(tlvGetSelection(list, &sel), stNotFound);
  EXPECT_EQ(tlvTokenCount(list), 0u);
  EXPECT_TRUE(tlvGetRect(list, false).isNull());
  EXPECT_FALSE(tlvIsList(window, -1));
  DA copy = tlvCopyTokens(list);
  // An unknown list still gives a DA that can be counted and freed, so callers need no special
  // case.
  EXPECT_EQ(copy.count, 0u);
  memFreeDA(&copy);
  memFreeDA(&d);
  // A list whose window went with its parent before tlvDestroy is gone too.
  const uint32_t orphan = [&] {
    QWidget p;
    // The parent widget dies as the lambda returns and takes the list's window along, as Qt
    // parents delete their children. The record therefore has to leave the table when its window
    // goes, without any call to tlvDestroy.
    return makeList(&p);
  }();
  EXPECT_EQ(tlvTokenCount(orphan), 0u);
  EXPECT_EQ(tlvDestroy(orphan), stNotFound);
}

// The total size takes off what a row added, not what its token's size has
// become: a grown item leaves the total where it was before the insertion.
TEST_F(TokenListView, RemovalTakesOffWhatTheRowAdded) {
  const uint32_t list = makeList();
  set(list, {1, 2}, false);
  // 300 bytes, from items 1 and 2.
  const uint64_t before = total(list, 0);
  EXPECT_EQ(tlvAddToken(list, it(3), false), stOk);
  EXPECT_EQ(total(list, 0), before + 300);
  // Points straight into the catalog's item table, so the item's size can change behind the list's
  // back. Index 2 is expected to be item 3, and the next line checks it before anything is
  // written.
  auto* rec = static_cast<itemInfo*>(memAtDA(&dbGetCatPtr(cat_)->itemTable, 2));
  ASSERT_EQ(rec->itemId, 3u);
  rec->size = 5000000;  // the item grew (an update, a refresh)
  // A refresh repaints the row but must not change the size that the row will take off later.
  EXPECT_EQ(tlvRefreshToken(list, it(3)), stOk);
  EXPECT_EQ(tlvRemoveToken(list, it(3)), stOk);
  // The row added 300, so 300 go: 600 - 300 = 300. Taking off the present 5000000 instead would
  // wrap the unsigned total round to a huge number.
  EXPECT_EQ(total(list, 0), before);
  // The row adds 1 byte, then the item shrinks to 0. The replacing fill takes all three rows out
  // and puts in one of size 0, so the total has to end at exactly 0.
  rec->size = 1;  // and one that shrank does not take the total below zero
  EXPECT_EQ(tlvAddToken(list, it(3), false), stOk);
  rec->size = 0;
  set(list, {3}, false);
  EXPECT_EQ(total(list, 0), 0u);
}

// The display filter's total of the list follows the rows the list removes.
namespace {
// Answers the filter's questions without any widgets: the switch is on, the text is "item" and
// every other control reads 0. The text therefore decides alone which tokens pass, and the setters
// do nothing.
class textOnlyControls : public dspFilterControls {
 public:
  bool switchOn() const override { return true; }
  void setSwitch(bool) override {}
  std::u16string text() const override { return u"item"; }
  void setText(const std::u16string&) override {}
  int32_t value(uint32_t) const override { return 0; }
  bool select(uint32_t, int32_t) override { return false; }
  void refillLabels(int32_t) override {}
  void closeKindPopup() override {}
  void postKindChoice() override {}
  void setEnabled(bool) override {}
};
}  // namespace

TEST_F(TokenListView, RemovedRowsLowerTheFilterTotal) {
  const uint32_t list = makeList();
  textOnlyControls controls;
  dspFilterManager m(&controls, false);
  // The list reports its removals to whichever manager is set here. No other link between list and
  // manager is made, apart from the list id given to location below.
  dspFilterSetPanel(&m);
  const Token catalog = dbCatToken(cat_);
  m.location(catalog, list);
  DA d = tokens({1, 2, 3});
  m.apply(&d, &catalog);
  // Items 1 to 3 are named "item 1" to "item 3", so all three pass the text. The checks below
  // count down from this number.
  ASSERT_EQ(m.total(), 3u);
  EXPECT_EQ(tlvSetItems(list, &d, nullptr, false, false), stOk);
  memFreeDA(&d);
  EXPECT_EQ(tlvRemoveToken(list, it(2)), stOk);
  EXPECT_EQ(m.total(), 2u);
  EXPECT_NE(tlvRemoveToken(list, it(2)), stOk) << "no such row: the total stays";
  EXPECT_EQ(m.total(), 2u);
  DA two = tokens({1, 3});
  // The total drops by one for each removed row, not by one for the call: from 2 to 0.
  EXPECT_EQ(tlvRemoveTokens(list, &two), stOk);
  memFreeDA(&two);
  EXPECT_EQ(m.total(), 0u);
  // The manager and its controls are locals, while the list lives on until TearDown destroys it.
  // The panel has to be unset here, or that later step could reach an object that is gone.
  dspFilterSetPanel(nullptr);
}

// The model tester watches the row store through every operation, with
// removals of the first, a middle and the last row and a fill that fails
// part way.
TEST_F(TokenListView, ModelStaysConsistent) {
  // Made before the model tester, so it is there for everything the tester has to say.
  modelFaults faults;
  const uint32_t list = makeList();
  tlvRecord& r = *tlvRecordOf(list);
  {
    // In this mode the tester writes an inconsistency as a Qt warning and goes on. The block
    // around it ends the tester before TearDown destroys the row store it watches.
    QAbstractItemModelTester tester(r.rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    set(list, {1, 2, 3, 4, 5, 6, 7, 8}, false);
    set(list, {9, 10}, true);
    EXPECT_EQ(tlvAddToken(list, it(11), false), stOk);
    // Row 4 is item 5 here. The removals below take one row before it and two after it, so its row
    // number changes while the selection has to stay on the item.
    r.window->selection()->select(r.rows->index(4, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(tlvRemoveToken(list, it(1)), stOk);   // the first row
    EXPECT_EQ(tlvRemoveToken(list, it(6)), stOk);   // a middle row
    EXPECT_EQ(tlvRemoveToken(list, it(11)), stOk);  // the last row
    tlvSelection sel{};
    ASSERT_EQ(tlvGetSelection(list, &sel), stOk);
    // Rows 2, 3, 4, 5, 7, 8, 9 and 10 are left, and item 5 now stands at row 3.
    ASSERT_EQ(sel.count, 1u) << "the selection follows the removals";
    EXPECT_EQ(sel.first.id3, 5u);
    // A row appended once look-ups have made the index is found by it.
    set(list, {6}, true);
    // Found once through the appended row and then not again: the index has to take in a late row
    // and also drop it.
    EXPECT_EQ(tlvRemoveToken(list, it(6)), stOk);
    EXPECT_NE(tlvRemoveToken(list, it(6)), stOk);
    EXPECT_EQ(tlvRefreshToken(list, it(5)), stOk);
    EXPECT_EQ(tlvRedrawAll(list), stOk);
    EXPECT_EQ(tlvClear(list, true, false, -1), stOk);

    // A replacing fill that fails after three rows: the reset ends, the
    // store holds those three and the totals agree.
    tokenRowModel::failRowsAfter(3);
    DA d = tokens({12, 13, 14, 15, 16});
    // The failure is passed on, but the rows made before it stay. The old rows are gone by then,
    // so the list holds items 12, 13 and 14.
    EXPECT_EQ(tlvSetItems(list, &d, nullptr, false, false), stNoMemory);
    EXPECT_EQ(r.rows->rowCount(), 3);
    EXPECT_EQ(total(list, 1), 3u);
    EXPECT_EQ(total(list, 0), 1200u + 1300 + 1400);
    // An appending one that fails after two inserts exactly those two.
    tokenRowModel::failRowsAfter(2);
    // The same five tokens are appended to the three rows that stayed. Two of them get in before
    // the failure, so the list holds duplicates of items 12 and 13, which the reorder below makes
    // use of.
    EXPECT_EQ(tlvSetItems(list, &d, nullptr, true, false), stNoMemory);
    // Switches the forced failure off. It is static, so left on it would also hit fills of other
    // lists and tests.
    tokenRowModel::failRowsAfter(-1);
    EXPECT_EQ(r.rows->rowCount(), 5);
    EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{12, 13, 14, 12, 13}));
    memFreeDA(&d);
    // A reorder as a sort makes it keeps keys and look-ups in step.
    r.rows->reorder({4, 3, 2, 1, 0});
    // The order 12, 13, 14, 12, 13 is turned round.
    EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{13, 12, 14, 13, 12}));
    EXPECT_EQ(tlvFindRowIndex(r, it(14), nullptr), 2);
    // Item 13 has rows 0 and 3 by now. The first of them goes, which shows that look-ups follow
    // the new order and not the order of insertion.
    EXPECT_EQ(tlvRemoveToken(list, it(13)), stOk);
    EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{12, 14, 13, 12}));
    EXPECT_EQ(tlvClear(list, false, false, -1), stOk);
  }
}

// The details view shows the header titles and cell texts of the columns;
// a selection made there is the icon view's selection.
TEST_F(TokenListView, DetailsAndIconViewsShareOneSelection) {
  // Declared in the test, so the parent goes before TearDown runs and the list goes with it.
  QWidget parent;
  parent.resize(500, 300);
  const uint32_t list = makeList(&parent);
  set(list, {1, 2, 3}, false);
  tlvRecord& r = *tlvRecordOf(list);
  parent.show();
  // The views are found by their object names, so renaming one breaks these tests.
  QTreeView* details = parent.findChild<QTreeView*>("tlvDetails");
  QListView* icons = parent.findChild<QListView*>("tlvIcons");
  ASSERT_TRUE(details && icons);
  EXPECT_FALSE(details->rootIsDecorated());
  EXPECT_TRUE(details->header()->sectionsMovable());
  EXPECT_EQ(details->header()->sectionSize(0), 200);
  const QString title = r.rows->headerData(0, Qt::Horizontal).toString();
  EXPECT_FALSE(title.isEmpty());
  // The title is not kept as text in the column entry; the entry holds a string id, looked up when
  // the header asks.
  EXPECT_EQ(title, qtResource(optColumnDef(optColumnResource(1)).titleId));
  EXPECT_EQ(r.rows->index(1, 0).data().toString(), "item 2");
  // One selection model object for both views, not two kept in step, so there is nothing to copy
  // when the view mode changes.
  EXPECT_EQ(icons->selectionModel(), details->selectionModel());
  EXPECT_EQ(icons->viewMode(), QListView::IconMode);
  // Row 2 is selected before row 0 on purpose. The summary below still has item 1 first and item 3
  // second, as it goes by view order and not by the order of clicks.
  details->selectionModel()->select(r.rows->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  details->selectionModel()->select(r.rows->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_TRUE(icons->selectionModel()->isSelected(r.rows->index(0, 0)));
  tlvSelection sel{};
  ASSERT_EQ(tlvGetSelection(list, &sel), stOk);
  EXPECT_EQ(sel.count, 2u);
  EXPECT_EQ(sel.first.id3, 1u);
  ASSERT_EQ(sel.tokens.size(), 2u);
  EXPECT_EQ(sel.tokens[1].id3, 3u);
  EXPECT_EQ(sel.kinds, tlvKindFileItem);
  EXPECT_EQ(tlvMove(list, QRect(10, 20, 300, 200), 0), stOk);
  // The rectangle comes back in the parent's coordinates, equal to what was passed in, although
  // the record itself keeps the screen rectangle.
  EXPECT_EQ(tlvGetRect(list, false), QRect(10, 20, 300, 200));
  EXPECT_TRUE(QRect(0, 0, 500, 300).contains(tlvGetRect(list, true)));
}

// The header's column menu: checked at the sort column, "None" without one;
// its commands set the order and the header's mark, anything else goes to
// the shell's handler.
TEST_F(TokenListView, TheColumnMenuOrdersByAColumn) {
  // Static because the handler below captures nothing and can reach only such a variable. It is
  // cleared at the start, as it would keep its contents if the test ran again in the same process.
  static std::vector<uint32_t> handled;
  handled.clear();
  const actScopedCommands shell({40103}, [](uint32_t command, const actTarget&) -> uint8_t {
    handled.push_back(command);
    // A 1 says that the command was taken, which tlvColumnCommand turns into stOk.
    return 1;
  });
  const uint32_t list = makeList();
  tlvRecord& r = *tlvRecordOf(list);
  QHeaderView* header = r.window->details()->header();
  auto checked = [&] {
    // The menu belongs to the caller and is built anew at each call, so the check marks show the
    // list's state at that moment.
    std::unique_ptr<QMenu> m(tlvColumnMenu(list));
    std::vector<uint32_t> on;
    for (QAction* a : m->actions())
      if (a->isChecked()) on.push_back(uiActionCommand(a));
    return on;
  };
  EXPECT_EQ(checked(), std::vector<uint32_t>{64666});
  // 64400 + 1, the size column. The list had no direction yet, so it becomes ascending.
  EXPECT_EQ(tlvColumnCommand(list, 64401), stOk);
  EXPECT_EQ(r.sortColumn, 1);
  EXPECT_EQ(r.sortDirection, 1);
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(checked(), std::vector<uint32_t>{64401});
  // Set straight in the record, as no command of this menu changes the direction. Choosing column
  // 0 next has to keep the -1.
  r.sortDirection = -1;
  EXPECT_EQ(tlvColumnCommand(list, 64400), stOk);
  EXPECT_EQ(r.sortDirection, -1) << "the current direction stays";
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // 64400 + 2 would be a third column. The sort stays as it was, which the next command then
  // clears.
  EXPECT_EQ(tlvColumnCommand(list, 64402), stInvalid) << "the list has two columns";
  EXPECT_EQ(tlvColumnCommand(list, 64666), stOk);
  EXPECT_EQ(r.sortColumn, -1);
  EXPECT_FALSE(header->isSortIndicatorShown());
  // Neither a column nor 64666, so it goes to the handler registered above, and only once.
  EXPECT_EQ(tlvColumnCommand(list, 40103), stOk);
  EXPECT_EQ(handled, std::vector<uint32_t>{40103});
  EXPECT_EQ(tlvColumnMenu(999999), nullptr);
  EXPECT_EQ(tlvColumnCommand(999999, 64400), stNotFound);
  EXPECT_EQ(header->contextMenuPolicy(), Qt::CustomContextMenu);
}

// The program's changes reach the rows: a new object under the shown
// container gets one row however often it is announced, moved objects leave
// (every one of the record) and those moved in come, the selection then
// none; the container gone empties the list.
TEST_F(TokenListView, AppEventsKeepTheRowsInLine) {
  const uint32_t list = makeList();
  set(list, {1, 2, 3}, false);
  const Token shown = dbCatToken(cat_);
  // New objects are measured against this token. Without a parent token set, the announcements
  // below would have nothing to belong to.
  ASSERT_EQ(tlvSetParentToken(list, shown), stOk);
  appSignals& hub = appSignals::hub();
  // The same item is announced twice and must end up with one row, since more than one part of the
  // program may report an addition.
  emit hub.objectAdded(it(4));
  emit hub.objectAdded(it(4));
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{1, 2, 3, 4}));
  // A second catalog in the same folder whose item has the id 1 as well. The catalog decides that
  // it does not belong here, not the item id.
  const uint32_t other = dbTestAddIn(folder_, "Other");
  dbTestLoadItems(other, {item(1, 1)});
  emit hub.objectAdded(tokenItem(other, 1));
  EXPECT_EQ(tlvTokenCount(list), 4u) << "not under the shown container";

  tlvRecord& r = *tlvRecordOf(list);
  r.window->details()->selectAll();
  // A move carries one dragged token and the further ones beside it. A receiver that looked only
  // at the first would leave items 2 and 3 behind.
  wmMoveRecord out;
  out.dragged = it(1);
  out.further = {it(2), it(3)};
  // The target is the folder and not the shown catalog, so the moved items go out of the list.
  out.target = tokenCatFolder(folder_);
  emit hub.objectsMoved(out);
  EXPECT_EQ(itemsOf(list), std::vector<uint32_t>{4});
  // All four rows were selected before the move. The selection must not slide on to item 4, the
  // row that is left.
  EXPECT_TRUE(r.window->selection()->selectedRows().isEmpty());
  wmMoveRecord copied = out;
  copied.dragged = it(4);
  copied.further.clear();
  // The record is otherwise the same kind of move to the folder; this flag alone makes it a copy,
  // after which the row stays.
  copied.keep = 1;
  emit hub.objectsMoved(copied);
  EXPECT_EQ(itemsOf(list), std::vector<uint32_t>{4}) << "a copy stays";

  wmMoveRecord in;
  in.dragged = it(5);
  in.further = {it(6), it(7)};
  // Now the target is the shown catalog: one row was left and three come in, which makes 4.
  in.target = shown;
  emit hub.objectsMoved(in);
  EXPECT_EQ(tlvTokenCount(list), 4u) << "every moved token of the record";

  // The signal passes a pointer, and the token is the shown container itself, so the whole list is
  // emptied and not just one row looked for.
  const Token gone = shown;
  emit hub.objectRemoved(&gone);
  EXPECT_EQ(tlvTokenCount(list), 0u);
}

// Typing in the list finds the first row from the current one whose name
// starts with the letters typed, case ignored, wrapping to the first row;
// rows carry their description as tool tip only with option 15.
TEST_F(TokenListView, TypeAheadAndInfoTips) {
  // A catalog of its own, as the search needs names with a shared beginning and mixed case, which
  // the fixture's items do not have.
  const uint32_t names = dbTestAddIn(folder_, "Names");
  dbTestLoadItems(names, {item(1, 10), item(2, 20), item(3, 30)},
                  {{1, ieName, "Abc"}, {2, ieName, "xab"}, {3, ieName, "abd"}});
  QWidget window;
  const uint32_t list = makeList(&window);
  window.resize(300, 200);
  ASSERT_EQ(tlvMove(list, QRect(0, 0, 300, 200), 0), stOk);
  DA d{};
  memInitDA(&d, sizeof(Token), 3, false);
  for (uint32_t i : {1u, 2u, 3u}) {
    const Token t = tokenItem(names, i);
    memAppendDA(&d, &t);
  }
  const Token parent = dbCatToken(names);
  ASSERT_EQ(tlvSetItems(list, &d, &parent, false, false), stOk);
  memFreeDA(&d);
  window.show();
  // Key presses are sent to the real view, so the window has to be on the screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTreeView* details = window.findChild<QTreeView*>("tlvDetails");
  ASSERT_NE(details, nullptr);
  // The rows are "Abc", "xab" and "abd". From row 1, "ab" goes on to row 2; from row 2, "abc"
  // wraps round to row 0, whatever the case; "zz" fits no row, so the current row stays 1. In the
  // first case the current row itself fits and is kept.
  const struct {
    int from;
    const char* typed;
    int found;
  } cases[] = {{0, "ab", 0}, {1, "ab", 2}, {2, "abc", 0}, {2, "x", 1}, {1, "zz", 1}};
  for (const auto& c : cases) {
    details->selectionModel()->setCurrentIndex(details->model()->index(c.from, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Letters typed within the interval are added to the search before. Without the wait, "ab" of
    // one case and "ab" of the next would be searched as "abab".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);  // a new search
    QTest::keyClicks(details, c.typed);
    EXPECT_EQ(details->currentIndex().row(), c.found) << c.from << " " << c.typed;
    tlvSelection s;
    ASSERT_EQ(tlvGetSelection(list, &s), stOk);
    // The search has to select the row it finds as well as move to it, and to drop the earlier
    // selection.
    EXPECT_EQ(s.count, 1u);
  }
  // Info tips.
  const QModelIndex first = details->model()->index(0, 0);
  optSetBool(prfShowToolTips, 0);
  // With the option off there is no value at all, not an empty text, so the views have nothing to
  // show.
  EXPECT_FALSE(first.data(Qt::ToolTipRole).isValid());
  optSetBool(prfShowToolTips, 1);
  EXPECT_FALSE(first.data(Qt::ToolTipRole).toString().isEmpty());
  // The view mode reads back.
  EXPECT_EQ(tlvGetViewMode(list), 2u);
  ASSERT_EQ(tlvSetViewMode(list, 4), stOk);
  EXPECT_EQ(tlvGetViewMode(list), 4u);
  EXPECT_EQ(tlvResetPictures(list), stOk);
  // 0 is none of the modes 1, 2 and 4, so it can stand for an unknown list.
  EXPECT_EQ(tlvGetViewMode(999999), 0u);
  EXPECT_EQ(tlvResetPictures(999999), stNotFound);
}

// A stored layout comes back byte for byte, its sort direction byte applied
// and read back; widths stay what the details mode left while another mode
// shows; a user-named column's title is the user's name for it.
TEST_F(TokenListView, ColumnLayoutsComeBackWithTheirSortAndUserNamedTitles) {
  uint32_t count = 0;
  // The field of the user-named column is looked up in the table by its title id, 8487, rather
  // than written here as a number.
  const columnDef* defs = optColumnTable(&count);
  uint16_t statusField = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (defs[i].titleId == 8487) statusField = defs[i].fieldId;
  ASSERT_NE(statusField, 0);
  tlvColumn name{}, size{}, status{};
  const columnEntry defName = optColumnDef(optColumnResource(1)), defSize = optColumnDef(optColumnResource(105)),
                    defStatus = optColumnDef(optColumnResource(statusField));
  // tlvColumn is the list's reading of the same 12 bytes, with byte 10 as the signed direction, so
  // a plain byte copy turns a definition into an entry. The header checks that both sizes are
  // equal.
  std::memcpy(&name, &defName, sizeof name);
  std::memcpy(&size, &defSize, sizeof size);
  std::memcpy(&status, &defStatus, sizeof status);
  // The entries stay in the order name, size, status, while the positions show them as size, name,
  // status. This keeps an entry's index apart from its place on the screen.
  name.width = 180, name.position = 1;
  size.width = 90, size.position = 0, size.sortDirection = -1;
  status.width = 70, status.position = 2;
  DA layout{};
  memInitDA(&layout, sizeof(tlvColumn), 3, false);
  for (const tlvColumn* c : {&name, &size, &status}) memAppendDA(&layout, c);

  const uint32_t list = makeList();
  set(list, {3, 1, 2, 5}, false);
  ASSERT_EQ(tlvSetColumns(list, &layout), stOk);
  // Sizes 500, 300, 200 and 100. The sort comes from the direction byte of the size entry alone;
  // nobody calls tlvSort here.
  EXPECT_EQ(itemsOf(list), (std::vector<uint32_t>{5, 3, 2, 1})) << "sorted by size, descending";
  DA back{};
  int32_t sortColumn = 0, direction = 0;
  ASSERT_EQ(tlvGetColumns(list, &back, &sortColumn, &direction), stOk);
  ASSERT_EQ(back.count, 3u);
  // All 36 bytes are compared, although the widths, positions and direction have gone through the
  // live header and back. A stored layout that nobody touched must not change by being shown.
  EXPECT_EQ(std::memcmp(back.data, layout.data, 3 * sizeof(tlvColumn)), 0);
  // The sort column is the index of the entry, 1, and not the position 0 at which the size is
  // shown.
  EXPECT_EQ(sortColumn, 1);
  EXPECT_EQ(direction, -1);
  // Sorted anew by the name: the direction byte moves.
  ASSERT_EQ(tlvSort(*tlvRecordOf(list), 0, 1, true), stOk);
  // back is used again without being freed: the call replaces its contents. Both other results may
  // be null when they are not wanted.
  ASSERT_EQ(tlvGetColumns(list, &back, nullptr, nullptr), stOk);
  EXPECT_EQ(static_cast<tlvColumn*>(memAtDA(&back, 0))->sortDirection, 1);
  // The direction moves to the name, and the size entry has to be set back to 0, or the layout
  // would carry two sort columns when it is applied the next time.
  EXPECT_EQ(static_cast<tlvColumn*>(memAtDA(&back, 1))->sortDirection, 0);
  EXPECT_EQ(static_cast<tlvColumn*>(memAtDA(&back, 1))->reserved, 0);

  // Widths: a width left in details survives thumbnails and back.
  QHeaderView* header = tlvRecordOf(list)->window->details()->header();
  header->resizeSection(0, 222);
  ASSERT_EQ(tlvSetViewMode(list, 4), stOk);
  header->resizeSection(0, 40);  // the hidden header is no layout of the user's
  ASSERT_EQ(tlvGetColumns(list, &back, nullptr, nullptr), stOk);
  // 222 is the width that was there when details mode was left. The 40 set since then is not read,
  // as widths are taken from the header only in details mode.
  EXPECT_EQ(static_cast<tlvColumn*>(memAtDA(&back, 0))->width, 222);
  ASSERT_EQ(tlvSetViewMode(list, 2), stOk);
  header->resizeSection(0, 222);
  ASSERT_EQ(tlvGetColumns(list, &back, nullptr, nullptr), stOk);
  EXPECT_EQ(static_cast<tlvColumn*>(memAtDA(&back, 0))->width, 222);

  // The user-named column: the default title, then the user's name for it.
  QAbstractItemModel* model = tlvRecordOf(list)->window->details()->model();
  FDA* entries = &optRecord()->textEntries;
  // The user's names are replaced by an empty store, so the first check sees the default title
  // whatever was loaded before.
  memFreeFDA(entries);
  memInitFDA(entries, 256, false);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Status"));
  fdaSetString(strFromUtf8("Client"), entries, 0, optTextEntryType, -1, 0, true);
  // The columns are not applied again after the name is stored, so the header has to look the
  // title up each time it is asked.
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Client"));
  // A plain column has its fixed title and is not touched by the user's names.
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
  EXPECT_EQ(tlvGetColumns(999999, &back, nullptr, nullptr), stNotFound);
  EXPECT_EQ(tlvApplyColumns(999999), stNotFound);
  memFreeDA(&back);
  memFreeDA(&layout);
}

// Two catalogs and three items of catalogs the scan made: five rows with the
// header titles and cell texts of the list's columns; a selection of two
// rows clicked in the details view is the icon view's and the summary's;
// after tlvDestroy the id answers as unknown.
TEST(TokenListViewScanned, FiveRowsOfScannedCatalogs) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  // The third file lies in a folder of its own, so the catalog's top level holds the folder trip
  // and two files. That is why three children are expected below and day1.txt is not one of them.
  const uint32_t holiday = lib.scan("Holiday", photos,
                                    {{"beach.jpg", std::string(4096, 'j')}, {"notes.txt", std::string(1500, 'n')},
                                     {"trip/day1.txt", "day one"}});
  const uint32_t work = lib.scan("Work", photos, {{"plan.txt", std::string(2000, 'p')}});
  ASSERT_NE(holiday, 0u);
  ASSERT_NE(work, 0u);
  DA items{};
  ASSERT_EQ(dbListItemChildren(holiday, 0, &items, childrenAll), stOk);
  ASSERT_EQ(items.count, 3u);
  DA rows{};
  memInitDA(&rows, sizeof(Token), 5, false);
  // The two catalogs go in first and the three items after them, so row i of the list is element i
  // of this DA as long as nothing is sorted.
  const Token cats[2] = {dbCatToken(holiday), dbCatToken(work)};
  memAppendDA(&rows, &cats[0]);
  memAppendDA(&rows, &cats[1]);
  memAppendDAtoDA(&rows, &items);
  memFreeDA(&items);

  QWidget window;
  window.resize(560, 240);
  tlvRecord r{};
  r.listKind = tlvKindItems;
  r.parentWindow = &window;
  columnEntry name = optColumnDef(optColumnResource(1)), size = optColumnDef(optColumnResource(105));
  name.width = 260;
  size.position = 1;
  // Wider than 77 pixels, so the size column shows field 1053, the long form.
  size.width = 140;
  memInitDA(&r.columns, sizeof(columnEntry), 2, false);
  memAppendDA(&r.columns, &name);
  memAppendDA(&r.columns, &size);
  ASSERT_EQ(tlvCreate(&r), stOk);
  memFreeDA(&r.columns);
  const uint32_t list = r.listId;
  const Token parent = tokenCatFolder(photos);
  ASSERT_EQ(tlvSetItems(list, &rows, &parent, false, false), stOk);
  ASSERT_EQ(tlvMove(list, QRect(0, 0, 560, 240), 0), stOk);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QTreeView* details = window.findChild<QTreeView*>("tlvDetails");
  QListView* icons = window.findChild<QListView*>("tlvIcons");
  ASSERT_TRUE(details && icons);
  QAbstractItemModel* m = details->model();
  ASSERT_EQ(m->rowCount(), 5);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), qtResource(name.titleId));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), qtResource(size.titleId));
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    const Token t = *static_cast<Token*>(memAtDA(&rows, static_cast<uint64_t>(i)));
    // The names are collected first and compared as a whole below, so a failure shows the complete
    // order.
    names.push_back(m->index(i, 0).data().toString().toStdString());
    // The size column is wide enough for the long form of the size.
    EXPECT_EQ(m->index(i, 1).data().toString(), viewTokenText(t, details->header()->sectionSize(1) > 77 ? 1053 : 105, 0)) << i;
    EXPECT_FALSE(m->index(i, 1).data().toString().isEmpty()) << i;
  }
  // The two catalogs as they were added, then the items as the catalog lists them, the folder
  // ahead of the files.
  EXPECT_EQ(names, (std::vector<std::string>{"Holiday", "Work", "trip", "beach.jpg", "notes.txt"}));
  uint64_t totals[4] = {};
  ASSERT_EQ(tlvGetTotals(list, totals, nullptr), stOk);
  EXPECT_EQ(totals[1], 5u);

  // Two rows clicked in the details view, the second with Ctrl.
  QTest::mouseClick(details->viewport(), Qt::LeftButton, Qt::NoModifier, details->visualRect(m->index(1, 0)).center());
  QTest::mouseClick(details->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    details->visualRect(m->index(2, 0)).center());
  EXPECT_TRUE(icons->selectionModel()->isSelected(m->index(1, 0)));
  EXPECT_TRUE(icons->selectionModel()->isSelected(m->index(2, 0)));
  tlvSelection sel{};
  ASSERT_EQ(tlvGetSelection(list, &sel), stOk);
  EXPECT_EQ(sel.count, 2u);
  // Row 1 was clicked first and is also first in view order; it is the second catalog.
  EXPECT_EQ(tokenCompare(sel.first, cats[1]), 0);
  ASSERT_EQ(sel.tokens.size(), 2u);
  EXPECT_EQ(tokenCompare(sel.tokens[1], *static_cast<Token*>(memAtDA(&rows, 2))), 0);
  // The kinds are bits joined over all selected rows: a catalog and the folder trip give both.
  EXPECT_EQ(sel.kinds, tlvKindCatalog | tlvKindFolderItem);
  details->setCurrentIndex(m->index(3, 0));
  // Selects a single row again, so the picture saved next shows one plain selection.
  details->selectionModel()->select(m->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  testui::saveScreenshot(&window, "tokenListView-details");

  EXPECT_EQ(tlvDestroy(list), stOk);
  const Token t = cats[0];
  // The same rows that filled the list a moment ago are passed again, so the failure can come only
  // from the id.
  EXPECT_EQ(tlvSetItems(list, &rows, nullptr, false, false), stNotFound);
  EXPECT_EQ(tlvAddToken(list, t, false), stNotFound);
  EXPECT_EQ(tlvRemoveToken(list, t), stNotFound);
  EXPECT_EQ(tlvGetTotals(list, totals, nullptr), stNotFound);
  EXPECT_EQ(tlvGetSelection(list, &sel), stNotFound);
  EXPECT_EQ(tlvTokenCount(list), 0u);
  memFreeDA(&rows);
}


// The context menu: the owner's when it answers, else the list's own fitted
// to the selection; the chosen command goes to the owner first, then to the
// list's own commands.
TEST(TokenListViewScanned, ContextMenuFitsTheSelectionAndRunsItsCommands) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  const uint32_t card = lib.scan("Card", photos, {{"a.jpg", "jpeg"}, {"b.txt", "text"}});
  ASSERT_NE(card, 0u);
  DA items = scannedCatalogs::topItems(card);
  ASSERT_EQ(items.count, 2u);

  // Static because the function given to connectTestOwner captures nothing. The steps below put in
  // different answers; these capture locals by reference, so it is set to null again once the
  // owner has had its part.
  static std::function<uint8_t(uint32_t, viewNotice&)> answer;
  tlvRecord r{};
  r.listKind = tlvKindItems;
  ASSERT_EQ(tlvCreate(&r), stOk);
  // With no answer set the owner returns 0, which leaves the menu or the command to the list.
  connectTestOwner(r.window, [](uint32_t, uint32_t code, viewNotice& n) -> uint8_t { return answer ? answer(code, n) : 0; });
  const Token cat = dbCatToken(card);
  ASSERT_EQ(tlvSetItems(r.listId, &items, &cat, false, false), stOk);
  // The record in the table, whose selection and view mode change as the test goes on.
  tlvRecord& rec = *tlvRecordOf(r.listId);
  QTreeView* details = r.window->findChild<QTreeView*>("tlvDetails");
  ASSERT_NE(details, nullptr);
  auto select = [&](std::initializer_list<int> rows) {
    details->selectionModel()->clearSelection();
    for (int row : rows)
      details->selectionModel()->select(details->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  // Keeps three cases apart: 1 enabled, 0 greyed, -1 not in the menu. A removed entry and a greyed
  // one are different results here.
  auto enabled = [](QMenu* m, uint32_t cmd) {
    QAction* a = uiMenuFind(m, cmd);
    return a ? int(a->isEnabled()) : -1;  // -1: not in the menu
  };
  std::vector<uint32_t> asked;
  answer = [&](uint32_t code, viewNotice& n) -> uint8_t {
    asked.push_back(code);
    if (code == onMenu) {
      EXPECT_EQ(n.kind, tlvKindItems);
      // The owner is told what the list shows the contents of, even when nothing is selected.
      EXPECT_EQ(tokenCompare(n.token, cat), 0);
    }
    return 0;
  };

  // Nothing selected: the menu is for the parent token, most of it greyed.
  select({});
  std::unique_ptr<QMenu> none(tlvContextMenu(rec));
  ASSERT_NE(none, nullptr);
  // Nothing is selected, so the catalog shown takes the place of the first token, and the menu is
  // fitted to it.
  EXPECT_EQ(tokenCompare(rec.selection.first, cat), 0);
  EXPECT_EQ(enabled(none.get(), 40015), 0);
  EXPECT_EQ(enabled(none.get(), 40010), 0);
  EXPECT_EQ(enabled(none.get(), 40005), 1) << "a new catalog folder in the shown catalog";
  EXPECT_EQ(enabled(none.get(), 65115), -1);
  EXPECT_EQ(enabled(none.get(), 40054), -1);

  // One file item, then both.
  select({0});
  std::unique_ptr<QMenu> one(tlvContextMenu(rec));
  // The command for a new catalog folder was open while the catalog stood in as the first token;
  // with a file item selected it is greyed.
  EXPECT_EQ(enabled(one.get(), 40005), 0);
  EXPECT_EQ(enabled(one.get(), 40012), 1);
  EXPECT_EQ(enabled(one.get(), 40015), 1);
  EXPECT_EQ(enabled(one.get(), 40132), 1) << "file items: Update item metadata in the placeholder's place";
  EXPECT_EQ(enabled(one.get(), 65115), -1);
  EXPECT_EQ(enabled(one.get(), 1101), 1) << "the Label submenu";
  select({0, 1});
  std::unique_ptr<QMenu> both(tlvContextMenu(rec));
  EXPECT_EQ(enabled(both.get(), 40009), -1) << "no info sheets without the shell";
  EXPECT_EQ(enabled(both.get(), 40066), 0);
  EXPECT_EQ(enabled(both.get(), 40040), 1);
  // Three menus were asked for up to here, and the owner has to be asked once for each, even
  // though it declined every time.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), uint32_t{onMenu}), 3);

  // The owner's menu wins.
  QMenu mine;
  answer = [&](uint32_t code, viewNotice& n) -> uint8_t {
    if (code != onMenu) return 0;
    n.menu = &mine;
    return 1;
  };
  // The owner's own object comes back, not a copy. It lives on the stack here, so it must not go
  // into a unique_ptr like the others.
  EXPECT_EQ(tlvContextMenu(rec), &mine);

  // Commands: the owner takes what it answers for; the list does the rest.
  answer = [&](uint32_t code, viewNotice& n) -> uint8_t { return code == onChosen && n.command == 40017; };
  // Starts away from details mode, so that command 40017, which switches to it, has something to
  // change.
  ASSERT_EQ(tlvSetViewMode(r.listId, tlvModeLargeIcons), stOk);
  // The result is stOk although the list did nothing: an answer of 1 from the owner ends the
  // command.
  EXPECT_EQ(tlvCommand(rec, Token{}, 40017), stOk);
  EXPECT_EQ(rec.viewMode, uint32_t{tlvModeLargeIcons}) << "the owner took it";
  answer = nullptr;
  // The same command with no owner taking it now reaches the list's own commands and changes the
  // mode.
  EXPECT_EQ(tlvCommand(rec, Token{}, 40017), stOk);
  EXPECT_EQ(rec.viewMode, uint32_t{tlvModeDetails});
  // Rebuilds the summary in the record without copying it out. Both rows are still selected from
  // above, and the next commands work on them.
  tlvGetSelection(r.listId, nullptr);
  EXPECT_EQ(tlvCommand(rec, Token{}, 44002), stOk);
  QStringList names = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Sorted because only the set of names matters, not the order in which the clipboard has them.
  names.sort();
  EXPECT_EQ(names, (QStringList{"a.jpg", "b.txt"})) << "one name per line";
  EXPECT_EQ(tlvCommand(rec, Token{}, 40010), stOk);
  EXPECT_EQ(tlvTokenCount(r.listId), 0u) << "the rows go";
  DA still{};
  // Asked of the catalog and not of the list: command 40010 takes rows out of the list and leaves
  // the items in the catalog.
  ASSERT_EQ(dbListItemChildren(card, 0, &still, childrenAll), stOk);
  EXPECT_EQ(still.count, 2u) << "the items stay";
  memFreeDA(&still);
  // Neither the owner, the registered commands nor the list's table knows this number, so the
  // command falls through to the end.
  EXPECT_EQ(tlvCommand(rec, Token{}, 12345), stFail);
  tlvDestroy(r.listId);
  memFreeDA(&items);
}

bool yes() { return true; }
int g_sorted = 0;
// Takes the place of tlvSortColumn, which is a plain function pointer. It can carry no state of
// its own, so the count is kept in g_sorted.
void countSort(tlvRecord&) { ++g_sorted; }

// The submenus built into the item list's own menu for what is selected:
// Find (the find-similar searches), Copy, Geotag(GPS) for pictures and
// movies, Order By (the list's columns). With ORVISTO_SCREENSHOTS=1 under an
// X server, the menu of one picture with its Find popup open as
// tokenListView-contextMenu.png.
TEST(TokenListViewScanned, ContextMenuCarriesTheFindCopyGeotagAndOrderByPopups) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  // The last file brings the folder Trip with it, so the top level has a picture, a text file and
  // a folder, one for each kind of menu checked below.
  const uint32_t card = lib.scan("Card", photos, {{"a.jpg", "jpeg"}, {"b.txt", "text"}, {"Trip/c.jpg", "jpeg"}});
  ASSERT_NE(card, 0u);
  DA items = scannedCatalogs::topItems(card);
  ASSERT_EQ(items.count, 3u);
  dspSubmenuHooks hooks{};
  // Answers the same on every machine, so the menus do not depend on which tools are installed.
  hooks.exiftoolAvailable = yes;
  setDspSubmenuHooks(&hooks);

  QWidget window;
  window.resize(560, 240);
  tlvRecord r{};
  r.listKind = tlvKindItems;
  r.parentWindow = &window;
  columnEntry name = optColumnDef(optColumnResource(1)), size = optColumnDef(optColumnResource(105));
  size.position = 1;
  memInitDA(&r.columns, sizeof(columnEntry), 2, false);
  memAppendDA(&r.columns, &name);
  memAppendDA(&r.columns, &size);
  ASSERT_EQ(tlvCreate(&r), stOk);
  memFreeDA(&r.columns);
  const Token cat = dbCatToken(card);
  ASSERT_EQ(tlvSetItems(r.listId, &items, &cat, false, false), stOk);
  ASSERT_EQ(tlvMove(r.listId, QRect(0, 0, 560, 240), 0), stOk);
  window.show();
  tlvRecord& rec = *tlvRecordOf(r.listId);
  QTreeView* details = r.window->findChild<QTreeView*>("tlvDetails");
  ASSERT_NE(details, nullptr);
  // The rows by name.
  auto rowOf = [&](const char* wanted) {
    // Rows are found by name, as the test does not rely on the order in which the scan lists them.
    // An unknown name gives -1, an invalid index, which selects nothing.
    for (int row = 0; row < details->model()->rowCount(); ++row)
      if (details->model()->index(row, 0).data().toString() == QString::fromUtf8(wanted)) return row;
    return -1;
  };
  auto select = [&](std::initializer_list<const char*> names) {
    details->selectionModel()->clearSelection();
    for (const char* n : names)
      details->selectionModel()->select(details->model()->index(rowOf(n), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  auto popup = [](QMenu* m, const char* objectName) { return m->findChild<QMenu*>(objectName); };

  // One picture: Find, Copy, Geotag and Order By; the plain items they replace are gone.
  select({"a.jpg"});
  std::unique_ptr<QMenu> picture(tlvContextMenu(rec));
  ASSERT_NE(picture, nullptr);
  QMenu* find = popup(picture.get(), "findSimilarMenu");
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->title(), "Find");
  EXPECT_NE(uiMenuFind(find, 45001), nullptr);
  EXPECT_NE(uiMenuFind(find, 45003), nullptr) << "the extension";
  EXPECT_EQ(uiMenuFind(find, 45301), nullptr) << "no folder searches for a file";
  // The plain entry must not stay beside the popup that replaces it; the same holds for 44103 and
  // the Copy popup below.
  EXPECT_EQ(uiMenuFind(picture.get(), 39922), nullptr);
  QMenu* copy = popup(picture.get(), "copyMenu");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(uiMenuFind(copy, 44002), nullptr);
  EXPECT_EQ(uiMenuFind(picture.get(), 44103), nullptr);
  QMenu* geotag = popup(picture.get(), "geotagMenu");
  ASSERT_NE(geotag, nullptr);
  EXPECT_EQ(geotag->title(), "Geotag(GPS)");
  EXPECT_NE(uiMenuFind(geotag, 40052), nullptr);
  QMenu* orderBy = popup(picture.get(), "orderByMenu");
  ASSERT_NE(orderBy, nullptr);
  EXPECT_NE(uiMenuFind(orderBy, 64400), nullptr);
  EXPECT_NE(uiMenuFind(orderBy, 64666), nullptr);
  // Order By stands before Show Parent, the geotag popup where the placeholder stood.
  const QList<QAction*> top = picture->actions();
  // The two entries stand directly side by side, with nothing between them.
  EXPECT_EQ(top.indexOf(orderBy->menuAction()) + 1, top.indexOf(uiMenuFind(picture.get(), 40027)));
  EXPECT_EQ(uiMenuFind(picture.get(), 65115), nullptr);

  testui::saveMenuScreenshot(picture.get(), find, window.mapToGlobal(QPoint(20, 20)), "tokenListView-contextMenu");

  // A text file: no geotag popup and no Google Earth entry; the photo export greyed.
  select({"b.txt"});
  std::unique_ptr<QMenu> textFile(tlvContextMenu(rec));
  EXPECT_EQ(popup(textFile.get(), "geotagMenu"), nullptr);
  EXPECT_EQ(uiMenuFind(textFile.get(), 40034), nullptr);
  // Still in the menu but greyed, unlike 40034 above, which is taken out altogether.
  EXPECT_FALSE(uiMenuFind(textFile.get(), 40051)->isEnabled());
  EXPECT_NE(popup(textFile.get(), "findSimilarMenu"), nullptr);

  // A folder offers its folder searches.
  select({"Trip"});
  std::unique_ptr<QMenu> folder(tlvContextMenu(rec));
  ASSERT_NE(popup(folder.get(), "findSimilarMenu"), nullptr);
  EXPECT_NE(uiMenuFind(popup(folder.get(), "findSimilarMenu"), 45301), nullptr);

  // Two files: no Find popup, 39922 and the separator after it are gone, no Copy popup.
  select({"a.jpg", "b.txt"});
  std::unique_ptr<QMenu> two(tlvContextMenu(rec));
  EXPECT_EQ(popup(two.get(), "findSimilarMenu"), nullptr);
  EXPECT_EQ(uiMenuFind(two.get(), 39922), nullptr);
  EXPECT_EQ(popup(two.get(), "copyMenu"), nullptr);
  const QList<QAction*> twoItems = two->actions();
  // Starts at 1 because each entry is compared with the one before it. Two separators in a row
  // would mean that an entry was removed without the separator that belonged to it.
  for (qsizetype i = 1; i < twoItems.size(); ++i)
    EXPECT_FALSE(twoItems[i]->isSeparator() && twoItems[i - 1]->isSeparator()) << "no double separator at " << i;

  // Order By's commands sort the list by that column.
  g_sorted = 0;
  // The real sort is put aside and set back below. The counter moves no rows; it shows that the
  // command calls the sort entry.
  void (*saved)(tlvRecord&) = tlvSortColumn;
  tlvSortColumn = countSort;
  EXPECT_EQ(tlvCommand(rec, Token{}, 64401), stOk);
  EXPECT_EQ(rec.sortColumn, 1);
  EXPECT_EQ(g_sorted, 1);
  // Ordering by no column has to reset the column to -1, whatever sort function is set.
  EXPECT_EQ(tlvCommand(rec, Token{}, 64666), stOk);
  EXPECT_EQ(rec.sortColumn, -1);
  tlvSortColumn = saved;

  // Back to the defaults, as the hooks were filled from a local that ends with the test.
  setDspSubmenuHooks(nullptr);
  tlvDestroy(r.listId);
  memFreeDA(&items);
}

// "&Rename" in a list: an editor over the first selected row's name; Enter
// stores a changed name in the catalog, Escape and an unchanged or empty
// name store nothing.
TEST(TokenListViewScanned, RenameEditsTheRowsNameInPlace) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  const uint32_t card = lib.scan("Card", photos, {{"a.jpg", "jpeg"}});
  ASSERT_NE(card, 0u);
  DA items = scannedCatalogs::topItems(card);
  ASSERT_EQ(items.count, 1u);
  // Copied out of the DA, as the token is needed until the end of the test to read the name back.
  const Token item = *static_cast<Token*>(memAtDA(&items, 0));
  QWidget window;
  window.resize(400, 200);
  tlvRecord r{};
  r.listKind = tlvKindItems;
  r.parentWindow = &window;
  ASSERT_EQ(tlvCreate(&r), stOk);
  ASSERT_EQ(tlvSetItems(r.listId, &items, nullptr, false, false), stOk);
  ASSERT_EQ(tlvMove(r.listId, QRect(0, 0, 400, 200), 0), stOk);
  window.show();
  tlvRecord& rec = *tlvRecordOf(r.listId);
  QTreeView* details = r.window->findChild<QTreeView*>("tlvDetails");
  details->selectionModel()->select(details->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The rename command works on the first token of the summary, so the summary has to know the
  // selected row before the command is sent.
  tlvGetSelection(r.listId, nullptr);
  // Reads the name from the catalog and not from the cell, so a change that reached only the view
  // would not pass.
  auto name = [&] { return dbTestUtf8(tokenGetText(item, 1)); };
  auto editor = [&] { return r.window->findChild<QLineEdit*>("tlvLabelEdit"); };
  // A widget released with deleteLater goes only when its deferred delete event is delivered. No
  // event loop runs here, so the events are delivered by hand; without this the old editor would
  // still be found.
  auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };

  // The program's way from an item to its file on disk.
  drveRegisterHooks();
  // Looks in the folder that was scanned last, where the item's real file lies.
  auto onDisk = [&](const char* file) { return std::filesystem::exists(lib.lastRoot() + "/" + file); };
  static int changes;
  shellUpcalls poster{};
  poster.postMessage = [](uint32_t ev, void*, int64_t) -> uint16_t {
    // Counts only the event for a changed object. Other events the rename may send are let through
    // and not counted.
    changes += ev == appEventObjectChanged;
    return 0;
  };
  setShellUpcalls(&poster);

  // Option 449 renames the item's file on disk too, compared with the
  // file's own name (field 5).
  struct step {
    const char* typed;
    Qt::Key key;
    bool alwaysFile;
    const char* after;
    const char* fileAfter;
    int posted;
  };
  // The steps build on each other with one item. After "shore.jpg" with the option on, catalog and
  // disk agree; "sea.jpg" with it off then changes only the catalog, so from there on the two
  // names differ. Moving or removing a step changes what the later ones start from.
  const step steps[] = {
      {"sea.jpg", Qt::Key_Escape, false, "a.jpg", "a.jpg", 0},  // dropped
      {"", Qt::Key_Return, false, "a.jpg", "a.jpg", 0},         // an empty name is no name
      {"a.jpg", Qt::Key_Return, false, "a.jpg", "a.jpg", 0},    // unchanged
      {"a.jpg", Qt::Key_Return, true, "a.jpg", "a.jpg", 0},     // the file's own name
      {"shore.jpg", Qt::Key_Return, true, "shore.jpg", "shore.jpg", 1},
      {"sea.jpg", Qt::Key_Return, false, "sea.jpg", "shore.jpg", 1},  // in the catalog only
      {"Sea.jpg", Qt::Key_Return, false, "Sea.jpg", "shore.jpg", 1},  // the case alone renames
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.typed);
    changes = 0;
    // The option is read when the editor opens, so it has to be set before the command.
    optSetBool(prfAlwaysRenameLinkedFiles, s.alwaysFile);
    ASSERT_EQ(tlvCommand(rec, Token{}, 40007), stOk);
    // With the option on, the edit compares with the file's name instead of the display name and
    // renames the file too.
    EXPECT_EQ(rec.renameMode, s.alwaysFile);
    QLineEdit* e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->selectedText(), e->text()) << "the name comes selected";
    e->setText(QString::fromUtf8(s.typed));
    QTest::keyClick(e, s.key);
    settle();
    EXPECT_EQ(editor(), nullptr) << "the editor goes";
    EXPECT_EQ(name(), s.after);
    EXPECT_TRUE(onDisk(s.fileAfter)) << s.fileAfter;
    EXPECT_EQ(changes, s.posted);
    // Rename mode has to end after Escape and after an unchanged name as well; left on, the next
    // edit would rename a file that nobody asked about.
    EXPECT_EQ(rec.renameMode, 0) << "rename mode ends with the edit";
  }
  // The file was renamed and not copied, so its first name is gone from the disk.
  EXPECT_FALSE(onDisk("a.jpg"));
  optSetBool(prfAlwaysRenameLinkedFiles, 0);
  setShellUpcalls(nullptr);
  // A token without a row, and a kind without a name, open nothing.
  EXPECT_EQ(tlvEditLabel(r.listId, tokenCatFolder(photos), false), stNotFound);
  EXPECT_EQ(editor(), nullptr);
  tlvDestroy(r.listId);
  memFreeDA(&items);
}

// Drags rows as a list of file addresses, with allowDrag on and off. The flag has to reach both
// the view and the items of the model, as Qt needs both before it starts a drag.
TEST(TokenListViewScanned, RowsDragOutAsTheirFilesUriList) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  // The space, the accented letter and the # have to be escaped in an address. An unescaped #
  // would cut the name off, as it starts a fragment.
  const uint32_t card = lib.scan("Card", photos, {{"a b.jpg", "jpeg"}, {"caf\xc3\xa9 #2.txt", "text"}});
  ASSERT_NE(card, 0u);
  DA items = scannedCatalogs::topItems(card);
  ASSERT_EQ(items.count, 2u);

  for (const bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.allowDrag = allow ? 1 : 0;
    ASSERT_EQ(tlvCreate(&r), stOk);
    ASSERT_EQ(tlvSetItems(r.listId, &items, nullptr, false, false), stOk);
    QTreeView* details = r.window->findChild<QTreeView*>("tlvDetails");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->dragEnabled(), allow);
    QAbstractItemModel* m = details->model();
    EXPECT_EQ(bool(m->flags(m->index(0, 0)) & Qt::ItemIsDragEnabled), allow);
    if (allow) {
      // The indexes come out of row order, and row 0 is named in two columns. The result still has
      // one line for each row, in row order, because a file must not be dropped twice.
      std::unique_ptr<QMimeData> data(m->mimeData({m->index(1, 0), m->index(0, 0), m->index(0, 1)}));
      ASSERT_NE(data, nullptr);
      std::string want;
      for (int row = 0; row < 2; ++row) {
        // The expected text is built from the items' own file names, so it does not matter in
        // which order the scan listed the two files. Each line ends with CR LF, the last one too.
        const Token t = *static_cast<Token*>(memAtDA(&items, uint64_t(row)));
        strBlock name = dbTokenText(t, fieldFileName, 0, 0);
        want += pf::fileUri(lib.lastRoot() + "/" + strToFileName(name)) + "\r\n";
        memFreeDA(&name);
      }
      EXPECT_EQ(data->data("text/uri-list").toStdString(), want);
      EXPECT_EQ(data->urls().size(), 2);
    }
    tlvDestroy(r.listId);
  }
  memFreeDA(&items);
}

// The pictures of the rows: fixed images, theme icons and stored previews in
// the icon modes (with ORVISTO_SCREENSHOTS=1 under an X server, both modes as
// pictures).
std::string redJpeg() {
  // One even colour, larger than a large icon and wider than high, so the preview has to be scaled
  // to fit a square and its centre is still sure to be red.
  QImage image(120, 90, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "JPG", 90);
  return bytes.toStdString();
}
statusCode onePreview(uint32_t, uint32_t itemId, DA* out) {
  // Only item 4 has a preview; for the others the list has to fall back on an icon.
  if (itemId != 4) return stNotFound;
  // Made at the first call and kept, as the picture may be asked for more than once.
  static const std::string jpeg = redJpeg();
  memInitDAWith(out, 1, jpeg.size(), jpeg.data(), jpeg.size());
  return stOk;
}

TEST(TokenListViewPictures, IconAndThumbnailModesShowTheRowsPictures) {
  gdiStart();
  dspInitIconTheme();
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("lib"));
  const uint32_t folder = dbTestFolder(0, "Trips");
  dbMediaReaderHooks m{};
  m.photoPreview = onePreview;
  dbMergeMediaReaderHooks(m);
  auto catalog = [&](uint32_t kind, const char* name) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = folder;
    h.mediumKind = kind;
    return dbTestAdd(h, {{ceName, name}});
  };
  const uint32_t cd = catalog(5, "Audio CD"), card = catalog(2, "Card"), disk = catalog(0, "Disk");
  // The type code is four raw bytes and not a terminated string, so exactly four are copied; the
  // folder's code is four zero bytes.
  auto entry = [](uint32_t id, uint32_t flags, const char* code) {
    itemInfo it{};
    it.itemId = id;
    it.flags = flags;
    std::memcpy(&it.typeCode, code, 4);
    return it;
  };
  // One item for each way to come to a picture: a folder, an archive with and without the folder
  // flag, one with a stored preview, and three known only by their type code.
  dbTestLoadItems(card,
                  {entry(1, itemFlagFolder, "\0\0\0\0"), entry(2, itemFlagFolder | itemFlagArchive | 1, ".ZIP"),
                   entry(3, itemFlagArchive | 1, ".ZIP"), entry(4, itemFlagPreview, ".JPG"), entry(5, 0, ".MP3"),
                   entry(6, 0, ".PDF"), entry(7, 0, "auCD")},
                  {{1, ieName, "DCIM"}, {2, ieName, "old.zip"}, {3, ieName, "backup.zip"}, {4, ieName, "sunset.jpg"},
                   {5, ieName, "song.mp3"}, {6, ieName, "manual.pdf"}, {7, ieName, "Track 01.cda"}});
  DA rows{};
  memInitDA(&rows, sizeof(Token), 12, false);
  // The folder and three catalogs come first and the seven items after them, which makes 11 rows.
  std::vector<Token> tokens{tokenCatFolder(folder), dbCatToken(cd), dbCatToken(card), dbCatToken(disk)};
  for (uint32_t id = 1; id <= 7; ++id) tokens.push_back(tokenItem(card, id));
  for (const Token& t : tokens) memAppendDA(&rows, &t);

  QWidget window;
  window.resize(900, 520);
  tlvRecord r{};
  r.listKind = tlvKindItems;
  r.parentWindow = &window;
  columnEntry name = optColumnDef(optColumnResource(1));
  name.width = 260;
  memInitDA(&r.columns, sizeof(columnEntry), 1, false);
  memAppendDA(&r.columns, &name);
  ASSERT_EQ(tlvCreate(&r), stOk);
  memFreeDA(&r.columns);
  const uint32_t list = r.listId;
  ASSERT_EQ(tlvSetItems(list, &rows, nullptr, false, false), stOk);
  ASSERT_EQ(tlvMove(list, QRect(0, 0, 900, 520), 0), stOk);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QListView* icons = window.findChild<QListView*>("tlvIcons");
  ASSERT_TRUE(icons);
  QAbstractItemModel* model = icons->model();
  // 11 - 4 = 7, the row of item 4: rows 0 to 3 are the folder and the catalogs, and items 1 to 4
  // have rows 4 to 7. A token added to the end would shift this.
  const int jpeg = int(tokens.size()) - 4;  // sunset.jpg

  ASSERT_EQ(tlvSetViewMode(list, 1), stOk);
  EXPECT_TRUE(icons->isVisible());
  EXPECT_EQ(icons->iconSize(), QSize(32, 32));
  // The picture a cell is painted with (the list's look of the model's picture index).
  auto picture = [&](int row) {
    const QStyleOptionViewItem look = r.window->cellLook(model->index(row, 0));
    return look.icon.pixmap(look.decorationSize);
  };
  for (int row = 0; row < model->rowCount(); ++row) {
    const QPixmap p = picture(row);
    // Every row has to give a picture of the full size; a row for which none was found would give
    // an empty pixmap.
    EXPECT_EQ(p.size(), QSize(32, 32)) << row;
  }
  // Lets the event loop paint the window before the picture of it is saved.
  QTest::qWait(50);
  testui::saveScreenshot(&window, "tokenListView-largeIcons");

  ASSERT_EQ(tlvSetViewMode(list, 4), stOk);
  const int thumb = dspThumbnailSize();
  EXPECT_EQ(icons->iconSize(), QSize(thumb, thumb));
  const QPixmap preview = picture(jpeg);
  // Read after the cell's look was made, which is when the picture is fetched; -1 would mean that
  // the row has none.
  EXPECT_GE(model->index(jpeg, 0).data(tokenRowModel::pictureRole).toInt(), 0) << "kept as the row's picture index";
  ASSERT_EQ(preview.size(), QSize(thumb, thumb));
  const QColor centre = preview.toImage().pixelColor(thumb / 2, thumb / 2);
  // The source colour is 200, 40, 40. The limits leave room for what JPEG compression and scaling
  // change, and still rule out a grey or white icon.
  EXPECT_GT(centre.red(), 150) << "the stored preview";
  EXPECT_LT(centre.green(), 90);
  QTest::qWait(50);
  testui::saveScreenshot(&window, "tokenListView-thumbnails");
  ASSERT_EQ(tlvSetViewMode(list, 2), stOk);
  EXPECT_TRUE(window.findChild<QTreeView*>("tlvDetails")->isVisible());
  tlvDestroy(list);
  memFreeDA(&rows);
  // The preview reader was set for the whole program, so it is taken out before other tests ask
  // for pictures.
  dbSetMediaReaderHooks(nullptr);
}

}  // namespace

namespace {

// Colour labels in a list with an owner: the label's colour behind the
// row, white text on a dark colour, nothing while the setting is off or
// for a list without an owner; screenshot tokenListView-labelColours.png.
TEST(TokenListViewScanned, RowsShowTheirColourLabels) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  const uint32_t card = lib.scan("Card", photos, {{"a.jpg", "jpeg"}, {"b.txt", "text"}, {"c.txt", "text"}});
  ASSERT_NE(card, 0u);
  DA items = scannedCatalogs::topItems(card);
  ASSERT_EQ(items.count, 3u);
  // Points into the DA, which is freed only at the very end, so t[0] to t[2] stay valid
  // throughout.
  const Token* t = static_cast<const Token*>(memAtDA(&items, 0));
  optRecord()->prfLabelColors[1] = 0x00202080;  // dark red: mean 53
  optRecord()->prfLabelColors[2] = 0x0080FFFF;  // light yellow: mean 212
  // Items 0 and 1 get the two labels and item 2 gets none, so all three looks are in one list.
  ASSERT_EQ(tokenSetLabel(t[0], 1), stOk);
  ASSERT_EQ(tokenSetLabel(t[1], 2), stOk);

  QWidget window;
  window.resize(420, 160);
  auto list = [&](bool owner) {
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.parentWindow = &window;
    // The two lists differ in this flag alone, so a difference between them can come from nothing
    // else.
    r.labelColours = owner;
    EXPECT_EQ(tlvCreate(&r), stOk);
    const Token cat = dbCatToken(card);
    EXPECT_EQ(tlvSetItems(r.listId, &items, &cat, false, false), stOk);
    // Returns a copy of the creator's record. Its id and window are good for as long as the list
    // lives; anything that changes is read through tlvRecordOf.
    return r;
  };
  const tlvRecord owned = list(true), plain = list(false);
  // The cell's background, or its text when white; "-" for neither.
  auto look = [](const tlvRecord& r, int row, int role) {
    const QAbstractItemModel* m = r.window->findChild<QTreeView*>("tlvDetails")->model();
    const QStyleOptionViewItem o = r.window->cellLook(m->index(row, 0));
    if (role == Qt::BackgroundRole)
      return o.backgroundBrush.style() == Qt::NoBrush ? QString("-") : o.backgroundBrush.color().name();
    // Looks only for white text, so "-" stands for any other colour, which is the palette's normal
    // text colour.
    return o.palette.color(QPalette::Text) == QColor(Qt::white) ? QString("#ffffff") : QString("-");
  };
  auto rowOf = [](const tlvRecord& r, const Token& token) {
    return int(tlvFindRowIndex(*tlvRecordOf(r.listId), token, nullptr));
  };
  const int red = rowOf(owned, t[0]), yellow = rowOf(owned, t[1]), none = rowOf(owned, t[2]);

  optSetBool(prfUseColoredLabels, 1);
  // The stored colour has blue highest and red lowest: 0x00202080 is red 80, green 20, blue 20,
  // which Qt writes as #802020. In the same way 0x0080FFFF becomes #ffff80.
  EXPECT_EQ(look(owned, red, Qt::BackgroundRole), "#802020");
  EXPECT_EQ(look(owned, red, Qt::ForegroundRole), "#ffffff");
  EXPECT_EQ(look(owned, yellow, Qt::BackgroundRole), "#ffff80");
  EXPECT_EQ(look(owned, yellow, Qt::ForegroundRole), "-");
  EXPECT_EQ(look(owned, none, Qt::BackgroundRole), "-");
  // The same item with the same label, in the list whose flag is off.
  EXPECT_EQ(look(plain, rowOf(plain, t[0]), Qt::BackgroundRole), "-");
  // The two lists share the window, one in the upper 80 pixels and one in the lower, so the saved
  // picture shows them together.
  owned.window->setGeometry(0, 0, 420, 80);
  plain.window->setGeometry(0, 80, 420, 80);
  window.show();
  testui::saveScreenshot(&window, "tokenListView-labelColours");
  optSetBool(prfUseColoredLabels, 0);
  // The list was neither filled nor refreshed after the change, so the option has to be read each
  // time a cell's look is made.
  EXPECT_EQ(look(owned, red, Qt::BackgroundRole), "-");

  tlvDestroy(owned.listId);
  tlvDestroy(plain.listId);
  memFreeDA(&items);
}

}  // namespace
