#include "app/mainMap.h"

#include "app/mapCommands.h"
#include "database/tokenEngine.h"
#include "findui/map/geoFind.h"
#include "findui/map/mapPane.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

void mainRegisterMap() {
  mapPaneRegister();
  geoRegisterPane();
  amRegisterMapCommands();
}

void amShowInRorOdoved(const Token& t) {
  wmShowPane(paneRorOdoved, true, true);
  geoShowToken(t, true, true);
}

void mainMapFollow() {
  if (!mapPaneViewId()) return;
  Token t{};
  wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  if (tokenIsValidKind(t)) wmTokenToPane(t, paneMap);
}
