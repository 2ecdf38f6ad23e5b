// The display filter panel's state and rules, and the program's one panel.
#include "frame/filter/dspFilterManager.h"

#include <algorithm>
#include <cstring>

#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/stringEngine.h"
#include "core/serviceTable.h"
#include "database/tokenEngine.h"
#include "prefs/options.h"
#include "prefs/optionIds.h"
#include "prefs/optionsLabels.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSignals.h"

namespace {

void nothing() {}
constinit serviceTable<dspFilterHooks> g_hooks{{nothing, nothing}};

bool groupKind(uint16_t k) { return k == tokenKindAlbumGroup || k == tokenKindSmartGroup; }

}  // namespace

const dspFilterHooks& dspFilterUp() { return g_hooks.get(); }
void setDspFilterHooks(const dspFilterHooks* t) { g_hooks.set(t); }

// ---- the rows of the combos ----

namespace {

// The Kind rows: code and string id (0: "-").
struct kindRow {
  int32_t code;
  uint16_t text;
};
constexpr kindRow kKindRows[] = {
    {dspFltNone, 9036},       {dspFltImages, 8873},     {dspFltRaw, 9035},          {dspFltVideos, 8874},
    {dspFltAudios, 8875},     {dspFltDocuments, 8876},  {dspFltMedia, 8877},        {dspFltSeparator, 0},
    {dspFltArchives, 8878},   {dspFltFolders, 8879},    {dspFltArchivesAndFolders, 8880},
    {dspFltSeparator, 0},     {dspFltHasExif, 9194},    {dspFltNoExif, 9195},       {dspFltHasXmp, 9196},
    {dspFltNoXmp, 9197},      {dspFltSeparator, 0},     {dspFltHasTags, 8770},      {dspFltNoTags, 8911},
    {dspFltHasContent, 8764}, {dspFltHasGps, 8531},     {dspFltNoGps, 8709},        {dspFltHasKeywords, 9009},
    {dspFltHasHierarchicalKeywords, 9099},  // only when asked
    {dspFltNoKeywords, 9010}, {dspFltHasPersons, 9033}, {dspFltNoPersons, 9034},    {dspFltHasAnnotations, 9082},
    {dspFltNoAnnotations, 9083}, {dspFltHasContactInfo, 9149}, {dspFltNoContactInfo, 9150},
    {dspFltSeparator, 0},     {dspFltHasPreview, 8528}, {dspFltNoPreview, 8529},    {dspFltSeparator, 0},
};

std::u16string text(uint16_t id) {
  if (!id) return u"-";
  strBlock s = strFromResource(id);
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

std::u16string taken(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

}  // namespace

bool dspFilterOffersHierarchicalKeywords() {
  return optGetBool(prfScnShowPerformanceStats) || optGetBool(prfShowDebugMenu);
}

std::vector<dspFilterRow> dspFilterKindRows() {
  const bool hierarchical = dspFilterOffersHierarchicalKeywords();
  std::vector<dspFilterRow> rows;
  for (const kindRow& r : kKindRows)
    if (r.code != dspFltHasHierarchicalKeywords || hierarchical) rows.push_back({text(r.text), r.code});
  // "Kind - Custom Selection..."
  rows.push_back({text(8351) + u" - " + text(9261) + u"...", dspFltCustom});
  return rows;
}

std::vector<dspFilterRow> dspFilterLabelRows() {
  std::vector<dspFilterRow> rows = {
      {text(9037), dspFltNone}, {text(9038), dspFltNoLabel}, {text(9039), dspFltAnyLabel}, {u"-", dspFltSeparator}};
  // Label n gets the code dspFltNoLabel + n: with 1100 for no label, label 3 is 1103.
  for (uint32_t n = 1; n <= optLabelCount; ++n) rows.push_back({taken(optGetLabelName(n)), int32_t(dspFltNoLabel + n)});
  return rows;
}

std::vector<dspFilterRow> dspFilterRatingRows() {
  std::vector<dspFilterRow> rows = {
      {text(9040), dspFltNone}, {text(9041), dspFltNoRating}, {text(9042), dspFltAnyRating}, {u"-", dspFltSeparator}};
  // The codes run on from the one for 0 stars: 45333 for 0 up to 45338 for 5.
  for (int16_t n = 0; n <= 5; ++n) rows.push_back({taken(strFromRating(n, true, false)), dspFltRatingExactly0 + n});
  rows.push_back({u"-", dspFltSeparator});
  for (int16_t n = 1; n <= 4; ++n) rows.push_back({u"> " + taken(strFromRating(n, false, false)), dspFltRatingAtLeast1 + n - 1});
  return rows;
}

// ---- the custom selection in the options ----

dspCstFilterSet dspCstFilterLoad() { return dspCstFilterFromBytes(optRecord()->prfDspCustomFilterSet); }

// An existing manager does not notice this: it read its own copy in the constructor and changes it
// only through setCustom.
void dspCstFilterSave(const dspCstFilterSet& set) { dspCstFilterToBytes(set, optRecord()->prfDspCustomFilterSet); }

// ---- the manager ----

dspFilterManager::dspFilterManager(dspFilterControls* controls, bool docked) : controls_(controls), docked_(docked) {
  custom_ = dspCstFilterLoad();
  if (custom_.alwaysUse) {
    controls_->select(dspFilterKindId, dspFltCustom);
    // select() sends no notification, so chosen() does not run and the last kind must be set here.
    lastKind_ = dspFltCustom;
    setSwitch(true);
  }
}

void dspFilterManager::setSwitch(bool on) {
  controls_->setSwitch(on);
  if (docked_) dspFilterUp().refreshInfoBar();
}

void dspFilterManager::announce() { appSend(appEventDisplayFilterChanged, nullptr, 0); }

// Looks at the criteria only, not at the switch; inEffect() adds that. Text and label count for
// each kind of location, while Kind is left out for groups and the rating for groups and catalog
// folders. Without a token the panel's own location decides.
bool dspFilterManager::active(const Token* t) const {
  const uint16_t k = t ? t->kind : location_.kind;
  if (!controls_->text().empty()) return true;
  if (dspFilterIsCriterion(controls_->value(dspFilterKindId)) && !groupKind(k)) return true;
  if (dspFilterIsCriterion(controls_->value(dspFilterLabelsId))) return true;
  return dspFilterIsCriterion(controls_->value(dspFilterRatingsId)) && !groupKind(k) && k != tokenKindCatFolder;
}

dspFilterCriteria dspFilterManager::criteria() const {
  dspFilterCriteria c;
  c.switchOn = controls_->switchOn();
  c.text = controls_->text();
  c.kind = controls_->value(dspFilterKindId);
  c.labels = controls_->value(dspFilterLabelsId);
  c.ratings = controls_->value(dspFilterRatingsId);
  c.custom = custom_;
  return c;
}

// Unlike a choice from the open list, this selects the row in code, so chosen() has not run yet.
// With the refresh flag off no choice is posted, and lastKind_ keeps the earlier value.
int dspFilterManager::kindDropDownWithAlt() {
  controls_->select(dspFilterKindId, dspFltCustom);
  dspFilterUp().openCustomSelection();
  controls_->closeKindPopup();
  if (custom_.refresh) {
    setSwitch(true);
    // Taken as the user's choice: the last kind value still holds the
    // previous one, so the choice is new.
    controls_->postKindChoice();
  }
  return 1;
}

void dspFilterManager::chosen(uint32_t combo, bool shift) {
  // Both this and wasOn are read before the custom row can change them below: setSwitch would hide
  // that the switch was off, and lastKind_ is overwritten.
  const int32_t previous = lastKind_;
  const bool wasOn = controls_->switchOn();
  const int32_t value = controls_->value(combo);
  if (combo == dspFilterKindId) {
    if (value == dspFltCustom) {
      if (!shift) dspFilterUp().openCustomSelection();
      if (custom_.refresh) setSwitch(true);
    }
    lastKind_ = value;
  }
  if (!controls_->switchOn()) return;
  if (groupKind(location_.kind) && (combo == dspFilterKindId || combo == dspFilterRatingsId)) return;
  // Repeats are dropped only when the switch was already on. If the custom row has just turned it
  // on, the list must be filtered even when the value is the same.
  if (wasOn && combo == dspFilterKindId) {
    if (value == previous) return;
    if (value == dspFltCustom && previous == 0 && dspCstFilterIsDefault(custom_)) return;
  }
  const bool now = active(nullptr);
  // Announces while a criterion holds, and also when lastActive_ says that the previous choice
  // left one, so that the hidden rows return. After Videos, choosing 0 gives now false against
  // lastActive_ true and announces; a separator chosen next gives false against false and stays
  // silent.
  if (now || now != lastActive_) announce();
  lastActive_ = now;
}

void dspFilterManager::switchClicked() {
  if (docked_) dspFilterUp().refreshInfoBar();
  if (active(nullptr)) announce();
}

// The switch stays as it is. lastKind_ goes back to 0 with the combo; otherwise choosing the
// cleared kind again would look like a repeat in chosen() and not be announced.
void dspFilterManager::clearControls() {
  controls_->setText(u"");
  for (uint32_t combo : {dspFilterKindId, dspFilterLabelsId, dspFilterRatingsId}) controls_->select(combo, 0);
  lastKind_ = 0;
}

void dspFilterManager::clearClicked() {
  const bool wasActive = active(nullptr);
  clearControls();
  if (wasActive && controls_->switchOn()) announce();
  lastActive_ = false;
}

// active() is not asked, because emptying the field can end the last criterion and the list must
// still be told.
void dspFilterManager::textEdited() {
  if (controls_->switchOn()) announce();
}

dspFilterViewState dspFilterManager::capture() const {
  dspFilterViewState e;
  e.viewKey = viewKey_;
  e.location = location_;
  e.total = total_;
  e.switchOn = controls_->switchOn();
  e.kind = controls_->value(dspFilterKindId);
  e.labels = controls_->value(dspFilterLabelsId);
  e.ratings = controls_->value(dspFilterRatingsId);
  e.text = controls_->text();
  return e;
}

void dspFilterManager::restore(const dspFilterViewState& e) {
  viewKey_ = e.viewKey;
  location_ = e.location;
  total_ = e.total;
  setSwitch(e.switchOn);
  controls_->setText(e.text);
  controls_->select(dspFilterKindId, e.kind);
  controls_->select(dspFilterLabelsId, e.labels);
  controls_->select(dspFilterRatingsId, e.ratings);
  // Read back, not taken from the entry: select() leaves the combo unchanged when no row has the
  // value.
  lastKind_ = controls_->value(dspFilterKindId);
}

// Key 0 or the current key means the same view: its controls stay and only location and total are
// touched. Another key stores the outgoing view's state and brings in the incoming view's, with no
// announcement.
void dspFilterManager::location(const Token& t, uint32_t viewKey) {
  if (viewKey != 0 && viewKey != viewKey_) {
    if (viewKey_ != 0) {
      dspFilterViewState e = capture();
      // Keeps memory_ sorted with one entry per key: with keys 11 and 33 stored, 22 finds 33 and
      // goes in before it.
      auto at = std::lower_bound(memory_.begin(), memory_.end(), e.viewKey,
                                 [](const dspFilterViewState& s, uint32_t k) { return s.viewKey < k; });
      if (at != memory_.end() && at->viewKey == e.viewKey)
        *at = std::move(e);
      else
        memory_.insert(at, std::move(e));
    }
    // Searched only after the insertion above, which would invalidate an earlier iterator.
    auto found = std::lower_bound(memory_.begin(), memory_.end(), viewKey,
                                  [](const dspFilterViewState& s, uint32_t k) { return s.viewKey < k; });
    if (found != memory_.end() && found->viewKey == viewKey) {
      restore(*found);
    } else {
      // A view seen for the first time inherits the settings as they are.
      viewKey_ = viewKey;
      total_ = dspFilterUncounted;
      if (custom_.alwaysUse) {
        controls_->select(dspFilterKindId, dspFltCustom);
        lastKind_ = dspFltCustom;
        setSwitch(true);
      }
    }
  } else if (tokenCompare(t, location_) != 0) {
    total_ = dspFilterUncounted;
  }
  location_ = t;
}

void dspFilterManager::rowRemoved(uint32_t viewKey) {
  // 0 must not wrap round to 0xFFFFFFFF, which is dspFilterUncounted, and uncounted less one would
  // pass for a real count.
  auto lower = [](uint32_t* total) {
    if (*total != 0 && *total != dspFilterUncounted) --*total;
  };
  // The current view's live total is in total_; the total in its memory_ entry, if there is one,
  // dates from before the view became current again.
  if (viewKey == viewKey_) {
    lower(&total_);
    return;
  }
  for (dspFilterViewState& e : memory_)
    if (e.viewKey == viewKey) lower(&e.total);
}

void dspFilterManager::refillLabels() { controls_->refillLabels(controls_->value(dspFilterLabelsId)); }

void dspFilterManager::apply(DA* list, const Token* t) {
  // Key 0 keeps the view and its settings; only the location moves and the old total is dropped.
  if (t && tokenCompare(*t, location_) != 0) location(*t, 0);
  uint32_t total = 0;
  if (dspFilterRun(list, t, criteria(), &total)) total_ = total;
}

void dspFilterManager::switchOffEverywhere() {
  setSwitch(false);
  // Without this, going back to a stored view could turn the switch on again through restore().
  for (dspFilterViewState& e : memory_) e.switchOn = false;
}

// ---- the panel of the program ----

namespace {
dspFilterManager* g_panel = nullptr;
}

void dspFilterSetPanel(dspFilterManager* m) { g_panel = m; }
dspFilterManager* dspFilterPanel() { return g_panel; }

void dspFilterRelease() {
  if (g_panel) g_panel->releaseMemory();
}

bool dspFilterActive(const Token* t) { return g_panel && g_panel->active(t); }
bool dspFilterInEffect() { return g_panel && g_panel->inEffect(); }
void dspFilterLocation(const Token& t, uint32_t viewKey) {
  if (g_panel) g_panel->location(t, viewKey);
}
void dspFilterRowRemoved(uint32_t viewKey) {
  if (g_panel) g_panel->rowRemoved(viewKey);
}
void dspFilterEnable(bool enable) {
  if (g_panel) g_panel->enable(enable);
}
void dspFilterConnectEvents() {
  static bool connected = false;
  // A second round of connections would run each handler twice per signal.
  if (connected) return;
  connected = true;
  appSignals* s = &appSignals::hub();
  // The panel is looked up when the signal arrives, not when it is connected, so the connections
  // also serve a panel made later.
  auto panel = [](void (dspFilterManager::*op)()) {
    return [op] {
      if (g_panel) (g_panel->*op)();
    };
  };
  QObject::connect(s, &appSignals::databaseReloaded, s, panel(&dspFilterManager::clearControls));
  QObject::connect(s, &appSignals::filterClear, s, panel(&dspFilterManager::clearControls));
  QObject::connect(s, &appSignals::labelsChanged, s, panel(&dspFilterManager::refillLabels));
  QObject::connect(s, &appSignals::filterSwitchOn, s, [] {
    if (g_panel) g_panel->setSwitch(true);
  });
  QObject::connect(s, &appSignals::filterNotice, s, [](uint32_t viewId) {
    if (g_panel && viewId == 0) g_panel->setSwitch(false);
  });
}
int64_t dspFilterApply(DA* list, const Token* t) {
  if (g_panel) g_panel->apply(list, t);
  return 0;
}
// The container only decides whether a criterion counts; the number is the current view's,
// whatever the container.
uint32_t dspFilterTotalFor(const Token& container) {
  if (!g_panel || !g_panel->criteria().switchOn || !g_panel->active(&container)) return dspFilterUncounted;
  return g_panel->total();
}
void dspFilterSwitchOffEverywhere() {
  if (g_panel) g_panel->switchOffEverywhere();
}
