#include "views/token/albumDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>

#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "platform/folders.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "testEnv.h"
#include "uiservices/progress.h"
#include "views/token/tokenListView.h"

namespace {

// The album window over two items of a scanned card: thumbnails on the light
// table, a list of found items for an album that is none of the program's,
// its caption, its smallest size, and the list gone with the window.
TEST(AlbumWindow, ShowsTheItemsAndGoesWithItsList) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  const uint32_t card = lib.scan("Card", photos, {{"a.jpg", "jpeg"}, {"b.jpg", "jpeg"}});
  ASSERT_NE(card, 0u);
  DA items = scannedCatalogs::topItems(card);
  ASSERT_EQ(items.count, 2u);

  QPointer<albumDialog> w = dspOpenAlbumWindow(&items, Token{}, QStringLiteral("Summer"));
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(w->windowTitle(), "Summer");
  const uint32_t list = w->listId();
  const tlvRecord* r = tlvRecordOf(list);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->listKind, uint32_t{tlvKindFound});
  EXPECT_EQ(r->viewMode, 4u);
  EXPECT_EQ(r->displayMode, uint32_t{tlvDisplayLightTable});
  EXPECT_EQ(tlvTokenCount(list), 2u);
  EXPECT_EQ(w->minimumSize(), QSize(dspAlbumWindowMinWidth, dspAlbumWindowMinHeight));
  for (const char* id : {"1267", "1268", "1269"}) {
    auto* b = w->findChild<QToolButton*>(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_TRUE(b->isHidden()) << id;
  }
  const uint32_t record = w->recordId();
  EXPECT_NE(dspWndRecFind(record), nullptr);
  // The list fills the window less eight pixels on every side.
  w->resize(600, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(tlvGetRect(list, false), QRect(8, 8, 584, 484));
  testui::saveScreenshot(w, "albumWindow");

  // A catalog's contents list for an album token of catalog kinds.
  QPointer<albumDialog> catalog = dspOpenAlbumWindow(&items, dbCatToken(card));
  ASSERT_FALSE(catalog.isNull());
  EXPECT_EQ(tlvRecordOf(catalog->listId())->listKind, uint32_t{tlvKindItems});
  EXPECT_NE(catalog->windowTitle(), "Orvisto Album") << "the token's text";

  w->close();
  catalog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(tlvRecordOf(list), nullptr);
  EXPECT_EQ(dspWndRecFind(record), nullptr) << "the record goes with the window";
  memFreeDA(&items);
}

}  // namespace
