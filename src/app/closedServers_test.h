// The addresses of the servers on the internet that the program reaches by
// itself (the map pane's tiles, the update check) set to a closed port of
// this machine, in the settings of the current home: no test reaches the
// internet, whether it runs the program in its own process or starts it.
#pragma once
#include <string>

#include "core/stringEngine.h"
#include "findui/map/model/mapTileManager.h"
#include "system/utilityRegistry.h"
#include "uiservices/updateCheck.h"

namespace testenv {

inline void closeOutsideServers() {
  const std::u16string closed = u"http://127.0.0.1:9";
  for (const char16_t* setting : {mtmSettingServer, updSettingAddress})
    uRegWrite(0, strFromWide(setting, 0, true), regWide, closed.c_str(), uint32_t((closed.size() + 1) * 2));
}

}  // namespace testenv
