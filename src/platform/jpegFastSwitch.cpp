// The quick JPEG road's switches: the build's and the run time's, and the
// road's stand-ins in a build without it (every decode is then libjpeg's).
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/jpegFast.h"

namespace pf {
namespace {

std::atomic<bool> g_programSwitch{true};

// ORV_JPEG_FAST=0 (or "off") in the environment, read once.
bool offByEnvironment() {
  static const bool off = [] {
    const char* e = std::getenv("ORV_JPEG_FAST");
    return e && (std::strcmp(e, "0") == 0 || std::strcmp(e, "off") == 0 || std::strcmp(e, "OFF") == 0);
  }();
  return off;
}

}  // namespace

bool jpegFastBuilt() { return ORV_JPEG_FAST != 0; }

bool jpegFastEnabled() {
  return jpegFastBuilt() && g_programSwitch.load(std::memory_order_relaxed) && !offByEnvironment();
}

void jpegFastSetEnabled(bool on) { g_programSwitch.store(on, std::memory_order_relaxed); }

#if !ORV_JPEG_FAST
bool jpegFastFits(const jpegFastFrame&, uint32_t) { return false; }
bool jpegFastDecode(const jpegFastFrame&, uint32_t, const uint8_t*, size_t, uint8_t*, size_t) { return false; }
void jpegFastStartPool() {}
void jpegFastForcePieces(uint32_t) {}
uint32_t jpegFastThreadsPerDecode() { return 1; }
#endif

}  // namespace pf
