// The start-up registrations of the export and import: the check of the
// stored export settings that the options load runs. Once, before the
// options are loaded.
#pragma once

void exchangeInstall();
