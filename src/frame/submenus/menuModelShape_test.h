// The tests' one-line form of a menu model.
#pragma once
#include <string>

#include "frame/submenus/menuModel.h"
#include "frame/submenus/submenus.h"

// "command" per entry, "|" before a separated one, "-" after a greyed one;
// with bitmaps also "@" after one with the geotag bitmap.
inline std::string shape(const dspMenuModel& m, bool bitmaps = false) {
  std::string s;
  for (const dspMenuEntry& e : m.entries) {
    if (!s.empty()) s += ' ';
    if (e.separatorBefore) s += "| ";
    s += std::to_string(e.command);
    if (e.greyed) s += '-';
    if (bitmaps && e.bitmap == dspGeotagBitmap) s += '@';
  }
  return s;
}
