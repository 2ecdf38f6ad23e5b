// The export settings, the format table, the selection summary and the job.
#include "exchange/exportSettings.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "core/conversion.h"
#include "core/log.h"
#include "database/dbCatFolders.h"
#include "database/dbCatValues.h"
#include "database/dbFieldIds.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "system/uiServices.h"  // uiFileKindXml

static_assert(std::endian::native == std::endian::little,
              "the stored export settings are little-endian and copied as they lie in memory");

namespace {

// Rows are found by code through expFormat, not by position. Every code in kNameOrder needs a row
// here, because expFormatFromName dereferences the lookup's result directly.
constexpr expFormatInfo kFormats[] = {
    {expFormatText, u"TXT", 8317, u".txt", 0, false},
    {expFormatCsv, u"CSV", 8329, u".csv", 1, false},
    {expFormatHtmlReport, u"HTML", 8812, u".html", 5, true},
    {expFormatXml, u"XML", 0, u".xml", uiFileKindXml, false},
    {expFormatHtmlSheet, u"HTMLcs", 8810, u".html", 5, true},
    {expFormatHtmlStructured, u"HTMLsh", 8811, u".html", 5, true},
};

// The order in which the command-line names are compared.
constexpr int32_t kNameOrder[] = {expFormatText,       expFormatCsv,           expFormatHtmlReport,
                                  expFormatHtmlSheet, expFormatHtmlStructured, expFormatXml};

// Folds only a to z, by subtracting 32 ('h' 104 becomes 'H' 72), so the result does not depend on
// the locale and any other character must match exactly. The length test keeps "HTML" from
// matching "HTMLcs".
bool sameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The pointer leads into the constant table: it stays valid for the whole run and is not the
// caller's to free.
const expFormatInfo* expFormat(int32_t code) {
  for (const expFormatInfo& f : kFormats)
    if (f.code == code) return &f;
  return nullptr;
}

// The array bound in the parameter is not enforced, since it decays to a pointer; the caller must
// supply all 54 bytes. Copying also means that the bytes need no particular alignment.
exportSettings expSettingsFromBytes(const uint8_t bytes[expSettingsSize]) {
  exportSettings s;
  std::memcpy(&s, bytes, expSettingsSize);
  return s;
}

// The record is packed and has no padding, so the reserved bytes travel too and a round trip gives
// back the same 54 bytes.
void expSettingsToBytes(const exportSettings& s, uint8_t bytes[expSettingsSize]) {
  std::memcpy(bytes, &s, expSettingsSize);
}

bool expSettingsValid(const uint8_t* bytes) {
  if (!bytes) return false;
  const exportSettings s = expSettingsFromBytes(bytes);
  // Format 0 has no row in the table and is therefore admitted by itself; 7348, for example, finds
  // no row and fails.
  const bool format = s.format == 0 || expFormat(s.format) != nullptr;
  // -1 is the dialog's "default local date format": kept, so that the
  // choice survives a restart.
  const bool date = s.dateFormat == -1 || s.dateFormat == 0 ||
                    (s.dateFormat >= int32_t(cnvDateDots) && s.dateFormat <= int32_t(cnvDateDots2));
  // Checked by itself and not against the format: a record with the XML format and chooser kind 5
  // passes.
  const bool kind = s.chooserKind == 0 || s.chooserKind == 1 || s.chooserKind == 2 || s.chooserKind == 5;
  return format && date && kind;
}

// The 0 for an unknown code is also the kind of the text format, so the result cannot tell the two
// apart.
int32_t expFormatDefault(int32_t format) {
  const expFormatInfo* f = expFormat(format);
  return f ? int32_t(f->chooserKind) : 0;
}

int32_t expFormatFromName(strBlock name) {
  int32_t code = 0;
  const std::u16string_view n = strView(name);
  if (!n.empty())
    for (int32_t c : kNameOrder)
      if (sameNoCase(n, expFormat(c)->commandName)) {
        code = c;
        break;
      }
  // The loop leaves by break and not by return so that this line is always reached. It must come
  // last, because n is a view into the name's storage.
  strFreeIfTemp(&name);
  return code;
}

int32_t expDateForm(const exportSettings& s) {
  return s.dateFormat == -1 ? int32_t(cnvDateShortTime) : s.dateFormat;
}

namespace {

// What a selection's summary adds up.
struct summaryCounts {
  uint32_t catalogs = 0, found = 0;
  uint64_t items = 0;
  bool haveLast = false;  // lastCatalog holds the catalog of the token before
  // Means something only once haveLast is set. Without that flag a first token whose catalog id is
  // 0 would equal this initial 0 and not be counted.
  uint32_t lastCatalog = 0;
};

// A folder whose summary cannot be read adds nothing and the walk goes on. lastCatalog is left
// alone, so a run of one catalog continues across a folder in between.
void countCatalogFolder(summaryCounts& c, const Token& t) {
  catFldSummary fs{};
  if (dbCatFldSummary(t.id1, &fs) != stOk) return;
  c.catalogs += fs.catalogs;
  c.items += fs.files + fs.folders;
}

// A catalog counts its items, an item itself; a run of tokens of one catalog
// counts that catalog once.
void countInCatalog(summaryCounts& c, const Token& t) {
  if (!c.haveLast || t.id2 != c.lastCatalog) ++c.catalogs;
  c.haveLast = true;
  c.lastCatalog = t.id2;
  // Tokens are not checked for overlap: a catalog of three items followed by one of those items
  // gives one catalog and 3 + 1 = 4 items.
  c.items += t.kind == tokenKindCatalog ? dbCatValue(t.id2, fieldItemCount) : 1;
}

// The catalog behind the hit is not counted, and the run kept in lastCatalog is not broken.
void countFoundItem(summaryCounts& c, const Token&) {
  ++c.found;
  ++c.items;
}

// The export's column of the kind table: which tokens of the kind the
// export walks into (by the normalised token; other kinds are written as
// one row), and what a token of the kind adds to a selection's summary.
struct exportColumns {
  // Either pointer may be null, so callers test it before the call.
  bool (*container)(const Token& n);
  void (*count)(summaryCounts& c, const Token& t);
};
constexpr auto always = [](const Token&) { return true; };
// The top level, or an item flagged as a folder.
constexpr auto folderItem = [](const Token& n) {
  // The id is tested first, so dbItemFlags is never asked about item 0, the catalog's root.
  return n.id3 == 0 || (dbItemFlags(n.id2, n.id3) & 0x80000000u) != 0;
};
// Found items need no container test: one that can be resolved has become another kind by the time
// container is looked up, and one that cannot is no container. Their count function is still
// needed, since counting uses the token as selected.
constexpr tokenKindColumns<exportColumns> kExport{
    {{tokenKindCatFolder}, {always, countCatalogFolder}},
    {{tokenKindCatalog}, {always, countInCatalog}},
    {{tokenKindItem}, {folderItem, countInCatalog}},
    {{tokenKindFoundItem}, {nullptr, countFoundItem}},
};

}  // namespace

bool expTokenIsContainer(const Token& t, Token* normalised) {
  // Normalising works on a copy, which leaves the caller's token as it was. The result is handed
  // out even when the answer is false.
  Token copy = t;
  const Token n = tokenNormalize(copy, false);
  if (normalised) *normalised = n;
  const auto container = kExport.of(n).container;
  return container && container(n);
}

statusCode expSelectionSummary(const DA& tokens, uint32_t* catalogs, uint64_t* items, uint32_t* foundItems,
                               uint32_t* containers, uint64_t* totalSize) {
  summaryCounts counts;
  uint32_t boxes = 0;
  uint64_t size = 0;
  statusCode st = stOk;
  const uint64_t n = tokens.count;
  // This check precedes the walk, so a list that fails it leaves zero in each output asked for. An
  // empty list passes even without a table.
  if (n && (!tokens.data || tokens.elementSize != sizeof(Token) || tokens.capacity < n)) {
    logErr(stNotFound, expLogSource, __LINE__, int64_t(n), int64_t(tokens.capacity));
    st = stNotFound;
  } else {
    for (uint64_t i = 0; i < n; ++i) {
      Token t;
      // Tokens lie 18 bytes apart and may be unaligned, hence the copy.
      std::memcpy(&t, tokens.data + i * sizeof(Token), sizeof(Token));
      if (const auto count = kExport.of(t).count) count(counts, t);
      // Unlike the count above, this looks at the normalised token: a found item that stands for a
      // folder adds one to the found items and one to the containers. The lookups are made only
      // when the caller wants the number.
      if (containers) {
        Token copy = t;
        const Token norm = tokenNormalize(copy, false);
        if (norm.kind == tokenKindCatFolder || norm.kind == tokenKindCatalog ||
            (norm.kind == tokenKindItem && dbTokenIsFolder(norm, kindIdFolder)))
          ++boxes;
      }
      if (totalSize) size += dbTokenValue(t, 106);
    }
  }
  if (catalogs) *catalogs = counts.catalogs;
  if (items) *items = counts.items;
  if (foundItems) *foundItems = counts.found;
  if (containers) *containers = boxes;
  if (totalSize) *totalSize = size;
  return st;
}

exportJob expNewJob(const exportSettings& settings, const DA& tokens, const Token& source) {
  exportJob j{};
  j.file = -1;
  j.settings = settings;
  // Room for at least one token, so an empty selection still has a table of the right element
  // size.
  memInitDA(&j.tokens, sizeof(Token), tokens.count ? tokens.count : 1, false);
  // A list with another element size is not copied; the job then starts with no tokens and no
  // error is reported.
  if (tokens.count && tokens.data && tokens.elementSize == sizeof(Token)) memAppendDAtoDA(&j.tokens, &tokens);
  j.source = source;
  j.askForMedium = 1;
  return j;
}

void expFreeJob(exportJob* job) {
  if (!job) return;
  memFreeDA(&job->outputPath);
  memFreeDA(&job->tokens);
  *job = exportJob{};
  // Needed again after the reset, because a fresh exportJob has 0 here and not the -1 that
  // expNewJob uses before a file is open.
  job->file = -1;
}

statusCode expHtmlExpandSelection(DA* tokens, Token* source) {
  if (!tokens || tokens->count != 1 || !tokens->data) return stOk;
  Token t;
  std::memcpy(&t, tokens->data, sizeof(Token));
  if (t.kind == tokenKindFoundItem) t = tokenNormalize(t, false);  // the catalog entry it stands for
  if (t.kind != tokenKindCatFolder && t.kind != tokenKindCatalog) return stOk;
  // Fetched before the old list is freed, so a failure can return with the selection untouched.
  DA children = tokenChildren(t, 0);
  // A null table with a count marks a failed listing; a null table with count 0 is merely an empty
  // container and goes on.
  if (!children.data && children.count) return stFail;
  memFreeDA(tokens);
  *tokens = children;
  // An empty container still leaves a list with a table and the token's element size, ready for
  // appending.
  if (!tokens->data) memInitDA(tokens, sizeof(Token), 1, false);
  if (source) *source = t;
  return stOk;
}
