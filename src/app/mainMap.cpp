#include "app/mainMap.h"

#include "database/tokenEngine.h"
#include "findui/map/mapPane.h"
#include "views/panes/paneTokens.h"
#include "views/window/windowManager.h"

void mainRegisterMap() { mapPaneRegister(); }

void mainMapFollow() {
  if (!mapPaneViewId()) return;
  Token t{};
  wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  if (tokenIsValidKind(t)) wmTokenToPane(t, paneMap);
}
