// Program start: the one routine that registers every subsystem's tables.
#include "startup/programStart.h"

#include "archives/archiveListers.h"
#include "catalogfiles/BLOBEngine.h"
#include "catalogfiles/LoadSave.h"
#include "catalogfiles/storedPreview.h"
#include "database/database.h"
#include "database/dbWalks.h"
#include "generatorlink/scanMetadata.h"
#include "readers/image/imageDbHooks.h"
#include "readers/media/miPreviewDecode.h"
#include "readers/media/mp3tags.h"
#include "scan/autoUpdateList.h"
#include "scan/driveEngine.h"
#include "tools/exiftoolEngine.h"

void programRegister(programKind kind) {
  readersRegister(kind);
  if (kind != programKind::orvisto) return;

  dbInstallUpcalls();
  catVerifyRegisterHooks();
  blobRegisterHooks();
  lsRegisterHooks();
  drveRegisterHooks();
  aupdRegisterHooks();

  imageInstallDbHooks();
  audioTagInstallDbHooks();
  miPreviewInstallDbHooks();
  storedPreviewInstallDbHooks();
  smdRegisterScanHooks();
  arcRegisterScanHooks();

  // Geotags and GPS removals find the item's file through the drive engine.
  xftGeotagHooks geotag{};
  geotag.itemFile = [](const Token& t, bool ask, uint16_t dialogFlags, statusCode* status) {
    Token copy = t;
    return drveGtlfp(&copy, ask, false, dialogFlags, status, nullptr, false, false);
  };
  xftSetGeotagHooks(&geotag);
}
