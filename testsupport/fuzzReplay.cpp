// Replay main of the fuzz targets in the test build: without libFuzzer, each
// target runs on the empty input, on every file named on the command line and
// on a fixed series of pseudo-random inputs (prefixes of one buffer, then
// buffers with a few changed bytes), under the sanitizers of the test build.
// This keeps every target compiling and catches the shallow faults at once;
// the real search is the libFuzzer build (fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace testenv {
void setupProcessEnvironment();
void cleanupProcessEnvironment();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

uint64_t next(uint64_t* s) {  // splitmix64: the same series on every run
  uint64_t z = (*s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void runOne(const std::vector<uint8_t>& bytes) {
  // A copy of exactly the input's size, so that the address sanitizer sees a
  // read past its end. The empty input has a valid address, as libFuzzer's.
  static uint8_t none;
  std::vector<uint8_t> copy(bytes);
  LLVMFuzzerTestOneInput(copy.empty() ? &none : copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
  testenv::setupProcessEnvironment();
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  runOne({});
  size_t runs = 1;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    runOne(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    ++runs;
  }
  uint64_t seed = 1;
  std::vector<uint8_t> buffer(4096);
  for (auto& b : buffer) b = uint8_t(next(&seed));
  for (size_t n = 1; n <= 64; ++n) {
    runOne(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n));
    ++runs;
  }
  for (int round = 0; round < 128; ++round) {
    std::vector<uint8_t> input(buffer.begin(), buffer.begin() + 1 + next(&seed) % buffer.size());
    for (int k = 0; k < 8; ++k) input[next(&seed) % input.size()] = uint8_t(next(&seed) & 1 ? 0 : 0xFF);
    runOne(input);
    ++runs;
  }
  std::printf("%zu inputs replayed\n", runs);
  testenv::cleanupProcessEnvironment();
  return 0;
}
