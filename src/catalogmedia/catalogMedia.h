// The catalog side's registrations: what the readers, the image engine, the
// tools and the archives hand up as plain records goes into the catalog
// through the tables that this folder fills at the main program's start-up.
#pragma once

// Registers the scan's preview store and audio-CD step (merged into the
// scan's reader hooks), the archive listers of the scan, the KMZ export's
// pictures and the item file of geotags (through the drive engine). Once, at
// start-up, before the threads run.
void catalogMediaRegister();
