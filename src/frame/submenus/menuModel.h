// A popup menu as data: its entries in order, each a command with its text,
// whether a separator comes before it, whether it is greyed and the bitmap
// resource shown as its icon. The builders of the dynamic menus make these
// without touching a widget; frame/mainMenu puts one into a QMenu.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct dspMenuEntry {
  uint32_t command = 0;
  std::u16string text;
  bool separatorBefore = false;
  bool greyed = false;
  uint16_t bitmap = 0;  // 0: no icon
};

struct dspMenuModel {
  std::vector<dspMenuEntry> entries;

  // The entry of the command, or null.
  const dspMenuEntry* find(uint32_t command) const {
    for (const dspMenuEntry& e : entries)
      if (e.command == command) return &e;
    return nullptr;
  }
  dspMenuEntry& add(uint32_t command, std::u16string text, bool greyed = false, bool separatorBefore = false) {
    entries.push_back({command, std::move(text), separatorBefore, greyed, 0});
    return entries.back();
  }
  void grey(uint32_t command) {
    for (dspMenuEntry& e : entries)
      if (e.command == command) e.greyed = true;
  }
};
