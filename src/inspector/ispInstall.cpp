#include "inspector/ispInstall.h"

#include "inspector/ispElements.h"
#include "inspector/ispItemSections.h"

void ispInstall() {
  ispRegisterTokenHooks();
  ispRegisterItemSections();
}
