// The name tables of the query model: scopes, attributes, operators by
// attribute, value classes and kind values, each in its own order (look-ups
// by name take the first match, by code the first row with the code).
#pragma once
#include <iterator>

#include "search/queryEngine.h"

// Labels 1 to 15 have the code of their number plus 5, so label3 is 8 and code 5 means no label.
// Codes 4 and 21 have no row. queryXMLText writes scope names into query files, so a renamed entry
// would no longer match files already saved.
constexpr queryNameRow qtScopes[] = {
    {0, "all"}, {1, "currentSelection"}, {2, "foundItems"}, {3, "catalogMetadata"}, {5, "nolabel"},
    {6, "label1"}, {7, "label2"}, {8, "label3"}, {9, "label4"}, {10, "label5"}, {11, "label6"},
    {12, "label7"}, {13, "label8"}, {14, "label9"}, {15, "label10"}, {16, "label11"}, {17, "label12"},
    {18, "label13"}, {19, "label14"}, {20, "label15"}, {22, "withFileCheck"}, {23, "withoutFileCheck"},
};

// The codes select the operator table in qtOperatorTable, so a new attribute needs a case there
// too, or it has no operators. Codes 3, 12 and 24 have no row.
constexpr queryNameRow qtAttributes[] = {
    {0, "AnyText"}, {1, "Kind"}, {2, "Name"}, {4, "Rating"}, {5, "MP3Info"}, {6, "Duration"}, {7, "Photo"},
    {8, "Video"}, {9, "IPTC"}, {10, "EXIF"}, {11, "Resolution"}, {13, "Comment"}, {14, "Content"},
    {15, "Size"}, {16, "CreationDate"}, {17, "ModificationDate"}, {18, "Version"}, {19, "Path"},
    {20, "Label"}, {21, "Tags"}, {22, "People"}, {23, "Annotations"}, {25, "FileCheck"}, {26, "FileType"},
    {27, "Creator"},
};

// readRow compares against these names as literals of its own. A class added or renamed here needs
// the same change there, otherwise its rows are not added on reading.
constexpr queryNameRow qtValueClasses[] = {
    {234, "string"}, {235, "boolean"}, {236, "date"}, {237, "number"}, {238, "rational"}, {239, "coordinate"},
    {240, "kindlist"}, {241, "labellist"},
};

// The rows are not in code order. Code 15 stands twice: "archive" and "ZIP" both read as 15, but
// 15 is written as "archive" because that row comes first. Swapping the two would change the files
// written.
constexpr queryNameRow qtKinds[] = {
    {14, "folder"}, {0, "media"}, {1, "song"}, {2, "mp3"}, {4, "photo"}, {5, "raw"}, {6, "movie"},
    {9, "document"}, {10, "text"}, {11, "comic"}, {12, "font"}, {3, "audioTrack"}, {15, "archive"},
    {15, "ZIP"}, {8, "application"}, {17, "alias"}, {16, "invisible"},
};

// Operator codes have a meaning only together with their attribute; the same number or name can
// differ from table to table.
constexpr queryNameRow qtOps0[] = {
    {0, "contains"}, {1, "beginsWith"}, {2, "endsWith"}, {3, "is"}, {4, "isnot"}, {5, "doesntContain"},
    {6, "anyOrPathContains"},
};
// Shared by four attributes, so a row added here appears for all of them. The negative is spelled
// "isnt" here, but "isnot" in the text tables and "isNot" for dates.
constexpr queryNameRow qtOps1_20_26_27[] = {
    {0, "is"}, {1, "isnt"},
};
// Agrees with qtOps0 for codes 0 to 5, but code 6 has another name and 12 exists only here, so the
// two cannot share one table.
constexpr queryNameRow qtOps2[] = {
    {0, "contains"}, {1, "beginsWith"}, {2, "endsWith"}, {3, "is"}, {4, "isnot"}, {5, "doesntContain"},
    {12, "wasRenamed"}, {6, "nameOrPathContains"},
};
// Less and more are 2 and 3 here, not 1 and 2 as for duration and size, because 1 is taken by the
// negative.
constexpr queryNameRow qtOps4[] = {
    {0, "is"}, {1, "isnt"}, {2, "less"}, {3, "more"}, {5, "hasRating"},
};
// Grouped by subject and not sorted by code: year, at 26, stands before the sample rate, at 18. A
// search must not assume ascending codes.
constexpr queryNameRow qtOps5[] = {
    {0, "id3Contains"}, {1, "title"}, {2, "artist"}, {3, "album"}, {4, "comment"}, {5, "createdBy"},
    {6, "genre"}, {7, "composer"}, {8, "lyrics"}, {14, "bitrateIs"}, {15, "bitrateLess"}, {16, "bitrateMore"},
    {26, "year"}, {27, "yearBefore"}, {28, "yearAfter"}, {30, "isrc"}, {18, "sampleRateIs"},
    {19, "sampleRateLess"}, {20, "sampleRateMore"}, {22, "sampleSizeIs"}, {23, "sampleSizeLess"},
    {24, "sampleSizeMore"}, {10, "isMono"}, {11, "isStereo"}, {12, "numChannelsIs"},
};
// Equal, less and more are 0, 1 and 2, the same numbering as for sizes in qtOps15.
constexpr queryNameRow qtOps6[] = {
    {0, "sameDuration"}, {1, "shorterDuration"}, {2, "longerDuration"},
};
// Height (5 to 7) and width (9 to 11) run in parallel as is, less, more, with the width code 4
// higher. Codes 21 and 22 concern the shape of the preview, 0 and 1 that of the photo itself.
constexpr queryNameRow qtOps7[] = {
    {0, "photoIsLandscape"}, {1, "photoIsPortrait"}, {2, "photoIsSquare"}, {3, "photoIsPanorama"},
    {5, "photoHeightIs"}, {6, "photoHeightLess"}, {7, "photoHeightMore"}, {9, "photoWidthIs"},
    {10, "photoWidthLess"}, {11, "photoWidthMore"}, {13, "photoBlackAndWhite"}, {14, "photo8Bit"},
    {15, "photo16Bit"}, {16, "photo24Bit"}, {18, "photoHasPreview"}, {19, "photoHasNoPreview"},
    {21, "photoPreviewIsLandscape"}, {22, "photoPreviewIsPortrait"},
};
// The comparisons run in opposite order: for the bitrate 11 is more and 12 is less, while for the
// frame rate 7 is less and 8 is more.
constexpr queryNameRow qtOps8[] = {
    {0, "videoCodecIs"}, {1, "videoCodecIsNot"}, {3, "videoAspectRatioIs"}, {10, "videoBitrateIs"},
    {11, "videoBitrateIsMore"}, {12, "videoBitrateIsLess"}, {5, "videoFPSIs"}, {6, "videoFPSIsNot"},
    {7, "videoFPSIsLessThan"}, {8, "videoFPSIsMoreThan"}, {14, "videoHasSubtitles"},
    {15, "videoHasMultipleSubtitles"}, {16, "videoHasNoSubtitles"}, {17, "videoHasChapters"},
    {18, "videoHasNoChapters"}, {20, "videoHasNoAudio"}, {21, "videoHasOneAudio"},
    {22, "videoHasMultipleAudio"}, {23, "videoHas51"}, {24, "videoHas71"}, {25, "videoOneAudioCodecIs"},
};
// Code 15 stands twice. Both names are understood on reading, but the first, "iptcDateIsAnyYear",
// is the one written, so the hidden name must stay second.
constexpr queryNameRow qtOps9[] = {
    {0, "anyIptcContains"}, {1, "iptcCaptionContains"}, {2, "iptcCaptionWriterContains"},
    {3, "iptcHeadlineContains"}, {4, "iptcObjectNameContains"}, {6, "iptcKeywordContains"},
    {7, "iptcCategoryContains"}, {9, "iptcAuthorContains"}, {10, "iptcAuthorTitleContains"},
    {11, "iptcCreditContains"}, {12, "iptcSourceContains"}, {25, "iptcUsageTermsContains"},
    {23, "iptcInstructionsContains"}, {14, "iptcDateIs"}, {15, "iptcDateIsAnyYear"},
    {15, "iptcHiddenDateIsAnyYear"}, {16, "iptcDateIsBefore"}, {17, "iptcDateIsAfter"},
    {18, "iptcLocationContains"}, {19, "iptcCityContains"}, {20, "iptcStateContains"},
    {21, "iptcCountryContains"}, {24, "iptcReferenceContains"}, {26, "iptcCopyrightContains"},
    {27, "iptcPriorityIs"}, {29, "iptcHasIPTC"},
};
// The four season rows, 5347 to 5350, let a season row be saved under the season's own name:
// queryXMLText looks up the low 16 bits of the row's number here, so 5349 gives
// "exifCreatedIsSummer".
constexpr queryNameRow qtOps10[] = {
    {0, "anyExifContains"}, {1, "exifMakerContains"}, {2, "exifCameraContains"}, {3, "exifLensNameContains"},
    {4, "exifSoftwareContains"}, {5, "exifUserCommentContains"}, {6, "exifUniqueIDContains"},
    {8, "exifFlash"}, {9, "exifISO"}, {10, "exifISOlower"}, {11, "exifISOhigher"}, {13, "exifCreatedIs"},
    {14, "exifCreatedIsAnyYear"}, {15, "exifCreatedBefore"}, {16, "exifCreatedAfter"},
    {17, "exifCreatedInYear"}, {18, "exifCreatedInMonth"}, {19, "exifCreatedInMonthAnyYear"},
    {20, "exifCreatedInSeason"}, {21, "exifDateOnThisDay"}, {22, "exifCreateInRecent"},
    {100, "exifCreatedDateAndTimeIs"}, {23, "exifHasNoDateCreated"}, {5347, "exifCreatedIsWinter"},
    {5348, "exifCreatedIsSpring"}, {5349, "exifCreatedIsSummer"}, {5350, "exifCreatedIsAutumn"},
    {25, "exifExposureIs"}, {26, "exifExposureLessThan"}, {27, "exifExposureMoreThan"}, {28, "exifFStopIs"},
    {29, "exifFStopLessThan"}, {30, "exifFStopMoreThan"}, {31, "exifFocalLenIs"},
    {32, "exifFocalLenLessThan"}, {33, "exifFocalLenMoreThan"}, {35, "exifHasEXIF"}, {36, "exifHasGPS"},
    {37, "exifHasNoGPS"}, {39, "exifGPSaltAbove"}, {40, "exifGPSaltBelow"}, {41, "exifHiddenNearGPS"},
    {42, "exifHiddenGPSRange"},
};
// The code is a position and not the size in the name: code 3 is "resolution8mp". Code 9 separates
// the megapixel steps from the named sizes.
constexpr queryNameRow qtOps11[] = {
    {0, "resolution2mp"}, {1, "resolution4mp"}, {2, "resolution6mp"}, {3, "resolution8mp"},
    {4, "resolution10mp"}, {5, "resolution12mp"}, {6, "resolution15mp"}, {7, "resolution20mp"},
    {8, "resolution32mp"}, {10, "resolutionSmall"}, {11, "resolutionMedium"}, {12, "resolutionLarge"},
    {13, "resolutionHD"}, {14, "resolutionFullHD"}, {15, "resolutionUHD4K"}, {16, "resolution8K"},
};
// Serves attributes 13 and 18, so version rows are saved with "hasComment" and "hasNoComment" too.
// Code 6, a path search in qtOps0 and qtOps2, is left out.
constexpr queryNameRow qtOps13_18[] = {
    {0, "contains"}, {1, "beginsWith"}, {2, "endsWith"}, {3, "is"}, {4, "isnot"}, {5, "doesntContain"},
    {7, "hasComment"}, {8, "hasNoComment"},
};
// Code 999 stands between 1 and 3, which does no harm as rows are found by value and not by index.
constexpr queryNameRow qtOps14[] = {
    {0, "contentContains"}, {1, "contentDoesntContain"}, {999, "contentRegex"}, {3, "hasContent"},
};
constexpr queryNameRow qtOps15[] = {
    {0, "sameSize"}, {1, "sizeLess"}, {2, "sizeMore"},
};
// Shared by creation and modification date. The names go into files as spelled, including the
// capital in "CreatedIsNotModified".
constexpr queryNameRow qtOps16_17[] = {
    {0, "is"}, {1, "isNot"}, {2, "isBefore"}, {3, "isAfter"}, {5, "anyYear"}, {6, "isInYear"},
    {7, "isInMonth"}, {8, "isInMonthAnyYear"}, {9, "fdIsInRecentDays"}, {18, "isTimeBefore"},
    {19, "isTimeAfter"}, {20, "isTime"}, {11, "createdIsModified"}, {12, "CreatedIsNotModified"},
    {13, "isEXIFRecordingDate"}, {14, "isNotEXIFRecordingDate"}, {15, "isXMPDate"}, {16, "isNotXMPDate"},
};
// Code 1 is "doesntContain" here but "beginsWith" in qtOps0, so a code must not be carried over
// when the attribute of a row changes.
constexpr queryNameRow qtOps19[] = {
    {0, "contains"}, {1, "doesntContain"}, {2, "pathOrNameContains"}, {4, "folderContains"},
    {5, "folderDoesntContain"}, {7, "inArchive"}, {8, "notInArchive"}, {10, "fldDepthIs"},
    {11, "fldDepthIsLess"}, {12, "fldDepthIsMore"},
};
// Has the same codes as qtOps22 for the same tests; only the names differ.
constexpr queryNameRow qtOps21[] = {
    {0, "oneTagIs"}, {1, "oneTagContains"}, {2, "noTagIs"}, {3, "noTagContains"}, {5, "hasTags"},
    {6, "hasNoTags"},
};
constexpr queryNameRow qtOps22[] = {
    {0, "onePeopleIs"}, {1, "onePeopleContains"}, {2, "noPeopleIs"}, {3, "noPeopleContains"},
    {5, "hasPeople"}, {6, "hasNoPeople"},
};
// Codes 0 and 1 test any annotation, 4 to 9 a single one.
constexpr queryNameRow qtOps23[] = {
    {0, "anyContains"}, {1, "anyIs"}, {2, "hasAnnotations"}, {4, "oneContains"}, {5, "oneDoesntContain"},
    {6, "oneIs"}, {7, "oneIsNOT"}, {8, "beginsWith"}, {9, "endsWith"}, {11, "isEmpty"}, {12, "notEmpty"},
};
// Code 1, the negative in qtOps1_20_26_27, has no row here.
constexpr queryNameRow qtOps25[] = {
    {0, "is"}, {2, "hasFileCheck"}, {3, "hasNoFileCheck"},
};

// The operator table of an attribute; no rows for one without.
inline queryTable qtOperatorTable(int16_t attribute) {
  // The tables have static storage, so the returned pointer stays valid. Taking the length with
  // std::size makes an added row count by itself.
  switch (attribute) {
    case 0: return {qtOps0, std::size(qtOps0)};
    case 1: case 20: case 26: case 27: return {qtOps1_20_26_27, std::size(qtOps1_20_26_27)};
    case 2: return {qtOps2, std::size(qtOps2)};
    case 4: return {qtOps4, std::size(qtOps4)};
    case 5: return {qtOps5, std::size(qtOps5)};
    case 6: return {qtOps6, std::size(qtOps6)};
    case 7: return {qtOps7, std::size(qtOps7)};
    case 8: return {qtOps8, std::size(qtOps8)};
    case 9: return {qtOps9, std::size(qtOps9)};
    case 10: return {qtOps10, std::size(qtOps10)};
    case 11: return {qtOps11, std::size(qtOps11)};
    case 13: case 18: return {qtOps13_18, std::size(qtOps13_18)};
    case 14: return {qtOps14, std::size(qtOps14)};
    case 15: return {qtOps15, std::size(qtOps15)};
    case 16: case 17: return {qtOps16_17, std::size(qtOps16_17)};
    case 19: return {qtOps19, std::size(qtOps19)};
    case 21: return {qtOps21, std::size(qtOps21)};
    case 22: return {qtOps22, std::size(qtOps22)};
    case 23: return {qtOps23, std::size(qtOps23)};
    case 25: return {qtOps25, std::size(qtOps25)};
    // A zero count lets a loop over the result end before it touches the null pointer.
    default: return {nullptr, 0};
  }
}
