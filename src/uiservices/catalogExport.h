// Two catalog-level runs behind progress windows:
// - a folder of a catalog (or the whole catalog) exported as a new catalog
//   in the same catalog folder ("Export to New Catalog", the debug menu's
//   "Export Catalog"), the export itself being dbExportFolder's;
// - catalog files dropped on a catalog folder copied into its folder on
//   disk and added to the library, with the sync thread paused for the run;
//   each copied file is added on the user-interface thread (app event
//   32905), and a dropped folder is catalogued into that catalog folder.
// The copy run's bar counts the dropped paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/token.h"

// The owner data of an export run.
struct exportSwitches {
  uint16_t copyPreviews;  // always 1
  uint16_t unused;        // always 0, never read
  uint16_t selectNew;     // always 1: the new catalog is selected in the tree
};

// The progress windows' texts.
enum : uint32_t {
  expCaptionId = 8640,       // "Exporting data"
  expLabelId = 8641,         // "Export"
  expCountLabelId = 8642,    // "items exported"
  expFolderCaptionId = 8914, // "Exporting folder '%@' to a new catalog"
  ccpCaptionId = 9198,       // "adding catalog files to your Library"
  ccpLabelId = 9199,         // "Addition"
  ccpCountLabelId = 9200,    // "catalog files added"
  ccpCatalogingId = 9085,    // "cataloging"
};

// Exports the folder item of the catalog (0 or -1: the whole catalog) as a
// new catalog on a worker behind a progress window. 0; the run's record id
// into *recordId when given.
statusCode dspExportCatalog(uint32_t catId, int32_t itemId, uint32_t* recordId = nullptr);
// The export run's worker: the export's status (0 without its record).
statusCode dspExportCatalogWorker(uint32_t recordId);
// Frees the run's switches: 0; 22002 for an unknown record.
statusCode dspExportTaskFree(uint32_t recordId);

// Copies the dropped paths (files and folders) into the catalog folder on a
// worker behind a progress window. 0; -1 with nothing to do. The run's
// record id into *recordId when given.
statusCode dspStartCatalogCopy(uint32_t catalogFolderId, const std::vector<std::string>& paths,
                               uint32_t* recordId = nullptr);
// The copy run's worker: 0, or 22036 when the user stopped it (0 without
// its record).
statusCode dspCatalogCopyWorker(uint32_t recordId);
// Frees the run's path list: 0; 22002 for an unknown record.
statusCode dspCatalogCopyTaskFree(uint32_t recordId);
