// The WMA reader: Windows Media Audio files (".WMA") read through exiftool's
// XML text of the file; the ASF container is not parsed here.
//
// The tags, each the first element of its name in exiftool's text with its
// closing tag (texts with their XML entities decoded, numbers as written):
//   title ASF:Title; artist ASF:Author, else ASF:AlbumArtist; album
//   ASF:AlbumTitle; genre ASF:Genre; encoder ASF:EncodedBy; composer
//   ASF:Composer; lyrics ASF:Lyrics; comment ASF:Description, else
//   ASF:AudioCodecName; track ASF:TrackNumber; channels ASF:AudioChannels;
//   sample rate ASF:AudioSampleRate; year ASF:Year; bit rate ASF:MaxBitrate
//   ("128 kbps").
// A number is the digits at the start of its text (none: 0); track, year
// and channels keep their low 16 bits. The album's track count is not read
// (no ASF tag carries it): it stays 0.
//
// The running time: ASF:Duration ("5.14 s" or "0:01:23") is the file's play
// duration, which covers the preroll too (the presentation times are offset
// by it), so ASF:Preroll (milliseconds) is taken off, as ffprobe does. The
// rest of a time in seconds ("5.16 s", below 30 s) is cut to whole seconds as
// every reader's running time is; that of a clock text, whose seconds
// exiftool rounded, is rounded to the nearest whole second. A file
// is read when exiftool's text holds the ASF:Duration element, whatever its
// value (a clip below a second reads 0 s); one without it stores nothing,
// tags included.
//
// The cover is exiftool's embedded picture (ASF:Picture), taken out through
// the tools; it becomes the cover preview of the request's edge (640 for 0).
//
// Media-info record of a WMA file (type 15), big-endian: 2 seconds (0xFFFF
// above 65,535, the seconds then in tagged value 3), 4 kbit/s, 8 sample rate
// in Hz, 12 channels.
//
// exiftool's text is outside input: every value is looked up in it as a
// string search with its closing tag, numbers are read from at most 255
// bytes, and a picture is only what the tools hand back.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"

// Fills the zeroed holder (and the record, when given: type 15, bit rate,
// sample rate, channels and the running time's low 16 bits) from exiftool's
// text of a file: true when the text holds the ASF:Duration element.
bool wmaTagsFromXml(const strBlock& xml, mediaInfoRecord* record, audioTagHolder* holder);
// The same for the file: exiftool's text read through the tools, and the
// cover picture from it into the holder.
bool wmaReadTags(const strBlock& path, mediaInfoRecord* record, audioTagHolder* holder);
// The running time of ASF:Duration and ASF:Preroll's texts, in whole seconds.
uint32_t wmaSeconds(std::u16string_view duration, std::u16string_view preroll);
// "4:05 WMA, 2 channels, 128 kbps, 44100 Hz" (each value only when set).
strBlock wmaDescription(const mediaInfoRecord& r, bool movie);
// The reader entry (miReader): nothing with scnMp3Tags 0; 1 when the file
// was read and its records were stored for item 0.
uint8_t miGetWMAInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// Registers wmaDescription for media type 15. At start-up.
void wmaInstallTexts();
