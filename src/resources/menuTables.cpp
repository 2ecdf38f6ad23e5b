#include "resources/menuTables.h"

#include <iterator>

namespace {

constexpr menuEntry item(uint32_t command, const char16_t* text) {
  return {menuEntryKind::item, command, text, 0};
}
constexpr menuEntry separator() { return {menuEntryKind::separator, 0, nullptr, 0}; }
constexpr menuEntry popup(const char16_t* text) { return {menuEntryKind::popup, 0, text, 0}; }
constexpr menuEntry popupEnd() { return {menuEntryKind::popupEnd, 0, nullptr, 0}; }

// 183 "FindTools": the find window's tools.
constexpr menuEntry kFindTools[] = {
    popup(u"FindTools"),
    item(40059, u"&Edit SmartFolder"),
    separator(),
    item(40060, u"&Save"),
    item(40062, u"Save As Ne&w SmartFolder"),
    item(40061, u"Save &As..."),
    separator(),
    item(40007, u"&Rename"),
    item(40136, u"&Duplicate"),
    item(40010, u"&Delete"),
    separator(),
    item(40104, u"Rel&oad SmartFolder"),
    item(40105, u"&New Empty Query"),
    item(40106, u"&Load Last Used Query"),
    separator(),
    item(40069, u"&PopOut Find Window"),
    item(40070, u"&Dock Find Window"),
    popupEnd(),
};

// 197 "DuplicateFindTools": the duplicate finder's tools.
constexpr menuEntry kDuplicateFindTools[] = {
    popup(u"DuplicateFindTools"),
    item(41100, u"&New Duplicate Search"),
    item(41101, u"&Purge Duplicate Results"),
    separator(),
    item(41120, u"Show &Duplicates"),
    item(41124, u"Show &All Duplicate Items In New Window"),
    separator(),
    item(41110, u"Show &Items with Duplicates In New Window"),
    item(41111, u"Save I&tems with Duplicates As New Album"),
    item(41112, u"E&xport Items with Duplicates"),
    separator(),
    item(41121, u"Show Duplicates In New &Window"),
    item(41122, u"Save Duplicates As New &Album"),
    item(41123, u"Exp&ort Duplicates"),
    separator(),
    item(41130, u"Show &Uniques"),
    item(41131, u"Show U&niques In New Window"),
    item(41132, u"Save Uni&ques As New Album"),
    item(41133, u"Expo&rt Uniques"),
    separator(),
    item(40010, u"&Delete"),
    popupEnd(),
};

// 194 "QuickFindTarget": the targets and the history of QuickFind.
constexpr menuEntry kQuickFindTarget[] = {
    popup(u"QuickFindTarget"),
    item(45501, u"QuickFind in Any Text"),
    item(45502, u"QuickFind in Name"),
    item(45503, u"QuickFind in Comment"),
    item(45504, u"QuickFind in Content"),
    item(45505, u"QuickFind in Keywords"),
    item(45506, u"QuickFind in People"),
    item(45507, u"QuickFind in Catalog info"),
    separator(),
    item(45510, u"QuickFind in Any IPTC Text"),
    item(45511, u"QuickFind in Any EXIF Text"),
    item(45512, u"QuickFind in Any Audio Text"),
    separator(),
    item(45520, u"QuickFind a place (IPTC)"),
    item(45521, u"QuickFind a location (EXIF)"),
    item(45522, u"QuickFind a location (map)"),
    separator(),
    item(45523, u"QuickFind in media files"),
    item(45524, u"QuickFind in images"),
    item(45525, u"QuickFind in videos"),
    item(45526, u"QuickFind in audios"),
    item(45527, u"QuickFind in documents"),
    item(45528, u"QuickFind in folders"),
    item(45529, u"QuickFind in archives"),
    separator(),
    item(45530, u"QuickFind in all catalogs"),
    item(45531, u"QuickFind in selection"),
    separator(),
    item(45540, u"Set as default"),
    separator(),
    item(45550, u"Keep QuickFind history"),
    item(45551, u"Delete QuickFind history"),
    popupEnd(),
};

// 198 "AutoUpdateTools": the tools of the AutoUpdate window.
constexpr menuEntry kAutoUpdateTools[] = {
    popup(u"AutoUpdateTools"),
    item(44300, u"Suppress AutoUpdates"),
    item(44301, u"Serialize all AutoUpdates"),
    item(44355, u"Serialize all updates"),
    item(44309, u"Always prefer stored settings"),
    separator(),
    item(44302, u"Save AutoUpdate List"),
    separator(),
    item(44303, u"Save AutoUpdate List As..."),
    item(44304, u"Load AutoUpdate List..."),
    separator(),
    item(44305, u"Flush AutoUpdate List"),
    separator(),
    item(44310, u"Perform extensive AutoUpdate Logging"),
    item(44306, u"Show AutoUpdate Logfile"),
    item(44307, u"Open AutoUpdate Logfile"),
    item(44308, u"Flush AutoUpdate Logfile"),
    popupEnd(),
};

// 203 "AutoUpdateCatContext": the context menu of the AutoUpdate window's list.
constexpr menuEntry kAutoUpdateCatContext[] = {
    popup(u"AutoUpdateCatContext"),
    item(44350, u"Show Catalog"),
    item(40009, u"Properties..."),
    separator(),
    item(44354, u"Show latest performance stats"),
    item(44356, u"Check catalog content"),
    item(44357, u"Check catalog Blobs"),
    separator(),
    item(44351, u"Edit stored Catalog Settings"),
    separator(),
    item(44352, u"Prefer stored Settings"),
    item(44353, u"Serialize this AutoUpdate"),
    separator(),
    item(40118, u"AutoUpdate Selected Now"),
    separator(),
    item(44358, u"Remove from AutoUpdates"),
    popupEnd(),
};

constexpr menuResource kMenus[] = {
    {183, "FindTools", kFindTools, std::size(kFindTools)},
    {194, "QuickFindTarget", kQuickFindTarget, std::size(kQuickFindTarget)},
    {197, "DuplicateFindTools", kDuplicateFindTools, std::size(kDuplicateFindTools)},
    {198, "AutoUpdateTools", kAutoUpdateTools, std::size(kAutoUpdateTools)},
    {203, "AutoUpdateCatContext", kAutoUpdateCatContext, std::size(kAutoUpdateCatContext)},
};

// 126: the main window's accelerators, as designed (the user interface
// replaces the keys that Linux desktops take, uiservices/keyTable.h).
constexpr uint8_t S = accelShift, C = accelControl, A = accelAlt;
constexpr accelEntry kMainAccelerators[] = {
    {C, 'A', 40040},     {C, 'F', 39921},     {C, 'G', 40042},     {C, 'Q', 40068},
    {C, 'D', 40099},     {C, 'N', 40006},     {C, 'B', 40018},     {C, 'I', 40009},
    {C, accelKeyEnter, 40014}, {A, accelKeyEnter, 40102}, {S, accelKeyEnter, 40015},
    {A, accelKeySpace, 40075}, {C, '0', 45333},   {C, '1', 45334},     {C, '2', 45335},
    {C, '3', 45336},     {C, '4', 45337},     {C, '5', 45338},     {C, 'E', 40012},
    {C, 'O', 39923},     {C, 'U', 40020},     {A, 'U', 40091},     {C, 'S', 40049},
    {A, 'K', 47291},     {A, 'P', 40143},     {A, 'M', 40146},     {A, 'A', 40151},
    {A | S, 'I', 40024}, {A | S, 'D', 40134}, {A | S, 'M', 40067}, {A, 'C', 47406},
    {A | S, 'C', 47406}, {A, 'G', 47437},     {A | S, 'G', 47437}, {C | A, 'G', 47437},
    {C | A | S, 'G', 47437}, {A, 'T', 47430}, {A | S, 'T', 47430}, {A, 'B', 47407},
    {A | S, 'B', 47407}, {A, 'X', 47408},     {A | S, 'X', 47408}, {A | S, 'N', 47444},
    {C, 'W', 47005},     {C | S, 'W', 47005}, {A, 'L', 47428},     {A | S, 'L', 47429},
    {C | A, 'L', 47426}, {0, accelKeyF1 + 1, 40007}, {0, accelKeyF1 + 4, 40001},
    {A, accelKeyLeft, 40025}, {A, accelKeyRight, 40026}, {A, accelKeyUp, 40027},
    {A | S, accelKeyLeft, 40164}, {A | S, accelKeyRight, 40165}, {C | A | S, accelKeyF1 + 7, 43000},
    {C, 'R', 40010},     {S, accelKeyDelete, 40126}, {C | S, 'R', 40125},
};

constexpr accelTable kAccelerators[] = {{126, kMainAccelerators, std::size(kMainAccelerators)}};

}  // namespace

const menuResource* menuResourceById(uint32_t id) {
  for (const menuResource& m : kMenus)
    if (m.id == id) return &m;
  return nullptr;
}

const accelTable* accelTableById(uint32_t id) {
  for (const accelTable& t : kAccelerators)
    if (t.id == id) return &t;
  return nullptr;
}
