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
}
