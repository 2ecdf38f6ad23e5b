// The export settings, the formats, the selection of an export and the job
// that one running export shares between its entry, its worker and the
// writers of its format.
//
// exportSettings is the 54-byte record stored as option 332 "prfExport": a
// little-endian record of fixed layout whose bytes are copied whole wherever
// it travels (options record, dialog, job). expSettingsFromBytes and
// expSettingsToBytes are the only way between the bytes and the fields.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "platform/files.h"

// The source that the export's log lines name.
inline constexpr const char* expLogSource = "export";

// Export format codes; 0 is no format chosen yet.
enum : int32_t {
  expFormatText = 7342,          // text with tabs, ".txt"
  expFormatCsv = 7343,           // comma separated values, ".csv"
  expFormatHtmlReport = 7344,    // HTML, detailed report list
  expFormatXml = 7345,           // XML
  expFormatHtmlSheet = 7346,     // HTML, contact sheet
  expFormatHtmlStructured = 7347,  // HTML, structured contact sheet
};

// One row of the format table.
struct expFormatInfo {
  int32_t code;
  const char16_t* commandName;  // the name after "/efi:"
  uint32_t listStringId;        // the dialog's format list (0: the literal "XML")
  const char16_t* extension;    // with its dot
  uint32_t chooserKind;         // the save chooser's file kind: 0 text, 1 CSV, 2 XML, 5 HTML
  bool html;                    // written by the HTML worker
};
// The six formats, in the order of their codes; null for another code.
const expFormatInfo* expFormat(int32_t code);

#pragma pack(push, 1)
struct exportSettings {
  int32_t format;
  int32_t chooserKind;       // expFormatDefault of format
  uint8_t columnHeaders;     // text and CSV
  uint8_t catalogInfo;       // text, CSV, XML
  uint8_t catalogBarcodes;   // XML, HTML
  uint8_t folderInfo;        // text, CSV, XML
  int32_t levels;            // 9999 all, 1-10, 0 selected items only, -1 catalog info only, -2 names only
  int32_t dateFormat;        // -1 the locale's short date and time, 0 or 2893-2902
  uint8_t includeName;
  uint8_t includeSize;
  uint8_t sizeExact;
  uint8_t includePath;
  uint8_t pathFullyQualified;
  uint8_t includeCatalogName;
  uint8_t includeFiletype;
  uint8_t includeCreator;
  uint8_t includeCreated;
  uint8_t includeModified;
  uint8_t includeLabel;
  uint8_t includeKind;
  uint8_t includeComment;
  uint8_t includeContent;
  uint8_t includeVersion;
  uint8_t includeTags;
  uint8_t includeRating;
  uint8_t includeMediaInfo;
  uint8_t includeMp3Tags;
  uint8_t includeExif;
  uint8_t includeIptc;
  uint8_t reserved41;
  int16_t columns;           // contact sheet columns, 1-12
  uint8_t labelColors;       // HTML
  uint8_t thumbnails;        // XML, HTML
  int16_t thumbnailSize;     // HTML
  uint8_t linkedImages;      // HTML
  uint8_t reserved49;
  int16_t imageSize;         // 0: the pictures at their own size
  int16_t fontSize;          // HTML
};
#pragma pack(pop)
constexpr uint32_t expSettingsSize = 54;
static_assert(sizeof(exportSettings) == expSettingsSize, "the stored export settings are 54 bytes");

// The record of the stored bytes, and the stored bytes of a record.
exportSettings expSettingsFromBytes(const uint8_t bytes[expSettingsSize]);
void expSettingsToBytes(const exportSettings& s, uint8_t bytes[expSettingsSize]);

// Whether the stored bytes may be used (the options load's check): false for
// none; true when format is 0 or 7342-7347, dateFormat -1, 0 or 2893-2902,
// and chooserKind 0, 1, 2 or 5. The other fields are not looked at.
bool expSettingsValid(const uint8_t* bytes);

// The save chooser's file kind of a format: 1 CSV, 2 XML, 5 the HTML
// layouts, 0 every other code.
int32_t expFormatDefault(int32_t format);

// The format of a command-line name ("TXT", "CSV", "HTML", "HTMLcs",
// "HTMLsh", "XML", the whole name, case ignored); 0 for any other. A name
// with the temporary mark is freed.
int32_t expFormatFromName(strBlock name);

// The date form that the field texts take for the settings' dateFormat: -1
// (the locale's short date and time) becomes that form of the conversion
// layer, the fixed codes pass.
int32_t expDateForm(const exportSettings& s);

// Whether the token has children of its own: after tokenNormalize, a catalog
// folder, a catalog, a catalog's root (item id 0) or a folder item. The
// normalised token goes to *normalised when asked.
bool expTokenIsContainer(const Token& t, Token* normalised = nullptr);

// What a selection of 18-byte tokens holds: catalogs (counted at every
// change of catalog id, so A, B, A counts 3), items, found items, containers
// and the total used size. Every output may be null. 0; 22002 (logged) when
// the list's table is shorter than its count, with what was counted so far.
statusCode expSelectionSummary(const DA& tokens, uint32_t* catalogs, uint64_t* items, uint32_t* foundItems,
                               uint32_t* containers, uint64_t* totalSize);

// One running export, made by the export entry and freed by its finish.
struct exportJob {
  strBlock outputPath;       // the file written, from expOutputPath
  pf::fileHandle file;       // the open output file
  exportSettings settings;   // this export's own copy of the stored settings
  DA tokens;                 // 18-byte tokens: the selection
  Token source;              // the origin the caller named (a view's token, an album); zero for none
  uint32_t writtenItems;     // the HTML pages' item counter
  uint64_t totalSize;        // HTML: the selection's used size
  uint8_t askForMedium;      // 1 until the user answers "Ignore All"
};
// A job over a copy of the tokens with a copy of the settings; no output yet.
exportJob expNewJob(const exportSettings& settings, const DA& tokens, const Token& source);
// Frees what the job owns (the file is closed by the finish step).
void expFreeJob(exportJob* job);

// For the HTML layouts: a selection of exactly one token that is (or whose
// found item stands for) a catalog folder or a catalog is replaced by that
// token's direct children, and the token becomes the job's source. Anything
// else leaves the job as it was. 0; -1 when the children cannot be listed
// (the job keeps its list).
statusCode expHtmlExpandSelection(DA* tokens, Token* source);
