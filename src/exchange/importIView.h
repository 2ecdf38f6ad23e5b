// The iView / Expression Media importer: an XML catalog export (root
// "CatalogType") becomes one new catalog per volume named in the items'
// paths, with the folder tree of each volume and one item per media item:
// name, size, dates, label, preview, media-info record and, by media type,
// its EXIF and IPTC records (pictures) or its audio tags (audio).
//
// The file is walked twice: the first pass makes a catalog for each volume
// in the order its first item appears and counts the items; the second
// imports them. Paths follow the Catalog element's pathType ("MAC",
// "Posix", "DOS"; exchange/importPaths.h); without one every item goes into
// the root of one catalog with an empty name. Item ids of a catalog start at
// 2. Everything is handed over, saved with its previews, only after the
// whole file was read: a stop adds no catalog.
//
// A ThumbnailSource is read only inside the export's folder: its ":"
// (and "/", "\") separated components may not be empty, "." or "..", and the
// file, its links resolved, must lie inside that folder; a refusal is
// logged and the item gets no preview.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "core/status.h"
#include "exchange/importPaths.h"
#include "platform/xmlReader.h"
#include "readers/image/iptcReader.h"
#include "readers/media/mp3tags.h"

// One volume's catalog with its previews.
struct ivCatalog {
  impVolumeCatalog record;
  blobWriter previews{};
  bool previewsOpen = false;
};
using ivCatalogList = std::vector<std::unique_ptr<ivCatalog>>;

// Makes the catalog of a volume (texts: the volume's name twice, comment
// string 8631; its folder-path cache with root 1 and the separator; its
// preview writer, past the size limit with option 555) and appends it: 0 or
// the failing step's status (nothing appended).
statusCode ivImpNewCatalog(std::string_view volume, ivCatalogList* list, uint32_t targetFolderId, char separator);

// The names of the user fields, in the order of the UserFieldList element
// (a null element: none), each logged.
std::vector<std::string> ivImpReadUserFieldList(pf::xmlNode list);

// The user-field text of an item's UserFields element: a line
// "name=value" for each child whose name, after its first ten characters,
// reads as a field number from 1 to the number of fields; lines joined by
// line feeds.
std::string ivImpUserFieldsText(pf::xmlNode userFields, const std::vector<std::string>& fields);

// Puts an annotation of a picture into the IPTC holder: true when the
// element's name begins with one of the holder's field names (letter case
// ignored; "AuthorTitle" fills the by-line title only). A text field takes
// the text; categories and keywords add a line (CR between), people a line
// (CR LF between); EventDate sets the date.
bool ivImpIptcAnnotation(std::string_view name, std::string_view text, iptcStrings* iptc);

// Puts an annotation of an audio item into the tag holder: Product the
// title, Author the artist, Headline the album, Caption the comment. 0; -1
// without a holder.
int ivImpAudioAnnotation(std::string_view name, std::string_view text, audioTagHolder* audio);

// The media type code of a MediaType text (four characters, letter case
// ignored, trailing blanks part of the code), 0 for any other.
uint16_t ivImpMediaTypeCode(std::string_view mediaType);

// The file a ThumbnailSource text names inside the export's folder: true
// with its path; false (logged) when the text is refused or leads out.
bool ivImpThumbnailPath(const std::string& exportFolder, std::string_view source, std::string* path);

// Imports the export at path (its folder holds the thumbnails) into the
// target catalog folder: the last hand-over's status (0 when there is no
// catalog); 22036 after a stop.
statusCode xmlImpIView(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId, const strBlock& path);
