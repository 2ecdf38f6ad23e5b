/*
 * Turns element ids into tokens with parent and label, and keeps the user's choice of visible
 * elements. The static tables give each field its parent and label, and the token builders and
 * lookups read from them. At loading, the stored option becomes the working list, or the default
 * list when it yields no ids. The chooser goes the other way: it makes tokens from the working
 * list, lets the user select, and writes the resulting ids to both the option and the working list
 * before refreshing.
 */
#include "inspector/ispElements.h"

#include <cstring>

#include "database/tokenEngine.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRecords.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"

namespace {

// One row of the tables: parent is a section or the creator contact group, field the element id,
// label its string id. The group is itself a field of the IPTC section and the parent of others.
struct element {
  uint32_t parent;
  uint32_t field;
  uint16_t label;
};

// The fields of the catalogue, in the order in which they are offered.
constexpr element fields[] = {
    {ispSecIptc, 2127, 8919},   // "Rating"
    {ispSecIptc, 2000, 8366},   // "Caption"
    {ispSecIptc, 2141, 9204},   // "Alt Text"
    {ispSecIptc, 2142, 9205},   // "Extended Description"
    {ispSecIptc, 2002, 8368},   // "Caption Writer"
    {ispSecIptc, 2001, 8372},   // "Object Name"
    {ispSecIptc, 2003, 8370},   // "Headline"
    {ispSecIptc, 2004, 8386},   // "Instructions"
    {ispSecIptc, 2007, 8382},   // "Credit"
    {ispSecIptc, 2008, 8384},   // "Source"
    {ispSecIptc, 2124, 8649},   // "Location"
    {ispSecIptc, 2009, 8392},   // "City"
    {ispSecIptc, 2010, 8394},   // "State"
    {ispSecIptc, 2011, 8396},   // "Country"
    {ispSecIptc, 2139, 8374},   // "Keyword"
    {ispSecIptc, 2015, 8400},   // "Copyright"
    {ispSecIptc, 2125, 8650},   // "Usage Terms"
    {ispSecIptc, 2012, 8499},   // "Transmission"
    {ispSecIptc, 2013, 8376},   // "Category"
    {ispSecIptc, 2117, 8388},   // "Recording Date"
    {ispSecIptc, 2116, 8500},   // "Urgency"
    {ispSecIptc, 2123, 8684},   // "Color profile"
    {ispSecIptc, 2135, 9032},   // "Persons"
    {ispSecIptc, 164, 9293},    // "Catalog Sets"
    {ispSecIptc, ispCreatorContactGroup, 9148},  // "Creator Contact Info"
    {ispCreatorContactGroup, 2005, 8378},        // "Author"
    {ispCreatorContactGroup, 2006, 8380},        // "Author Title"
    {ispCreatorContactGroup, 2170, 9151},        // "Creator Address" ... to 2177 "Creator Work URL"
    {ispCreatorContactGroup, 2171, 9152},
    {ispCreatorContactGroup, 2172, 9153},
    {ispCreatorContactGroup, 2173, 9154},
    {ispCreatorContactGroup, 2174, 9155},
    {ispCreatorContactGroup, 2175, 9156},
    {ispCreatorContactGroup, 2176, 9157},
    {ispCreatorContactGroup, 2177, 9158},
};

// Fields with a label but no place in the catalogue.
constexpr element extraFields[] = {
    {ispSecIptc, 131, 8374},   // "Keyword"
    {ispSecIptc, 138, 16416},  // "hKeywords"
};

// The last section the catalogue offers ("Statistics" is never offered).
constexpr uint32_t lastOffered = ispSecAutoTags;

// Searches both tables, so ids in extraFields get a label and a parent although
// ispAllFieldTokens() does not offer them. nullptr for an unknown id.
const element* findField(uint32_t id) {
  for (const element& e : fields)
    if (e.field == id) return &e;
  for (const element& e : extraFields)
    if (e.field == id) return &e;
  return nullptr;
}

bool isSection(uint32_t id) { return id >= ispSecFirst && id <= ispSecLast; }

DA newTokenList(uint64_t capacity) {
  DA list{};
  memInitDA(&list, sizeof(Token), capacity, false);
  return list;
}

// Ids below ispSecFirst are taken as fields, the others as sections. Field 2170 gives id1
// ispCreatorContactGroup and id2 2170; a section gives its own id as id1 and tokenNoId as id2. An
// unknown field id still gives a token, with id1 tokenNoId and label 0.
Token elementToken(uint32_t id) {
  Token t = id < ispSecFirst ? Token{tokenKindInspectorRow, ispFieldSection(id), id, 0, 0}
                             : Token{tokenKindInspectorRow, id, tokenNoId, 0, 0};
  // The label lookup reads id1 and id2, so it has to follow their filling in.
  t.id3 = ispFieldLabelId(&t);
  return t;
}

uint32_t tokenLabel(const Token* t) { return ispFieldLabelId(t); }

}  // namespace

uint32_t ispFieldLabelId(const Token* t) {
  if (!t || t->kind != tokenKindInspectorRow) return 0;
  if (t->id2 == tokenNoId) {
    // The group lies outside the section range, so its heading token is answered here. As a field
    // (id2 the group's id) it gets the same 9148 from the table.
    if (t->id1 == ispCreatorContactGroup) return 9148;
    return ispSectionTitleId(t->id1);
  }
  // For a field token id2 alone decides; id1 is not compared with the table's parent.
  const element* e = findField(t->id2);
  return e ? e->label : 0;
}

uint32_t ispFieldSection(uint32_t elementId) {
  // Sections answer for themselves. The creator contact group is no section and is found in the
  // table, which gives ispSecIptc, while 2005 gives the group.
  if (isSection(elementId)) return elementId;
  const element* e = findField(elementId);
  return e ? e->parent : tokenNoId;
}

DA ispAllFieldTokens() {
  DA list = newTokenList(12);
  for (uint32_t id = ispSecFirst; id <= lastOffered; ++id) {
    const Token t = elementToken(id);
    memAppendDA(&list, &t);
  }
  for (const element& e : fields) {
    const Token t{tokenKindInspectorRow, e.parent, e.field, e.label, 0};
    memAppendDA(&list, &t);
  }
  return list;
}

// The ids are copied into the vector, so both temporary lists are freed here and the caller has
// nothing to free.
std::vector<uint32_t> ispDefaultElements() {
  DA all = ispAllFieldTokens();
  DA ids = tokenListIds(&all, tokenNoId, true);
  std::vector<uint32_t> out;
  for (uint64_t i = 0; i < memCountDA(&ids); ++i) out.push_back(*static_cast<const uint32_t*>(memAtDA(&ids, i)));
  memFreeDA(&ids);
  memFreeDA(&all);
  return out;
}

DA ispElementTokens(const DA* ids) {
  DA list = newTokenList(12);
  // Records too short to hold an id are refused, since the copy below would read past them.
  if (!ids || !memDAHasElements(ids) || ids->elementSize < sizeof(uint32_t)) return list;
  for (uint64_t i = 0; i < ids->count; ++i) {
    uint32_t id = 0;
    // Steps by the record size and copies only the leading 32 bits, so longer records work and
    // alignment does not matter: with 8-byte records, the third id is read from offset 16.
    std::memcpy(&id, ids->data + i * ids->elementSize, sizeof id);
    // Without this skip, tokenNoId would pass for a section id in elementToken(), being above
    // ispSecFirst.
    if (id == tokenNoId) continue;
    const Token t = elementToken(id);
    memAppendDA(&list, &t);
  }
  return list;
}

DA ispElementTokens(const std::vector<uint32_t>& ids) {
  DA list{};
  // An empty vector still asks for a capacity of one; its count of 0 then leads to an empty token
  // list.
  memInitDAWith(&list, sizeof(uint32_t), ids.size() ? ids.size() : 1, ids.data(), ids.size());
  DA tokens = ispElementTokens(&list);
  memFreeDA(&list);
  return tokens;
}

void ispLoadVisibleElements() {
  DA option{};
  optGetList(&option, prfInspectorVisibleElements);
  std::vector<uint32_t> ids;
  if (memDAHasElements(&option) && option.elementSize >= sizeof(uint32_t))
    for (uint64_t i = 0; i < option.count; ++i) {
      uint32_t id = 0;
      std::memcpy(&id, option.data + i * option.elementSize, sizeof id);
      ids.push_back(id);
    }
  memFreeDA(&option);
  // Both an empty option and one whose records are shorter than 32 bits leave ids empty and so
  // give the default list.
  isp().visibleElements = ids.empty() ? ispDefaultElements() : std::move(ids);
}

statusCode ispChooseElements() {
  DA all = ispAllFieldTokens();
  DA chosen = ispElementTokens(isp().visibleElements);
  // chosen goes in as the present selection and comes back as the new one, so it is freed on
  // either outcome.
  const statusCode s = uiUp().selectTokens(tokenKindInspectorRow, &all, &chosen, 9225, 9226);
  memFreeDA(&all);
  // Any result other than stOk counts as a cancel: option and working list stay as they were, and
  // the caller still gets stOk.
  if (s != stOk) {
    memFreeDA(&chosen);
    return stOk;
  }
  // The inspector is never left without an element: an empty choice is replaced by the Information
  // section before the ids are taken.
  if (!memDAHasElements(&chosen)) {
    memFreeDA(&chosen);
    chosen = newTokenList(1);
    const Token information{tokenKindInspectorRow, ispSecInformation, tokenNoId, 8459, 0};
    memAppendDA(&chosen, &information);
  }
  DA ids = tokenListIds(&chosen, tokenNoId, false);
  memFreeDA(&chosen);
  std::vector<uint32_t> list;
  // Copied out first, because ids is freed once the option has been set.
  for (uint64_t i = 0; i < memCountDA(&ids); ++i) list.push_back(*static_cast<const uint32_t*>(memAtDA(&ids, i)));
  optSetList(prfInspectorVisibleElements, ids);
  memFreeDA(&ids);
  isp().visibleElements = std::move(list);
  // Comes last, so that the refresh finds the new working list in place.
  ispShow().refresh(true);
  return stOk;
}

// Tokens built in this module call ispFieldLabelId() directly; the hook gives the token engine the
// same labels. The rest of the hook record stays zero-initialised.
void ispRegisterTokenHooks() {
  tokenInspectorHooks h{};
  h.fieldLabelId = tokenLabel;
  tokenSetInspectorHooks(&h);
}
