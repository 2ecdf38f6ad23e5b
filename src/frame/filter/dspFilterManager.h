// The display filter panel: a strip docked in the main window (pane 98768)
// that narrows what the item list and the find window's result list show, by
// a search text, a Kind (a kind, an attribute or the custom selection), a
// colour label and a rating, with an on/off switch and a clear button. It
// keeps its settings for every view apart (the per-view memory), announces
// each change of its criteria to the main window (app event 32900, sent), and
// keeps for the status bar how many rows the last filtered list held.
//
// dspFilterManager holds the panel's state and its rules; it reads and sets
// the controls through dspFilterControls, which the panel's widget
// (dspFilterWidget.h) implements, and the widget hands it the user's actions.
// There is one panel per program: the free functions below reach the one
// that dspFilterCreate made (harmless answers before it exists and after
// dspFilterRelease). The matching of rows is frame/match/dspFilterMatch.h.
//
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/memoryEngine.h"
#include "core/token.h"
#include "frame/match/dspFilterMatch.h"

class QRect;
class QWidget;

// Control ids, also the widgets' object names.
enum : uint32_t {
  dspFilterSwitchId = 1400,
  dspFilterClearId = 1401,
  dspFilterTextId = 1,
  dspFilterKindId = 2,
  dspFilterLabelsId = 3,
  dspFilterRatingsId = 4,
  dspFilterWindowId = 2237,
};

// The total of a view whose location changed since its last pass.
constexpr uint32_t dspFilterUncounted = 0xFFFFFFFFu;

// What the panel asks above itself. Defaults do nothing.
struct dspFilterHooks {
  // The info bar's title follows the switch (wmRefreshInfoBar).
  void (*refreshInfoBar)();
  // Opens the custom selection dialog or brings it up (dspCstFilterOpen).
  void (*openCustomSelection)();

  static constexpr auto members() {
    return std::tuple{&dspFilterHooks::refreshInfoBar, &dspFilterHooks::openCustomSelection};
  }
};
const dspFilterHooks& dspFilterUp();
void setDspFilterHooks(const dspFilterHooks* t);  // null members keep their defaults; nullptr restores them

// A row of a combo: its text and its filter code (item data).
struct dspFilterRow {
  std::u16string text;
  int32_t value;
};
// The rows of the Kind combo ("Has XMP hierarchical keywords" only while
// option 83 or 89 is on), of the Labels combo (with the label names of the options as
// they are now) and of the Ratings combo, in order.
std::vector<dspFilterRow> dspFilterKindRows();
// Whether the rows offer "Has XMP hierarchical keywords" (option 83 or 89 on).
bool dspFilterOffersHierarchicalKeywords();
std::vector<dspFilterRow> dspFilterLabelRows();
std::vector<dspFilterRow> dspFilterRatingRows();

// The controls as the rules see them.
class dspFilterControls {
 public:
  virtual ~dspFilterControls() = default;
  virtual bool switchOn() const = 0;
  virtual void setSwitch(bool on) = 0;  // no notification
  virtual std::u16string text() const = 0;
  virtual void setText(const std::u16string& text) = 0;  // no notification
  // The value (item data) of the selected row of a combo (2, 3 or 4); 0 when none.
  virtual int32_t value(uint32_t combo) const = 0;
  // Selects the first row of the value: false, nothing changed, when none has it.
  virtual bool select(uint32_t combo, int32_t value) = 0;  // no notification
  // The Labels combo's rows made again with the label names as they are now;
  // the row of the value selected, no row when none has it.
  virtual void refillLabels(int32_t value) = 0;
  virtual void closeKindPopup() = 0;
  // The Kind combo's handler again, as a choice of the user, once control
  // returns to the event loop.
  virtual void postKindChoice() = 0;
  virtual void setEnabled(bool on) = 0;
};

// One entry of the per-view memory.
struct dspFilterViewState {
  uint32_t viewKey = 0;
  Token location{};
  uint32_t total = 0;
  bool switchOn = false;
  int32_t kind = 0, labels = 0, ratings = 0;
  std::u16string text;
};

class dspFilterManager {
 public:
  // The custom selection is read from the options; with its always-use flag
  // the Kind shows the custom selection and the switch is on.
  dspFilterManager(dspFilterControls* controls, bool docked);

  // ---- the user's actions, from the widget ----
  // The Kind combo's list opens with Alt held: 1 (the list closes again).
  int kindDropDownWithAlt();
  // A row chosen in a combo (Shift held or not).
  void chosen(uint32_t combo, bool shift);
  // The switch clicked.
  void switchClicked();
  // The clear button.
  void clearClicked();
  // The search text changed by the user (typing, paste, drop, undo), or
  // Enter in the field.
  void textEdited();

  // ---- the rules ----
  bool active(const Token* t) const;
  bool inEffect() const { return controls_->switchOn() && active(nullptr); }
  void location(const Token& t, uint32_t viewKey);
  void rowRemoved(uint32_t viewKey);
  void enable(bool on) { controls_->setEnabled(on); }
  // One pass over the list with the location token when given.
  void apply(DA* list, const Token* t);
  // The switch off and cleared in every stored entry (the panel is hidden).
  void switchOffEverywhere();
  // The per-view memory forgotten (shutdown).
  void releaseMemory() { memory_.clear(); }

  // ---- the program's events (dspFilterConnectEvents), none announced ----
  // The controls emptied: the catalog folder reloaded, or a find or a list cleared the panel.
  void clearControls();
  // The label names changed: the Labels combo filled again, its choice kept.
  void refillLabels();
  // The switch set on or off from a find or a list.
  void setSwitch(bool on);

  // ---- state, for the status bar and the tests ----
  uint32_t viewKey() const { return viewKey_; }
  const Token& locationToken() const { return location_; }
  uint32_t total() const { return total_; }
  int32_t lastKind() const { return lastKind_; }
  const std::vector<dspFilterViewState>& memory() const { return memory_; }
  const dspCstFilterSet& custom() const { return custom_; }
  void setCustom(const dspCstFilterSet& s) { custom_ = s; }
  // Tells the main window that the criteria changed (app event 32900).
  void announce();
  dspFilterCriteria criteria() const;

 private:
  dspFilterViewState capture() const;
  void restore(const dspFilterViewState& e);

  dspFilterControls* controls_;
  bool docked_;
  uint32_t viewKey_ = 0;
  Token location_{};
  uint32_t total_ = 0;
  std::vector<dspFilterViewState> memory_;  // sorted by view key
  dspCstFilterSet custom_{};
  int32_t lastKind_ = 0;
  bool lastActive_ = false;
};

// ---- the panel of the program ----

// Makes the panel (its widget "OrvistoDisplayFilterWindow") as a child of
// the parent at the rectangle (a negative left or top becomes 2; fitted into
// the screen's available area): the widget, null when it cannot be made.
QWidget* dspFilterCreate(const QRect& rect, QWidget* parent);
// Forgets the per-view memory (shutdown); the widget goes with its parent.
void dspFilterRelease();
// The panel's manager, null while there is none; the panel's widget
// registers its own (null when it goes).
dspFilterManager* dspFilterPanel();
void dspFilterSetPanel(dspFilterManager* manager);

// Whether the panel holds a criterion for a location of the token's kind
// (the location token's kind without one).
bool dspFilterActive(const Token* t);
// The switch is on and the panel is active.
bool dspFilterInEffect();
// The view with the key (0: the current one) is about to show the token.
void dspFilterLocation(const Token& t, uint32_t viewKey);
// One row was removed from the list of the view.
void dspFilterRowRemoved(uint32_t viewKey);
void dspFilterEnable(bool enable);
// Connects the panel in use to the program's signals: the catalog folder
// reloaded and the filter cleared empty it, the label names changed refill
// its labels, the switch on and the notice for the panel itself (view 0)
// set its switch. Once; later calls do nothing.
void dspFilterConnectEvents();
// Removes the rows that fail the panel's criteria (frame/match), the panel
// told the location first when a token is given; the total follows. 0.
int64_t dspFilterApply(DA* list, const Token* t);
// The total of the last pass when the switch is on and the panel holds a
// criterion for the container; dspFilterUncounted otherwise.
uint32_t dspFilterTotalFor(const Token& container);
// The switch off in the panel and in every stored entry (command 40134
// hiding the panel).
void dspFilterSwitchOffEverywhere();

// The custom selection in the options (option 486), and back.
dspCstFilterSet dspCstFilterLoad();
void dspCstFilterSave(const dspCstFilterSet& set);
