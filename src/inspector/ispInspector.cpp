/*
 * Owns the one inspector record and controls how it is reached. Access goes through isp(), which
 * in debug builds checks the calling thread against the one on record; the reset puts a fresh
 * record in its place.
 */
#include "inspector/ispInspector.h"

#include <cassert>
#include <memory>
#include <thread>

// Every section starts expanded.
ispInspector::ispInspector() { expanded.fill(1); }

// The range test comes before the subtraction, which would otherwise give an index outside the
// array. Id 65222 uses flag 0.
bool ispInspector::sectionExpanded(uint32_t sectionId) const {
  return sectionId >= ispSecFirst && sectionId <= ispSecLast && expanded[sectionId - ispSecFirst] != 0;
}

void ispInspector::setSectionExpanded(uint32_t sectionId, bool on) {
  if (sectionId >= ispSecFirst && sectionId <= ispSecLast) expanded[sectionId - ispSecFirst] = on ? 1 : 0;
}

namespace {

std::unique_ptr<ispInspector>& instance() {
  static std::unique_ptr<ispInspector> one = std::make_unique<ispInspector>();
  return one;
}

#ifndef NDEBUG
// The first call fixes the owning thread, so an early call from a worker thread would make later
// calls from the user-interface thread assert.
std::thread::id& owner() {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}
#endif

}  // namespace

ispInspector& isp() {
#ifndef NDEBUG
  assert(owner() == std::this_thread::get_id() && "the inspector runs on the user-interface thread");
#endif
  return *instance();
}

// The old record is destroyed, so references taken from isp() earlier are no longer valid. The
// calling thread becomes the owner.
void ispResetState() {
#ifndef NDEBUG
  owner() = std::this_thread::get_id();
#endif
  instance() = std::make_unique<ispInspector>();
}

bool ispEditingActive() {
  const ispInspector& s = isp();
  return s.editing && s.readOnly == 0;
}
