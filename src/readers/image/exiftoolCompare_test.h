// Comparisons of the EXIF record and the IPTC texts with exiftool's JSON
// reading (exiftool -j -n -G1), for the tests of the walker and the IIM
// parser and of the readers that fill and store them.
#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"

namespace exiftoolCompare {

// ---- the EXIF record -----------------------------------------------------------------

inline bool has(const QJsonObject& t, const char* key) { return t.contains(key); }
inline double num(const QJsonObject& t, const char* key) { return t.value(key).toVariant().toDouble(); }
inline std::string str(const QJsonObject& t, const QString& key) { return t.value(key).toVariant().toString().toStdString(); }

// The text of the last directory that has the tag, in walk order: the main
// chain, then the EXIF directory.
inline bool lastText(const QJsonObject& t, const char* name, std::string* out) {
  bool found = false;
  for (QString g : {"IFD0", "IFD1", "IFD2", "IFD3", "IFD4", "ExifIFD"}) {
    QString key = g + ":" + name;
    if (t.contains(key)) *out = str(t, key), found = true;
  }
  return found;
}

// The first of those groups that has the tag (the walker's rule for the
// orientation: IFD0's holds).
inline bool firstText(const QJsonObject& t, const char* name, std::string* out) {
  for (QString g : {"IFD0", "IFD1", "IFD2", "IFD3", "IFD4", "ExifIFD"}) {
    QString key = g + ":" + name;
    if (t.contains(key)) {
      *out = str(t, key);
      return true;
    }
  }
  return false;
}

// A 16-bit rational against the value it stands for, within what the
// scaling to 16 bits loses.
inline bool near16(exifRational16 r, double v, bool isSigned = false) {
  if (!r.den) return v == 0;
  double n = isSigned ? int16_t(r.num) : r.num, d = isSigned ? int16_t(r.den) : r.den;
  double ours = n / d;
  return std::fabs(ours - v) <= std::fabs(v) * (1.0 / std::fabs(d) + 1e-4) + 1e-6;
}

// A date text of exiftool as the record's rwTime (0 for what is none).
inline rwTime dateOf(const std::string& s) {
  int y, mo, d, h, mi, sec;
  if (s.size() < 19 || std::sscanf(s.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &sec) != 6) return 0;
  return cnvFields2RwTime(y, mo, d, h, mi, sec >= 60 ? 59 : sec);
}

inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// A text slot of the record as UTF-8.
inline std::string exifText(const exifInfoRecord& i, uint32_t slot) { return strViewToUtf8(strView(i.texts[slot])); }

// Every field the walker keeps against exiftool's reading; the mismatches.
// A record read back from its stored block (fromBlock) has no orientation,
// and a GPS group only when a coordinate has a value.
inline std::vector<std::string> exifCompare(const QJsonObject& t, const exifInfoRecord& i, bool fromBlock = false) {
  std::vector<std::string> bad;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) bad.push_back(what);
  };
  const std::pair<const char*, uint32_t> texts[] = {
      {"ImageDescription", exifImageDescription}, {"Make", exifMaker},         {"Model", exifModel},
      {"Software", exifSoftware},                 {"Artist", exifArtist},      {"Copyright", exifCopyright},
      {"ImageUniqueID", exifUniqueImageID}};
  for (auto [name, slot] : texts) {
    std::string want;
    if (!lastText(t, name, &want)) continue;
    std::string ours = trimmed(exifText(i, slot));
    // exiftool gives texts that read as numbers as numbers ("1.00" as 1).
    bool same = ours == trimmed(want) || (!ours.empty() && std::strtod(ours.c_str(), nullptr) == std::strtod(want.c_str(), nullptr) &&
                                          std::strspn(ours.c_str(), "0123456789.+-e ") == ours.size());
    check(same, std::string(name) + ": " + ours + " <> " + want);
  }
  std::string comment;
  if (lastText(t, "UserComment", &comment))
    check(trimmed(exifText(i, exifUserComment)) == trimmed(comment), "UserComment: " + exifText(i, exifUserComment) + " <> " + comment);
  std::string make, model;
  bool lm = lastText(t, "LensMake", &make), lmo = lastText(t, "LensModel", &model);
  if (lm || lmo) {
    std::string want = make.empty() ? model : model.empty() ? make : make + " " + model;
    check(exifText(i, exifLens) == want, "Lens: " + exifText(i, exifLens) + " <> " + want);
  }
  std::string d;
  if (lastText(t, "ModifyDate", &d)) check(i.dateTime == dateOf(d), "ModifyDate " + d);
  if (lastText(t, "DateTimeOriginal", &d)) check(i.dateTimeOriginal == dateOf(d), "DateTimeOriginal " + d);
  if (lastText(t, "CreateDate", &d)) check(i.dateTimeDigitized == dateOf(d), "CreateDate " + d);
  if (has(t, "ExifIFD:ExifVersion")) {
    std::string v = str(t, "ExifIFD:ExifVersion");
    uint32_t want = 0;
    for (size_t k = 0; k < 4; ++k) want = want << 8 | uint8_t(k < v.size() ? v[k] : 0);
    check(i.version == want, "ExifVersion " + v);
  }
  if (has(t, "ExifIFD:ExposureTime")) {
    double v = num(t, "ExifIFD:ExposureTime");
    // 1/x for fractions of a second: 1 over the whole part of the reciprocal.
    double want = v > 0 && v < 1 ? 1.0 / std::floor(1.0 / v + 1e-6) : v;
    check(near16(i.exposureTime, want) || (i.exposureTime.num == 1 && std::fabs(1.0 / i.exposureTime.den - want) < want * 0.02),
          "ExposureTime " + std::to_string(v) + " " + std::to_string(i.exposureTime.num) + "/" +
              std::to_string(i.exposureTime.den));
  }
  if (has(t, "ExifIFD:FNumber")) check(near16(i.fNumber, num(t, "ExifIFD:FNumber")), "FNumber");
  if (has(t, "ExifIFD:SubjectDistance") && t.value("ExifIFD:SubjectDistance").isDouble())
    check(near16(i.subjectDistance, num(t, "ExifIFD:SubjectDistance")), "SubjectDistance");
  if (has(t, "ExifIFD:ShutterSpeedValue") && i.shutterSpeed.den) {
    double apex = double(int16_t(i.shutterSpeed.num)) / int16_t(i.shutterSpeed.den);
    double v = num(t, "ExifIFD:ShutterSpeedValue");
    check(std::fabs(std::pow(2, -apex) - v) <= v * 0.01, "ShutterSpeedValue " + std::to_string(v));
  }
  if (has(t, "ExifIFD:ISO")) {
    std::string v = str(t, "ExifIFD:ISO");
    check(i.iso == uint16_t(std::stoul(v.substr(0, v.find(' ')))), "ISO " + v);
  }
  if (has(t, "ExifIFD:Flash")) check(i.flashFired == (int(num(t, "ExifIFD:Flash")) & 1), "Flash");
  if (has(t, "ExifIFD:FocalLength"))
    check(i.focalLength == uint32_t(num(t, "ExifIFD:FocalLength") + 1e-6), "FocalLength " + str(t, "ExifIFD:FocalLength"));
  if (has(t, "ExifIFD:ExposureCompensation"))
    check(std::fabs(i.exposureBias - num(t, "ExifIFD:ExposureCompensation")) < 0.01, "ExposureCompensation");
  if (!fromBlock && has(t, "IFD0:Orientation")) {
    const int want = int(num(t, "IFD0:Orientation"));
    check(i.orientation == want, "Orientation");
  }
  bool gps = false;
  for (auto it = t.begin(); it != t.end(); ++it) gps = gps || it.key().startsWith("GPS:");
  // A stored block has a GPS group when a coordinate has a value, 0 too
  // (exiftool gives "undef" for degrees without a denominator).
  if (fromBlock) gps = (has(t, "GPS:GPSLatitude") && t.value("GPS:GPSLatitude").isDouble()) ||
                      (has(t, "GPS:GPSLongitude") && t.value("GPS:GPSLongitude").isDouble());
  check(gps == (i.gpsVersion != 0), "GPS group");
  struct coordinate {
    const char *value, *ref;
    const exifCoordinate& c;
  } coordinates[] = {{"GPS:GPSLatitude", "GPS:GPSLatitudeRef", i.latitude},
                     {"GPS:GPSLongitude", "GPS:GPSLongitudeRef", i.longitude}};
  for (const coordinate& c : coordinates) {
    if (has(t, c.value) && num(t, c.value) != 0) {
      exifCoordinate unsignedCopy = c.c;
      unsignedCopy.ref = 0;
      check(std::fabs(exifGpsDegreesD(unsignedCopy) - std::fabs(num(t, c.value))) < 1e-5,
            std::string(c.value) + " " + str(t, c.value));
    }
    if (has(t, c.ref)) check(c.c.ref == uint8_t(str(t, c.ref)[0]), c.ref);
  }
  if (has(t, "GPS:GPSAltitude")) check(near16(i.altitude, num(t, "GPS:GPSAltitude")), "GPSAltitude");
  if (has(t, "GPS:GPSAltitudeRef")) check(i.altitudeBelowSea == (num(t, "GPS:GPSAltitudeRef") != 0), "GPSAltitudeRef");
  if (has(t, "GPS:GPSImgDirection")) {
    double v = num(t, "GPS:GPSImgDirection");
    check(std::fabs(i.direction - (v > 360 ? v - 360 : v)) < 0.02 * std::max(1.0, v), "GPSImgDirection " + std::to_string(v));
  }
  if (has(t, "GPS:GPSDestDistance")) {
    std::string ref = has(t, "GPS:GPSDestDistanceRef") ? str(t, "GPS:GPSDestDistanceRef") : "";
    double v = num(t, "GPS:GPSDestDistance");
    double f = ref == "M" ? 1609.344 : ref == "N" ? 1852 : 1000;
    check(i.distance == uint32_t(v * f), "GPSDestDistance");
  }
  return bad;
}


// ---- the IPTC texts --------------------------------------------------------------------

// exiftool's values of a tag: the elements of a list, or the one value.
inline std::vector<std::u16string> values(const QJsonObject& t, const char* tag) {
  std::vector<std::u16string> v;
  QJsonValue j = t.value(QString("IPTC:") + tag);
  auto add = [&](const QJsonValue& x) { v.push_back(x.toVariant().toString().toStdU16String()); };
  if (j.isArray())
    for (const auto& x : j.toArray()) add(x);
  else if (!j.isUndefined())
    add(j);
  return v;
}

inline std::u16string joined(const std::vector<std::u16string>& v, const std::u16string& separator) {
  std::u16string s;
  for (const auto& x : v) s += (s.empty() ? u"" : separator) + x;
  return s;
}

// Line breaks as the parser leaves them in slots 0, 13 and 14.
inline std::u16string withCR(std::u16string s) {
  for (size_t p; (p = s.find(u"\r\n")) != std::u16string::npos;) s.erase(p + 1, 1);
  std::replace(s.begin(), s.end(), u'\n', u'\r');
  return s;
}

inline std::string utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

// Every slot, the creation date and the urgency of parsed texts against
// exiftool's reading; the mismatches.
inline std::vector<std::string> iptcCompare(const QJsonObject& t, const iptcStrings& s) {
  auto slotText = [&](uint32_t n) { return std::u16string(strView(s.texts[n])); };
  std::vector<std::string> bad;
  auto check = [&](const std::u16string& ours, const std::u16string& want, const char* what) {
    if (ours != want) bad.push_back(std::string(what) + ": " + utf8(ours) + " <> " + utf8(want));
  };
  const std::pair<const char*, uint32_t> single[] = {
      {"ObjectName", iptcObjectName},     {"Writer-Editor", iptcCaptionWriter},
      {"Headline", iptcHeadline},         {"SpecialInstructions", iptcInstructions},
      {"By-line", iptcByline},            {"By-lineTitle", iptcBylineTitle},
      {"Credit", iptcCredit},             {"Source", iptcSource},
      {"City", iptcCity},                 {"Province-State", iptcState},
      {"Country-PrimaryLocationName", iptcCountry},
      {"OriginalTransmissionReference", iptcTransmission},
      {"CopyrightNotice", iptcCopyright}};
  for (auto [tag, slot] : single) {
    auto v = values(t, tag);
    check(slotText(slot), v.empty() ? u"" : v.back(), tag);  // a repeated dataset keeps the last
  }
  auto caption = values(t, "Caption-Abstract");
  check(slotText(iptcCaption), caption.empty() ? u"" : withCR(caption.back()), "Caption-Abstract");
  auto categories = values(t, "Category");
  auto supplemental = values(t, "SupplementalCategories");
  categories.insert(categories.end(), supplemental.begin(), supplemental.end());
  check(slotText(iptcCategories), joined(categories, u"\r"), "categories");
  check(slotText(iptcKeywords), joined(values(t, "Keywords"), u"\r"), "Keywords");
  check(slotText(iptcPersons), joined(values(t, "Contact"), u"\r\n"), "Contact");

  auto date = values(t, "DateCreated"), time = values(t, "TimeCreated");
  rwTime want = 0;
  if (!date.empty()) {
    std::string d = utf8(date.back());
    int y = 0, m = 0, day = 0, h = 0, mi = 0;
    std::sscanf(d.c_str(), "%d:%d:%d", &y, &m, &day);
    if (!time.empty()) std::sscanf(utf8(time.back()).c_str(), "%d:%d", &h, &mi);
    want = cnvFields2RwTime(y, m, day, 0, 0, 0);
    if (want) want += h * 60 + mi;
  }
  if (s.created != want) bad.push_back("created " + std::to_string(s.created) + " <> " + std::to_string(want));
  auto urgency = values(t, "Urgency");
  int u = urgency.empty() ? 0 : std::stoi(utf8(urgency.back()));
  if (s.urgency != (u <= 8 ? u : 0)) bad.push_back("Urgency");
  return bad;
}

}  // namespace exiftoolCompare
