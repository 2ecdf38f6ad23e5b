#include "inspector/ispInstall.h"

#include "inspector/ispElements.h"

void ispInstall() { ispRegisterTokenHooks(); }
