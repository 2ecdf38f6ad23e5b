// mp3tagsDbHooks: the audio tag record's entries of the database's reader table.
#include "catalogmedia/mp3tagsDbHooks.h"

#include <span>

#include "database/dbHooks.h"
#include "readers/media/mp3tags.h"

// The hooks carry a record as pointer and length; each lambda wraps the pair in a span for the tag
// routines. A span copies nothing, so the record must stay readable for its full length during the
// call.
void audioTagInstallDbHooks() {
  dbAudioTagHooks h{};
  h.audioTagText = [](const uint8_t* record, uint32_t length, uint32_t code) {
    return audioTagText(std::span<const uint8_t>(record, length), code);
  };
  h.audioTagNumber = [](const uint8_t* record, uint32_t length, uint32_t code) {
    return audioTagNumber(std::span<const uint8_t>(record, length), code);
  };
  h.summary = [](const uint8_t* record, uint32_t length) {
    return audioTagSummary(std::span<const uint8_t>(record, length));
  };
  dbSetAudioTagHooks(&h);
}
