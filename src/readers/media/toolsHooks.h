// The readers' calls into the outside media tools above them (the tools
// register their routines at start-up; until then, and in the readers' own
// tests, harmless defaults answer as if the tools were absent).
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/media/imagingHooks.h"

// Modes of the embedded-picture extraction (xftThumbnail).
enum : int32_t {
  miXftPreviewAuto = 0,  // the first embedded picture of exiftool's list
};

struct miToolsHooks {
  // exiftool's embedded picture of the file (xftThumbnail) as a JPEG preview
  // of at most edge pixels in the byte block (empty when none could be taken
  // out), turned by the file's orientation unless noRotation is set. The
  // report gets the picture's size, and the source size exiftool gives even
  // when there is no picture. The XML text read on the way comes from a
  // holder that holds one, or is handed back in an empty holder (the caller
  // frees it). Default: an empty block, the holder untouched.
  void (*exiftoolThumbnail)(DA* out, const strBlock& path, uint16_t edge, imgSizeReport* report, int32_t mode,
                            strBlock* xmlHolder, bool noRotation);
  // The file's metadata read through exiftool (xftReadMetadata, from the
  // holder's text when it holds one) and stored for item 0: the EXIF record
  // with readExif, the IPTC record with readIptc; the flags and the tagged
  // values as that routine sets them. -1 when no text could be had. Default:
  // -1, nothing stored.
  statusCode (*exiftoolReadMetadata)(const strBlock& path, bool readExif, bool readIptc, FDA* store,
                                     uint8_t* exifStored, uint8_t* iptcStored, uint8_t* taggedStored,
                                     strBlock* xmlHolder, TLVBuffer* taggedBuffer);
  // The file's whole metadata as exiftool's XML text (xftReadXml), captured
  // through a temporary file with toFile set; the caller frees it. Default:
  // an empty text, as when exiftool is absent.
  strBlock (*exiftoolReadXml)(const strBlock& path, bool toFile);
  // Has exiftool begin the file's XML text (xftReadXmlAhead) while the
  // reader makes its preview: the reader's later read of that text, through
  // any of the routines above, takes its answer. Only for a reader that is
  // sure to read the text next. Default: nothing.
  void (*exiftoolReadXmlAhead)(const strBlock& path);

  static constexpr auto members() {
    return std::tuple{&miToolsHooks::exiftoolThumbnail, &miToolsHooks::exiftoolReadMetadata,
                      &miToolsHooks::exiftoolReadXml, &miToolsHooks::exiftoolReadXmlAhead};
  }
};

const miToolsHooks& miTools();
// Registers a table; null entries keep their defaults, nullptr restores all.
void setMiToolsHooks(const miToolsHooks* t);
