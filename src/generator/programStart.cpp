// Program start: the one routine that registers every subsystem's tables.
#include "generator/programStart.h"

#include "archives/sevenZipEngine.h"
#include "catalogfiles/BLOBEngine.h"
#include "catalogfiles/LoadSave.h"
#include "database/database.h"
#include "database/dbWalks.h"
#include "generator/fnkOptions.h"
#include "generator/miRawPreview.h"
#include "generator/qtPreview.h"
#include "generatorlink/scanMetadata.h"
#include "prefs/options.h"
#include "readers/image/imageDbHooks.h"
#include "readers/media/audioReaders.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miMOV.h"
#include "readers/media/miPhotoPreview.h"
#include "readers/media/miWAVE.h"
#include "readers/media/mp3tags.h"
#include "readers/media/miXpdf.h"
#include "scan/driveEngine.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"

// The kinds differ only in the options: the generator registers its own and switches answering
// through upcalls on, while any other kind switches it off and registers the upcalls. All
// registrations after that branch are common to both.
void programRegister(programKind kind) {
  if (kind == programKind::generator) {
    fnkOptionsRegister();
    optAnswerThroughUpcalls(true);
  } else {
    optAnswerThroughUpcalls(false);
    optRegisterUpcalls();
  }
  dbInstallUpcalls();
  catVerifyRegisterHooks();
  blobRegisterHooks();
  lsRegisterHooks();
  drveRegisterHooks();

  // The picture layer first: it fills the imaging hooks that the RAW paths
  // then take over for previews.
  qtStartup();
  rawRegisterHooks();

  imageInstallDbHooks();
  miPhotoPreviewInstallDbHooks();
  miJpegInstallTexts();
  xpdfRegisterHooks();
  ffeRegisterHooks();
  xftRegisterHooks();
  szeRegisterHooks();

  mp3InstallTexts();
  audioTagInstallDbHooks();
  wavInstallTexts();
  audioReadersInstallTexts();
  smdReaders readers = smdMediaReaders();
  // The raw slot is filled before the table is set, so the dispatch can offer camera RAW files to
  // rawReadEntry. When LibRaw is not usable the entry declines and the next reader gets the file.
  readers.raw = rawReadEntry;
  setSmdReaders(&readers);
  smdRegisterScanHooks();
}
