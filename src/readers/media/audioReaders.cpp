// audioReaders: the start-up registrations of the audio readers.
#include "readers/media/audioReaders.h"

#include "readers/media/miAAC.h"
#include "readers/media/miAIFF.h"
#include "readers/media/miDSF.h"
#include "readers/media/miFLAC.h"
#include "readers/media/miOGG.h"

// Binds AAC, ALAC, FLAC and Ogg directly to their descriptions, passing each media type as both
// leading arguments, while AIFF and DSF register through their own install functions.
void audioReadersInstallTexts() {
  miSetDescription(mtAAC, mtAAC, miAACDescription);
  miSetDescription(mtALAC, mtALAC, miALACDescription);
  aiffInstallTexts();
  dsfInstallTexts();
  miSetDescription(mtFLAC, mtFLAC, flacInfoText);
  miSetDescription(mtOGG, mtOGG, oggDescription);
}
