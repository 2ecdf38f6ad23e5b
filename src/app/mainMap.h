// The map views in the program: the map pane and the RorOdoved registered
// with the window manager, and the shell's answers to the map's menu.
#pragma once
#include "core/token.h"

void mainRegisterMap();
// The map pane follows the active view's current token: its pin on the
// item's position, none for an item without one.
void mainMapFollow();
// The RorOdoved shown and centred on the item's position (40042 on a selection).
void amShowInRorOdoved(const Token& t);
