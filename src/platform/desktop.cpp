// Desktop: desktop entries and the MIME package of the program.
#include "platform/desktop.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "platform/xdgFolders.h"
#include "platform/sysError.h"

namespace pf {
namespace {

// A value of the desktop-entry "string" type: backslash and line breaks escaped.
std::string entryValue(const std::string& s) {
  std::string out;
  for (char ch : s) {
    // The backslash must be escaped along with the control characters; otherwise a literal
    // backslash followed by n would read back as a line break.
    if (ch == '\\') out += "\\\\";
    else if (ch == '\n') out += "\\n";
    else if (ch == '\t') out += "\\t";
    else if (ch == '\r') out += "\\r";
    else out += ch;
  }
  return out;
}

// Escapes the double quote as well, because the result is used inside attribute values (type and
// pattern) and not only as element text.
std::string xmlText(const std::string& s) {
  std::string out;
  for (char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

// Runs a database tool on a folder, when it is installed.
void runTool(const char* tool, const std::string& folder) {
  std::string program = findProgram(tool);
  // The result of the run is not looked at: a tool that fails or exceeds 30 seconds does not
  // change what desktopInstall reports.
  if (!program.empty()) run({.program = program, .args = {optionSafePath(folder)}, .timeoutMs = 30000});
}

}  // namespace

// Quotes one argument for the Exec line. An empty result means refusal (a line break or invalid
// UTF-8); it cannot be confused with an empty argument, which comes back as two quote characters.
std::string desktopExecArg(const std::string& arg) {
  if (arg.find_first_of("\n\r") != std::string::npos || !utf8Valid(arg)) return {};
  std::string quoted;
  bool needQuotes = arg.empty();
  for (char ch : arg) {
    if (std::string_view(" \t\"'\\><~|&;$*?#()`").find(ch) != std::string_view::npos) needQuotes = true;
    // These four characters are also in the set above, so a backslash added here always ends up
    // inside quotes. The argument 50% $x becomes "50%% \$x", quotes included.
    if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') quoted += '\\';
    if (ch == '%') quoted += '%';  // a literal percent sign is written twice
    quoted += ch;
  }
  if (needQuotes) return '"' + quoted + '"';
  return quoted;
}

std::string desktopEntryText(const desktopEntry& e) {
  std::string exec;
  for (const std::string& a : e.exec) {
    std::string q = desktopExecArg(a);
    // One refused argument refuses the whole entry, since a command line with an argument left out
    // would mean something else.
    if (q.empty()) return {};
    if (!exec.empty()) exec += ' ';
    exec += q;
  }
  if (exec.empty() || !utf8Valid(e.name) || !utf8Valid(e.comment)) return {};
  // The field code bypasses desktopExecArg, which would double its percent sign and turn %f into
  // the literal text %f.
  if (!e.fieldCode.empty()) exec += ' ' + e.fieldCode;
  std::string t = "[Desktop Entry]\nType=Application\n";
  t += "Name=" + entryValue(e.name) + "\n";
  if (!e.comment.empty()) t += "Comment=" + entryValue(e.comment) + "\n";
  // A second layer of escaping on top of the argument quoting: the \$ made by desktopExecArg is
  // written as \\$, and a reader undoes the two layers in the opposite order.
  t += "Exec=" + entryValue(exec) + "\n";
  if (!e.mimeTypes.empty()) {
    t += "MimeType=";
    // Each type is followed by a semicolon, the last one included, as the format's lists are
    // written.
    for (const std::string& m : e.mimeTypes) t += m + ";";
    t += "\n";
  }
  if (e.noDisplay) t += "NoDisplay=true\n";
  t += "Terminal=false\n";
  return t;
}

std::string mimePackageText(const std::vector<mimeTypeDef>& types) {
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const mimeTypeDef& m : types) {
    // One comment or pattern that is not valid UTF-8 refuses the whole package; the empty text
    // tells desktopInstall not to write anything.
    if (!utf8Valid(m.comment) || !utf8Valid(m.glob)) return {};
    t += "  <mime-type type=\"" + xmlText(m.type) + "\">\n";
    t += "    <comment>" + xmlText(m.comment) + "</comment>\n";
    t += "    <glob pattern=\"" + xmlText(m.glob) + "\"/>\n";
    t += "  </mime-type>\n";
  }
  t += "</mime-info>\n";
  return t;
}

// Compares before writing, so that repeated installs leave an equal file alone and desktopInstall
// can skip the database tools. Empty contents skip the comparison and go straight to the write.
installResult installFile(const std::string& path, const std::string& bytes) {
  if (!bytes.empty() && readSmallFile(path.c_str(), bytes.size() + 1) == bytes) return installResult::unchanged;
  size_t slash = path.find_last_of('/');
  // A path without a folder part, or directly under the root such as "/x", is refused. This also
  // catches an entry's plain file name when desktopApplicationsFolder answered an empty string.
  if (slash == std::string::npos || slash == 0) return installResult::failed;
  std::string folder = path.substr(0, slash);
  if (makeFolders(folder, 0755) != errSuccess) return installResult::failed;
  return replaceFileContents(path.c_str(), bytes.data(), bytes.size(), 0644) == errSuccess ? installResult::written
                                                                                          : installResult::failed;
}

std::string desktopApplicationsFolder() {
  std::string base = dataHome();
  return base.empty() ? std::string() : base + "/applications";
}
std::string desktopMimeFolder() {
  std::string base = dataHome();
  return base.empty() ? std::string() : base + "/mime";
}

// Carries on after a failure, so one bad entry does not keep the others from being installed. A
// failure outranks the rest in the result: with one file written and one failed the answer is
// failed, although the written one is in place.
installResult desktopInstall(const std::vector<std::pair<std::string, desktopEntry>>& entries,
                             const std::string& packageName, const std::vector<mimeTypeDef>& types) {
  bool failed = false;
  bool appsWritten = false;
  bool mimeWritten = false;
  const std::string apps = desktopApplicationsFolder();
  for (const auto& [fileName, entry] : entries) {
    std::string text = desktopEntryText(entry);
    installResult r = text.empty() ? installResult::failed : installFile(apps + "/" + fileName, text);
    failed |= r == installResult::failed;
    appsWritten |= r == installResult::written;
  }
  const std::string mime = desktopMimeFolder();
  // With no types given, a package file from an earlier install stays as it is.
  if (!types.empty()) {
    std::string text = mimePackageText(types);
    installResult r = text.empty() ? installResult::failed : installFile(mime + "/packages/" + packageName, text);
    failed |= r == installResult::failed;
    mimeWritten |= r == installResult::written;
  }
  // Run once after all the files are in place, and only for the folder where something was
  // written, even when another file failed.
  if (appsWritten) runTool("update-desktop-database", apps);
  if (mimeWritten) runTool("update-mime-database", mime);
  if (failed) return installResult::failed;
  return appsWritten || mimeWritten ? installResult::written : installResult::unchanged;
}

}  // namespace pf
