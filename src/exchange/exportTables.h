// The columns of the exports: for every field of an item and of a catalog's
// information, in the order the lines and elements hold them, the header of
// the text and CSV column, the XML element's tag (the options' column key
// of its column id) and where the value comes from. The writers of text,
// CSV and XML read the same rows, so that a header stands above its column
// and the XML holds the same fields.
#pragma once
#include <cstdint>
#include <span>

// Where a column's value comes from.
enum : uint8_t {
  expSrcField = 1,  // the token's text of the field id
  expSrcMedia,      // the media-info record: the audio text code (code2: the video text code, 0 none)
  expSrcAudioTag,   // the audio tag record's tag code
  expSrcExif,       // the EXIF record's field code
  expSrcIptc,       // the IPTC record's field code
};

struct expColumn {
  uint8_t switchOffset;    // fixed columns: the offset of the switch in exportSettings; else 0
  uint32_t headerId;       // string id of the text and CSV header; 0: no text or CSV cell (XML
                           // only), or, for the catalog's extra fields, the preferences' names
  const char16_t* header;  // the English header text (null where headerId is 0)
  uint32_t columnId;       // the column id handed to the field writer; its key is the XML tag
  const char16_t* tag;     // that tag
  uint8_t source;          // expSrc*
  uint32_t code;           // the field id or the record's code
  uint32_t code2;          // fixed columns: the field with the row's second switch (sizeExact,
                           // pathFullyQualified); media: the video text code
};

// The column id of the item ID, whose tag is the literal "itemID".
constexpr uint32_t expColumnItemId = 9989;

// The item lines: the fixed part (15 switched columns), the media group (10),
// the MP3 group (15 tags, the lyrics XML only, then ISRC and bpm, XML only),
// the EXIF group (19) and the IPTC group (23 record fields, then 10 token
// fields).
std::span<const expColumn> expFixedColumns();
std::span<const expColumn> expMediaColumns();
std::span<const expColumn> expMp3Columns();
std::span<const expColumn> expExifColumns();
std::span<const expColumn> expIptcColumns();
// The catalog info: the name, the summary fields, the five extra fields and
// the comment.
std::span<const expColumn> expCatalogInfoColumns();
