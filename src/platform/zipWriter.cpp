// Zip writer: zip archives through minizip.
#include "platform/zipWriter.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sysError.h"

namespace pf {

// State of one archive from zipCreate to zipClose, which frees it. It lives on the heap because
// minizip keeps a pointer to mode.
struct zipArchive {
  zipFile zf = nullptr;
  unsigned mode = 0666;
  bool broken = false;  // a write failed: the file is no complete archive
};

namespace {

uint32_t fail(uint32_t code) {
  setLastError(code);
  return code;
}

// minizip's own results as Windows numbers: an I/O error by its errno.
uint32_t zipFailure(int r, int err) {
  // An I/O failure that left errno at 0 is reported as EIO, so that it cannot pass for success.
  if (r == ZIP_ERRNO) return setLastErrno(err ? err : EIO);
  if (r == ZIP_PARAMERROR) return fail(errInvalidParameter);
  return fail(errInvalidData);
}

// Opens the archive file itself, so that it gets the caller's permission bits
// and is not inherited by child processes.
voidpf ZCALLBACK openArchiveFile(voidpf opaque, const void* filename, int mode) {
  if (!filename) return nullptr;
  // opaque is the address of zipArchive::mode, set in zipCreate; the umask still applies to it.
  const unsigned perm = *static_cast<const unsigned*>(opaque);
  int flags = O_CLOEXEC | O_NOCTTY;
  const char* fmode;
  if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
    fmode = "w+b";
  } else if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ) {
    flags |= O_RDONLY;
    fmode = "rb";
  } else {
    flags |= O_RDWR;
    fmode = "r+b";
  }
  int fd = ::open(static_cast<const char*>(filename), flags, perm);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, fmode);
  if (!f) {
    // close may change errno, and zipCreate reads it to report why the open failed.
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

void fillTime(tm_zip* out, time_t t) {
  struct tm local {};
  ::localtime_r(&t, &local);
  out->tm_sec = static_cast<uInt>(local.tm_sec);
  out->tm_min = static_cast<uInt>(local.tm_min);
  out->tm_hour = static_cast<uInt>(local.tm_hour);
  out->tm_mday = static_cast<uInt>(local.tm_mday);
  out->tm_mon = static_cast<uInt>(local.tm_mon);
  // Zip times begin in 1980.
  out->tm_year = static_cast<uInt>(local.tm_year + 1900 < 1980 ? 1980 : local.tm_year + 1900);
  // An earlier date becomes the very start of 1980: 5 June 1975, 14:30 is stored as 1 January
  // 1980, 00:00. Changing only the year would give a date that never was.
  if (local.tm_year + 1900 < 1980) out->tm_mon = 0, out->tm_mday = 1, out->tm_hour = out->tm_min = out->tm_sec = 0;
}

bool asciiOnly(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  return true;
}

constexpr uLong madeByUnix = (3u << 8) | 20u;  // Unix, zip 2.0
// Bit 11 of an entry's flags tells readers that the name is UTF-8; openEntry sets it only for
// names that go beyond ASCII.
constexpr uLong utf8NameFlag = 0x800;

// Opens an entry; its attributes and time from the unix mode and the time.
uint32_t openEntry(zipArchive* z, const char* name, uint32_t unixMode, time_t mtime, uint64_t size, bool folder) {
  zip_fileinfo zi{};
  fillTime(&zi.tmz_date, mtime);
  // The Unix mode sits in the upper 16 bits, the DOS folder attribute 0x10 in the lower: a folder
  // with 040755 gives 0x41ED0010, a file with 0100644 gives 0x81A40000.
  zi.external_fa = (static_cast<uLong>(unixMode) << 16) | (folder ? 0x10u : 0u);
  const bool stored = folder || zipStoresUncompressed(name);
  // Cleared first, so that a value found after a failure comes from this call and not from an
  // older one.
  errno = 0;
  // The negative window bits ask for raw deflate without a zlib header, as zip entries hold it.
  // The last argument turns on zip64 sizes for entries that do not fit 32 bits.
  int r = zipOpenNewFileInZip4_64(z->zf, name, &zi, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                                  stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                  Z_DEFAULT_STRATEGY, nullptr, 0, madeByUnix, asciiOnly(name) ? 0 : utf8NameFlag,
                                  size >= 0xFFFFFFFFull ? 1 : 0);
  if (r != ZIP_OK) {
    z->broken = true;
    return zipFailure(r, errno);
  }
  return errSuccess;
}

uint32_t writeEntry(zipArchive* z, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    // minizip takes an unsigned length, so large data goes in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    errno = 0;
    int r = zipWriteInFileInZip(z->zf, p, chunk);
    if (r != ZIP_OK) {
      z->broken = true;
      return zipFailure(r, errno);
    }
    p += chunk;
    n -= chunk;
  }
  return errSuccess;
}

// Runs after a failed write or read too, since an entry left open would stand in the way of the
// next one. The result passed in wins over a failure of the close itself.
uint32_t closeEntry(zipArchive* z, uint32_t result) {
  errno = 0;
  int r = zipCloseFileInZip(z->zf);
  if (r != ZIP_OK) {
    z->broken = true;
    uint32_t e = zipFailure(r, errno);
    return result ? result : e;
  }
  // The last error is set again, as calls made since the first failure may have changed it.
  if (result) setLastError(result);
  return result;
}

bool validName(const char* name) { return name && *name; }

}  // namespace

bool zipStoresUncompressed(const char* entryName) {
  if (!entryName) return false;
  const char* dot = std::strrchr(entryName, '.');
  // A dot before the last slash belongs to a folder: "a.zip/readme" has no extension and is
  // compressed.
  if (!dot || std::strchr(dot, '/')) return false;
  std::string ext;
  // Lowers ASCII letters only, independent of the locale, so "JPG" matches "jpg".
  for (const char* c = dot + 1; *c; ++c) ext += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
  static const char* const compressed[] = {
      "zip", "kmz",  "gz",   "tgz", "bz2", "xz",  "zst",  "7z",   "rar",  "cab", "jpg", "jpeg", "png", "gif",
      "webp", "heic", "avif", "jxl", "mp3", "m4a", "aac",  "ogg",  "opus", "flac", "mp4", "m4v", "mov", "mkv",
      "avi", "webm", "docx", "xlsx", "pptx", "odt", "ods", "epub", "cbz",  "cbr",  "jar", "apk"};
  for (const char* e : compressed)
    if (ext == e) return true;
  return false;
}

uint32_t zipCreate(const char* path, unsigned mode, zipArchive** out) {
  if (out) *out = nullptr;
  if (!path || !*path || !out) return fail(errInvalidParameter);
  auto* z = new zipArchive;
  z->mode = mode;
  zlib_filefunc64_def ff;
  fill_fopen64_filefunc(&ff);
  ff.zopen64_file = openArchiveFile;
  ff.opaque = &z->mode;
  errno = 0;
  z->zf = zipOpen2_64(path, APPEND_STATUS_CREATE, nullptr, &ff);
  if (!z->zf) {
    int err = errno;
    delete z;
    // With errno still 0 the failure did not come from the system, and invalid data is reported.
    return err ? setLastErrnoForPath(err, path) : fail(errInvalidData);
  }
  *out = z;
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t zipAddFile(zipArchive* z, const char* path, const char* entryName) {
  if (!z || !path || !*path || !validName(entryName)) return fail(errInvalidParameter);
  fileHandle fd = noFile;
  // The source is opened and examined before the entry is begun, so a file that cannot be read at
  // this point adds nothing to the archive.
  if (uint32_t e = openFile(path, openRead, &fd)) return e;
  fileInfo info;
  if (uint32_t e = infoOfHandle(fd, &info)) {
    closeFile(fd);
    return fail(e);
  }
  uint32_t e = openEntry(z, entryName, info.mode & 0xFFFF, info.modified.tv_sec, info.size, false);
  if (e) {
    closeFile(fd);
    return e;
  }
  std::vector<unsigned char> buf(size_t{1} << 20);
  uint64_t off = 0;
  uint32_t result = errSuccess;
  for (;;) {
    int64_t r = readAt(fd, off, buf.data(), buf.size());
    if (r < 0) {
      // Read before closeFile, which could replace it.
      result = lastError();
      break;
    }
    if (r == 0) break;
    if ((result = writeEntry(z, buf.data(), static_cast<size_t>(r)))) break;
    off += static_cast<uint64_t>(r);
  }
  closeFile(fd);
  return closeEntry(z, result);
}

uint32_t zipAddMemory(zipArchive* z, const void* data, size_t n, const char* entryName) {
  // Null data is accepted with a length of 0 and gives an empty entry.
  if (!z || (!data && n) || !validName(entryName)) return fail(errInvalidParameter);
  if (uint32_t e = openEntry(z, entryName, 0100644, std::time(nullptr), n, false)) return e;
  return closeEntry(z, n ? writeEntry(z, data, n) : errSuccess);
}

uint32_t zipAddFolder(zipArchive* z, const char* entryName) {
  if (!z || !validName(entryName)) return fail(errInvalidParameter);
  std::string name = entryName;
  // A trailing slash marks an entry as a folder: "photos" is stored as "photos/".
  if (name.back() != '/') name += '/';
  if (uint32_t e = openEntry(z, name.c_str(), 040755, std::time(nullptr), 0, true)) return e;
  return closeEntry(z, errSuccess);
}

// Frees z whatever the outcome, so the handle must not be used again, not even after an error.
uint32_t zipClose(zipArchive* z) {
  if (!z) return fail(errInvalidParameter);
  errno = 0;
  int r = ::zipClose(z->zf, nullptr);
  int err = errno;
  bool broken = z->broken;
  delete z;
  if (r != ZIP_OK) return zipFailure(r, err);
  // minizip can finish the archive although an entry failed earlier; the flag makes sure that such
  // a file is not reported as complete.
  if (broken) return fail(errInvalidData);
  setLastError(errSuccess);
  return errSuccess;
}

}  // namespace pf
