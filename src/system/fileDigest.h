// The MD5 digest of a file's contents, read in large chunks straight into the
// buffered reader's window and hashed from there, with a cancel event.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/waitable.h"

// Chunk in which files are read and hashed.
constexpr uint32_t md5FileChunk = 0x4000000;  // 64 MiB
// Files larger than this poll the cancel event.
constexpr uint64_t md5CancelPollSize = 0x1000000;  // 16 MiB

// The MD5 digest of a file's contents (the path is released when marked).
// 0 with the digest written (an empty file too); `stFileNotFound` not found, `stAccessDenied`
// access denied, `stSharingViolation` still a sharing violation after 4 retries, `stCancelled`
// cancelled through the event, -1 for a folder, another kind of file or any
// other failure; the reader's code when the file cannot be read. Nothing is
// written to the digest unless the result is 0.
statusCode cnvFileMD5(strBlock path, uint8_t digest[16], uHandle cancelEvent);
