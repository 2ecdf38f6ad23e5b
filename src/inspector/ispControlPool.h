// ispControlPool: the inspector's controls as handles, and the pool of those
// that rows gave back. A control is {kind, control id, rectangle, styles,
// text or picture, shown} with the content that lists, combo boxes and
// pickers carry; the view mirrors every control through the observer and
// answers what a control holds now through the port.
//
// Controls are recycled rather than made anew for every selection: the
// factory takes a pooled control of the same kind first (moved only when its
// rectangle differs), and the pooled ones are hidden in one pass after each
// layout. Tool tips get no handle: the view asks the model for their text.
//
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/status.h"
#include "inspector/ispControlObserver.h"
#include "inspector/ispControlPort.h"
#include "inspector/ispRecords.h"

// Rectangles in content coordinates (the view scrolls one content widget).
struct ispRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ispRect&) const = default;
};

// An entry of a list or combo box: its text, its item data and its icon.
struct ispComboEntry {
  std::u16string text;
  int32_t data = 0;
  uint32_t iconId = 0;
  bool operator==(const ispComboEntry&) const = default;
};

struct ispControl {
  uint16_t kind = 0;
  uint32_t controlId = 0;
  ispRect rect;
  uint32_t styles = 0;         // the static styles the layout asks for (ispStyle*)
  std::u16string text;         // CR LF line breaks
  uint64_t picture = 0;        // a picture control's picture
  bool shown = false;
  bool pooled = false;
  std::vector<ispComboEntry> entries;  // lists and combo boxes
  int32_t selected = -1;
  bool hasDate = false;        // date pickers: a date is shown; time pickers: a valid time
  dateRecord date{};
  bool enabled = true;         // time pickers are disabled without a date
  // The tool buttons' states.
  bool checked = false;
};

// Styles of statics that the view honours.
enum : uint32_t {
  ispStyleRight = 0x1,         // right-aligned (labels)
  ispStylePathEllipsis = 0x2,  // ellipsis in the middle (labels)
  ispStyleWordEllipsis = 0x4,  // one line cut with an ellipsis
  ispStyleNotify = 0x8,        // reports clicks
  ispStyleNoPrefix = 0x10,     // "&" shown as it is
};

class ispControlPool {
 public:
  ispControlPool();
  ispControlPool(const ispControlPool&) = delete;
  ispControlPool& operator=(const ispControlPool&) = delete;

  // The factory: a pooled control of the kind when there is one (its bottom
  // at top + 330 for lists and combo boxes, moved only when its rectangle
  // differs), else a new one; with the control id, styles, text or picture,
  // shown. 0 with the handle.
  statusCode make(uint16_t kind, uint32_t controlId, ispRect r, uint32_t styles, std::u16string text,
                  uint64_t picture, ispHandle* out);
  // A control back into the pool, hidden when it is a picture; -1 for no
  // control. Tool tips have no handle: 0, nothing pooled.
  statusCode give(uint16_t kind, ispHandle h);
  // Hides every pooled control.
  void hidePooled();
  // Destroys every pooled control (each reported); the pool is emptied.
  void destroyPooled();
  // Destroys every control, pooled or not (the inspector closes).
  void destroyAll();

  void setText(ispHandle h, std::u16string text);
  void setEntries(ispHandle h, std::vector<ispComboEntry> entries, int32_t selected);
  void setDate(ispHandle h, bool hasDate, const dateRecord& d);
  void setEnabled(ispHandle h, bool enabled);
  void setChecked(ispHandle h, bool checked);
  void move(ispHandle h, const ispRect& r);
  void moveBy(ispHandle h, int32_t dy);

  const ispControl* find(ispHandle h) const;
  uint64_t pooledCount() const { return pool_.size(); }
  uint64_t liveCount() const { return controls_.size(); }
  uint64_t madeCount() const { return made_; }
  uint64_t movedCount() const { return moves_; }

  void setObserver(ispControlObserver* o) { observer_ = o; }
  // The port that reads what controls hold now; nullptr: the pool's records.
  void setPort(const ispControlPort* p) { port_ = p ? p : &own_; }
  const ispControlPort& port() const { return *port_; }

 private:
  class ownPort : public ispControlPort {
   public:
    explicit ownPort(const ispControlPool* pool) : pool_(pool) {}
    std::u16string text(ispHandle h) const override;
    int32_t selectedIndex(ispHandle h) const override;
    bool date(ispHandle h, dateRecord* out) const override;
    bool timeEnabled(ispHandle h) const override;
    bool time(ispHandle h, dateRecord* out) const override;

   private:
    const ispControlPool* pool_;
  };
  ispControl* at(ispHandle h);
  void changed(ispHandle h, const ispControl& c);

  std::unordered_map<ispHandle, ispControl> controls_;
  std::vector<std::pair<uint16_t, ispHandle>> pool_;
  ispHandle next_ = 1;
  uint64_t made_ = 0;
  uint64_t moves_ = 0;
  ispControlObserver* observer_ = nullptr;
  ownPort own_;
  const ispControlPort* port_;
};
