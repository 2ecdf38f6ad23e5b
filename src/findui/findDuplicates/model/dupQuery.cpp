// The duplicate query's tables, defaults and the last-used file.
#include "findui/findDuplicates/model/dupQuery.h"

#include <charconv>
#include <cstring>

#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "search/queryEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"

// The second member is the value kept in kind, and it parts from the row position after the
// separator: "archive files" is row 6 with value 5. The value goes into the last-used file, so
// renumbering would change what saved searches mean.
const dupChoice dupKinds[9] = {
    {u"pictures / photos", 0}, {u"movies", 1},       {u"audio files", 2},
    {u"documents", 3},         {u"media (movies, pictures and audio files)", 4},
    {u"-", -1},                {u"archive files", 5}, {u"folders", 6},
    {u"archives and folders", 7},
};
const dupChoice dupDateOperators[7] = {
    {u"created before", 0}, {u"created on", 1}, {u"created after", 2}, {u"-", -1},
    {u"modified before", 3}, {u"modified on", 4}, {u"modified after", 5},
};
const dupChoice dupSizeOperators[3] = {{u"smaller than", 0}, {u"equal to", 1}, {u"larger than", 2}};
const int16_t dupLevels[7] = {1, 2, 3, 4, 5, 10, 20};

// Copies field by field into a fresh query, so whatever is not named here, such as the working
// list, the source copy and matchedIds, falls back to its initial state. A new query setting has
// to be added here, or fdResetRunState drops it silently.
dupQuery dupQuery::queryPart() const {
  dupQuery q;
  q.queryId = queryId;
  q.srcCats = srcCats;
  q.trgCats = trgCats;
  q.trgSearchSource = trgSearchSource;
  q.inclSrc = inclSrc;
  q.findDup = findDup;
  q.inclSame = inclSame;
  q.fndUniques = fndUniques;
  q.cmpNames = cmpNames;
  q.cmpSizes = cmpSizes;
  q.cmpDates = cmpDates;
  q.cmpFileChk = cmpFileChk;
  q.cmpISRC = cmpISRC;
  q.ignArcCnt = ignArcCnt;
  q.ignFld = ignFld;
  q.ignHidden = ignHidden;
  q.limitKind = limitKind;
  q.kind = kind;
  q.limitSize = limitSize;
  q.sizeOperator = sizeOperator;
  q.size = size;
  q.limitDate = limitDate;
  q.dateOperator = dateOperator;
  q.date = date;
  q.pathContains = pathContains;
  q.pathText = pathText;
  q.limitLevel = limitLevel;
  q.level = level;
  q.onlySrc = onlySrc;
  return q;
}

// Starts as a search for media files larger than dupDefaultSize that agree in size, dates and
// name. The date limit is off but already holds an operator and a date. Unlike fdResetRunState,
// this needs a non-null q.
void fdDefaults(dupQuery* q) {
  *q = dupQuery{};
  q->limitKind = 1;
  q->kind = 4;
  q->limitSize = 1;
  q->sizeOperator = 2;
  q->size = dupDefaultSize;
  q->limitDate = 0;
  q->dateOperator = 5;
  q->date = dupDefaultDate;
  q->cmpSizes = q->cmpDates = q->cmpNames = 1;
  q->ignArcCnt = q->findDup = q->fndUniques = q->inclSame = 1;
}

statusCode fdResetRunState(dupQuery* q) {
  if (!q) return stFail;
  // The copy is complete before *q is overwritten, so the query fields survive while the run state
  // is replaced.
  dupQuery fresh = q->queryPart();
  *q = std::move(fresh);
  return stOk;
}

// ---- the last-used file ----------------------------------------------------------------------

namespace {

constexpr const char16_t* fileName = u"Orvisto.LastUsedDuplicateSearch.xml";

strBlock tag(const char* name) { return strFromAnsi(name, 0, true); }

void number(strBlock* out, const char* name, uint64_t v) { xmlWriteElementU64(out, v, tag(name)); }

// The catalog-list fragment of the tokens.
strBlock catalogList(const std::vector<Token>& cats) {
  DA list{};
  memInitDA(&list, sizeof(Token), cats.size() ? cats.size() : 1, false);
  for (const Token& t : cats) memAppendDA(&list, &t);
  strBlock out{};
  catIDListWrite(&out, &list, 1);
  memFreeDA(&list);
  return out;
}

std::vector<Token> catalogsOf(const strBlock& fragment) {
  DA list{};
  memInitDA(&list, sizeof(Token), 10, true);
  catIDListRead(fragment, &list, 1);
  std::vector<Token> out;
  const uint64_t n = memCountDA(&list);
  for (uint64_t i = 0; i < n; ++i) {
    Token t;
    // The array holds raw bytes, so each token is copied out by its offset before the array is
    // freed. Tokens of another kind are dropped.
    std::memcpy(&t, list.data + i * sizeof(Token), sizeof t);
    if (t.kind == tokenKindCatalog) out.push_back(t);
  }
  memFreeDA(&list);
  return out;
}

// The text of the first element of the tag, decoded once; found tells
// whether it is there with a text (an empty element counts as missing).
strBlock leaf(const strBlock& text, const char* name, bool* found, strBlock* attributes = nullptr) {
  bool there = false;
  strBlock t = xmlElementText(text, tag(name), true, 0, attributes, true, &there, entityDecoding::plain);
  // Callers free the returned block also when found is false. A limit element without text
  // therefore reads as a limit that is off.
  if (found) *found = there && strLength(t) > 0;
  return t;
}

uint64_t unsignedOf(const strBlock& t) {
  // std::from_chars skips no white space, so the loop does. Parsing stops at the first non-digit
  // and leaves v at 0 when there is no number or it does not fit 64 bits: "12 x" gives 12, "-1"
  // gives 0.
  const std::string s = strViewToUtf8(strView(t));
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  uint64_t v = 0;
  std::from_chars(s.data() + i, s.data() + s.size(), v);
  return v;
}
int64_t signedOf(const strBlock& t) {
  const std::string s = strViewToUtf8(strView(t));
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  // Negative values are accepted in two forms: "-1" is parsed here, while 18446744073709551615
  // would overflow a signed parse and takes the unsigned path below.
  if (i < s.size() && s[i] == '-') {
    int64_t v = 0;
    std::from_chars(s.data() + i, s.data() + s.size(), v);
    return v;
  }
  // The writer's unsigned form of a negative value reads back as that value.
  uint64_t v = 0;
  std::from_chars(s.data() + i, s.data() + s.size(), v);
  return static_cast<int64_t>(v);
}

// An element without digits gives 0, so a caller that has to tell a missing element from a 0 uses
// leaf with found instead.
uint64_t numberIn(const strBlock& text, const char* name) {
  strBlock t = leaf(text, name, nullptr);
  const uint64_t v = unsignedOf(t);
  memFreeDA(&t);
  return v;
}

}  // namespace

strBlock fdLastQueryPath() {
  strBlock data{};
  // An empty block is the sign that there is no data folder; callers test the length before using
  // the path.
  if (feSpecialFolder(feFolderAppData, &data, false) != stOk) return strBlock{};
  strAppendWChar(&data, u'/');
  strAppendWide(&data, fileName);
  return data;
}

std::string fdLastQueryText(const dupQuery& q) {
  strBlock out = strFromView(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OrvistoFindDuplicatesQuery>\n");
  xmlWriteElement(&out, strFromView(u"Orvisto 7.8.7.714 (64bit)"), tag("program-id"), true);
  xmlWriteElementRaw(&out, catalogList(q.srcCats), tag("srcCats"), true);
  number(&out, "trgSearchSource", q.trgSearchSource ? 1 : 0);
  if (!q.trgSearchSource) xmlWriteElementRaw(&out, catalogList(q.trgCats), tag("trgCats"), true);
  const std::pair<const char*, uint8_t> switches[] = {
      {"findDup", q.findDup},       {"fndUniques", q.fndUniques}, {"cmpNames", q.cmpNames},
      {"cmpSizes", q.cmpSizes},     {"cmpDates", q.cmpDates},     {"cmpFileChk", q.cmpFileChk},
      {"cmpISRC", q.cmpISRC},       {"ignArcCnt", q.ignArcCnt},   {"ignFld", q.ignFld},
      {"ignHidden", q.ignHidden},
  };
  for (const auto& [name, v] : switches) number(&out, name, v ? 1 : 0);
  // Signed fields are widened to 64 bits: -1 is written as 18446744073709551615.
  const auto wide = [](int16_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v)); };
  // For the limits, the element's presence is the switch and its content the value: kind 0 is
  // written as a 0 and reads back as a limit that is on. With the limit off, its value is not
  // saved.
  if (q.limitKind) number(&out, "limitKind", wide(q.kind));
  if (q.limitSize) {
    // The inner elements are markup already, so they are inserted raw; plain text such as the path
    // goes through xmlWriteElement.
    strBlock inner{};
    number(&inner, "operator", wide(q.sizeOperator));
    number(&inner, "size", q.size);
    xmlWriteElementRaw(&out, inner, tag("limitSize"), true);
  }
  if (q.limitDate) {
    strBlock inner{};
    number(&inner, "operator", wide(q.dateOperator));
    number(&inner, "date", q.date);
    xmlWriteElementRaw(&out, inner, tag("limitDate"), true);
  }
  if (q.pathContains) xmlWriteElement(&out, strFromView(q.pathText), tag("pathContains"), true);
  if (q.limitLevel) {
    strBlock value = strFromUtf8(std::to_string(wide(q.level)));
    // onlySrc travels as an attribute of limitLevel, so it is saved only along with a level limit.
    strBlock attributes = strFromView(q.onlySrc ? u"onlySrc=\"true\"" : u"onlySrc=\"false\"");
    xmlWriteElement(&out, value, tag("limitLevel"), true, &attributes, true);
  }
  strAppendWide(&out, u"\n</OrvistoFindDuplicatesQuery>\n");
  std::string bytes = strViewToUtf8(strView(out));
  memFreeDA(&out);
  return bytes;
}

statusCode fdWriteLastQuery(const dupQuery& q) {
  strBlock path = fdLastQueryPath();
  if (!strLength(path)) {
    memFreeDA(&path);
    logMsg(logNormal, "fd: no data folder for the last used duplicate search", -1, -1, LOGSRC, __LINE__);
    return stFail;
  }
  const std::string text = fdLastQueryText(q);
  const statusCode st = feWriteWholeFile(path, text.data(), text.size());
  if (st != stOk) logStr(logNormal, path, st, -1, LOGSRC, __LINE__);
  memFreeDA(&path);
  return st;
}

statusCode fdQueryFromText(const std::string& bytes, dupQuery* out) {
  // Fails before out is touched, which is also how fdReadLastQuery reports an empty, oversized or
  // unreadable file. Any other text succeeds, and limits whose elements are missing stay off.
  if (bytes.empty()) return stFail;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  strBlock text = feIsUtf8(b, bytes.size(), false) ? strFromUtf8(bytes.data(), bytes.size())
                                                   : strFromAnsi(bytes.c_str(), bytes.size());
  dupQuery q;
  bool found = false;
  strBlock src = leaf(text, "srcCats", &found);
  q.srcCats = catalogsOf(src);
  memFreeDA(&src);
  // The switches are 0 or 1 as the writer writes them: any other number
  // is on, also one whose low byte is 0.
  q.trgSearchSource = numberIn(text, "trgSearchSource") ? 1 : 0;
  strBlock trg = leaf(text, "trgCats", &found);
  q.trgCats = catalogsOf(trg);
  memFreeDA(&trg);
  const std::pair<const char*, uint8_t dupQuery::*> switches[] = {
      {"findDup", &dupQuery::findDup},       {"fndUniques", &dupQuery::fndUniques},
      {"cmpNames", &dupQuery::cmpNames},     {"cmpSizes", &dupQuery::cmpSizes},
      {"cmpDates", &dupQuery::cmpDates},     {"cmpFileChk", &dupQuery::cmpFileChk},
      {"cmpISRC", &dupQuery::cmpISRC},       {"ignArcCnt", &dupQuery::ignArcCnt},
      {"ignFld", &dupQuery::ignFld},         {"ignHidden", &dupQuery::ignHidden},
  };
  for (const auto& [name, field] : switches) q.*field = numberIn(text, name) ? 1 : 0;
  strBlock t = leaf(text, "limitKind", &found);
  if (found) {
    q.limitKind = 1;
    q.kind = static_cast<int16_t>(static_cast<uint8_t>(unsignedOf(t)));
  }
  memFreeDA(&t);
  t = leaf(text, "limitSize", &found);
  if (found) {
    q.limitSize = 1;
    // Searched within the text of limitSize, not the whole file, because limitDate has an element
    // named operator too.
    q.sizeOperator = static_cast<int16_t>(static_cast<uint8_t>(numberIn(t, "operator")));
    strBlock s = leaf(t, "size", nullptr);
    q.size = static_cast<uint64_t>(signedOf(s));
    memFreeDA(&s);
  }
  memFreeDA(&t);
  t = leaf(text, "limitDate", &found);
  if (found) {
    q.limitDate = 1;
    q.dateOperator = static_cast<int16_t>(static_cast<uint8_t>(numberIn(t, "operator")));
    q.date = static_cast<uint32_t>(numberIn(t, "date"));
  }
  memFreeDA(&t);
  t = leaf(text, "pathContains", &found);
  if (found) {
    q.pathContains = 1;
    // strView only refers to the characters of t, so the text is copied before t is freed.
    q.pathText = std::u16string(strView(t));
  }
  memFreeDA(&t);
  strBlock attributes{};
  t = leaf(text, "limitLevel", &found, &attributes);
  if (found) {
    q.limitLevel = 1;
    // The cut to 16 bits brings a negative level back: -1 is written as 18446744073709551615, its
    // low 16 bits are 65535, and as int16_t that is -1.
    q.level = static_cast<int16_t>(static_cast<uint16_t>(unsignedOf(t)));
    if (strLength(attributes)) {
      strBlock v = xmlAttributeValue(attributes, tag("onlySrc"));
      q.onlySrc = strView(v).find(u"true") != std::u16string_view::npos ? 1 : 0;
      memFreeDA(&v);
    }
  }
  memFreeDA(&attributes);
  memFreeDA(&t);
  memFreeDA(&text);
  *out = std::move(q);
  return stOk;
}

statusCode fdReadLastQuery(dupQuery* out) {
  if (!out) return stFail;
  strBlock path = fdLastQueryPath();
  fileHandle h{};
  // A missing folder and a failed open both end as stFileNotFound, so a caller can tell them from
  // stFail, which stands for a file without usable content.
  statusCode st = strLength(path) ? feOpen(path, &h, false, 0, false) : stFileNotFound;
  memFreeDA(&path);
  if (st != stOk) return stFileNotFound;
  int64_t size = 0;
  std::string bytes;
  // The size must be above 0 and below 67108864 bytes (64 << 20); otherwise bytes stays empty and
  // the parse fails.
  if (feHandleSize(h, &size) == stOk && size > 0 && size < (64 << 20)) {
    bytes.resize(size_t(size));
    // resize has already filled the buffer with zero characters, so a failed read must empty it or
    // they would be parsed as text.
    if (readFile(h, 0, uint64_t(size), bytes.data(), true) != stOk) bytes.clear();
  }
  feClose(h);
  return fdQueryFromText(bytes, out);
}
