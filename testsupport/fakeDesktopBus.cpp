// Stand-ins for the desktop's D-Bus services, for the tests of the shell
// side: a file manager (FileManager1), the desktop portal's OpenURI, a
// thumbnail service (Thumbnailer1) on the session bus and udisks on the
// system bus (both buses are the private bus of the test).
//
//   orv_fakeDesktopBus <record file> <ready file> <service>...
//
// with the services fm, portal, thumb and udisks. Every call is appended to
// the record file as one line of tab-separated fields, the method first.
// The thumbnail service makes thumbnails of JPEG and PNG files and writes a PNG with the file's URI and modification
// time into $XDG_CACHE_HOME/thumbnails/<flavour>/ (none for a URI holding
// "nothumb"); udisks answers DeviceBusy for a device whose name holds
// "busy". The ready file is written once every name is owned.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <string>

#include "pngFixture.h"

namespace {

QString g_record;

void record(const QStringList& fields) {
  QFile f(g_record);
  if (!f.open(QIODevice::Append)) return;
  f.write(fields.join(QLatin1Char('\t')).toUtf8() + "\n");
  f.close();
}

QString lastPart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

class fakeObject : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    const QString member = m.member();
    const QList<QVariant> args = m.arguments();
    if (member == QLatin1String("ShowItems")) {
      QStringList fields{member};
      fields << args.value(0).toStringList();
      record(fields);
      c.send(m.createReply());
    } else if (member == QLatin1String("OpenFile")) {
      const QVariantMap options = qdbus_cast<QVariantMap>(args.value(2));
      const int fd = args.value(1).value<QDBusUnixFileDescriptor>().fileDescriptor();
      char target[4096] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
      const bool readOnly = flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
      record({member, options.value(QStringLiteral("ask")).toBool() ? QStringLiteral("ask") : QStringLiteral("no-ask"),
              readOnly ? QStringLiteral("read-only") : QStringLiteral("writable"),
              QString::fromUtf8(QByteArray(target, n > 0 ? static_cast<int>(n) : 0).toPercentEncoding("/"))});
      c.send(m.createReply(QVariant::fromValue(QDBusObjectPath("/org/freedesktop/portal/desktop/request/1_1/t"))));
    } else if (member == QLatin1String("Queue")) {
      const QString uri = args.value(0).toStringList().value(0);
      const QString mime = args.value(1).toStringList().value(0);
      const QString flavour = args.value(2).toString();
      record({member, uri, mime, flavour});
      if (!uri.contains(QLatin1String("nothumb"))) writeThumbnail(uri, flavour);
      c.send(m.createReply(QVariant::fromValue(1u)));
    } else if (member == QLatin1String("GetSupported")) {
      const QStringList schemes{QStringLiteral("file"), QStringLiteral("file"), QStringLiteral("sftp")};
      const QStringList types{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("text/plain")};
      c.send(m.createReply(QList<QVariant>{schemes, types}));
    } else if (member == QLatin1String("ResolveDevice")) {
      const QVariantMap spec = qdbus_cast<QVariantMap>(args.value(0));
      const QString device = spec.value(QStringLiteral("path")).toString();
      record({member, device});
      QList<QDBusObjectPath> found{QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/" + lastPart(device))};
      c.send(m.createReply(QVariant::fromValue(found)));
    } else if (member == QLatin1String("Unmount")) {
      const QString name = lastPart(m.path());
      record({member, name});
      if (name.contains(QLatin1String("busy")))
        c.send(m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                  QStringLiteral("target is busy")));
      else
        c.send(m.createReply());
    } else if (member == QLatin1String("Get")) {
      const QString name = lastPart(m.path());
      record({member, name, args.value(1).toString()});
      c.send(m.createReply(QVariant::fromValue(
          QDBusVariant(QVariant::fromValue(QDBusObjectPath("/org/freedesktop/UDisks2/drives/" + name))))));
    } else if (member == QLatin1String("Eject")) {
      record({member, lastPart(m.path())});
      c.send(m.createReply());
    } else {
      return false;
    }
    return true;
  }

 private:
  static void writeThumbnail(const QString& uri, const QString& flavour) {
    const QByteArray prefix = "file://";
    const QByteArray encoded = uri.toLatin1();
    const QByteArray path = QByteArray::fromPercentEncoding(encoded.mid(prefix.size()));
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return;
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + "/thumbnails/" + flavour;
    QDir().mkpath(folder);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Md5).toHex()) + ".png";
    const std::string png = testpng::picture(
        16, 12, 0x3366CC,
        {{"Thumb::URI", encoded.toStdString()}, {"Thumb::MTime", std::to_string(static_cast<long long>(st.st_mtime))}});
    QFile f(folder + "/" + name + ".part");
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(png.data(), static_cast<qint64>(png.size()));
    f.close();
    QFile::rename(folder + "/" + name + ".part", folder + "/" + name);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  g_record = QString::fromLocal8Bit(argv[1]);
  static fakeObject object;
  QDBusConnection session = QDBusConnection::sessionBus();
  QDBusConnection system = QDBusConnection::systemBus();
  struct service {
    const char* key;
    const char* name;
    const char* path;
    bool onSystem;
  } const services[] = {
      {"fm", "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", false},
      {"portal", "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", false},
      {"thumb", "org.freedesktop.thumbnails.Thumbnailer1", "/org/freedesktop/thumbnails/Thumbnailer1", false},
      {"udisks", "org.freedesktop.UDisks2", "/org/freedesktop/UDisks2", true},
  };
  for (int i = 3; i < argc; ++i)
    for (const service& s : services) {
      if (std::string(argv[i]) != s.key) continue;
      QDBusConnection& c = s.onSystem ? system : session;
      // The stand-in of an earlier test may still be leaving the bus.
      bool named = false;
      for (int tries = 0; tries < 100 && !(named = c.registerService(QLatin1String(s.name))); ++tries) ::usleep(20000);
      if (!named || !c.registerVirtualObject(QLatin1String(s.path), &object, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "cannot offer %s\n", s.name);
        return 1;
      }
    }
  QFile ready(QString::fromLocal8Bit(argv[2]));
  if (!ready.open(QIODevice::WriteOnly)) return 1;
  ready.close();
  return app.exec();
}
