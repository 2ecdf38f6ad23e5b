/*
 * Runs the inspector's registrations in one call, the token hooks first and then each group of
 * sections, whose builders the content build can use afterwards.
 */
#include "inspector/ispInstall.h"

#include "inspector/ispCatalogSections.h"
#include "inspector/ispElements.h"
#include "inspector/ispIptcSections.h"
#include "inspector/ispItemSections.h"
#include "inspector/ispMediaSections.h"
#include "inspector/ispSelectionSections.h"

void ispInstall() {
  ispRegisterTokenHooks();
  ispRegisterItemSections();
  ispRegisterIptcSections();
  ispRegisterCatalogSections();
  ispRegisterMediaSections();
  ispRegisterSelectionSections();
}
