/*
 * Keeps, for each context, a map from command ranges to handlers, and dispatches commands through
 * it. Registration fills the map and refuses overlapping ranges, so a lookup finds at most one row
 * per context; running a command, unregistering it and finding its name all rest on that lookup.
 * Popups take a second path: the menu is built from its resource and then handed to the context's
 * update callback. The remaining functions read the menu and key resources or a fixed table of
 * commands still to come, and work without any registration.
 */
#include "uiservices/actions.h"

#include <QMenu>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>

#include "core/log.h"
#include "resources/menuTables.h"
#include "uiservices/keyTable.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

struct row {
  uint32_t first, last;
  const char* name;
  actHandler handler;
};

// The rows of each context by their first command; ranges do not overlap.
struct registry {
  std::array<std::map<uint32_t, row>, actContextCount> rows;
  std::array<actUpdate, actContextCount> updates{};
};
// Built on first use, so a registration made during static initialization in another source file
// already finds it constructed.
registry& reg() {
  static registry r;
  return r;
}

size_t at(actContext c) { return size_t(c); }

// Steps back from the first row starting after the command to the only row that could hold it.
// With rows 10-20 and 30-30, command 25 lands on 10-20 and gives null because 25 > 20.
const row* find(uint32_t command, actContext c) {
  const auto& rows = reg().rows[at(c)];
  auto it = rows.upper_bound(command);
  if (it == rows.begin()) return nullptr;
  --it;
  return command <= it->second.last ? &it->second : nullptr;
}

// One comparison is enough: stored ranges are disjoint, so the last row starting at or before the
// new end also reaches furthest. With 10-20 stored, a new 15-17 finds that row, and 20 >= 15
// reports the overlap.
bool overlaps(const std::map<uint32_t, row>& rows, uint32_t first, uint32_t last) {
  auto it = rows.upper_bound(last);
  if (it == rows.begin()) return false;
  --it;
  return it->second.last >= first;
}

// The commands the menus, the toolbar and the keys offer whose handler
// comes with an issue of this wave, by the menus' texts: among them the
// duplicate finder (192), the keywords and people
// windows (198), the annotations (196), the metadata presets (197), the
// main command switch's remaining commands (171) and the debug menu's
// (175, 176). A row leaves when its command gets its handler.
constexpr actComingRow kComing[] = {
    {40005, 0, 164, "New Catalog Folder"},
    {40048, 0, 164, "Upload to Locr"},
    {40054, 0, 164, "Clear results"},
    {40059, 0, 164, "Edit"},
    {40095, 0, 164, "Export Album..."},
    {40121, 0, 198, "Keywords / Controlled Vocabulary"},
    {40124, 0, 164, "Photo Contact Sheet..."},
    {40143, 0, 198, "People / Global People List"},
    {40146, 0, 197, "Edit Metadata Presets"},
    {40151, 0, 196, "Edit Annotations"},
    {44103, 0, 184, "Copy"},
    {47014, 47015, 175, "Remove Hidden Settings to Save Hidden Settings"},
    {47200, 47205, 175, "QuickTime to 7zip"},
    {47210, 47213, 175, "Fennick to fnk FFmpeg"},
    {47280, 0, 175, "Database Settings..."},
    {47290, 0, 175, "no keywords found."},
};

}  // namespace

// The names are picked by position, so their order must follow the enum's values.
const char* actContextName(actContext c) {
  static constexpr const char* names[actContextCount] = {"main window", "list",       "tree",      "find window",
                                                         "inspector",   "AutoUpdate window", "text field",
                                                         "keywords window", "people window", "presets window",
                                                         "annotations window", "custom selection",
                                                         "map view"};
  return at(c) < actContextCount ? names[at(c)] : "?";
}

// A refused row doesn't stop the others: the rest are still entered, and false says that at least
// one was left out.
bool actRegister(actContext context, const actCommand* rows, size_t count) {
  auto& table = reg().rows[at(context)];
  bool all = true;
  for (size_t i = 0; i < count; ++i) {
    const actCommand& c = rows[i];
    const uint32_t last = c.last ? c.last : c.first;
    // A missing handler or an end below the start is refused here too, under the same log message.
    if (!c.handler || last < c.first || overlaps(table, c.first, last)) {
      logMsg(logNormal, "command registered twice, the first kept", c.first, int64_t(at(context)), LOGSRC, __LINE__);
      all = false;
      continue;
    }
    // Only the name's pointer is kept, so the text must outlive the row.
    table[c.first] = row{c.first, last, c.name, c.handler};
  }
  return all;
}

bool actRegister(actContext context, std::initializer_list<actCommand> rows) {
  return actRegister(context, rows.begin(), rows.size());
}

// Removes the whole range holding the command: with 10-20 registered, passing 15 drops all of 10
// to 20.
void actUnregister(actContext context, uint32_t command) {
  if (const row* r = find(command, context)) reg().rows[at(context)].erase(r->first);
}

actHandler actHandlerOf(uint32_t command, actContext context) {
  const row* r = find(command, context);
  return r ? r->handler : nullptr;
}

// Contexts are searched in enum order and rows without a name are skipped, so the first named row
// wins.
const char* actName(uint32_t command) {
  for (size_t c = 0; c < actContextCount; ++c)
    if (const row* r = find(command, actContext(c)); r && r->name) return r->name;
  return nullptr;
}

// Looks only in the target's own context; a handler registered for another one is not tried.
uint8_t actRun(uint32_t command, const actTarget& target) {
  if (const actHandler h = actHandlerOf(command, target.context)) return h(command, target);
  logMsg(logNormal, "command not handled yet", command, int64_t(at(target.context)), LOGSRC, __LINE__);
  return 0;
}

QString actResourceText(uint32_t command) {
  // The order matters when a command stands in several menus, as the first match supplies the
  // text.
  for (const uint32_t id : {uint32_t(menuMainMenu), uint32_t(menuItemContext), uint32_t(menuFoundContext), 175u,
                            uint32_t(menuSmartFolderContext), 183u, uint32_t(menuDebug), 194u, 197u, 198u, 203u,
                            209u}) {
    const menuResource* r = menuResourceById(id);
    for (size_t i = 0; r && i < r->count; ++i) {
      const menuEntry& e = r->entries[i];
      if (e.kind != menuEntryKind::item || e.command != command) continue;
      const QString text = e.text ? qtText(std::u16string_view(e.text)) : qtResource(e.textId);
      // Keeps what precedes the tab, so "Copy\tCtrl+C" would give "Copy".
      return text.section(QLatin1Char('\t'), 0, 0);
    }
  }
  return {};
}

// Collects every matching entry in table order, so a command can have several keys; the list is
// empty when there is none.
QList<QKeySequence> actResourceKeys(uint32_t command) {
  QList<QKeySequence> keys;
  const accelTable* t = accelTableById(126);
  for (size_t i = 0; t && i < t->count; ++i)
    if (t->entries[i].command == command) keys.append(uiLinuxKey(uiDesignedKey(t->entries[i])));
  return keys;
}

// Each context holds one callback: a later call replaces the earlier, and null turns updating off.
void actSetUpdate(actContext context, actUpdate update) { reg().updates[at(context)] = update; }

void actRunUpdate(actContext context, uint32_t resourceId, QMenu* menu, const actTarget& target) {
  if (const actUpdate u = reg().updates[at(context)]) u(resourceId, menu, target);
}

QMenu* actBuildPopup(uint32_t resourceId, const actTarget& target) {
  QMenu* m = uiBuildPopup(resourceId);
  // The update runs before the menu is returned, so the caller gets it already adjusted.
  if (m) actRunUpdate(target.context, resourceId, m, target);
  return m;
}

// A last of 0 means a single command: 40005 matches only itself, while the row 47014 to 47015
// matches both.
const actComingRow* actComing(uint32_t command) {
  for (const actComingRow& r : kComing)
    if (command >= r.first && command <= (r.last ? r.last : r.first)) return &r;
  return nullptr;
}

const actComingRow* actComingRows(size_t* count) {
  if (count) *count = std::size(kComing);
  return kComing;
}
