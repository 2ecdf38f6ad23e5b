/*
 * Checks what a token list gives out when its rows are dragged, and how it answers when something
 * hovers over it or is dropped on it. The fixture scans two small catalogs into one catalog
 * folder, and each test builds a list from chosen rows under a chosen parent token. Drags are read
 * straight from the row model's mimeData and drops are fed to tlvDropCallback, so no real drag has
 * to run. Lambdas connected to dropTested and dropped play the owner and write their answers into
 * the notice.
 */
#include "views/token/tokenListDrag.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>

#include "database/dbCatNames.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "platform/desktopBus.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "uiservices/clipFormats.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

// Compares byte by byte, so two tokens match when every field agrees, not just the kind and the
// ids.
bool same(const Token& a, const Token& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two catalogs the scan made in a catalog folder, and a list of the rows given.
class listDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    photos_ = lib_.folder(0, "Photos");
    // The names hold a space, a '#' and a non-ASCII letter in UTF-8, which a file URI has to
    // escape. The space after \xa9 also ends that hex escape.
    card_ = lib_.scan("Card", photos_, {{"a b.jpg", "jpeg"}, {"caf\xc3\xa9 #2.txt", "text"}});
    // Read before the second scan, so that it is Card's root and not Work's.
    cardRoot_ = lib_.lastRoot();
    work_ = lib_.scan("Work", photos_, {{"plan.txt", "plan"}});
    ASSERT_NE(card_, 0u);
    ASSERT_NE(work_, 0u);
  }
  void TearDown() override {
    // gtest calls TearDown before the fixture's members are destroyed, so the list goes while its
    // parent window_ still exists. A test that made no list leaves list_ at 0.
    if (list_) tlvDestroy(list_);
  }
  // Returns null when the list can't be created, so each test asserts the result before using it.
  // The tests count on row i showing rows[i].
  tlvRecord* make(const std::vector<Token>& rows, const Token& parent, uint8_t dropOnParent) {
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.allowDrag = 1;
    r.acceptDrops = 1;
    r.dropOnParent = dropOnParent;
    r.parentWindow = &window_;
    if (tlvCreate(&r) != stOk) return nullptr;
    list_ = r.listId;
    DA da{};
    memInitDA(&da, sizeof(Token), rows.size() + 1, false);
    for (const Token& t : rows) memAppendDA(&da, &t);
    tlvSetItems(list_, &da, &parent, false, false);
    memFreeDA(&da);
    // The drop tests ask for row rectangles and the viewport's height, so the list must have a
    // size and be shown first.
    tlvMove(list_, QRect(0, 0, 400, 300), 0);
    window_.resize(400, 300);
    window_.show();
    return tlvRecordOf(list_);
  }
  // The caller owns the returned data; the tests keep it in a unique_ptr. One index in column 0
  // stands for each row.
  QMimeData* dragData(tlvRecord* r, const std::vector<int>& rows) {
    QModelIndexList indexes;
    for (int i : rows) indexes << r->rows->index(i, 0);
    return r->rows->mimeData(indexes);
  }
  Token item(uint32_t catId, int n) {
    DA items = scannedCatalogs::topItems(catId);
    // Copied out by value, because the array is freed before the return. n counts from 0 and must
    // be below the number of top items.
    const Token t = *static_cast<Token*>(memAtDA(&items, uint64_t(n)));
    memFreeDA(&items);
    return t;
  }

  scannedCatalogs lib_;
  QWidget window_;
  uint32_t photos_ = 0, card_ = 0, work_ = 0, list_ = 0;
  std::string cardRoot_;
};

// One catalog carries its name as text, its token and its stored path as
// the file; two items of an online catalog the token list and both paths;
// the formats in the order text, tokens, files.
TEST_F(listDrag, TheDraggedRowsCarryNameTokensAndFiles) {
  const Token card = dbCatToken(card_), a = item(card_, 0), b = item(card_, 1);
  tlvRecord* r = make({card, a, b}, tokenCatFolder(photos_), 0);
  ASSERT_NE(r, nullptr);

  std::unique_ptr<QMimeData> one(dragData(r, {0}));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->text(), QStringLiteral("Card"));
  Token t{};
  ASSERT_TRUE(clipReadToken(one.get(), &t));
  EXPECT_TRUE(same(t, card));
  strBlock stored = tokenGetText(card, 61);
  // Every entry of a text/uri-list ends in CR LF, the last one too.
  EXPECT_EQ(one->data("text/uri-list").toStdString(), pf::fileUri(strToFileName(stored)) + "\r\n");
  memFreeDA(&stored);
  EXPECT_EQ(one->formats().first(), QStringLiteral("text/plain"));
  EXPECT_EQ(one->formats().last(), QStringLiteral("text/uri-list"));

  std::unique_ptr<QMimeData> two(dragData(r, {1, 2}));
  ASSERT_NE(two, nullptr);
  std::vector<Token> tokens;
  ASSERT_TRUE(clipReadTokenList(two.get(), &tokens));
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_TRUE(same(tokens[0], a) && same(tokens[1], b));
  EXPECT_EQ(two->text(), QStringLiteral("Card")) << "the catalog's name";
  std::string want;
  // Built in the order a, b, so the comparison also checks that the files keep the order of the
  // rows.
  for (const Token& i : {a, b}) {
    strBlock name = dbTokenText(i, fieldFileName, 0, 0);
    want += pf::fileUri(cardRoot_ + "/" + strToFileName(name)) + "\r\n";
    memFreeDA(&name);
  }
  EXPECT_EQ(two->data("text/uri-list").toStdString(), want);
}

// The drop target's questions: a row offers its token and becomes the drop
// row; empty space offers the parent and highlights nothing; the drop hands
// the owner the target, the copy flag and the tokens, and takes the drop
// row and the selection away.
TEST_F(listDrag, HoverAndDropOfferTheTargetsOfTheRules) {
  const Token a = item(card_, 0), b = item(card_, 1), parent = tokenCatFolder(photos_);
  tlvRecord* r = make({a, b}, parent, 1);
  ASSERT_NE(r, nullptr);
  QTreeView* details = r->window->details();
  std::vector<Token> offered;
  // The notice comes by reference, so the flag and the answer written here are what the caller of
  // the drop callback gets back.
  QObject::connect(r->window, &tokenListWidget::dropTested, [&](viewNotice& n) {
    offered.push_back(n.dropTarget);
    n.copyFlag = 1;
    n.answer = 1;
  });
  viewNotice got{};
  QObject::connect(r->window, &tokenListWidget::dropped, [&](viewNotice& n) {
    got.dropTarget = n.dropTarget;
    got.copyFlag = n.copyFlag;
    got.kind = n.kind;
    got.tokens = n.tokens;
    n.answer = 1;
  });
  const QPoint onB = details->visualRect(r->rows->index(1, 0)).center();
  // Five pixels above the bottom of the viewport, well below the two rows.
  const QPoint empty(20, details->viewport()->height() - 5);
  dropPayload p{};
  EXPECT_EQ(tlvDropCallback(details, dtHoverTest, onB, &p), 1);
  EXPECT_EQ(p.copyFlag, 1) << "the owner's copy flag goes back to the drop target";
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_TRUE(same(offered.back(), b));
  EXPECT_EQ(r->window->dropRow(), 1);
  // Lets the event loop paint the highlighted row before the picture is taken.
  QTest::qWait(50);
  testui::saveScreenshot(&window_, "tokenListDrag-dropRow");

  EXPECT_EQ(tlvDropCallback(details, dtHoverTest, empty, &p), 1);
  EXPECT_TRUE(same(offered.back(), parent)) << "empty space offers the parent";
  EXPECT_EQ(r->window->dropRow(), -1) << "and highlights nothing";

  // A selected row and a lit drop row are both set up here, so that the drop has something to
  // clear.
  r->window->selection()->select(r->rows->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  tlvDropCallback(details, dtHoverTest, onB, &p);
  dropPayload drop{};
  drop.kind = vnDropTokenList;
  drop.tokens = {a, b};
  drop.copyFlag = 1;
  EXPECT_EQ(tlvDropCallback(details, dtDrop, onB, &drop), 1);
  EXPECT_TRUE(same(got.dropTarget, b));
  EXPECT_EQ(got.kind, uint32_t(vnDropTokenList));
  EXPECT_EQ(got.tokens.size(), 2u);
  EXPECT_EQ(got.copyFlag, 1);
  EXPECT_EQ(r->window->dropRow(), -1);
  EXPECT_FALSE(r->window->selection()->hasSelection());

  // Without drops on the parent, empty space offers nothing.
  r->dropOnParent = 0;
  // The owner is still asked, but with an empty token: the earlier offers were b or the parent, so
  // a kind of 0 can come from this call alone.
  tlvDropCallback(details, dtHoverTest, empty, &p);
  EXPECT_EQ(offered.back().kind, 0);
}

// In an album every row offers the album.
TEST_F(listDrag, EveryRowOfAnAlbumOffersTheAlbum) {
  const Token album{tokenKindAlbum, 1, 4, 0xFFFFFFFF, 0};
  // The two rows come from different catalogs, and dropOnParent is 0, so the album is offered by
  // the rule for rows and not by the one for empty space.
  tlvRecord* r = make({item(card_, 0), item(work_, 0)}, album, 0);
  ASSERT_NE(r, nullptr);
  std::vector<Token> offered;
  QObject::connect(r->window, &tokenListWidget::dropTested, [&](viewNotice& n) {
    offered.push_back(n.dropTarget);
    n.answer = 1;
  });
  QTreeView* details = r->window->details();
  dropPayload p{};
  for (int row = 0; row < 2; ++row) {
    tlvDropCallback(details, dtHoverTest, details->visualRect(r->rows->index(row, 0)).center(), &p);
    ASSERT_FALSE(offered.empty());
    EXPECT_TRUE(same(offered.back(), album)) << row;
    EXPECT_EQ(r->window->dropRow(), -1) << "the album is the list's parent: no row lights";
  }
}

}  // namespace
