// The window manager's dispatch of the message and progress events reaches
// the display layer's boxes and progress windows: registered at start-up,
// after the UI services.
#pragma once

void mainRegisterDisplay();
