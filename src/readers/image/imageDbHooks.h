// The image readers' entries of the database's reader table: the IPTC
// record's routines and the EXIF numbers, through which the catalog database
// reads and changes items' stored records (database/dbHooks.h).
#pragma once

// Registers them (dbSetImageReaderHooks); at start-up.
void imageInstallDbHooks();
