// Paths on disk as the tree operations handle them: the file system's bytes
// of a string, without a closing '/', moved, tested and trashed through the
// file layer.
#pragma once
#include <cstdint>
#include <string>

#include "core/status.h"
#include "core/stringEngine.h"
#include "system/fileEngine.h"

// The file system's bytes of the string; the string is freed unless keep.
inline std::string dbPathBytes(strBlock s, bool keep = false) {
  std::string b = strToFileName(s);
  if (!keep) memFreeDA(&s);
  return b;
}
// The path without a closing '/' (the root stays "/").
inline std::string dbBarePath(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
// Moves the file or folder (never over another); the file layer's status.
inline statusCode dbMoveOnDisk(const std::string& from, const std::string& to, uint32_t* sysError = nullptr) {
  strBlock a = strFromFileName(from), b = strFromFileName(to);
  uint32_t err = 0;
  statusCode st = feMove(a, b, false, &err);
  if (sysError) *sysError = err;
  memFreeDA(&a);
  memFreeDA(&b);
  return st;
}
inline bool dbPathExists(const std::string& path) {
  strBlock s = strFromFileName(path);
  fileFacts f{};
  const bool there = feFileFacts(s, &f) == stOk;
  memFreeDA(&s);
  return there;
}
inline statusCode dbTrashPath(const std::string& path) {
  strBlock s = strFromFileName(path);
  statusCode st = feDelete(s, true);
  memFreeDA(&s);
  return st;
}
