// The archive readers of the scan: each archive that a scan meets is handed
// to the lister of its reader kind (scan/scanHooks.h) through the table that
// arcRegisterScanHooks fills, with the scan's catalog under construction as
// the listers' sink (archives/archiveMembers.h). The main program registers
// it at start-up; Fennick lists no archives.
#pragma once
#include <cstdint>
#include <string_view>

#include "archives/archiveMembers.h"
#include "core/status.h"
#include "platform/files.h"
#include "scan/folderCache.h"

struct ScanRecord;

// The scan's catalog as the listers' sink: members and folders become items
// of the scan record's tables, the folders made through the folder path cache.
class scanArchiveSink final : public arcSink {
 public:
  explicit scanArchiveSink(ScanRecord* r) : r_(r) {}
  const strBlock& archivePath() const override;
  bool ignoreInvisible() const override;
  bool packagesAsFiles() const override;
  uint32_t itemCount() const override;
  statusCode beginFolders(uint32_t archiveId, char separator) override;
  void endFolders() override;
  statusCode folderForPath(std::string_view path, uint32_t* id, uint32_t flags, rwTime date) override;
  statusCode addMember(uint32_t archiveId, uint32_t format, const arcMember& m) override;
  statusCode setComment(uint32_t archiveId, std::string_view text) override;

 private:
  ScanRecord* r_;
  fcContext folders_;
};

// The lister of the reader kind (the lister contract of
// archives/archiveMembers.h): ZIP, CAB, TAR and RAR by the program's own
// listers, 7-Zip's for the others it lists; a kind without a lister closes
// the file and answers -1.
statusCode arcReadArchive(uint32_t reader, pf::fileHandle file, uint32_t itemId, ScanRecord* r, uint32_t* count,
                          uint64_t* total);

// Registers the listers, the RAR kind test and 7-Zip's presence as the
// scan's archive hooks.
void arcRegisterScanHooks();
