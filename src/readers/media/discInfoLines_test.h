// The entries of a discInfo store as "id/type=text" lines in store order,
// for the audio-CD tests.
#pragma once
#include <string>
#include <vector>

#include "core/memoryEngine.h"

inline std::vector<std::string> discInfoLines(FDA* f) {
  std::vector<std::string> out;
  if (!f->data) return out;
  memWalkFDA(f, &out, [](uint32_t id, uint32_t type, uint32_t len, const uint8_t* data, void* ctx) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(std::to_string(id) + "/" + std::to_string(type) + "=" +
                                                          std::string(reinterpret_cast<const char*>(data), len));
    return true;
  });
  return out;
}
