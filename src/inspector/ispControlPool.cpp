/*
 * Keeps control records in a map keyed by handle and recycles the ones given back. make() takes
 * over a pooled record of the wanted kind or adds a new one, give() files a record in the pool,
 * and hidePooled() or destroyPooled() deals with those not taken again. The setters write the
 * record first and then tell the observer, which therefore sees the new state; with an unknown
 * handle they do nothing.
 */
#include "inspector/ispControlPool.h"

#include "core/log.h"

// own_ holds a pointer to this pool and port_ points at own_, so the pool must stay at its
// address; a copied one would read the other's records.
ispControlPool::ispControlPool() : own_(this), port_(&own_) {}

ispControl* ispControlPool::at(ispHandle h) {
  auto it = controls_.find(h);
  return it == controls_.end() ? nullptr : &it->second;
}

const ispControl* ispControlPool::find(ispHandle h) const {
  auto it = controls_.find(h);
  return it == controls_.end() ? nullptr : &it->second;
}

void ispControlPool::changed(ispHandle h, const ispControl& c) {
  if (observer_) observer_->changed(h, c);
}

statusCode ispControlPool::make(uint16_t kind, uint32_t controlId, ispRect r, uint32_t styles, std::u16string text,
                                uint64_t picture, ispHandle* out) {
  if (out) *out = 0;
  if (kind == 0 || kind == ispCtlToolTip || kind == ispCtlNoControl) {
    logErr(1, LOGSRC, __LINE__, kind);
    return -1;
  }
  // The caller's bottom is ignored for these kinds: top 40 gives bottom 370. This comes before the
  // rectangle comparison below, so an unchanged list does not count as moved.
  if (kind == ispCtlList || kind == ispCtlCombo) r.bottom = r.top + 330;
  for (auto it = pool_.begin(); it != pool_.end(); ++it) {
    if (it->first != kind) continue;
    const ispHandle h = it->second;
    pool_.erase(it);
    ispControl* c = at(h);
    // A stale pool entry falls through to making a new control; text has not been moved from yet,
    // so it is still whole there.
    if (!c) break;
    c->pooled = false;
    if (!(c->rect == r)) {
      c->rect = r;
      ++moves_;
    }
    c->controlId = controlId;
    c->styles = styles;
    c->text = std::move(text);
    c->picture = picture;
    c->shown = true;
    // The record still carries the previous user's content, so the date, entries and selection are
    // cleared before the observer hears of the reuse.
    if (kind == ispCtlDate || kind == ispCtlTime) c->hasDate = false;
    if (kind == ispCtlList || kind == ispCtlCombo) {
      c->entries.clear();
      c->selected = -1;
    }
    c->enabled = true;
    if (observer_) observer_->reused(h, *c);
    if (out) *out = h;
    return stOk;
  }
  const ispHandle h = next_++;
  ispControl& c = controls_[h];
  c.kind = kind;
  c.controlId = controlId;
  c.rect = r;
  c.styles = styles;
  c.text = std::move(text);
  c.picture = picture;
  c.shown = true;
  ++made_;
  if (observer_) observer_->made(h, c);
  if (out) *out = h;
  return stOk;
}

statusCode ispControlPool::give(uint16_t kind, ispHandle h) {
  if (kind == ispCtlToolTip) return stOk;
  ispControl* c = h ? at(h) : nullptr;
  if (!c) return -1;
  // Giving a control back twice adds no second entry; otherwise two later make() calls could get
  // the same handle.
  if (c->pooled) return stOk;
  c->pooled = true;
  // Pictures are hidden at once; other kinds stay shown until hidePooled(), so one taken again
  // before that is never reported hidden.
  if (kind == ispCtlPicture && c->shown) {
    c->shown = false;
    if (observer_) observer_->hidden(h);
  }
  pool_.emplace_back(kind, h);
  return stOk;
}

void ispControlPool::hidePooled() {
  for (const auto& [kind, h] : pool_) {
    ispControl* c = at(h);
    if (!c || !c->shown) continue;
    c->shown = false;
    if (observer_) observer_->hidden(h);
  }
}

void ispControlPool::destroyPooled() {
  // Hiding first means that the observer gets hidden() before destroyed() for a control still
  // shown.
  hidePooled();
  for (const auto& [kind, h] : pool_) {
    controls_.erase(h);
    if (observer_) observer_->destroyed(h);
  }
  pool_.clear();
}

void ispControlPool::destroyAll() {
  destroyPooled();
  for (const auto& [h, c] : controls_)
    if (observer_) observer_->destroyed(h);
  controls_.clear();
}

void ispControlPool::setText(ispHandle h, std::u16string text) {
  if (ispControl* c = at(h)) {
    c->text = std::move(text);
    changed(h, *c);
  }
}

void ispControlPool::setEntries(ispHandle h, std::vector<ispComboEntry> entries, int32_t selected) {
  if (ispControl* c = at(h)) {
    c->entries = std::move(entries);
    // Checked against the new entries: with three of them, 2 is kept, while 3 or a negative index
    // becomes -1.
    c->selected = selected >= 0 && static_cast<uint64_t>(selected) < c->entries.size() ? selected : -1;
    changed(h, *c);
  }
}

void ispControlPool::setDate(ispHandle h, bool hasDate, const dateRecord& d) {
  if (ispControl* c = at(h)) {
    c->hasDate = hasDate;
    c->date = d;
    changed(h, *c);
  }
}

void ispControlPool::setEnabled(ispHandle h, bool enabled) {
  if (ispControl* c = at(h)) {
    c->enabled = enabled;
    changed(h, *c);
  }
}

void ispControlPool::setChecked(ispHandle h, bool checked) {
  if (ispControl* c = at(h)) {
    c->checked = checked;
    changed(h, *c);
  }
}

void ispControlPool::move(ispHandle h, const ispRect& r) {
  ispControl* c = at(h);
  if (!c || c->rect == r) return;
  c->rect = r;
  ++moves_;
  if (observer_) observer_->moved(h, *c);
}

void ispControlPool::moveBy(ispHandle h, int32_t dy) {
  const ispControl* c = find(h);
  if (!c || dy == 0) return;
  ispRect r = c->rect;
  r.top += dy;
  r.bottom += dy;
  // Goes through move(), so the shift is counted and reported there; dy 20 turns top 100, bottom
  // 120 into 120 and 140.
  move(h, r);
}

std::u16string ispControlPool::ownPort::text(ispHandle h) const {
  const ispControl* c = pool_->find(h);
  return c ? c->text : std::u16string();
}

int32_t ispControlPool::ownPort::selectedIndex(ispHandle h) const {
  const ispControl* c = pool_->find(h);
  return c ? c->selected : -1;
}

bool ispControlPool::ownPort::date(ispHandle h, dateRecord* out) const {
  const ispControl* c = pool_->find(h);
  if (!c || !c->hasDate) return false;
  if (out) *out = c->date;
  return true;
}

bool ispControlPool::ownPort::timeEnabled(ispHandle h) const {
  const ispControl* c = pool_->find(h);
  return c && c->enabled;
}

// Date and time pickers share hasDate and date in the record, so this reads the same fields as
// date().
bool ispControlPool::ownPort::time(ispHandle h, dateRecord* out) const {
  const ispControl* c = pool_->find(h);
  if (!c || !c->hasDate) return false;
  if (out) *out = c->date;
  return true;
}
