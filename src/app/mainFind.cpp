// The find windows in the program.
#include "app/mainFind.h"

#include "findui/find/findWindows.h"

void mainStartFindWindows() { findWndRegisterClass(); }

void mainRegisterFind() { findUiRegister(); }
