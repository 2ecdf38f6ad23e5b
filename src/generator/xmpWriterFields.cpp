// Module xmpWriter: rating, date, location and the property table of the
// single values.
#include <string>

#include "core/conversion.h"
#include "core/stringSearch.h"
#include "generator/brnXMP.h"
#include "generator/xmpWriterFrame.h"

using pf::xmpError;
using pf::xmpMeta;

namespace {

// Gives the UTF-8 text that the toolkit calls below take; the host's strings are UTF-16 blocks.
std::string utf8Of(const strBlock& s) { return strViewToUtf8(strView(s)); }

// An XMP date of the minute: seconds and zone 0, which the toolkit writes
// without a zone ("2024-05-06T07:08").
pf::xmpDate dateOf(rwTime t) {
  // Both callers deal with date 0 first, so only a real date is converted here. The fields not
  // copied stay zero from the value initialisation.
  dateRecord r = cnvRwTimeToRecord(t);
  pf::xmpDate d{};
  d.year = r.year, d.month = r.month, d.day = r.day, d.hour = r.hour, d.minute = r.minute;
  return d;
}

// Date 0 stands for "no date" and deletes the property, so a caller that failed to parse a text
// must not pass its 0 on.
void setDate(xmpMeta& meta, rwTime t) {
  if (t == 0) meta.remove(xmpNsPhotoshop, "DateCreated");
  else meta.setDate(xmpNsPhotoshop, "DateCreated", dateOf(t));
}

// The first creator takes the value in place; without creators an ordered
// array of it is made.
void setCreator(xmpMeta& meta, const std::string& v) {
  // Array items count from 1. With creators A, B, C the value N gives N, B, C, so the co-creators
  // survive.
  if (meta.getItem(xmpNsDC, "creator", 1, nullptr)) meta.setItem(xmpNsDC, "creator", 1, v.c_str());
  else meta.appendItem(xmpNsDC, "creator", pf::xmpPropArrayIsOrdered, v.c_str());
}

// Replaces all three keyword arrays. The lines "A|B" and "C" give A, B, C in the two flat arrays
// and "A|B", "C" in the hierarchical one.
void setKeywords(xmpMeta& meta, const strBlock& text) {
  strList keywords = strSplitLines(text, false);
  bool hierarchical = false;
  strList flat = xmpWFlattenKeywords(keywords, &hierarchical);
  // Without any levels the hierarchical array is emptied, so no old path outlives its keyword. The
  // freed list is still passed on and freed again below, which relies on strListFree leaving an
  // empty list.
  if (!hierarchical) strListFree(&keywords);
  xmpWReplaceArray(xmpNsDC, "subject", flat, meta);
  xmpWReplaceArray(xmpNsIptcCore, "Keywords", flat, meta);
  xmpWReplaceArray(xmpNsLightroom, "hierarchicalSubject", keywords, meta);
  strListFree(&flat);
  strListFree(&keywords);
}

// One row ties an id to its namespace and property; both tables are searched by id, so the order
// of their rows is free.
struct simpleRow {
  uint32_t id;
  const char* ns;
  const char* property;
};
constexpr simpleRow simpleRows[] = {
    {xmpIdHeadline, xmpNsPhotoshop, "Headline"},
    {xmpIdCaptionWriter, xmpNsPhotoshop, "CaptionWriter"},
    {xmpIdInstructions, xmpNsPhotoshop, "Instructions"},
    {xmpIdCredit, xmpNsPhotoshop, "Credit"},
    {xmpIdSource, xmpNsPhotoshop, "Source"},
    {xmpIdBylineTitle, xmpNsPhotoshop, "AuthorsPosition"},
    {xmpIdRating, xmpNsXMP, "xmp:Rating"},
    {xmpIdTransmission, xmpNsPhotoshop, "TransmissionReference"},
    {xmpIdLocation, xmpNsIptcCore, "Location"},
    {xmpIdCity, xmpNsPhotoshop, "City"},
    {xmpIdState, xmpNsPhotoshop, "State"},
    {xmpIdCountry, xmpNsPhotoshop, "Country"},
};
// Language alternatives, kept apart because they must go through setLocalized and not through set.
constexpr simpleRow langRows[] = {
    {xmpIdCaption, xmpNsDC, "description"},
    {xmpIdObjectName, xmpNsDC, "title"},
    {xmpIdCopyright, xmpNsDC, "rights"},
    {xmpIdUsageTerms, xmpNsRights, "UsageTerms"},
    {xmpIdAltText, xmpNsIptcCore, "AltTextAccessibility"},
    {xmpIdExtDescription, xmpNsIptcCore, "ExtDescrAccessibility"},
};
// Indexed by id minus xmpIdContactAddress, so the order must follow the ids: 103 gives index 3,
// "CiAdrPcode".
constexpr const char* contactFields[] = {"CiAdrExtadr", "CiAdrCity",  "CiAdrRegion", "CiAdrPcode",
                                         "CiAdrCtry",   "CiTelWork",  "CiEmailWork", "CiUrlWork"};

// The row of the id; false for an id outside the table or a date that is no date.
bool apply(uint32_t id, const strBlock& value, xmpMeta& meta) {
  std::string v = utf8Of(value);
  for (const simpleRow& r : simpleRows)
    if (r.id == id) return meta.set(r.ns, r.property, v.c_str()), true;
  for (const simpleRow& r : langRows)
    if (r.id == id) return meta.setLocalized(r.ns, r.property, v.c_str()), true;
  // The range check also keeps the index within contactFields.
  if (id >= xmpIdContactAddress && id <= xmpIdContactWebsite) {
    // The path addresses one field of the contact structure, so the other seven stay as they are.
    std::string field =
        pf::xmpFieldPath("CreatorContactInfo", xmpNsIptcCore, contactFields[id - xmpIdContactAddress]);
    meta.set(xmpNsIptcCore, field.c_str(), v.c_str());
    return true;
  }
  switch (id) {
    case xmpIdByline:
      setCreator(meta, v);
      return true;
    case xmpIdKeywords:
      setKeywords(meta, value);
      return true;
    case xmpIdDateCreated: {
      // Takes an unallocated value as empty too; xmpWSetField turns that away earlier, a direct
      // call of xmpWApplyField does not.
      if (strIsEmpty(value) != 0) {
        setDate(meta, 0);
        return true;
      }
      // A text that is no date leaves the date as it is; a time of 00:00 is
      // midnight, not a date without its time.
      rwTime t = cnvDateText2RwTime(strDuplicateTemp(value));
      // Has to return before setDate, which would take the 0 as an order to delete the date.
      if (t == 0) return false;
      setDate(meta, t);
      return true;
    }
    case xmpIdPeople: {
      // Repeated names are kept: Anna, Bob, Anna stay three items.
      strList people = strSplitLines(value, false);
      xmpWPutPeople(people, meta);
      strListFree(&people);
      return true;
    }
    case xmpIdCustomFields: {
      // The merge reads the old entries from the object, so it must come before the arrays are
      // replaced.
      strList merged = xmpWMergeAnnotations(value, meta);
      xmpWPutAnnotationFields(merged, meta);
      strListFree(&merged);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool xmpWApplyField(uint32_t id, const strBlock& value, xmpMeta& meta) {
  // Changes made before an error are not undone in the object, so a caller that gets false should
  // not store it.
  try {
    return apply(id, value, meta);
  } catch (const xmpError& e) {
    xmpWLogError(e);
    return false;
  }
}

int16_t xmpWSetRating(const strBlock& path, int16_t rating, uint8_t sidecar) {
  return xmpWRun(path, sidecar, false, [&](xmpMeta& meta) {
    // The number is stored as its decimal text, so -1 becomes "-1", and 0 is a stored value and
    // not a deletion.
    meta.set(xmpNsXMP, "xmp:Rating", std::to_string(rating).c_str());
    return xmpWDoStore;
  });
}

int16_t xmpWSetDateCreated(const strBlock& path, rwTime date, uint8_t sidecar) {
  return xmpWRun(path, sidecar, false, [&](xmpMeta& meta) {
    setDate(meta, date);
    return xmpWDoStore;
  });
}

int16_t xmpWSetLocation(const strBlock& path, const strBlock* location, const strBlock* city, const strBlock* state,
                        const strBlock* country, uint8_t sidecar) {
  if (!location && !city && !state && !country) return xmpWStored;
  return xmpWRun(path, sidecar, false, [&](xmpMeta& meta) {
    // A null text leaves its property alone, while an empty one is set as an empty value. Location
    // lives in another namespace than the other three.
    const struct {
      const strBlock* text;
      const char* ns;
      const char* property;
    } fields[] = {{location, xmpNsIptcCore, "Location"},
                  {city, xmpNsPhotoshop, "City"},
                  {state, xmpNsPhotoshop, "State"},
                  {country, xmpNsPhotoshop, "Country"}};
    for (const auto& f : fields)
      if (f.text) meta.set(f.ns, f.property, utf8Of(*f.text).c_str());
    return xmpWDoStore;
  });
}

int16_t xmpWSetField(const strBlock& path, const strBlock& value, uint32_t id, uint8_t sidecar) {
  // Only a negative result, an unallocated string, is refused; an allocated empty text goes on and
  // sets an empty value or, for the date, deletes it.
  if (strIsEmpty(value) < 0) return xmpWNotStored;
  return xmpWRun(path, sidecar, false, [&](xmpMeta& meta) {
    // A refused value ends the run without a store, so the file keeps its bytes.
    return xmpWApplyField(id, value, meta) ? xmpWDoStore : xmpWNotStored;
  });
}
