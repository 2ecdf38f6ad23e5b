// The program's side of the Catalog AutoUpdate window
// (uiservices/autoUpdate/autoUpdateWindow.h): its registrations, the
// commands that open it and its reopening at start.
#pragma once
#include <cstdint>
#include <vector>

#include "core/token.h"
#include "resources/commandIds.h"

// The window's hooks: the list's events for its rows, the catalog shown in
// the panes, the satellite that hides and shows with the main window, the
// close at shutdown. Start-up, once.
void mainRegisterAutoUpdate();
// Reopens the window when it was open at the end of the last run (option 91).
void mainReopenAutoUpdate();
// The commands: 40091 "&AutoUpdate..." opens the window; 40118
// "Aut&oUpdate..." lists the current catalog first and selects its row. 1
// when the command is one of them.
uint8_t mainAutoUpdateCommand(uint16_t command);
// 40118 on the token: a catalog is listed and its row selected; for any
// other token the window only opens. 1.
uint8_t mainAutoUpdateToken(const Token& t);
// 40118 on a list's selection: catalogs alone are listed, the window opens
// with the first one's row selected: 1; any other selection: 0, nothing done.
uint8_t mainAutoUpdateCatalogs(const std::vector<Token>& tokens);

