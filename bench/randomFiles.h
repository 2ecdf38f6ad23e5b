// Files of pseudo-random bytes for the benchmarks that read or copy many
// files: n files of one size, named file0.bin ... in a folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Their paths; empty when one could not be written.
inline std::vector<std::string> benchRandomFiles(const std::string& folder, int n, size_t bytes, uint64_t seed) {
  std::vector<std::string> paths;
  std::filesystem::create_directories(folder);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  std::string data(bytes, '\0');
  for (int i = 0; i < n; ++i) {
    for (size_t k = 0; k < data.size(); ++k) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      data[k] = char(x);
    }
    paths.push_back(folder + "/file" + std::to_string(i) + ".bin");
    FILE* f = std::fopen(paths.back().c_str(), "wb");
    const bool written = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (f) std::fclose(f);
    if (!written) return {};
  }
  return paths;
}
