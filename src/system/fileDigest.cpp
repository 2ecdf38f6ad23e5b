// File digest: the MD5 of a file's contents.
#include "system/fileDigest.h"

#include "core/md5.h"
#include "platform/files.h"
#include "system/fileEngine.h"
#include "system/rbReader.h"

statusCode cnvFileMD5(strBlock path, uint8_t digest[16], uHandle cancelEvent) {
  struct release {
    strBlock* p;
    ~release() { strFreeIfTemp(p); }
  } released{&path};
  if (!digest) return stFail;
  pf::fileHandle fd = pf::noFile;
  statusCode st = feOpen(path, &fd, false, 0, false);
  if (st != stOk) return st;
  // Only a regular file has contents to hash (a folder, FIFO or device not).
  int64_t size = -1;
  if (!pf::isRegularFile(fd) || feHandleSize(fd, &size) != stOk || size < 0) {
    feClose(fd);
    return stFail;
  }
  md5Context ctx;
  md5Init(&ctx);
  if (size == 0) {
    feClose(fd);
    md5Final(&ctx, digest);
    return stOk;
  }

  // The reader's window is the one buffer: each chunk is read into it and
  // hashed from there.
  pf::adviseSequential(fd);
  const bool poll = cancelEvent && uint64_t(size) > md5CancelPollSize;
  auto cancelled = [&] { return poll && pf::eventIsSet(cancelEvent); };
  if (cancelled()) {
    feClose(fd);
    return stCancelled;
  }
  rbReader r{};
  st = rbOpen(&r, fd, md5FileChunk);
  if (st != stOk) {
    if (r.handle) rbClose(&r);  // the first fill failed: the reader owns the handle
    else feClose(fd);
    return st;
  }
  // The event is asked before each read, after it and after the update.
  for (uint64_t offset = 0; offset < r.fileSize; offset += r.windowFill) {
    if (offset) {
      if (cancelled()) {
        st = stCancelled;
        break;
      }
      if ((st = rbFill(&r, offset)) != stOk) break;
    }
    if (cancelled()) {
      st = stCancelled;
      break;
    }
    md5Update(&ctx, r.window, r.windowFill);
    if (cancelled()) {
      st = stCancelled;
      break;
    }
  }
  rbClose(&r);
  if (st != stOk) return st;
  md5Final(&ctx, digest);
  return stOk;
}
