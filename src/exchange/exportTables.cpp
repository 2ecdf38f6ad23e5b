// The columns of the exports, as data.
#include "exchange/exportTables.h"

#include <cstddef>

#include "exchange/exportSettings.h"

namespace {

// FixedColumns
constexpr expColumn kFixedColumns[] = {
    {offsetof(exportSettings, includeName), 8193, u"Name", 4276, u"name", expSrcField, 1, 0},
    {offsetof(exportSettings, includeSize), 8192, u"Size", 4277, u"size", expSrcField, 105, 1053},
    {offsetof(exportSettings, includePath), 8213, u"Path", 4294, u"path", expSrcField, 6, 63},
    {offsetof(exportSettings, includeCatalogName), 8212, u"Volume", 4292, u"volume", expSrcField, 1, 0},
    {offsetof(exportSettings, includeFiletype), 8195, u"Filetype", 4282, u"ftype", expSrcField, 15, 0},
    {offsetof(exportSettings, includeCreator), 8196, u"Creator", 4283, u"creator", expSrcField, 16, 0},
    {offsetof(exportSettings, includeCreated), 8194, u"Creation Date", 4279, u"crDate", expSrcField, 116, 0},
    {offsetof(exportSettings, includeModified), 8319, u"Modification Date", 4280, u"moDate", expSrcField, 118, 0},
    {offsetof(exportSettings, includeLabel), 8299, u"Label", 4290, u"label", expSrcField, 14, 0},
    {offsetof(exportSettings, includeTags), 8765, u"Tags", 4285, u"tags", expSrcField, 142, 0},
    {offsetof(exportSettings, includeKind), 8351, u"Kind", 4281, u"kind", expSrcField, 8, 0},
    {offsetof(exportSettings, includeRating), 8919, u"Rating", 4405, u"xmpRating", expSrcField, 2127, 0},
    {offsetof(exportSettings, includeComment), 6, u"Comment", 4284, u"comment", expSrcField, 2, 0},
    {offsetof(exportSettings, includeContent), 8763, u"Content", 4299, u"content", expSrcField, 9, 0},
    {offsetof(exportSettings, includeVersion), 8197, u"Version", 4286, u"version", expSrcField, 51, 0},
};
// MediaColumns
constexpr expColumn kMediaColumns[] = {
    {0, 8255, u"Media Info", 4289, u"mediaInfo", expSrcField, 17, 0},
    {0, 8250, u"Duration", 4348, u"duration", expSrcMedia, 124, 320},
    {0, 8444, u"Bitrate", 4350, u"bitrate", expSrcMedia, 120, 0},
    {0, 8621, u"Sampling Rate", 4351, u"samplerate", expSrcMedia, 121, 0},
    {0, 8738, u"Samplesize", 4351, u"samplerate", expSrcMedia, 122, 0},
    {0, 8622, u"Channels", 4352, u"channels", expSrcMedia, 123, 0},
    {0, 9110, u"Audio Tracks", 4336, u"audioTracks", expSrcField, 1750, 0},
    {0, 9104, u"Subtitles", 4337, u"subtitles", expSrcField, 1760, 0},
    {0, 9012, u"Framerate", 4332, u"mvFramerate", expSrcField, 1706, 0},
    {0, 9233, u"Capture fps", 4338, u"captureFps", expSrcField, 1711, 0},
};
// Mp3Columns
constexpr expColumn kMp3Columns[] = {
    {0, 8445, u"Title", 4341, u"title", expSrcAudioTag, 3, 0},
    {0, 8446, u"Artist", 4339, u"artist", expSrcAudioTag, 1, 0},
    {0, 8447, u"Composer", 4345, u"composer", expSrcAudioTag, 7, 0},
    {0, 8448, u"Album", 4340, u"album", expSrcAudioTag, 2, 0},
    {0, 8286, u"Year", 4347, u"year", expSrcAudioTag, 66, 0},
    {0, 91, u"Track", 4349, u"trackNumber", expSrcAudioTag, 68, 0},
    {0, 8287, u"Genre", 4343, u"genre", expSrcAudioTag, 5, 0},
    {0, 8449, u"Encoder", 4344, u"encoder", expSrcAudioTag, 6, 0},
    {0, 6, u"Comment", 4342, u"mp3Comment", expSrcAudioTag, 4, 0},
    {0, 8250, u"Duration", 4348, u"duration", expSrcAudioTag, 67, 0},
    {0, 8351, u"Kind", 4355, u"mp3Kind", expSrcAudioTag, 72, 0},
    {0, 8444, u"Bitrate", 4350, u"bitrate", expSrcAudioTag, 69, 0},
    {0, 8621, u"Sampling Rate", 4351, u"samplerate", expSrcAudioTag, 70, 0},
    {0, 8622, u"Channels", 4352, u"channels", expSrcAudioTag, 71, 0},
    {0, 0, nullptr, 4346, u"lyrics", expSrcAudioTag, 8, 0},
    {0, 0, nullptr, 4354, u"ISRC", expSrcField, 141, 0},
    {0, 0, nullptr, 4353, u"bpm", expSrcField, 1762, 0},
};
// ExifColumns
constexpr expColumn kExifColumns[] = {
    {0, 8646, u"Description", 4362, u"exifImageDescription", expSrcExif, 12234, 0},
    {0, 8455, u"Camera Maker", 4363, u"exifMaker", expSrcExif, 1, 0},
    {0, 8456, u"Camera Model", 4364, u"exifModel", expSrcExif, 2, 0},
    {0, 9011, u"Lens", 4370, u"exifLens", expSrcField, 160, 0},
    {0, 8457, u"Software", 4365, u"exifSoftware", expSrcExif, 3, 0},
    {0, 8458, u"Artist", 4366, u"exifArtist", expSrcExif, 4, 0},
    {0, 8400, u"Copyright", 4367, u"exifCopyright", expSrcExif, 5, 0},
    {0, 6, u"Comment", 4368, u"exifUserComment", expSrcExif, 6, 0},
    {0, 8498, u"Unique ID", 4369, u"exifUniqueImageID", expSrcExif, 7, 0},
    {0, 8451, u"fStop", 4356, u"fStop", expSrcExif, 100, 0},
    {0, 8450, u"Exposure Time", 4357, u"exposureTime", expSrcExif, 101, 0},
    {0, 9305, u"Exposure Bias", 4360, u"exifExposureBias", expSrcField, 165, 0},
    {0, 8452, u"Focal Length", 4358, u"focalLength", expSrcExif, 102, 0},
    {0, 8645, u"ISO", 4359, u"exifISO", expSrcExif, 103, 0},
    {0, 8197, u"Version", 4361, u"exifVersion", expSrcExif, 104, 0},
    {0, 8470, u"Recording Date", 4371, u"exifDateTime", expSrcExif, 105, 0},
    {0, 8414, u"Flash", 4377, u"exifFlash", expSrcExif, 108, 0},
    {0, 8503, u"GPS location", 4380, u"exifGPSlocationFloat", expSrcExif, 111, 0},
    {0, 8627, u"GPS Altitude", 4379, u"exifGPSAltitude", expSrcExif, 110, 0},
};
// IptcColumns
constexpr expColumn kIptcColumns[] = {
    {0, 8366, u"Caption", 4383, u"xmpCaption", expSrcIptc, 122, 0},
    {0, 8372, u"Object Name", 4384, u"xmpObjectName", expSrcIptc, 1, 0},
    {0, 8368, u"Caption Writer", 4385, u"xmpCaptionWriter", expSrcIptc, 2, 0},
    {0, 8370, u"Headline", 4386, u"xmpHeadline", expSrcIptc, 3, 0},
    {0, 8919, u"Rating", 4405, u"xmpRating", expSrcIptc, 127, 0},
    {0, 8386, u"Instructions", 4387, u"xmpInstructions", expSrcIptc, 129, 0},
    {0, 8647, u"Byline", 4388, u"xmpByline", expSrcIptc, 5, 0},
    {0, 8648, u"Byline Title", 4389, u"xmpBylineTitle", expSrcIptc, 6, 0},
    {0, 8382, u"Credit", 4390, u"xmpCredit", expSrcIptc, 7, 0},
    {0, 8384, u"Source", 4391, u"xmpSource", expSrcIptc, 8, 0},
    {0, 8388, u"Recording Date", 4400, u"xmpDateCreated", expSrcIptc, 117, 0},
    {0, 8500, u"Urgency", 4399, u"xmpUrgency", expSrcIptc, 116, 0},
    {0, 8392, u"City", 4392, u"xmpCity", expSrcIptc, 9, 0},
    {0, 8394, u"State", 4393, u"xmpState", expSrcIptc, 10, 0},
    {0, 8396, u"Country", 4394, u"xmpCountry", expSrcIptc, 11, 0},
    {0, 8376, u"Category", 4396, u"xmpCategories", expSrcIptc, 121, 0},
    {0, 8374, u"Keyword", 4397, u"xmpKeywords", expSrcIptc, 120, 0},
    {0, 9032, u"Persons", 4401, u"xmpPeople", expSrcIptc, 136, 0},
    {0, 9084, u"Annotations", 4406, u"xmpCustomFields", expSrcIptc, 140, 0},
    {0, 8400, u"Copyright", 4398, u"xmpCopyright", expSrcIptc, 15, 0},
    {0, 8649, u"Location", 4403, u"xmpLocation", expSrcIptc, 124, 0},
    {0, 8499, u"Transmission", 4395, u"xmpTransmission", expSrcIptc, 12, 0},
    {0, 8650, u"Usage Terms", 4404, u"xmpUsageTerms", expSrcIptc, 126, 0},
    {0, 9204, u"Alt Text", 4407, u"xmpAltText", expSrcField, 2141, 0},
    {0, 9205, u"Extended Description", 4408, u"xmpExtendedDescription", expSrcField, 2142, 0},
    {0, 9151, u"Creator Address", 4409, u"xmpContactAddress", expSrcField, 2170, 0},
    {0, 9152, u"Creator City", 4410, u"xmpContactCity", expSrcField, 2171, 0},
    {0, 9153, u"Creator Region", 4411, u"xmpContactState", expSrcField, 2172, 0},
    {0, 9154, u"Creator PostalCode", 4412, u"xmpContactZIPCode", expSrcField, 2173, 0},
    {0, 9155, u"Creator Country", 4413, u"xmpContactCountry", expSrcField, 2174, 0},
    {0, 9156, u"Creator Work Telephone", 4414, u"xmpContactPhone", expSrcField, 2175, 0},
    {0, 9157, u"Creator Work Email", 4415, u"xmpContactEmail", expSrcField, 2176, 0},
    {0, 9158, u"Creator Work URL", 4416, u"xmpContactWebsite", expSrcField, 2177, 0},
};
// CatalogInfoColumns
constexpr expColumn kCatalogInfoColumns[] = {
    {0, 8193, u"Name", 4276, u"name", expSrcField, 1, 0},
    {0, 8192, u"Size", 4277, u"size", expSrcField, 105, 0},
    {0, 8341, u"Unused", 4301, u"unused", expSrcField, 107, 0},
    {0, 8346, u"Files", 4312, u"files", expSrcField, 109, 0},
    {0, 8347, u"Folders", 4313, u"folders", expSrcField, 110, 0},
    {0, 8194, u"Creation Date", 4279, u"crDate", expSrcField, 116, 0},
    {0, 8319, u"Modification Date", 4280, u"moDate", expSrcField, 118, 0},
    {0, 8299, u"Label", 4290, u"label", expSrcField, 14, 0},
    {0, 8496, u"Serial Number", 4308, u"serialNo", expSrcField, 25, 0},
    {0, 8502, u"Location", 4309, u"location", expSrcField, 24, 0},
    {0, 0, nullptr, 4303, u"catExtra1", expSrcField, 26, 0},
    {0, 0, nullptr, 4304, u"catExtra2", expSrcField, 27, 0},
    {0, 0, nullptr, 4305, u"catExtra3", expSrcField, 28, 0},
    {0, 0, nullptr, 4306, u"catExtra4", expSrcField, 29, 0},
    {0, 0, nullptr, 4307, u"catExtra5", expSrcField, 30, 0},
    {0, 6, u"Comment", 4284, u"comment", expSrcField, 2, 0},
};

}  // namespace

// The first value of a row is the byte offset of its switch in exportSettings: 20 for the name,
// after five 4-byte groups, and 21 for the size. offsetof keeps the rows right if the record's
// layout changes. Six switches have no row: sizeExact, pathFullyQualified and the four for media
// info, MP3 tags, Exif and IPTC. Name and Volume both read field 1, so a row cannot be told by its
// field number alone. The span refers to a constant table and stays valid for the whole run.
std::span<const expColumn> expFixedColumns() { return kFixedColumns; }
// The rows begin with 0 because they have no switch of their own; taken as an offset, it would
// point at the low byte of format, so these rows must not go through the switch test that suits
// the fixed columns. Two sources are mixed here, expSrcField and expSrcMedia, and a value number
// has meaning only together with its source. Duration is the one row outside the fixed columns
// whose last value is not 0.
std::span<const expColumn> expMediaColumns() { return kMediaColumns; }
// The last three rows, lyrics, ISRC and bpm, have a null literal and a 0 string number, so code
// that takes a heading from a row must allow for none. Duration, bitrate, samplerate and channels
// bear the same short names as in the media table but draw on the audio tags: duration is number
// 67 here and 124 there. Comment and Kind have short names of their own, mp3Comment and mp3Kind,
// which keeps them apart from the fixed columns.
std::span<const expColumn> expMp3Columns() { return kMp3Columns; }
// Rows come back in the order they are written, which is not the order of their numbers: GPS
// location, 111, stands before GPS Altitude, 110. Lens and Exposure Bias are read through
// expSrcField and the others through expSrcExif, so the source has to be taken from each row and
// not assumed for the whole table. Number 1 is the camera maker here, but the artist among the
// audio tags.
std::span<const expColumn> expExifColumns() { return kExifColumns; }
// The rows up to Usage Terms use expSrcIptc; the ten from Alt Text on use expSrcField with numbers
// from 2141 to 2177. The rating appears both here and in the fixed columns under the same short
// name xmpRating, once as expSrcIptc 127 and once as expSrcField 2127, so output that joins the
// two tables meets that name twice.
std::span<const expColumn> expIptcColumns() { return kIptcColumns; }
// Describes a catalog as a whole, and each row reads through expSrcField. Name, size, dates, label
// and comment use the same field numbers as the fixed columns, yet the size row ends in 0 where
// the fixed one has 1053, so the two rows are not interchangeable. The five catExtra rows run in
// step, 4303 to 4307 with fields 26 to 30, and have no literal heading. Having no switch offsets,
// the rows cannot be turned off one by one through the settings record.
std::span<const expColumn> expCatalogInfoColumns() { return kCatalogInfoColumns; }
