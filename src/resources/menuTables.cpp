/*
 * Keeps the program's menus and its keyboard table as constant arrays and hands them out by
 * resource number. A menu is a flat run of entries whose nesting comes from popup and popupEnd
 * pairs, so the order of the entries is the structure. The arrays are private to this unit: other
 * code gets a pointer to a descriptor with the number, the entries and their count, and walks the
 * entries itself. All of it is built at compile time and never changes, so the pointers stay valid
 * for the whole run and nobody frees them. Entries carry bare command numbers, many of which have
 * names in commandIds.h, and the two must agree.
 */
#include "resources/menuTables.h"

#include <iterator>

namespace {

// Makes an entry that carries out a command. In the text, & marks the letter that selects the
// entry from the keyboard, and what follows a tab is the key shown beside it. That key is only
// text: the working key is a row of kMainAccelerators. "&Rename\tF2" with 40007, for example, goes
// with the row {0, accelKeyF1 + 1, 40007}, and nothing here ties the two together, so a changed
// key has to be changed in both places.
constexpr menuEntry item(uint32_t command, const char16_t* text) {
  return {menuEntryKind::item, command, text, 0};
}
// The text is a null pointer and the command 0, here and in popupEnd, so code that walks a menu
// has to look at the kind before it reads either of them.
constexpr menuEntry separator() { return {menuEntryKind::separator, 0, nullptr, 0}; }
// Opens a level: the entries that follow belong to this submenu until its popupEnd. It has a text
// but no command of its own, hence the 0. Popups may stand inside others, as "Rotate" does inside
// "&Item" of the main menu.
constexpr menuEntry popup(const char16_t* text) { return {menuEntryKind::popup, 0, text, 0}; }
// Closes the popup opened last. After the end of "Rotate" the next entry, 65115, is therefore
// again one of "&Item". An array needs exactly one end for each popup; with one too few, the
// entries after it would slip into the wrong submenu.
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

// 175 "RichEditCMenu": the context menu of text fields.
constexpr menuEntry kRichEditMenu[] = {
    popup(u"RichEditCMenu"),
    item(44100, u"Undo"),
    item(44101, u"Redo"),
    separator(),
    item(44102, u"Cut"),
    item(44103, u"Copy"),
    item(44104, u"Paste"),
    item(44105, u"Paste plain text"),
    item(44106, u"Delete"),
    separator(),
    item(40040, u"Select All"),
    popupEnd(),
};

// "IDR_TRVQ_Hauptmenu": the main window's menu bar. Its placeholders are
// replaced at start-up by submenus built for the selection (65112 Label,
// 65113 Rating, 65115 Metadata, 40029 Order By, 44103 Copy), 65111 by the
// debug menu and 64300 by the Window submenu.
constexpr menuEntry kMainMenu[] = {
    popup(u"&File"),
    item(40152, u"Create &New Catalog of Disk...\tCtrl+N"),
    item(40006, u"Create New Catalog of &Folder..."),
    item(40018, u"Automatic &Batch Catalog...\tCtrl+B"),
    separator(),
    item(40005, u"New &Catalog Folder"),
    item(40071, u"New empty &Disk"),
    item(40072, u"New empty &Folder"),
    separator(),
    item(40058, u"New &Album"),
    item(40117, u"New Album &Group"),
    item(40057, u"New &Smart Folder"),
    item(40116, u"New Smart Folder G&roup"),
    separator(),
    item(40009, u"Propert&ies...\tCtrl+I"),
    separator(),
    item(40037, u"Im&port...\tCtrl+P"),
    item(40012, u"&Export...\tCtrl+E"),
    separator(),
    item(40020, u"&Update Catalog\tCtrl+U"),
    item(40091, u"&AutoUpdate...\tAlt+U"),
    separator(),
    item(40010, u"&Delete"),
    separator(),
    item(40001, u"&Reload Database Folder\tF5"),
    separator(),
    item(39912, u"Quit"),
    popupEnd(),
    popup(u"&Edit"),
    item(44103, u"&Copy"),
    item(44018, u"Paste XMP record"),
    separator(),
    item(40007, u"&Rename\tF2"),
    item(40040, u"Select &All\tCtrl+A"),
    separator(),
    item(40122, u"Edit &XMP/IPTC tags"),
    item(40121, u"&Keywords / Controlled Vocabulary\tAlt+K"),
    item(40143, u"&People / Global People List\tAlt+P"),
    item(40146, u"Edit &Metadata Presets\tAlt+M"),
    item(40151, u"Edit &Annotations\tAlt+A"),
    separator(),
    item(40038, u"Re&number"),
    item(40096, u"R&econnect..."),
    item(40131, u"&Offline mode..."),
    separator(),
    item(39921, u"&Find...\tCtrl+F"),
    item(40042, u"&RorOdoved...\tCtrl+G"),
    item(40068, u"&QuickFind...\tCtrl+Q"),
    item(40099, u"Find &Duplicates...\tCtrl+D"),
    separator(),
    item(39923, u"&Preferences...\tCtrl+O"),
    popupEnd(),
    popup(u"&Item"),
    item(40015, u"&Open\tShift+Enter"),
    item(40102, u"Open &With...\tAlt+Enter"),
    item(40014, u"&Show In Explorer\tCtrl+Enter"),
    item(40075, u"Show &Preview\tAlt+Space"),
    item(40164, u"Show P&revious Item\tAlt+Shift+Left"),
    item(40165, u"Show &Next Item\tAlt+Shift+Right"),
    separator(),
    item(65112, u"Label Placeholder"),
    item(65113, u"Ratings Placeholder"),
    popup(u"Rotate"),
    item(40129, u"Rotate right (cw)"),
    item(40130, u"Rotate left (ccw)"),
    item(40147, u"Rotate 180\u00B0"),
    item(40148, u"Flip horizontally"),
    item(40149, u"Flip vertically"),
    separator(),
    item(40150, u"Reset rotation"),
    popupEnd(),
    item(65115, u"Metadata Placeholder"),
    separator(),
    item(40124, u"P&hoto Contact Sheet..."),
    item(40098, u"&Movie Contact Sheet..."),
    item(40050, u"Save As &New Album"),
    item(40051, u"E&xport Photos..."),
    item(40036, u"&Copy Item(s) to..."),
    popupEnd(),
    popup(u"&View"),
    item(40028, u"Thumb&nails"),
    item(40016, u"&Large Icons"),
    item(40017, u"&Details"),
    separator(),
    item(40043, u"&Standard View"),
    item(40044, u"Li&ght Table View"),
    separator(),
    item(40024, u"Show &Inspector\tAlt+Shift+I"),
    item(40134, u"Show Dis&play Filter\tAlt+Shift+D"),
    item(40067, u"Show &Map\tAlt+Shift+M"),
    item(40163, u"Show &Collections\tAlt+Shift+C"),
    item(40019, u"Show &ToolTips"),
    separator(),
    item(40073, u"Dock Inspector"),
    item(40074, u"Dock Find"),
    separator(),
    item(40029, u"Order By Placeholder"),
    separator(),
    item(40025, u"Previous\tAlt-Left"),
    item(40026, u"Next\tAlt-Right"),
    item(40027, u"Up One Level\tAlt-Up"),
    popupEnd(),
    item(65111, u"Debug"),
    item(64300, u"Window"),
    popup(u"&Help"),
    item(39961, u"About Orvisto..."),
    item(40022, u"Documentation"),
    item(40181, u"FAQ"),
    item(40092, u"Video Tutorials"),
    separator(),
    item(40045, u"Check for Updates"),
    item(40023, u"Visit Orvisto Website"),
    item(40046, u"Send mail to the author"),
    item(40093, u"Orvisto on facebook"),
    item(40094, u"Orvisto on mastodon"),
    separator(),
    item(40053, u"Show logfile"),
    popupEnd(),
};

// The directory that menuResourceById searches: number, name, entries and their count. The count
// is taken from the array by std::size, so an added entry is included without a change here; it
// counts separators, popups and ends too, which makes 18 for kFindTools with its 12 commands. The
// main menu is a row of several top-level entries, two of them plain items, while each of the
// others is a single popup around everything, its text the same as the name given here. Numbers
// must be unique, as a second row with the same number would never be found.
constexpr menuResource kMenus[] = {
    {menuMainMenu, "IDR_TRVQ_Hauptmenu", kMainMenu, std::size(kMainMenu)},
    {175, "RichEditCMenu", kRichEditMenu, std::size(kRichEditMenu)},
    {183, "FindTools", kFindTools, std::size(kFindTools)},
    {194, "QuickFindTarget", kQuickFindTarget, std::size(kQuickFindTarget)},
    {197, "DuplicateFindTools", kDuplicateFindTools, std::size(kDuplicateFindTools)},
    {198, "AutoUpdateTools", kAutoUpdateTools, std::size(kAutoUpdateTools)},
    {203, "AutoUpdateCatContext", kAutoUpdateCatContext, std::size(kAutoUpdateCatContext)},
};

// 126: the main window's accelerators, as designed (the user interface
// replaces the keys that Linux desktops take, uiservices/keyTable.h).
constexpr uint8_t S = accelShift, C = accelControl, A = accelAlt;
// Each row is modifiers, key and command. Modifiers are joined with |, and 0 means the key alone.
// Letters and digits stand as their upper-case characters, function keys count up from accelKeyF1,
// so + 4 is F5. A combination has a row of its own even where the command is the same: 47437 has
// four rows for G, while Ctrl+G alone is 40042. No combination occurs twice, which a new row has
// to respect. Ctrl+0 to Ctrl+5 give the rating commands 45333 + n, so Ctrl+3 gives 45336; these
// rows must stay in step with cmdRatingFirst.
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

// A table of tables with a single row, so that accelTableById can search it in the same way as the
// menus are searched. As above, the count follows the array by itself.
constexpr accelTable kAccelerators[] = {{126, kMainAccelerators, std::size(kMainAccelerators)}};

}  // namespace

// Finds a menu by its number, going through the rows in order and stopping at the first match.
// 183, for example, gives the row of kFindTools. The result points into the constant table: the
// caller reads it, may keep it and must not free it.
const menuResource* menuResourceById(uint32_t id) {
  // The loop variable has to be a reference. With a copy, the address returned below would be that
  // of a local that is gone once the function returns.
  for (const menuResource& m : kMenus)
    if (m.id == id) return &m;
  // An unknown number is an ordinary outcome and gives a null pointer, which the caller has to
  // test before using the entries.
  return nullptr;
}

// The same search for keyboard tables, with the same rules for the pointer it returns. Menus and
// keyboard tables are numbered apart, each looked up in its own table: 183 is a menu there and
// gives nullptr here, where 126 is the one number known.
const accelTable* accelTableById(uint32_t id) {
  // By reference for the same reason as in the menu search: the address must be that of the
  // table's row.
  for (const accelTable& t : kAccelerators)
    if (t.id == id) return &t;
  return nullptr;
}
