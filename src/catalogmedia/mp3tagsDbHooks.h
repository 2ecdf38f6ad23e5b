// The audio tag record's entries of the database's reader table: its texts,
// numbers and summary, through which the catalog database shows items'
// stored audio tags (database/dbHooks.h).
#pragma once

// Registers them (dbSetAudioTagHooks); at start-up.
void audioTagInstallDbHooks();
