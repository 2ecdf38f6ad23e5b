// The decoding of the catalog's stored previews: the image engine's mini
// preview over a preview's bytes, registered in the database's reader table
// (dbMediaReaderHooks::previewPicture and deletePicture) for the stored
// preview reader of the catalog files (catalogfiles/storedPreview.h).
#pragma once

// Registers the decoding, keeping the other members of the table; at the
// main program's start-up.
void miPreviewInstallDbHooks();
