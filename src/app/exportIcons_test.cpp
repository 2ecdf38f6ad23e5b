#include "app/exportIcons.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include "exchange/exportHtml.h"
#include "frame/iconPictures.h"
#include "imaging/picture.h"
#include "uiservices/appEvents.h"

namespace {

// The export's worker asks for a token's icon: the user-interface thread
// draws it while the worker waits, and the worker gets a picture of the
// size asked for, on this thread as well.
TEST(ExportIcons, AWorkerGetsTheViewsIconAsAPicture) {
  appEventsInstall();
  dspInitIconTheme();
  exportIconsInstall();
  const Token folder{tokenKindCatFolder, 1, tokenNoId, tokenNoId, 0};
  std::atomic<bool> done{false};
  gdiPicture* fromWorker = nullptr;
  std::thread worker([&] {
    fromWorker = exportHtmlUp().tokenIcon(folder, 48);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  ASSERT_NE(fromWorker, nullptr);
  EXPECT_EQ(fromWorker->width(), 48u);
  EXPECT_EQ(fromWorker->height(), 48u);
  delete fromWorker;
  gdiPicture* here = exportTokenIcon(folder, 32);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->width(), 32u);
  delete here;
  EXPECT_EQ(exportTokenIcon(folder, 0), nullptr);
  setExportHtmlHooks(nullptr);
  EXPECT_EQ(exportHtmlUp().tokenIcon(folder, 32), nullptr);
}

}  // namespace
