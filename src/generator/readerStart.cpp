// Reader start: the registrations both programs make to read files.
#include "generator/readerStart.h"

#include "archives/sevenZipEngine.h"
#include "generator/brnXMP.h"
#include "generator/fnkOptions.h"
#include "generator/miRawPreview.h"
#include "generator/qtPreview.h"
#include "generatorlink/scanMetadata.h"
#include "prefs/options.h"
#include "readers/media/audioReaders.h"
#include "readers/media/miBMP.h"
#include "readers/media/miDocTexts.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miPhotoPreview.h"
#include "readers/media/miTIFF.h"
#include "readers/media/miVideoTexts.h"
#include "readers/media/miWAVE.h"
#include "readers/media/miWMA.h"
#include "readers/media/mp3tags.h"
#include "readers/media/miXpdf.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"

// Makes the start-up registrations in a fixed order: preferences answers, picture layer, tool and
// text hooks, then the readers' table. The program kind decides only the preferences step; all
// later steps are the same for both programs. readersRegister runs that step itself, so an earlier
// separate call is merely repeated.
void readersRegisterOptions(programKind kind) {
  if (kind == programKind::fennick) {
    fnkOptionsRegister();
    optAnswerThroughUpcalls(true);
  } else {
    // Set in both branches, so the mode follows the kind passed last and not an earlier call.
    optAnswerThroughUpcalls(false);
    optRegisterUpcalls();
  }
}

void readersRegister(programKind kind) {
  readersRegisterOptions(kind);

  // The picture layer first: it fills the imaging hooks that the RAW paths
  // then take over for previews.
  qtStartup();
  rawRegisterHooks();

  miJpegInstallTexts();
  miTiffInstallTexts();
  miBmpInstallTexts();
  miVideoInstallTexts();
  miDocInstallTexts();
  miPhotoPreviewInstallTexts();
  xpdfRegisterHooks();
  ffeRegisterHooks();
  xftRegisterHooks();
  szeRegisterHooks();
  brnXMPRegisterReaders();

  mp3InstallTexts();
  wavInstallTexts();
  wmaInstallTexts();
  audioReadersInstallTexts();
  // A local copy of the media table: only its raw entry is replaced, and that must happen before
  // setSmdReaders receives the table.
  smdReaders readers = smdMediaReaders();
  readers.raw = rawReadEntry;
  setSmdReaders(&readers);
}
