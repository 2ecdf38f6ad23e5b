// File kind descriptions from the shared-mime-info database (through
// QMimeDatabase), in the user's language.
#pragma once
#include <string>
#include <string_view>

namespace pf {

// The description of the kind of files that end in the extension (".jpg",
// with its dot; letter case does not matter), as UTF-8: the MIME type's
// comment, or the MIME type's name when the type has no comment. Empty when
// no MIME type is registered for the extension. Safe on any thread.
std::string mimeDescriptionOfExtension(std::string_view extension);

// The MIME type of a file by its name and, where the name leaves it open,
// its first bytes ("image/jpeg"); "application/octet-stream" when nothing
// fits. The path is the file's bytes. Safe on any thread.
std::string mimeTypeOfFile(const std::string& path);

}  // namespace pf
