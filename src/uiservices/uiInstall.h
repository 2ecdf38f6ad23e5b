// The start of the user interface: after the application object exists and
// programRegister has run, on the thread that becomes the UI thread, it
// installs the app events' delivery, the key tracker, the shell's upcalls and
// the UI services. uiShutdown begins the shutdown of the app events.
#pragma once

void uiInstall();
void uiShutdown();
