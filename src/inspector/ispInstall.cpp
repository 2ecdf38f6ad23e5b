#include "inspector/ispInstall.h"

#include "inspector/ispElements.h"
#include "inspector/ispIptcSections.h"
#include "inspector/ispItemSections.h"

void ispInstall() {
  ispRegisterTokenHooks();
  ispRegisterItemSections();
  ispRegisterIptcSections();
}
