// ispControlPort: what a control holds now. The inspector's controls are
// handles of its control pool; the user types into the widgets the view keeps
// for them, so the model asks the view for their content through this port.
// Texts cross with CR LF line breaks, the rows' stored form, so that an
// untouched multi-line value reads back unchanged. Without a view the pool
// answers from its own records (what the model last put into them).
#pragma once
#include <cstdint>
#include <string>

#include "core/conversion.h"
#include "inspector/ispRecords.h"

class ispControlPort {
 public:
  virtual ~ispControlPort() = default;
  // The control's text (an edit's, a combo box's edit, a static's).
  virtual std::u16string text(ispHandle h) const = 0;
  // The index of the selected entry of a list or combo box, -1 for none.
  virtual int32_t selectedIndex(ispHandle h) const = 0;
  // A date picker: true with the shown date, false when it shows no date.
  virtual bool date(ispHandle h, dateRecord* out) const = 0;
  // A time picker: whether it is enabled, and true with its time when it
  // holds a valid one.
  virtual bool timeEnabled(ispHandle h) const = 0;
  virtual bool time(ispHandle h, dateRecord* out) const = 0;
};
