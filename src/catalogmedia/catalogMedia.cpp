// catalogMedia: the catalog side's registrations.
#include "catalogmedia/catalogMedia.h"

#include "catalogmedia/audioCdCatalog.h"
#include "catalogmedia/itemGeotags.h"
#include "catalogmedia/itemPreviews.h"
#include "catalogmedia/kmzPictures.h"
#include "scan/driveEngine.h"
#include "scan/scanHooks.h"

void catalogMediaRegister() {
  scnReaderHooks r{};
  r.storePreview = miPhotoPreviewStore;
  r.audioCd = audioCD;
  scnMergeReaderHooks(r);
  gdiRegisterKmzPictures();
  // Geotags and GPS removals find the item's file through the drive engine.
  itemGeotagHooks geotag{};
  geotag.itemFile = [](const Token& t, bool ask, uint16_t dialogFlags, statusCode* status) {
    Token copy = t;
    return drveGtlfp(&copy, ask, false, dialogFlags, status, nullptr, false, false);
  };
  setItemGeotagHooks(&geotag);
}
