// The inspector's registrations at program start, after the UI services:
// the element labels for the token engine.
#pragma once

void ispInstall();
