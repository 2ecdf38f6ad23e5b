// Zip archives written through minizip: create an archive, add entries (a file
// from disk, bytes from memory, a folder), close it. Entries are deflated,
// except names whose suffix marks data that is compressed already (pictures,
// audio and video, archives), which are stored. Entry names are written as
// given (UTF-8, with the zip's UTF-8 flag when they hold other than ASCII),
// with the file's modification time, or the current time, in local time.
//
// Results: 0, or the Windows error number of the failure (also the thread's
// last error), as in files.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pf {

struct zipArchive;

// Creates the archive file at path (an existing file is replaced) with the
// permission bits of mode less the umask. *out is null until it succeeds.
uint32_t zipCreate(const char* path, unsigned mode, zipArchive** out);

// Adds the file at path under the entry name. A missing file gives
// errFileNotFound and leaves the archive as it was.
uint32_t zipAddFile(zipArchive* z, const char* path, const char* entryName);
// Adds n bytes under the entry name.
uint32_t zipAddMemory(zipArchive* z, const void* data, size_t n, const char* entryName);
// Adds a folder entry (the name gets its trailing '/').
uint32_t zipAddFolder(zipArchive* z, const char* entryName);

// Writes the archive's directory, closes the file and frees the archive (also
// on failure). A failure here, or a write that failed earlier, means the file
// is not a complete archive.
uint32_t zipClose(zipArchive* z);

// True when an entry of that name is stored rather than deflated.
bool zipStoresUncompressed(const char* entryName);

}  // namespace pf
