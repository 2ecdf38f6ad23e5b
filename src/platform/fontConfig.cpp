// The font configuration: set aside at the picture layer's end.
#include "platform/fontConfig.h"

#include <fontconfig/fontconfig.h>

namespace pf {

void fontConfigSetAside() {
  // An empty configuration has no font folder: making it current builds an
  // empty font set and releases the one it replaces. Its owner from then on
  // is fontconfig (its current configuration), which Qt then releases.
  FcConfig* empty = FcConfigCreate();
  if (!empty) return;
  FcConfigSetCurrent(empty);
  FcConfigDestroy(empty);
}

}  // namespace pf
