/*
 * Decides whether one catalog item's photo resembles a query's reference image. The stored preview
 * is decoded, turned into a comparison image and measured against the reference under the caller's
 * limit; an item without a usable preview is logged and counts as not similar.
 */
#include "app/similarPhoto.h"

#include <chrono>
#include <memory>

#include "database/dbHooks.h"
#include "database/database.h"
#include "imaging/graphicsCompare.h"
#include "imaging/graphicsEngine.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/debug.h"

namespace {

double fractionalMsSince(std::chrono::steady_clock::time_point from) {
  // The double keeps fractions: 250 microseconds give 0.25, where whole milliseconds would add 0.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

bool mainSimilarPhoto(uint32_t catId, uint32_t itemId, uint64_t reference, float limit, fndeSimilarTimes* times) {
  const auto start = std::chrono::steady_clock::now();
  uint32_t folder = 0xFFFFFFFFu;
  dbCatParentFolder(catId, &folder);
  // Serves only the log lines below; the comparison doesn't depend on the folder.
  const Token item{tokenKindItem, folder, catId, itemId, 0};
  DA bytes{};
  gdiPicture* preview = nullptr;
  if (dbMediaReaders().photoPreview(catId, itemId, &bytes) == stOk && bytes.count)
    preview = gdiMiniPreview(bytes.data, bytes.count, 0, false, 0, 0, false, nullptr, false, false);
  memFreeDA(&bytes);
  const double decoded = fractionalMsSince(start);
  bool similar = false;
  if (!preview) {
    logToken("gdi: could not get previewPtr for item with previewBit ", &item, LOGSRC, __LINE__);
  } else {
    const auto comparing = std::chrono::steady_clock::now();
    gdiPicture* compare = nullptr;
    if (gdiCompareImage(preview, &compare) != stOk || !compare) {
      logToken("gdi: could not get gsCmpImg for item preview ", &item, LOGSRC, __LINE__);
    } else {
      // Holding the shared pointer keeps the reference alive until the comparison returns.
      const std::shared_ptr<const void> ref = queryImageOf(reference);
      similar = gdiSimilarImages(compare, const_cast<gdiPicture*>(static_cast<const gdiPicture*>(ref.get())), limit);
    }
    delete compare;
    delete preview;
    if (times) times->compareMs += fractionalMsSince(comparing);
  }
  if (times) {
    // Added, not assigned, so one struct can total many items; the caller sets the starting
    // values.
    times->decodeMs += decoded;
    times->totalMs += fractionalMsSince(start);
  }
  return similar;
}
