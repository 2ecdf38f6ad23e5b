// Which commands of the main menu are available and which carry a check
// mark, as a function of what is shown or selected: the image kind of a
// selection or of one token, and the state of every command and popup that
// the rules name for an image kind, the multiple-selection flag, the options,
// the list's view mode and look and the navigation history. frame/mainMenu
// applies the result to the menu bar and the toolbar.
//
// Image kinds: 0 nothing applies, 1 nothing selected, 2 the root catalog
// folder, 3 a catalog folder, 4 a catalog, 5 items (also a mixed selection
// of folders and catalogs), 11 a read-only object, 16 collections.
//
// No widgets here; UI thread only (the rules read catalogs and options).
#pragma once
#include <array>
#include <cstdint>
#include <map>

#include "core/token.h"

// The popups that are greyed or enabled by their place in their menu.
enum class dspStatePopup : uint8_t { deleteMenu, label, rating, rotate, metadata };
constexpr int dspStatePopupCount = 5;

// A command's or popup's new state; unchanged ones are not listed.
enum class dspEnable : uint8_t { enabled, greyed };

struct dspMenuStates {
  std::map<uint32_t, dspEnable> enable;  // by command
  std::map<uint32_t, bool> check;        // by command: checked or cleared
  std::map<dspStatePopup, dspEnable> popups;
  bool redrawBar = false;
};

// What the rules read besides the image kind.
struct dspMenuInputs {
  uint32_t imageKind = 1;
  bool multiple = false;
  bool showToolTips = false;   // option 15
  uint32_t loggingLevel = 0;   // option 46
  bool fileDelete = false;     // option 470
  int32_t viewMode = 0;        // of the current list window: 1 large icons, 2 details, 4 thumbnails
  int32_t look = 0;            // 6547 standard view, 6548 light table view
  int32_t historyPosition = 0;
  int32_t historyCount = 0;
  bool canGoUp = false;
};

// The image kind of a selection's kind mask (firstIsRoot: its first token
// is the root catalog folder).
uint32_t dspImageKindOfMask(uint16_t mask, bool firstIsRoot);
// The kind mask bit of one token: catalog folder 1, catalog 2, an item or
// found item that is a folder 4, one that is a file 8, album 16, smart
// folder 32, album group and smart-folder group 64; 0 for the rest.
uint16_t dspTokenKindMask(const Token& t);
// The image kind of one shown token: 11 read-only (checked first), 2 the
// root catalog folder, 3 another catalog folder, 4 a catalog, 5 an item,
// 1 for every other kind.
uint32_t dspTokenImageKind(const Token& t);
// Whether the token is the root catalog folder.
bool dspTokenIsRootFolder(const Token& t);

// The menu refresh for a new selection: its image kind and the label and
// rating checks.
struct dspSelectionState {
  uint32_t imageKind = 0;
  bool multiple = false;
  int32_t labelCommand = -1;   // 1100 + label to check; -1 none
  int32_t ratingCommand = -1;  // 45333 + rating to check; -1 none
};
// The rating of a found item (-1 for none); the search engine registers it.
struct dspMenuStateHooks {
  int32_t (*foundItemRating)(uint32_t findId, uint32_t hitId);
  static constexpr auto members() { return std::tuple{&dspMenuStateHooks::foundItemRating}; }
};
const dspMenuStateHooks& dspMenuStateUp();
void setDspMenuStateHooks(const dspMenuStateHooks* t);

// From the three fields of the selection summary that the refresh reads:
// the first selected token, the count and the kind mask.
dspSelectionState dspCheckTokenMenus(const Token& first, uint64_t count, uint16_t mask);

// The states of the commands and popups for the inputs: the rules of the
// image kind, then the common rules, which win where both name a command.
dspMenuStates dspUpdateMainMenu(const dspMenuInputs& in);

// The radio checks of the view mode (40016 large icons for 1, 40017 details
// for 2, 40028 thumbnails for 4); empty for any other mode, which leaves the
// checks as they are.
std::map<uint32_t, bool> dspViewModeChecks(int32_t mode);

// The label and rating commands whose checks the refresh clears.
constexpr uint32_t dspLabelFirst = 1100, dspLabelLast = 1115;
constexpr uint32_t dspRatingFirst = 45333, dspRatingLast = 45338;
