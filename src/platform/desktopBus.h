// The desktop's services over D-Bus, for the drive engine's shell side: the
// disks service (udisks, on the system bus) that unmounts volumes and ejects
// drives, the file manager that shows files selected
// (org.freedesktop.FileManager1), the desktop portal's application chooser
// (org.freedesktop.portal.OpenURI) and the thumbnail service
// (org.freedesktop.thumbnails.Thumbnailer1), these on the session bus.
//
// Every call is bounded: busCallMs, the thumbnail service busThumbnailMs. A
// service that is not on the bus (or no bus at all) answers "absent" at
// once: the bus itself refuses a call to a name nobody owns. The buses are
// the ones the environment names (DBUS_SESSION_BUS_ADDRESS,
// DBUS_SYSTEM_BUS_ADDRESS), so tests run on a private bus of their own.
// The calls block the calling thread and may come from any thread.
//
// File URIs: "file://" and the path's bytes, each byte other than the
// unreserved characters of RFC 3986 and '/' written as %XX (upper-case hex),
// so that any file name, whatever its bytes, is one URI that decodes back to
// those bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

constexpr uint32_t busCallMs = 2000;
constexpr uint32_t busThumbnailMs = 5000;

enum class busStatus : uint8_t {
  ok,
  absent,    // no bus, or nobody owns the service's name
  busy,      // the device is in use (udisks' DeviceBusy)
  timedOut,  // no answer within the bound
  failed,    // any other error answer
};

struct busAnswer {
  busStatus status = busStatus::failed;
  std::string error;  // the error's name and message, for the log
  bool ok() const { return status == busStatus::ok; }
};

// ---- file URIs ----------------------------------------------------------------------

// The URI of an absolute path as described above ("file:///a%20b.jpg").
std::string fileUri(std::string_view path);
// The URI as GLib writes it for the thumbnail cache: the same, but the
// sub-delimiters and ':' and '@' ("!$&'()*+,;=:@") stay as they are, so that
// the cache names of other programs' thumbnails match.
std::string fileUriForThumbnails(std::string_view path);
// The path of a "file://" URI (an empty or "localhost" host), its escapes
// undone; false for anything else or a malformed escape.
bool pathOfFileUri(std::string_view uri, std::string* path);

// ---- udisks (system bus) ------------------------------------------------------------------

// Unmounts the file system on the block device ("/dev/sdb1"); a file system
// that is not mounted counts as done.
busAnswer udisksUnmount(const std::string& device);
// Ejects the drive that holds the block device (udisks Drive.Eject).
busAnswer udisksEjectDrive(const std::string& device);

// ---- session services -------------------------------------------------------------------

// FileManager1.ShowItems of the URIs: the file manager shows each selected
// in its folder.
busAnswer showItems(const std::vector<std::string>& uris);
// The portal's OpenFile with the open descriptor of a file and ask set,
// which shows the desktop's application chooser for it; ok once the portal
// has taken the request (the choice itself comes later, without us).
busAnswer openFileChooser(int fd);
// Thumbnailer1.GetSupported: the MIME types the service makes thumbnails of
// (those of "file" URIs).
busAnswer thumbnailTypes(std::vector<std::string>* mimeTypes);
// Thumbnailer1.Queue of one file in the flavour ("normal", "large",
// "x-large", "xx-large"); ok once the service has taken the request.
busAnswer queueThumbnail(const std::string& uri, const std::string& mimeType, const std::string& flavour);

}  // namespace pf
