// The image readers' entries of the database's reader tables: the IPTC
// record's routines, the EXIF numbers and the media-info values and codec
// names, through which the catalog database reads and changes items' stored
// records (database/dbHooks.h).
#pragma once

// Registers them (dbSetImageReaderHooks; the media members merged, keeping
// the preview members that the media readers register); at start-up.
void imageInstallDbHooks();
