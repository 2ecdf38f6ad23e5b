// Program start: the one routine that registers every subsystem's tables.
#include "startup/programStart.h"

#include <cstdlib>
#include <cstring>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/storedPreview.h"
#include "catalogmedia/archiveScan.h"
#include "catalogmedia/catalogMedia.h"
#include "catalogmedia/mp3tagsDbHooks.h"
#include "database/database.h"
#include "database/dbWalks.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/graphicsFiles.h"
#include "catalogmedia/imageDbHooks.h"
#include "catalogmedia/miPreviewDecode.h"
#include "readers/media/mp3tags.h"
#include "scan/autoUpdateList.h"
#include "scan/driveEngine.h"
#include "tools/exiftoolEngine.h"

// Registers the readers for whatever kind it is given and, for orvisto alone, goes on to the hooks
// of the database, the catalogs and the scan. Last comes a callback that hands previews found by
// the metadata scan to the image engine.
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
  catalogMediaRegister();


  // The image engine's previews of RAW, Photoshop, audio, documents and
  // movies come from a generator instance.
  gdiGeneratorHooks previews{};
  previews.preview = [](const strBlock& path, int16_t edge, uint64_t* length, imgSizeReport* report) -> uint8_t* {
    *length = 0;
    mediaFacts facts{};
    // A zero or negative edge is passed on as 0; the cast alone would turn -1 into 4294967295.
    DA bytes = smdGetPreview(path, edge > 0 ? uint32_t(edge) : 0, &facts, 255);
    // The caller gets a malloc block of its own, because the array goes back through memFreeDA
    // below. No bytes or a failed allocation gives null, with the length still 0 and the report
    // untouched.
    uint8_t* out = bytes.data && bytes.count ? static_cast<uint8_t*>(std::malloc(bytes.count)) : nullptr;
    if (out) {
      std::memcpy(out, bytes.data, bytes.count);
      *length = bytes.count;
      if (report) {
        report->sourceWidth = facts.width;
        report->sourceHeight = facts.height;
        report->width = uint16_t(facts.previewWidth);
        report->height = uint16_t(facts.previewHeight);
      }
    }
    memFreeDA(&bytes);
    return out;
  };
  setGdiGeneratorHooks(&previews);
}
