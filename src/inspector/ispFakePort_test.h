// A control port for the inspector's tests: what the user "typed" into a
// control, by handle, over what the model last put into it.
#pragma once
#include <map>
#include <string>

#include "inspector/ispControlPool.h"
#include "inspector/ispInspector.h"

struct ispFakePort : ispControlPort {
  std::map<ispHandle, std::u16string> typed;
  std::map<ispHandle, int32_t> chosen;

  ispFakePort() { isp().controls.setPort(this); }
  ~ispFakePort() override { isp().controls.setPort(nullptr); }

  static const ispControl* at(ispHandle h) { return isp().controls.find(h); }
  std::u16string text(ispHandle h) const override {
    if (auto it = typed.find(h); it != typed.end()) return it->second;
    const ispControl* c = at(h);
    return c ? c->text : std::u16string();
  }
  int32_t selectedIndex(ispHandle h) const override {
    if (auto it = chosen.find(h); it != chosen.end()) return it->second;
    const ispControl* c = at(h);
    return c ? c->selected : -1;
  }
  bool date(ispHandle h, dateRecord* out) const override {
    const ispControl* c = at(h);
    if (!c || !c->hasDate) return false;
    if (out) *out = c->date;
    return true;
  }
  bool timeEnabled(ispHandle h) const override {
    const ispControl* c = at(h);
    return c && c->enabled;
  }
  bool time(ispHandle h, dateRecord* out) const override { return date(h, out); }
  // The user types into a control: the view's widget changes, the model
  // hears nothing until it asks.
  void type(ispHandle h, std::u16string s) { typed[h] = std::move(s); }
};
