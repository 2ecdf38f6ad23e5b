// The inspector's registrations at program start, after the UI services:
// the element labels for the token engine and the section builders.
#pragma once

void ispInstall();
