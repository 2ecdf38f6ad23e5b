// The base of the Preferences sheet's pages.
#include "uiservices/preferencesPage.h"

preferencesPage::preferencesPage(optionsRecord* copy, QWidget* parent) : QWidget(parent), copy_(copy) {}
preferencesPage::~preferencesPage() = default;
