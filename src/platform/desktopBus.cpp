// Desktop bus: the D-Bus calls of the shell side over QtDBus.
#include "platform/desktopBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/hexDigits.h"

namespace pf {
namespace {

constexpr const char* kUdisks = "org.freedesktop.UDisks2";
constexpr const char* kUdisksManager = "/org/freedesktop/UDisks2/Manager";

enum class busKind { session, system };

// QtDBus keeps one shared connection per bus and connects it on first use, so callers here neither
// own nor close it.
QDBusConnection connectionOf(busKind k) {
  return k == busKind::system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

// Sorts a reply into the callers' status. The error text begins with the D-Bus error name, and
// udisksUnmount relies on that order when it looks for NotMounted at position 0.
busAnswer answerOf(const QDBusMessage& reply) {
  busAnswer a;
  if (reply.type() == QDBusMessage::ReplyMessage) {
    a.status = busStatus::ok;
    return a;
  }
  const QString name = reply.errorName();
  a.error = (name + QStringLiteral(": ") + reply.errorMessage()).toStdString();
  // These three names mean that nobody is there to answer. DeviceBusy below is kept apart so that
  // a caller can tell a device in use from other failures; a name not listed ends as failed.
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
    a.status = busStatus::absent;
  else if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
    a.status = busStatus::timedOut;
  else if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy"))
    a.status = busStatus::busy;
  else
    a.status = busStatus::failed;
  return a;
}

// One blocking call within the bound; reply gets the answer when given.
busAnswer call(busKind k, const char* service, const QString& path, const char* iface, const char* method,
               const QList<QVariant>& args, uint32_t boundMs, QDBusMessage* reply = nullptr) {
  QDBusConnection c = connectionOf(k);
  // Without a connection there is nothing to send on, so this answers absent, the same status as a
  // service name without an owner.
  if (!c.isConnected()) {
    busAnswer a;
    a.status = busStatus::absent;
    a.error = (k == busKind::system ? "no system bus" : "no session bus");
    return a;
  }
  QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(service), path, QLatin1String(iface),
                                                  QLatin1String(method));
  m.setArguments(args);
  // QDBus::Block waits without an event loop, so no Qt events are handled on this thread until the
  // answer or the bound comes.
  QDBusMessage r = c.call(m, QDBus::Block, static_cast<int>(boundMs));
  if (reply) *reply = r;
  return answerOf(r);
}

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string uriOf(std::string_view path, std::string_view alsoKept) {
  std::string u = "file://";
  // Three characters for each byte is the longest result, so the loop does not reallocate.
  u.reserve(u.size() + path.size() * 3);
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c) || c == '/' || (c && alsoKept.find(ch) != std::string_view::npos)) {
      u += ch;
    } else {
      u += '%';
      // High half first: byte 0xC3 gives the digits at 12 and 3, so "%C3".
      u += hexDigitsUpper[c >> 4];
      u += hexDigitsUpper[c & 15];
    }
  }
  return u;
}

// Accepts both letter cases, because URIs from other programs may hold lower-case escapes; -1
// marks a character that is no hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The udisks object of a block device ("/dev/sdb1"), by the manager's look-up.
busAnswer blockObject(const std::string& device, QString* object) {
  QVariantMap spec;
  spec.insert(QStringLiteral("path"), QString::fromLocal8Bit(device.data(), static_cast<qsizetype>(device.size())));
  QDBusMessage r;
  busAnswer a = call(busKind::system, kUdisks, QLatin1String(kUdisksManager), "org.freedesktop.UDisks2.Manager",
                     "ResolveDevice", {spec, QVariantMap()}, busCallMs, &r);
  if (!a.ok()) return a;
  QList<QDBusObjectPath> found;
  if (!r.arguments().isEmpty()) found = qdbus_cast<QList<QDBusObjectPath>>(r.arguments().at(0));
  // The manager answers with a list, of which the first object is taken. An empty list comes with
  // status ok, so it is turned into failed here: an ok answer means that *object is set.
  if (found.isEmpty()) {
    a.status = busStatus::failed;
    a.error = "udisks knows no block device " + device;
    return a;
  }
  *object = found.first().path();
  return a;
}

}  // namespace

std::string fileUri(std::string_view path) { return uriOf(path, {}); }

std::string fileUriForThumbnails(std::string_view path) { return uriOf(path, "!$&'()*+,;=:@"); }

// The result is assigned only after the whole URI has been decoded, so a refusal leaves the
// caller's string as it was.
bool pathOfFileUri(std::string_view uri, std::string* path) {
  constexpr std::string_view scheme = "file://";
  if (uri.substr(0, scheme.size()) != scheme) return false;
  uri.remove_prefix(scheme.size());
  if (uri.substr(0, 9) == "localhost") uri.remove_prefix(9);
  if (uri.empty() || uri[0] != '/') return false;
  std::string p;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      p += uri[i];
      continue;
    }
    // Both digits must exist before they are read: in "/a%2" the percent sign is at 2 and the size
    // is 4, so 2 + 2 >= 4 refuses it.
    if (i + 2 >= uri.size()) return false;
    const int hi = hexValue(uri[i + 1]), lo = hexValue(uri[i + 2]);
    if (hi < 0 || lo < 0) return false;
    p += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  *path = std::move(p);
  return true;
}

// Look-up and unmount each have their own bound, so this can block for about 4000 ms. A timedOut
// answer says only that no reply came; the service may still finish the unmount.
busAnswer udisksUnmount(const std::string& device) {
  QString object;
  busAnswer a = blockObject(device, &object);
  if (!a.ok()) return a;
  a = call(busKind::system, kUdisks, object, "org.freedesktop.UDisks2.Filesystem", "Unmount", {QVariantMap()},
           busCallMs);
  if (a.status == busStatus::failed && a.error.find("org.freedesktop.UDisks2.Error.NotMounted") == 0)
    a = busAnswer{busStatus::ok, {}};
  return a;
}

// Three calls in a row, each using the answer of the one before: the block object, its Drive
// property, then Eject on that drive. No volume is unmounted here first.
busAnswer udisksEjectDrive(const std::string& device) {
  QString object;
  busAnswer a = blockObject(device, &object);
  if (!a.ok()) return a;
  QDBusMessage r;
  a = call(busKind::system, kUdisks, object, "org.freedesktop.DBus.Properties", "Get",
           {QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive")}, busCallMs, &r);
  if (!a.ok()) return a;
  QString drive;
  // Properties.Get wraps its value in a variant, so the path is unpacked in two steps. A value of
  // another type gives an empty path, which the next check catches.
  if (!r.arguments().isEmpty()) drive = r.arguments().at(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
  // An object path cannot be empty on the bus, so "/" is how udisks says that there is no drive.
  if (drive.isEmpty() || drive == QLatin1String("/")) {
    a.status = busStatus::failed;
    a.error = "udisks knows no drive of " + device;
    return a;
  }
  return call(busKind::system, kUdisks, drive, "org.freedesktop.UDisks2.Drive", "Eject", {QVariantMap()}, busCallMs);
}

busAnswer showItems(const std::vector<std::string>& uris) {
  QStringList list;
  // The URIs of fileUri are plain ASCII, which Latin-1 converts without loss.
  for (const std::string& u : uris) list << QString::fromLatin1(u.data(), static_cast<qsizetype>(u.size()));
  return call(busKind::session, "org.freedesktop.FileManager1", QStringLiteral("/org/freedesktop/FileManager1"),
              "org.freedesktop.FileManager1", "ShowItems", {list, QString()}, busCallMs);
}

// QDBusUnixFileDescriptor duplicates fd, so the caller still owns its descriptor and may close it
// on return. The empty first argument names no parent window.
busAnswer openFileChooser(int fd) {
  QVariantMap options;
  options.insert(QStringLiteral("ask"), true);
  return call(busKind::session, "org.freedesktop.portal.Desktop", QStringLiteral("/org/freedesktop/portal/desktop"),
              "org.freedesktop.portal.OpenURI", "OpenFile",
              {QString(), QVariant::fromValue(QDBusUnixFileDescriptor(fd)), options}, busCallMs);
}

busAnswer thumbnailTypes(std::vector<std::string>* mimeTypes) {
  // Cleared before the call, so that a failure leaves an empty list and not the former types.
  mimeTypes->clear();
  QDBusMessage r;
  busAnswer a = call(busKind::session, "org.freedesktop.thumbnails.Thumbnailer1",
                     QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1"),
                     "org.freedesktop.thumbnails.Thumbnailer1", "GetSupported", {}, busCallMs, &r);
  if (!a.ok()) return a;
  const QList<QVariant> out = r.arguments();
  // A reply without both lists still counts as ok, with no types.
  if (out.size() < 2) return a;
  const QStringList schemes = out.at(0).toStringList(), types = out.at(1).toStringList();
  // The two lists are pairs: a scheme and a type of each entry.
  for (qsizetype i = 0; i < types.size() && i < schemes.size(); ++i)
    if (schemes.at(i) == QLatin1String("file")) mimeTypes->push_back(types.at(i).toStdString());
  return a;
}

busAnswer queueThumbnail(const std::string& uri, const std::string& mimeType, const std::string& flavour) {
  const QStringList uris{QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()))};
  const QStringList types{QString::fromStdString(mimeType)};
  // The argument types must match the method's signature: 0u travels as a D-Bus uint32, while a
  // plain 0 would travel as an int32.
  return call(busKind::session, "org.freedesktop.thumbnails.Thumbnailer1",
              QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1"), "org.freedesktop.thumbnails.Thumbnailer1",
              "Queue", {uris, types, QString::fromStdString(flavour), QStringLiteral("default"), 0u},
              busThumbnailMs);
}

}  // namespace pf
